/*
 * Turns downloaded watch text into TPolygonWatch records along two separate paths. The feed path
 * loads an XML tree and fills one record per element. The bulletin path evens out the line ends,
 * then walks the lines in pairs, a header and its corners. Both take times as UTC and shift them
 * by the clock's offset before formatting. They part on bad values: a feed watch is stored first
 * and filled in place, so it survives half read, while a bulletin watch is stored only once it has
 * been read in full.
 */
#include "products/watch_feeds.h"

#include <pugixml.hpp>

#include "foundations/globals.h"
#include "products/warning_texts.h"

namespace sq {

namespace {

std::string ChildValue(const pugi::xml_node& Node, const char* Name) {
  return Node.child_value(Name);
}

// "lat, lon|lat, lon|..." as corners; a piece that is not two numbers is skipped.
std::vector<TMapPoint> OutlineCorners(const std::string& Outline) {
  std::vector<TMapPoint> corners;
  for (const std::string& piece : Explode("|", Outline)) {
    if (piece.find(',') == std::string::npos)
      continue;
    const TExplodeArray parts = Explode(", ", piece);
    double latitude = 0, longitude = 0;
    // The source gives latitude first, while a TMapPoint takes longitude first, hence the swap
    // when the corner is stored.
    if (parts.size() >= 2 && TryStrToFloat(parts[0], latitude) &&
        TryStrToFloat(parts[1], longitude))
      corners.push_back({longitude, latitude, 0});
  }
  return corners;
}

std::string LocalFeedTime(const std::string& UnixSeconds, const TFeedClock& Clock) {
  return FormatDateTime(
      AddHours(UnixSecondsToDateTime(StrToInt64(Trim(UnixSeconds))), Clock.OffsetHours));
}

// The order of reading decides what is left when a value is bad. An unreadable issue time ends the
// method with kind and title set, but with both times, the corners and the PDS mark still at their
// defaults. A type other than "SEVERE TSTM" keeps the default kind 0 and is titled as a tornado
// watch.
void ReadFeedWatch(const pugi::xml_node& Node, TPolygonWatch& Watch, const TFeedClock& Clock) {
  const std::string number = ChildValue(Node, "wnum");
  if (Trim(ChildValue(Node, "type")) == "SEVERE TSTM") {
    Watch.Kind = 1;
    Watch.Title = "Severe T-Strm Watch #" + number;
  } else {
    Watch.Title = "Tornado Watch #" + number;
  }
  Watch.IssuedText = LocalFeedTime(ChildValue(Node, "issue"), Clock);
  Watch.ExpiresText = LocalFeedTime(ChildValue(Node, "expire"), Clock);
  Watch.Points = OutlineCorners(ChildValue(Node, "outline"));
  if (const std::string pds = ChildValue(Node, "pds"); !pds.empty() && pds != "0") {
    Watch.PDS = true;
    Watch.Title = "PDS " + Watch.Title;
  }
}

// Splits "1830" into the returned hour 18 and Minute 30. The length is checked first because both
// parts are taken by position.
int HourMinute(const std::string& Token, int& Minute) {
  if (Token.size() != 4)
    throw EConvertError("Bad time " + Token);
  Minute = StrToInt(Token.substr(2, 2));
  return StrToInt(Token.substr(0, 2));
}

// The shown text of a local time: the time alone on the local today, else date and time.
std::string BulletinTimeText(TDateTime Local, const TFeedClock& Clock) {
  // Now is shifted by the same offset as Local, so both dates are compared on the local calendar
  // and not on the UTC one.
  const TCivilTime today = DecodeCivilTime(AddHours(Clock.NowUtc, Clock.OffsetHours));
  const TCivilTime day = DecodeCivilTime(Local);
  if (day.Year == today.Year && day.Month == today.Month && day.Day == today.Day)
    return FormatLongTime(Local);
  return FormatShortDate(Local) + " " + FormatLongTime(Local);
}

// The blank-separated fields used are t[1] the date as yymmdd, t[2] the start and t[4] the end as
// hhmm, and t[3] the kind and number. The second character of t[3] decides the kind: "T" is a
// tornado watch, any other a severe thunderstorm watch.
void ReadBulletinHeader(const std::string& Line, TPolygonWatch& Watch, const TFeedClock& Clock) {
  const TExplodeArray t = Explode(" ", Line);
  if (t.size() < 5 || t[1].size() != 6 || t[3].size() < 2)
    throw EConvertError("Bad watch header");
  const bool tornado = t[3][1] == 'T';
  Watch.Kind = tornado ? 0 : 1;
  Watch.Title = tornado ? "Tornado Watch" : "Severe Thunderstorm Watch";
  int number = 0;
  // The last four characters are the number, and going through an integer drops leading zeros:
  // "0012" is shown as " #12". The size test keeps size() - 4 from wrapping below zero. Without a
  // readable number the title stands alone.
  if (t[3].size() >= 4 && TryStrToInt(t[3].substr(t[3].size() - 4), number))
    Watch.Title += " #" + std::to_string(number);
  int startMinute = 0, endMinute = 0;
  const int startHour = HourMinute(t[2], startMinute);
  const int endHour = HourMinute(t[4], endMinute);
  const int year = 2000 + StrToInt(t[1].substr(0, 2));
  const int month = StrToInt(t[1].substr(2, 2));
  const int day = StrToInt(t[1].substr(4, 2));
  const TDateTime start = EncodeCivilTime(year, month, day, startHour, startMinute);
  TDateTime end = EncodeCivilTime(year, month, day, endHour, endMinute);
  // The header has one date for both times, so an end earlier than the start lies on the next day:
  // 2200 to 0400 compares 400 with 2200 and moves the end by a day. Equal times stay on the same
  // day.
  if (StrToInt(t[4]) < StrToInt(t[2]))
    end = AddDays(end, 1);
  Watch.IssuedText = BulletinTimeText(AddHours(start, Clock.OffsetHours), Clock);
  Watch.ExpiresText = BulletinTimeText(AddHours(end, Clock.OffsetHours), Clock);
}

// "4123.9612 4110.9590;" as corners; a token that is not two integers is skipped.
std::vector<TMapPoint> BulletinCorners(const std::string& Line) {
  std::vector<TMapPoint> corners;
  for (const std::string& token : Explode(" ", Line)) {
    const TExplodeArray parts = Explode(".", token);
    std::string longitudeText = parts.size() >= 2 ? parts[1] : std::string();
    std::erase(longitudeText, ';');
    int latitude = 0, longitude = 0;
    // Hundredths of a degree, with west longitude written as positive: "4123.9612" becomes
    // latitude 41.23 and longitude -96.12. The ";" that closes the line had to go first, or the
    // last corner would not read as a number.
    if (parts.size() >= 2 && TryStrToInt(parts[0], latitude) &&
        TryStrToInt(longitudeText, longitude))
      corners.push_back({-longitude / 100.0, latitude / 100.0, 0});
  }
  return corners;
}

}  // namespace

std::vector<TPolygonWatch> ParseWatchFeed(const std::string& Xml, const TFeedClock& Clock) {
  pugi::xml_document document;
  if (!document.load_buffer(Xml.data(), Xml.size()))
    throw EConvertError("The watch feed is no XML document");
  std::vector<TPolygonWatch> watches;
  // Without a "watches" child the first node is empty and the loop does not run, so the result is
  // an empty list and no error.
  for (pugi::xml_node node = document.document_element().child("watches"); node;
       node = node.next_sibling()) {
    TPolygonWatch& watch = watches.emplace_back();
    try {
      ReadFeedWatch(node, watch, Clock);
    } catch (const EConvertError&) {
      // The watch keeps what was read before the bad value.
    }
  }
  return watches;
}

std::vector<TPolygonWatch> ParseWatchBulletin(const std::string& Text, const TFeedClock& Clock) {
  // Evening out the line ends first matters because lines are counted below; a bulletin's CR CR LF
  // has to count as one line end.
  const TExplodeArray lines = Explode("\r\n", NormalizeBulletinLineEnds(Text));
  std::vector<TPolygonWatch> watches;
  constexpr std::size_t FirstHeader = 3;
  if (lines.size() <= FirstHeader ||
      UpperCase(Trim(lines[FirstHeader])) == "NO WATCHES CURRENTLY ACTIVE")
    return watches;
  for (std::size_t i = FirstHeader; i < lines.size(); ++i) {
    if (lines[i].empty())
      continue;
    TPolygonWatch watch;
    // A header on the very last line gets an empty corner line and so gives a watch without
    // corners.
    const std::string corners = i + 1 < lines.size() ? lines[i + 1] : std::string();
    try {
      ReadBulletinHeader(lines[i], watch, Clock);
      watch.Points = BulletinCorners(corners);
      watches.push_back(std::move(watch));
    } catch (const EConvertError&) {
      // A watch whose header cannot be read is left out.
    }
    // Steps over the corner line, also after a header that failed, so that corners are not taken
    // for the next header. With no blank lines between, headers are read at 3, 5, 7 and so on.
    ++i;
  }
  return watches;
}

}  // namespace sq
