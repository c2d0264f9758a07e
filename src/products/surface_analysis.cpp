/*
 * Reads a coded surface analysis bulletin and draws its fronts as lines and its pressure centres
 * as sprites. ParseSurfaceAnalysis joins wrapped lines into one line per keyword,
 * ParseAnalysisLine sends each to the front or the centre reader, and SurfaceAnalysisObjects turns
 * the result into map objects. RegisterSurfaceAnalysisProduct ties this to the product system: the
 * request step downloads into the item's cache file and the build step reads that same file. The
 * order of SurfaceAnalysisKeywords carries meaning throughout, since a keyword's index becomes the
 * kind of centre or the type of front.
 */
#include "products/surface_analysis.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "foundations/numbers.h"
#include "foundations/text_fields.h"
#include "products/product_assembly.h"

namespace sq {

TSurfaceAnalysisState SurfaceAnalysisState;

void ResetSurfaceAnalysisState() { SurfaceAnalysisState = {}; }

namespace {

// Keyword indexes below this are pressure centres, 0 being the high; from here on they are fronts,
// counted from 0 again as FrontType.
constexpr int FirstFrontKeyword = 2;
constexpr int AnalysisCategory = 0, AnalysisItem = 4;
constexpr std::size_t PositionCodeLength = 7;
// A continuation line may hold this character, which the bulletins use as a filler.
constexpr char Filler = char(0x91);

// The tokens are views into Line, so the text behind it must outlive them.
std::vector<std::string_view> Tokens(std::string_view Line) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  while (start < Line.size()) {
    start = Line.find_first_not_of(" \t", start);
    if (start == std::string_view::npos)
      break;
    std::size_t end = Line.find_first_of(" \t", start);
    if (end == std::string_view::npos)
      end = Line.size();
    tokens.push_back(Line.substr(start, end - start));
    start = end;
  }
  return tokens;
}

// Applied before a line is searched or split, because a filler inside a position code would spoil
// its length and lose the point.
std::string WithoutFiller(std::string_view Line) {
  std::string text;
  text.reserve(Line.size());
  for (char c : Line)
    if (c != Filler)
      text += c;
  return text;
}

void AddFront(const std::vector<std::string_view>& Tokens, int Keyword,
              TSurfaceAnalysis& Analysis) {
  TCSAFront front;
  front.FrontType = Keyword - FirstFrontKeyword;
  for (std::size_t t = 1; t < Tokens.size(); ++t) {
    TMapPoint point;
    // Words between the codes fail to decode and are passed over, so they do not break the front
    // apart.
    if (Tokens[t].size() > 1 && DecodeAnalysisPoint(Tokens[t], point))
      front.Points.push_back(point);
  }
  // A line needs two points; a front with fewer is dropped.
  if (front.Points.size() >= 2)
    Analysis.Fronts.push_back(std::move(front));
}

void AddCentres(const std::vector<std::string_view>& Tokens, int Keyword,
                TSurfaceAnalysis& Analysis) {
  // Tokens come in pairs of pressure and position. A pair that cannot be read is skipped whole, so
  // the following pairs stay aligned, and a last token without a partner is ignored.
  for (std::size_t t = 1; t + 1 < Tokens.size(); t += 2) {
    TPressureCentre centre;
    centre.Kind = Keyword;
    if (!AllDigits(Tokens[t]) || !TryStrToInt(std::string(Tokens[t]), centre.Pressure) ||
        !DecodeAnalysisPoint(Tokens[t + 1], centre.Position))
      continue;
    Analysis.Centres.push_back(centre);
  }
}

TMapPoint2D MapPointOf(const TMapPoint& Geographic) {
  const TMapPoint p = GeoToMap(Geographic.X, Geographic.Y);
  return {p.X, p.Y};
}

TShapeItem FrontItem(const TCSAFront& Front) {
  TShapeItem line;
  for (const TMapPoint& point : Front.Points)
    line.Points.push_back(MapPointOf(point));
  line.Color = FrontColor(Front.FrontType);
  line.Size = FrontWidth(Front.FrontType);
  line.SpriteIndex = -1;
  line.Opacity = 1000;
  line.Kind = TShapeItem::KindPolyline;
  line.Antialias = true;
  line.Visible = true;
  line.Tag = Front.FrontType;
  return line;
}

TShapeItem CentreItem(const TPressureCentre& Centre, bool Antialias) {
  TShapeItem sprite;
  sprite.Points = {MapPointOf(Centre.Position)};
  sprite.Color = MakeColorTriple(255, 255, 255);
  sprite.Size = 1.0;
  sprite.Opacity = 1000;
  sprite.Kind = TShapeItem::KindSprites;
  // The sprite numbers are read while the item is built, so they must be in the state before that.
  sprite.SpriteIndex = Centre.Kind == 0 ? SurfaceAnalysisState.HighPressureSprite
                                        : SurfaceAnalysisState.LowPressureSprite;
  sprite.Antialias = Antialias;
  sprite.Visible = true;
  return sprite;
}

}  // namespace

bool IsSurfaceAnalysisKeyword(std::string_view Line) {
  return SurfaceAnalysisKeywordIndex(Line) >= 0;
}

int SurfaceAnalysisKeywordIndex(std::string_view Text) {
  // Finds a keyword anywhere in the text, and when several occur the one earliest in the table
  // wins, not the one earliest in the text.
  for (int k = 0; k < int(std::size(SurfaceAnalysisKeywords)); ++k)
    if (Text.find(SurfaceAnalysisKeywords[k]) != std::string_view::npos)
      return k;
  return -1;
}

bool DecodeAnalysisPoint(std::string_view Token, TMapPoint& Point) {
  if (Token.size() != PositionCodeLength || !AllDigits(Token))
    return false;
  // Three digits of latitude and four of longitude, both in tenths of a degree: "4521052" is 45.2
  // and 105.2. The digit check above means stoi has a number to read.
  const double latitude = std::stoi(std::string(Token.substr(0, 3))) / 10.0;
  const double longitude = std::stoi(std::string(Token.substr(3))) / 10.0;
  // All zeros is no position a bulletin gives; it would put the element at 0 N 0 E.
  if (latitude > 90 || longitude > 180 || (latitude == 0 && longitude == 0))
    return false;
  // The code gives west longitude without a sign, so it is negated; X is the longitude. Point is
  // left untouched when decoding fails.
  Point = {-longitude, latitude, 0};
  return true;
}

void ParseAnalysisLine(std::string_view Line, TSurfaceAnalysis& Analysis) {
  const std::vector<std::string_view> tokens = Tokens(Line);
  if (tokens.empty())
    return;
  // Only the first token is looked at here, so a line with its keyword further along adds nothing.
  const int keyword = SurfaceAnalysisKeywordIndex(tokens.front());
  if (keyword >= FirstFrontKeyword)
    AddFront(tokens, keyword, Analysis);
  else if (keyword >= 0)
    AddCentres(tokens, keyword, Analysis);
}

TSurfaceAnalysis ParseSurfaceAnalysis(std::string_view Text) {
  TSurfaceAnalysis analysis;
  const std::vector<std::string> lines = TextLines(Text);
  std::size_t i = 0;
  while (i < lines.size() && lines[i].find("VALID") == std::string_view::npos)
    ++i;
  // Steps over the "VALID" line itself. Without such a line the index is already past the end, and
  // the analysis stays empty.
  ++i;
  while (i < lines.size()) {
    std::string joined = WithoutFiller(lines[i]);
    // The keyword lines must follow "VALID" directly and in one run; the first line here without a
    // keyword, such as the "$$" that stopped the inner loop, ends the reading.
    if (!IsSurfaceAnalysisKeyword(joined))
      break;
    for (++i; i < lines.size(); ++i) {
      const std::string next = WithoutFiller(lines[i]);
      if (IsSurfaceAnalysisKeyword(next) || next.find("$$") != std::string::npos)
        break;
      // The blank keeps the last code of one line and the first of the next from running together
      // into one token.
      joined += " " + next;
    }
    ParseAnalysisLine(joined, analysis);
  }
  return analysis;
}

TColorTriple FrontColor(std::int32_t FrontType) {
  static constexpr std::array<std::array<std::uint8_t, 3>, 5> Colors{
      {{0, 0, 255}, {255, 0, 0}, {148, 0, 211}, {0, 255, 0}, {204, 102, 0}}};
  // FrontType indexes this table and the one in FrontWidth alike, so both need the same order.
  // Types outside 0 to 4 take the nearest end.
  const auto& c = Colors[std::size_t(std::clamp(FrontType, 0, 4))];
  return MakeColorTriple(c[0], c[1], c[2]);
}

double FrontWidth(std::int32_t FrontType) {
  static constexpr std::array<double, 5> Widths{4.0, 4.0, 3.5, 3.0, 2.0};
  return Widths[std::size_t(std::clamp(FrontType, 0, 4))];
}

std::vector<TShapeObject> SurfaceAnalysisObjects(const TSurfaceAnalysis& Analysis,
                                                 bool OneCentreObject) {
  std::vector<TShapeObject> objects;
  for (const TCSAFront& front : Analysis.Fronts)
    objects.push_back({FrontItem(front)});
  // The shared object is added even when there are no centres, so it is always the last one.
  if (OneCentreObject) {
    TShapeObject centres;
    for (const TPressureCentre& centre : Analysis.Centres)
      centres.push_back(CentreItem(centre, false));
    objects.push_back(std::move(centres));
  } else {
    for (const TPressureCentre& centre : Analysis.Centres)
      objects.push_back({CentreItem(centre, true)});
  }
  return objects;
}

namespace {

void RequestSurfaceAnalysis(TWeatherProductCategoryItem& Item, TProductCall&) {
  DownloadFile(Item.URL, Item.CacheFile, true, AnalysisCategory, AnalysisItem,
               ProductAssemblyState.ProductVisible, {}, false);
}

void BuildSurfaceAnalysis(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  std::error_code ignored;
  // The error code overload keeps the check from throwing by itself; a path that cannot be
  // examined is reported as not found as well. This comes before the layer is fetched, so a
  // missing file leaves its objects as they were.
  if (!std::filesystem::is_regular_file(Item.CacheFile, ignored))
    throw EInOutError("File not found: " + Item.CacheFile);
  const TSurfaceAnalysis analysis = ParseSurfaceAnalysis(ReadTextFile(Item.CacheFile));
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  layer.EditObjects() = SurfaceAnalysisObjects(analysis, false);
  layer.SetCustomLegend("data/map_art/custom_legends/sa.bmp");
  PresentProductLayer(Item, Call);
}

}  // namespace

void RegisterSurfaceAnalysisProduct() {
  // The same category and item numbers go to DownloadFile in the request step, so the constants
  // must change together with the catalogue position.
  RegisterProductBranch(AnalysisCategory, AnalysisItem,
                        {RequestSurfaceAnalysis, BuildSurfaceAnalysis});
}

}  // namespace sq
