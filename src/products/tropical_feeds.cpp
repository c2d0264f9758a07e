/*
 * Turns downloaded advisory indexes, storm feeds, reconnaissance bulletins and converter texts
 * into plain records, with no state kept between calls. ParseCycloneIndex or CycloneFromOverride
 * yields the active systems, and AdvisoryFeedPath builds from a system's code and feed number the
 * path of the feed that ParseAdvisoryFix reads. For bulletins, the position is read first and
 * decides whether an observation exists at all; its label is then built value by value until one
 * fails.
 */
#include "products/tropical_feeds.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundations/conversions.h"
#include "foundations/numbers.h"
#include "foundations/text_fields.h"

namespace sq {

namespace {

constexpr const char* Degree = "\xB0";  // Windows-1252

std::string NameWithoutPrefix(const char* Name) {
  const std::string name(Name);
  const auto colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// Names match whatever their namespace prefix, so "nhc:Cyclone" is found as "Cyclone". A missing
// child gives pugixml's null node, whose children and text are empty, so lookups can be chained
// without tests.
pugi::xml_node ChildByLocalName(const pugi::xml_node& Node, const char* Name) {
  for (const pugi::xml_node& child : Node.children())
    if (child.type() == pugi::node_element && NameWithoutPrefix(child.name()) == Name)
      return child;
  return {};
}

std::string ChildText(const pugi::xml_node& Node, const char* Name) {
  return Trim(ChildByLocalName(Node, Name).text().as_string());
}

bool ContainsPartNoCase(const std::string& Text, const std::string& Part) {
  return !Part.empty() && UpperCase(Text).find(UpperCase(Part)) != std::string::npos;
}

// The last word of a name ("TROPICAL STORM ANDREA" gives "ANDREA").
std::string LastWord(const std::string& Name) {
  const TExplodeArray words = Explode(" ", Trim(Name));
  return words.back();
}

std::string StripTags(const std::string& Text) {
  std::string plain;
  bool inTag = false;
  for (const char c : Text) {
    if (c == '<')
      inTag = true;
    else if (c == '>')
      inTag = false;
    else if (!inTag)
      plain += c;
  }
  return plain;
}

// The value of a "Label: value" line without markup, or "" when the line has no colon.
std::string LineValue(const std::string& Line) {
  // Degree signs are removed first, so a location value ends up as "25.3N 80.5W", where each word
  // is a number plus one letter, the form ReadSignedDegrees expects.
  const std::string plain = Trim(StripTags(WithAllReplaced(Line, "&deg;", "")));
  const auto colon = plain.find(':');
  return colon == std::string::npos ? std::string() : Trim(plain.substr(colon + 1));
}

// "25.3N" as 25.3, "80.5W" as -80.5: a number and a hemisphere letter.
bool ReadSignedDegrees(const std::string& Token, char Positive, double& Value) {
  if (Token.size() < 2 || !TryStrToFloat(Token.substr(0, Token.size() - 1), Value))
    return false;
  if (std::toupper(static_cast<unsigned char>(Token.back())) != Positive)
    Value = -Value;
  return true;
}

// ---- Reconnaissance bulletins -----------------------------------------------------------------

// Degrees and minutes with a hemisphere letter: "2512N" is 25.2, "08530W" is -85.5.
bool ReadDegreesMinutes(const std::string& Token, char Positive, double& Value) {
  int number = 0;
  if (Token.size() < 4 || !AllDigits(Token.substr(0, Token.size() - 1)) ||
      !TryStrToInt(Token.substr(0, Token.size() - 1), number))
    return false;
  // "08530W" gives the number 8530, split into 85 degrees and 30 minutes: 85.5, then -85.5 for
  // west. Sixty minutes or more cannot be a position, so the token is refused.
  const int minutes = number % 100;
  if (minutes >= 60)
    return false;
  Value = number / 100 + minutes / 60.0;
  if (std::toupper(static_cast<unsigned char>(Token.back())) != Positive)
    Value = -Value;
  return true;
}

// Slashes stand for a value not reported. AlsoLast covers a field that carries its number in the
// last three characters: a wind of "270///" has a direction but no speed and counts as missing
// only with it.
bool Missing(std::string Field, bool AlsoLast) {
  Field = WithAllReplaced(Field, "////", "///");
  const bool first = Field.substr(0, 3) == "///";
  const bool last = Field.size() >= 3 && Field.substr(Field.size() - 3) == "///";
  return first || (AlsoLast && last);
}

// Tenths of a millibar; a leading "0" stands for 1000 and more.
double BulletinPressure(const std::string& Field) {
  // "0132" reads as 13.2 and becomes 1013.2, while "9985" stays 998.5.
  const double value = StrToFloat(Field) / 10;
  return Field.starts_with("0") ? value + 1000 : value;
}

// The speed in knots is the tail of the field: "270045" gives 45 knots, about 52 mph. A shorter
// field throws, which ends the label like any other unreadable value.
std::string LastThreeAsMph(const std::string& Field) {
  if (Field.size() < 3)
    throw EConvertError("Bad wind " + Field);
  return FormatFloat("###", KnotsToMph(StrToFloat(Field.substr(Field.size() - 3))));
}

// The label lines of one observation in order; stops (leaving what it has) at the first value
// that does not read.
void AppendReconLines(const TExplodeArray& F, std::string& Text) {
  const auto line = [&](const std::string& Line) { Text += (Text.empty() ? "" : "\r\n") + Line; };
  const auto field = [&](std::size_t Index) -> const std::string& {
    if (Index >= F.size())
      throw EConvertError("Too few fields");
    return F[Index];
  };
  line("HDOB Observation at " + field(0) + "GMT");
  const double pressure = BulletinPressure(field(3));
  line("Aircraft Static Pressure: " + FormatFloat("####.0", pressure) + "mb");
  line("Geopotenial Height: " + field(4) + "M");
  // One field, two meanings: below 550 mb it is shown as the D-value, otherwise as a surface
  // pressure in the coding of BulletinPressure.
  if (Round(pressure) < 550)
    line("D-Value: " + field(5) + "M");
  else
    line("Extrapolated Surface Pressure: " +
         (Missing(field(5), true) ? std::string()
                                  : FormatFloat("####.0", BulletinPressure(field(5)))) +
         "mb");
  line("Air Temperature: " + FormatFloat("###.0", CelsiusToFahrenheit(StrToFloat(field(6)) / 10)) +
       Degree + "F");
  if (!Missing(field(7), true))
    line("Dew Point: " + FormatFloat("###.0", CelsiusToFahrenheit(StrToFloat(field(7)) / 10)) +
         Degree + "F");
  if (!Missing(field(8), true))
    line("Wind: " + LastThreeAsMph(field(8)) + "mph at" + field(8).substr(0, 3) + Degree);
  if (!Missing(field(9), false))
    line("Peak 10-s Average Wind: " + LastThreeAsMph(field(9)) + "mph");
  if (!Missing(field(10), false))
    line("Peak 10-s Average Surface Wind: " + LastThreeAsMph(field(10)) + "mph");
  if (!Missing(field(11), false))
    line("SFMR-Derived Rain Rate: " + field(11) + "mm/hour");
}

}  // namespace

bool IsCycloneCode(const std::string& Code) {
  return Code.size() == 8 && std::isalpha(static_cast<unsigned char>(Code[0])) &&
         std::isalpha(static_cast<unsigned char>(Code[1])) && AllDigits(Code.substr(2));
}

// Works in two passes, since an item naming a storm may stand before the storm's own entry: the
// first collects systems and other items, the second gives each system the items whose title
// contains its name. Xml is taken by value because the in-place parse writes into the buffer.
std::vector<TActiveCyclone> ParseCycloneIndex(std::string Xml, bool Atlantic) {
  std::vector<TActiveCyclone> cyclones;
  pugi::xml_document document;
  // The document is read in the text itself, which it refers to until it is gone.
  if (!document.load_buffer_inplace(Xml.data(), Xml.size()))
    return cyclones;
  const pugi::xml_node channel = ChildByLocalName(ChildByLocalName(document, "rss"), "channel");
  std::vector<std::pair<std::string, TActiveCycloneTextProduct>> items;  // title, product
  for (const pugi::xml_node& item : channel.children()) {
    if (item.type() != pugi::node_element || NameWithoutPrefix(item.name()) != "item")
      continue;
    if (const pugi::xml_node storm = ChildByLocalName(item, "Cyclone")) {
      TActiveCyclone cyclone;
      cyclone.Code = LowerCase(ChildText(storm, "atcf"));
      if (!IsCycloneCode(cyclone.Code))
        continue;
      cyclone.StormNumber = std::stoi(cyclone.Code.substr(2, 2));
      cyclone.Name = UpperCase(Trim(ChildText(storm, "type") + " " + ChildText(storm, "name")));
      // The last character is the feed number, so a wallet ending in 3 gives 3; anything outside 1
      // to 5 leaves it at 0.
      const std::string wallet = ChildText(storm, "wallet");
      if (!wallet.empty() && wallet.back() >= '1' && wallet.back() <= '5')
        cyclone.FeedNumber = wallet.back() - '0';
      cyclone.Atlantic = Atlantic;
      cyclones.push_back(std::move(cyclone));
      continue;
    }
    const std::string link = ChildText(item, "link");
    items.push_back(
        {ChildText(item, "title"),
         {ChildText(item, "title"), link.empty() ? ChildText(item, "description") : link}});
  }
  // The spaces around the name keep it from matching inside a longer word. An item naming two
  // systems goes to both.
  for (TActiveCyclone& cyclone : cyclones)
    for (const auto& [title, product] : items)
      if (ContainsPartNoCase(title, " " + LastWord(cyclone.Name) + " "))
        cyclone.TextProducts.push_back(product);
  return cyclones;
}

std::optional<TActiveCyclone> CycloneFromOverride(const std::string& Line) {
  const TExplodeArray w = Explode(" ", Trim(Line));
  if (w.size() < 4 || UpperCase(w[1]) == "NONE")
    return std::nullopt;
  TActiveCyclone cyclone;
  cyclone.FeedNumber = StrToInt(w[0]);
  cyclone.Code = LowerCase(w[1]);
  cyclone.Atlantic = true;
  // "1 al012013 ANDREA STORM" becomes "TROPICAL STORM ANDREA"; a kind such as HURRICANE gets no
  // prefix.
  cyclone.Name = (w[3] == "DEPRESSION" || w[3] == "STORM" ? "TROPICAL " : "") + w[3] + " " + w[2];
  if (IsCycloneCode(cyclone.Code))
    cyclone.StormNumber = std::stoi(cyclone.Code.substr(2, 2));
  return cyclone;
}

std::string AdvisoryFeedPath(const TActiveCyclone& Cyclone) {
  std::string feed = LowerCase(Cyclone.Code.substr(0, 2));
  std::replace(feed.begin(), feed.end(), 'l', 't');
  return "/nhc_" + feed + std::to_string(Cyclone.FeedNumber) + ".xml";
}

std::optional<TAdvisoryFix> ParseAdvisoryFix(const std::string& Feed) {
  const auto location = Feed.find("Location");
  if (location == std::string::npos || Feed.find("Min pressure") == std::string::npos)
    return std::nullopt;
  TExplodeArray lines = Explode("\n", WithAllReplaced(Feed.substr(location), "\r", ""));
  const auto pressureLine = std::find_if(lines.begin(), lines.end(), [](const std::string& L) {
    return L.find("Min pressure") != std::string::npos;
  });
  if (lines.size() < 2 || pressureLine == lines.end())
    return std::nullopt;
  const TExplodeArray position = Explode(" ", LineValue(lines[0]));
  TAdvisoryFix fix;
  if (position.size() < 2 || !ReadSignedDegrees(position[0], 'N', fix.Position.Y) ||
      !ReadSignedDegrees(position[1], 'E', fix.Position.X))
    return std::nullopt;
  const std::string wind = LineValue(lines[1]);
  double mph = 0;
  fix.Wind = WithAllReplaced(wind, " mph", "mph");
  // "50 mph" gives "50mph (43 knots)"; a wind that does not start with a number keeps its text
  // without the knots.
  if (TryStrToFloat(Explode(" ", wind)[0], mph))
    fix.Wind += " (" + FormatFloat("###", MphToKnots(mph)) + " knots)";
  fix.Pressure = WithAllReplaced(LineValue(*pressureLine), " mb", "mb");
  return fix;
}

std::string FormatCycloneTitle(const std::string& Name, const std::string& Wind,
                               const std::string& Category, const std::string& Kind) {
  // Tested before Wind is converted, so an invest needs no readable wind.
  if (Kind == "INVEST")
    return "INVEST";
  // 33 knots is about 38.0 mph and a depression, 34 about 39.1 and a storm, 65 about 74.8 and a
  // hurricane.
  const double mph = KnotsToMph(StrToFloat(Trim(Wind)));
  const std::string word = LastWord(Name);
  if (!(mph >= 39))
    return "TROPICAL DEPRESSION " + word;
  if (mph >= 74)
    return "CAT" + Category + " HURRICANE " + word;
  return "TROPICAL STORM " + word;
}

std::string TrackWindText(double Knots) {
  // 45 knots is about 51.8 mph, or 10.4 steps of 5, so 50 is shown; the knots beside it come from
  // the input, not from the rounded mph.
  const double mph = 5 * std::round(KnotsToMph(Knots) / 5);
  return "Wind: " + FormatFloat("###", mph) + "mph (" + FormatFloat("###", Knots) + " knots)";
}

std::vector<TReconObservation> ParseReconBulletin(const std::string& Text) {
  std::vector<TReconObservation> observations;
  // The lines are read in place, each without its carriage returns.
  const std::vector<std::string_view> lines = ExplodeViews("\n", Text);
  for (std::size_t n = 2; n < lines.size(); ++n) {
    const std::string line = WithAllReplaced(std::string(lines[n]), "\r", "");
    if (line.size() <= 5)
      continue;
    // Runs of spaces are collapsed first because the fields are addressed by index, and an empty
    // one would shift the rest.
    const TExplodeArray fields = Explode(" ", Trim(CollapseSpaces(line, 16)));
    TReconObservation observation;
    if (fields.size() < 3 || !ReadDegreesMinutes(fields[1], 'N', observation.Position.Y) ||
        !ReadDegreesMinutes(fields[2], 'E', observation.Position.X))
      continue;
    // AppendReconLines writes straight into the observation, so what it added before throwing
    // survives, and the push after the handlers keeps the position even with a shortened label.
    try {
      AppendReconLines(fields, observation.Text);
    } catch (const EConvertError&) {
      // The label keeps the lines read before the value that did not read.
    } catch (const EInvalidOp&) {
      // Likewise for a value read as a number too large to round.
    }
    observations.push_back(std::move(observation));
  }
  return observations;
}

std::vector<TExplodeArray> TableRecords(const std::string& Text) {
  std::vector<TExplodeArray> records;
  for (const std::string_view line : TextLineViews(Text))
    if (line.size() > 1)
      records.push_back(Explode("|", std::string(line)));
  return records;
}

TConvertedShapes ParseConvertedShapes(const std::string& Text) {
  TConvertedShapes shapes;
  for (const std::string& raw : Explode("\n", Text)) {
    const std::string line = Trim(raw);
    if (line.empty())
      continue;
    // Opens a shape even if no points follow, so Shapes can hold empty entries and its size equals
    // the number of "Shape" lines.
    if (line == "Shape") {
      shapes.Shapes.emplace_back();
      continue;
    }
    // Words after the second are ignored. The point goes to the latest shape, or to Leading while
    // none has been opened.
    const TExplodeArray xy = Explode(" ", line);
    double x = 0, y = 0;
    if (xy.size() < 2 || !TryStrToFloat(xy[0], x) || !TryStrToFloat(xy[1], y))
      continue;
    (shapes.Shapes.empty() ? shapes.Leading : shapes.Shapes.back()).push_back({x, y, 0});
  }
  return shapes;
}

}  // namespace sq
