#pragma once
// Readers of the hurricane centre's text products: the advisory indexes (the active systems and
// their text products), a storm's advisory feed (its latest position, wind and pressure), the
// reconnaissance bulletins (HDOB) and the converter texts of the tropical GIS archives. Each is
// a function from the downloaded bytes to plain records; bad lines are skipped, never placed at
// 0°N 0°E.

#include <optional>
#include <string>
#include <vector>

#include "foundations/coordinates.h"
#include "foundations/globals.h"

namespace sq {

struct TActiveCycloneTextProduct {
  std::string Caption;
  std::string URL;  // an http(s) address, or the product's text itself when it has none
};

// One active tropical system of the advisory indexes.
struct TActiveCyclone {
  std::string Code;       // lower-case basin letters, two-digit number and year: "al012013"
  std::string Name;       // kind and name in capitals: "TROPICAL STORM ANDREA"
  int FeedNumber = 0;     // 1..5, the storm's number in the advisory feeds; 0 unknown
  int StormNumber = 0;    // the number of Code
  bool Atlantic = false;  // Atlantic (else eastern Pacific) product folder
  std::vector<TActiveCycloneTextProduct> TextProducts;
};

// True when Code is two letters, two digits and a four-digit year ("al012013").
bool IsCycloneCode(const std::string& Code);

// The systems of one advisory index (the hurricane centre's RSS feed with its cyclone
// elements), in feed order, each with the feed's other items that name it as text products.
// Entries without a valid storm code are left out; a text that is no XML gives no systems.
std::vector<TActiveCyclone> ParseCycloneIndex(std::string Xml, bool Atlantic);

// The system of one line of the active-cyclone override ("1 al012013 ANDREA STORM ..."):
// feed number, code, name and kind; nothing for fewer than four words, the code "NONE" or a
// first word that is no whole number (EConvertError).
std::optional<TActiveCyclone> CycloneFromOverride(const std::string& Line);

// The advisory feed page of a system: "/nhc_at1.xml" for al012013 with feed number 1,
// "/nhc_ep2.xml" for ep052013 with 2.
std::string AdvisoryFeedPath(const TActiveCyclone& Cyclone);

// The latest fix of a storm's advisory feed.
struct TAdvisoryFix {
  TMapPoint Position;    // X longitude, Y latitude
  std::string Wind;      // "50mph (43 knots)"
  std::string Pressure;  // "998mb"
};
// Nothing when the feed lacks "Location" or "Min pressure" or its position is no number.
std::optional<TAdvisoryFix> ParseAdvisoryFix(const std::string& Feed);

// "TROPICAL DEPRESSION " / "TROPICAL STORM " / "CAT" n " HURRICANE " + the last word of Name by
// the wind in knots; "INVEST" for kind "INVEST". EConvertError when Wind is no number.
std::string FormatCycloneTitle(const std::string& Name, const std::string& Wind,
                               const std::string& Category, const std::string& Kind);

// "Wind: " mph rounded to 5 "mph (" knots " knots)" with "###" patterns.
std::string TrackWindText(double Knots);

// One observation of a reconnaissance bulletin.
struct TReconObservation {
  TMapPoint Position;  // X longitude, Y latitude
  std::string Text;    // the decoded values, lines joined by CR LF
};
// Every observation line whose position reads; the first two lines are headers. Positions are
// degrees and minutes as the bulletin writes them ("2512N" is 25°12'N = 25.2°N). A value that
// does not read ends that observation's text there.
std::vector<TReconObservation> ParseReconBulletin(const std::string& Text);

// The records of a table converter text: one per line of two or more characters, fields split
// at "|".
std::vector<TExplodeArray> TableRecords(const std::string& Text);

// The shapes of a shape converter text: the points before the first "Shape" line (Leading) and
// each shape's points (X longitude, Y latitude). A point line that is not two numbers is
// skipped.
struct TConvertedShapes {
  std::vector<TMapPoint> Leading;
  std::vector<std::vector<TMapPoint>> Shapes;
};
TConvertedShapes ParseConvertedShapes(const std::string& Text);

}  // namespace sq
