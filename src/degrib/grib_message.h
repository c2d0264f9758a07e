#pragma once
// GRIB2 messages read through ecCodes: selecting messages of a file, and the grid and the
// description of one message in the forms the decoder's outputs need.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

typedef struct grib_handle codes_handle;

namespace sq {

// A GRIB2 file or request that cannot be served; the text says why.
class TDegribError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The value every output writes for a grid point without a value.
constexpr double kMissingValue = 9999.0;

// One message of a GRIB file. ecCodes reads it only when a key or its values are first asked
// for, so that a message decoded without ecCodes costs none of its set-up.
class TGribMessage {
public:
  // Message Number (from 1) of File, of edition Edition, found at byte Offset.
  TGribMessage(std::string File, std::string Bytes, int Number, long Offset, int Edition);
  ~TGribMessage();
  TGribMessage(const TGribMessage&) = delete;
  TGribMessage& operator=(const TGribMessage&) = delete;

  int Number() const { return number_; }   // counted from 1
  long Offset() const { return offset_; }  // byte offset of the message in its file
  int Edition() const { return edition_; }
  std::string_view Bytes() const { return bytes_; }
  // ecCodes' handle of the message; throws TDegribError when ecCodes cannot read it.
  codes_handle* Handle() const;

  long Long(const char* Key) const;  // throws TDegribError when the key is missing
  long LongOr(const char* Key, long Fallback) const;
  double Double(const char* Key) const;
  std::string Text(const char* Key) const;  // "" when the key is missing

private:
  void Require(int Error, const char* Key) const;  // throws for a key that could not be read

  std::string file_;
  std::string bytes_;  // ecCodes reads the message in place: they outlive the handle
  mutable codes_handle* handle_ = nullptr;
  int number_;
  long offset_;
  int edition_;
};

// Calls Visit for message Selection (from 1) of File, or for every message when Selection is
// 0. Throws TDegribError when the file cannot be read, a message in it is damaged or cut
// short, or Selection lies past the last message.
void VisitMessages(const std::string& File, int Selection,
                   const std::function<void(TGribMessage&)>& Visit);

// One decoded grid. Points run row after row from the southern row to the northern one, west to
// east within a row, whatever order the message stores them in; missing points hold 9999.
struct TGribGrid {
  int Nx = 0;
  int Ny = 0;
  std::vector<double> Values;
  std::vector<double> Latitudes;  // same order
  std::vector<double> Longitudes;
  double FirstLatitude = 0, FirstLongitude = 0;  // first and last point as the message stores them
  double LastLatitude = 0, LastLongitude = 0;
};

// Decodes the grid of Message with the latitude and longitude of every point. Throws
// TDegribError for grids that are not Nx by Ny points or larger than the decoder takes.
TGribGrid DecodeGrid(TGribMessage& Message);

// The values of a grid alone, as 32-bit floats in TGribGrid's order.
struct TGribFloats {
  int Nx = 0;
  int Ny = 0;
  std::vector<float> Values;
};

// Decodes the values of the grid of Message; throws as DecodeGrid does.
TGribFloats DecodeFloats(TGribMessage& Message);

// What the text outputs say about a message.
struct TGribDescription {
  std::string ShortName;
  std::string Name;
  std::string Units;
  std::string Level;          // level value and level type, "2 heightAboveGround"
  std::string ReferenceTime;  // "M/d/yyyy hh:mm" in UTC
  std::string ValidTime;      // reference time plus the forecast time
  double ForecastHours = 0;
};

TGribDescription DescribeMessage(const TGribMessage& Message);

// The value of the grid point nearest to (Latitude, Longitude), 9999 when the point lies
// outside the grid. Throws TDegribError for grids DecodeGrid refuses.
double NearestValue(TGribMessage& Message, double Latitude, double Longitude);

}  // namespace sq
