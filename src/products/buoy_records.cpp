/*
 * Turns the text of realtime buoy files into records, and tells whether a listing names a given
 * file. Each parser gives ParseFile a function that maps column positions to fields. ParseFile
 * skips the headers, splits each line at its blanks, and calls that function only when LineTime
 * could read the time. Records keep the order of the file, and their values stay text.
 */
#include "products/buoy_records.h"

#include <cctype>
#include <optional>
#include <sstream>

#include "foundations/numbers.h"
#include "foundations/text_fields.h"
#include "products/feed_times.h"
#include "products/observation_records.h"

namespace sq {

namespace {

constexpr std::size_t HeaderLines = 2;

using TColumns = std::vector<std::string>;

// A short line gives empty fields instead of an index past its end. The static string lets the
// result be a reference even then.
const std::string& Column(const TColumns& Columns, std::size_t Index) {
  static const std::string none;
  return Index < Columns.size() ? Columns[Index] : none;
}

// Keeps a failed read apart from a real 0, which is a valid hour or minute.
std::optional<int> Whole(const std::string& Text) {
  int value = 0;
  return TryStrToInt(Text, value) ? std::optional<int>(value) : std::nullopt;
}

// Columns 0..4 as year, month, day, hour, minute; with HourMinute column 3 is "hhmm".
std::optional<TDateTime> LineTime(const TColumns& C, bool HourMinute) {
  // "0930" splits into hour 9 and minute 30. A text of another length, such as "930", gives
  // neither, so the line is left out.
  const std::string& hhmm = Column(C, 3);
  const auto year = Whole(Column(C, 0)), month = Whole(Column(C, 1)), day = Whole(Column(C, 2));
  const auto hour =
      HourMinute ? (hhmm.size() == 4 ? Whole(hhmm.substr(0, 2)) : std::nullopt) : Whole(hhmm);
  const auto minute = HourMinute ? (hhmm.size() == 4 ? Whole(hhmm.substr(2, 2)) : std::nullopt)
                                 : Whole(Column(C, 4));
  if (!year || !month || !day || !hour || !minute)
    return std::nullopt;
  // A date or time that EncodeCivilTime refuses costs only its own line, not the whole file.
  try {
    return EncodeCivilTime(*year, *month, *day, *hour, *minute);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// Fill(columns, time) for every observation line whose time reads.
template <typename Record, typename Filler>
std::vector<Record> ParseFile(std::string_view Text, bool HourMinute, Filler Fill) {
  std::vector<Record> records;
  const auto lines = TextLines(Text);
  for (std::size_t i = HeaderLines; i < lines.size(); ++i) {
    const TColumns columns = BlankSeparated(lines[i]);
    if (const auto time = LineTime(columns, HourMinute))
      records.push_back(Fill(columns, *time));
  }
  return records;
}

// The comparison is of text, not of numbers: with "99.0" as Missing, "99.00" would be kept as a
// value.
std::string Marked(const std::string& Text, const char* Missing) {
  return Text == Missing ? "MM" : Text;
}

bool FileNameCharacter(char C) {
  return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '-' || C == '.';
}

}  // namespace

bool BuoyFileListed(std::string_view Listing, std::string_view Id, std::string_view Extension) {
  const std::string name = UpperCase(std::string(Id)) + std::string(Extension);
  for (std::size_t at = Listing.find(name); at != std::string_view::npos;
       at = Listing.find(name, at + 1)) {
    // A match counts only when no file name character touches it on either side. The dot is one of
    // these, so "41001.txt.gz" does not list "41001.txt". After a rejected match the search goes
    // on, as the whole name may still follow.
    const std::size_t end = at + name.size();
    const bool startsName = at == 0 || !FileNameCharacter(Listing[at - 1]);
    const bool endsName = end == Listing.size() || !FileNameCharacter(Listing[end]);
    if (startsName && endsName)
      return true;
  }
  return false;
}

std::vector<TSMDStruct> ParseStandardMeteorological(std::string_view Text, bool Drifting) {
  return ParseFile<TSMDStruct>(Text, Drifting, [Drifting](const TColumns& C, TDateTime Time) {
    TSMDStruct r;
    r.Time = Time;
    // Here the time takes four columns, not five, so the data starts at column 4. Columns 4 and 5
    // share one field, joined by a blank. Wave, dew point and visibility fields stay empty.
    if (Drifting) {
      r.TideOrLocation = Column(C, 4) + " " + Column(C, 5);
      r.WindDir = Column(C, 6);
      r.WindSpeed = Column(C, 7);
      r.Gust = Column(C, 8);
      r.Pressure = Column(C, 9);
      r.PressureTendency = Column(C, 10);
      r.AirTemp = Column(C, 11);
      r.WaterTemp = Column(C, 12);
      return r;
    }
    r.WindDir = Column(C, 5);
    r.WindSpeed = Column(C, 6);
    r.Gust = Column(C, 7);
    r.WaveHeight = Column(C, 8);
    r.DominantPeriod = Column(C, 9);
    r.AveragePeriod = Column(C, 10);
    r.MeanWaveDir = Column(C, 11);
    r.Pressure = Column(C, 12);
    r.AirTemp = Column(C, 13);
    r.WaterTemp = Column(C, 14);
    r.DewPoint = Column(C, 15);
    r.Visibility = Column(C, 16);
    r.PressureTendency = Column(C, 17);
    r.TideOrLocation = Column(C, 18);
    return r;
  });
}

std::vector<TCWINDStruct> ParseContinuousWinds(std::string_view Text) {
  return ParseFile<TCWINDStruct>(Text, false, [](const TColumns& C, TDateTime Time) {
    // Only the last two characters, the minute, are kept: "1327" gives "27". The missing mark is
    // tested after the cut, so "9999" becomes "99" and then "MM".
    const std::string gustTime = Trim(Column(C, 9));
    return TCWINDStruct{
        Marked(Column(C, 6), "99.0"),
        Marked(Column(C, 8), "99.0"),
        Marked(Column(C, 5), "999"),
        Marked(Column(C, 7), "999"),
        Marked(gustTime.size() >= 2 ? gustTime.substr(gustTime.size() - 2) : gustTime, "99"),
        Time};
  });
}

std::vector<TSWDStruct> ParseSpectralWaves(std::string_view Text) {
  return ParseFile<TSWDStruct>(Text, false, [](const TColumns& C, TDateTime Time) {
    // The values follow the member order of TSWDStruct, which has the wind wave period before its
    // height; hence column 9 comes before column 8.
    return TSWDStruct{Column(C, 5),  Column(C, 6),  Column(C, 7),  Column(C, 9),
                      Column(C, 8),  Column(C, 10), Column(C, 11), Column(C, 12),
                      Column(C, 13), Column(C, 14), Time};
  });
}

std::vector<TADCPStruct> ParseOceanCurrents(std::string_view Text) {
  return ParseFile<TADCPStruct>(Text, false, [](const TColumns& C, TDateTime Time) {
    TADCPStruct r;
    r.Time = Time;
    // The size test keeps the unsigned subtraction from wrapping. With 12 columns, (12 - 5) / 3
    // gives 2 levels from columns 5 to 10, and the incomplete rest is dropped, so the direct
    // indexing below stays in range.
    const std::size_t levels = C.size() > 5 ? (C.size() - 5) / 3 : 0;
    for (std::size_t i = 0; i < levels; ++i)
      r.Levels.push_back({C[5 + 3 * i], C[6 + 3 * i], C[7 + 3 * i]});
    return r;
  });
}

std::vector<TOceanStruct> ParseOceanographic(std::string_view Text) {
  return ParseFile<TOceanStruct>(Text, false, [](const TColumns& C, TDateTime Time) {
    return TOceanStruct{Column(C, 5),  Column(C, 6),  Column(C, 7),  Column(C, 8),
                        Column(C, 9),  Column(C, 10), Column(C, 11), Column(C, 12),
                        Column(C, 13), Column(C, 14), Time};
  });
}

std::vector<TDARTStruct> ParseTsunameter(std::string_view Text) {
  return ParseFile<TDARTStruct>(Text, false, [](const TColumns& C, TDateTime Time) {
    return TDARTStruct{Time, Column(C, 7)};
  });
}

std::vector<TSRADStruct> ParseSolarRadiation(std::string_view Text) {
  return ParseFile<TSRADStruct>(Text, false, [](const TColumns& C, TDateTime Time) {
    return TSRADStruct{Time, Column(C, 5)};
  });
}

}  // namespace sq
