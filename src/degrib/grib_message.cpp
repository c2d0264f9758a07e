#include "degrib/grib_message.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <eccodes.h>

#include "degrib/coded_values.h"
#include "degrib/jpeg2000.h"

namespace sq {

namespace {

// Decoding allocates three doubles per point; 32 million points (a global 0.035° grid) is far
// beyond any product and keeps a damaged header from asking for gigabytes.
constexpr long kMaxPoints = 1L << 25;
constexpr double kKilometresPerDegree = 111.2;

// Where one message lies in its file.
struct TMessageFrame {
  std::uint64_t Start = 0;
  std::uint64_t Length = 0;
  int Edition = 0;
};

// A GRIB file read message by message: until the selected message only the few bytes that
// frame each message are read (its indicator section and its end), and only a selected message
// is read whole, so the memory and time of a request follow the message it asks for, not the
// file.
class TGribFile {
public:
  explicit TGribFile(const std::string& File) : name_(File) {
    std::error_code error;
    size_ = std::filesystem::file_size(File, error);
    stream_.open(File, std::ios::binary);
    if (error || !stream_) {
      throw TDegribError("cannot open " + File);
    }
  }

  // Finds the next message from Position: "GRIB", its edition and total length, and "7777" at
  // its end. ecCodes' own file reader trusts the stated length and writes past its buffer when
  // the length is impossibly small, so messages are framed here and handed over whole. False
  // when no further message starts; throws TDegribError for a message that is cut short or
  // whose length is damaged.
  bool NextFrame(std::uint64_t Position, int Number, TMessageFrame& Frame) {
    constexpr std::uint64_t kSmallestMessage = 16 + 4;  // indicator section and end section
    for (;;) {
      std::uint64_t start = 0;
      if (!Find(Position, start)) {
        return false;
      }
      auto damaged = [&](const char* Why) {
        return TDegribError("message " + std::to_string(Number) + " at byte " +
                            std::to_string(start) + " " + Why);
      };
      if (size_ - start < kSmallestMessage) {
        throw damaged("is cut short");
      }
      char bytes[16];
      Read(start, bytes, sizeof bytes);
      const std::string_view indicator(bytes, sizeof bytes);
      const int edition = std::uint8_t(indicator[7]);
      if (edition != 1 && edition != 2) {
        Position = start + 4;  // "GRIB" inside other bytes
        continue;
      }
      const std::uint64_t length =
          edition == 2 ? BigEndian(indicator, 8, 8) : BigEndian(indicator, 4, 3);
      if (length < kSmallestMessage) {
        throw damaged("states an impossible length");
      }
      if (length > size_ - start) {
        throw damaged("is cut short");
      }
      char end[4];
      Read(start + length - 4, end, sizeof end);
      if (std::string_view(end, 4) != "7777") {
        throw damaged("does not end where its length says");
      }
      Frame = {start, length, edition};
      return true;
    }
  }

  // The bytes of a framed message. A message larger than the largest grid the decoder takes
  // could need is refused before anything is allocated for it.
  std::string ReadMessage(const TMessageFrame& Frame, int Number) {
    if (Frame.Length > kMaxMessageBytes) {
      throw TDegribError("message " + std::to_string(Number) + " is " +
                         std::to_string(Frame.Length) + " bytes long, more than the decoder takes");
    }
    std::string bytes(std::size_t(Frame.Length), '\0');
    Read(Frame.Start, bytes.data(), bytes.size());
    return bytes;
  }

private:
  // 64 bits for every point of the largest grid, and room for the other sections.
  static constexpr std::uint64_t kMaxMessageBytes = std::uint64_t(kMaxPoints) * 8 + (1 << 20);
  static constexpr std::size_t kScanBytes = 1 << 16;

  void Read(std::uint64_t Offset, char* Bytes, std::size_t Count) {
    stream_.clear();
    stream_.seekg(std::streamoff(Offset));
    if (!stream_.read(Bytes, std::streamsize(Count))) {
      throw TDegribError("cannot read " + name_);
    }
  }

  // The first "GRIB" at or after Position, scanning in pieces that overlap by three bytes so
  // that a marker across two pieces is found.
  bool Find(std::uint64_t Position, std::uint64_t& Found) {
    std::string piece;
    while (Position + 4 <= size_) {
      piece.resize(std::size_t(std::min<std::uint64_t>(kScanBytes, size_ - Position)));
      Read(Position, piece.data(), piece.size());
      const std::size_t at = piece.find("GRIB");
      if (at != std::string::npos) {
        Found = Position + at;
        return true;
      }
      Position += piece.size() - 3;
    }
    return false;
  }

  std::string name_;
  std::ifstream stream_;
  std::uint64_t size_ = 0;
};

std::string EccodesMessage(int Error) { return codes_get_error_message(Error); }

// Where each point of a message, in its own scanning order, lies in the output order (rows south
// to north, points west to east).
class OutputOrder {
public:
  OutputOrder(const TGribMessage& Message, long Nx, long Ny)
      : nx_(Nx),
        ny_(Ny),
        iNegative_(Message.LongOr("iScansNegatively", 0) != 0),
        jPositive_(Message.LongOr("jScansPositively", 0) != 0),
        jConsecutive_(Message.LongOr("jPointsAreConsecutive", 0) != 0),
        alternate_(Message.LongOr("alternativeRowScanning", 0) != 0) {}
  // From the scanning mode flags of a grid definition: bit 1 (128) i scans negatively, bit 2
  // j scans positively, bit 3 points of a column are consecutive, bit 4 rows alternate.
  OutputOrder(long Nx, long Ny, unsigned ScanningMode)
      : nx_(Nx),
        ny_(Ny),
        iNegative_((ScanningMode & 0x80) != 0),
        jPositive_((ScanningMode & 0x40) != 0),
        jConsecutive_((ScanningMode & 0x20) != 0),
        alternate_((ScanningMode & 0x10) != 0) {}

  int Nx() const { return int(nx_); }
  int Ny() const { return int(ny_); }
  std::size_t Points() const { return std::size_t(nx_) * std::size_t(ny_); }

  // Calls Take(First, Step, Length) for every line of points (a row, or a column where the
  // points of a column are consecutive) in the message's order, until Take returns false: the
  // line's points go to the output places First, First + Step, … (Length of them).
  template <typename Visit>
  void ForEachLine(Visit&& Take) const {
    const long lines = jConsecutive_ ? nx_ : ny_;
    const long length = jConsecutive_ ? ny_ : nx_;
    for (long line = 0; line < lines; ++line) {
      const bool reversed = alternate_ && line % 2 == 1;
      const long first = PlaceOf(line, reversed ? length - 1 : 0);
      const long step = length < 2 ? 0 : PlaceOf(line, reversed ? length - 2 : 1) - first;
      if (!Take(first, step, length)) {
        return;
      }
    }
  }

  // Calls Take with the output index of every point, in the message's order, until Take
  // returns false.
  template <typename Visit>
  void ForEachPlace(Visit&& Take) const {
    ForEachLine([&](long First, long Step, long Length) {
      for (long point = 0; point < Length; ++point) {
        if (!Take(std::size_t(First + point * Step))) {
          return false;
        }
      }
      return true;
    });
  }

private:
  // The output index of the point Along points into line Line of the message.
  long PlaceOf(long Line, long Along) const {
    long column = jConsecutive_ ? Line : Along;
    long row = jConsecutive_ ? Along : Line;
    if (iNegative_) {
      column = nx_ - 1 - column;
    }
    if (!jPositive_) {
      row = ny_ - 1 - row;
    }
    return row * nx_ + column;
  }

  long nx_, ny_;
  bool iNegative_, jPositive_, jConsecutive_, alternate_;
};

double HoursOf(long Count, long Unit) {
  switch (Unit) {
    case 0: return Count / 60.0;
    case 1: return Count;
    case 2: return Count * 24.0;
    case 10: return Count * 3.0;
    case 11: return Count * 6.0;
    case 12: return Count * 12.0;
    case 13: return Count / 3600.0;
    default: return 0;  // months and longer have no fixed length in hours
  }
}

std::string FormatTime(std::time_t Time) {
  std::tm parts{};
  gmtime_r(&Time, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%d/%d/%d %02d:%02d", parts.tm_mon + 1, parts.tm_mday,
                parts.tm_year + 1900, parts.tm_hour, parts.tm_min);
  return text;
}

// ecCodes unpacks simply packed values and bitmaps without checking that their sections hold
// as many bits as the header promises, and reads past the message when they do not.
void CheckPackedLengths(const TGribMessage& Message) {
  auto bytesFor = [](long Count, long Bits) {
    return (std::uint64_t(Count) * std::uint64_t(Bits) + 7) / 8;
  };
  const long values = Message.LongOr("numberOfValues", 0);
  const long bits = Message.LongOr("bitsPerValue", 0);
  constexpr long kDataSectionHeader = 5, kBitmapSectionHeader = 6;
  if (Message.Text("packingType") == "grid_simple" && values >= 0 && bits >= 0 &&
      bytesFor(values, bits) + kDataSectionHeader >
          std::uint64_t(Message.LongOr("section7Length", 0))) {
    throw TDegribError("message " + std::to_string(Message.Number()) +
                       ": the data section is shorter than its values");
  }
  if (Message.LongOr("bitmapPresent", 0) != 0 &&
      bytesFor(Message.LongOr("numberOfDataPoints", 0), 1) + kBitmapSectionHeader >
          std::uint64_t(Message.LongOr("section6Length", 0))) {
    throw TDegribError("message " + std::to_string(Message.Number()) +
                       ": the bitmap section is shorter than its grid");
  }
}

// ecCodes' Mercator point iterator fails on a grid it cannot project and then frees its
// coordinate arrays twice, so such a grid is refused before it runs. It fails on a latitude
// at or beyond a pole, and on an earth whose latitudes come out NaN: a radius that is not
// positive (it divides by it) or a minor axis that is not positive or is longer than the major
// one (it takes the square root of 1 - (minor / major)^2).
void CheckMercatorGrid(const TGribMessage& Message) {
  if (Message.Text("gridType") != "mercator")
    return;
  const auto refuse = [&](const std::string& Reason) {
    throw TDegribError("message " + std::to_string(Message.Number()) + ": the Mercator grid's " +
                       Reason);
  };
  constexpr long kPoleMicrodegrees = 90'000'000;
  for (const char* key : {"LaD", "latitudeOfFirstGridPoint", "latitudeOfLastGridPoint"}) {
    const long latitude = Message.LongOr(key, 0);
    if (latitude <= -kPoleMicrodegrees || latitude >= kPoleMicrodegrees)
      refuse("latitudes reach beyond the poles");
  }
  if (Message.LongOr("earthIsOblate", 0) == 0) {
    const double radius = Message.Double("radius");
    if (!(std::isfinite(radius) && radius > 0))
      refuse("earth has no radius");
    return;
  }
  const double major = Message.Double("earthMajorAxisInMetres");
  const double minor = Message.Double("earthMinorAxisInMetres");
  if (!(std::isfinite(major) && minor > 0 && minor <= major))
    refuse("earth's axes make no spheroid");
}

// Nx and Ny of a grid that ecCodes can walk point by point. A damaged header can state sizes
// that make ecCodes' own allocations fail, which it answers by aborting the process, so every
// decoding and nearest-point search checks them first.
std::pair<long, long> CheckedGridSize(const TGribMessage& Message) {
  const long nx = Message.LongOr("Nx", -1);
  const long ny = Message.LongOr("Ny", -1);
  const long points = Message.LongOr("numberOfDataPoints", -1);
  if (nx <= 0 || ny <= 0 || nx == CODES_MISSING_LONG || ny == CODES_MISSING_LONG ||
      nx > kMaxPoints || ny > kMaxPoints || nx * ny != points) {
    throw TDegribError("message " + std::to_string(Message.Number()) + ": grid type " +
                       Message.Text("gridType") + " is not a grid of Nx by Ny points");
  }
  if (points > kMaxPoints) {
    throw TDegribError("message " + std::to_string(Message.Number()) + ": " +
                       std::to_string(points) + " points are more than the decoder takes");
  }
  CheckPackedLengths(Message);
  CheckMercatorGrid(Message);
  return {nx, ny};
}

void ThrowDecodingError(const TGribMessage& Message, int Error) {
  throw TDegribError("message " + std::to_string(Message.Number()) + ": " + EccodesMessage(Error));
}

// The values ecCodes decodes from Key, all of them, in a buffer that is not first filled with
// zeros (ecCodes writes every value).
struct TDecodedArray {
  std::unique_ptr<double[]> Values;
  std::size_t Count = 0;
};

TDecodedArray DecodedArray(const TGribMessage& Message, const char* Key) {
  TDecodedArray decoded;
  int error = codes_get_size(Message.Handle(), Key, &decoded.Count);
  if (error == 0 && decoded.Count > 0) {
    decoded.Values.reset(new double[decoded.Count]);
    error = codes_get_double_array(Message.Handle(), Key, decoded.Values.get(), &decoded.Count);
  }
  if (error != 0) {
    ThrowDecodingError(Message, error);
  }
  return decoded;
}

// The values of a grid in the output order, as floats: Coded(i) gives coded value i of Count.
// Where Bitmap is the field's own, it marks the points that have a coded value (the others get
// 9999); a bitmap that marks every point is no bitmap, and then whole lines of values go to their
// places at once.
template <typename TCoded>
std::vector<float> OrderValues(const TGribMessage& Message, const OutputOrder& Order,
                               const TFieldBitmap& Bitmap, std::size_t Count, TCoded&& Coded) {
  const std::size_t points = Order.Points();
  const bool own = Bitmap.Kind == TFieldBitmap::TKind::Own && Bitmap.Present < points;
  if (!own && Count != points) {
    ThrowDecodingError(Message, CODES_WRONG_ARRAY_SIZE);
  }
  std::vector<float> values(points);
  std::size_t index = 0, next = 0;
  Order.ForEachLine([&](long First, long Step, long Length) {
    if (!own) {
      for (long point = 0; point < Length; ++point) {
        values[std::size_t(First + point * Step)] = Coded(next + std::size_t(point));
      }
      next += std::size_t(Length);
      return true;
    }
    for (long point = 0; point < Length; ++point, ++index) {
      const std::size_t place = std::size_t(First + point * Step);
      if (!(std::uint8_t(Bitmap.Bits[index / 8]) >> (7 - index % 8) & 1)) {
        values[place] = float(kMissingValue);
      } else if (next < Count) {
        values[place] = Coded(next++);
      } else {
        ThrowDecodingError(Message, CODES_WRONG_ARRAY_SIZE);
      }
    }
    return true;
  });
  if (next != Count) {
    ThrowDecodingError(Message, CODES_WRONG_ARRAY_SIZE);
  }
  return values;
}

// The values of the grid as floats, decoded whole by ecCodes and put in the output order. Where
// the message carries its own bitmap (or none), only the coded values are decoded and the bitmap
// is applied here, in the same pass that orders them: ecCodes reads a bitmap bit by bit into a
// grid of doubles and expands the values in a copy of their own. Bitmap: the one the message's
// sections give its first field.
std::vector<float> DecodeValues(TGribMessage& Message, const OutputOrder& Order,
                                TFieldBitmap Bitmap) {
  // A damaged message can order its sections so that the bitmap is measured against another
  // count of points than the grid's; ecCodes then resolves it.
  if (Bitmap.Kind == TFieldBitmap::TKind::Own && Bitmap.Bits.size() < (Order.Points() + 7) / 8) {
    Bitmap.Kind = TFieldBitmap::TKind::Other;
  }
  const TDecodedArray coded =
      DecodedArray(Message, Bitmap.Kind == TFieldBitmap::TKind::Other ? "values" : "codedValues");
  return OrderValues(Message, Order, Bitmap, coded.Count,
                     [&](std::size_t Index) { return float(coded.Values[Index]); });
}

// n^Exponent by repeated multiplication or division, as ecCodes scales coded values, so that the
// values come out as ecCodes' own do.
double PowerOf(long Base, long Exponent) {
  double power = 1;
  for (; Exponent < 0; ++Exponent) {
    power /= double(Base);
  }
  for (; Exponent > 0; --Exponent) {
    power *= double(Base);
  }
  return power;
}

// A regular latitude/longitude grid packed as JPEG 2000, decoded straight from its codestream:
// through ecCodes it takes a quarter more time (ecCodes first reads every definition of the
// format, then expands the samples to doubles in a copy of its own). Any other grid or packing,
// and a codestream that does not decode, is left to ecCodes: nullopt. Field: the message's first
// field as its sections give it.
std::optional<TGribFloats> DecodeJpeg2000Grid(const TGribMessage& Message,
                                              const TFirstField& Field) {
  if (Message.Edition() != 2 || !IsJpeg2000(Field) || !Field.LatLon || Field.BitsPerValue == 0 ||
      Field.Bitmap.Kind == TFieldBitmap::TKind::Other) {
    return std::nullopt;
  }
  const auto [ni, nj, scanning] = *Field.LatLon;
  if (ni == 0 || nj == 0 || ni > std::uint64_t(kMaxPoints) || nj > std::uint64_t(kMaxPoints) ||
      ni * nj != Field.GridPoints || ni * nj > std::uint64_t(kMaxPoints)) {
    return std::nullopt;
  }
  const OutputOrder order(long(ni), long(nj), scanning);
  const double binaryScale = PowerOf(2, Field.BinaryScale);
  const double decimalScale = PowerOf(10, -Field.DecimalScale);
  std::optional<TGribFloats> grid;
  DecodeJpeg2000(Field.Data, Field.CodedValues, [&](const std::int32_t* Samples) {
    grid = TGribFloats{
        order.Nx(), order.Ny(),
        OrderValues(Message, order, Field.Bitmap, Field.CodedValues, [&](std::size_t Index) {
          return float((double(Samples[Index]) * binaryScale + Field.ReferenceValue) *
                       decimalScale);
        })};
  });
  return grid;
}

struct IteratorDeleter {
  void operator()(codes_iterator* Iterator) const { codes_grib_iterator_delete(Iterator); }
};

// The value, latitude and longitude of every point from ecCodes' point iterator, each put
// straight in its output place, so that no copy of the grid in the message's order is kept
// beside the output. The output arrays are made once the iterator has decoded the values, when
// the decoder's scratch memory is gone.
TGribGrid DecodePoints(TGribMessage& Message, const OutputOrder& Order) {
  int error = 0;
  const std::unique_ptr<codes_iterator, IteratorDeleter> iterator(
      codes_grib_iterator_new(Message.Handle(), 0, &error));
  if (error != 0 || !iterator) {
    ThrowDecodingError(Message, error != 0 ? error : CODES_INTERNAL_ERROR);
  }
  TGribGrid grid;
  grid.Nx = Order.Nx();
  grid.Ny = Order.Ny();
  const std::size_t count = Order.Points();
  grid.Values.resize(count);
  grid.Latitudes.resize(count);
  grid.Longitudes.resize(count);
  double latitude = 0, longitude = 0, value = 0;
  std::size_t index = 0;
  Order.ForEachPlace([&](std::size_t Place) {
    if (!codes_grib_iterator_next(iterator.get(), &latitude, &longitude, &value)) {
      return false;
    }
    grid.Values[Place] = value;
    grid.Latitudes[Place] = latitude;
    grid.Longitudes[Place] = longitude;
    if (index == 0) {
      grid.FirstLatitude = latitude;
      grid.FirstLongitude = longitude;
    }
    if (++index == count) {
      grid.LastLatitude = latitude;
      grid.LastLongitude = longitude;
    }
    return true;
  });
  return grid;
}

// Checks that Message holds a grid the decoder takes (throwing TDegribError when not) and sets
// the value its missing points get; returns where its points go.
OutputOrder ReadyToDecode(TGribMessage& Message) {
  const auto [nx, ny] = CheckedGridSize(Message);
  codes_set_double(Message.Handle(), "missingValue", kMissingValue);
  return OutputOrder(Message, nx, ny);
}

}  // namespace

TGribMessage::TGribMessage(std::string File, std::string Bytes, int Number, long Offset,
                           int Edition)
    : file_(std::move(File)),
      bytes_(std::move(Bytes)),
      number_(Number),
      offset_(Offset),
      edition_(Edition) {}

TGribMessage::~TGribMessage() {
  if (handle_ != nullptr) {
    codes_handle_delete(handle_);
  }
}

codes_handle* TGribMessage::Handle() const {
  if (handle_ == nullptr) {
    handle_ = codes_handle_new_from_message(nullptr, bytes_.data(), bytes_.size());
    if (handle_ == nullptr) {
      throw TDegribError(file_ + ": message " + std::to_string(number_) + " cannot be decoded");
    }
  }
  return handle_;
}

long TGribMessage::Long(const char* Key) const {
  long value = 0;
  Require(codes_get_long(Handle(), Key, &value), Key);
  return value;
}

long TGribMessage::LongOr(const char* Key, long Fallback) const {
  long value = 0;
  return codes_get_long(Handle(), Key, &value) == 0 ? value : Fallback;
}

double TGribMessage::Double(const char* Key) const {
  double value = 0;
  Require(codes_get_double(Handle(), Key, &value), Key);
  return value;
}

void TGribMessage::Require(int Error, const char* Key) const {
  if (Error != 0) {
    throw TDegribError("message " + std::to_string(number_) + ": key " + Key + ": " +
                       EccodesMessage(Error));
  }
}

std::string TGribMessage::Text(const char* Key) const {
  char value[256];
  std::size_t length = sizeof value;
  if (codes_get_string(Handle(), Key, value, &length) != 0) {
    return {};
  }
  return std::string(value);
}

void VisitMessages(const std::string& File, int Selection,
                   const std::function<void(TGribMessage&)>& Visit) {
  TGribFile file(File);
  int number = 0;
  std::uint64_t position = 0;
  TMessageFrame frame;
  while (file.NextFrame(position, number + 1, frame)) {
    ++number;
    position = frame.Start + frame.Length;
    if (Selection != 0 && Selection != number) {
      continue;
    }
    std::string bytes = file.ReadMessage(frame, number);
    if (frame.Edition == 2) {
      CheckCodedValues(bytes, number);
    }
    TGribMessage message(File, std::move(bytes), number, long(frame.Start), frame.Edition);
    Visit(message);
    if (Selection == number) {
      return;
    }
  }
  if (number == 0) {
    throw TDegribError(File + " holds no GRIB message");
  }
  if (Selection > number) {
    throw TDegribError(File + " has " + std::to_string(number) + " messages, not " +
                       std::to_string(Selection));
  }
}

TGribGrid DecodeGrid(TGribMessage& Message) {
  return DecodePoints(Message, ReadyToDecode(Message));
}

TGribFloats DecodeFloats(TGribMessage& Message) {
  // An edition 2 message's sections are read once, for either way of decoding it.
  const TFirstField field =
      Message.Edition() == 2 ? ReadFirstField(Message.Bytes(), Message.Number()) : TFirstField{};
  if (std::optional<TGribFloats> grid = DecodeJpeg2000Grid(Message, field)) {
    return std::move(*grid);
  }
  const OutputOrder order = ReadyToDecode(Message);
  return {order.Nx(), order.Ny(), DecodeValues(Message, order, field.Bitmap)};
}

TGribDescription DescribeMessage(const TGribMessage& Message) {
  TGribDescription description;
  description.ShortName = Message.Text("shortName");
  description.Name = Message.Text("name");
  description.Units = Message.Text("units");
  description.Level = Message.Text("level") + " " + Message.Text("typeOfLevel");
  description.ForecastHours =
      HoursOf(Message.LongOr("forecastTime", 0), Message.LongOr("indicatorOfUnitOfTimeRange", 1));

  const long date = Message.LongOr("dataDate", 19700101);
  const long time = Message.LongOr("dataTime", 0);
  std::tm parts{};
  parts.tm_year = int(date / 10000) - 1900;
  parts.tm_mon = int(date / 100 % 100) - 1;
  parts.tm_mday = int(date % 100);
  parts.tm_hour = int(time / 100);
  parts.tm_min = int(time % 100);
  const std::time_t reference = timegm(&parts);
  description.ReferenceTime = FormatTime(reference);
  description.ValidTime =
      FormatTime(reference + std::time_t(std::lround(description.ForecastHours * 3600)));
  return description;
}

double NearestValue(TGribMessage& Message, double Latitude, double Longitude) {
  CheckedGridSize(Message);
  codes_set_double(Message.Handle(), "missingValue", kMissingValue);
  double latitude = Latitude, longitude = Longitude;
  double nearestLatitude = 0, nearestLongitude = 0, value = kMissingValue, distance = 0;
  int index = 0;
  if (codes_grib_nearest_find_multiple(Message.Handle(), 0, &latitude, &longitude, 1,
                                       &nearestLatitude, &nearestLongitude, &value, &distance,
                                       &index) != 0) {
    return kMissingValue;
  }
  // A point off the grid still has a nearest grid point, on the edge; farther than one grid
  // step from it, the point lies outside.
  double stepKilometres = 0;
  const std::string gridType = Message.Text("gridType");
  if (gridType == "regular_ll" || gridType == "rotated_ll") {
    stepKilometres =
        kKilometresPerDegree * std::max(Message.Double("iDirectionIncrementInDegrees"),
                                        Message.Double("jDirectionIncrementInDegrees"));
  } else {
    stepKilometres =
        std::max(Message.LongOr("DxInMetres", 0), Message.LongOr("DyInMetres", 0)) / 1000.0;
  }
  if (stepKilometres > 0 && distance > stepKilometres) {
    return kMissingValue;
  }
  return value;
}

}  // namespace sq
