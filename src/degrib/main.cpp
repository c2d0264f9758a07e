// degrib: decodes GRIB2 files for Stormquill's grid products.

#include <string>
#include <vector>

#include "degrib/degrib_command.h"

int main(int argc, char** argv) {
  return sq::FinishConverterRun(sq::RunDegrib(std::vector<std::string>(argv + 1, argv + argc)));
}
