#include "converter/shape_converter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include <shapefil.h>

#include "converter/fixed_text.h"
#include "foundations/output_file.h"
#include "foundations/path_checks.h"

namespace sq {

namespace {

const char kUsage[] = "shpdump [-validate] shp_file\n";
constexpr std::size_t kFlushBytes = 1 << 20;

struct ShapefileCloser {
  void operator()(SHPInfo* Handle) const { SHPClose(Handle); }
};
struct ShapeDestroyer {
  void operator()(SHPObject* Shape) const { SHPDestroyObject(Shape); }
};
using ShapefileHandle = std::unique_ptr<SHPInfo, ShapefileCloser>;
using ShapeHandle = std::unique_ptr<SHPObject, ShapeDestroyer>;

// The real length of the .shp file.
std::uint64_t ShapeFileBytes(SHPInfo& Handle) {
  if (Handle.sHooks.FSeek(Handle.fpSHP, 0, SEEK_END) != 0) {
    return 0;
  }
  return Handle.sHooks.FTell(Handle.fpSHP);
}

// Whether the index places record Index inside the file. A record said to reach past the end
// is not read: shapelib would first allocate whatever size a damaged index claims.
bool RecordInsideFile(const SHPInfo& Handle, int Index, std::uint64_t FileBytes) {
  constexpr std::uint64_t kRecordHeaderBytes = 8;
  return std::uint64_t(Handle.panRecOffset[Index]) + Handle.panRecSize[Index] +
             kRecordHeaderBytes <=
         FileBytes;
}

// The shape's vertex lines. A vertex with a coordinate that is not a finite number (NaN or
// infinity from a damaged file) is left out: it has no place on the map, and readers of the
// text take only numbers.
void AppendVertexLines(std::string& Text, const SHPObject& Shape) {
  for (int vertex = 0; vertex < Shape.nVertices; ++vertex) {
    const double x = Shape.padfX[vertex], y = Shape.padfY[vertex];
    if (std::isfinite(x) && std::isfinite(y)) {
      AppendVertexLine(Text, x, y);
    }
  }
}

// The shapefile's own files are its name as given and the .shp, .shx and .dbf beside it, in
// either letter case, as shapelib looks for them; writing over one would destroy the input.
void RefuseOutputOverInput(const std::string& Shapefile, const std::string& OutputFile) {
  std::vector<std::filesystem::path> inputs{Shapefile};
  for (const char* extension : {".shp", ".shx", ".dbf", ".SHP", ".SHX", ".DBF"}) {
    inputs.push_back(std::filesystem::path(Shapefile).replace_extension(extension));
  }
  for (const std::filesystem::path& input : inputs) {
    if (SameFile(input, OutputFile)) {
      throw std::runtime_error("the output file " + OutputFile + " is the input file " +
                               input.string());
    }
  }
}

}  // namespace

void AppendVertexLine(std::string& Text, double X, double Y) {
  char line[2 * kFixedBytes + 4];
  char* end = WriteFixed(line, X, 6);
  *end++ = ' ';
  end = WriteFixed(end, Y, 6);
  end = std::copy_n(" \r\n", 3, end);
  Text.append(line, end);
}

void ConvertShapefile(const std::string& Shapefile, const std::string& OutputFile) {
  RefuseOutputOverInput(Shapefile, OutputFile);
  ShapefileHandle shapefile(SHPOpen(Shapefile.c_str(), "rb"));
  if (!shapefile) {
    throw std::runtime_error("cannot open the shapefile " + Shapefile);
  }
  // A .shp file shorter than the length its header states was cut off (an interrupted
  // download); its shapes would come out partly missing, so the whole file is refused.
  const std::uint64_t fileBytes = ShapeFileBytes(*shapefile);
  if (fileBytes < shapefile->nFileSize) {
    throw std::runtime_error("the shapefile " + Shapefile + " is shorter than its header says");
  }
  TOutputFile output(OutputFile);

  int shapeCount = 0;
  SHPGetInfo(shapefile.get(), &shapeCount, nullptr, nullptr, nullptr);
  std::string text;
  for (int index = 0; index < shapeCount; ++index) {
    text += "Shape\r\n";
    // A shape shapelib cannot read keeps its "Shape" line so shapes stay aligned with the
    // records of the shapefile's table.
    const ShapeHandle shape(RecordInsideFile(*shapefile, index, fileBytes)
                                ? SHPReadObject(shapefile.get(), index)
                                : nullptr);
    if (shape) {
      AppendVertexLines(text, *shape);
    }
    if (text.size() >= kFlushBytes) {
      output.Write(text);
      text.clear();
    }
  }
  output.Write(text);
  output.Commit();
}

TConverterRun RunVectorbarge(const std::vector<std::string>& Arguments) {
  std::size_t first = 0;
  if (!Arguments.empty() && Arguments[0] == "-validate") {
    first = 1;
  }
  if (Arguments.size() - first < 2) {
    return {kUsage, 1, {}};
  }
  return RunConversion([&] { ConvertShapefile(Arguments[first], Arguments[first + 1]); }, "Done");
}

}  // namespace sq
