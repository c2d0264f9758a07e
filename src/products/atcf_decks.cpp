#include "products/atcf_decks.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <string_view>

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

int MonthOfAbbreviation(const std::string& Abbreviation) {
  for (int m = 1; m <= 12; ++m)
    if (SameText(MonthAbbreviation(m), Abbreviation))
      return m;
  return 0;
}

// Listings arrive from any server, one line of them as long as it pleases: they are read by
// scanning each line once, never by a backtracking matcher whose depth grows with the line.

bool IsWordChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }
bool IsDigitAt(const std::string& Line, std::size_t At) {
  return At < Line.size() && std::isdigit(static_cast<unsigned char>(Line[At]));
}
bool IsLetterAt(const std::string& Line, std::size_t At) {
  return At < Line.size() && std::isalpha(static_cast<unsigned char>(Line[At]));
}
bool IsBlankAt(const std::string& Line, std::size_t At) {
  return At < Line.size() && std::isspace(static_cast<unsigned char>(Line[At]));
}
// Whether a word ends before At: the line's end or a character outside [A-Za-z0-9_].
bool IsWordEnd(const std::string& Line, std::size_t At) {
  return At >= Line.size() || !IsWordChar(Line[At]);
}
bool IsWordStart(const std::string& Line, std::size_t At) {
  return At == 0 || !IsWordChar(Line[At - 1]);
}

// The length of the run of characters satisfying Is that starts at At.
template <typename Predicate>
std::size_t RunLength(const std::string& Line, std::size_t At, Predicate Is) {
  std::size_t end = At;
  while (Is(Line, end))
    ++end;
  return end - At;
}

int DigitsValue(const std::string& Line, std::size_t At, std::size_t Count) {
  return std::stoi(Line.substr(At, Count));
}

// A field layout such as "dddd-dd-dd": 'd' a digit, 'a' a letter, anything else itself.
bool MatchesLayout(const std::string& Line, std::size_t At, std::string_view Layout) {
  for (std::size_t i = 0; i < Layout.size(); ++i) {
    const bool matches = Layout[i] == 'd'   ? IsDigitAt(Line, At + i)
                         : Layout[i] == 'a' ? IsLetterAt(Line, At + i)
                                            : At + i < Line.size() && Line[At + i] == Layout[i];
    if (!matches)
      return false;
  }
  return true;
}

struct TListingDay {
  int Year = 0, Month = 0, Day = 0;
};

// "2013-06-05", "05-Jun-2013" (or "5-Jun-2013") or "06/05/2013" starting at At.
std::optional<TListingDay> DigitDateAt(const std::string& Line, std::size_t At) {
  if (MatchesLayout(Line, At, "dddd-dd-dd"))
    return TListingDay{DigitsValue(Line, At, 4), DigitsValue(Line, At + 5, 2),
                       DigitsValue(Line, At + 8, 2)};
  return std::nullopt;
}
std::optional<TListingDay> NamedDateAt(const std::string& Line, std::size_t At) {
  for (const std::size_t dayDigits : {2u, 1u})
    if (MatchesLayout(Line, At, std::string(dayDigits, 'd') + "-aaa-dddd"))
      return TListingDay{DigitsValue(Line, At + dayDigits + 5, 4),
                         MonthOfAbbreviation(Line.substr(At + dayDigits + 1, 3)),
                         DigitsValue(Line, At, dayDigits)};
  return std::nullopt;
}
std::optional<TListingDay> SlashedDateAt(const std::string& Line, std::size_t At) {
  if (MatchesLayout(Line, At, "dd/dd/dddd"))
    return TListingDay{DigitsValue(Line, At + 6, 4), DigitsValue(Line, At, 2),
                       DigitsValue(Line, At + 3, 2)};
  return std::nullopt;
}

// The first date of one form in Line.
template <typename Reader>
std::optional<TListingDay> FirstDate(const std::string& Line, Reader ReadAt) {
  for (std::size_t at = 0; at < Line.size(); ++at)
    if (const std::optional<TListingDay> date = ReadAt(Line, at))
      return date;
  return std::nullopt;
}

// The FTP form "Jun 05 12:00" or "Jun 05  2013" starting at At: a three-letter word, blanks,
// a day of one or two digits, blanks, and a time or a year ending a word. Year is 0 for a time.
std::optional<TListingDay> FtpDateAt(const std::string& Line, std::size_t At) {
  if (!IsWordStart(Line, At) || !MatchesLayout(Line, At, "aaa"))
    return std::nullopt;
  std::size_t at = At + 3;
  const std::size_t firstBlanks = RunLength(Line, at, IsBlankAt);
  const std::size_t dayDigits = RunLength(Line, at += firstBlanks, IsDigitAt);
  if (firstBlanks == 0 || dayDigits == 0 || dayDigits > 2)
    return std::nullopt;
  const int day = DigitsValue(Line, at, dayDigits);
  const std::size_t secondBlanks = RunLength(Line, at += dayDigits, IsBlankAt);
  const std::size_t digits = RunLength(Line, at += secondBlanks, IsDigitAt);
  if (secondBlanks == 0)
    return std::nullopt;
  TListingDay date{0, MonthOfAbbreviation(Line.substr(At, 3)), day};
  if (digits >= 1 && digits <= 2 && MatchesLayout(Line, at + digits, ":dd") &&
      IsWordEnd(Line, at + digits + 3))
    return date;
  if (digits == 4 && IsWordEnd(Line, at + 4)) {
    date.Year = DigitsValue(Line, at, 4);
    return date;
  }
  return std::nullopt;
}

// The date a listing line gives its file, as a date at midnight; nothing when it has none.
// FTP lines without a year are dated in Day's year, or the year before when that lies more
// than a day ahead of Day.
std::optional<TDateTime> ListingDate(const std::string& Line, TDateTime Day) {
  std::optional<TListingDay> date = FirstDate(Line, DigitDateAt);
  if (!date)
    date = FirstDate(Line, NamedDateAt);
  if (!date)
    date = FirstDate(Line, SlashedDateAt);
  if (!date) {
    date = FirstDate(Line, FtpDateAt);
    if (!date || date->Month == 0)
      return std::nullopt;
    if (date->Year == 0) {
      date->Year = DecodeCivilTime(Day).Year;
      if (date->Day >= 1 && date->Day <= 31 &&
          EncodeCivilTime(date->Year, date->Month, date->Day, 0, 0) > Day + 1)
        --date->Year;
    }
  }
  if (date->Month < 1 || date->Month > 12 || date->Day < 1 || date->Day > 31)
    return std::nullopt;
  return EncodeCivilTime(date->Year, date->Month, date->Day, 0, 0);
}

// The first deck file name in Line standing as a word of its own (a "b" deck name not followed
// by a further extension); "" when there is none.
std::string ListedDeckName(const std::string& Line, char Deck) {
  const std::size_t length = Deck == 'a' ? 16 : 13;
  for (std::size_t at = Line.find(Deck); at != std::string::npos; at = Line.find(Deck, at + 1)) {
    const std::size_t end = at + length;
    if (!IsWordStart(Line, at) || end > Line.size() || !IsWordEnd(Line, end) ||
        (Deck == 'b' && end < Line.size() && Line[end] == '.'))
      continue;
    std::string name = Line.substr(at, length);
    if (IsAtcfFileName(name, Deck))
      return name;
  }
  return {};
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
  const std::string_view extension = Deck == 'a' ? ".dat.gz" : ".dat";
  return (Deck == 'a' || Deck == 'b') && Name.size() == 9 + extension.size() &&
         Name.front() == Deck && std::islower(static_cast<unsigned char>(Name[1])) &&
         std::islower(static_cast<unsigned char>(Name[2])) && MatchesLayout(Name, 3, "dddddd") &&
         Name.ends_with(extension);
}

std::vector<std::string> AtcfListingNames(const std::string& Listing, char Deck, TDateTime Day) {
  std::vector<std::string> names;
  for (const std::string& line : Explode("\n", Listing)) {
    const std::string name = ListedDeckName(line, Deck);
    if (name.empty())
      continue;
    const std::optional<TDateTime> date = ListingDate(line, Day);
    if (date && std::fabs(*date - Day) <= 1 + 1e-9 &&
        std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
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
