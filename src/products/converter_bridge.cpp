/*
 * Runs external converter programs on an input file and returns the text they produce, with the
 * exact text "Error" standing for failure. The programs are looked up in the folder held in the
 * shared ConverterBridgeState, or in the program's own folder when that is empty. A caller passes
 * the result to ConversionUsable before using it.
 */
#include "products/converter_bridge.h"

#include <chrono>

#include "foundations/globals.h"
#include "products/product_assembly.h"

namespace sq {

TConverterBridgeState ConverterBridgeState;

void ResetConverterBridgeState() { ConverterBridgeState = {}; }

std::filesystem::path ConverterProgramFolder() {
  const std::filesystem::path& folder = ConverterBridgeState.ConverterFolder;
  return folder.empty() ? std::filesystem::path(ProgramFolder()) : folder;
}

namespace {

// Each conversion is given two seconds, as the product builds wait on the main thread.
constexpr std::chrono::milliseconds kConverterTimeLimit{2000};

std::string RunConverter(const char* Program, const std::string& InputFile,
                         const std::string& OutputFile) {
  const TRunResult run = RunAndCapture(
      {(ConverterProgramFolder() / Program).string(), InputFile, OutputFile}, kConverterTimeLimit);
  std::error_code error;
  const bool outputExists = std::filesystem::exists(OutputFile, error);
  std::string result = "Error";
  if (run.Succeeded()) {
    try {
      result = outputExists ? ReadTextFile(OutputFile) : run.Output;
    } catch (const EInOutError&) {
      result = "Error";
    }
  }
  // The output file is removed after a failed run too, so that a later conversion to the same path
  // does not find it. The error code overload keeps a failed removal from throwing.
  if (outputExists) {
    std::filesystem::remove(OutputFile, error);
  }
  return result;
}

}  // namespace

std::string RunShapeConverter(const std::string& InputFile, const std::string& OutputFile) {
  return RunConverter("Vectorbarge", InputFile, OutputFile);
}

std::string RunTableConverter(const std::string& InputFile, const std::string& OutputFile) {
  return RunConverter("Tableferry", InputFile, OutputFile);
}

bool ConversionUsable(const std::string& Result, TProductCall& Call,
                      const std::vector<std::string>& Downloads) {
  // Only the exact failure text is refused; an empty result counts as usable.
  if (Result != "Error")
    return true;
  const std::string name = Downloads.empty()
                               ? std::string()
                               : std::filesystem::path(Downloads.front()).filename().string();
  FailBuild(Call, "the converter could not read the downloaded " + name, Downloads);
  return false;
}

}  // namespace sq
