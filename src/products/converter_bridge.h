#pragma once
// Runs the two converter programs on a product's shapefile or table and returns their text:
// Vectorbarge for a ".shp" file, Tableferry for a ".dbf" file.

#include <filesystem>
#include <string>
#include <vector>

namespace sq {

struct TProductCall;

struct TConverterBridgeState {
  // Folder the console programs are started from. Empty means the program folder, where the
  // build and the installation place Vectorbarge, Tableferry and degrib.
  std::filesystem::path ConverterFolder;
};
extern TConverterBridgeState ConverterBridgeState;
// Back to the state of a fresh start.
void ResetConverterBridgeState();

// The folder the console programs are started from: ConverterFolder, else the program folder.
std::filesystem::path ConverterProgramFolder();

// The vertex text of InputFile (a "Shape" line per shape, then "X Y " lines), converted through
// OutputFile, which is deleted afterwards. "Error" when the conversion failed: the program is
// missing, exits with a non-zero status, or runs past its time limit.
std::string RunShapeConverter(const std::string& InputFile, const std::string& OutputFile);

// The record text of the table InputFile (one line per record, fields joined by "|"), with the
// same output file handling and the same "Error" result as RunShapeConverter.
std::string RunTableConverter(const std::string& InputFile, const std::string& OutputFile);

// Whether a converter's Result holds converted text. "Error" fails the build of Call for
// Downloads, the files the converted one came from (FailBuild); the build goes on with its other
// sources.
bool ConversionUsable(const std::string& Result, TProductCall& Call,
                      const std::vector<std::string>& Downloads);

}  // namespace sq
