#include "products/converter_bridge.h"

#include <chrono>

#include "foundations/globals.h"

namespace sq {

std::filesystem::path ConverterFolder;

namespace {

// Each conversion is given two seconds, as the product builds wait on the main thread.
constexpr std::chrono::milliseconds kConverterTimeLimit{2000};

std::string RunConverter(const char* Program, const std::string& InputFile,
                         const std::string& OutputFile) {
  const std::filesystem::path folder =
      ConverterFolder.empty() ? std::filesystem::path(ProgramFolder()) : ConverterFolder;
  const TRunResult run =
      RunAndCapture({(folder / Program).string(), InputFile, OutputFile}, kConverterTimeLimit);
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

}  // namespace sq
