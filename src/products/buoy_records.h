#pragma once
// The realtime files of the national buoy data service, one per data kind: their records (values
// kept as the file's texts) and a parser per kind from the file's text. Every file has two
// header lines, then one line per observation, newest first, with columns separated by runs of
// blanks and the time in the first columns. A line whose time does not read is left out.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/globals.h"

namespace sq {

// The data file kinds in the order of the availability flags, with their file extensions.
inline constexpr std::array<const char*, 9> BuoyFileExtensions{
    ".txt", ".drift", ".cwind", ".spec", ".data_spec", ".adcp", ".ocean", ".srad", ".dart"};
enum TBuoyFileKind { bfTxt, bfDrift, bfCwind, bfSpec, bfDataSpec, bfAdcp, bfOcean, bfSrad, bfDart };

// True when the service's listing names the file Id + Extension as a whole file name (so
// 41001.txt is not found inside 141001.txt). Id is compared in upper case.
bool BuoyFileListed(std::string_view Listing, std::string_view Id, std::string_view Extension);

// Standard meteorological data (".txt", or ".drift" for a drifting buoy).
struct TSMDStruct {
  std::string AirTemp, WaterTemp, DewPoint, Visibility, Gust, WindSpeed, WaveHeight, TideOrLocation,
      PressureTendency, Pressure, Reserved, WindDir, DominantPeriod, AveragePeriod, MeanWaveDir;
  TDateTime Time = 0;
};

// Continuous winds (".cwind"); the file's missing-value numbers become "MM".
struct TCWINDStruct {
  std::string WindSpeed, Gust, WindDir, GustDir, GustMinute;
  TDateTime Time = 0;
};

// Spectral wave summary (".spec").
struct TSWDStruct {
  std::string SignificantHeight, SwellHeight, SwellPeriod, WindWavePeriod, WindWaveHeight, SwellDir,
      WindWaveDir, Steepness, AveragePeriod, MeanWaveDir;
  TDateTime Time = 0;
};

struct TADCPProfileLevel {
  std::string Depth, Direction, Speed;
};

// Ocean current profile (".adcp"): a line of N columns holds (N - 5) / 3 levels.
struct TADCPStruct {
  std::vector<TADCPProfileLevel> Levels;
  TDateTime Time = 0;
};

// Oceanographic data (".ocean").
struct TOceanStruct {
  std::string Depth, OceanTemp, Conductivity, Salinity, OxygenPercent, OxygenPpm, Chlorophyll,
      Turbidity, Ph, Redox;
  TDateTime Time = 0;
};

// Tsunameter data (".dart").
struct TDARTStruct {
  TDateTime Time = 0;
  std::string ColumnHeight;
};

// Solar radiation (".srad").
struct TSRADStruct {
  TDateTime Time = 0;
  std::string Radiation;
};

std::vector<TSMDStruct> ParseStandardMeteorological(std::string_view Text, bool Drifting);
std::vector<TCWINDStruct> ParseContinuousWinds(std::string_view Text);
std::vector<TSWDStruct> ParseSpectralWaves(std::string_view Text);
std::vector<TADCPStruct> ParseOceanCurrents(std::string_view Text);
std::vector<TOceanStruct> ParseOceanographic(std::string_view Text);
std::vector<TDARTStruct> ParseTsunameter(std::string_view Text);
std::vector<TSRADStruct> ParseSolarRadiation(std::string_view Text);

}  // namespace sq
