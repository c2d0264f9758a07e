/*
 * Turns bulletin texts, a statements page and an older shapefile into lists of warning records
 * with a polygon, kind, end time and visibility. ParseWarningTexts first brings line ends to one
 * form, splits the text into products, makes a record of each warning, and only then lets the
 * statements cancel, show or reshape those records by event key. ParseStatementsPage and
 * ParseLegacyWarnings fill the same record type from their own layouts. The current time and the
 * display offset come in with TFeedClock, so nothing here reads a clock. Helpers report unreadable
 * input by throwing EConvertError, which the parsers catch for each record, so one bad product
 * does not end the build.
 */
#include "products/warning_texts.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "foundations/record_files.h"

namespace sq {

namespace {

// The splits below look for exactly this line end, so bulletin text has to be normalised before it
// is cut into lines.
const std::string LineEnd = "\r\n";
const std::string LatLonMark = "LAT...LON";
const std::string StatementSeparator = std::string(57, '-');
constexpr char StartOfProduct = '\x01';
constexpr std::size_t StatementLine = 3;                   // the product code line ("SVSOAX")
constexpr std::size_t VtecTimeLength = 12;                 // yymmddThhnnZ
// In "/O.NEW.KOAX.SV.W.0123." the prefix "/O.NEW." takes columns 0 to 6, so the office starts at
// 7.
constexpr std::size_t OfficeColumn = 7, OfficeLength = 8;  // "KOAX.SV." of the VTEC line

bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

bool IsStatement(const TExplodeArray& Lines) {
  return Lines.size() > StatementLine && Lines[StatementLine].starts_with("SVS");
}

// Callers check the length first: substr throws std::out_of_range for a position beyond the end,
// and the EConvertError handlers would not catch that.
int DigitsAt(const std::string& Text, std::size_t Position, std::size_t Count) {
  return StrToInt(Text.substr(Position, Count));
}

// The product up to and including the "Z" of its first "Z/"; EConvertError when there is none.
std::string VtecHead(const std::string& Product) {
  const std::size_t mark = Product.find("Z/");
  if (mark == std::string::npos)
    throw EConvertError("No VTEC line");
  return Product.substr(0, mark + 1);
}

// The end time of a VTEC head: its last 12 characters, yymmddThhnnZ, in UTC.
TDateTime VtecEndTime(const std::string& Head) {
  if (Head.size() < VtecTimeLength)
    throw EConvertError("Short VTEC line");
  const std::string stamp = Head.substr(Head.size() - VtecTimeLength);
  if (stamp[6] != 'T')
    throw EConvertError("Bad VTEC time");
  // "090615T2300Z" gives 2009, 06, 15 and then 23:00, skipping the "T" at index 6. Two-digit years
  // are always taken as 20yy.
  return EncodeCivilTime(2000 + DigitsAt(stamp, 0, 2), DigitsAt(stamp, 2, 2), DigitsAt(stamp, 4, 2),
                         DigitsAt(stamp, 7, 2), DigitsAt(stamp, 9, 2));
}

// The event identity of a VTEC head: ".0123" + "KOAX.SV.".
std::string VtecKey(const std::string& Head) {
  // Reading backwards finds the event number without counting the fields before it. A head ending
  // ".W.0123.090615T2200Z-090615T2300Z" loses its times at the first dot from the end, and "3210."
  // up to the next dot turns back into ".0123".
  std::string reversed(Head.rbegin(), Head.rend());
  const std::size_t firstDot = reversed.find('.');
  if (firstDot == std::string::npos)
    throw EConvertError("Bad VTEC line");
  reversed = Trim(reversed.substr(firstDot + 1));
  const std::size_t nextDot = reversed.find('.');
  if (nextDot == std::string::npos)
    throw EConvertError("Bad VTEC line");
  const std::string event = reversed.substr(0, nextDot + 1);
  // The head may carry all the bulletin lines above the VTEC line, so the office columns are
  // counted from the last line break.
  const std::size_t lastBreak = Head.find_last_of("\r\n");
  const std::string lastLine =
      Trim(lastBreak == std::string::npos ? Head : Head.substr(lastBreak + 1));
  if (lastLine.size() < OfficeColumn + OfficeLength)
    throw EConvertError("Short VTEC line");
  // The action code, such as NEW or CON, stays out of the key. That is what lets a later statement
  // match the warning it follows up.
  return Trim(std::string(event.rbegin(), event.rend())) +
         lastLine.substr(OfficeColumn, OfficeLength);
}

// The kind by the first phenomenon code the product names; false when it names none.
bool WarningKindOf(const std::string& Product, std::uint8_t& Kind) {
  constexpr std::array<std::pair<const char*, TWarningKind>, 4> codes{{
      {".SV.", SevereThunderstormWarning},
      {".TO.", TornadoWarning},
      {".FF.", FlashFloodWarning},
      {".MA.", SpecialMarineWarning},
  }};
  // Codes are tried in table order, wherever they stand in the text. Kind is left untouched when
  // none is found.
  for (const auto& [code, kind] : codes)
    if (Contains(Product, code)) {
      Kind = kind;
      return true;
    }
  return false;
}

std::string AfterLatLon(const std::string& Text) {
  const std::size_t mark = Text.find(LatLonMark);
  return mark == std::string::npos ? std::string() : Text.substr(mark + LatLonMark.size());
}

void SetExpiry(TPolygonWarning& Warning, TDateTime Expires, const TFeedClock& Clock) {
  Warning.Expires = Expires;
  // The end minute itself still counts as valid. Expires stays in UTC for such comparisons, and
  // only the text is shifted by the display offset.
  Warning.Shown = Clock.NowUtc <= Expires;
  Warning.ExpiresText = FormatLongTime(AddHours(Expires, Clock.OffsetHours));
}

// May throw part way, leaving the fields set so far in place; ParseWarningTexts then hides or
// drops the record.
void FillWarning(TPolygonWarning& Warning, const std::string& Product, const TFeedClock& Clock) {
  Warning.Points = LatLonPolygon(Product);
  const std::string head = VtecHead(Product);
  SetExpiry(Warning, VtecEndTime(head), Clock);
  Warning.Key = VtecKey(head);
  // A product with no known phenomenon code stays in the list but hidden, even when its end time
  // lies ahead.
  if (!WarningKindOf(Product, Warning.Kind))
    Warning.Shown = false;
}

void NoteProblem(std::vector<std::string>* Problems, std::string Line) {
  if (Problems)
    Problems->push_back(std::move(Line));
}

// The event key of a product; "" when its VTEC line does not read.
std::string EventKeyOrEmpty(const std::string& Product) {
  try {
    return VtecKey(VtecHead(Product));
  } catch (const EConvertError&) {
    return "";
  }
}

bool IsWarningProduct(const std::string& Product) {
  if (Trim(Product).empty() || !Contains(Product, LatLonMark) || !Contains(Product, "Z/"))
    return false;
  // Only the part before the first "$$" is searched for the cancel line, and statements are turned
  // away here because ApplyStatement handles them in the second pass.
  const TExplodeArray lines = Explode(LineEnd, Explode("$$", Product)[0]);
  return !IsStatement(lines) && std::none_of(lines.begin(), lines.end(), [](const std::string& L) {
    return Contains(L, "CANCELLED...");
  });
}

// Lets one severe weather statement cancel, show or reshape the warnings it names.
void ApplyStatement(const std::string& Product, std::vector<TPolygonWarning>& Warnings,
                    const TFeedClock& Clock, std::vector<std::string>* Problems) {
  const TExplodeArray segments = Explode("$$", Product);
  // Index of the last warning touched. It outlives the loop because the statement's text is added
  // once, after all segments have been applied.
  int found = -1;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string& segment = segments[i];
    if (!Contains(segment, "Z/"))
      continue;
    const std::string key = EventKeyOrEmpty(segment);
    if (key.empty())
      continue;
    for (std::size_t j = 0; j < Warnings.size(); ++j) {
      TPolygonWarning& warning = Warnings[j];
      if (warning.Key != key)
        continue;
      if (Contains(segment, "CANCELLED")) {
        warning.Shown = false;
        found = int(j);
      } else if (Contains(segment, LatLonMark)) {
        found = int(j);
        // Only the segment after the first "$$" can bring a hidden warning back, and not once the
        // warning has expired or been marked Ended.
        if (i == 1 && Clock.NowUtc <= warning.Expires && !warning.Ended)
          warning.Shown = true;
        // A polygon that does not read leaves the warning's shape as it was: one bad statement
        // must not end the whole build.
        try {
          warning.Points = LatLonPolygon(segment);
        } catch (const EConvertError& error) {
          NoteProblem(Problems, error.what() + (": statement on " + key));
        }
      }
    }
  }
  if (found < 0)
    return;
  TPolygonWarning& warning = Warnings[std::size_t(found)];
  // The newest applied statement goes on top, with the earlier text kept below the separator.
  warning.Text = Product + LineEnd + StatementSeparator + LineEnd + warning.Text;
  // Ended outlasts this call: a later statement may still change the shape and text, but cannot
  // show the warning again.
  if (!warning.Shown)
    warning.Ended = true;
}

// The end time of a statement's zone line ("...-161830-"): day, hour and minute UTC of this
// month, or of the next when the day has passed.
TDateTime ZoneLineEndTime(const TExplodeArray& Lines, const TFeedClock& Clock) {
  constexpr std::size_t ZoneLine = 8;
  if (Lines.size() <= ZoneLine)
    throw EConvertError("No zone line");
  // The zone line may sit one line lower, after a blank one.
  const std::string& line = Trim(Lines[ZoneLine]).empty() && Lines.size() > ZoneLine + 1
                                ? Lines[ZoneLine + 1]
                                : Lines[ZoneLine];
  // The line ends in "-", so the last piece is what follows that dash and the stamp is the piece
  // before it: "...-161830-" gives "161830", day 16 at 18:30.
  const TExplodeArray pieces = Explode("-", line);
  if (pieces.size() < 2)
    throw EConvertError("No end time on the zone line");
  const std::string stamp = Trim(pieces[pieces.size() - 2]);
  if (stamp.size() != 6 || !std::all_of(stamp.begin(), stamp.end(), IsDigitChar))
    throw EConvertError("Bad end time on the zone line");
  const TCivilTime now = DecodeCivilTime(Clock.NowUtc);
  const int day = DigitsAt(stamp, 0, 2);
  int year = now.Year, month = now.Month;
  // With now on 31 December and a stamp of "010030", day 1 is less than 31, the month becomes 13
  // and wraps to January of the next year.
  if (day < now.Day && ++month > 12) {
    month = 1;
    ++year;
  }
  return EncodeCivilTime(year, month, day, DigitsAt(stamp, 2, 2), DigitsAt(stamp, 4, 2));
}

}  // namespace

std::string WarningKindName(std::uint8_t Kind) {
  switch (Kind) {
    case TornadoWarning: return "Tornado Warning";
    case SevereThunderstormWarning: return "Severe Thunderstorm Warning";
    case FlashFloodWarning: return "Flash Flood Warning";
    case SpecialMarineWarning: return "Special Marine Warning";
    default: return "Significant Weather Advisory";
  }
}

// Derives from EConvertError, so a handler that treats oversized polygons differently has to stand
// before the general one.
EPolygonTooLarge::EPolygonTooLarge()
    : EConvertError("Polygon of more than " + std::to_string(MaxWarningPolygonPoints) +
                    " points skipped") {}

bool IsDigitChar(char C) { return C >= '0' && C <= '9'; }

// Takes the text from the first digit up to the first character that is neither digit nor blank,
// with each run of blanks and line breaks made one space. " 4140 9610\r\n 4155 9580\r\nTIME" gives
// "4140 9610 4155 9580", ending at the "T".
std::string ExtractLatLonNumbers(const std::string& Text) {
  const auto isSpace = [](char C) { return C == '\r' || C == '\n' || C == ' '; };
  const auto first = std::find_if(Text.begin(), Text.end(), IsDigitChar);
  const auto last =
      std::find_if(first, Text.end(), [&](char C) { return !IsDigitChar(C) && !isSpace(C); });
  std::string result;
  bool gap = false;
  for (auto c = first; c != last; ++c) {
    if (!IsDigitChar(*c)) {
      gap = true;
      continue;
    }
    if (gap && !result.empty())
      result += ' ';
    gap = false;
    result += *c;
  }
  return result;
}

std::vector<TMapPoint> LatLonPolygon(const std::string& Text) {
  const TExplodeArray tokens = Explode(" ", ExtractLatLonNumbers(Trim(AfterLatLon(Text))));
  // Checked before any number is converted, so an oversized polygon costs no more than the split.
  if (tokens.size() / 2 > MaxWarningPolygonPoints)
    throw EPolygonTooLarge();
  std::vector<TMapPoint> corners;
  // Numbers come as latitude then longitude in hundredths of a degree, with west positive: "4140
  // 9610" becomes X -96.10, Y 41.40. A last number without a partner is dropped, and text without
  // the mark gives an empty polygon.
  for (std::size_t i = 0; i + 1 < tokens.size(); i += 2)
    corners.push_back(
        {-StrToInt(Trim(tokens[i + 1])) / 100.0, StrToInt(Trim(tokens[i])) / 100.0, 0});
  return corners;
}

namespace {

// The length of the line end that starts at Text[I] (CR CR LF, CR LF, LF or CR), 0 for none.
std::size_t BulletinLineEndAt(const std::string& Text, std::size_t I) {
  if (Text[I] == '\n')
    return 1;
  if (Text[I] != '\r')
    return 0;
  // The longest form is tried first; otherwise CR CR LF would count as a lone CR followed by CR LF
  // and become two line breaks.
  if (Text.compare(I, 3, "\r\r\n") == 0)
    return 3;
  return Text.compare(I, 2, "\r\n") == 0 ? 2 : 1;
}

}  // namespace

std::string NormalizeBulletinLineEnds(const std::string& Text) {
  std::string result;
  result.reserve(Text.size() + Text.size() / 16);
  for (std::size_t i = 0; i < Text.size();) {
    if (const std::size_t end = BulletinLineEndAt(Text, i)) {
      result += LineEnd;
      i += end;
    } else {
      result += Text[i++];
    }
  }
  return result;
}

void NormalizeBulletinLineEndsInPlace(std::string& Text) {
  // Only a lone CR or LF makes the text longer: then it is written anew.
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const std::size_t end = BulletinLineEndAt(Text, i);
    if (end == 1) {
      Text = NormalizeBulletinLineEnds(Text);
      return;
    }
    // The loop's own increment supplies the last step, so a line end of three characters moves on
    // by three.
    i += end > 0 ? end - 1 : 0;
  }
  // Each line end written is no longer than the one read, so writing never overtakes reading.
  std::size_t written = 0;
  for (std::size_t i = 0; i < Text.size();) {
    if (const std::size_t end = BulletinLineEndAt(Text, i)) {
      Text[written++] = '\r';
      Text[written++] = '\n';
      i += end;
    } else {
      Text[written++] = Text[i++];
    }
  }
  // Cuts off the leftover tail: "A\r\r\nB" has 5 characters, 4 are written, and the fifth goes.
  Text.resize(written);
}

std::vector<TPolygonWarning> ParseWarningTexts(std::string JoinedTexts, const TFeedClock& Clock,
                                               std::vector<std::string>* Problems) {
  // The products are read in place, one copied at a time: copies of them all would take as much
  // memory again as the texts.
  NormalizeBulletinLineEndsInPlace(JoinedTexts);
  // The views point into JoinedTexts, which must not change from here until both passes are done.
  const std::vector<std::string_view> products =
      ExplodeViews(std::string_view(&StartOfProduct, 1), JoinedTexts);
  std::vector<TPolygonWarning> warnings;
  for (const std::string_view view : products) {
    const std::string product(view);
    if (!IsWarningProduct(product))
      continue;
    TPolygonWarning& warning = warnings.emplace_back();
    warning.Text = product;
    try {
      FillWarning(warning, product, Clock);
    } catch (const EPolygonTooLarge& error) {
      // An oversized polygon removes the record after noting it, while other unreadable products
      // stay in the list hidden.
      NoteProblem(Problems, error.what() + (": warning " + EventKeyOrEmpty(product)));
      warnings.pop_back();
    } catch (const EConvertError&) {
      warning.Shown = false;
    }
  }
  // A second pass, because a statement may stand ahead of its warning in the joined texts and can
  // only match records that already exist.
  for (const std::string_view view : products)
    if (const std::string product(view); IsStatement(Explode(LineEnd, product)))
      ApplyStatement(product, warnings, Clock, Problems);
  return warnings;
}

std::vector<TPolygonWarning> ParseStatementsPage(std::string Page, const TFeedClock& Clock,
                                                 std::vector<std::string>* Problems) {
  // The blocks are read in place, one copied at a time.
  NormalizeBulletinLineEndsInPlace(Page);
  const std::size_t pre = Page.find("<pre>");
  // The page's text starts after "<pre>" and the line break that follows it.
  const std::size_t start = pre == std::string::npos ? 5 : pre + 6;
  const std::string separator = "</pre>" + LineEnd + "<hr>" + LineEnd + "<pre>";
  // The start is checked because substr throws when it lies beyond the end; a page that short
  // gives an empty view.
  std::vector<std::string_view> blocks = ExplodeViews(
      separator, start < Page.size() ? std::string_view(Page).substr(start) : std::string_view());
  // What follows the last statement's "$$" is the rest of the page, not bulletin text. This relies
  // on the split giving at least one piece.
  std::string_view& last = blocks.back();
  if (const std::size_t end = last.find("$$"); end != std::string_view::npos)
    last = last.substr(0, end + 2);
  std::vector<TPolygonWarning> statements;
  for (const std::string_view view : blocks) {
    const std::string block(view);
    if (Trim(block).empty() || !Contains(block, LatLonMark))
      continue;
    TPolygonWarning& statement = statements.emplace_back();
    statement.Text = block;
    statement.Kind = SignificantWeatherStatement;
    try {
      statement.Points = LatLonPolygon(block);
      SetExpiry(statement, ZoneLineEndTime(Explode(LineEnd, block), Clock), Clock);
    } catch (const EPolygonTooLarge& error) {
      NoteProblem(Problems, error.what() + std::string(": statement"));
      statements.pop_back();
    } catch (const EConvertError&) {
      statement.Shown = false;
    }
  }
  return statements;
}

namespace {

// The end of a legacy warning: its hour and minute UTC on the day that puts it nearest to now.
TDateTime NearestTimeOfDay(int Hour, int Minute, TDateTime NowUtc) {
  const TCivilTime now = DecodeCivilTime(NowUtc);
  // Half a day either way decides the date. At 23:50 on the 15th, an end of 00:15 first lands 23 h
  // 35 min in the past and moves to the 16th; at 00:10, an end of 23:55 moves back to the day
  // before.
  TDateTime time = EncodeCivilTime(now.Year, now.Month, now.Day, Hour, Minute);
  if (time < NowUtc - 0.5)
    time = AddDays(time, 1);
  else if (time > NowUtc + 0.5)
    time = AddDays(time, -1);
  return time;
}

}  // namespace

std::vector<TPolygonWarning> ParseLegacyWarnings(const TShapefileBytes& Files,
                                                 const TFeedClock& Clock,
                                                 std::vector<std::string>* Problems) {
  std::vector<TPolygonWarning> warnings;
  const TMemoryShapefile file(Files);
  if (!file.Shapes())
    return warnings;
  int count = 0;
  SHPGetInfo(file.Shapes(), &count, nullptr, nullptr, nullptr);
  DBFHandle table = file.Table();
  const int records = table ? DBFGetRecordCount(table) : 0;
  // Gives an empty string when the table is absent or has fewer records or fields than asked for.
  // The value is copied at once, since the library reuses its buffer on the next read.
  const auto field = [&](int Record, int Index) -> std::string {
    if (!table || Record >= records || Index >= DBFGetFieldCount(table))
      return {};
    const char* value = DBFReadStringAttribute(table, Record, Index);
    return value ? value : "";
  };
  for (int i = 0; i < count; ++i) {
    const std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)> shape(
        SHPReadObject(file.Shapes(), i), SHPDestroyObject);
    if (shape && std::size_t(std::max(shape->nVertices, 0)) > MaxWarningPolygonPoints) {
      NoteProblem(Problems, EPolygonTooLarge().what() + (": shape " + std::to_string(i + 1)));
      continue;
    }
    TPolygonWarning& warning = warnings.emplace_back();
    // A shape that cannot be read still gets a record, with no points. Vertices of all parts go
    // into one list, and the coordinates are used with the sign they have in the file.
    if (shape)
      for (int v = 0; v < shape->nVertices; ++v)
        warning.Points.push_back({shape->padfX[v], shape->padfY[v], 0});
    const std::string kind = field(i, 3);
    // Any other value, an empty field included, falls through to the tornado kind.
    warning.Kind = kind == "SMW"   ? SpecialMarineWarning
                   : kind == "FFW" ? FlashFloodWarning
                   : kind == "SVR" ? SevereThunderstormWarning
                                   : TornadoWarning;
    warning.Text = field(i, 6);
    const std::string expires = field(i, 1);
    int hour = 0, minute = 0;
    // Hour and minute are characters 4 to 7, so "06160015" gives 00:15. If they do not read,
    // Expires, its text and Shown keep the record's defaults.
    if (expires.size() >= 8 && TryStrToInt(expires.substr(4, 2), hour) &&
        TryStrToInt(expires.substr(6, 2), minute) && hour < 24 && minute < 60) {
      warning.Expires = NearestTimeOfDay(hour, minute, Clock.NowUtc);
      warning.ExpiresText = FormatLongTime(AddHours(warning.Expires, Clock.OffsetHours));
      warning.Shown = Clock.NowUtc <= warning.Expires;
    }
  }
  return warnings;
}

std::vector<TPolygonWarning> LoadLegacyWarnings(const std::string& Folder, const TFeedClock& Clock,
                                                std::vector<std::string>* Problems) {
  const std::optional<std::string> shapes = ReadWholeFile(Folder + "warnings.shp");
  const std::optional<std::string> table = ReadWholeFile(Folder + "warnings.dbf");
  // Shapes and table are both required, and without either the list is empty. The index file may
  // be absent and is then passed on as an empty string.
  if (!shapes || !table)
    return {};
  const std::string index = ReadWholeFile(Folder + "warnings.shx").value_or("");
  return ParseLegacyWarnings({*shapes, index, *table}, Clock, Problems);
}

}  // namespace sq
