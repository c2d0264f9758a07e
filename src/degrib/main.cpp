// degrib: decodes GRIB2 files for Stormquill's grid products.

#include <string>
#include <vector>

#include "degrib/crash_guard.h"
#include "degrib/degrib_command.h"

int main(int argc, char** argv) {
  sq::InstallDecoderCrashGuard();
  return sq::FinishConverterRun(sq::RunDegrib(std::vector<std::string>(argv + 1, argv + argc)));
}
