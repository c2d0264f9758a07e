/*
 * Keeps an item's options as an ordered list of kind, name and value, and converts that list to
 * and from the line-based text of layer files. Opening a layer file goes from bytes to normalized
 * line ends, then to the header, then to a check against the catalogue; a refusal at these steps
 * comes before the item's settings are touched. Default layer files go through the same settings
 * parser but need no header. Numbers stay text in the list until a steering or label record is
 * built from it, and a value that does not convert then falls back instead of raising
 * EConvertError to the caller.
 */
#include "foundations/layer_settings.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "foundations/globals.h"
#include "foundations/program_files.h"
#include "foundations/record_files.h"
#include "foundations/text_fields.h"

namespace sq {

namespace fs = std::filesystem;

namespace {

bool NameMatches(const TLayerDefinition& Setting, std::string_view Wanted) {
  std::string_view stored = Setting.Name;
  // Just the stored side loses a dash: stored "-alpha" matches wanted "alpha", while wanted
  // "-alpha" would need a stored "--alpha".
  if (stored.starts_with('-'))
    stored.remove_prefix(1);
  return stored == Wanted;
}

TLayerDefinition SettingFromLine(const std::string& Line) {
  std::vector<std::string> pieces = Explode("|", Line);
  // Pads a short line to three pieces so that the indexing below is valid: "1|zIndex" gets an
  // empty value. The max keeps resize from cutting a longer line.
  pieces.resize(std::max<std::size_t>(pieces.size(), 3));
  // The cast wraps modulo 256, so a kind of 258 is stored as 2.
  return TLayerDefinition{std::uint8_t(StrToInt(pieces[0])), pieces[1], pieces[2]};
}

constexpr const char* LineBreak = "\r\n";

}  // namespace

std::string GetLayerSetting(const TLayerSettings& Settings, std::string_view Name) {
  // With duplicates the first one wins. A missing setting and one whose value is empty look the
  // same to the caller.
  auto found = std::find_if(Settings.begin(), Settings.end(),
                            [&](const TLayerDefinition& S) { return NameMatches(S, Name); });
  return found == Settings.end() ? std::string() : found->Value;
}

void SetLayerSetting(TLayerSettings& Settings, std::string_view Name, std::string_view Value,
                     bool AddIfMissing, std::uint8_t Kind) {
  bool matched = false;
  // The loop does not stop at the first match, so duplicates cannot end up with different values
  // after a set.
  for (TLayerDefinition& setting : Settings) {
    if (NameMatches(setting, Name)) {
      setting.Value = Value;
      matched = true;
    }
  }
  if (!matched && AddIfMissing)
    AddLayerSetting(Settings, Kind, Name, Value);
}

void AddLayerSetting(TLayerSettings& Settings, std::uint8_t Kind, std::string_view Name,
                     std::string_view Value) {
  Settings.push_back(TLayerDefinition{Kind, std::string(Name), std::string(Value)});
}

int LayerSettingCount(const TLayerSettings& Settings) { return int(Settings.size()); }

std::string LayerSettingName(const TLayerSettings& Settings, int Index) {
  // Checked before the cast, which would turn -1 into a huge unsigned index; at() handles the
  // upper bound.
  if (Index < 0)
    throw std::out_of_range("layer setting index below 0");
  return Settings.at(std::size_t(Index)).Name;
}

std::string LayerSettingsToText(const TLayerSettings& Settings) {
  std::string text;
  for (std::size_t i = 0; i < Settings.size(); ++i) {
    if (i > 0)
      text += LineBreak;
    // std::to_string takes the 8-bit kind as an int, so it is written as digits and not as a
    // character: kind 1, name "a", value "b" give "1|a|b".
    text += std::to_string(Settings[i].Kind) + "|" + Settings[i].Name + "|" + Settings[i].Value;
  }
  return text;
}

void LayerSettingsFromText(TLayerSettings& Settings, std::string_view Text) {
  std::vector<std::string> lines = Explode(LineBreak, std::string(Text));
  // Lines are collected in a separate list and moved over at the end, so a conversion error
  // halfway leaves Settings intact.
  TLayerSettings read;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 0 && lines[i].starts_with('-'))
      continue;
    if (Trim(lines[i]).empty())
      continue;
    read.push_back(SettingFromLine(lines[i]));
  }
  Settings = std::move(read);
}

std::optional<TCatalogueIndex> LayerFileHeader(std::string_view Text) {
  std::string trimmed = Trim(std::string(Text));
  if (!trimmed.starts_with('-'))
    return std::nullopt;
  // "-W-3-0" splits into "", "W", "3" and "0", so category and item are pieces 2 and 3. The "W"
  // itself is not compared.
  std::vector<std::string> pieces = Explode("-", Explode(LineBreak, trimmed)[0]);
  if (pieces.size() < 4)
    return std::nullopt;
  try {
    return TCatalogueIndex{StrToInt(pieces[2]), StrToInt(pieces[3])};
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

std::string LayerFileText(TCatalogueIndex Index, const TLayerSettings& Settings) {
  return "-W-" + std::to_string(Index.Category) + "-" + std::to_string(Index.Item) +
         std::string(LineBreak) + LayerSettingsToText(Settings);
}

bool IsCatalogueItem(const TCatalogueAccess& Catalogue, TCatalogueIndex Index) {
  // The sign tests come first, so ItemCount is not asked about a negative category. A category
  // that does not exist has 0 items and therefore fails for any Item.
  return Index.Category >= 0 && Index.Item >= 0 && Index.Item < Catalogue.ItemCount(Index.Category);
}

TLayerFileResult OpenLayerFile(const fs::path& FileName, bool Load, TCatalogueAccess& Catalogue) {
  const auto refused = [&FileName](const std::string& Why) {
    return TLayerFileResult{std::nullopt,
                            EscapeControlBytes("Layer file " + FileName.string() + " " + Why)};
  };
  try {
    std::optional<std::string> bytes = ReadWholeFile(FileName);
    if (!bytes)
      return refused("does not exist");
    // Header and settings are both cut at CR LF, so line ends are normalized before either is
    // read.
    std::string text = NormalizeLineEnds(*bytes);
    std::optional<TCatalogueIndex> index = LayerFileHeader(text);
    if (!index)
      return refused("has no layer header");
    // The index comes from the file's own text, so it must pass this check before it is used to
    // fetch the item's settings.
    if (!IsCatalogueItem(Catalogue, *index))
      return refused("names no catalogue item");
    LayerSettingsFromText(Catalogue.ItemSettings(index->Category, index->Item), text);
    // Loading comes after the settings are replaced, so the item already holds the file's values
    // when its product is loaded.
    if (Load)
      Catalogue.LoadProduct(index->Category, index->Item, false, true);
    return {index, {}};
  } catch (const EInOutError&) {
    return refused("cannot be read");
  } catch (const EConvertError& error) {
    return refused(std::string("has a setting that does not read: ") + error.what());
  }
}

std::string DefaultLayerFileName(TCatalogueIndex Index) {
  // Category 3, item 0 gives "layers/W-3-0.wlayer".
  return "layers/W-" + std::to_string(Index.Category) + "-" + std::to_string(Index.Item) +
         ".wlayer";
}

bool ReadDefaultLayerSettings(TCatalogueIndex Index, TLayerSettings& Settings) {
  try {
    std::optional<std::string> bytes = ReadWholeFile(FileToRead(DefaultLayerFileName(Index)));
    if (!bytes)
      return false;
    // A header line is skipped here, not compared with Index; the file name alone decides which
    // item the defaults belong to.
    LayerSettingsFromText(Settings, NormalizeLineEnds(*bytes));
    return true;
  } catch (const EInOutError&) {
    return false;
  } catch (const EConvertError&) {
    return false;
  }
}

void AddMissingDefaultSettings(TCatalogueIndex Index, TLayerSettings& Settings) {
  TLayerSettings defaults;
  if (!ReadDefaultLayerSettings(Index, defaults))
    return;
  for (TLayerDefinition& setting : defaults) {
    // NameMatches strips the dash from the stored side alone, so the default's name is stripped
    // here: a default "-alpha" is then found as "alpha" or "-alpha".
    std::string_view name = setting.Name;
    if (name.starts_with('-'))
      name.remove_prefix(1);
    // Searches the growing list, so a name that occurs twice in the default file is appended once.
    const bool present =
        std::any_of(Settings.begin(), Settings.end(),
                    [&](const TLayerDefinition& S) { return NameMatches(S, name); });
    // The move comes last because name is a view into setting's text.
    if (!present)
      Settings.push_back(std::move(setting));
  }
}

void MakeCurrentSettingsDefault(TCatalogueIndex Index, const TLayerSettings& Settings) {
  ReplaceFile(WritableTwin(DefaultLayerFileName(Index)),
              LayerSettingsToText(Settings) + std::string(LineBreak));
}

TLayerSteering ReadLayerSteering(const TLayerSettings& Settings, bool HasLayer) {
  TLayerSteering steering;
  std::string legend = Trim(GetLayerSetting(Settings, "showLegendUnderLabel"));
  // Compared as text outside the try block, so an odd legend value leaves this one field empty
  // without stopping the reads below.
  if (legend == "-1" || legend == "0")
    steering.LegendUnderLabel = legend == "-1";
  // A field is assigned after its conversion succeeds, so earlier ones survive a failure:
  // "updateMins" of "5" with "zIndex" of "x" gives UpdateMinutes 5 and nothing after it.
  try {
    steering.UpdateMinutes = StrToFloat(GetLayerSetting(Settings, "updateMins"));
    steering.ZIndex = StrToInt(GetLayerSetting(Settings, "zIndex"));
    // Without a layer the text is not converted at all, so a malformed targetAlpha cannot end the
    // reading before the two flags.
    if (HasLayer)
      steering.Opacity = StrToInt(GetLayerSetting(Settings, "targetAlpha"));
    steering.SilentUpdate = StrToBool(GetLayerSetting(Settings, "silentUpdate"));
    steering.AutoUpdate = StrToBool(GetLayerSetting(Settings, "autoUpdate"));
  } catch (const EConvertError&) {
  }
  return steering;
}

bool MapLabelWanted(const TLayerSettings& Settings) {
  // A missing setting reads as empty text, which is not "0", so the label is on by default.
  return GetLayerSetting(Settings, "showMapLabel") != "0";
}

namespace {

constexpr std::uint8_t MapLabelAlpha = 230;

TMapLabelStyle SharedFontLabel() {
  return TMapLabelStyle{false, {}, 0, RGBAToD3DColor(255, 255, 255, MapLabelAlpha), false, 0, 0};
}

// The custom position when "mapLabelCustomPos" is exactly "-1" and its text holds two numbers.
void ReadCustomPosition(const TLayerSettings& Settings, TMapLabelStyle& Style) {
  if (GetLayerSetting(Settings, "mapLabelCustomPos") != "-1")
    return;
  std::vector<std::string> parts =
      Explode(",", Trim(GetLayerSetting(Settings, "mapLabelCustomPosStr")));
  if (parts.size() < 2)
    return;
  // Both numbers are converted before Style changes, so "10,x" sets no half position. Catching the
  // error here also keeps the font and colour already read, which the handler in MapLabelStyle
  // would discard.
  try {
    float x = float(StrToFloat(parts[0]));
    float y = float(StrToFloat(parts[1]));
    Style.CustomPos = true;
    Style.PosX = x;
    Style.PosY = y;
  } catch (const EConvertError&) {
  }
}

}  // namespace

TMapLabelStyle MapLabelStyle(const TLayerSettings& Settings) {
  TMapLabelStyle style = SharedFontLabel();
  try {
    std::string storedFont = GetLayerSetting(Settings, "mapLabelFont");
    std::string font = Trim(storedFont);
    std::string size = GetLayerSetting(Settings, "mapLabelSize");
    // Arial at 19 counts as the shared font. The size is converted here just for Arial, and a size
    // such as "x" raises and resets the whole style.
    bool sharedFont = font == "Arial" && StrToInt(size) == 19;
    if (!sharedFont && !font.empty() && !Trim(size).empty()) {
      style.CustomFont = true;
      style.FontName = storedFont;
      style.FontHeight = StrToInt(size);
    }
    std::string color = GetLayerSetting(Settings, "mapLabelColor");
    if (!color.empty())
      style.Color = ColorToD3DColor(TColor(StrToInt(color)), MapLabelAlpha);
    ReadCustomPosition(Settings, style);
  } catch (const EConvertError&) {
    // Builds a fresh style, because CustomFont and FontName may already be set when the size fails
    // to convert.
    return SharedFontLabel();
  }
  return style;
}

std::string LocalRadarLabelText(const std::vector<std::string>& SiteIdentifiers) {
  std::string text;
  for (const std::string& site : SiteIdentifiers) {
    if (!text.empty())
      text += ", ";
    // std::toupper needs a value in the unsigned char range; a negative char passed directly would
    // be undefined behaviour.
    for (char c : site)
      text += char(std::toupper(static_cast<unsigned char>(c)));
  }
  // "kabr" and "kfsd" give "KABR, KFSD " with the closing space.
  return text.empty() ? text : text + " ";
}

}  // namespace sq
