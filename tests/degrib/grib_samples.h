#pragma once
// GRIB2 test files built from ecCodes' bundled samples: a regular latitude/longitude grid
// stored from its first corner (north row first when that corner is the northern one), and a
// Lambert conformal grid stored south row first; or a field on the grid of a given file.

#include <eccodes.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sqtest {

struct GribSample {
  bool Lambert = false;
  long Nx = 6;
  long Ny = 4;
  long ForecastHours = 0;
  std::vector<double> Values;  // in the message's own order; 9999 marks a missing point
  std::string PackingType;     // "grid_jpeg" and the like; empty keeps the simple packing
  // The Lambert grid's first point, its spacing in kilometres and the earth's radius in metres
  // (0: ecCodes' sample earth).
  double LambertLatitude = 30, LambertLongitude = 260, LambertSpacing = 50;
  double EarthRadius = 0;
  // Corners of the latitude/longitude grid, first point stored first; the rows run from the
  // first latitude to the last, the points eastwards from the first longitude (across 0° when
  // the last longitude is the smaller).
  double FirstLatitude = 50, FirstLongitude = 250, LastLatitude = 20, LastLongitude = 260;
};

// Values 250, 250.37, 250.74, ... with every seventh point missing.
inline std::vector<double> PatternValues(long Count, double Start = 250) {
  std::vector<double> values;
  for (long index = 0; index < Count; ++index) {
    values.push_back(index % 7 == 3 ? 9999 : Start + 0.37 * double(index));
  }
  return values;
}

inline void Check(int Error, const char* What) {
  if (Error != 0) {
    throw std::runtime_error(std::string(What) + ": " + codes_get_error_message(Error));
  }
}

// The bytes of the message of Handle holding Values; the handle is gone on return.
inline std::string MessageWithValues(codes_handle* Handle, const std::vector<double>& Values) {
  Check(codes_set_double_array(Handle, "values", Values.data(), Values.size()), "values");
  const void* message = nullptr;
  std::size_t size = 0;
  Check(codes_get_message(Handle, &message, &size), "message");
  std::string bytes(static_cast<const char*>(message), size);
  codes_handle_delete(Handle);
  return bytes;
}

// A handle of the sample's grid, its points all 0.
inline codes_handle* NewSampleHandle(const GribSample& Sample) {
  codes_handle* handle = codes_grib_handle_new_from_samples(nullptr, "regular_ll_sfc_grib2");
  if (handle == nullptr) {
    throw std::runtime_error("ecCodes sample regular_ll_sfc_grib2 missing");
  }
  auto setLong = [&](const char* Key, long Value) {
    Check(codes_set_long(handle, Key, Value), Key);
  };
  auto setDouble = [&](const char* Key, double Value) {
    Check(codes_set_double(handle, Key, Value), Key);
  };
  if (Sample.Lambert) {
    setLong("gridDefinitionTemplateNumber", 30);
    if (Sample.EarthRadius > 0) {
      setLong("shapeOfTheEarth", 1);
      setLong("scaleFactorOfRadiusOfSphericalEarth", 0);
      setLong("scaledValueOfRadiusOfSphericalEarth", long(Sample.EarthRadius));
    } else {
      setLong("shapeOfTheEarth", 6);
    }
    setLong("Nx", Sample.Nx);
    setLong("Ny", Sample.Ny);
    setDouble("latitudeOfFirstGridPointInDegrees", Sample.LambertLatitude);
    setDouble("longitudeOfFirstGridPointInDegrees", Sample.LambertLongitude);
    setDouble("LaDInDegrees", 25);
    setDouble("LoVInDegrees", 265);
    setDouble("Latin1InDegrees", 25);
    setDouble("Latin2InDegrees", 25);
    setLong("Dx", long(std::lround(Sample.LambertSpacing * 1e6)));  // millimetres
    setLong("Dy", long(std::lround(Sample.LambertSpacing * 1e6)));
    setLong("jScansPositively", 1);
  } else {
    setLong("Ni", Sample.Nx);
    setLong("Nj", Sample.Ny);
    setDouble("latitudeOfFirstGridPointInDegrees", Sample.FirstLatitude);
    setDouble("longitudeOfFirstGridPointInDegrees", Sample.FirstLongitude);
    setDouble("latitudeOfLastGridPointInDegrees", Sample.LastLatitude);
    setDouble("longitudeOfLastGridPointInDegrees", Sample.LastLongitude);
    const double eastward = Sample.LastLongitude - Sample.FirstLongitude;
    setDouble("iDirectionIncrementInDegrees",
              (eastward < 0 ? eastward + 360 : eastward) / double(Sample.Nx - 1));
    setDouble("jDirectionIncrementInDegrees",
              std::abs(Sample.FirstLatitude - Sample.LastLatitude) / double(Sample.Ny - 1));
    setLong("jScansPositively", Sample.FirstLatitude < Sample.LastLatitude ? 1 : 0);
  }
  setLong("forecastTime", Sample.ForecastHours);
  setLong("bitmapPresent", 1);
  setDouble("missingValue", 9999);
  if (!Sample.PackingType.empty()) {
    Check(codes_set_string(handle, "packingType", Sample.PackingType.c_str(), nullptr),
          "packingType");
  }
  const std::vector<double> zeros(std::size_t(Sample.Nx * Sample.Ny), 0.0);
  Check(codes_set_double_array(handle, "values", zeros.data(), zeros.size()), "values");
  return handle;
}

inline std::string EncodeGribMessage(const GribSample& Sample) {
  return MessageWithValues(NewSampleHandle(Sample), Sample.Values.empty()
                                                        ? PatternValues(Sample.Nx * Sample.Ny)
                                                        : Sample.Values);
}

// The message of Handle (which is gone on return) with each point holding
// Value(latitude, longitude) of the point as ecCodes places it.
inline std::string EncodeOnGrid(codes_handle* Handle,
                                const std::function<double(double, double)>& Value) {
  codes_handle* handle = Handle;
  std::size_t count = 0;
  Check(codes_get_size(handle, "values", &count), "size");
  std::vector<double> latitudes(count), longitudes(count), values(count);
  Check(codes_grib_get_data(handle, latitudes.data(), longitudes.data(), values.data()), "points");
  for (std::size_t point = 0; point < count; ++point) {
    values[point] = Value(latitudes[point], longitudes[point]);
  }
  Check(codes_set_long(handle, "bitsPerValue", 16), "bitsPerValue");
  return MessageWithValues(handle, values);
}

// EncodeOnGrid on the grid of the GRIB2 file Template (its first message).
inline std::string EncodeOnGridOf(const std::filesystem::path& Template,
                                  const std::function<double(double, double)>& Value) {
  std::FILE* file = std::fopen(Template.c_str(), "rb");
  if (file == nullptr) {
    throw std::runtime_error("cannot open " + Template.string());
  }
  int error = 0;
  codes_handle* handle = codes_handle_new_from_file(nullptr, file, PRODUCT_GRIB, &error);
  std::fclose(file);
  Check(error, "template");
  return EncodeOnGrid(handle, Value);
}

inline void WriteGribFile(const std::filesystem::path& File,
                          const std::vector<GribSample>& Messages) {
  std::ofstream stream(File, std::ios::binary);
  for (const GribSample& sample : Messages) {
    stream << EncodeGribMessage(sample);
  }
}

}  // namespace sqtest
