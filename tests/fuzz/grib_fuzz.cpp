// Feeds arbitrary GRIB2 files to every degrib command.

#include <cstdint>

#include "degrib/degrib_command.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string grib = (sqfuzz::Folder() / "in.grib2").string();
  const std::string out = (sqfuzz::Folder() / "out.dat").string();
  sqfuzz::WriteFile(grib, Data, Size);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{grib, "-Data", "-out", out, "-msg", "0"},
        std::vector<std::string>{grib, "-C", "-Met", "-msg", "1", "-out", out},
        std::vector<std::string>{grib, "-I"},
        std::vector<std::string>{grib, "-P", "-pnt", "35.5,-97.25"}}) {
    sq::RunDegrib(arguments);  // failures are reported in the result, never thrown
  }
  return 0;
}
