#pragma once
// Layer settings: the named text values that carry every catalogue product's options, their
// text form, the layer files (".wlayer") and the default layer files in "layers/".
//
// The main window's get/set operations forward to the free functions here, which work on an
// item's settings array.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/colors.h"

namespace sq {

// One setting. Kind is kept and written back unchanged: 0 integer, 1 text, 2 date and time,
// 3 Windows colour in decimal, 4 Boolean ("-1" / "0"), 5 text. A name beginning with "-" is a
// layer-specific setting.
struct TLayerDefinition {
  std::uint8_t Kind = 0;
  std::string Name;
  std::string Value;
  friend bool operator==(const TLayerDefinition&, const TLayerDefinition&) = default;
};
// The kinds above by name.
constexpr std::uint8_t IntegerKind = 0, TextKind = 1, DateTimeKind = 2, ColorKind = 3,
                       BooleanKind = 4;

// An item's settings in insertion order; duplicates are possible.
using TLayerSettings = std::vector<TLayerDefinition>;

// Comparing names: one leading "-" of the stored name is dropped; the wanted name is used as
// given; the comparison is exact and case-sensitive.

// The value of the first setting named Name, or empty text.
std::string GetLayerSetting(const TLayerSettings& Settings, std::string_view Name);

// Sets Value on every setting named Name, keeping their kinds; when none matched and
// AddIfMissing is set, appends (Kind, Name, Value).
void SetLayerSetting(TLayerSettings& Settings, std::string_view Name, std::string_view Value,
                     bool AddIfMissing, std::uint8_t Kind);

// Appends a setting without looking for an existing one.
void AddLayerSetting(TLayerSettings& Settings, std::uint8_t Kind, std::string_view Name,
                     std::string_view Value);

int LayerSettingCount(const TLayerSettings& Settings);

// The stored name (with its "-") at Index; raises std::out_of_range outside 0 .. count - 1.
std::string LayerSettingName(const TLayerSettings& Settings, int Index);

// One line "kind|name|value" per setting, joined by CR LF, with no line break after the last.
std::string LayerSettingsToText(const TLayerSettings& Settings);

// Replaces Settings by those of Text: a first line beginning with "-" (the "-W-" header) and
// blank lines are skipped; each other line is cut at "|": the low 8 bits of the first piece
// read as a decimal integer, the name, the value (missing pieces are empty, later pieces are
// dropped). Raises EConvertError when a kind is no integer; Settings are then unchanged.
void LayerSettingsFromText(TLayerSettings& Settings, std::string_view Text);

// The category and item named by a layer file's header line ("-W-3-0"), or nothing when the
// trimmed text does not begin with "-" or the header's numbers are not integers.
struct TCatalogueIndex {
  int Category = 0;
  int Item = 0;
  friend bool operator==(const TCatalogueIndex&, const TCatalogueIndex&) = default;
};
std::optional<TCatalogueIndex> LayerFileHeader(std::string_view Text);

// A ".wlayer" file's text: "-W-" category "-" item, CR LF, then the settings' text form.
std::string LayerFileText(TCatalogueIndex Index, const TLayerSettings& Settings);

// The catalogue as opening layer and map files needs it; the main window implements it.
class TCatalogueAccess {
public:
  virtual int ItemCount(int Category) const = 0;  // 0 for a category that does not exist
  virtual TLayerSettings& ItemSettings(int Category, int Item) = 0;
  virtual void LoadProduct(int Category, int Item, bool Downloaded, bool Visible) = 0;

protected:
  ~TCatalogueAccess() = default;
};

// True when Category and Item name an item of the catalogue.
bool IsCatalogueItem(const TCatalogueAccess& Catalogue, TCatalogueIndex Index);

// The item a layer file was read into, or why it was not (the file's name and texts quoted from
// it with their control bytes escaped, as a console may print it).
struct TLayerFileResult {
  std::optional<TCatalogueIndex> Index;
  std::string Error;  // "" when Index holds the item
};

// Reads a ".wlayer" file into the catalogue item its header names and, with Load, loads the
// product. A missing or unreadable file, a text without a header, a header naming no catalogue
// item and a malformed settings line leave the item's settings as they were and say so in Error.
TLayerFileResult OpenLayerFile(const std::filesystem::path& FileName, bool Load,
                               TCatalogueAccess& Catalogue);

// "layers/W-" category "-" item ".wlayer", relative to the program folder.
std::string DefaultLayerFileName(TCatalogueIndex Index);

// Reads an item's default layer file (the writable twin first, then the installed copy), with
// or without its header line. False, with Settings unchanged, when neither file exists or the
// text is malformed.
bool ReadDefaultLayerSettings(TCatalogueIndex Index, TLayerSettings& Settings);

// Appends, in file order, every setting of the item's default layer file that Settings lacks
// (names compared as GetLayerSetting does), so that settings written by hand or by an older
// version still carry every value the item reads. Without a readable default file nothing changes.
void AddMissingDefaultSettings(TCatalogueIndex Index, TLayerSettings& Settings);

// "Make Current Settings Default": writes the settings' text form and one CR LF to the
// item's default layer file (its writable twin). Raises EInOutError.
void MakeCurrentSettingsDefault(TCatalogueIndex Index, const TLayerSettings& Settings);

// The settings that steer an item and its layer, read in order; reading stops at the first
// value that does not convert, so the fields after it stay empty. targetAlpha is read only
// when the item has a layer.
struct TLayerSteering {
  std::optional<bool> LegendUnderLabel;  // "showLegendUnderLabel" "-1" or "0"; else nothing
  std::optional<double> UpdateMinutes;
  std::optional<int> ZIndex;
  std::optional<int> Opacity;
  std::optional<bool> SilentUpdate;
  std::optional<bool> AutoUpdate;
};
TLayerSteering ReadLayerSteering(const TLayerSettings& Settings, bool HasLayer);

// Whether an item without an on-map label gets one: unless "showMapLabel" is exactly "0".
bool MapLabelWanted(const TLayerSettings& Settings);

// The style of an on-map label from its settings; on any malformed value the shared font,
// white with alpha 230 and no custom position.
struct TMapLabelStyle {
  bool CustomFont = false;  // else the shared layer-label font
  std::string FontName;     // "mapLabelFont" as stored
  int FontHeight = 0;
  TD3DColor Color = 0;
  bool CustomPos = false;
  float PosX = 0, PosY = 0;
};
TMapLabelStyle MapLabelStyle(const TLayerSettings& Settings);

// The on-map label text of a local-radar product: the identifiers of the sites showing it, in
// upper case, joined by ", ", with one trailing space; empty when no site shows it.
std::string LocalRadarLabelText(const std::vector<std::string>& SiteIdentifiers);

}  // namespace sq
