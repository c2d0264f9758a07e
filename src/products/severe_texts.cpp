/*
 * Turns the texts of the severe weather feeds into records the products can draw and filter. The
 * parsers are pure text readers: each takes text already loaded and downloads nothing itself. Rows
 * and tokens that do not read are mostly skipped, so one bad line does not lose the rest, while a
 * page or record without its essential part gives nullopt. Two steps need an order: the discussion
 * feed yields the page addresses before the pages can be parsed, and a local storm report must be
 * parsed before LsrShown can filter it. Apart from the radar site table in MapDataState, which
 * storm attributes look up, the functions depend on their arguments.
 */
#include "products/severe_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "foundations/conversions.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "foundations/text_fields.h"
#include "products/feed_times.h"

namespace sq {

namespace {

// A TDateTime counts days, so multiplying by this gives whole minutes that can be compared without
// the seconds.
constexpr double MinutesPerDay = 24 * 60;
// These two lines differ in their second column alone, and that difference tells ParseStormReports
// which kind of rows follows.
constexpr const char* WindHeader = "Time,Speed,Location,County,State,Lat,Lon,Comments";
constexpr const char* HailHeader = "Time,Size,Location,County,State,Lat,Lon,Comments";

// The text after the first Marker, up to the first Stop after it ("" when Marker is missing;
// the rest of the text when Stop is).
std::string Between(const std::string& Text, const std::string& Marker, const std::string& Stop) {
  const auto start = Text.find(Marker);
  if (start == std::string::npos)
    return {};
  const auto from = start + Marker.size();
  const auto end = Text.find(Stop, from);
  return Text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Short rows are normal input here: a missing column reads as "" instead of running past the end
// of the vector.
std::string Field(const std::vector<std::string>& Fields, std::size_t Index) {
  return Index < Fields.size() ? Fields[Index] : std::string();
}

// Reads the field lines after line Index up to the line holding "&" into Category; gives the
// index of that line.
std::size_t ReadOutlookFields(const std::vector<std::string>& Lines, std::size_t Index,
                              TConvectiveOutlookCategory& Category, bool SkipHeaders) {
  // Without a "&" line this returns Lines.size(), which also ends the caller's loop.
  std::size_t i = Index + 1;
  for (; i < Lines.size() && Lines[i].find('&') == std::string::npos; ++i) {
    const std::string& line = Lines[i];
    if (Trim(line).empty() || (SkipHeaders && line.find("...") != std::string::npos))
      continue;
    // The first four columns hold the label. When they are blank the line continues the previous
    // label, so a long outline may wrap: "SLGT 31019876" followed by "     31509800" gives one
    // SLGT field with two tokens.
    const std::string label = Trim(line.substr(0, 4));
    if (!label.empty())
      Category.Fields.push_back({label, {}});
    if (Category.Fields.empty())
      continue;  // points before any label belong to nothing
    const std::string rest = line.size() > 4 ? Trim(line.substr(4)) : std::string();
    for (const std::string& token : Explode(" ", CollapseSpaces(rest, 20)))
      if (!token.empty())
        Category.Fields.back().Tokens.push_back(token);
  }
  return i;
}

// The discussion's end time ddhhmm as a date-time in the month that puts it nearest to now.
std::optional<TDateTime> DiscussionEnd(const std::string& Ddhhmm, TDateTime NowUtc) {
  // The digit test comes first because std::stoi would throw on other text.
  if (Ddhhmm.size() < 6 || !AllDigits(Ddhhmm.substr(0, 6)))
    return std::nullopt;
  const int day = std::stoi(Ddhhmm.substr(0, 2)), hour = std::stoi(Ddhhmm.substr(2, 2)),
            minute = std::stoi(Ddhhmm.substr(4, 2));
  const TCivilTime now = DecodeCivilTime(NowUtc);
  std::optional<TDateTime> best;
  for (int months = -1; months <= 1; ++months) {
    // Shifting from the first of the month keeps the step clear of month lengths. With now at 31
    // January 23:00, "010130" gives 1 December, 1 January and 1 February as candidates, and 1
    // February 01:30, two and a half hours away, wins. A day that fits none of the three months
    // leaves nullopt.
    const TDateTime monthStart = AddMonths(EncodeCivilTime(now.Year, now.Month, 1, 0, 0), months);
    const TCivilTime m = DecodeCivilTime(monthStart);
    try {
      const TDateTime candidate = EncodeCivilTime(m.Year, m.Month, day, hour, minute);
      if (!best || std::abs(candidate - NowUtc) < std::abs(*best - NowUtc))
        best = candidate;
    } catch (const EConvertError&) {
      // no such day in that month
    }
  }
  return best;
}

// The slash after Base matters: without it, a longer host or folder name that merely begins with
// Base would match too.
bool UnderBase(const std::string& Url, const std::string& Base) {
  return (Url.starts_with("http://") || Url.starts_with("https://")) && !Base.empty() &&
         Url.starts_with(Base + "/");
}

// The site whose four-letter identifier ends with the table's three-letter radar id.
int SiteIndexOf(const std::string& RadarId) {
  // The loop does not stop at a hit, so the last matching site wins; -1 means none. "TLX" finds
  // "KTLX".
  int found = -1;
  for (std::size_t i = 0; i < MapDataState.RadarSites.size(); ++i) {
    const std::string& id = MapDataState.RadarSites[i].SiteId;
    if (id.size() > 3 && !RadarId.empty() && id.ends_with(RadarId))
      found = int(i);
  }
  return found;
}

}  // namespace

// One text holds three tables in a row. The kind carries over from row to row and changes when a
// header line is met: 2 after the wind header, 0 after the hail header, and 1 for the rows before
// either.
std::vector<TStormReport> ParseStormReports(const std::string& Text) {
  std::vector<TStormReport> reports;
  const std::vector<std::string_view> lines = TextLineViews(Text);
  std::uint8_t kind = 1;
  // Starts at 1 because the first line is taken to be the header of the first table.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string line = Trim(std::string(lines[i]));
    if (SameText(line, WindHeader)) {
      kind = 2;
      continue;
    }
    if (SameText(line, HailHeader)) {
      kind = 0;
      continue;
    }
    if (line.empty())
      continue;
    // The service writes no quotes: a comma inside a comment ends the comment.
    const TExplodeArray fields = Explode(",", line);
    // Columns 2 to 4 (location, county, state) are not kept.
    TStormReport report;
    report.Kind = kind;
    report.Time = Field(fields, 0);
    report.Magnitude = Field(fields, 1);
    report.Lat = Field(fields, 5);
    report.Lon = Field(fields, 6);
    report.Comments = Field(fields, 7);
    // A report without a finite position cannot be placed on the map, so the row is dropped.
    if (!TryStrToFloat(Trim(report.Lat), report.Latitude) ||
        !TryStrToFloat(Trim(report.Lon), report.Longitude) || !std::isfinite(report.Latitude) ||
        !std::isfinite(report.Longitude))
      continue;
    reports.push_back(std::move(report));
  }
  return reports;
}

// Both times are cut to whole days before comparing, so the hour does not matter. 5 March 2024
// seen on a later day gives "/climo/reports/240305_rpts.csv".
std::string StormReportDayPath(TDateTime Day, TDateTime Today) {
  if (std::floor(Day) == std::floor(Today))
    return "/climo/reports/today.csv";
  const TCivilTime t = DecodeCivilTime(std::floor(Day));
  char name[32];
  std::snprintf(name, sizeof name, "%02d%02d%02d_rpts.csv", t.Year % 100, t.Month, t.Day);
  return std::string("/climo/reports/") + name;
}

// The dates may come in either order and both ends are included: 10.7 and 8.2 give the days 8, 9
// and 10. A span of more than 366 days is cut at its late end.
std::vector<TDateTime> StormReportRangeDays(TDateTime First, TDateTime Second) {
  const double start = std::floor(std::min(First, Second)),
               end = std::floor(std::max(First, Second));
  std::vector<TDateTime> days;
  for (double day = start; day <= end && days.size() < 366; day += 1)
    days.push_back(day);
  return days;
}

// Reads month/day/year and ignores what follows the first space: "3/5/2024 12:00" is 5 March 2024.
// The year is taken as written, with no century added.
std::optional<TDateTime> ParseShortDate(const std::string& Text) {
  const std::string date = Trim(Text).substr(0, Trim(Text).find(' '));
  const TExplodeArray parts = Explode("/", date);
  int month = 0, day = 0, year = 0;
  if (parts.size() != 3 || !TryStrToInt(parts[0], month) || !TryStrToInt(parts[1], day) ||
      !TryStrToInt(parts[2], year))
    return std::nullopt;
  // Numbers that read but form no date, such as 2/30/2024, end in the exception and give nullopt.
  try {
    return EncodeCivilTime(year, month, day, 0, 0);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// Walks the lines with a mode. In probabilistic mode a line with "..." names a section, and the
// next line without dots starts the reading of its fields; the mode then stays, so further
// sections can follow. The categorical block is read once and ends its mode.
void ParseOutlookPoints(const std::string& Text, TConvectiveOutlook& Outlook) {
  enum class Mode { None, Probabilistic, Categorical } mode = Mode::None;
  bool sectionOpen = false;
  // Emptied first, since the reading below appends and a second parse into the same outlook would
  // otherwise double the fields.
  Outlook.Sections.clear();
  Outlook.Categorical.Fields.clear();
  const std::vector<std::string> lines = TextLines(Text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const bool probabilisticLine = ContainsNoCase(line, "PROBABILISTIC");
    const bool categoricalLine = ContainsNoCase(line, "CATEGORICAL");
    if (probabilisticLine)
      mode = Mode::Probabilistic;
    if (categoricalLine) {
      mode = Mode::Categorical;
      Outlook.Categorical.Name = "CATEGORICAL";
    }
    // Must come before the reading below: ReadOutlookFields starts after the line it is given, so
    // handed the closing "&&" it would run on into the next block.
    if (mode == Mode::Categorical && line.find("&&") != std::string::npos)
      mode = Mode::None;
    if (mode == Mode::Probabilistic && !probabilisticLine) {
      if (line.find("...") != std::string::npos) {
        std::string name = line;
        std::erase(name, '.');
        Outlook.Sections.push_back({{}, Trim(name)});
        sectionOpen = true;
      } else if (sectionOpen) {
        // The line at i itself is not read, as fields are taken from the one after it. Afterwards
        // i stands on the "&" line and the loop's increment steps past it.
        i = ReadOutlookFields(lines, i, Outlook.Sections.back(), false);
        sectionOpen = false;
      }
    } else if (mode == Mode::Categorical && !categoricalLine) {
      i = ReadOutlookFields(lines, i, Outlook.Categorical, true);
      mode = Mode::None;
    }
  }
}

// Each CDATA block of the feed is one entry. It is kept while its end time has not passed and its
// first link lies under PageBase; the result stops at MaxDiscussionPages.
std::vector<std::string> ValidDiscussionPages(const std::string& Feed, TDateTime NowUtc,
                                              const std::string& PageBase) {
  std::vector<std::string> pages;
  const TExplodeArray entries = Explode("<![CDATA[", Feed);
  // Element 0 is the text before the first CDATA block, so the entries begin at 1.
  for (std::size_t e = 1; e < entries.size() && pages.size() < MaxDiscussionPages; ++e) {
    const std::string& entry = entries[e];
    const auto valid = entry.find("VALID");
    if (valid == std::string::npos)
      continue;
    const auto dash = entry.find('-', valid);
    if (dash == std::string::npos)
      continue;
    // From "VALID 051830Z - 052030Z" the text after the dash is taken, and its first six
    // characters, "052030", mean day 5 at 20:30.
    std::string end = Trim(entry.substr(dash + 1, 64));
    end = end.substr(0, end.find_first_of("\r\n"));
    // Rounding the end absorbs the small error of a fractional day, while now is cut down to its
    // minute: an end of 20:30 still counts at 20:30:45 and is over at 20:31.
    const std::optional<TDateTime> ends = DiscussionEnd(end.substr(0, 6), NowUtc);
    // Valid through the minute it ends.
    if (!ends || std::llround(*ends * MinutesPerDay) < std::floor(NowUtc * MinutesPerDay))
      continue;
    const std::string url = Between(entry, "<a href=\"", "\"");
    // A ".." could climb back out of PageBase, which a comparison of prefixes does not notice.
    if (UnderBase(url, PageBase) && url.find("..") == std::string::npos)
      pages.push_back(url);
  }
  return pages;
}

// The outline is what makes a page usable, so one without the "LAT...LON" mark gives nullopt.
// Missing text or concern merely stays empty.
std::optional<TDiscussion> ParseDiscussionPage(const std::string& Page) {
  if (Page.find("LAT...LON") == std::string::npos)
    return std::nullopt;
  TDiscussion discussion;
  discussion.Text = Trim(Between(Page, "<pre>", "</pre>"));
  std::string concern = Between(Page, "CONCERNING...", "\r");
  // Between stops at a carriage return; this also ends the concern at a bare line feed or the next
  // tag.
  concern = concern.substr(0, concern.find_first_of("\n<"));
  discussion.Concern = Trim(concern);
  std::string list = Trim(Between(Page, "LAT...LON", "</pre>"));
  // Line breaks become spaces so that points on neighbouring lines split into separate tokens.
  std::replace(list.begin(), list.end(), '\r', ' ');
  std::replace(list.begin(), list.end(), '\n', ' ');
  for (const std::string& token : Explode(" ", CollapseSpaces(list, 20))) {
    // Points are exactly eight digits, which drops any other words before the closing tag.
    if (token.size() != 8 || !AllDigits(token))
      continue;
    discussion.Outline.push_back(ParseLatLonCode(token));
  }
  return discussion;
}

// The two texts are matched by position: the nth coordinate line belongs to the nth table line. A
// cell whose table row is missing or short is still returned, with its position and empty texts.
std::vector<TStormAttribute> ParseStormAttributes(const std::string& ShapeText,
                                                  const std::string& TableText) {
  std::vector<TStormAttribute> cells;
  const std::vector<std::string_view> table = TextLineViews(TableText);
  std::size_t k = 0;
  for (const std::string_view raw : TextLineViews(ShapeText)) {
    const std::string line = Trim(std::string(raw));
    if (line.empty() || line == "Shape")
      continue;
    // Counted before the numbers are read, so an unreadable coordinate line still uses up its
    // table row and later cells keep their own.
    const std::size_t row = k++;
    std::istringstream numbers(line);
    std::string xs, ys;
    numbers >> xs >> ys;
    double x = 0, y = 0;
    if (!TryStrToFloat(xs, x) || !TryStrToFloat(ys, y))
      continue;
    const TExplodeArray fields =
        row < table.size() ? Explode("|", std::string(table[row])) : TExplodeArray();
    TStormAttribute& cell = cells.emplace_back();
    cell.GeoPosition = {x, y, 0};
    cell.MapPosition = GeoToMap(x, y);
    if (fields.size() >= 16)
      cell.SiteIndex = SiteIndexOf(Trim(fields[2]));
    cell.CellId = Field(fields, 1);
    cell.Tvs = Field(fields, 5);
    cell.Meso = Field(fields, 6);
    cell.Posh = Field(fields, 7);
    cell.Poh = Field(fields, 8);
    cell.HailSize = Field(fields, 9);
    cell.Vil = Field(fields, 10);
    cell.MaxDbz = Field(fields, 11);
    cell.MaxDbzHeight = Field(fields, 12);
    cell.CloudTop = Field(fields, 13);
    const std::string from = Field(fields, 14);
    int degrees = 0;
    // A direction that is not a whole number is shown as it came, and the speed is then not read.
    if (!TryStrToInt(Trim(from), degrees)) {
      cell.Direction = from;
      continue;
    }
    // Turns the heading round by 180 degrees: 225 becomes 45. The added 360 is needed because C++
    // remainders keep the sign: 90 gives -90, then 270.
    cell.Direction = std::to_string(((degrees - 180) % 360 + 360) % 360);
    // A speed that does not read leaves the cell still; its direction of motion stands.
    if (double knots = 0; TryStrToFloat(Trim(Field(fields, 15)), knots))
      cell.Speed = KnotsToMph(knots);
  }
  return cells;
}

// The time is the one required field: its first twelve characters are yyyymmddhhmm, so
// "202403051830" is 5 March 2024 18:30. Too few digits or an impossible date give nullopt. Column
// 2 is not used.
std::optional<TLocalStormReport> LocalStormReportOf(const std::vector<std::string>& Fields) {
  const std::string time = Trim(Field(Fields, 0));
  if (time.size() < 12 || !AllDigits(time.substr(0, 12)))
    return std::nullopt;
  TLocalStormReport report;
  try {
    report.Valid = EncodeCivilTime(std::stoi(time.substr(0, 4)), std::stoi(time.substr(4, 2)),
                                   std::stoi(time.substr(6, 2)), std::stoi(time.substr(8, 2)),
                                   std::stoi(time.substr(10, 2)));
  } catch (const EConvertError&) {
    return std::nullopt;
  }
  report.MagnitudeText = Trim(Field(Fields, 1));
  // Text that is not a finite number leaves Magnitude unset, while MagnitudeText keeps it for the
  // hover text.
  if (double magnitude = 0; !report.MagnitudeText.empty())
    report.Magnitude = TryStrToFloat(report.MagnitudeText, magnitude) && std::isfinite(magnitude)
                           ? std::optional<double>(magnitude)
                           : std::nullopt;
  report.Letter = Trim(Field(Fields, 3));
  report.TypeText = Trim(Field(Fields, 4));
  report.Place = Trim(Field(Fields, 5));
  report.County = Trim(Field(Fields, 6));
  report.Source = Trim(Field(Fields, 7));
  report.Remark = Trim(Field(Fields, 8));
  return report;
}

// Letters must match exactly, including case; an empty list matches nothing.
bool IsInTypeList(const std::string& Letter, const std::vector<std::string>& Types) {
  return std::find(Types.begin(), Types.end(), Letter) != Types.end();
}

// A report must pass every filter that is switched on. The age test works in days, so 6 hours is
// 0.25, and counts in both directions: a report timed too far ahead of now is hidden as well.
bool LsrShown(const TLocalStormReport& Report, const TLsrFilter& Filter, TDateTime NowUtc) {
  if (std::abs(NowUtc - Report.Valid) > Filter.Hours / 24.0)
    return false;
  // With this filter on, a report without a numeric magnitude is hidden; one equal to the limit is
  // shown.
  if (Filter.UseMagnitude && (!Report.Magnitude || *Report.Magnitude < Filter.Magnitude))
    return false;
  return !Filter.UseTypes || IsInTypeList(Report.Letter, Filter.Types);
}

// Uses the magnitude as received, so a value that did not read as a number still appears. Empty
// fields keep their labels.
std::string LsrHoverText(const TLocalStormReport& Report) {
  return Report.TypeText + "\r\nMag: " + Report.MagnitudeText +
         "\r\nValid: " + FormatDateTime(Report.Valid) + "\r\n" + Report.Place + "\r\n" +
         Report.County + " county\r\nRemark: " + Report.Remark + "\r\nSource: " + Report.Source;
}

}  // namespace sq
