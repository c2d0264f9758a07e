#pragma once
// The program-wide settings record and its 7,024-byte file "data/settings.dat" (also the form of
// an exported ".qzsettings" file). The record is read and written field by field at fixed
// little-endian offsets; padding is written as zero and ignored on reading.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "foundations/colors.h"
#include "foundations/coordinates.h"

namespace sq {

inline constexpr std::size_t SettingsRecordSize = 7024;
inline constexpr std::size_t SettingsPathCapacity = 2048;
inline constexpr std::size_t FontNameCapacity = 128;
inline constexpr std::size_t UserAgentCapacity = 64;
inline constexpr int AdvisoryColorCount = 122;

// Text fields hold at most their capacity (paths 2,048, font names 128, the user agent 64);
// longer text is cut when the record is written.
struct TProgramSettings {
  TColorTriple BackgroundColor;
  TColorTriple SweepColor;
  bool ShowStates = false;
  bool ShowCounties = false;
  bool ShowRoads = false;
  bool ShowCountries = false;
  bool ShowCityLabels = false;
  bool ShowHome = false;
  bool ShowInfoBar = false;
  bool ShowViewControls = false;
  bool ShowLogo = false;
  bool ShowLayerLabels = false;
  bool DefaultBackground = false;
  std::string BackgroundImage;
  std::string GeoreferenceFile;
  std::uint8_t BackgroundImageLength = 0;
  std::uint8_t GeoreferenceFileLength = 0;
  TColorTriple AlphaKey;
  bool DefaultLogo = false;
  std::string LogoFile;
  std::uint8_t LogoFileLength = 0;
  double LogoLeft = 0;
  double LogoTop = 0;
  bool SmoothCamera = false;
  std::int32_t AutoCaptureMinutes = 0;
  std::int32_t AutoCaptureFps = 0;
  std::int32_t SweepSlowness = 0;
  std::int32_t MpegQuantization = 0;
  std::int32_t MpegMotionTolerance = 0;
  bool HideLayerSelector = false;
  bool HideLegends = false;
  bool HideLoopControls = false;
  bool HideAll = false;
  bool SelectorOnRight = false;
  bool RedrawPanels = false;
  bool TraditionalCoordinates = false;
  bool InfoTextureMemory = false;
  bool InfoFramerate = false;
  bool InfoDimensions = false;
  bool InfoHomeConditions = false;
  bool InfoTimeDate = false;
  std::int32_t RepaintRate = 0;
  bool RawProbeText = false;
  bool OrthoAutoLoad = false;
  bool OrthoBmngOnly = false;
  bool PlacefilesAsync = false;
  bool PlacefileViewThreshold = false;
  std::int32_t BmngMonth = 0;
  std::int32_t DefaultRadar = 0;
  std::int32_t LayerLabelSize = 0;
  std::string LayerLabelFont;
  bool LayerButtonsInLabels = false;
  bool OmitStatusInCustomLabels = false;
  std::uint8_t LabelCaptionSpacing = 0;
  std::uint8_t LabelLineSpacing = 0;
  std::string PlacefileUserAgent;
  bool ShowLegends = false;
  bool LegendsVertical = false;
  std::uint8_t LegendAlpha = 0;
  std::int32_t CityLabelSize = 0;
  std::int32_t CityLabelBoldness = 0;
  std::string CityLabelFont;
  bool CityLabelVarySize = false;
  std::uint8_t CityLabelShadow = 0;
  TColor StatesColor = 0;
  TColor CountiesColor = 0;
  TColor RoadsColor = 0;
  TColor CountriesColor = 0;
  std::uint8_t StatesAlpha = 0;
  std::uint8_t CountiesAlpha = 0;
  std::uint8_t RoadsAlpha = 0;
  std::uint8_t CountriesAlpha = 0;
  std::uint8_t CityLabelSelectivity = 0;
  std::uint8_t CityLabelMaxCount = 0;
  std::uint8_t LogoAlpha = 0;
  std::uint8_t CityPointStyle = 0;
  TMapPoint DefaultView;
  float DefaultZoom = 0;
  std::array<TColorTriple, AdvisoryColorCount> AdvisoryColors{};

  friend bool operator==(const TProgramSettings&, const TProgramSettings&) = default;
};

// The one settings record of the program.
extern TProgramSettings ProgramSettings;

// The default advisory colours, "red,green,blue" of event codes 0 to 121 joined by ";"; also
// what the settings dialog's "Reset colors to default" takes.
extern const std::string_view DefaultAdvisoryColorsText;

// Colour triples of a text of "red,green,blue" entries joined by ";" (at most 122 are taken).
// Raises EConvertError on an entry that is not three integers.
std::array<TColorTriple, AdvisoryColorCount> ParseAdvisoryColors(std::string_view Text);

// The built-in defaults: zero everywhere except the fields with a non-zero default.
TProgramSettings DefaultProgramSettings();

// The 7,024 bytes of a record, and a record from at least 7,024 bytes (only the first
// 7,024 count).
std::string EncodeProgramSettings(const TProgramSettings& Settings);
TProgramSettings DecodeProgramSettings(std::string_view Bytes);

// Brings values that a damaged file can hold into the ranges the program works with: indexes
// into fixed lists, rates, font sizes and the default view (NaN or infinite numbers take
// their defaults).
void SanitizeProgramSettings(TProgramSettings& Settings);

// The settings file's name relative to the program folder.
inline constexpr std::string_view SettingsFileName = "data/settings.dat";

// The file start-up reads: the writable twin when it exists, else the installed copy.
std::filesystem::path SettingsFileToRead();

enum class TSettingsReadResult { Read, Missing, Failed };

// Reads a settings file into Settings when it holds a whole record; a missing file or a failed
// read (unreadable, shorter than a record) leaves Settings unchanged. A record whose
// georeference file does not exist gets DefaultBackground set.
TSettingsReadResult ReadSettingsRecord(const std::filesystem::path& FileName,
                                       TProgramSettings& Settings);

// Fills ProgramSettings from FileName. A missing or unreadable file, or RestoreDefaults, gives
// the built-in defaults; RestoreDefaults also writes them with WriteSettingsFile.
TSettingsReadResult ReadSettingsFile(const std::filesystem::path& FileName, bool RestoreDefaults);

// Writes ProgramSettings whole to the writable twin of "data/settings.dat", replacing the old
// file only once the new one is complete. Raises EInOutError.
void WriteSettingsFile();

// The message of a settings file that could not be written, given the error's text.
std::string SettingsWriteFailure(std::string_view Reason);

// Imports a ".qzsettings" file: copies it to "settings_temp.dat" in the per-machine data folder
// and reads the copy. Only a whole record replaces ProgramSettings; then, with WriteAfter, the
// settings file is written, and ApplySettings runs. Gives false (settings unchanged) when the
// file is missing, unreadable or too short.
bool ImportSettingsFile(const std::filesystem::path& FileName, bool WriteAfter);

// Set by the main window: pushes ProgramSettings into the running program (background colour,
// panel layout, AutoCapture and render timers, logo, info-bar items, fonts, outline buffers,
// one frame). The values it needs are computed by the helpers below.
extern std::function<void(const TProgramSettings&)> ApplySettingsToMainWindow;

// Applies ProgramSettings through ApplySettingsToMainWindow when the main window has set it.
void ApplySettings();

// The background colour as the 24-bit value red * 65536 + green * 256 + blue.
std::uint32_t BackgroundColorValue(const TProgramSettings& Settings);

// AutoCapture timer period; 0 leaves the timer without a period.
std::int64_t AutoCaptureIntervalMs(const TProgramSettings& Settings);

// Render timer period: 1000 div RepaintRate ms, 1000 ms when the rate is 0 or less.
int RenderIntervalMs(const TProgramSettings& Settings);

// Info-bar items: bit 0 texture memory, 1 frame rate, 2 dimensions, 3 home conditions,
// 4 time and date.
std::uint8_t InfoBarItemBits(const TProgramSettings& Settings);

// Heights of the small, middle and large city-label fonts, and their weight.
struct TCityLabelFonts {
  int Small = 0, Middle = 0, Large = 0;
  int Weight = 0;
};
TCityLabelFonts CityLabelFonts(const TProgramSettings& Settings);

// The Windows colour of an advisory event code, from ProgramSettings.AdvisoryColors[Code and
// 127]; codes without an entry take the colour of code 0.
TColor AdvisoryColor(int Code);

}  // namespace sq
