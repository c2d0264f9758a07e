#include "mainwindow/map_files.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "foundations/globals.h"
#include "models/program_settings.h"
#include "foundations/record_files.h"
#include "foundations/text_fields.h"

namespace sq {

namespace fs = std::filesystem;

TMapFilesState MapFilesState;

void ResetMapFilesState() { MapFilesState = {}; }

namespace {

constexpr const char* LineBreak = "\r\n";
constexpr double MinMapScale = 0.0003;
constexpr double MaxMapScale = 18;
constexpr int CameraFlightMs = 800;

std::string BlockText(const std::string& Header, const TLayerSettings& Settings) {
  return Header + std::string(LineBreak) + LayerSettingsToText(Settings) + "$";
}

std::string IndexHeader(const char* Kind, int First, int Second) {
  return std::string(Kind) + std::to_string(First) + "-" + std::to_string(Second);
}

// The view lines at the top of a map file.
struct TMapFileView {
  std::optional<TMapPoint> Target;  // map coordinates of a "C" line that reads
  std::optional<double> Zoom;       // a "Z" line that reads
  std::size_t Lines = 0;            // view lines present, read or not
  bool Set = false;                 // the file has two lines or more: the view is set
};

// One product block, its settings already read.
struct TMapFileBlock {
  bool LocalRadar = false;
  int First = 0;   // category, or local-radar product
  int Second = 0;  // item, or radar site
  TLayerSettings Settings;
};

struct TMapFileContents {
  TMapFileView View;
  std::vector<TMapFileBlock> Blocks;
};

class TRefusal : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A refused file's result. The reason quotes the file, whose control bytes are shown escaped:
// a job prints it on the console.
TMapFileResult Refused(const std::exception& Error) {
  return {TMapFileOpen::Refused, EscapeControlBytes(Error.what())};
}

std::optional<TMapPoint> ReadCenterLine(const std::string& Rest) {
  std::vector<std::string> parts = Explode(",", Rest);
  if (parts.size() < 2)
    return std::nullopt;
  try {
    return GeoToMap(StrToFloat(parts[0]), StrToFloat(parts[1]));
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// Reads the view lines (only when the file has two lines or more) and gives the rest of the
// text, each remaining line followed by CR LF.
std::string ReadViewLines(const std::string& Text, TMapFileView& View) {
  std::vector<std::string> lines = Explode(LineBreak, Text);
  if (lines.size() < 2)
    return Text;
  View.Set = true;
  std::size_t index = 0;
  if (lines[index].starts_with('C'))
    View.Target = ReadCenterLine(lines[index++].substr(1));
  if (lines[index].starts_with('Z')) {
    try {
      View.Zoom = std::clamp(StrToFloat(lines[index].substr(1)), MinMapScale, MaxMapScale);
    } catch (const EConvertError&) {
    }
    ++index;
  }
  View.Lines = index;
  std::string rest;
  for (; index < lines.size(); ++index)
    rest += lines[index] + std::string(LineBreak);
  return rest;
}

// The two integers after the kind in a header line ("-R-0-12" gives 0 and 12).
std::optional<std::pair<int, int>> HeaderNumbers(const std::string& Line) {
  std::vector<std::string> pieces = Explode("-", Line);
  if (pieces.size() < 4)
    return std::nullopt;
  try {
    return std::pair{StrToInt(pieces[2]), StrToInt(pieces[3])};
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// The block's settings, completed by the item's defaults for the keys the block lacks.
TLayerSettings BlockSettings(const std::string& Block, const std::string& Header,
                             TCatalogueIndex Item) {
  TLayerSettings settings;
  try {
    LayerSettingsFromText(settings, Block);
  } catch (const EConvertError& error) {
    throw TRefusal("Block " + Header + ": " + error.what());
  }
  AddMissingDefaultSettings(Item, settings);
  return settings;
}

// One block: nothing for a block to pass over; raises TRefusal for one that names what does
// not exist or does not read.
std::optional<TMapFileBlock> ReadBlock(std::string Block, const TCatalogueAccess& Catalogue) {
  // Blocks start right after the "$"; a line break put there by hand is passed over.
  Block.erase(0, Block.find_first_not_of(" \t\r\n"));
  if (Trim(Block).empty())
    return std::nullopt;
  const std::string header = Explode(LineBreak, Block)[0];
  if (header.find('W') != std::string::npos) {
    std::optional<std::pair<int, int>> numbers = HeaderNumbers(header);
    if (!numbers)
      return std::nullopt;
    if (!IsCatalogueItem(Catalogue, {numbers->first, numbers->second}))
      throw TRefusal("Block " + header + " names no catalogue item");
    return TMapFileBlock{false, numbers->first, numbers->second,
                         BlockSettings(Block, header, {numbers->first, numbers->second})};
  }
  if (Block.size() < 2 || Block[1] != 'R')
    return std::nullopt;
  std::optional<std::pair<int, int>> numbers = HeaderNumbers(header);
  if (!numbers)
    throw TRefusal("Block " + header + " does not name a radar product and site");
  auto [product, site] = *numbers;
  int products = std::min(LocalRadarProductRows, Catalogue.ItemCount(LocalRadarCategory));
  if (product < 0 || product >= products || site < 0 || site >= RadarSiteCount)
    throw TRefusal("Block " + header + " names no radar product and site");
  return TMapFileBlock{true, product, site,
                       BlockSettings(Block, header, {LocalRadarCategory, product})};
}

TMapFileContents ReadMapFileText(const std::string& FileText, const TCatalogueAccess& Catalogue) {
  TMapFileContents contents;
  std::string rest = ReadViewLines(Trim(NormalizeLineEnds(FileText)), contents.View);
  // A catalogue item named again is loaded once, at its first block, with its last block's
  // settings: a file naming one layer a thousand times would otherwise start a thousand loads of
  // it and wait for as many. Local-radar blocks only mark their sites for one batch load.
  std::map<std::pair<int, int>, std::size_t> loadedAt;
  for (const std::string& block : Explode("$", rest)) {
    std::optional<TMapFileBlock> read = ReadBlock(block, Catalogue);
    if (!read)
      continue;
    if (!read->LocalRadar) {
      const auto [named, first] =
          loadedAt.try_emplace({read->First, read->Second}, contents.Blocks.size());
      if (!first) {
        contents.Blocks[named->second].Settings = std::move(read->Settings);
        continue;
      }
    }
    contents.Blocks.push_back(std::move(*read));
  }
  return contents;
}

// Moves the view to the file's centre and scale, or where it is for those the file lacks; a
// file of one line leaves it alone.
void ApplyView(const TMapFileView& View, TMapFileHost& Host) {
  if (!View.Set)
    return;
  double zoom = View.Zoom.value_or(Host.MapScale());
  TMapPoint target = View.Target.value_or(TMapPoint{Host.ViewCenterX(), -Host.ViewCenterY(), 0});
  if (ProgramSettings.SmoothCamera)
    Host.QueueCameraFlight(target, CameraFlightMs, target.X != Host.ViewCenterX(), zoom);
  else
    Host.SetView(target.X, -target.Y, zoom);
  if (View.Lines > 0)
    Host.ViewChanged();
}

// Loads every local-radar product with a requested site, each in one call that fetches all its
// requested sites. The request phase of a load clears the batch flag, so it is set again for every
// product: else the next product would take the flag's absence for a single-site load and clear
// the requests of the products after it. Wanted(product, first site) picks the products to load.
void LoadLocalRadarBatches(TMapFileHost& Host,
                           const std::function<bool(int, std::size_t)>& Wanted) {
  for (int product = 0; product < LocalRadarProductRows; ++product) {
    const auto& sites = LocalRadarRequests[std::size_t(product)];
    const auto first = std::find(sites.begin(), sites.end(), true);
    if (first == sites.end() || !Wanted(product, std::size_t(first - sites.begin())))
      continue;
    MapFilesState.LocalRadarBatchLoad = true;
    Host.LoadProduct(LocalRadarCategory, product, false, true);
    ++MapFilesState.JobLayersRequested;
  }
  ClearLocalRadarRequests();
  MapFilesState.LocalRadarBatchLoad = false;
}

void LoadBlocks(const std::vector<TMapFileBlock>& Blocks, TMapFileHost& Host) {
  for (const TMapFileBlock& block : Blocks) {
    if (block.LocalRadar) {
      LocalRadarRequests[std::size_t(block.First)][std::size_t(block.Second)] = true;
      Host.ItemSettings(LocalRadarCategory, block.First) = block.Settings;
    } else {
      Host.ItemSettings(block.First, block.Second) = block.Settings;
      Host.LoadProduct(block.First, block.Second, false, true);
      ++MapFilesState.JobLayersRequested;
    }
  }
  LoadLocalRadarBatches(Host, [](int, std::size_t) { return true; });
}

}  // namespace

std::string MapFileText(TMapFileHost& Host, bool WithView) {
  std::string text;
  if (WithView) {
    // The latitude of the negated world row: right for every georeference of the base map.
    double longitude = double(MapToGeo(Host.ViewCenterX(), 0, false).X);
    double latitude = double(MapToGeo(0, -Host.ViewCenterY(), false).Y);
    text += "C" + FloatToStr(longitude) + "," + FloatToStr(latitude) + std::string(LineBreak);
    text += "Z" + FloatToStr(Host.MapScale()) + std::string(LineBreak);
  }
  for (int category = 0; category < ProductCategoryCount; ++category)
    for (int item = 0; item < Host.ItemCount(category); ++item)
      if (Host.ItemSaved(category, item))
        text += BlockText(IndexHeader("-W-", category, item), Host.ItemSettings(category, item));
  int products = std::min(LocalRadarProductRows, Host.ItemCount(LocalRadarCategory));
  for (int product = 0; product < products; ++product)
    for (int site = 0; site < RadarSiteCount; ++site)
      if (Host.LocalRadarLayerVisible(product, site))
        text += BlockText(IndexHeader("-R-", product, site),
                          Host.ItemSettings(LocalRadarCategory, product));
  return text;
}

void SaveMapFile(const fs::path& FileName, bool WithView, TMapFileHost& Host) {
  ReplaceFile(FileName, MapFileText(Host, WithView));
}

TMapFileResult OpenMapFile(const fs::path& FileName, TMapFileHost& Host) {
  TMapFileContents contents;
  try {
    std::optional<std::string> text = ReadWholeFile(FileName);
    if (!text)
      return {TMapFileOpen::Missing, {}};
    contents = ReadMapFileText(*text, Host);
  } catch (const EInOutError& error) {
    return Refused(error);
  } catch (const TRefusal& error) {
    return Refused(error);
  }
  Host.ClearMap();
  ClearLocalRadarRequests();
  MapFilesState.JobLayersRequested = 0;
  ApplyView(contents.View, Host);
  LoadBlocks(contents.Blocks, Host);
  return {TMapFileOpen::Opened, {}};
}

TMapFileResult RestoreMapState(const std::string& MapText, TMapFileHost& Host) {
  TMapFileContents contents;
  try {
    contents = ReadMapFileText(MapText, Host);
  } catch (const TRefusal& error) {
    return Refused(error);
  }
  MapFilesState.JobLayersRequested = 0;
  ClearLocalRadarRequests();
  for (const TMapFileBlock& block : contents.Blocks) {
    if (block.LocalRadar) {
      LocalRadarRequests[std::size_t(block.First)][std::size_t(block.Second)] = true;
      Host.ItemSettings(LocalRadarCategory, block.First) = block.Settings;
      continue;
    }
    Host.ItemSettings(block.First, block.Second) = block.Settings;
    const TWeatherProductCategoryItem* item = CatalogueItem(block.First, block.Second);
    if (item && item->Layer) {
      if (item->SettingsProc)
        item->SettingsProc();
    } else {
      Host.LoadProduct(block.First, block.Second, false, true);
      ++MapFilesState.JobLayersRequested;
    }
  }
  LoadLocalRadarBatches(Host, [&Host](int Product, std::size_t Site) {
    const bool shown = LocalRadarItems[std::size_t(Product)][Site].Layer != nullptr;
    const std::string tagged =
        GetLayerSetting(Host.ItemSettings(LocalRadarCategory, Product), "tagIdx");
    return !shown && tagged == std::to_string(Site);
  });
  return {TMapFileOpen::Opened, {}};
}

}  // namespace sq
