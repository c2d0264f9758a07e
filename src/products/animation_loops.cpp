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

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string FourDigitTime(int minutes) { return TwoDigits(minutes / 60) + TwoDigits(minutes % 60); }

TDateTime AddMinutes(TDateTime time, long long minutes) {
  return time + double(minutes) / MinutesPerDay;
}

// Minutes since midnight of a time, and the time rounded down to a multiple of Step minutes.
int MinuteOfDay(TDateTime time) {
  const TCivilTime t = DecodeCivilTime(time);
  return t.Hour * 60 + t.Minute;
}

TDateTime RoundDown(TDateTime time, int step) {
  const TCivilTime t = DecodeCivilTime(time);
  return EncodeCivilTime(t.Year, t.Month, t.Day, t.Hour, t.Minute - t.Minute % step);
}

std::string DatePath(TDateTime time) {
  const TCivilTime t = DecodeCivilTime(time);
  return std::to_string(t.Year) + "/" + TwoDigits(t.Month) + "/" + TwoDigits(t.Day);
}

std::string DateDigits(TDateTime time) {
  const TCivilTime t = DecodeCivilTime(time);
  return std::to_string(t.Year) + TwoDigits(t.Month) + TwoDigits(t.Day);
}

// ---- Settings -------------------------------------------------------------------------------

TProductHost& Host() { return *InstalledProductHost(); }

std::string Setting(int item, const char* name) {
  return Host().GetLayerSetting(AnimationLoopCategory, item, name);
}

int IntegerSetting(int item, const char* name, int fallback) {
  int value = 0;
  return TryStrToInt(Trim(Setting(item, name)), value) ? value : fallback;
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
TDateTime StartDay(const std::string& text) {
  try {
    return EncodeCivilTime(DateFieldOf(2, text), DateFieldOf(0, text), DateFieldOf(1, text), 0, 0);
  } catch (const EConvertError&) {
    return 0;
  }
}

TLoopSettings ReadLoopSettings(int item) {
  TLoopSettings s;
  s.FrameCount = std::clamp(IntegerSetting(item, "Frame Count", 0), 0, MaxLoopFrames);
  s.FrameInterval = std::max(IntegerSetting(item, "Frame Interval", 1), 1);
  s.BaseFrameInterval = std::max(IntegerSetting(item, "Base Frame Interval", 5), 1);
  s.StartTime = std::max(IntegerSetting(item, "Start Time", 0), 0);
  s.StartDate = StartDay(Setting(item, "Start Date"));
  s.Latest = Setting(item, "Loop Latest Frames") != "0";
  return s;
}

// ---- Request phase, archive loops -----------------------------------------------------------

TLoopFrame ArchiveFrame(int item, const TLoopSettings& s, int k, TDateTime nowUtc) {
  const bool fixed = !s.Latest;
  const int index = fixed ? s.FrameCount - k - 1 : k;
  if (item == RadarArchiveLoop)
    return RadarArchiveFrame(fixed, index, s.FrameInterval, s.StartDate, s.StartTime, nowUtc);
  if (item <= 3)
    return SatelliteArchiveFrame(item - 1, fixed, index, s.FrameInterval, s.StartDate, s.StartTime,
                                 nowUtc);
  if (item == SurfaceAnalysisLoop)
    return {AnalysisLoopPath(k), 0};
  return {std::string("/data/gis/images/4326/USCOMP/") + MosaicPrefixes[item - FirstMosaicLoop] +
              std::to_string(k) + ".png",
          0};
}

std::string ArchiveService(int item) { return item == SurfaceAnalysisLoop ? "wpc" : "gis"; }

std::string FrameFile(const TWeatherProductCategoryItem& entry, int k, const char* extension) {
  return LoopFolder(entry) + std::to_string(k) + extension;
}

// The frame times of the last request, kept for the build that follows it.
std::array<std::vector<TDateTime>, 9> PendingFrameTimes;

// A latest-frames loop records where it starts, for the loop settings window.
void RecordLatestStart(int item, const TLoopSettings& s) {
  const TDateTime start = AddMinutes(NowLocal(), -(long long)s.FrameCount * s.FrameInterval);
  Host().SetLayerSetting(AnimationLoopCategory, item, "Start Date", FormatDateTime(start));
  Host().SetLayerSetting(AnimationLoopCategory, item, "Start Time",
                         std::to_string(MinuteOfDay(start) / s.BaseFrameInterval));
}

// The batch of one loop's frames; the last request carries the build, which runs even when that
// frame fails, as long as an earlier one arrived.
void RequestFrames(TFileDownloadRequestArray requests, int item) {
  if (requests.empty())
    return;
  requests.back().Category = AnimationLoopCategory;
  requests.back().Item = item;
  requests.back().BuildAfterFailure = true;
  DownloadFiles(requests, true);
}

void RequestArchiveLoop(TWeatherProductCategoryItem& entry, TProductCall& call) {
  const int item = ProductAssemblyState.ProductItem;
  TLoopSettings s = ReadLoopSettings(item);
  if (!s.Latest && std::filesystem::is_regular_file(LoopMarkerFile(entry))) {
    Host().LoadProduct(AnimationLoopCategory, item, true, ProductAssemblyState.ProductVisible);
    call.SkipFinishingSteps = true;
    return;
  }
  // No frame of an earlier batch may stand in for one that fails this time.
  RecreateFolder(LoopFolder(entry));
  if (s.Latest)
    RecordLatestStart(item, s);
  const TDateTime now = NowUTC();
  TFileDownloadRequestArray requests;
  std::vector<TDateTime> times;
  for (int k = 0; k < s.FrameCount; ++k) {
    const TLoopFrame frame = ArchiveFrame(item, s, k, now);
    TFileDownloadRequest request;
    request.URL = ServiceUrl(ArchiveService(item), frame.Path);
    request.LocalFile = FrameFile(entry, k, ".png");
    request.Visible = ProductAssemblyState.ProductVisible;
    requests.push_back(std::move(request));
    times.push_back(frame.Time);
  }
  PendingFrameTimes[std::size_t(item)] = std::move(times);
  RequestFrames(std::move(requests), item);
}

// ---- Request phase, local radar loop --------------------------------------------------------

int SettingInRange(int item, const char* name, int count) {
  const int value = IntegerSetting(item, name, 0);
  return value >= 0 && value < count ? value : 0;
}

void RequestLocalRadarLoop(TWeatherProductCategoryItem& entry, TProductCall&) {
  const int product = SettingInRange(LocalRadarLoop, "prodIdx", 7);
  const int siteIndex = SettingInRange(LocalRadarLoop, "tagIdx", RadarSiteCount);
  const std::string code = RadarProductCode(product);
  const std::string site = MapDataState.RadarSites[std::size_t(siteIndex)].SiteId.substr(1);
  const std::string folder = LoopFolder(entry);
  RecreateFolder(folder);
  const std::string base = "/ridge/RadarImg/" + code + "/" + site + "/";
  DownloadFile(ServiceUrl("radar", base), folder + "index.html", false, -1, -1, false, {}, false);
  std::vector<std::string> names =
      LocalRadarFrameNames(ReadTextFile(folder + "index.html"), site, code);
  Host().SetLayerSetting(AnimationLoopCategory, LocalRadarLoop, "Max Frame Count",
                         std::to_string(names.size()));
  // The newest frames, at most as many as the loop shows.
  const auto wanted = std::size_t(
      std::clamp(IntegerSetting(LocalRadarLoop, "Frame Count", MaxLoopFrames), 1, MaxLoopFrames));
  if (names.size() > wanted)
    names.erase(names.begin(), names.end() - std::ptrdiff_t(wanted));
  TFileDownloadRequestArray requests;
  std::vector<TDateTime> times(names.size());
  for (std::size_t n = 0; n < names.size(); ++n) {
    TFileDownloadRequest request;
    request.URL = ServiceUrl("radar", base + names[n]);
    request.LocalFile = FrameFile(entry, int(n), ".gif");
    requests.push_back(std::move(request));
    times[names.size() - 1 - n] = LocalRadarFrameTime(names[n]);  // the last listed is frame 0
  }
  PendingFrameTimes[LocalRadarLoop] = std::move(times);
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
std::vector<TDateTime> ArchiveFrameTimes(int item, const TLoopSettings& s) {
  if (s.Latest)
    return PendingFrameTimes[std::size_t(item)];
  std::vector<TDateTime> times;
  for (int k = 0; k < s.FrameCount; ++k)
    times.push_back(ArchiveFrame(item, s, k, 0).Time);
  return times;
}

// ---- Build phase ----------------------------------------------------------------------------

// Reads frames 0 .. count - 1 in order and hands each to Give; a frame that cannot be read
// repeats the frame before it (the newest frames, before any was read, the first one read).
// Only one frame is held at a time, and Give is first called once a frame has been read, so a
// loop of which no frame can be read raises before anything was emitted.
template <typename Frame, typename Read, typename Give>
void ForEachFrame(int count, Read read, Give give) {
  std::optional<Frame> last;
  int waiting = 0;
  for (int k = 0; k < count; ++k) {
    try {
      Frame frame = read(k);
      for (; waiting > 0; --waiting)
        give(frame);
      give(frame);
      last = std::move(frame);
    } catch (const std::exception&) {
      if (last)
        give(*last);
      else
        ++waiting;
    }
  }
  if (!last)
    throw EInOutError("No frame of the loop could be read");
}

// The layer's animation is replaced; its place on the layer stays, so the loop strip's row and
// every loop linked to it follow the new one. A layer that had none gets its row.
void InstallAnimation(TLayerAnimationOwner& layer, std::unique_ptr<TMapLayerAnimation> animation) {
  const bool hadRow = layer.Animation != nullptr;
  layer.SetAnimation(std::move(animation));
  layer.Animation->Start();
  if (!hadRow)
    Host().AddLoopAnimation(&layer.Animation);
}

std::unique_ptr<TMapLayerAnimation> NewAnimation(int frames, int item, TLoopTiming timing) {
  auto animation = std::make_unique<TMapLayerAnimation>(std::uint32_t(std::max(frames, 0)),
                                                        Setting(item, "Loop Name"));
  animation->Continuous = timing.Continuous;
  animation->SetFrameDelay(std::uint32_t(timing.FrameDelay));
  animation->SetDwell(std::uint32_t(timing.Dwell));
  return animation;
}

// Valid-time linking works in minutes: a loop's start is its oldest frame time less one spacing.
void SetTimeBaseFromFrames(TMapLayerAnimation& animation, const std::vector<TDateTime>& times) {
  if (times.size() < 2 || std::find(times.begin(), times.end(), 0.0) != times.end())
    return;
  const auto spacing = std::llround((times[0] - times[1]) * MinutesPerDay);
  if (spacing <= 0)
    return;
  const TDateTime start = AddMinutes(times.back(), -spacing);
  const TCivilTime t = DecodeCivilTime(start);
  animation.SetTimeBase(std::uint32_t(t.Year), std::uint32_t(t.Month), std::uint32_t(t.Day),
                        std::uint32_t(t.Hour * 60 + t.Minute), 1, std::uint32_t(spacing));
}

TImageAnimatedRasterLayer& LoopRasterLayer(TWeatherProductCategoryItem& entry, TProductCall& call,
                                           std::uint32_t width, std::uint32_t height,
                                           TTextureFilter filter) {
  call.NewLayer = entry.Layer == nullptr;
  if (call.NewLayer)
    entry.Layer = std::make_unique<TImageAnimatedRasterLayer>(filter, filter, width, height);
  auto& layer = dynamic_cast<TImageAnimatedRasterLayer&>(*entry.Layer);
  layer.TextureWidth = width;
  layer.TextureHeight = height;
  layer.MinFilter = layer.MagFilter = filter;
  layer.CatalogueItem = {AnimationLoopCategory, ProductAssemblyState.ProductItem};
  return layer;
}

// Appends each frame as the layer's next texture tile, dropping the image once converted.
void AppendFrame(TImageAnimatedRasterLayer& layer, const QImage& frame) {
  const std::size_t k = layer.Texture ? layer.Texture->Tiles.size() : 0;
  layer.Frames.assign(k + 1, QImage());
  layer.Frames[k] = frame;
  layer.LoadFrame(k);
  layer.Frames.clear();
}

void SetFrameTimes(TMapAnimatedRasterLayer& layer, std::vector<TDateTime> times,
                   std::size_t count) {
  times.resize(count, 0.0);
  layer.TimeStamped = !times.empty() && std::find(times.begin(), times.end(), 0.0) == times.end();
  layer.FrameTimes = layer.TimeStamped ? std::move(times) : std::vector<TDateTime>{};
  if (layer.TimeStamped)
    layer.DataTime = layer.FrameTimes.front();
}

bool FileExists(const std::string& file) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(file, ignored);
}

// Reads and converts the frames of a raster loop; Prepare makes the layer ready once the first
// frame has been read, so a loop of which nothing can be read keeps its previous layer.
template <typename Read, typename Prepare>
void LoadRasterFrames(int count, Read read, Prepare prepare) {
  TImageAnimatedRasterLayer* layer = nullptr;
  ForEachFrame<QImage>(count, read, [&](const QImage& frame) {
    if (!layer) {
      layer = &prepare();
      layer->RecreateTexture();
    }
    AppendFrame(*layer, frame);
  });
}

void BuildArchiveLoop(TWeatherProductCategoryItem& entry, TProductCall& call) {
  const int item = ProductAssemblyState.ProductItem;
  const TLoopSettings s = ReadLoopSettings(item);
  const bool radar = item == RadarArchiveLoop;
  const int width = radar && s.FrameCount < 16 ? 2048 : 1024;
  const int height = radar ? width / 2 : 1024;
  const auto read = [&](int k) {
    const std::string file = FrameFile(entry, k, ".png");
    if (item >= 1 && item <= 3)
      return LoadTiffImage(file);  // at its own size
    QImage image;
    LoadPngImage(file, image, true, width, height);
    return image;
  };
  const auto prepare = [&]() -> TImageAnimatedRasterLayer& {
    TImageAnimatedRasterLayer& layer = LoopRasterLayer(
        entry, call, std::uint32_t(width), std::uint32_t(height), TTextureFilter::Linear);
    ApplyContourSettings(entry);
    ApplyPaletteSettings(entry, entry, TTextureFilter::Linear,
                         BuiltInPalette("Simple Reflectivity 2"), false, false, call);
    return layer;
  };
  LoadRasterFrames(s.FrameCount, read, prepare);
  auto& layer = dynamic_cast<TImageAnimatedRasterLayer&>(*entry.Layer);
  call.NewLayer = true;  // every build shows the loop and fades it in
  if (!s.Latest)
    WriteTextFile(LoopMarkerFile(entry), "");
  SetFrameTimes(layer, ArchiveFrameTimes(item, s), std::size_t(s.FrameCount));
  if (!layer.Palette.Entries.empty())
    layer.SetPaletteLegend();
  SetGeographicExtents(layer, -126, 50, -66, 24);
  auto animation = NewAnimation(s.FrameCount, item, {100, 300, true});
  SetTimeBaseFromFrames(*animation, layer.FrameTimes);
  InstallAnimation(layer, std::move(animation));
  PresentProductLayer(entry, call);
}

void BuildAnalysisLoop(TWeatherProductCategoryItem& entry, TProductCall& call) {
  const TLoopSettings s = ReadLoopSettings(SurfaceAnalysisLoop);
  const auto& fontOf = ImageProductLinks().PressureLabelFont;
  const int font = fontOf ? fontOf() : 0;
  std::vector<std::vector<TShapeObject>> frames;
  ForEachFrame<std::vector<TShapeObject>>(
      s.FrameCount,
      [&](int k) {
        const std::string file = FrameFile(entry, k, ".png");
        if (!FileExists(file))
          throw EInOutError("Frame " + std::to_string(k) + " is missing");
        return SurfaceAnalysisObjects(ParseSurfaceAnalysis(ReadTextFile(file)), font, true);
      },
      [&](const std::vector<TShapeObject>& frame) { frames.push_back(frame); });
  TMapAnimatedShapeLayer& layer = ProductLayer<TMapAnimatedShapeLayer>(entry, call);
  call.NewLayer = true;
  if (!s.Latest)
    WriteTextFile(LoopMarkerFile(entry), "");
  layer.Objects.clear();
  // Playback draws entry Length - 1 - index: frame 0, the newest, is the last entry.
  layer.Frames.assign(frames.rbegin(), frames.rend());
  layer.PreDraw = [&layer, placedAt = 0.0]() mutable {
    if (std::exchange(placedAt, RenderState.MapScale) == RenderState.MapScale)
      return;
    for (auto& frame : layer.Frames)
      PlaceAnalysisSymbols(frame, RenderState.MapScale);
  };
  InstallAnimation(layer, NewAnimation(s.FrameCount, SurfaceAnalysisLoop, {125, 0, false}));
  PresentProductLayer(entry, call);
}

// The loop takes the display settings of its radar product: every setting from
// "enchancementMode" on.
void CopyRadarDisplaySettings(int product) {
  const TWeatherProductCategoryItem* radar = Host().CatalogueItem(LocalRadarCategory, product);
  if (!radar)
    return;
  const auto from =
      std::find_if(radar->Settings.begin(), radar->Settings.end(),
                   [](const TLayerDefinition& d) { return d.Name == "enchancementMode"; });
  for (auto d = from; d != radar->Settings.end(); ++d)
    Host().SetLayerSetting(AnimationLoopCategory, LocalRadarLoop, d->Name, d->Value);
}

const TColorPalette* LocalLoopPalette(int product) {
  switch (product) {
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

void BuildLocalRadarLoop(TWeatherProductCategoryItem& entry, TProductCall& call) {
  const std::string folder = LoopFolder(entry);
  const std::vector<TDateTime> times = PendingFrameTimes[LocalRadarLoop];
  const int count = int(times.size());
  const TWorldFile world = TWorldFile::CreateFromFile(folder + "wf.gfw");
  const int product = SettingInRange(LocalRadarLoop, "prodIdx", 7);
  const auto prepare = [&]() -> TImageAnimatedRasterLayer& {
    TImageAnimatedRasterLayer& layer =
        LoopRasterLayer(entry, call, 512, 512, ChooseTextureFilter(1));
    ApplyContourSettings(entry);
    CopyRadarDisplaySettings(product);
    ApplyPaletteSettings(entry, entry, ChooseTextureFilter(1), LocalLoopPalette(product), false,
                         false, call);
    return layer;
  };
  // The last file listed on the page is frame 0.
  LoadRasterFrames(
      count, [&](int k) { return LoadGifImage(FrameFile(entry, count - k - 1, ".gif")); }, prepare);
  auto& layer = dynamic_cast<TImageAnimatedRasterLayer&>(*entry.Layer);
  SetFrameTimes(layer, times, std::size_t(count));
  if (!layer.Palette.Entries.empty())
    layer.SetPaletteLegend();
  const double west = double(world.OriginX), north = double(world.OriginY);
  SetGeographicExtents(layer, west, north, west + LocalRadarFrameWidth * double(world.PixelWidth),
                       north + LocalRadarFrameHeight * double(world.PixelHeight));
  auto animation = NewAnimation(count, LocalRadarLoop, {40, 300, true});
  SetTimeBaseFromFrames(*animation, layer.FrameTimes);
  InstallAnimation(layer, std::move(animation));
  PresentProductLayer(entry, call);
}

bool IsFrameNameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool Digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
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
                   [](char c) { return IsFrameNameCharacter(c) || c == '.'; }))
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
