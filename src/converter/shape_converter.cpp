#include "converter/shape_converter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <shapefil.h>

#include "foundations/output_file.h"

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

// "%f" of the largest double has 309 integer digits.
constexpr std::size_t kFixedBytes = 400;

// Writes Value at Out (kFixedBytes free) with six decimals as "%f" does: the exact value rounded
// to a millionth, halves to even; returns the end. Formatting doubles is most of the program's
// work, so coordinates of a usual size take a shorter road: below 2^40 millionths the product
// Value × 10^6 is off the exact one by under 2^-13, so rounding it gives the same millionths
// whenever its fraction is not within a thousandth of a half. Everything else (near halves,
// huge values, NaN) goes the exact way.
char* WriteFixed(char* Out, double Value) {
  constexpr double kLargestFast = 1099511627776.0;  // 2^40
  const double scaled = std::fabs(Value) * 1e6;
  if (!(scaled < kLargestFast) || std::fabs(scaled - std::floor(scaled) - 0.5) < 1e-3) {
    return std::to_chars(Out, Out + kFixedBytes, Value, std::chars_format::fixed, 6).ptr;
  }
  const auto millionths = static_cast<std::uint64_t>(scaled + 0.5);
  if (std::signbit(Value)) {
    *Out++ = '-';
  }
  Out = std::to_chars(Out, Out + kFixedBytes, millionths / 1000000).ptr;
  *Out = '.';
  auto fraction = static_cast<unsigned>(millionths % 1000000);
  for (int digit = 6; digit >= 1; --digit, fraction /= 10) {
    Out[digit] = static_cast<char>('0' + fraction % 10);
  }
  return Out + 7;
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

}  // namespace

void AppendVertexLine(std::string& Text, double X, double Y) {
  char line[2 * kFixedBytes + 4];
  char* end = WriteFixed(line, X);
  *end++ = ' ';
  end = WriteFixed(end, Y);
  end = std::copy_n(" \r\n", 3, end);
  Text.append(line, end);
}

void ConvertShapefile(const std::string& Shapefile, const std::string& OutputFile) {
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
