#pragma once
// The storm attribute shapefile ("sa.shp", ".shx", ".dbf") of the storm cell service, made with
// GDAL's ogr2ogr from table rows of the service's fields.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "converter/program_run.h"

namespace sqtest {

// Writes sa.* into Folder; each row holds the fields after the first, ending with the cell's
// "POINT (lon lat)" in quotes. The result tells whether ogr2ogr made them.
inline ProgramOutput WriteStormAttributeFiles(const std::filesystem::path& Folder,
                                              const std::vector<std::string>& Rows) {
  std::ofstream csv(Folder / "sa.csv");
  csv << "a0,CELL,RADAR,a3,a4,TVS,MESO,POSH,POH,HAIL,VIL,DBZ,DBZHT,TOP,DRCT,SKNT,WKT\n";
  for (const std::string& row : Rows)
    csv << "x," << row << "\n";
  csv.close();
  return RunProgram({"ogr2ogr", "-f", "ESRI Shapefile", (Folder / "sa.shp").string(),
                     (Folder / "sa.csv").string(), "-nlt", "POINT", "-oo",
                     "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"});
}

}  // namespace sqtest
