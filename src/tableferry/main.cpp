// Tableferry: writes the records of a dBase table as "|"-joined text lines for Stormquill.

#include <string>
#include <vector>

#include "tableferry/table_converter.h"

int main(int argc, char** argv) {
  return sq::FinishConverterRun(sq::RunTableferry(std::vector<std::string>(argv + 1, argv + argc)));
}
