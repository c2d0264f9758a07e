#include "products/atcf_decks.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <regex>

#include "foundations/numbers.h"
#include "products/feed_times.h"

namespace sq {

namespace {

constexpr std::size_t LongLine = 148;

// Columns First (from 1) to First + Length - 1 of Line, trimmed; "" past its end.
std::string Columns(const std::string& Line, std::size_t First, std::size_t Length) {
  return First - 1 < Line.size() ? Trim(Line.substr(First - 1, Length)) : std::string();
}

int IntColumns(const std::string& Line, std::size_t First, std::size_t Length) {
  return StrToInt(Columns(Line, First, Length));
}

// "2013060512" as a UTC date-time.
TDateTime RunTime(const std::string& Stamp) {
  if (Stamp.size() != 10 ||
      !std::all_of(Stamp.begin(), Stamp.end(), [](unsigned char C) { return std::isdigit(C); }))
    throw EConvertError("Bad ATCF date " + Stamp);
  const int month = std::stoi(Stamp.substr(4, 2)), day = std::stoi(Stamp.substr(6, 2)),
            hour = std::stoi(Stamp.substr(8, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23)
    throw EConvertError("Bad ATCF date " + Stamp);
  return EncodeCivilTime(std::stoi(Stamp.substr(0, 4)), month, day, hour, 0);
}

// The fields common to both decks; EConvertError when one does not read. Wind and pressure
// that do not read raise too unless Lenient (aids lines), which leaves them 0.
TInvestDatum ReadDatum(const std::string& Line, bool Lenient) {
  TInvestDatum datum;
  datum.Position = {AtcfCoordinate(Columns(Line, 42, 5)), AtcfCoordinate(Columns(Line, 36, 4)), 0};
  datum.Kind = Columns(Line, 60, 2);
  if (!TryStrToFloat(Columns(Line, 49, 3), datum.Wind) && !Lenient)
    throw EConvertError("Bad wind");
  if (!TryStrToInt(Columns(Line, 54, 4), datum.Pressure) && !Lenient)
    throw EConvertError("Bad pressure");
  if (Line.size() >= LongLine) {
    datum.Gust = IntColumns(Line, 115, 3);
    datum.Heading = IntColumns(Line, 140, 3);
    datum.Speed = IntColumns(Line, 145, 3);
  }
  return datum;
}

TInvestModel& ModelNamed(std::vector<TInvestModel>& Models, const std::string& Name) {
  const auto found = std::find_if(Models.begin(), Models.end(),
                                  [&](const TInvestModel& M) { return M.Name == Name; });
  if (found != Models.end())
    return *found;
  Models.push_back({Name, {}});
  return Models.back();
}

// ---- Listing dates --------------------------------------------------------------------------

int MonthNumber(const std::string& Abbreviation) {
  for (int m = 1; m <= 12; ++m)
    if (SameText(MonthAbbreviation(m), Abbreviation))
      return m;
  return 0;
}

// The date a listing line gives its file, as a date at midnight; nothing when it has none.
// FTP lines without a year are dated in Day's year, or the year before when that lies more
// than a day ahead of Day.
std::optional<TDateTime> ListingDate(const std::string& Line, TDateTime Day) {
  static const std::regex iso(R"((\d{4})-(\d{2})-(\d{2}))");
  static const std::regex named(R"((\d{1,2})-([A-Za-z]{3})-(\d{4}))");
  static const std::regex slashed(R"((\d{2})/(\d{2})/(\d{4}))");
  static const std::regex ftp(R"(\b([A-Za-z]{3})\s+(\d{1,2})\s+(\d{1,2}:\d{2}|\d{4})\b)");
  std::smatch m;
  int year = 0, month = 0, day = 0;
  if (std::regex_search(Line, m, iso)) {
    year = std::stoi(m[1]), month = std::stoi(m[2]), day = std::stoi(m[3]);
  } else if (std::regex_search(Line, m, named)) {
    day = std::stoi(m[1]), month = MonthNumber(m[2]), year = std::stoi(m[3]);
  } else if (std::regex_search(Line, m, slashed)) {
    month = std::stoi(m[1]), day = std::stoi(m[2]), year = std::stoi(m[3]);
  } else if (std::regex_search(Line, m, ftp) && MonthNumber(m[1]) > 0) {
    month = MonthNumber(m[1]), day = std::stoi(m[2]);
    const std::string yearOrTime = m[3];
    year = yearOrTime.find(':') == std::string::npos ? std::stoi(yearOrTime)
                                                     : DecodeCivilTime(Day).Year;
    if (yearOrTime.find(':') != std::string::npos && month >= 1 && day >= 1 && day <= 31 &&
        EncodeCivilTime(year, month, day, 0, 0) > Day + 1)
      --year;
  } else {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31)
    return std::nullopt;
  return EncodeCivilTime(year, month, day, 0, 0);
}

}  // namespace

double AtcfCoordinate(const std::string& Token) {
  const std::string text = Trim(Token);
  if (text.size() < 2)
    throw EConvertError("Bad ATCF coordinate " + Token);
  const char hemisphere = char(std::toupper(static_cast<unsigned char>(text.back())));
  const std::string digits = text.substr(0, text.size() - 1);
  if (std::string("NSEW").find(hemisphere) == std::string::npos ||
      !std::all_of(digits.begin(), digits.end(), [](unsigned char C) { return std::isdigit(C); }))
    throw EConvertError("Bad ATCF coordinate " + Token);
  const double value = StrToFloat(digits) / 10;
  return hemisphere == 'S' || hemisphere == 'W' ? -value : value;
}

TInvestSystem ParseBestTrack(const std::string& Text, std::string& LatestRun) {
  TInvestSystem system;
  LatestRun.clear();
  for (const std::string& raw : Explode("\n", Text)) {
    const std::string line = raw.ends_with('\r') ? raw.substr(0, raw.size() - 1) : raw;
    try {
      TInvestDatum datum = ReadDatum(line, false);
      const std::string run = Columns(line, 9, 10);
      datum.Time = RunTime(run);
      const int number = IntColumns(line, 5, 2);
      system.BestTrack.push_back(std::move(datum));
      system.Number = number;
      system.Basin = Columns(line, 1, 2);
      system.Name = Columns(line, 150, 10);
      LatestRun = run;
    } catch (const EConvertError&) {
      // A line that does not read is left out; the rest of the track stays.
    }
  }
  return system;
}

void AddModelRuns(TInvestSystem& System, std::string LatestRun, const std::string& AidsText) {
  const TExplodeArray lines = Explode("\n", AidsText);
  std::string previousRun;
  for (auto raw = lines.rbegin(); raw != lines.rend(); ++raw) {
    const std::string line = raw->ends_with('\r') ? raw->substr(0, raw->size() - 1) : *raw;
    const std::string run = Columns(line, 9, 10);
    if (run.size() != 10)
      continue;
    if (LatestRun.empty())
      LatestRun = run;
    else if (previousRun.empty() && run != LatestRun)
      previousRun = run;
    const std::string technique = Columns(line, 25, 4);
    if ((run != LatestRun && run != previousRun) || technique == "CARQ" || technique.empty())
      continue;
    try {
      TInvestDatum datum = ReadDatum(line, true);
      datum.Hour = IntColumns(line, 31, 3);
      datum.Time = RunTime(run) + datum.Hour / 24.0;
      std::vector<TInvestModel>& group = technique.starts_with("AP") ? System.Ensemble
                                         : run == LatestRun          ? System.Models
                                                                     : System.LateModels;
      ModelNamed(group, technique).Track.push_back(std::move(datum));
    } catch (const EConvertError&) {
      // A line that does not read is left out.
    }
  }
}

bool IsAtcfFileName(const std::string& Name, char Deck) {
  static const std::regex a(R"(a[a-z]{2}\d{2}\d{4}\.dat\.gz)");
  static const std::regex b(R"(b[a-z]{2}\d{2}\d{4}\.dat)");
  return std::regex_match(Name, Deck == 'a' ? a : b);
}

std::vector<std::string> AtcfListingNames(const std::string& Listing, char Deck, TDateTime Day) {
  static const std::regex aName(R"(\ba[a-z]{2}\d{6}\.dat\.gz\b)");
  static const std::regex bName(R"(\bb[a-z]{2}\d{6}\.dat\b(?!\.))");
  std::vector<std::string> names;
  for (const std::string& line : Explode("\n", Listing)) {
    std::smatch m;
    if (!std::regex_search(line, m, Deck == 'a' ? aName : bName) || !IsAtcfFileName(m[0], Deck))
      continue;
    const std::optional<TDateTime> date = ListingDate(line, Day);
    if (date && std::fabs(*date - Day) <= 1 + 1e-9 &&
        std::find(names.begin(), names.end(), m[0].str()) == names.end())
      names.push_back(m[0]);
  }
  return names;
}

std::string GunzipFile(const std::string& FileName, std::size_t MaxBytes) {
  const std::unique_ptr<gzFile_s, decltype(&gzclose)> file(gzopen(FileName.c_str(), "rb"), gzclose);
  if (!file)
    throw EInOutError("Cannot open " + FileName);
  std::string text;
  std::array<char, 65536> buffer{};
  for (;;) {
    const int read = gzread(file.get(), buffer.data(), unsigned(buffer.size()));
    if (read < 0)
      throw EInOutError("Damaged gzip file " + FileName);
    if (read == 0)
      return text;
    if (text.size() + std::size_t(read) > MaxBytes)
      throw EInOutError("Gzip file expands beyond its limit: " + FileName);
    text.append(buffer.data(), std::size_t(read));
  }
}

}  // namespace sq
