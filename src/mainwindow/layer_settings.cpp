/*
 * Keeps a layer's settings as an ordered list of kind, name and value records and turns that list
 * into text and back, one "kind|name|value" line per setting. A layer file is such a text behind a
 * "-W-category-item" line, which tells OpenLayerFile whose settings to replace; a default file
 * holds the same lines without that header. Lookups by name share one matching rule. The readers
 * near the end turn the stored strings into typed values that steer a layer and style its map
 * label, and text that will not convert leaves default values in place there.
 */
#include "mainwindow/layer_settings.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "mainwindow/program_files.h"
#include "mainwindow/record_files.h"
#include "mainwindow/text_fields.h"

namespace sq {

namespace fs = std::filesystem;

namespace {

bool NameMatches(const TLayerDefinition& Setting, std::string_view Wanted) {
  std::string_view stored = Setting.Name;
  // One leading '-' of the stored name is ignored, so a stored "-zIndex" answers to "zIndex".
  // Wanted is taken as given: asking for "-zIndex" matches neither of the two spellings.
  if (stored.starts_with('-'))
    stored.remove_prefix(1);
  return stored == Wanted;
}

TLayerDefinition SettingFromLine(const std::string& Line) {
  std::vector<std::string> pieces = SplitText(Line, "|");
  // Padding to three pieces keeps the indexes below valid for a short line: "1|zIndex" gives an
  // empty value.
  pieces.resize(std::max<std::size_t>(pieces.size(), 3));
  return TLayerDefinition{std::uint8_t(ParseInteger(pieces[0])), pieces[1], pieces[2]};
}

constexpr std::string_view LineBreak = "\r\n";

}  // namespace

std::string GetLayerSetting(const TLayerSettings& Settings, std::string_view Name) {
  // The first match wins. A missing setting and one stored with an empty value both come back as
  // an empty string.
  auto found = std::find_if(Settings.begin(), Settings.end(),
                            [&](const TLayerDefinition& s) { return NameMatches(s, Name); });
  return found == Settings.end() ? std::string() : found->Value;
}

void SetLayerSetting(TLayerSettings& Settings, std::string_view Name, std::string_view Value,
                     bool AddIfMissing, std::uint8_t Kind) {
  bool matched = false;
  // The loop goes on after a match, so duplicates and "-" spellings all take the value and no
  // lookup finds an old one. Kind counts only when a setting is added; a matched one keeps its
  // own.
  for (TLayerDefinition& setting : Settings) {
    if (NameMatches(setting, Name)) {
      setting.Value = Value;
      matched = true;
    }
  }
  if (!matched && AddIfMissing)
    AddLayerSetting(Settings, Kind, Name, Value);
}

// Appends without looking for the name. Behind an existing setting of that name the new one stays
// hidden from GetLayerSetting.
void AddLayerSetting(TLayerSettings& Settings, std::uint8_t Kind, std::string_view Name,
                     std::string_view Value) {
  Settings.push_back(TLayerDefinition{Kind, std::string(Name), std::string(Value)});
}

int LayerSettingCount(const TLayerSettings& Settings) {
  return int(Settings.size());
}

std::string LayerSettingName(const TLayerSettings& Settings, int Index) {
  // at() covers the upper end, so an index outside the list throws std::out_of_range on either
  // side.
  if (Index < 0)
    throw std::out_of_range("layer setting index below 0");
  return Settings.at(std::size_t(Index)).Name;
}

std::string LayerSettingsToText(const TLayerSettings& Settings) {
  std::string text;
  for (std::size_t i = 0; i < Settings.size(); ++i) {
    // The break stands between settings, not after the last; a caller that wants a closing one
    // adds it.
    if (i > 0)
      text += LineBreak;
    text += std::to_string(Settings[i].Kind) + "|" + Settings[i].Name + "|" + Settings[i].Value;
  }
  return text;
}

void LayerSettingsFromText(TLayerSettings& Settings, std::string_view Text) {
  std::vector<std::string> lines = SplitText(Text, LineBreak);
  TLayerSettings read;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only the first line can be a header; a later line starting with '-' is read as a setting.
    if (i == 0 && lines[i].starts_with('-'))
      continue;
    if (TrimText(lines[i]).empty())
      continue;
    read.push_back(SettingFromLine(lines[i]));
  }
  // Assigned only after every line has converted: a ConversionError on the way leaves the caller's
  // settings as they were.
  Settings = std::move(read);
}

std::optional<TCatalogueIndex> LayerFileHeader(std::string_view Text) {
  std::string trimmed = TrimText(Text);
  if (!trimmed.starts_with('-'))
    return std::nullopt;
  // "-W-3-12" splits into an empty piece, "W", "3" and "12", so the category and the item are
  // pieces 2 and 3.
  std::vector<std::string> pieces = SplitText(SplitText(trimmed, LineBreak)[0], "-");
  if (pieces.size() < 4)
    return std::nullopt;
  try {
    return TCatalogueIndex{ParseInteger(pieces[2]), ParseInteger(pieces[3])};
  } catch (const ConversionError&) {
    return std::nullopt;
  }
}

std::string LayerFileText(TCatalogueIndex Index, const TLayerSettings& Settings) {
  return "-W-" + std::to_string(Index.Category) + "-" + std::to_string(Index.Item) +
         std::string(LineBreak) + LayerSettingsToText(Settings);
}

bool IsCatalogueItem(const TCatalogueAccess& Catalogue, TCatalogueIndex Index) {
  // The signs are tested first, so ItemCount is not asked about a negative category.
  return Index.Category >= 0 && Index.Item >= 0 && Index.Item < Catalogue.ItemCount(Index.Category);
}

std::optional<TCatalogueIndex> OpenLayerFile(const fs::path& FileName, bool Load,
                                             TCatalogueAccess& Catalogue) {
  try {
    std::optional<std::string> bytes = ReadWholeFile(FileName);
    if (!bytes)
      return std::nullopt;
    std::string text = NormalizeLineEnds(*bytes);
    std::optional<TCatalogueIndex> index = LayerFileHeader(text);
    if (!index || !IsCatalogueItem(Catalogue, *index))
      return std::nullopt;
    // The header is checked before any setting is replaced, and the product loads only afterwards,
    // so it starts with the settings from the file.
    LayerSettingsFromText(Catalogue.ItemSettings(index->Category, index->Item), text);
    if (Load)
      Catalogue.LoadProduct(index->Category, index->Item, false, true);
    return index;
  } catch (const FileError&) {
    return std::nullopt;
  } catch (const ConversionError&) {
    return std::nullopt;
  }
}

std::string DefaultLayerFileName(TCatalogueIndex Index) {
  return "layers/W-" + std::to_string(Index.Category) + "-" + std::to_string(Index.Item) + ".wlayer";
}

bool ReadDefaultLayerSettings(TCatalogueIndex Index, TLayerSettings& Settings) {
  try {
    std::optional<std::string> bytes = ReadWholeFile(FileToRead(DefaultLayerFileName(Index)));
    if (!bytes)
      return false;
    LayerSettingsFromText(Settings, NormalizeLineEnds(*bytes));
    return true;
  } catch (const FileError&) {
    return false;
  } catch (const ConversionError&) {
    return false;
  }
}

void MakeCurrentSettingsDefault(TCatalogueIndex Index, const TLayerSettings& Settings) {
  // The file name carries the index, so no header is written. Each line starts with the digits of
  // its kind, so the first one is not mistaken for a header when read back.
  ReplaceFile(WritableTwin(DefaultLayerFileName(Index)),
              LayerSettingsToText(Settings) + std::string(LineBreak));
}

TLayerSteering ReadLayerSteering(const TLayerSettings& Settings, bool HasLayer) {
  TLayerSteering steering;
  std::string legend = TrimText(GetLayerSetting(Settings, "showLegendUnderLabel"));
  if (legend == "-1" || legend == "0")
    steering.LegendUnderLabel = legend == "-1";
  // One try covers all the conversions, so their order matters: if "zIndex" does not convert,
  // UpdateMinutes is already set while ZIndex and everything after it keep their defaults.
  try {
    steering.UpdateMinutes = ParseNumber(GetLayerSetting(Settings, "updateMins"));
    steering.ZIndex = ParseInteger(GetLayerSetting(Settings, "zIndex"));
    // Without a layer "targetAlpha" is not read, so a bad value there cannot stop the two settings
    // after it.
    if (HasLayer)
      steering.Opacity = ParseInteger(GetLayerSetting(Settings, "targetAlpha"));
    steering.SilentUpdate = ParseBoolean(GetLayerSetting(Settings, "silentUpdate"));
    steering.AutoUpdate = ParseBoolean(GetLayerSetting(Settings, "autoUpdate"));
  } catch (const ConversionError&) {
  }
  return steering;
}

bool MapLabelWanted(const TLayerSettings& Settings) {
  // Only an exact "0" hides the label; a missing setting reads as empty and shows it.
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
      SplitText(TrimText(GetLayerSetting(Settings, "mapLabelCustomPosStr")), ",");
  if (parts.size() < 2)
    return;
  try {
    // Both numbers convert before Style is touched, so a bad second number leaves no half-set
    // position.
    float x = float(ParseNumber(parts[0]));
    float y = float(ParseNumber(parts[1]));
    Style.CustomPos = true;
    Style.PosX = x;
    Style.PosY = y;
  } catch (const ConversionError&) {
  }
}

}  // namespace

TMapLabelStyle MapLabelStyle(const TLayerSettings& Settings) {
  TMapLabelStyle style = SharedFontLabel();
  try {
    std::string storedFont = GetLayerSetting(Settings, "mapLabelFont");
    std::string font = TrimText(storedFont);
    std::string size = GetLayerSetting(Settings, "mapLabelSize");
    // Arial at 19 counts as the shared font. The size is converted here only for Arial; an
    // unreadable one drops the whole custom style, colour included.
    bool sharedFont = font == "Arial" && ParseInteger(size) == 19;
    if (!sharedFont && !font.empty() && !TrimText(size).empty()) {
      style.CustomFont = true;
      style.FontName = storedFont;
      style.FontHeight = ParseInteger(size);
    }
    std::string color = GetLayerSetting(Settings, "mapLabelColor");
    if (!color.empty())
      style.Color = ColorToD3DColor(TColor(ParseInteger(color)), MapLabelAlpha);
    ReadCustomPosition(Settings, style);
  } catch (const ConversionError&) {
    // A fresh label, not the partly filled style.
    return SharedFontLabel();
  }
  return style;
}

std::string LocalRadarLabelText(const std::vector<std::string>& SiteIdentifiers) {
  std::string text;
  for (const std::string& site : SiteIdentifiers) {
    if (!text.empty())
      text += ", ";
    // The cast matters: toupper is undefined for a negative char. "abc" and "def" give "ABC, DEF "
    // with a closing space, and no sites give an empty text.
    for (char c : site)
      text += char(std::toupper(static_cast<unsigned char>(c)));
  }
  return text.empty() ? text : text + " ";
}

}  // namespace sq
