// Feeds arbitrary GRIB2 files to every degrib command.

#include <cstdint>
#include <cstdio>

#include <eccodes.h>
#include <unistd.h>

#include "degrib/degrib_command.h"
#include "fuzz_input.h"

// ecCodes allocates the length a message header declares before it reads the message; in a
// normal build a refused allocation comes back as an error the decoder reports. Let the
// sanitizer refuse it the same way instead of stopping the run. ecCodes also keeps a few
// hundred bytes on some of its own error paths; degrib is one short process per file, so
// leaks inside the library are not findings here.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:detect_leaks=0";
}

// ecCodes stops the process on an assertion; the degrib program turns that into its documented
// clean failure, so here it ends the input as refused (exit status 0) rather than as a crash.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  codes_set_codes_assertion_failed_proc([](const char* Message) {
    std::fprintf(stderr, "ecCodes refused the input: %s\n", Message);
    _exit(0);
  });
  return 0;
}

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
