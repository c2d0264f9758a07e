// Vectorbarge: writes the vertices of a shapefile's shapes as plain text for Stormquill.

#include <string>
#include <vector>

#include "converter/shape_converter.h"

int main(int argc, char** argv) {
  return sq::FinishConverterRun(
      sq::RunVectorbarge(std::vector<std::string>(argv + 1, argv + argc)));
}
