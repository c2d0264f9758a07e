/*
 * Fetches radar pictures and turns them into raster layers on the map, and reads a status page
 * into the up flags of the radar sites. Each product has a request function that queues downloads
 * and a build function that loads the saved files, applies palette and filter settings, and places
 * the image. For local radar the set of marked sites is copied out of the shared request marks and
 * travels with the download, so the build loops over the sites that its own request asked for.
 * RadarProductsState keeps a second copy for builds started in another way.
 */
#include "products/radar_products.h"

#include <any>
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "foundations/globals.h"
#include "products/data.h"
#include "products/display_settings.h"
#include "products/product_assembly.h"

namespace sq {

TRadarProductsState RadarProductsState;

void ResetRadarProductsState() { RadarProductsState = {}; }

namespace {

constexpr int NationalCategory = 0;
constexpr int LocalCategory = 1;
constexpr int LocalProducts = 7;
// The position is the product number, so the order must stay in step with the palette names in
// ProductDataPalette. The last two codes have no branch registered here, because LocalProducts
// stops at 7.
constexpr std::array<const char*, RadarProductCodeCount> ProductCodes{
    "N0R", "NCR", "N0Z", "N0S", "N0V", "N1P", "NTP", "NVL", "NET"};

// The mosaic's fixed box, upper left and lower right.
constexpr double MosaicWest = -127.62037552387542, MosaicNorth = 50.406626367301044;
constexpr double MosaicEast = -66.517937877, MosaicSouth = 21.652538063;

// The built-in palette that the display settings take as the remapping palette of product p.
const TColorPalette* ProductDataPalette(int Product) {
  static constexpr std::array<const char*, LocalProducts> Names{"Simple Reflectivity",
                                                                "Simple Reflectivity",
                                                                "Simple Reflectivity",
                                                                nullptr,
                                                                nullptr,
                                                                "Simple One Hour Precipitation",
                                                                "Simple Storm Total Precipitation"};
  // Products 3 and 4 hold a null name and so return null, as does a number outside 0 to 6. The
  // null test must come before the BuiltInPalette call, which is given the name itself.
  if (Product < 0 || Product >= LocalProducts || !Names[std::size_t(Product)])
    return nullptr;
  return BuiltInPalette(Names[std::size_t(Product)]);
}

TTextureFilter LayerFilter(const TImageRasterLayer& Layer) { return Layer.Smoother.Filter; }

void RequestNationalRadar(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  DownloadFile(Item.URL, Item.CacheFile + ".gif", true, NationalCategory, 0, Call.Visible, {},
               false);
}

void BuildNationalRadar(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  // The image is loaded before the layer is asked for, so if loading throws, ProductLayer has not
  // been called and the layer on the map is untouched.
  QImage image = LoadGifImage(Item.CacheFile + ".gif");
  TImageRasterLayer& layer = ProductLayer<TImageRasterLayer>(Item, Call);
  ApplyContourSettings(Item);
  layer.SourceBitmap = std::move(image);
  ApplyPaletteSettings(Item, Item, ChooseTextureFilter(0), ProductDataPalette(0), false, false,
                       Call);
  layer.SetPaletteLegend();
  ConvertAndUpload(layer, LayerFilter(layer), LayerFilter(layer));
  SetGeographicExtents(layer, MosaicWest, MosaicNorth, MosaicEast, MosaicSouth);
  PresentProductLayer(Item, Call);
}

// "TLX" of "KTLX".
std::string SiteName3(int Site) {
  // SiteId must hold at least one character: substr(1) throws std::out_of_range on an empty
  // string.
  return MapDataState.RadarSites[std::size_t(Site)].SiteId.substr(1);
}

// Gives -1 for a missing setting, for text that is no number and for a number outside the site
// table, so a caller needs just one test before using the result as an index.
int CurrentSite(const TWeatherProductCategoryItem& Item) {
  int site = -1;
  return TryStrToInt(ItemSetting(Item, "tagIdx"), site) && site >= 0 && site < RadarSiteCount ? site
                                                                                              : -1;
}

using TSiteMarks = std::array<bool, RadarSiteCount>;

// The sites a local-radar request asked for, carried by its download to the build it starts: a
// second request of the product (another site chosen before the first site's files arrived)
// must not change what the first download is built as.
struct TRequestedSites {
  int Product = 0;
  TSiteMarks Sites{};
};

// The sites this build of the product loads: those its own request asked for; the product's row
// of the assembly's copy when the build was not started by a local-radar download.
TSiteMarks SitesToBuild(int Product) {
  // The pointer form of any_cast gives null when nothing was handed over or when the data is of
  // another type. The product is compared as well, so marks carried for one product are not used
  // to build another.
  const auto* requested = std::any_cast<TRequestedSites>(&HandedOverBuildData());
  if (requested && requested->Product == Product)
    return requested->Sites;
  return RadarProductsState.LocalRadarLoadSites[std::size_t(Product)];
}

// Addresses and local files of every marked site of the product.
void AddressMarkedSites(const TWeatherProductCategoryItem& Item, int Product,
                        const TSiteMarks& Sites) {
  // With site KTLX and product 0, the address becomes Item.URL + "TLX_N0R_0.gif" and the local
  // file Item.CacheFile + "TLX_N0R.gif". The request and the build both call this, so the entries
  // name the right files even when the build was not started by a request.
  TLocalRadarEntries& entries = *ImageProductLinks().LocalRadarItems;
  for (int t = 0; t < RadarSiteCount; ++t) {
    if (!Sites[std::size_t(t)])
      continue;
    const std::string name = SiteName3(t) + "_" + RadarProductCode(Product);
    TWeatherProductCategoryItem& site = entries[std::size_t(Product)][std::size_t(t)];
    site.URL = Item.URL + name + "_0.gif";
    site.CacheFile = Item.CacheFile + name + ".gif";
  }
}

void RequestLocalRadar(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const TImageProductLinks& links = ImageProductLinks();
  const int product = Call.Item;
  const int current = CurrentSite(Item);
  // A plain request marks the site chosen in the settings. A batch load relies on the marks
  // already set, and NoSiteChosen leaves them as they are too.
  if (!Call.NoSiteChosen && !*links.LocalRadarBatchLoad && current >= 0)
    (*links.LocalRadarRequests)[std::size_t(product)][std::size_t(current)] = true;
  // The marks are copied before the end of this function clears the originals. The reference taken
  // next points into this copy, so the clearing does not change it.
  RadarProductsState.LocalRadarLoadSites = *links.LocalRadarRequests;
  const TSiteMarks& sites = RadarProductsState.LocalRadarLoadSites[std::size_t(product)];
  AddressMarkedSites(Item, product, sites);
  TFileDownloadRequestArray requests;
  for (int t = 0; t < RadarSiteCount; ++t) {
    if (!sites[std::size_t(t)])
      continue;
    TWeatherProductCategoryItem& site =
        (*links.LocalRadarItems)[std::size_t(product)][std::size_t(t)];
    if (!site.Layer)
      site.MapSlot = 0;
    const std::string name = SiteName3(t) + "_" + RadarProductCode(product);
    // The world file takes the same base name as the image, with .gfw in place of .gif, because
    // SiteWorldFile finds it at build time by swapping the extension.
    TFileDownloadRequest world;
    world.URL = Item.URL + name + "_0.gfw";
    world.LocalFile = Item.CacheFile + name + ".gfw";
    requests.push_back(world);
    TFileDownloadRequest image;
    image.URL = site.URL;
    image.LocalFile = site.CacheFile;
    image.Visible = Call.Visible;
    requests.push_back(image);
  }
  if (!requests.empty()) {
    // Just the last request names the category and product, so the whole batch is tied to one
    // build and not to one per file. BuildData takes its own copy of the marks, which a later
    // request cannot alter.
    requests.back().Category = LocalCategory;
    requests.back().Item = product;
    requests.back().BuildData = TRequestedSites{product, sites};
    DownloadFiles(requests, true);
  }
  // A batch load uses up its flag and leaves the marks in place. Any other request clears the
  // marks of all products, so the next one starts with none set. This also happens when nothing
  // was marked and no download was queued.
  if (*links.LocalRadarBatchLoad)
    *links.LocalRadarBatchLoad = false;
  else
    for (auto& row : *links.LocalRadarRequests)
      row.fill(false);
}

// The site's world file. One with a line that is no number has shown its message; the layer is
// placed with the values read before that line, and the other sites of the batch still load.
TWorldFile SiteWorldFile(const std::string& ImageFile) {
  return TWorldFile::CreateFromFile(
      std::filesystem::path(ImageFile).replace_extension(".gfw").string());
}

void BuildLocalSite(TWeatherProductCategoryItem& Item, int Product, int T, TProductCall& Call) {
  const TImageProductLinks& links = ImageProductLinks();
  TWeatherProductCategoryItem& site =
      (*links.LocalRadarItems)[std::size_t(Product)][std::size_t(T)];
  // The site number goes into Item's settings before CopyItemSettings is given Item, so the
  // settings it can copy already name site T.
  links.WriteSetting(Item.Settings, "tagIdx", std::to_string(T));
  QImage image = LoadGifImage(site.CacheFile);
  const TWorldFile world = SiteWorldFile(site.CacheFile);
  TImageRasterLayer& layer = ProductLayer<TImageRasterLayer>(site, Call);
  if (Call.NewLayer)
    ApplyContourSettings(site);
  if (links.CopyItemSettings)
    links.CopyItemSettings(Item, site);
  if (Call.NewLayer)
    layer.ZIndex = site.ZIndex;
  // The size must be read before the image is moved into the layer, since the extents below still
  // need it.
  const int width = image.width(), height = image.height();
  layer.SourceBitmap = std::move(image);
  ApplyPaletteSettings(site, Item, ChooseTextureFilter(1), ProductDataPalette(Product), false,
                       false, Call);
  layer.SetPaletteLegend();
  if (Item.Filtering)
    ConvertAndUpload(layer, LayerFilter(layer), LayerFilter(layer));
  else
    ConvertAndUpload(layer, TTextureFilter::Point, TTextureFilter::Linear);
  const double west = double(world.OriginX), north = double(world.OriginY);
  // The lower right corner is the origin plus the image size in pixels times the pixel size. A
  // north-up world file has a negative pixel height: origin 38.0, 550 rows and -0.01 give 38.0 -
  // 5.5 = 32.5 as the southern edge.
  SetGeographicExtents(layer, west, north, west + width * double(world.PixelWidth),
                       north + height * double(world.PixelHeight));
  site.UpdateMinutes = 1.0;
  site.LastTick = TickCount64();
  // A pending refresh puts the saved site number back into the settings, undoing the write at the
  // top of this function, and then clears its flag. A null LocalRadarRefreshProduct matches any
  // product.
  if (links.LocalRadarRefreshPending && *links.LocalRadarRefreshPending &&
      (!links.LocalRadarRefreshProduct || *links.LocalRadarRefreshProduct == Product)) {
    links.WriteSetting(Item.Settings, "tagIdx", std::to_string(*links.LocalRadarRefreshSavedSite));
    *links.LocalRadarRefreshPending = false;
  }
  PresentProductLayer(site, Call);
}

void BuildLocalRadar(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const int product = Call.Item;
  const TSiteMarks sites = SitesToBuild(product);
  AddressMarkedSites(Item, product, sites);
  for (int t = 0; t < RadarSiteCount; ++t)
    if (sites[std::size_t(t)])
      BuildLocalSite(Item, product, t, Call);
}

}  // namespace

std::string RadarProductCode(int Index) {
  return Index >= 0 && Index < int(ProductCodes.size()) ? ProductCodes[std::size_t(Index)] : "";
}

std::vector<std::optional<bool>> RadarSiteStates(std::string_view Page,
                                                 const std::vector<std::string>& SiteIds) {
  // The page names a site's state by the colour of the cell just before its id.
  constexpr std::size_t Window = 50;
  const auto contains = [](std::string_view Text, std::string_view Word) {
    return Text.find(Word) != std::string_view::npos;
  };
  std::vector<std::optional<bool>> states(SiteIds.size());
  for (std::size_t i = 0; i < SiteIds.size(); ++i) {
    const std::size_t at = Page.find(SiteIds[i]);
    // Searching for an empty id succeeds at position 0, so it needs its own test to be left
    // without a state.
    if (at == std::string_view::npos || SiteIds[i].empty())
      continue;
    // For an id found at position 100, end is 101 and start is 51, so the window covers characters
    // 51 to 100, the last being the id's own first letter. An id found near the start of the page
    // gets a shorter window, which keeps the unsigned subtraction from wrapping.
    const std::size_t end = at + 1;
    const std::size_t start = end > Window ? end - Window : 0;
    const std::string_view before = Page.substr(start, end - start);
    if (contains(before, "black"))
      states[i] = true;
    else if (contains(before, "white"))
      states[i] = false;
  }
  return states;
}

void ParseRadarStatusPage(const std::string& FileName) {
  auto& radarSites = MapDataState.RadarSites;
  std::vector<std::string> ids;
  for (const auto& site : radarSites)
    ids.push_back(site.SiteId);
  // The text of the page is a temporary that lives until the end of this statement. That is long
  // enough, because the states returned hold no view into it.
  const std::vector<std::optional<bool>> states = RadarSiteStates(ReadTextFile(FileName), ids);
  for (std::size_t i = 0; i < radarSites.size(); ++i)
    if (states[i])
      radarSites[i].Flag = *states[i];
  const auto& layerOf = ImageProductLinks().RadarSiteLayer;
  TMapShapeLayer* points = layerOf ? layerOf() : nullptr;
  if (!points || points->Objects().empty())
    return;
  TShapeObject& sites = points->EditObjects().front();
  // Points and sites are paired by index, up to the shorter of the two lists. All paired points
  // are recoloured, so a site the page says nothing about shows the flag it had before.
  for (std::size_t i = 0; i < sites.size() && i < radarSites.size(); ++i)
    sites[i].Color = radarSites[i].Flag ? MakeColorTriple(0, 255, 0) : MakeColorTriple(255, 0, 0);
}
void RegisterRadarProducts() {
  RegisterProductBranch(NationalCategory, 0, {RequestNationalRadar, BuildNationalRadar});
  // One pair of functions serves the seven products and tells them apart by Call.Item.
  for (int product = 0; product < LocalProducts; ++product)
    RegisterProductBranch(LocalCategory, product, {RequestLocalRadar, BuildLocalRadar});
}

}  // namespace sq
