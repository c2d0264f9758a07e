/*
 * Loads storm reports, convective outlooks, mesoscale discussions, local storm reports and storm
 * attributes, and draws them as shape layers. A request function queues downloads, the last of
 * which names the category and item to build, and the build function then parses the saved files
 * and fills the layer. Parsed reports and outlooks stay in SevereProductsState, so markers can be
 * resized and outlooks redrawn without another download. InstallSevereProducts must run first, as
 * it registers the branches and stores the links for settings, fonts and sprites. Layer objects
 * are replaced between LockRendering and UnlockRendering.
 */
#include "products/severe_products.h"

#include <shapefil.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "engine/frame.h"
#include "engine/frame_demand.h"
#include "engine/map_view.h"
#include "foundations/numbers.h"
#include "net/services.h"
#include "products/download_cache.h"
#include "products/converter_bridge.h"
#include "products/download.h"
#include "products/item_settings.h"
#include "products/feed_times.h"
#include "products/product_assembly.h"

namespace sq {

TSevereProductsState SevereProductsState;

void ResetSevereProductsState() { SevereProductsState = {}; }

namespace {

namespace fs = std::filesystem;

constexpr const char* ProbabilisticModes[] = {"TORNADO", "HAIL", "WIND"};
// Stands between the separate pieces of one outlook line in the token list, and is not a position.
constexpr const char* LineBreakCode = "99999999";

TSevereProductLinks SevereLinks;

std::string SevereSetting(const TWeatherProductCategoryItem& Item, std::string_view Name) {
  // Without a ReadSetting link the text is empty, so number settings fall back to their defaults.
  return SevereLinks.ReadSetting ? SevereLinks.ReadSetting(Item.Settings, Name) : std::string();
}

bool SevereSettingOn(const TWeatherProductCategoryItem& Item, std::string_view Name) {
  return SettingTextIsTrue(SevereSetting(Item, Name));
}

int IntSetting(const TWeatherProductCategoryItem& Item, std::string_view Name, int Default) {
  int value = 0;
  // Missing, blank or non-numeric text gives Default. The value's range is not checked here, so
  // callers clamp it or compare it with the values they know.
  return TryStrToInt(Trim(SevereSetting(Item, Name)), value) ? value : Default;
}

TWeatherProductCategoryItem* SevereItem(int Item) {
  // Null when no host is installed, so callers have to test the result before using it.
  TProductHost* host = InstalledProductHost();
  return host ? host->CatalogueItem(SevereCategory, Item) : nullptr;
}

TMapShapeLayer* SevereLayer(int Item) {
  TWeatherProductCategoryItem* item = SevereItem(Item);
  return item ? ItemShapeLayer(*item) : nullptr;
}

std::string ReadIfPresent(const std::string& FileName) {
  // The error_code form makes a missing or unreachable file count as absent, without an exception.
  // Callers then parse empty text and get on with the other files.
  std::error_code error;
  return fs::is_regular_file(FileName, error) ? ReadTextFile(FileName) : std::string();
}

TMapPoint2D MapOf(double Longitude, double Latitude) {
  const TMapPoint p = GeoToMap(Longitude, Latitude);
  return {p.X, p.Y};
}

// The trailing slash is part of the result, because callers append file names directly:
// "data/a.csv" gives "data/".
std::string Folder(const std::string& File) { return fs::path(File).parent_path().string() + "/"; }

// ---- Storm reports --------------------------------------------------------------------------

struct TKindStyle {
  TColor Color;
  bool Shown;
};

TKindStyle KindStyle(const TWeatherProductCategoryItem& Item, std::uint8_t Kind) {
  switch (Kind) {
    case 0: return {SevereProductsState.StormReportColors.Hail, SevereSettingOn(Item, "Show Hail")};
    case 1:
      return {SevereProductsState.StormReportColors.Tornado, SevereSettingOn(Item, "Show Tornado")};
    // Any kind other than 0 and 1 is drawn and filtered as wind.
    default:
      return {SevereProductsState.StormReportColors.Wind, SevereSettingOn(Item, "Show Wind")};
  }
}

// A downward-pointing triangle whose tip is the report's place, in the winding the device draws.
std::vector<TMapPoint2D> ReportTriangle(const TStormReport& Report, double HalfWidth) {
  const TMapPoint2D p = MapOf(Report.Longitude, Report.Latitude);
  // With the tip at (100, 200) and a half width of 10, the other two corners are (90, 180) and
  // (110, 180), so the marker is as tall as it is wide.
  return {p, {p.X - HalfWidth, p.Y - 2 * HalfWidth}, {p.X + HalfWidth, p.Y - 2 * HalfWidth}};
}

void StyleReportMarkers(TMapShapeLayer& Layer, const TWeatherProductCategoryItem& Item, int Size) {
  if (Layer.Objects().empty())
    return;
  // Multiplying by the map units of one pixel keeps the marker the same size on screen at any
  // zoom. That is why the triangles have to be computed again whenever the scale changes.
  const double halfWidth = Size * MapUnitsPerPixel();
  TShapeObject& object = Layer.EditObjects()[0];
  // Item i of the object belongs to report i, so the report list and the layer's object must keep
  // the same order. The loop ends at the shorter of the two.
  for (std::size_t i = 0; i < SevereProductsState.StormReports.size() && i < object.size(); ++i) {
    const TKindStyle style = KindStyle(Item, SevereProductsState.StormReports[i].Kind);
    object[i].Color = ColorToTriple(style.Color);
    object[i].Visible = style.Shown;
    // Hidden markers keep their old corners, which saves work and does no harm because they are
    // not visible.
    if (style.Shown)
      object[i].Points = ReportTriangle(SevereProductsState.StormReports[i], halfWidth);
  }
}

std::string StormReportsFolder(const TWeatherProductCategoryItem& Item) {
  return Folder(Item.CacheFile);
}

std::string RangeFile(const TWeatherProductCategoryItem& Item, std::size_t I) {
  // The build works out these names again from the index, so the numbering must run from 0 without
  // gaps.
  return StormReportsFolder(Item) + "stormreports" + std::to_string(I) + ".dat";
}

void RequestStormReports(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  // Mode 3 is a range of days, 1 is yesterday and 2 is one chosen day. Any other value, including
  // a missing setting, loads the last three hours.
  const int mode = IntSetting(Item, "Report Mode", 0);
  const TDateTime today = NowLocal();
  std::error_code error;
  fs::create_directories(StormReportsFolder(Item), error);
  if (mode == 3) {
    const auto first = ParseShortDate(SevereSetting(Item, "Date1"));
    const auto second = ParseShortDate(SevereSetting(Item, "Date2"));
    if (!first || !second)
      throw EConvertError("The storm report dates are not dates");
    TFileDownloadRequestArray requests;
    for (const TDateTime day : StormReportRangeDays(*first, *second)) {
      TFileDownloadRequest& request = requests.emplace_back();
      request.URL = ServiceUrl("spc", StormReportDayPath(day, today));
      request.LocalFile = RangeFile(Item, requests.size() - 1);
      request.Visible = Call.Visible;
      // An old file of the same name is deleted before the download. If that day then fails, the
      // build finds no file and adds nothing, instead of showing reports from an earlier range.
      fs::remove(request.LocalFile, error);
    }
    // The build has no list of requests to look at, so the number of day files is kept here for
    // its loop.
    SevereProductsState.StormReportRangeFiles = int(requests.size());
    requests.back().Category = SevereCategory;
    requests.back().Item = StormReportsItem;
    // A day without a file adds nothing, also the last day of the range.
    requests.back().BuildAfterFailure = true;
    DownloadFiles(requests, true);
    return;
  }
  std::string path = "/climo/reports/last3hours.csv";
  if (mode == 1)
    path = "/climo/reports/yesterday.csv";
  else if (mode == 2) {
    const auto day = ParseShortDate(SevereSetting(Item, "Date1"));
    if (!day)
      throw EConvertError("The storm report date is not a date");
    path = StormReportDayPath(*day, today);
  }
  Item.URL = ServiceUrl("spc", path);
  DownloadFile(Item.URL, Item.CacheFile, true, SevereCategory, StormReportsItem, Call.Visible, {},
               false);
}

void BuildStormReports(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  std::vector<TStormReport> reports;
  const auto append = [&](const std::string& File) {
    std::vector<TStormReport> day = ParseStormReports(ReadIfPresent(File));
    reports.insert(reports.end(), day.begin(), day.end());
  };
  // A range is read back in the order its files were numbered, and each file is deleted once its
  // reports are added. The other modes have one file, which stays in the cache.
  if (IntSetting(Item, "Report Mode", 0) == 3) {
    for (std::size_t i = 0; i < std::size_t(SevereProductsState.StormReportRangeFiles); ++i) {
      append(RangeFile(Item, i));
      std::error_code error;
      fs::remove(RangeFile(Item, i), error);
    }
  } else {
    append(Item.CacheFile);
  }
  // The files are parsed before the lock is taken, so rendering is held up just for the move. The
  // markers' pre-draw reads this list.
  LockRendering();
  SevereProductsState.StormReports = std::move(reports);
  UnlockRendering();
  // The callback is stored in the layer it refers to, so that reference lasts as long as the
  // callback. Item is held by reference as well and must outlive the layer.
  layer.PreDraw = [&layer, &Item] { UpdateStormReportMarkers(layer, Item); };
  BuildStormReportsLayer(layer, Item, 6);
  PresentProductLayer(Item, Call);
}

// ---- Outlooks -------------------------------------------------------------------------------

void RequestOutlook(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  // Periods 0..2 are the day 1..3 bulletins, period 3 the compiled outlook in the same format;
  // any other value fetches the address of the last request again.
  const int period = IntSetting(Item, "Outlook Period", 0);
  // Period 0 fetches the bulletin ending in "KWNSPTSDY1.txt" and period 2 the one ending in
  // "KWNSPTSDY3.txt".
  if (period >= 0 && period <= 2)
    Item.URL =
        ServiceUrl("spc", "/products/outlook/KWNSPTSDY" + std::to_string(period + 1) + ".txt");
  else if (period == 3)
    Item.URL = ServiceUrl("product-web", "/QZData/CV/outlooks.php?c=QZ&idx=3");
  DownloadFile(Item.URL, Item.CacheFile, true, SevereCategory, OutlooksItem, Call.Visible, {},
               false);
}

void BuildOutlook(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  ProductLayer<TMapShapeLayer>(Item, Call);
  std::error_code error;
  // When the file is missing, the outlook parsed last time stays in the state and the layer is
  // rebuilt from that.
  if (fs::is_regular_file(Item.CacheFile, error))
    ParseOutlookPoints(ReadTextFile(Item.CacheFile), SevereProductsState.ConvectiveOutlook);
  BuildConvectiveOutlookLayer(Item);
  PresentProductLayer(Item, Call);
}

struct TOutlookBuild {
  TMapShapeLayer& Layer;
  int Flip = 0;  // alternates label positions of neighbouring lines
};

TShapeItem NewOutlookLine(TOutlookBuild& Build, const TConvectiveOutlookField& Field,
                          const std::string& Label, std::size_t PointIndex) {
  TShapeItem item;
  item.Color = OutlookLabelColor(Label);
  item.Size = 4.5;
  item.Kind = TShapeItem::KindPolyline;
  item.Opacity = 1000;
  item.Visible = item.Antialias = true;
  // A "SIGN" line carries no label, and it returns before Flip changes, so it does not disturb the
  // alternation of the labelled lines.
  if (Label == "SIGN")
    return item;
  item.HasLabel = true;
  item.Label.Text = Label;
  item.Label.FontIndex = SevereLinks.OutlookLabelFont;
  item.Label.MaxScale = 5.5;
  item.Label.Color = MakeD3DColor(255, item.Color);
  item.Label.BoxColor = ColorToD3DColor(0, 255);
  item.Label.Boxed = true;
  // The label sits on a point of its line; past the end or on a separator it takes the line's
  // first point.
  std::size_t at = PointIndex + std::size_t(Build.Flip);
  // With PointIndex 0 and Flip 1 the label goes to token 1. If token 1 is a separator it goes back
  // to token 0. The second test is still needed, because a line that begins after a trailing
  // separator has no first point.
  if (Field.Tokens.size() > 1) {
    if (at >= Field.Tokens.size() || Field.Tokens[at] == LineBreakCode)
      at = PointIndex;
    if (at < Field.Tokens.size() && Field.Tokens[at] != LineBreakCode) {
      try {
        const TMapPoint g = ParseLatLonCode(Field.Tokens[at]);
        const TMapPoint2D p = MapOf(g.X, g.Y);
        item.Label.X = p.X;
        item.Label.Y = p.Y;
      } catch (const EConvertError&) {
        // A token that cannot be read as a position costs the line its label, but the line itself
        // is still drawn.
        item.HasLabel = false;
      }
    }
    Build.Flip = 1 - Build.Flip;
  }
  return item;
}

std::string OutlookLabel(const std::string& RiskLabel) {
  double value = 0;
  std::int64_t percent = 0;
  // "0.15" becomes "15%", the form the colour table looks up. Rounding absorbs the small error of
  // the multiplication. Labels such as "SLGT" fail the first test and pass through unchanged.
  if (RiskLabel.starts_with("0.") && TryStrToFloat(RiskLabel, value) &&
      TryRound(value * 100, percent))
    return std::to_string(percent) + "%";
  return RiskLabel;
}

// Makes one object for each field and one polyline for each piece of it. For tokens A, B,
// separator, C, D the first item gets A and B. The separator at index 2 then starts a second item,
// whose label is looked for from index 3 on.
void BuildOutlookCategory(TOutlookBuild& Build, const TConvectiveOutlookCategory& Category) {
  for (const TConvectiveOutlookField& field : Category.Fields) {
    const std::string label = OutlookLabel(field.RiskLabel);
    TShapeObject& object = Build.Layer.EditObjects().emplace_back();
    object.push_back(NewOutlookLine(Build, field, label, 0));
    for (std::size_t k = 0; k < field.Tokens.size(); ++k) {
      if (field.Tokens[k] == LineBreakCode) {
        object.push_back(NewOutlookLine(Build, field, label, k + 1));
        continue;
      }
      try {
        const TMapPoint g = ParseLatLonCode(field.Tokens[k]);
        object.back().Points.push_back(MapOf(g.X, g.Y));
      } catch (const EConvertError&) {
        // a token that is no position code draws nothing
      }
    }
  }
}

// ---- Mesoscale discussions ------------------------------------------------------------------

std::string DiscussionPage(const std::string& Folder, std::size_t N) {
  return Folder + "md" + std::to_string(N) + ".xml";
}

// All possible page numbers are cleared, not just those in use. The layer builder reads pages
// upwards until one is missing, so leftovers from a longer list would otherwise be shown after the
// new ones.
void RemoveDiscussionPages(const std::string& Folder) {
  std::error_code error;
  for (std::size_t n = 0; n < MaxDiscussionPages; ++n)
    fs::remove(DiscussionPage(Folder, n), error);
}

void RequestDiscussions(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  std::error_code error;
  // The old feed is deleted first, so that finding the file after the download proves that this
  // download delivered it. The file is tested on the very next line, so the call must have
  // finished by the time it returns.
  fs::remove(Item.CacheFile, error);
  DownloadFile(Item.URL, Item.CacheFile, false, -1, -1, Call.Visible, {}, false);
  if (!fs::is_regular_file(Item.CacheFile, error)) {
    // Without the feed the discussions shown stay, as after any download that failed.
    if (TProductHost* host = InstalledProductHost())
      host->ProductDownloadFailed(SevereCategory, DiscussionsItem,
                                  "the discussion feed could not be downloaded");
    Call.SkipFinishingSteps = true;
    return;
  }
  const std::string folder = Folder(Item.CacheFile);
  // Done once the feed has arrived and before any page is requested, so that it cannot delete a
  // page of the new set.
  RemoveDiscussionPages(folder);
  const std::vector<std::string> pages =
      ValidDiscussionPages(ReadIfPresent(Item.CacheFile), NowUTC(), ServiceBase("spc"));
  if (pages.empty()) {
    // Nothing to fetch: the layer is rebuilt (empty) at once.
    if (TProductHost* host = InstalledProductHost())
      host->LoadProduct(SevereCategory, DiscussionsItem, true, Call.Visible);
    Call.SkipFinishingSteps = true;
    return;
  }
  TFileDownloadRequestArray requests;
  for (std::size_t n = 0; n < pages.size(); ++n) {
    TFileDownloadRequest& request = requests.emplace_back();
    request.URL = pages[n];
    request.LocalFile = DiscussionPage(folder, n);
    request.Visible = Call.Visible;
  }
  // The build follows the last page, so that a refresh shows the discussions it fetched.
  requests.back().Category = SevereCategory;
  requests.back().Item = DiscussionsItem;
  requests.back().BuildAfterFailure = true;  // the pages before a missing one are shown
  DownloadFiles(requests, true);
}

void BuildDiscussions(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  BuildDiscussionsLayer(layer, Folder(Item.CacheFile));
  PresentProductLayer(Item, Call);
}

TShapeItem DiscussionItem(const TDiscussion& Discussion) {
  TShapeItem item;
  // The variables are initialised in order, so maxX and maxY can take their start from minX. The
  // first point replaces all four limits.
  double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
  for (const TMapPoint& g : Discussion.Outline) {
    const TMapPoint2D p = MapOf(g.X, g.Y);
    item.Points.push_back(p);
    minX = std::min(minX, p.X);
    maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  item.Kind = TShapeItem::KindPolyline;
  item.Size = 4.0;
  item.Opacity = 1000;
  item.Visible = item.HasLabel = true;
  item.Color = ColorToTriple(DiscussionColor(Discussion.Concern));
  item.Description = Discussion.Text;
  item.Label.Text = "Mesoscale Discussion\r\nConcerning " + Discussion.Concern;
  // The label goes to the middle of the bounding box: outline points from 10 to 30 give 10 + 20 /
  // 2 = 20. With no outline the limits still hold their extreme start values, so the position is
  // left alone.
  if (!item.Points.empty()) {
    item.Label.X = minX + (maxX - minX) / 2;
    item.Label.Y = minY + (maxY - minY) / 2;
  }
  item.Label.Color = ColorToD3DColor(0xFFFFFF, 255);
  item.Label.BoxColor = ColorToD3DColor(0, 255);
  item.Label.Boxed = true;  // drawn with its black shadow
  item.Label.MaxScale = 2.0;
  item.Label.FontIndex = SevereLinks.DiscussionLabelFont;
  return item;
}

// ---- Local storm reports --------------------------------------------------------------------

void RequestLocalStormReports(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  DownloadFile(Item.URL, Item.CacheFile, true, SevereCategory, LocalStormReportsItem, Call.Visible,
               {}, false);
}

void BuildLocalStormReports(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  // The archive is unpacked into a folder of its own, and BuildLocalStormReportsLayer must be
  // given the same one to find the shapefile and its table.
  const std::string folder = Folder(Item.CacheFile) + "lsr/";
  UnpackDownload(Item.CacheFile, folder, "*", true);
  BuildLocalStormReportsLayer(layer, folder, LsrFilterOf(Item), NowUTC());
  PresentProductLayer(Item, Call);
}

TShapeObject LsrObject(const TLocalStormReport& Report, const SHPObject& Shape) {
  TShapeItem item;
  item.Kind = TShapeItem::KindSprites;
  // Reads the first vertex without a check, so the caller must pass a shape with at least one.
  item.Points = {MapOf(Shape.padfX[0], Shape.padfY[0])};
  item.Size = 1.0;
  item.Opacity = 900;
  item.Visible = item.HasLabel = true;
  const std::string icon = LsrIconName(Report.Letter, Report.TypeText);
  // A report with an icon is drawn in white and its label has no text. One without an icon uses
  // the plain marker and shows its type letter. If the LsrSprite link is not set, the sprite index
  // is -1.
  if (!icon.empty()) {
    item.SpriteIndex = SevereLinks.LsrSprite ? SevereLinks.LsrSprite(icon) : -1;
    item.Color = MakeColorTriple(255, 255, 255);
  } else {
    item.SpriteIndex = SevereLinks.PlainMarkerSprite;
    item.Color = MakeColorTriple(204, 204, 0);
    item.Label.Text = Report.Letter;
  }
  // The label sits at the middle of the shape's bounding box, found in degrees and then converted
  // to map coordinates. For a single point this is the point itself.
  const TMapPoint2D centre = MapOf(Shape.dfXMin + (Shape.dfXMax - Shape.dfXMin) / 2,
                                   Shape.dfYMin + (Shape.dfYMax - Shape.dfYMin) / 2);
  item.Label.X = centre.X;
  item.Label.Y = centre.Y;
  item.Label.Color = ColorToD3DColor(0xFFFFFF, 255);
  item.Label.BoxColor = ColorToD3DColor(0, 255);
  item.Label.Boxed = true;  // drawn with its black shadow
  item.Label.Style = 1;
  item.Label.MaxScale = 2.0;
  item.Label.FontIndex = SevereLinks.LsrLabelFont;
  item.Label.HoverEnabled = true;
  item.Label.HoverText = LsrHoverText(Report);
  return {std::move(item)};
}

// ---- Storm attributes -----------------------------------------------------------------------

void RequestStormAttributes(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TFileDownloadRequestArray requests;
  // CacheFile serves as a folder prefix here, and the build passes it on as the folder. The last
  // file in the list carries the build, so a new extension must go in before the loop ends.
  for (const char* extension : {".dbf", ".shp", ".shx"}) {
    TFileDownloadRequest& request = requests.emplace_back();
    request.URL = Item.URL + extension;
    request.LocalFile = Item.CacheFile + "sa" + extension;
    request.Visible = Call.Visible;
  }
  requests.back().Category = SevereCategory;
  requests.back().Item = StormAttributesItem;
  DownloadFiles(requests, true);
}

// The cells of the downloaded shapefile; none when either converter fails, which fails the
// build and gives up the downloaded files. The converters write their outputs into the cache
// folder.
std::vector<TStormAttribute> LoadStormAttributes(const std::string& Folder, TProductCall& Call) {
  const std::string shapes = RunShapeConverter(Folder + "sa.shp", Folder + "sa.bshp");
  const std::string table = RunTableConverter(Folder + "sa.dbf", Folder + "sa.bdbf");
  // Both converters have run by now, but the second result is not examined if the first is
  // unusable. The shapes and the table are needed together, so one failure gives an empty list.
  if (!ConversionUsable(shapes, Call, {Folder + "sa.shp", Folder + "sa.shx", Folder + "sa.dbf"}) ||
      !ConversionUsable(table, Call, {Folder + "sa.dbf", Folder + "sa.shp", Folder + "sa.shx"}))
    return {};
  return ParseStormAttributes(shapes, table);
}

// The map point under the pointer, as the cones take it.
TMapPoint PointerOnMap() {
  const TMapPoint world = ScreenToMap(FrameState.CursorPos.X, FrameState.CursorPos.Y, 0, false);
  // ScreenToMap's Y is negated here, so the cones must be given this point and not its direct
  // result.
  return {world.X, -world.Y, 0};
}

void BuildStormAttributes(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  std::vector<TStormAttribute> cells = LoadStormAttributes(Item.CacheFile, Call);
  // The cells stand where the service placed them now; from here on they move with time.
  const TDateTime placed = NowUTC();
  for (TStormAttribute& cell : cells)
    cell.MovedAt = placed;
  // The shapes are made from the cells before the cells are moved into the shared state, since the
  // local list must not be read after that.
  std::vector<TShapeObject> objects = StormCellObjects(cells, SevereLinks.CellStyle);
  // Cells and shapes are replaced under one lock, so that a frame does not draw the new cells with
  // the old shapes.
  LockRendering();
  StormCellsState.StormAttributes = std::move(cells);
  layer.EditObjects() = std::move(objects);
  UnlockRendering();
  // Looks the layer up on each call: the layer may be cleared while the item stays.
  Item.SettingsProc = [&Item] {
    TMapShapeLayer* shown = ItemShapeLayer(Item);
    if (!shown)
      return;
    FilterSmallStorms(*shown, SevereSettingOn(Item, "Filter out very small storms"));
    RenderProductFrame();
  };
  // Both callbacks take the pointer position and the time again on each call, so the cones follow
  // the current moment. They refer to the layer that stores them and so do not outlive it.
  layer.PreDraw = [&layer] { AnimateStormCellCones(layer, PointerOnMap(), NowLocal()); };
  layer.Animating = [&layer] { return StormConeLabelStale(layer, PointerOnMap(), NowLocal()); };
  UpdateStormAttributeShapes(layer, true, SevereLinks.ConeLabelFont);
  ResolveStormAttributeOverlaps(layer);
  if (SevereLinks.StormAttributesBuilt)
    SevereLinks.StormAttributesBuilt();
  layer.Fade = 1000;
  PresentProductLayer(Item, Call);
}

}  // namespace

void InstallSevereProducts(TSevereProductLinks NewLinks) {
  // The links are stored before the branches are registered, so a request or build started through
  // a branch finds them set.
  SevereLinks = std::move(NewLinks);
  ResetStormReportMarkers();
  RegisterProductBranch(SevereCategory, StormAttributesItem,
                        {RequestStormAttributes, BuildStormAttributes});
  RegisterProductBranch(SevereCategory, StormReportsItem, {RequestStormReports, BuildStormReports});
  RegisterProductBranch(SevereCategory, OutlooksItem, {RequestOutlook, BuildOutlook});
  RegisterProductBranch(SevereCategory, DiscussionsItem, {RequestDiscussions, BuildDiscussions});
  RegisterProductBranch(SevereCategory, LocalStormReportsItem,
                        {RequestLocalStormReports, BuildLocalStormReports});
}

void BuildStormReportsLayer(TMapShapeLayer& Layer, const TWeatherProductCategoryItem& Item,
                            int Size) {
  // Makes one item for each stored report, in the same order, which StyleReportMarkers relies on
  // to pair them. StormReports must therefore be filled before this is called.
  TShapeObject object(SevereProductsState.StormReports.size());
  for (TShapeItem& item : object) {
    item.Kind = TShapeItem::KindTriangleStrip;
    item.Opacity = 1000;
  }
  LockRendering();
  Layer.EditObjects() = {std::move(object)};
  // Styling happens under the same lock as the replacement, so no frame can draw items that have
  // no colour or corners yet.
  StyleReportMarkers(Layer, Item, Size);
  UnlockRendering();
}

void UpdateStormReportMarkers(TMapShapeLayer& Layer, const TWeatherProductCategoryItem& Item) {
  // An exact comparison is enough here, because the stored value is a plain copy of the map scale.
  // While the scale stays the same, a frame costs no more than this test.
  if (MapView.MapScale == SevereProductsState.StormReportMarkerScale)
    return;
  SevereProductsState.StormReportMarkerScale = MapView.MapScale;
  StyleReportMarkers(Layer, Item, StormReportSettingsOf(Item).Size);
}

void ResetStormReportMarkers() {
  // NaN is unequal to every number, so the comparison in UpdateStormReportMarkers fails on the
  // next frame and the markers are restyled even if the scale has not changed.
  SevereProductsState.StormReportMarkerScale = std::numeric_limits<double>::quiet_NaN();
  MarkFrameDirty();  // the restyle happens in the next frame's pre-draw
}

TStormReportSettings StormReportSettingsOf(const TWeatherProductCategoryItem& Item) {
  // A size of 40 becomes 25, 0 becomes 1, and text that is no number becomes 6.
  return {std::clamp(IntSetting(Item, "Size", 6), 1, 25), SevereSettingOn(Item, "Show Hail"),
          SevereSettingOn(Item, "Show Wind"), SevereSettingOn(Item, "Show Tornado")};
}

void BuildConvectiveOutlookLayer(TWeatherProductCategoryItem& Item) {
  TMapShapeLayer* layer = ItemShapeLayer(Item);
  // An item without a layer is left as it is; this function does not create one.
  if (!layer)
    return;
  LockRendering();
  layer->EditObjects().clear();
  TOutlookBuild build{*layer};
  // The categorical setting wins over the period. Otherwise period 0 draws the sections named by
  // the chosen hazard mode, and any other period draws the first section, if there is one.
  if (SevereSettingOn(Item, "Categorical")) {
    BuildOutlookCategory(build, SevereProductsState.ConvectiveOutlook.Categorical);
  } else if (IntSetting(Item, "Outlook Period", 0) == 0) {
    // Clamped because it indexes a table of three names: a setting of 7 becomes 2 and selects
    // "WIND".
    const int mode = std::clamp(IntSetting(Item, "Probablistic Mode", 0), 0, 2);
    for (const TConvectiveOutlookCategory& section : SevereProductsState.ConvectiveOutlook.Sections)
      if (Trim(section.Name) == ProbabilisticModes[mode])
        BuildOutlookCategory(build, section);
  } else if (!SevereProductsState.ConvectiveOutlook.Sections.empty()) {
    BuildOutlookCategory(build, SevereProductsState.ConvectiveOutlook.Sections.front());
  }
  UnlockRendering();
}

TColorTriple OutlookLabelColor(const std::string& Label) {
  // Labels must match exactly, and percentages are listed in the form OutlookLabel produces, so
  // "0.30" finds its red as "30%". A label that is not listed is drawn in black.
  static const std::array<std::pair<const char*, TColorTriple>, 14> colours{{
      {"TSTM", MakeColorTriple(180, 127, 0)},
      {"5%", MakeColorTriple(180, 127, 0)},
      {"SLGT", MakeColorTriple(0, 139, 0)},
      {"2%", MakeColorTriple(0, 205, 49)},
      {"15%", MakeColorTriple(16, 78, 139)},
      {"25%", MakeColorTriple(255, 85, 0)},
      {"45%", MakeColorTriple(255, 0, 255)},
      {"MDT", MakeColorTriple(255, 0, 0)},
      {"30%", MakeColorTriple(255, 0, 0)},
      {"35%", MakeColorTriple(255, 0, 127)},
      {"10%", MakeColorTriple(139, 71, 38)},
      {"HIGH", MakeColorTriple(255, 0, 255)},
      {"SIGN", MakeColorTriple(0, 178, 238)},
      {"60%", MakeColorTriple(255, 255, 255)},
  }};
  for (const auto& [label, colour] : colours)
    if (Label == label)
      return colour;
  return MakeColorTriple(0, 0, 0);
}

TColor DiscussionColor(const std::string& Concern) {
  static const std::array<std::pair<const char*, TColor>, 4> colours{{
      {"SEVERE", 0x0000FF},
      {"TORNADO", 0xFF00FF},
      {"HEAVY RAINFALL", 0x008000},
      {"WINTER", 0x808000},
  }};
  // The words are searched for inside the text and the first row that matches wins, so the order
  // matters: a concern naming both "SEVERE" and "TORNADO" gets the first colour.
  for (const auto& [word, colour] : colours)
    if (Concern.find(word) != std::string::npos)
      return colour;
  return 0xE6D8AD;
}

// Uses up the page files: each one is deleted after reading, whether or not it parsed, so a second
// call finds nothing and empties the layer. Reading stops at the first missing number. A page that
// does not parse is skipped and the next one is still read.
void BuildDiscussionsLayer(TMapShapeLayer& Layer, const std::string& Folder) {
  TShapeObject object;
  std::error_code error;
  for (std::size_t n = 0; n < MaxDiscussionPages; ++n) {
    const std::string page = DiscussionPage(Folder, n);
    if (!fs::is_regular_file(page, error))
      break;
    if (const std::optional<TDiscussion> discussion = ParseDiscussionPage(ReadTextFile(page)))
      object.push_back(DiscussionItem(*discussion));
    fs::remove(page, error);
  }
  LockRendering();
  Layer.EditObjects() = {std::move(object)};
  UnlockRendering();
}

std::string LsrIconName(const std::string& Letter, const std::string& TypeText) {
  static const std::array<std::pair<const char*, const char*>, 17> icons{{
      {"5", "FreezingRain"},
      {"8", "FireIcon"},
      {"A", "WindS"},
      {"C", "FunnelCloud"},
      {"D", "TstormWind"},
      {"G", "TstormWind"},
      {"M", "TstormWind"},
      {"E", "Flood"},
      {"F", "Flood"},
      {"H", "Hail"},
      {"N", "Wind"},
      {"O", "Wind"},
      {"R", "HeavyRain"},
      {"s", "Sleet"},
      {"T", "Tornado"},
      {"Z", "Blizzard"},
      {"L", "Lightning"},
  }};
  // Snow is handled apart because its icon also depends on the type text. Letters are compared
  // with their case, so "S" is snow while "s" in the table is sleet.
  if (Letter == "S")
    return TypeText == "HEAVY SNOW" ? "HeavySnow" : "Snow";
  for (const auto& [letter, icon] : icons)
    if (Letter == letter)
      return icon;
  return {};
}

TLsrFilter LsrFilterOf(const TWeatherProductCategoryItem& Item) {
  TLsrFilter filter;
  // A setting of 48 becomes 24 and 0 becomes 1. A missing setting gives the full 24 hours.
  filter.Hours = std::clamp(IntSetting(Item, "hoursFilter", 24), 1, 24);
  filter.UseMagnitude = SevereSettingOn(Item, "useMagFilter");
  TryStrToFloat(Trim(SevereSetting(Item, "magFilter")), filter.Magnitude);
  filter.UseTypes = SevereSettingOn(Item, "useFilter");
  // Empty parts are dropped, so "T,,H" gives the two types "T" and "H", and an empty setting gives
  // none.
  for (const std::string& letter : Explode(",", Trim(SevereSetting(Item, "filterType"))))
    if (!letter.empty())
      filter.Types.push_back(letter);
  return filter;
}

void BuildLocalStormReportsLayer(TMapShapeLayer& Layer, const std::string& Folder,
                                 const TLsrFilter& Filter, TDateTime NowUtc) {
  // Stays empty if a file is missing or cannot be opened, and the layer is then emptied below
  // instead of keeping old reports.
  std::vector<TShapeObject> objects;
  const std::string shp = Folder + "lsr_24hour.shp", dbf = Folder + "lsr_24hour.dbf";
  std::error_code error;
  if (fs::is_regular_file(shp, error) && fs::is_regular_file(dbf, error)) {
    // The smart pointers close both files on every way out of this block, also when an exception
    // is thrown. The deleters are not called for a null handle.
    const std::unique_ptr<SHPInfo, decltype(&SHPClose)> shapes(SHPOpen(shp.c_str(), "rb"),
                                                               SHPClose);
    const std::unique_ptr<DBFInfo, decltype(&DBFClose)> table(DBFOpen(dbf.c_str(), "rb"), DBFClose);
    if (shapes && table) {
      int count = 0;
      SHPGetInfo(shapes.get(), &count, nullptr, nullptr, nullptr);
      // Shapes and table rows belong together by index, so just the indices present in both files
      // are read.
      count = std::min(count, DBFGetRecordCount(table.get()));
      const int fieldCount = DBFGetFieldCount(table.get());
      for (int i = 0; i < count; ++i) {
        std::vector<std::string> fields;
        for (int f = 0; f < fieldCount && f < 9; ++f) {
          const char* value = DBFReadStringAttribute(table.get(), i, f);
          // A null attribute becomes an empty string, which keeps the later fields at their own
          // positions.
          fields.emplace_back(value ? value : "");
        }
        const std::optional<TLocalStormReport> report = LocalStormReportOf(fields);
        if (!report || !LsrShown(*report, Filter, NowUtc))
          continue;
        const std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)> shape(
            SHPReadObject(shapes.get(), i), SHPDestroyObject);
        if (!shape || shape->nVertices < 1)
          continue;
        // The object keeps the index of its record in the file. If records 0 and 3 are shown, the
        // list has four objects and those at 1 and 2 are empty. Records left out after the last
        // one shown add nothing.
        objects.resize(std::size_t(i) + 1);
        objects[std::size_t(i)] = LsrObject(*report, *shape);
      }
    }
  }
  LockRendering();
  Layer.CullPoints = true;
  Layer.EditObjects() = std::move(objects);
  UnlockRendering();
}

void UpdateStormCellShapes(bool BuildCones) {
  // Does nothing while the storm attributes have no layer, so it can be called before they are
  // loaded or after they are cleared.
  if (TMapShapeLayer* layer = SevereLayer(StormAttributesItem))
    UpdateStormAttributeShapes(*layer, BuildCones, SevereLinks.ConeLabelFont);
}

void ResolveStormCellOverlaps() {
  if (TMapShapeLayer* layer = SevereLayer(StormAttributesItem))
    ResolveStormAttributeOverlaps(*layer);
}

}  // namespace sq
