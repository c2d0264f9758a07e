#pragma once
// The downloaded texts of the severe weather products of catalogue category 3 as plain records:
// the storm report CSV, the convective outlook point bulletin, the mesoscale discussion feed and
// pages, the storm attribute tables that the converters write, and the local storm report
// records. Plain functions from text to records, with no window or drawing code.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundations/coordinates.h"
#include "foundations/globals.h"

namespace sq {

// ---- Storm reports --------------------------------------------------------------------------

struct TStormReport {
  std::uint8_t Kind = 0;  // 0 hail, 1 tornado, 2 wind
  std::string Time;       // hhmm
  std::string Magnitude;  // F-scale, speed or size
  std::string Lat;        // degrees north
  std::string Lon;        // degrees, west negative
  std::string Comments;
  double Latitude = 0, Longitude = 0;  // Lat and Lon as numbers
};

// The reports of one day's file: the tornado section after the first line, then the wind section
// after its "Time,Speed,..." header, then the hail section after its "Time,Size,..." header.
// Each line is split at every comma, so a comment ends at its first comma; a report whose
// position is not two numbers is left out.
std::vector<TStormReport> ParseStormReports(const std::string& Text);

// The path on the storm report service of one day's file: "today.csv" for Today (both local
// dates), else "yymmdd_rpts.csv".
std::string StormReportDayPath(TDateTime Day, TDateTime Today);

// The days of a range request, from the earlier to the later date, both included.
std::vector<TDateTime> StormReportRangeDays(TDateTime First, TDateTime Second);

// A "M/d/yyyy" date text (a time after a blank is ignored) as a date; nullopt when it is none.
std::optional<TDateTime> ParseShortDate(const std::string& Text);

// ---- Convective outlooks --------------------------------------------------------------------

struct TConvectiveOutlookField {
  std::string RiskLabel;            // "0.05", "SIGN", "TSTM", "SLGT", ...
  std::vector<std::string> Tokens;  // point codes; "99999999" separates lines
};

struct TConvectiveOutlookCategory {
  std::vector<TConvectiveOutlookField> Fields;
  std::string Name;  // "TORNADO", "HAIL", "WIND", "CATEGORICAL", ...
};

struct TConvectiveOutlook {
  std::vector<TConvectiveOutlookCategory> Sections;  // the probabilistic hazards
  TConvectiveOutlookCategory Categorical;
};

// Refills the sections and the categorical fields from a point bulletin; the categorical name
// stays as it was when the bulletin has no categorical part.
void ParseOutlookPoints(const std::string& Text, TConvectiveOutlook& Outlook);

// ---- Mesoscale discussions ------------------------------------------------------------------

// At most this many discussion pages are fetched per refresh.
inline constexpr std::size_t MaxDiscussionPages = 30;

// The page addresses of the feed's entries that are still valid at NowUtc, in feed order. An
// entry's "VALID ddhhmmZ - ddhhmmZ" end is taken in the month that puts it nearest to now; an
// entry whose end cannot be read is not valid. Only http and https addresses under PageBase
// (the service's base address) are taken, at most MaxDiscussionPages.
std::vector<std::string> ValidDiscussionPages(const std::string& Feed, TDateTime NowUtc,
                                              const std::string& PageBase);

struct TDiscussion {
  std::string Text;                // the preformatted text
  std::string Concern;             // after "CONCERNING..."
  std::vector<TMapPoint> Outline;  // degrees, X longitude
};

// The discussion of one page; nullopt when the page has no "LAT...LON" list. Tokens of the list
// that are not eight-digit codes are left out.
std::optional<TDiscussion> ParseDiscussionPage(const std::string& Page);

// ---- Storm attributes -----------------------------------------------------------------------

struct TStormAttribute {
  int SiteIndex = -1;
  double Speed = 0;  // mph
  TMapPoint GeoPosition;
  TMapPoint MapPosition;
  std::string CellId, MaxDbz, MaxDbzHeight, CloudTop, Vil, Posh, Poh, HailSize, Tvs, Meso;
  std::string Direction;  // of motion, degrees 0..359, or the table's text ("NEW")
  bool Hovered = false;
  bool ConeShown = false;
  TDateTime MovedAt = 0;  // UTC time the cell stood at MapPosition; 0 until it is placed
};

// One record per vertex line of the shape converter's text, with the fields of the table
// converter's line of the same position ("|"-separated).
std::vector<TStormAttribute> ParseStormAttributes(const std::string& ShapeText,
                                                  const std::string& TableText);

// ---- Local storm reports --------------------------------------------------------------------

struct TLocalStormReport {
  TDateTime Valid = 0;                  // UTC
  std::optional<double> Magnitude = 0;  // none when the text is no number
  std::string MagnitudeText, Letter, TypeText, Place, County, Source, Remark;
};

// The report of one table record (fields 0 time yyyymmddhhnn, 1 magnitude, 3 type letter, 4 type
// text, 5 place, 6 county, 7 source, 8 remark); nullopt when its time is no number. An empty
// magnitude counts as 0.
std::optional<TLocalStormReport> LocalStormReportOf(const std::vector<std::string>& Fields);

struct TLsrFilter {
  int Hours = 24;
  bool UseMagnitude = false;
  double Magnitude = 0;
  bool UseTypes = false;
  std::vector<std::string> Types;  // letters
};

// True when one element of Types equals Letter exactly.
bool IsInTypeList(const std::string& Letter, const std::vector<std::string>& Types);

// Whether the filter lets the report through at NowUtc; the magnitude filter lets no report
// through whose magnitude is no number.
bool LsrShown(const TLocalStormReport& Report, const TLsrFilter& Filter, TDateTime NowUtc);

// The text shown while the pointer rests on the report's icon.
std::string LsrHoverText(const TLocalStormReport& Report);

}  // namespace sq
