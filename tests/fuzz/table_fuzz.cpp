// Feeds arbitrary .dbf contents to Tableferry's conversion.

#include <cstdint>
#include <exception>

#include "fuzz_input.h"
#include "tableferry/table_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  sqfuzz::WriteFile(sqfuzz::Folder() / "in.dbf", Data, Size);
  try {
    sq::ConvertTable((sqfuzz::Folder() / "in.dbf").string(),
                     (sqfuzz::Folder() / "out.bdbf").string());
  } catch (const std::exception&) {
    // Refused input is a correct outcome; only crashes and sanitizer reports are findings.
  }
  return 0;
}
