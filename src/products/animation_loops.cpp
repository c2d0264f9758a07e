#include "products/animation_loops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "engine/map_texture.h"
#include "engine/raster_layers.h"
#include "engine/render.h"
#include "foundations/coordinates.h"
#include "foundations/path_checks.h"
#include "foundations/numbers.h"
#include "net/services.h"
#include "products/data.h"
#include "products/display_settings.h"
#include "products/feed_times.h"
#include "products/image_products.h"
#include "products/product_assembly.h"
#include "products/radar_products.h"
#include "products/surface_analysis.h"

namespace sq {

TAnimationLoopsState AnimationLoopsState;

void ResetAnimationLoopsState() { AnimationLoopsState = {}; }

namespace {

constexpr int MinutesPerDay = 1440;
constexpr const char* SatelliteChannels[] = {"ir", "vis", "wv"};
constexpr const char* MosaicPrefixes[] = {"n1p_", "ntp_", "net_"};
constexpr int FirstMosaicLoop = 5;
constexpr int LocalRadarFrameWidth = 600, LocalRadarFrameHeight = 550;

struct TLoopTiming {
  int FrameDelay;
  int Dwell;
  bool Continuous;
};

// ---- Times and paths ------------------------------------------------------------------------

std::string FourDigitTime(int Minutes) { return TwoDigits(Minutes / 60) + TwoDigits(Minutes % 60); }

TDateTime AddMinutes(TDateTime Time, long long Minutes) {
  return Time + double(Minutes) / MinutesPerDay;
}

// Minutes since midnight of a time, and the time rounded down to a multiple of Step minutes.
int MinuteOfDay(TDateTime Time) {
  const TCivilTime t = DecodeCivilTime(Time);
  return t.Hour * 60 + t.Minute;
}

TDateTime RoundDown(TDateTime Time, int Step) {
  const TCivilTime t = DecodeCivilTime(Time);
  return EncodeCivilTime(t.Year, t.Month, t.Day, t.Hour, t.Minute - t.Minute % Step);
}

std::string DatePath(TDateTime Time) {
  const TCivilTime t = DecodeCivilTime(Time);
  return std::to_string(t.Year) + "/" + TwoDigits(t.Month) + "/" + TwoDigits(t.Day);
}

std::string DateDigits(TDateTime Time) {
  const TCivilTime t = DecodeCivilTime(Time);
  return std::to_string(t.Year) + TwoDigits(t.Month) + TwoDigits(t.Day);
}

// ---- Settings -------------------------------------------------------------------------------

TProductHost& Host() { return *InstalledProductHost(); }

std::string Setting(int Item, const char* Name) {
  return Host().GetLayerSetting(AnimationLoopCategory, Item, Name);
}

int IntegerSetting(int Item, const char* Name, int Fallback) {
  int value = 0;
  return TryStrToInt(Trim(Setting(Item, Name)), value) ? value : Fallback;
}

struct TLoopSettings {
  int FrameCount = 0;
  int FrameInterval = 1;
  int BaseFrameInterval = 5;
  int StartTime = 0;
  TDateTime StartDate = 0;
  bool Latest = true;
};

// The day of "Start Date" ("M/d/yyyy", perhaps followed by a time); 0 when it names none.
TDateTime StartDay(const std::string& Text) {
  try {
    return EncodeCivilTime(DateFieldOf(2, Text), DateFieldOf(0, Text), DateFieldOf(1, Text), 0, 0);
  } catch (const EConvertError&) {
    return 0;
  }
}

TLoopSettings ReadLoopSettings(int Item) {
  TLoopSettings s;
  s.FrameCount = std::clamp(IntegerSetting(Item, "Frame Count", 0), 0, MaxLoopFrames);
  s.FrameInterval = std::max(IntegerSetting(Item, "Frame Interval", 1), 1);
  s.BaseFrameInterval = std::max(IntegerSetting(Item, "Base Frame Interval", 5), 1);
  s.StartTime = std::max(IntegerSetting(Item, "Start Time", 0), 0);
  s.StartDate = StartDay(Setting(Item, "Start Date"));
  s.Latest = Setting(Item, "Loop Latest Frames") != "0";
  return s;
}

// ---- Request phase, archive loops -----------------------------------------------------------

TLoopFrame ArchiveFrame(int Item, const TLoopSettings& S, int K, TDateTime NowUtc) {
  const bool fixed = !S.Latest;
  const int index = fixed ? S.FrameCount - K - 1 : K;
  if (Item == RadarArchiveLoop)
    return RadarArchiveFrame(fixed, index, S.FrameInterval, S.StartDate, S.StartTime, NowUtc);
  if (Item <= 3)
    return SatelliteArchiveFrame(Item - 1, fixed, index, S.FrameInterval, S.StartDate, S.StartTime,
                                 NowUtc);
  if (Item == SurfaceAnalysisLoop)
    return {AnalysisLoopPath(K), 0};
  return {std::string("/data/gis/images/4326/USCOMP/") + MosaicPrefixes[Item - FirstMosaicLoop] +
              std::to_string(K) + ".png",
          0};
}

std::string ArchiveService(int Item) { return Item == SurfaceAnalysisLoop ? "wpc" : "gis"; }

std::string FrameFile(const TWeatherProductCategoryItem& Entry, int K, const char* Extension) {
  return LoopFolder(Entry) + std::to_string(K) + Extension;
}

// A latest-frames loop records where it starts, for the loop settings window.
void RecordLatestStart(int Item, const TLoopSettings& S) {
  const TDateTime start = AddMinutes(NowLocal(), -(long long)S.FrameCount * S.FrameInterval);
  Host().SetLayerSetting(AnimationLoopCategory, Item, "Start Date", FormatDateTime(start));
  Host().SetLayerSetting(AnimationLoopCategory, Item, "Start Time",
                         std::to_string(MinuteOfDay(start) / S.BaseFrameInterval));
}

// The batch of one loop's frames; the last request carries the build, which runs even when that
// frame fails, as long as an earlier one arrived.
void RequestFrames(TFileDownloadRequestArray Requests, int Item) {
  if (Requests.empty())
    return;
  Requests.back().Category = AnimationLoopCategory;
  Requests.back().Item = Item;
  Requests.back().BuildAfterFailure = true;
  DownloadFiles(Requests, true);
}

void RequestArchiveLoop(TWeatherProductCategoryItem& Entry, TProductCall& Call) {
  const int item = ProductAssemblyState.ProductItem;
  TLoopSettings s = ReadLoopSettings(item);
  if (!s.Latest && FileExists(LoopMarkerFile(Entry))) {
    Host().LoadProduct(AnimationLoopCategory, item, true, ProductAssemblyState.ProductVisible);
    Call.SkipFinishingSteps = true;
    return;
  }
  // No frame of an earlier batch may stand in for one that fails this time.
  RecreateFolder(LoopFolder(Entry));
  if (s.Latest)
    RecordLatestStart(item, s);
  const TDateTime now = NowUTC();
  TFileDownloadRequestArray requests;
  std::vector<TDateTime> times;
  for (int k = 0; k < s.FrameCount; ++k) {
    const TLoopFrame frame = ArchiveFrame(item, s, k, now);
    TFileDownloadRequest request;
    request.URL = ServiceUrl(ArchiveService(item), frame.Path);
    request.LocalFile = FrameFile(Entry, k, ".png");
    request.Visible = ProductAssemblyState.ProductVisible;
    requests.push_back(std::move(request));
    times.push_back(frame.Time);
  }
  AnimationLoopsState.PendingFrameTimes[std::size_t(item)] = std::move(times);
  RequestFrames(std::move(requests), item);
}

// ---- Request phase, local radar loop --------------------------------------------------------

int SettingInRange(int Item, const char* Name, int Count) {
  const int value = IntegerSetting(Item, Name, 0);
  return value >= 0 && value < Count ? value : 0;
}

// The radar product the local loop shows: any product of the radar image service, including
// those without a local-radar item of their own.
int LoopRadarProduct() { return SettingInRange(LocalRadarLoop, "prodIdx", RadarProductCodeCount); }

void RequestLocalRadarLoop(TWeatherProductCategoryItem& Entry, TProductCall&) {
  const int product = LoopRadarProduct();
  const int siteIndex = SettingInRange(LocalRadarLoop, "tagIdx", RadarSiteCount);
  const std::string code = RadarProductCode(product);
  const std::string site = MapDataState.RadarSites[std::size_t(siteIndex)].SiteId.substr(1);
  const std::string folder = LoopFolder(Entry);
  RecreateFolder(folder);
  const std::string base = "/ridge/RadarImg/" + code + "/" + site + "/";
  DownloadFile(ServiceUrl("radar", base), folder + "index.html", false, -1, -1, false, {}, false);
  std::vector<std::string> names =
      LocalRadarFrameNames(ReadTextFile(folder + "index.html"), site, code);
  // Every frame listed is fetched (the newest MaxLoopFrames of a longer list), and the loop
  // shows them all.
  if (names.size() > std::size_t(MaxLoopFrames))
    names.erase(names.begin(), names.end() - MaxLoopFrames);
  for (const char* key : {"Max Frame Count", "Frame Count"})
    Host().SetLayerSetting(AnimationLoopCategory, LocalRadarLoop, key,
                           std::to_string(names.size()));
  TFileDownloadRequestArray requests;
  std::vector<TDateTime> times(names.size());
  for (std::size_t n = 0; n < names.size(); ++n) {
    TFileDownloadRequest request;
    request.URL = ServiceUrl("radar", base + names[n]);
    request.LocalFile = FrameFile(Entry, int(n), ".gif");
    requests.push_back(std::move(request));
    times[names.size() - 1 - n] = LocalRadarFrameTime(names[n]);  // the last listed is frame 0
  }
  AnimationLoopsState.PendingFrameTimes[LocalRadarLoop] = std::move(times);
  TFileDownloadRequest world;
  world.URL = ServiceUrl("radar", "/ridge/RadarImg/" + code + "/" + site + "_" + code + "_0.gfw");
  world.LocalFile = folder + "wf.gfw";
  world.Category = AnimationLoopCategory;
  world.Item = LocalRadarLoop;
  world.Visible = ProductAssemblyState.ProductVisible;
  requests.push_back(std::move(world));
  DownloadFiles(requests, true);
}

// The times of a loop's frames: a fixed start's follow from its settings (its frames may come
// from the disk, with no request in this run), the latest frames' from their request.
std::vector<TDateTime> ArchiveFrameTimes(int Item, const TLoopSettings& S) {
  if (S.Latest)
    return AnimationLoopsState.PendingFrameTimes[std::size_t(Item)];
  std::vector<TDateTime> times;
  for (int k = 0; k < S.FrameCount; ++k)
    times.push_back(ArchiveFrame(Item, S, k, 0).Time);
  return times;
}

// ---- Build phase ----------------------------------------------------------------------------

// Reads frames 0 .. count - 1 in order and hands each to Give; a frame that cannot be read
// repeats the frame before it (the newest frames, before any was read, the first one read).
// Only one frame is held at a time, and Give is first called once a frame has been read, so a
// loop of which no frame can be read raises before anything was emitted.
template <typename Frame, typename ReadFn, typename GiveFn>
void ForEachFrame(int Count, ReadFn Read, GiveFn Give) {
  std::optional<Frame> last;
  int waiting = 0;
  for (int k = 0; k < Count; ++k) {
    try {
      Frame frame = Read(k);
      for (; waiting > 0; --waiting)
        Give(frame);
      Give(frame);
      last = std::move(frame);
    } catch (const std::exception&) {
      if (last)
        Give(*last);
      else
        ++waiting;
    }
  }
  if (!last)
    throw EInOutError("No frame of the loop could be read");
}

// The layer's animation is replaced; its place on the layer stays, so the loop strip's row and
// every loop linked to it follow the new one. A layer that had none gets its row.
void InstallAnimation(TLayerAnimationOwner& Layer, std::unique_ptr<TMapLayerAnimation> Animation) {
  const bool hadRow = Layer.Animation != nullptr;
  Layer.SetAnimation(std::move(Animation));
  Layer.Animation->Start();
  if (!hadRow)
    Host().AddLoopAnimation(&Layer.Animation);
}

std::unique_ptr<TMapLayerAnimation> NewAnimation(int Frames, int Item, TLoopTiming Timing) {
  auto animation = std::make_unique<TMapLayerAnimation>(std::uint32_t(std::max(Frames, 0)),
                                                        Setting(Item, "Loop Name"));
  animation->Continuous = Timing.Continuous;
  animation->SetFrameDelay(std::uint32_t(Timing.FrameDelay));
  animation->SetDwell(std::uint32_t(Timing.Dwell));
  return animation;
}

// Valid-time linking works in minutes: a loop's start is its oldest frame time less one spacing.
void SetTimeBaseFromFrames(TMapLayerAnimation& Animation, const std::vector<TDateTime>& Times) {
  if (Times.size() < 2 || std::find(Times.begin(), Times.end(), 0.0) != Times.end())
    return;
  const auto spacing = std::llround((Times[0] - Times[1]) * MinutesPerDay);
  if (spacing <= 0)
    return;
  const TDateTime start = AddMinutes(Times.back(), -spacing);
  const TCivilTime t = DecodeCivilTime(start);
  Animation.SetTimeBase(std::uint32_t(t.Year), std::uint32_t(t.Month), std::uint32_t(t.Day),
                        std::uint32_t(t.Hour * 60 + t.Minute), 1, std::uint32_t(spacing));
}

// A rebuilt loop is a new layer: the old one leaves the legend and the loop strip and is freed
// with its animation and textures; the new one takes its slot on the map and gets a new row.
template <typename Layer>
Layer& FreshLoopLayer(TWeatherProductCategoryItem& Entry, TProductCall& Call,
                      std::shared_ptr<Layer> Fresh) {
  if (Entry.Layer) {
    Host().RemoveLayerLegend(*Entry.Layer);
    if (TLayerAnimationOwner* owner = Entry.Layer->AnimationOwner(); owner && owner->Animation)
      Host().RemoveLoopAnimation(&owner->Animation);
  }
  Layer& layer = *Fresh;
  if (WeatherMap)
    WeatherMap->ReplaceLayer(Entry.MapSlot, Fresh);
  Entry.Layer = std::move(Fresh);
  Call.NewLayer = true;
  return layer;
}

// The layer of a raster loop: a new one for the archive loops (Rebuild), else the item's own,
// made when it has none.
TImageAnimatedRasterLayer& LoopRasterLayer(TWeatherProductCategoryItem& Entry, TProductCall& Call,
                                           std::uint32_t Width, std::uint32_t Height,
                                           TTextureFilter Filter, bool Rebuild) {
  Call.NewLayer = Entry.Layer == nullptr;
  if (Rebuild || Call.NewLayer)
    FreshLoopLayer(Entry, Call,
                   std::make_shared<TImageAnimatedRasterLayer>(Filter, Filter, Width, Height));
  auto& layer = LayerAs<TImageAnimatedRasterLayer>(*Entry.Layer);
  layer.TextureWidth = Width;
  layer.TextureHeight = Height;
  layer.MinFilter = layer.MagFilter = Filter;
  layer.CatalogueItem = {AnimationLoopCategory, ProductAssemblyState.ProductItem};
  return layer;
}

// Contour line width of the loops' frames.
constexpr double kLoopContourLineWidth = 0.15;

// Appends each frame as the layer's next texture tile, dropping the image once converted.
void AppendFrame(TImageAnimatedRasterLayer& Layer, const QImage& Frame) {
  const std::size_t k = Layer.Texture ? Layer.Texture->Tiles.size() : 0;
  Layer.Frames.assign(k + 1, QImage());
  Layer.Frames[k] = Frame;
  Layer.LoadFrame(k, kLoopContourLineWidth);
  Layer.Frames.clear();
}

void SetFrameTimes(TMapAnimatedRasterLayer& Layer, std::vector<TDateTime> Times,
                   std::size_t Count) {
  Times.resize(Count, 0.0);
  Layer.TimeStamped = !Times.empty() && std::find(Times.begin(), Times.end(), 0.0) == Times.end();
  Layer.FrameTimes = Layer.TimeStamped ? std::move(Times) : std::vector<TDateTime>{};
  if (Layer.TimeStamped)
    Layer.DataTime = Layer.FrameTimes.front();
}

// Reads and converts the frames of a raster loop; Prepare makes the layer ready once the first
// frame has been read, so a loop of which nothing can be read keeps its previous layer.
template <typename ReadFn, typename PrepareFn>
void LoadRasterFrames(int Count, ReadFn Read, PrepareFn Prepare) {
  TImageAnimatedRasterLayer* layer = nullptr;
  ForEachFrame<QImage>(Count, Read, [&](const QImage& Frame) {
    if (!layer) {
      layer = &Prepare();
      layer->RecreateTexture();
    }
    AppendFrame(*layer, Frame);
  });
}

void BuildArchiveLoop(TWeatherProductCategoryItem& Entry, TProductCall& call) {
  const int item = ProductAssemblyState.ProductItem;
  const TLoopSettings s = ReadLoopSettings(item);
  const bool radar = item == RadarArchiveLoop;
  const int width = radar && s.FrameCount < 16 ? 2048 : 1024;
  const int height = radar ? width / 2 : 1024;
  const auto read = [&](int K) {
    const std::string file = FrameFile(Entry, K, ".png");
    if (item >= 1 && item <= 3)
      return LoadTiffImage(file);  // at its own size
    QImage image;
    LoadPngImage(file, image, true, width, height);
    return image;
  };
  const auto prepare = [&]() -> TImageAnimatedRasterLayer& {
    TImageAnimatedRasterLayer& layer = LoopRasterLayer(
        Entry, call, std::uint32_t(width), std::uint32_t(height), TTextureFilter::Linear, true);
    ApplyContourSettings(Entry);
    ApplyPaletteSettings(Entry, Entry, TTextureFilter::Linear,
                         BuiltInPalette("Simple Reflectivity 2"), false, false, call);
    return layer;
  };
  LoadRasterFrames(s.FrameCount, read, prepare);
  auto& layer = LayerAs<TImageAnimatedRasterLayer>(*Entry.Layer);
  if (!s.Latest)
    WriteTextFile(LoopMarkerFile(Entry), "");
  SetFrameTimes(layer, ArchiveFrameTimes(item, s), std::size_t(s.FrameCount));
  if (!layer.Palette.Entries.empty())
    layer.SetPaletteLegend();
  SetGeographicExtents(layer, -126, 50, -66, 24);
  auto animation = NewAnimation(s.FrameCount, item, {100, 300, true});
  SetTimeBaseFromFrames(*animation, layer.FrameTimes);
  InstallAnimation(layer, std::move(animation));
  PresentProductLayer(Entry, call);
}

void BuildAnalysisLoop(TWeatherProductCategoryItem& Entry, TProductCall& Call) {
  const TLoopSettings s = ReadLoopSettings(SurfaceAnalysisLoop);
  std::vector<std::vector<TShapeObject>> frames;
  ForEachFrame<std::vector<TShapeObject>>(
      s.FrameCount,
      [&](int K) {
        const std::string file = FrameFile(Entry, K, ".png");
        if (!FileExists(file))
          throw EInOutError("Frame " + std::to_string(K) + " is missing");
        return SurfaceAnalysisObjects(ParseSurfaceAnalysis(ReadTextFile(file)), true);
      },
      [&](const std::vector<TShapeObject>& Frame) { frames.push_back(Frame); });
  TMapAnimatedShapeLayer& layer =
      FreshLoopLayer(Entry, Call, std::make_shared<TMapAnimatedShapeLayer>());
  if (!s.Latest)
    WriteTextFile(LoopMarkerFile(Entry), "");
  // Playback draws entry Length - 1 - index: frame 0, the newest, is the last entry.
  layer.EditFrames().assign(frames.rbegin(), frames.rend());
  InstallAnimation(layer, NewAnimation(s.FrameCount, SurfaceAnalysisLoop, {125, 0, false}));
  PresentProductLayer(Entry, Call);
}

// The loop takes the display settings of its radar product: the radar item's settings from
// "enchancementMode" on replace the loop's own from there on, so that a setting the radar item
// has and the loop lacks (a further chroma key) comes along, and one the radar item lacks goes.
void CopyRadarDisplaySettings(TWeatherProductCategoryItem& Loop, int Product) {
  const TWeatherProductCategoryItem* radar = Host().CatalogueItem(LocalRadarCategory, Product);
  if (!radar)
    return;
  const auto isMode = [](const TLayerDefinition& D) { return D.Name == "enchancementMode"; };
  const auto from = std::find_if(radar->Settings.begin(), radar->Settings.end(), isMode);
  if (from == radar->Settings.end())
    return;
  Loop.Settings.erase(std::find_if(Loop.Settings.begin(), Loop.Settings.end(), isMode),
                      Loop.Settings.end());
  Loop.Settings.insert(Loop.Settings.end(), from, radar->Settings.end());
}

const TColorPalette* LocalLoopPalette(int Product) {
  switch (Product) {
    case 0:
    case 1:
    case 2: return BuiltInPalette("Simple Reflectivity");
    case 5: return BuiltInPalette("Simple One Hour Precipitation");
    case 6: return BuiltInPalette("Simple Storm Total Precipitation");
    case 7: return BuiltInPalette("Simple Vertically Integrated Liquid");
    case 8: return BuiltInPalette("Echo Tops");
    default: return nullptr;
  }
}

void BuildLocalRadarLoop(TWeatherProductCategoryItem& Entry, TProductCall& call) {
  const std::string folder = LoopFolder(Entry);
  const int count = std::clamp(IntegerSetting(LocalRadarLoop, "Frame Count", 0), 0, MaxLoopFrames);
  std::vector<TDateTime> times = AnimationLoopsState.PendingFrameTimes[LocalRadarLoop];
  times.resize(std::size_t(count), 0.0);
  const TWorldFile world = TWorldFile::CreateFromFile(folder + "wf.gfw");
  const int product = LoopRadarProduct();
  const auto prepare = [&]() -> TImageAnimatedRasterLayer& {
    TImageAnimatedRasterLayer& layer =
        LoopRasterLayer(Entry, call, 512, 512, ChooseTextureFilter(1), false);
    ApplyContourSettings(Entry);
    CopyRadarDisplaySettings(Entry, product);
    ApplyPaletteSettings(Entry, Entry, ChooseTextureFilter(1), LocalLoopPalette(product), false,
                         false, call);
    return layer;
  };
  // The last file listed on the page is frame 0.
  LoadRasterFrames(
      count, [&](int K) { return LoadGifImage(FrameFile(Entry, count - K - 1, ".gif")); }, prepare);
  auto& layer = LayerAs<TImageAnimatedRasterLayer>(*Entry.Layer);
  SetFrameTimes(layer, times, std::size_t(count));
  if (!layer.Palette.Entries.empty())
    layer.SetPaletteLegend();
  const double west = double(world.OriginX), north = double(world.OriginY);
  SetGeographicExtents(layer, west, north, west + LocalRadarFrameWidth * double(world.PixelWidth),
                       north + LocalRadarFrameHeight * double(world.PixelHeight));
  auto animation = NewAnimation(count, LocalRadarLoop, {40, 300, true});
  SetTimeBaseFromFrames(*animation, layer.FrameTimes);
  InstallAnimation(layer, std::move(animation));
  PresentProductLayer(Entry, call);
}

bool IsFrameNameCharacter(char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}

bool Digits(std::string_view Text) {
  return !Text.empty() &&
         std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
}

}  // namespace

std::string SatelliteArchiveTime(int Slot) {
  const int slot = ((Slot % 48) + 48) % 48;
  return FourDigitTime(slot * 30 + 15);
}

std::string RadarArchiveTime(int Slot) {
  const int slot = ((Slot % 288) + 288) % 288;
  return FourDigitTime(slot * 5);
}

TLoopFrame SatelliteArchiveFrame(int Channel, bool Fixed, int FrameIndex, int Step, TDateTime Date,
                                 int StartSlot, TDateTime NowUtc) {
  const TDateTime slotStart =
      Fixed ? AddMinutes(Date, (long long)StartSlot * 30 + (long long)FrameIndex * 30 * Step)
            : AddMinutes(RoundDown(NowUtc, 30), -(long long)(FrameIndex + 2) * 30 * Step);
  const int slot = MinuteOfDay(slotStart) / 30;
  const std::string channel = SatelliteChannels[std::clamp(Channel, 0, 2)];
  return {"/archive/data/" + DatePath(slotStart) + "/GIS/sat/conus_goes_" + channel + "4km_" +
              SatelliteArchiveTime(slot) + ".tif",
          AddMinutes(slotStart, 15)};
}

TLoopFrame RadarArchiveFrame(bool Fixed, int FrameIndex, int Step, TDateTime Date, int StartSlot,
                             TDateTime NowUtc) {
  const TDateTime time =
      Fixed ? AddMinutes(Date, (long long)StartSlot * 5 + (long long)FrameIndex * 5 * Step)
            : AddMinutes(RoundDown(NowUtc, 5), -(long long)FrameIndex * 5 * Step);
  return {"/archive/data/" + DatePath(time) + "/GIS/uscomp/n0r_" + DateDigits(time) +
              RadarArchiveTime(MinuteOfDay(time) / 5) + ".png",
          time};
}

std::string AnalysisLoopPath(int Frame) {
  return "/discussions/codsus" + TwoDigits(Frame * 3) + "_hr";
}

std::vector<std::string> LocalRadarFrameNames(std::string_view Page, const std::string& Site,
                                              const std::string& Code) {
  std::vector<std::string> names;
  const std::string start = "\"" + Site;
  for (std::size_t at = Page.find(start); at != std::string_view::npos;
       at = Page.find(start, at + 1)) {
    const std::size_t end = Page.find('"', at + 1);
    if (end == std::string_view::npos)
      break;
    const std::string name(Page.substr(at + 1, end - at - 1));
    if (LocalRadarFrameTime(name) > 0 && name.size() == Site.size() + 19 + Code.size() &&
        name.compare(Site.size() + 14, std::string::npos, "_" + Code + ".gif") == 0)
      names.push_back(name);
  }
  return names;
}

TDateTime LocalRadarFrameTime(const std::string& Name) {
  // site _ yyyymmdd _ hhmm _ code .gif
  const std::size_t first = Name.find('_');
  if (first == std::string::npos || Name.size() < first + 15 || Name[first + 9] != '_' ||
      !std::all_of(Name.begin(), Name.end(),
                   [](char C) { return IsFrameNameCharacter(C) || C == '.'; }))
    return 0;
  const std::string_view date(Name.data() + first + 1, 8), time(Name.data() + first + 10, 4);
  if (!Digits(date) || !Digits(time) || Name.find("..") != std::string::npos)
    return 0;
  try {
    return EncodeCivilTime(
        std::stoi(std::string(date.substr(0, 4))), std::stoi(std::string(date.substr(4, 2))),
        std::stoi(std::string(date.substr(6, 2))), std::stoi(std::string(time.substr(0, 2))),
        std::stoi(std::string(time.substr(2, 2))));
  } catch (const EConvertError&) {
    return 0;
  }
}

std::string LoopFolder(const TWeatherProductCategoryItem& Item) { return Item.CacheFile; }

std::string LoopMarkerFile(const TWeatherProductCategoryItem& Item) {
  return LoopFolder(Item) + "du";
}

void RegisterAnimationLoops() {
  for (int item = 0; item < LocalRadarLoop; ++item)
    RegisterProductBranch(
        AnimationLoopCategory, item,
        {RequestArchiveLoop, item == SurfaceAnalysisLoop ? BuildAnalysisLoop : BuildArchiveLoop});
  RegisterProductBranch(AnimationLoopCategory, LocalRadarLoop,
                        {RequestLocalRadarLoop, BuildLocalRadarLoop});
}

}  // namespace sq
