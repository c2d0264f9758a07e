// Vectorbarge against ogr2ogr writing WKT to CSV, on a generated shapefile of 20,000 polygons
// with 100 vertices each (two million vertices).

#include <shapefil.h>

#include <cmath>
#include <vector>

#include "../program_bench.h"

namespace {

// Makes one shapefile with its attribute table, then times two converter commands that read it.
// The static initialiser runs once per process, so both benchmarks read the same files and the
// first to ask for them writes them. That happens while the command string is put together, before
// TimeCommand is entered.
const std::filesystem::path& LargeShapefile() {
  static const std::filesystem::path shapefile = [] {
    const std::filesystem::path path = sqbench::ScratchFolder() / "large.shp";
    SHPHandle handle = SHPCreate(path.c_str(), SHPT_POLYGON);
    std::vector<double> x(100), y(100);
    for (int shape = 0; shape < 20000; ++shape) {
      // Shapes fill rows of 200: shape 399 is column 199 of row 1, centred at -65.3, 25.25. With a
      // radius of 0.1 the circles never touch.
      const double centreX = -125 + (shape % 200) * 0.3, centreY = 25 + (shape / 200) * 0.25;
      for (int vertex = 0; vertex < 100; ++vertex) {
        // Dividing by 99 rather than 100 takes vertex 99 a full turn, back to vertex 0.
        const double angle = -2 * M_PI * vertex / 99;  // clockwise, closed
        x[vertex] = centreX + 0.1 * std::cos(angle);
        y[vertex] = centreY + 0.1 * std::sin(angle);
      }
      SHPObject* object = SHPCreateSimpleObject(SHPT_POLYGON, 100, x.data(), y.data(), nullptr);
      SHPWriteObject(handle, -1, object);
      SHPDestroyObject(object);
    }
    SHPClose(handle);
    DBFHandle table = DBFCreate((sqbench::ScratchFolder() / "large.dbf").c_str());
    DBFAddField(table, "id", FTInteger, 8, 0);
    // A record belongs to its shape by position alone, so each shape needs one, in the same order.
    for (int shape = 0; shape < 20000; ++shape) {
      DBFWriteIntegerAttribute(table, shape, 0, shape);
    }
    DBFClose(table);
    return path;
  }();
  return shapefile;
}

void Vectorbarge(benchmark::State& State) {
  sqbench::TimeCommand(State, (sqbench::ProgramFolder() / "Vectorbarge").string() + " " +
                                  LargeShapefile().string() + " " +
                                  (sqbench::ScratchFolder() / "large.bshp").string());
}

void Ogr2ogrCsvWkt(benchmark::State& State) {
  const std::string output = (sqbench::ScratchFolder() / "large.csv").string();
  // With -f, rm succeeds even when there is no CSV yet, so the && still goes on to ogr2ogr.
  sqbench::TimeCommand(State, "rm -f " + output + " && ogr2ogr -f CSV -lco GEOMETRY=AS_WKT " +
                                  output + " " + LargeShapefile().string());
}

}  // namespace

BENCHMARK(Vectorbarge)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Ogr2ogrCsvWkt)->Unit(benchmark::kMillisecond)->Iterations(5);
