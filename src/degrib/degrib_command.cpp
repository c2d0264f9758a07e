/*
 * Turns a command line into one of four results from a GRIB2 file: CSV and metadata, raw floats
 * with an optional index, an inventory, or the values at a point. RunDegrib parses the arguments,
 * refuses an output that is the input, and then starts one action. Each action passes a callback
 * to VisitMessages, which hands it the selected messages in file order, and the callback adds to a
 * text or file shared by the whole run. Output files are committed after the visit has returned,
 * so an exception from any message leaves them uncommitted. RunDegrib turns exceptions into exit
 * status 1 with a reason.
 */
#include "degrib/degrib_command.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "converter/fixed_text.h"
#include "foundations/output_file.h"
#include "foundations/path_checks.h"
#include "degrib/grib_message.h"

namespace sq {

namespace {

// Point at which WriteCsvPoints empties its buffer: 1,048,576 bytes.
constexpr std::size_t kFlushBytes = 1 << 20;

using TAction = TDegribRequest::TAction;

// Returns 0 for "all", which VisitMessages takes as every message; a literal "0" means the same.
int ParseMessageNumber(const std::string& Text) {
  if (Text == "all") {
    return 0;
  }
  int number = -1;
  const auto result = std::from_chars(Text.data(), Text.data() + Text.size(), number);
  // The end pointer must reach the end of the text, or "3x" would pass as 3. Empty text and
  // numbers too large for an int fail through the error code.
  if (result.ec != std::errc() || result.ptr != Text.data() + Text.size() || number < 0) {
    throw TDegribError("-msg takes a message number or \"all\", not \"" + Text + "\"");
  }
  return number;
}

// Value may already be changed when this returns false: "12x" stores 12 and is then refused.
bool ParseDouble(std::string_view Text, double& Value) {
  const auto result = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  // from_chars also reads "inf" and "nan", hence the finiteness test.
  return result.ec == std::errc() && result.ptr == Text.data() + Text.size() &&
         std::isfinite(Value);
}

// Splits at the first comma, so "52.5,13.4" gives 52.5 and 13.4. A second comma stays in the
// longitude text and makes it unreadable, as does a space after the comma. Longitudes may run to
// 360 either way, which admits both the -180 to 180 and the 0 to 360 convention.
void ParsePoint(const std::string& Text, TDegribRequest& Request) {
  const auto comma = Text.find(',');
  if (comma == std::string::npos ||
      !ParseDouble(std::string_view(Text).substr(0, comma), Request.Latitude) ||
      !ParseDouble(std::string_view(Text).substr(comma + 1), Request.Longitude) ||
      std::abs(Request.Latitude) > 90 || std::abs(Request.Longitude) > 360) {
    throw TDegribError("-pnt takes latitude,longitude in degrees, not \"" + Text + "\"");
  }
}

// Without a precision, to_chars writes the shortest text that reads back as the same double,
// independent of the locale. That takes at most 24 characters, so the result needs no error check.
void AppendShortest(std::string& Text, double Value) {
  char buffer[64];
  Text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, Value).ptr);
}

void AppendField(std::string& Text, const char* Section, const char* Label,
                 const std::string& Value) {
  Text.append(Section).append(" | ").append(Label).append(" | ").append(Value).append("\r\n");
}

std::string ShortestText(double Value) {
  std::string text;
  AppendShortest(text, Value);
  return text;
}

// A value inside a ", "-separated line must not bring separators of its own.
std::string WithoutCommas(std::string Text) {
  std::replace(Text.begin(), Text.end(), ',', ';');
  return Text;
}

// What the metadata says of a decoded grid.
struct TGridSummary {
  int Nx = 0, Ny = 0;
  double FirstLatitude = 0, FirstLongitude = 0, LastLatitude = 0, LastLongitude = 0;
  double Minimum = kMissingValue, Maximum = kMissingValue;  // 9999 when no point has a value
};

TGridSummary Summarize(const TGribGrid& Grid) {
  // Filled by position, so the order here must follow the member order of TGridSummary. Minimum
  // and Maximum are left out and keep their default of 9999.
  TGridSummary summary{
      Grid.Nx,           Grid.Ny,           Grid.FirstLatitude, Grid.FirstLongitude,
      Grid.LastLatitude, Grid.LastLongitude};
  // The first real value must replace the 9999 default instead of being compared with it. For
  // 9999, 3, 5 the result is 3 and 5; comparing from the start would leave the maximum at 9999.
  bool any = false;
  for (const double value : Grid.Values) {
    if (value != kMissingValue) {
      summary.Minimum = any ? std::min(summary.Minimum, value) : value;
      summary.Maximum = any ? std::max(summary.Maximum, value) : value;
      any = true;
    }
  }
  return summary;
}

// Adds one block of lines per message to the same text; the "Message" line marks where each block
// begins.
void AppendMetadata(std::string& Text, const TGribMessage& Message, const TGridSummary& Grid) {
  const TGribDescription description = DescribeMessage(Message);
  AppendField(Text, "GRIB2", "Message", std::to_string(Message.Number()));
  AppendField(Text, "PDS-S1", "Reference Time", description.ReferenceTime);
  AppendField(Text, "PDS-S4", "Element", description.ShortName);
  AppendField(Text, "PDS-S4", "Level", description.Level);
  AppendField(Text, "PDS-S4", "Forecast time in hours", ShortestText(description.ForecastHours));
  AppendField(Text, "PDS-S4", "Output grid", description.Name + " [" + description.Units + "]");
  AppendField(Text, "GDS", "Grid type", Message.Text("gridType"));
  AppendField(Text, "GDS", "Nx", std::to_string(Grid.Nx));
  AppendField(Text, "GDS", "Ny", std::to_string(Grid.Ny));
  // First and last follow the message's own scanning order, not the output order. A grid scanned
  // from north to south has its northern edge in Lat1, although its CSV rows start in the south.
  AppendField(Text, "GDS", "Lat1", ShortestText(Grid.FirstLatitude));
  AppendField(Text, "GDS", "Lon1", ShortestText(Grid.FirstLongitude));
  AppendField(Text, "GDS", "Lat2", ShortestText(Grid.LastLatitude));
  AppendField(Text, "GDS", "Lon2", ShortestText(Grid.LastLongitude));
  AppendField(Text, "Info", "Field minimum value", ShortestText(Grid.Minimum));
  AppendField(Text, "Info", "Field maximum value", ShortestText(Grid.Maximum));
}

constexpr std::size_t kWholeNumberBytes = 11;  // "-2147483648"
// The longest CSV line: two whole numbers, three decimal numbers, separators and the line end.
constexpr std::size_t kCsvLineBytes = 2 * kWholeNumberBytes + 3 * kFixedBytes + 16;

// Writes one CSV line at Out (kCsvLineBytes free): column and row (from 1), latitude, longitude
// and the value right-aligned with two decimals in at least 8 characters, so readers can take
// the value from the line's last 6 or 8 characters. Returns the end.
char* WriteCsvLine(char* Out, int Column, int Row, double Latitude, double Longitude,
                   double Value) {
  constexpr std::size_t kValueWidth = 8;
  Out = std::to_chars(Out, Out + kWholeNumberBytes, Column).ptr;
  Out = std::copy_n(", ", 2, Out);
  Out = std::to_chars(Out, Out + kWholeNumberBytes, Row).ptr;
  Out = std::copy_n(", ", 2, Out);
  Out = WriteFixed(Out, Latitude, 6);
  Out = std::copy_n(", ", 2, Out);
  Out = WriteFixed(Out, Longitude, 6);
  Out = std::copy_n(", ", 2, Out);
  // Formatted aside first, because the padding depends on the length: 3.5 becomes "3.50" and gets
  // four spaces, 9999 becomes "9999.00" and gets one. A text longer than 8 characters is written
  // in full.
  char value[kFixedBytes];
  const std::size_t length = std::size_t(WriteFixed(value, Value, 2) - value);
  if (length < kValueWidth) {
    Out = std::fill_n(Out, kValueWidth - length, ' ');
  }
  Out = std::copy_n(value, length, Out);
  // The four separators and this line end take 10 of the 16 extra bytes in kCsvLineBytes.
  return std::copy_n("\r\n", 2, Out);
}

// One line per point, rows from the south, longitudes from -180 to 180, written in pieces of
// about a megabyte.
void WriteCsvPoints(TOutputFile& Output, const TGribGrid& Grid) {
  // One line longer than the flush threshold: a line starts only while fewer than kFlushBytes are
  // in use, so it has its full kCsvLineBytes free.
  std::string text(kFlushBytes + kCsvLineBytes, '\0');
  char* const start = text.data();
  char* end = start;
  // Runs on across rows and equals row * Nx + column, which relies on the order DecodeGrid gives
  // its arrays.
  std::size_t point = 0;
  for (int row = 0; row < Grid.Ny; ++row) {
    for (int column = 0; column < Grid.Nx; ++column, ++point) {
      const double longitude =
          Grid.Longitudes[point] > 180 ? Grid.Longitudes[point] - 360 : Grid.Longitudes[point];
      end = WriteCsvLine(end, column + 1, row + 1, Grid.Latitudes[point], longitude,
                         Grid.Values[point]);
      if (std::size_t(end - start) >= kFlushBytes) {
        Output.Write({start, std::size_t(end - start)});
        end = start;
      }
    }
  }
  // Writes what is left below the threshold, which for a small grid is all of it.
  Output.Write({start, std::size_t(end - start)});
}

// Writes the values as 32-bit little-endian floats.
void WriteLittleEndianFloats(TOutputFile& Output, std::vector<float>& Values) {
  // On a big-endian machine the bytes are swapped in place, so afterwards the caller can use the
  // size of Values but not its numbers.
  if constexpr (std::endian::native == std::endian::big) {
    for (float& value : Values) {
      value = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<std::uint32_t>(value)));
    }
  }
  Output.Write({reinterpret_cast<const char*>(Values.data()), Values.size() * sizeof(float)});
}

// Decodes the grid of Message, writes its CSV lines to Csv when given, and returns what the
// metadata says of it: one decoding serves both outputs. The grid's points are gone on return.
TGridSummary ConvertGrid(TGribMessage& Message, TOutputFile* Csv) {
  const TGribGrid grid = DecodeGrid(Message);
  if (Csv) {
    WriteCsvPoints(*Csv, grid);
  }
  return Summarize(grid);
}

// "out/t2m.csv" gives "out/t2m.txt", and a name without an extension gains one. Convert and
// RefuseOutputsOverInput both call this, so the path checked is the path written.
std::filesystem::path MetadataBeside(const std::string& CsvFile) {
  return std::filesystem::path(CsvFile).replace_extension(".txt");
}

void Convert(const TDegribRequest& Request) {
  std::optional<TOutputFile> csv;
  std::optional<TOutputFile> metadata;
  if (Request.Csv) {
    csv.emplace(Request.Output);
    // Written once: the points of all selected messages follow under this header, with X and Y
    // starting again at 1 for each message.
    csv->Write("X, Y, Latitude, Longitude, Value\r\n");
    if (!Request.NoMetadata) {
      metadata.emplace(MetadataBeside(Request.Output));
    }
  } else if (!Request.NoMetadata) {
    // Without -Csv the metadata is the main output and takes the -out path itself.
    metadata.emplace(Request.Output);
  } else {
    throw TDegribError("-C with -nMet and without -Csv has nothing to write");
  }
  std::string text;
  VisitMessages(Request.Input, Request.Message, [&](TGribMessage& Message) {
    // Decodes the grid even when no CSV is wanted, since the metadata needs its extremes and
    // corner coordinates.
    const TGridSummary grid = ConvertGrid(Message, csv ? &*csv : nullptr);
    // Describing a message loads ecCodes' parameter tables, which stay in memory; the grid's
    // points are gone by now, so that the two never take memory at once.
    if (metadata) {
      AppendMetadata(text, Message, grid);
    }
  });
  // The metadata goes first, so a failure to write it also leaves the CSV uncommitted.
  if (metadata) {
    metadata->Write(text);
    metadata->Commit();
  }
  if (csv) {
    csv->Commit();
  }
}

void WriteData(const TDegribRequest& Request) {
  TOutputFile data(Request.Output);
  std::optional<TOutputFile> index;
  if (!Request.Index.empty()) {
    index.emplace(Request.Index);
  }
  std::string indexText = "Message, Offset, Nx, Ny\r\n";
  // Byte position of the next grid in the data file. After a first grid of 1440 by 721 points it
  // is 1,038,240 * 4 = 4,152,960.
  std::uint64_t offset = 0;
  VisitMessages(Request.Input, Request.Message, [&](TGribMessage& Message) {
    TGribFloats grid = DecodeFloats(Message);
    WriteLittleEndianFloats(data, grid.Values);
    indexText.append(std::to_string(Message.Number())).append(", ").append(std::to_string(offset));
    indexText.append(", ").append(std::to_string(grid.Nx)).append(", ");
    indexText.append(std::to_string(grid.Ny)).append("\r\n");
    offset += grid.Values.size() * sizeof(float);
  });
  // Committed before the index, so that no index is put in place for data that could not be.
  data.Commit();
  if (index) {
    index->Write(indexText);
    index->Commit();
  }
}

std::string Inventory(const TDegribRequest& Request) {
  std::string text =
      "MsgNum, Byte, GRIB-Version, Element, Description, Level, Reference, "
      "Forecast-Hours\r\n";
  VisitMessages(Request.Input, Request.Message, [&](TGribMessage& Message) {
    // Only the description is read here; the grid values are not decoded.
    const TGribDescription description = DescribeMessage(Message);
    text.append(std::to_string(Message.Number())).append(", ");
    text.append(std::to_string(Message.Offset())).append(", ");
    text.append(std::to_string(Message.LongOr("edition", 2))).append(", ");
    text.append(WithoutCommas(description.ShortName)).append(", ");
    text.append(WithoutCommas(description.Name + " [" + description.Units + "]")).append(", ");
    text.append(WithoutCommas(description.Level)).append(", ");
    // Needs no comma replacement: the time is made of digits, slashes, a colon and a space.
    text.append(description.ReferenceTime).append(", ");
    AppendShortest(text, description.ForecastHours);
    text.append("\r\n");
  });
  return text;
}

std::string Probe(const TDegribRequest& Request) {
  std::string text = "Element, Unit, Reference, Valid, Value at ";
  AppendShortest(text, Request.Latitude);
  // A semicolon, because a comma would split this heading into two columns.
  text.append(";");
  AppendShortest(text, Request.Longitude);
  text.append("\r\n");
  VisitMessages(Request.Input, Request.Message, [&](TGribMessage& Message) {
    const TGribDescription description = DescribeMessage(Message);
    // Element holds the long name here, while the inventory puts the short name under that
    // heading.
    text.append(WithoutCommas(description.Name)).append(", ");
    text.append(WithoutCommas(description.Units)).append(", ");
    text.append(description.ReferenceTime).append(", ");
    text.append(description.ValidTime).append(", ");
    // Gives 9999 for a point outside the grid, so such a message still gets its line.
    const double value = NearestValue(Message, Request.Latitude, Request.Longitude);
    char buffer[64];
    // Narrowed to float so that the shortest text has no digits beyond float precision:
    // 273.1499938964844 is printed as 273.15.
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, float(value)).ptr);
    text.append("\r\n");
  });
  return text;
}

// Every file the request writes must differ from the GRIB2 file it reads, which writing would
// otherwise replace. The inventory and the probe write no file.
void RefuseOutputsOverInput(const TDegribRequest& Request) {
  if (Request.Action == TAction::Inventory || Request.Action == TAction::Probe) {
    return;
  }
  // The index path is compared for Convert too, although only WriteData writes an index.
  std::vector<std::filesystem::path> outputs{Request.Output, Request.Index};
  if (Request.Csv) {
    outputs.push_back(MetadataBeside(Request.Output));
  }
  for (const std::filesystem::path& output : outputs) {
    if (SameFile(output, Request.Input)) {
      throw TDegribError("the output file " + output.string() + " is the input file");
    }
  }
}

}  // namespace

// Takes the arguments in any order and checks what is required only after the loop. A repeated
// option overrides the earlier one, except that two different actions are an error.
TDegribRequest ParseDegribArguments(const std::vector<std::string>& Arguments) {
  TDegribRequest request;
  // Kept apart from request.Action, whose default of Convert could not show that no action was
  // given.
  std::optional<TAction> action;
  auto setAction = [&](TAction Chosen) {
    if (action && *action != Chosen) {
      throw TDegribError("-C, -Data, -I and -P exclude each other");
    }
    action = Chosen;
  };
  bool hasPoint = false;
  for (std::size_t index = 0; index < Arguments.size(); ++index) {
    const std::string& argument = Arguments[index];
    // Moves index on, so the loop does not see the value as an argument of its own. The value may
    // start with a minus sign, as in "-pnt -33.9,18.4".
    auto value = [&]() -> const std::string& {
      if (index + 1 >= Arguments.size()) {
        throw TDegribError(argument + " needs a value");
      }
      return Arguments[++index];
    };
    if (argument == "-in") {
      request.Input = value();
    } else if (argument == "-out") {
      request.Output = value();
    } else if (argument == "-Index") {
      request.Index = value();
    } else if (argument == "-msg") {
      request.Message = ParseMessageNumber(value());
    } else if (argument == "-Interp") {
      // The value is unused but must be consumed, or it would be taken for the input file.
      value();
    } else if (argument == "-pnt") {
      ParsePoint(value(), request);
      hasPoint = true;
    } else if (argument == "-C") {
      setAction(TAction::Convert);
    } else if (argument == "-Data") {
      setAction(TAction::Data);
    } else if (argument == "-I") {
      setAction(TAction::Inventory);
    } else if (argument == "-P") {
      setAction(TAction::Probe);
    } else if (argument == "-Csv") {
      request.Csv = true;
    } else if (argument == "-nMet") {
      request.NoMetadata = true;
    } else if (argument == "-Met") {
      // Undoes an earlier -nMet; of the two, the last one given counts.
      request.NoMetadata = false;
    } else if (argument.starts_with("-") || !request.Input.empty()) {
      // Reached after every known option has been ruled out. A bare argument is taken as the input
      // only while none is set, so a second one is refused.
      throw TDegribError("unknown argument \"" + argument + "\"");
    } else {
      request.Input = argument;
    }
  }
  if (!action) {
    throw TDegribError("one of -C, -Data, -I or -P is needed");
  }
  request.Action = *action;
  if (request.Input.empty()) {
    throw TDegribError("no GRIB2 file given");
  }
  if ((request.Action == TAction::Convert || request.Action == TAction::Data) &&
      request.Output.empty()) {
    throw TDegribError("-out is needed");
  }
  // Needs its own flag, because the default of 0,0 is also a valid point.
  if (request.Action == TAction::Probe && !hasPoint) {
    throw TDegribError("-P needs -pnt latitude,longitude");
  }
  return request;
}

TConverterRun RunDegrib(const std::vector<std::string>& Arguments) {
  try {
    const TDegribRequest request = ParseDegribArguments(Arguments);
    // Must come before the action, which opens its output files before it reads any message.
    RefuseOutputsOverInput(request);
    switch (request.Action) {
      case TAction::Convert: Convert(request); return {};
      case TAction::Data: WriteData(request); return {};
      // The text is returned for the caller to print, with exit status 0 and no detail.
      case TAction::Inventory: return {Inventory(request), 0, {}};
      case TAction::Probe: return {Probe(request), 0, {}};
    }
  } catch (const std::exception& error) {
    return {{}, 1, std::string("degrib: ") + error.what()};
  }
  return {};
}

}  // namespace sq
