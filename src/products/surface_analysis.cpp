#include "products/surface_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <utility>

#include "engine/render.h"
#include "foundations/numbers.h"
#include "foundations/text_fields.h"
#include "products/image_products.h"
#include "products/product_assembly.h"

namespace sq {

TSurfaceAnalysisState SurfaceAnalysisState;

void ResetSurfaceAnalysisState() { SurfaceAnalysisState = {}; }

namespace {

constexpr int FirstFrontKeyword = 2;
constexpr double PressureLabelOffset = 20;  // pixels from a symbol's centre to its label's
// Front symbols, in pixels: distance between symbol centres along the line, half the base of a
// symbol (a half disc's radius) and a triangle's height.
constexpr double FrontSymbolSpacing = 44, FrontSymbolHalfBase = 7, FrontSymbolHeight = 10;
constexpr int HalfDiscSteps = 8;
constexpr int AnalysisCategory = 0, AnalysisItem = 4;
constexpr std::size_t PositionCodeLength = 7;
// A continuation line may hold this character, which the bulletins use as a filler.
constexpr char Filler = char(0x91);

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
    if (Tokens[t].size() > 1 && DecodeAnalysisPoint(Tokens[t], point))
      front.Points.push_back(point);
  }
  if (front.Points.size() >= 2)
    Analysis.Fronts.push_back(std::move(front));
}

void AddCentres(const std::vector<std::string_view>& Tokens, int Keyword,
                TSurfaceAnalysis& Analysis) {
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

enum class FrontSymbol { None, Triangle, HalfDisc };

// The k-th symbol along a front of that type and its side of the line (1 the side all symbols
// of a front share, -1 the other, where a stationary front puts its half discs).
std::pair<FrontSymbol, double> SymbolOf(std::int32_t FrontType, std::size_t K) {
  const bool odd = K % 2 == 1;
  switch (FrontType) {
    case 0: return {FrontSymbol::Triangle, 1};
    case 1: return {FrontSymbol::HalfDisc, 1};
    case 2: return {odd ? FrontSymbol::HalfDisc : FrontSymbol::Triangle, 1};
    case 3: return {odd ? FrontSymbol::HalfDisc : FrontSymbol::Triangle, odd ? -1 : 1};
    default: return {FrontSymbol::None, 1};
  }
}

// Appends one symbol centred at c on a line running along the unit vector d, standing on the
// given side of it; lengths in map units. Every triangle keeps the same winding on either side,
// since the renderer draws only one.
void AppendSymbol(std::vector<TMapPoint2D>& Triangles, FrontSymbol Symbol, TMapPoint2D c,
                  TMapPoint2D d, double side, double HalfBase, double Height) {
  const auto at = [&](double Along, double Across) {
    return TMapPoint2D{c.X + d.X * Along - d.Y * Across * side,
                       c.Y + d.Y * Along + d.X * Across * side};
  };
  const auto add = [&](TMapPoint2D P0, TMapPoint2D P1, TMapPoint2D P2) {
    if (side > 0)
      Triangles.insert(Triangles.end(), {P0, P1, P2});
    else
      Triangles.insert(Triangles.end(), {P0, P2, P1});
  };
  if (Symbol == FrontSymbol::Triangle) {
    add(at(-HalfBase, 0), at(HalfBase, 0), at(0, Height));
    return;
  }
  for (int step = 0; step < HalfDiscSteps; ++step) {
    const double a0 = std::numbers::pi * step / HalfDiscSteps,
                 a1 = std::numbers::pi * (step + 1) / HalfDiscSteps;
    add(c, at(HalfBase * std::cos(a0), HalfBase * std::sin(a0)),
        at(HalfBase * std::cos(a1), HalfBase * std::sin(a1)));
  }
}

TShapeItem CentreItem(const TPressureCentre& Centre, std::int32_t LabelFont, bool Antialias) {
  TShapeItem sprite;
  const TMapPoint2D at = MapPointOf(Centre.Position);
  sprite.Points = {at};
  sprite.Color = MakeColorTriple(255, 255, 255);
  sprite.Size = 1.0;
  sprite.Opacity = 1000;
  sprite.Kind = TShapeItem::KindSprites;
  sprite.SpriteIndex = Centre.Kind == 0 ? SurfaceAnalysisState.HighPressureSprite
                                        : SurfaceAnalysisState.LowPressureSprite;
  sprite.Antialias = Antialias;
  sprite.Visible = true;
  // The pressure is written under the symbol, in the symbol's colour.
  sprite.HasLabel = true;
  sprite.Label.Text = std::to_string(Centre.Pressure);
  sprite.Label.X = at.X;
  sprite.Label.Y = at.Y;
  sprite.Label.Style = 1;
  sprite.Label.FontIndex = LabelFont;
  sprite.Label.Color = Centre.Kind == 0 ? ColorToD3DColor(0xFF0000, 255)   // blue (BGR)
                                        : ColorToD3DColor(0x0000FF, 255);  // red
  return sprite;
}

}  // namespace

bool IsSurfaceAnalysisKeyword(std::string_view Line) {
  return SurfaceAnalysisKeywordIndex(Line) >= 0;
}

int SurfaceAnalysisKeywordIndex(std::string_view Text) {
  for (int k = 0; k < int(std::size(SurfaceAnalysisKeywords)); ++k)
    if (Text.find(SurfaceAnalysisKeywords[k]) != std::string_view::npos)
      return k;
  return -1;
}

bool DecodeAnalysisPoint(std::string_view Token, TMapPoint& Point) {
  if (Token.size() != PositionCodeLength || !AllDigits(Token))
    return false;
  const double latitude = std::stoi(std::string(Token.substr(0, 3))) / 10.0;
  const double longitude = std::stoi(std::string(Token.substr(3))) / 10.0;
  // All zeros is no position a bulletin gives; it would put the element at 0 N 0 E.
  if (latitude > 90 || longitude > 180 || (latitude == 0 && longitude == 0))
    return false;
  Point = {-longitude, latitude, 0};
  return true;
}

void ParseAnalysisLine(std::string_view Line, TSurfaceAnalysis& Analysis) {
  const std::vector<std::string_view> tokens = Tokens(Line);
  if (tokens.empty())
    return;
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
  ++i;
  while (i < lines.size()) {
    std::string joined = WithoutFiller(lines[i]);
    if (!IsSurfaceAnalysisKeyword(joined))
      break;
    for (++i; i < lines.size(); ++i) {
      const std::string next = WithoutFiller(lines[i]);
      if (IsSurfaceAnalysisKeyword(next) || next.find("$$") != std::string::npos)
        break;
      joined += " " + next;
    }
    ParseAnalysisLine(joined, analysis);
  }
  return analysis;
}

TColorTriple FrontColor(std::int32_t FrontType) {
  static constexpr std::array<std::array<std::uint8_t, 3>, 5> Colors{
      {{0, 0, 255}, {255, 0, 0}, {148, 0, 211}, {0, 255, 0}, {204, 102, 0}}};
  const auto& c = Colors[std::size_t(std::clamp(FrontType, 0, 4))];
  return MakeColorTriple(c[0], c[1], c[2]);
}

double FrontWidth(std::int32_t FrontType) {
  static constexpr std::array<double, 5> Widths{4.0, 4.0, 3.5, 3.0, 2.0};
  return Widths[std::size_t(std::clamp(FrontType, 0, 4))];
}

TShapeItem FrontSymbols(const std::vector<TMapPoint2D>& Line, std::int32_t FrontType,
                        double PixelSpan) {
  TShapeItem symbols;
  symbols.Kind = TShapeItem::KindTriangleList;
  symbols.Color = FrontColor(FrontType);
  symbols.Opacity = 1000;
  symbols.Visible = true;
  symbols.Tag = FrontType;
  if (!(PixelSpan > 0) || SymbolOf(FrontType, 0).first == FrontSymbol::None)
    return symbols;
  const double spacing = FrontSymbolSpacing * PixelSpan;
  const double halfBase = FrontSymbolHalfBase * PixelSpan;
  double next = spacing / 2;  // distance along the line of the next symbol's centre
  double travelled = 0;
  std::size_t k = 0;
  for (std::size_t i = 1; i < Line.size(); ++i) {
    const TMapPoint2D a = Line[i - 1], b = Line[i];
    const double length = std::hypot(b.X - a.X, b.Y - a.Y);
    if (length == 0)
      continue;
    const TMapPoint2D d{(b.X - a.X) / length, (b.Y - a.Y) / length};
    // A symbol whose base would run past a segment's end waits for the next segment.
    for (; next - travelled + halfBase <= length; next += spacing, ++k) {
      const double along = next - travelled;
      const auto [symbol, side] = SymbolOf(FrontType, k);
      AppendSymbol(symbols.Points, symbol, {a.X + d.X * along, a.Y + d.Y * along}, d, side,
                   halfBase, FrontSymbolHeight * PixelSpan);
    }
    travelled += length;
    next = std::max(next, travelled + halfBase);
  }
  return symbols;
}

std::vector<TShapeObject> SurfaceAnalysisObjects(const TSurfaceAnalysis& Analysis,
                                                 std::int32_t LabelFont, bool OneCentreObject) {
  std::vector<TShapeObject> objects;
  for (const TCSAFront& front : Analysis.Fronts)
    objects.push_back({FrontItem(front), FrontSymbols({}, front.FrontType, 0)});
  if (OneCentreObject) {
    TShapeObject centres;
    for (const TPressureCentre& centre : Analysis.Centres)
      centres.push_back(CentreItem(centre, LabelFont, false));
    objects.push_back(std::move(centres));
  } else {
    for (const TPressureCentre& centre : Analysis.Centres)
      objects.push_back({CentreItem(centre, LabelFont, true)});
  }
  return objects;
}

void PlaceAnalysisSymbols(std::vector<TShapeObject>& Objects, double PixelSpan) {
  for (TShapeObject& object : Objects)
    for (TShapeItem& item : object)
      if (item.Kind == TShapeItem::KindSprites && item.HasLabel && !item.Points.empty()) {
        item.Label.X = item.Points.front().X;
        item.Label.Y = item.Points.front().Y + PressureLabelOffset * PixelSpan;
      } else if (item.Kind == TShapeItem::KindTriangleList) {
        item = FrontSymbols(object.front().Points, item.Tag, PixelSpan);
      }
}

namespace {

void RequestSurfaceAnalysis(TWeatherProductCategoryItem& Item, TProductCall&) {
  DownloadFile(Item.URL, Item.CacheFile, true, AnalysisCategory, AnalysisItem,
               ProductAssemblyState.ProductVisible, {}, false);
}

void BuildSurfaceAnalysis(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(Item.CacheFile, ignored))
    throw EInOutError("File not found: " + Item.CacheFile);
  const TSurfaceAnalysis analysis = ParseSurfaceAnalysis(ReadTextFile(Item.CacheFile));
  const auto& fontOf = ImageProductLinks().PressureLabelFont;
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  layer.EditObjects() = SurfaceAnalysisObjects(analysis, fontOf ? fontOf() : 0, false);
  layer.PreDraw = [&layer, placedAt = 0.0]() mutable {
    if (std::exchange(placedAt, RenderState.MapScale) != RenderState.MapScale)
      PlaceAnalysisSymbols(layer.EditObjects(), RenderState.MapScale);
  };
  layer.SetCustomLegend("data/map_art/custom_legends/sa.bmp");
  PresentProductLayer(Item, Call);
}

}  // namespace

void RegisterSurfaceAnalysisProduct() {
  RegisterProductBranch(AnalysisCategory, AnalysisItem,
                        {RequestSurfaceAnalysis, BuildSurfaceAnalysis});
}

}  // namespace sq
