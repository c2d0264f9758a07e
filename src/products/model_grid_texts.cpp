/*
 * Turns texts into values and values into request texts for gridded weather data. Decoder metadata
 * becomes a TGribMetadata, a clock time or typed run becomes a model run, and that run is combined
 * with a level, a variable and an area into a download path. Further functions pick a region's
 * files out of a listing, choose a palette for a file and size a texture. The functions share
 * constant tables and keep no state between calls. Unreadable metadata leaves defaults in place,
 * while an unreadable custom area corner throws.
 */
#include "products/model_grid_texts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "foundations/numbers.h"
#include "foundations/text_fields.h"
#include "products/feed_times.h"

namespace sq {

namespace {

// Strips spaces and tabs at both ends; other white space stays. A blank text gives an empty one.
std::string Trimmed(const std::string& Text) {
  const auto first = Text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  return Text.substr(first, Text.find_last_not_of(" \t") - first + 1);
}

// Value is written only on success, so a caller's default survives text that is no number, as well
// as infinities and NaN.
bool ReadNumber(const std::string& Text, double& Value) {
  try {
    const double number = StrToFloat(Text);
    if (!std::isfinite(number))
      return false;
    Value = number;
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

// The number is parsed only as a check. The trimmed text itself is returned, so the request
// carries the digits as they were typed.
std::string CheckedNumberText(const std::string& Text) {
  const std::string trimmed = Trimmed(Text);
  double value = 0;
  if (!ReadNumber(trimmed, value))
    throw EConvertError("'" + Text + "' is not a valid area corner");
  return trimmed;
}

// Of two number texts, the one with the smaller and the one with the larger value.
std::pair<std::string, std::string> Ordered(const std::string& A, const std::string& B) {
  // Compares by value because text order differs: "10" sorts before "9" as text. Both texts must
  // already have passed CheckedNumberText, or the conversion throws here.
  return StrToFloat(A) <= StrToFloat(B) ? std::pair{A, B} : std::pair{B, A};
}

std::string AreaPart(const std::string& West, const std::string& East, const std::string& North,
                     const std::string& South) {
  return "&subregion=&leftlon=" + West + "&rightlon=" + East + "&toplat=" + North +
         "&bottomlat=" + South;
}

struct TSectorBox {
  double Lon1, Lat1, Lon2, Lat2;
};

// Two opposite corners in degrees for each sector, in the order of NdfdSectorCodes. That list has
// 20 codes and this one 19 boxes: the last code, "guam", has none.
constexpr std::array<TSectorBox, 19> SectorBoxes{{
    {-121.554, 20.192, -60.808, 50.1},    {-78.717, 38.698, -65.593, 47.088},
    {-125.88, 39.494, -109.36, 50.595},   {-123.13, 29.26, -108.22, 42.486},
    {-116.01, 39.44, -98.909, 50.306},    {-113.79, 35.104, -100.27, 44.181},
    {-114.88, 30.312, -101.32, 39.92},    {-105.38, 39.682, -90.525, 50.09},
    {-104.97, 34.699, -92.626, 43.205},   {-107.12, 25.106, -90.882, 37.948},
    {-100.2, 38.185, -85.332, 49.587},    {-95.381, 34.099, -83.903, 42.016},
    {-95.986, 28.606, -85.022, 36.588},   {-88.327, 38.761, -77.893, 47.49},
    {-86.487, 39.252, -74.317, 46.615},   {-90.897, 24.078, -77.588, 32.299},
    {-85.794, 31.39, -74.008, 39.309},    {-68.195, 16.829, -63.972, 19.747},
    {-161.625, 18.067, -153.969, 23.082},
}};

}  // namespace

// The position of a code is the sector index that NdfdSectorBounds takes, so a change of order
// here must be made in SectorBoxes too.
const std::array<const char*, 20> NdfdSectorCodes{
    "conus",    "neast",    "pacnwest", "pacswest", "nrockies", "crrocks",  "srockies",
    "nplains",  "crplains", "splains",  "umissvly", "crmissvy", "smissvly", "crgrlake",
    "ergrlake", "seast",    "midatlan", "puertori", "hawaii",   "guam"};

// The date counts in days, so hours are divided by 24: a forecast of 30 hours adds 1.25. Hours are
// first rounded to a whole number, and a non-finite value counts as 0.
TDateTime TGribMetadata::ValidTime() const {
  const double hoursAdded = std::isfinite(ForecastHours) ? std::nearbyint(ForecastHours) : 0;
  return ReferenceTime + hoursAdded / 24.0;
}

// Reads month/day/year hour:minute, such as "12/31/2023 18:00". The %n is not counted among the
// five conversions; it records how far the scan got, so trailing text makes the result empty.
std::optional<TDateTime> ParseGribTime(const std::string& Text) {
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, consumed = 0;
  const std::string text = Trimmed(Text);
  if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d%n", &month, &day, &year, &hour, &minute,
                  &consumed) != 5 ||
      std::size_t(consumed) != text.size())
    return std::nullopt;
  try {
    // Numbers that scan well but are refused with EConvertError give no time rather than an
    // exception.
    return EncodeCivilTime(year, month, day, hour, minute);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// Works line by line on fields separated by "|", with the value in the third: "GDS | Nx | 720"
// sets Nx to 720. Lines with fewer fields are skipped, fields without a readable line keep their
// defaults, and a repeated line overrides the earlier one.
TGribMetadata ParseGribMetadata(const std::string& Text) {
  TGribMetadata meta;
  const struct {
    const char* Start;
    double* Field;
  } numbers[] = {{"GDS | Lat1", &meta.Lat1},
                 {"GDS | Lon1", &meta.Lon1},
                 {"GDS | Lat2", &meta.Lat2},
                 {"GDS | Lon2", &meta.Lon2},
                 {"Info | Field minimum value", &meta.Minimum},
                 {"Info | Field maximum value", &meta.Maximum}};
  for (const std::string& line : TextLines(Text)) {
    const TExplodeArray parts = Explode("|", line);
    if (parts.size() < 3)
      continue;
    const std::string value = Trimmed(parts[2]);
    double number = 0;
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined.
    if (line.starts_with("GDS | Nx") && ReadNumber(value, number) && number >= 0 && number < 1e8)
      meta.Nx = int(number);
    else if (line.starts_with("GDS | Ny") && ReadNumber(value, number) && number >= 0 &&
             number < 1e8)
      meta.Ny = int(number);
    else if (line.find("PDS-S1 | Reference Time") != std::string::npos) {
      // ReferenceKnown is set only with a time that parsed, which lets a caller tell a real
      // reference time from the default.
      if (const auto time = ParseGribTime(value)) {
        meta.ReferenceTime = *time;
        meta.ReferenceKnown = true;
      }
    } else if (line.find("PDS-S4 | Forecast time in hours") != std::string::npos) {
      ReadNumber(value, meta.ForecastHours);
    } else if (line.find("PDS-S4 | Output grid") != std::string::npos) {
      // Takes the text between the last brackets, so a value ending in "[K]" gives "K", cut to
      // eight characters. Without a proper pair the units stay as they were.
      const auto open = value.rfind('[');
      const auto close = value.rfind(']');
      if (open != std::string::npos && close != std::string::npos && close > open)
        meta.Units = value.substr(open + 1, std::min<std::size_t>(close - open - 1, 8));
    } else {
      for (const auto& field : numbers)
        if (line.starts_with(field.Start))
          ReadNumber(value, *field.Field);
    }
  }
  return meta;
}

const char* ModelFolderName(TGridModel Model) {
  switch (Model) {
    case TGridModel::Gfs: return "gfs";
    case TGridModel::Nam: return "nam";
    case TGridModel::Rap: return "rap";
  }
  return "gfs";
}

// Runs start every six hours, and one is taken only once it is 171 minutes old. At 14:00 the 12:00
// run is 120 minutes old, so 06:00 is returned; from 14:51 on it is 12:00. Just after midnight the
// step back reaches 18:00 of the previous day.
TRunTime NamRunTime(TRunTime Now) {
  const auto day = std::chrono::floor<std::chrono::days>(Now);
  const auto hour = std::chrono::floor<std::chrono::hours>(Now - day).count();
  TRunTime run = day + std::chrono::hours(hour / 6 * 6);
  if (Now - run < std::chrono::minutes(171))  // 2.85 hours
    run -= std::chrono::hours(6);
  return run;
}

// The minutes stay in the result: 14:37 gives 12:37. ModelRequestPath later cuts this to the hour,
// 12.
TRunTime RapRunTime(TRunTime Now) {
  return std::chrono::floor<std::chrono::minutes>(Now) - std::chrono::hours(2);
}

// Expects exactly ten digits, year, month, day and hour: "2024030506" is 5 March 2024, 06:00. The
// digit check comes first so that std::stoi cannot throw.
std::optional<TRunTime> ParseModelRun(const std::string& Text) {
  if (Text.size() != 10 ||
      !std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; }))
    return std::nullopt;
  const int year = std::stoi(Text.substr(0, 4));
  const int month = std::stoi(Text.substr(4, 2));
  const int day = std::stoi(Text.substr(6, 2));
  const int hour = std::stoi(Text.substr(8, 2));
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(unsigned(month)),
                                         std::chrono::day(unsigned(day))};
  // Refuses dates that the calendar lacks, such as 30 February, and hours above 23.
  if (!date.ok() || hour > 23)
    return std::nullopt;
  return std::chrono::sys_days(date) + std::chrono::hours(hour);
}

// A custom area may be given by any two opposite corners, since each pair of coordinates is sorted
// by value. A corner that is no number throws EConvertError. Without a custom area the region
// index selects a sector box.
std::string GfsAreaPart(bool CustomArea, const std::string& Ca1X, const std::string& Ca1Y,
                        const std::string& Ca2X, const std::string& Ca2Y, int RegionIndex) {
  if (CustomArea) {
    const auto [west, east] = Ordered(CheckedNumberText(Ca1X), CheckedNumberText(Ca2X));
    const auto [south, north] = Ordered(CheckedNumberText(Ca1Y), CheckedNumberText(Ca2Y));
    return AreaPart(west, east, north, south);
  }
  // Index 19 means the whole globe here, and must be caught before NdfdSectorBounds, which would
  // answer it with the first box.
  if (RegionIndex == 19)
    return AreaPart("-180", "180", "90", "-90");
  const std::array<TMapPoint2D, 2> box = NdfdSectorBounds(RegionIndex);
  auto text = [](double Value) { return FormatFloat("0.######", Value); };
  return AreaPart(text(std::min(box[0].X, box[1].X)), text(std::max(box[0].X, box[1].X)),
                  text(std::max(box[0].Y, box[1].Y)), text(std::min(box[0].Y, box[1].Y)));
}

// Builds the path from a file, a level, a variable, an area and a folder. AreaPart is used for Gfs
// alone; the other two models replace it with a global area. Run is split into its UTC day and
// whole hour, and any minutes are dropped.
std::string ModelRequestPath(TGridModel Model, const std::string& HourText, int HourIndex,
                             const std::string& Level, const std::string& Variable,
                             const std::string& AreaPart, TRunTime Run) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(Run)};
  const int hour =
      int(std::chrono::floor<std::chrono::hours>(Run - std::chrono::floor<std::chrono::days>(Run))
              .count());
  const std::string yyyymmdd = std::to_string(int(date.year())) +
                               TwoDigits(int(unsigned(date.month()))) +
                               TwoDigits(int(unsigned(date.day())));
  const std::string hh = TwoDigits(hour);
  std::string file;
  std::string folder;
  std::string area = AreaPart;
  switch (Model) {
    case TGridModel::Gfs:
      // Hour indices up to 64 use a different script and file name from later ones. The folder
      // below has to switch at the same index, since its "master" part belongs to the first kind.
      file = HourIndex <= 64
                 ? "/cgi-bin/filter_gfs_hd.pl?file=gfs.t" + hh + "z.mastergrb2f" + HourText
                 : "/cgi-bin/filter_gfs.pl?file=gfs.t" + hh + "z.pgrbf" + HourText + ".grib2";
      folder = "&dir=%2Fgfs." + yyyymmdd + hh + (HourIndex <= 64 ? "%2Fmaster" : "");
      break;
    case TGridModel::Nam:
      file = "/cgi-bin/filter_nam.pl?file=nam.t" + hh + "z.awphys" + HourText + ".grb2.tm00";
      folder = "&dir=%2Fnam." + yyyymmdd;
      area = "&leftlon=0&rightlon=360&toplat=90&bottomlat=-90";
      break;
    case TGridModel::Rap:
      file = "/cgi-bin/filter_rap.pl?file=rap.t" + hh + "z.awp252pgrbf" + HourText + ".grib2";
      folder = "&dir=%2Frap." + yyyymmdd;
      area = "&leftlon=0&rightlon=360&toplat=90&bottomlat=-90";
      break;
  }
  // A level such as "2 m above ground" becomes "2_m_above_ground". Variable names get the same
  // treatment for Rap only.
  const std::string level = WithAllReplaced(Level, " ", "_");
  const std::string variable =
      Model == TGridModel::Rap ? WithAllReplaced(Variable, " ", "_") : Variable;
  std::string path = file + "&lev_" + level + "=on&var_" + variable + "=on" + area + folder;
  // Each parenthesis becomes a percent-encoded backslash and parenthesis. The first replacement
  // inserts no parenthesis, so the second cannot damage it.
  if (Model != TGridModel::Gfs)
    path = WithAllReplaced(WithAllReplaced(path, "(", "%5C%28"), ")", "%5C%29");
  return path;
}

// Indices outside 1 to 18 get the first box, including negative ones and 19.
std::array<TMapPoint2D, 2> NdfdSectorBounds(int SectorIndex) {
  const TSectorBox& box = SectorIndex >= 1 && SectorIndex <= 18
                              ? SectorBoxes[std::size_t(SectorIndex)]
                              : SectorBoxes[0];
  return {TMapPoint2D{box.Lon1, box.Lat1}, TMapPoint2D{box.Lon2, box.Lat2}};
}

// With "conus" and "ds.temp.bin" the path ends in "/AR.conus/VP.001-003/ds.temp.bin".
std::string NdfdRequestPath(const std::string& SectorCode, const std::string& ElementFile) {
  return "/SL.us008001/ST.opnl/DF.gr2/DC.ndfd/AR." + SectorCode + "/VP.001-003/" + ElementFile;
}

// Scans the listing in order, since a file line does not name its region: it belongs to the last
// line before it that contained "AR.". Lines with "ds." inside the wanted region are collected
// whole.
TNdfdProducts NdfdRegionProducts(const std::vector<std::string>& Listing,
                                 const std::vector<std::string>& ProductNames,
                                 const std::string& RegionCode) {
  TNdfdProducts products;
  const std::string key = "AR." + RegionCode;
  bool inRegion = false;
  for (const std::string& line : Listing) {
    if (line.find(key) != std::string::npos)
      inRegion = true;
    else if (inRegion && line.find("AR.") != std::string::npos)
      inRegion = false;
    if (!inRegion || line.find("ds.") == std::string::npos)
      continue;
    products.Files.push_back(line);
    bool named = false;
    for (const std::string& name : ProductNames) {
      // A name entry holds the caption first and the file second, so "Temperature|ds.temp.bin"
      // captions that file "Temperature". The file must equal the listing line exactly.
      const TExplodeArray fields = Explode("|", name);
      if (fields.size() >= 2 && fields[1] == line) {
        products.Captions.push_back(fields[0]);
        named = true;
      }
    }
    // A file without a matching name entry is still offered, under its own file name.
    if (!named)
      products.Captions.push_back(line);
  }
  return products;
}

// Matches the whole file name, case included. A file missing from the table gets the "Air
// Temperature" palette too, but with false where the listed temperature files have true.
TNdfdPaletteChoice NdfdPaletteFor(const std::string& ElementFile) {
  static const struct {
    std::initializer_list<const char*> Files;
    TNdfdPaletteChoice Choice;
  } table[] = {
      {{"ds.tcwspdabv34i.bin", "ds.tcwspdabv34c.bin", "ds.tcwspdabv50i.bin", "ds.tcwspdabv50c.bin",
        "ds.tcwspdabv64i.bin", "ds.tcwspdabv64c.bin", "ds.pop12.bin", "ds.rhm.bin",
        "ds.ptornado.bin", "ds.phail.bin", "ds.ptstmwinds.bin", "ds.pxtornado.bin", "ds.pxhail.bin",
        "ds.pxtstmwinds.bin", "ds.ptotsvrtstm.bin", "ds.ptotxsvrtstm.bin", "ds.critfireo.bin",
        "ds.dryfireo.bin"},
       {"Buoy Wave Height", false}},
      {{"ds.wspd.bin", "ds.wgust.bin"}, {"Wind Speed", false}},
      {{"ds.temp.bin", "ds.td.bin", "ds.maxt.bin", "ds.mint.bin", "ds.apt.bin"},
       {"Air Temperature", true}},
      {{"ds.snow.bin", "ds.waveh.bin", "ds.qpf.bin"},
       {"Smoothing Vertically Integrated Liquid", false}},
      {{"ds.sky.bin"}, {"SkyCover", false}},
      {{"ds.conhazo.bin"}, {"M_CHO", true}},
  };
  for (const auto& row : table)
    for (const char* file : row.Files)
      if (ElementFile == file)
        return row.Choice;
  return {"Air Temperature", false};
}

// Gives the smallest power of two strictly greater than Size: 720 has a bit width of 10 and gives
// 1024, while 1024 has 11 and gives 2048. Sizes below 1 give 1, which also keeps negative numbers
// out of the unsigned conversion.
std::uint32_t GridTextureSide(int Size) {
  if (Size < 1)
    return 1;
  return std::uint32_t(1) << (std::bit_width(std::uint32_t(Size)));
}

}  // namespace sq
