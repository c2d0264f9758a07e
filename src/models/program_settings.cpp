/*
 * Converts the settings record to bytes and back, fills it from defaults or a file, and derives
 * the values that the window and its timers use. VisitSettingsFields holds the single list of
 * offsets, which EncodeProgramSettings and DecodeProgramSettings walk with a writing and a reading
 * visitor. A file goes through ReadSettingsRecord, which checks its length, decodes it and then
 * limits its values, before the result stands in ProgramSettings. The helpers at the end work on
 * the record they are given, except AdvisoryColor, which reads the global one.
 */
#include "models/program_settings.h"

#include <algorithm>
#include <cmath>

#include "foundations/globals.h"
#include "foundations/path_checks.h"
#include "foundations/program_files.h"
#include "foundations/record_files.h"
#include "foundations/text_fields.h"

namespace sq {

namespace fs = std::filesystem;

TProgramSettings ProgramSettings;
std::function<void(const TProgramSettings&)> ApplySettingsToMainWindow;

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be private to one source file.
const std::string_view DefaultAdvisoryColorsText =
    "192,192,192;255,255,255;128,128,128;128,128,128;169,169,169;30,144,255;244,164,96;255,69,0;"
    "173,255,47;189,183,107;173,216,230;216,191,216;255,215,0;255,182,193;255,182,193;124,252,0;"
    "107,142,35;34,139,34;102,205,170;112,128,144;240,230,140;255,228,196;139,69,19;127,255,0;"
    "199,21,133;128,0,0;0,0,255;0,0,255;233,150,122;255,20,147;160,82,45;255,222,173;154,205,50;"
    "139,0,0;50,205,50;0,255,127;0,255,0;0,255,0;46,139,87;0,255,255;65,105,225;218,112,214;"
    "0,128,128;218,112,214;0,191,255;100,149,237;221,160,221;255,192,203;0,0,255;65,105,225;"
    "75,0,130;216,191,216;72,61,139;238,232,170;255,127,80;0,191,255;188,143,143;138,43,226;"
    "186,85,211;34,139,34;218,165,32;184,134,11;205,92,92;153,50,204;147,112,219;220,20,60;"
    "255,0,255;205,92,92;255,160,122;0,255,127;139,0,139;72,209,204;0,139,139;135,206,250;"
    "72,209,204;210,180,140;124,252,0;107,142,35;34,139,34;102,205,170;192,192,192;192,192,192;"
    "165,42,42;255,239,213;75,0,130;75,0,130;255,20,147;255,165,0;219,112,147;0,255,255;"
    "250,128,114;152,251,152;123,104,238;135,206,235;216,191,216;102,153,204;176,224,230;"
    "255,165,0;255,228,181;148,0,211;238,130,238;240,255,255;255,0,0;255,255,0;178,34,34;"
    "240,128,128;178,34,34;240,128,128;210,105,30;253,99,71;255,0,255;147,112,219;220,20,60;"
    "255,0,255;105,105,105;210,180,140;175,238,238;176,196,222;95,158,160;255,105,180;"
    "70,130,180;123,104,238";

namespace {

// A text field of the record: its bytes and how they are laid out.
struct TTextField {
  // A ShortString takes one byte more than its capacity, for its length: LayerLabelFont at 6252
  // with capacity 128 ends where 6381 begins. A PathArray takes exactly its capacity: 17 + 2048 =
  // 2065, the next field's offset.
  enum Form { PathArray, ShortString } Kind;
  std::size_t Capacity;
};

// The record layout, in one place for the reader and the writer: calls Visit(offset, field) for
// every field, and Visit(offset, TTextField, text) for the text fields.
template <typename Settings, typename Visitor>
void VisitSettingsFields(Settings& S, Visitor&& Visit) {
  // Settings is deduced as const for encoding and as non-const for decoding, so one list serves
  // both directions. Existing files fix these offsets: moving a field, or giving it a type of
  // another width, makes old files read wrongly or neighbours overlap.
  constexpr TTextField path{TTextField::PathArray, SettingsPathCapacity};
  constexpr TTextField fontName{TTextField::ShortString, FontNameCapacity};
  Visit(0, S.BackgroundColor);
  Visit(3, S.SweepColor);
  Visit(6, S.ShowStates);
  Visit(7, S.ShowCounties);
  Visit(8, S.ShowRoads);
  Visit(9, S.ShowCountries);
  Visit(10, S.ShowCityLabels);
  Visit(11, S.ShowHome);
  Visit(12, S.ShowInfoBar);
  Visit(13, S.ShowViewControls);
  Visit(14, S.ShowLogo);
  Visit(15, S.ShowLayerLabels);
  Visit(16, S.DefaultBackground);
  Visit(17, path, S.BackgroundImage);
  Visit(2065, path, S.GeoreferenceFile);
  Visit(4113, S.BackgroundImageLength);
  Visit(4114, S.GeoreferenceFileLength);
  Visit(4115, S.AlphaKey);
  Visit(4120, S.DefaultLogo);
  Visit(4121, path, S.LogoFile);
  Visit(6169, S.LogoFileLength);
  // LogoFileLength ends at 6170, but this double starts at 6176, a multiple of eight. Such gaps
  // are padding and belong to the format, so they must not be closed up.
  Visit(6176, S.LogoLeft);
  Visit(6184, S.LogoTop);
  Visit(6192, S.SmoothCamera);
  Visit(6196, S.AutoCaptureMinutes);
  Visit(6200, S.AutoCaptureFps);
  Visit(6204, S.SweepSlowness);
  Visit(6208, S.MpegQuantization);
  Visit(6212, S.MpegMotionTolerance);
  Visit(6216, S.HideLayerSelector);
  Visit(6217, S.HideLegends);
  Visit(6218, S.HideLoopControls);
  Visit(6219, S.HideAll);
  Visit(6220, S.SelectorOnRight);
  Visit(6221, S.RedrawPanels);
  Visit(6222, S.TraditionalCoordinates);
  Visit(6223, S.InfoTextureMemory);
  Visit(6224, S.InfoFramerate);
  Visit(6225, S.InfoDimensions);
  Visit(6226, S.InfoHomeConditions);
  Visit(6227, S.InfoTimeDate);
  Visit(6228, S.RepaintRate);
  Visit(6232, S.RawProbeText);
  Visit(6233, S.OrthoAutoLoad);
  Visit(6234, S.OrthoBmngOnly);
  Visit(6235, S.PlacefilesAsync);
  Visit(6236, S.PlacefileViewThreshold);
  Visit(6240, S.BmngMonth);
  Visit(6244, S.DefaultRadar);
  Visit(6248, S.LayerLabelSize);
  Visit(6252, fontName, S.LayerLabelFont);
  Visit(6381, S.LayerButtonsInLabels);
  Visit(6382, S.OmitStatusInCustomLabels);
  Visit(6383, S.LabelCaptionSpacing);
  Visit(6384, S.LabelLineSpacing);
  Visit(6388, TTextField{TTextField::ShortString, UserAgentCapacity}, S.PlacefileUserAgent);
  Visit(6453, S.ShowLegends);
  Visit(6454, S.LegendsVertical);
  Visit(6455, S.LegendAlpha);
  Visit(6456, S.CityLabelSize);
  Visit(6460, S.CityLabelBoldness);
  Visit(6464, fontName, S.CityLabelFont);
  Visit(6593, S.CityLabelVarySize);
  Visit(6594, S.CityLabelShadow);
  Visit(6596, S.StatesColor);
  Visit(6600, S.CountiesColor);
  Visit(6604, S.RoadsColor);
  Visit(6608, S.CountriesColor);
  Visit(6612, S.StatesAlpha);
  Visit(6613, S.CountiesAlpha);
  Visit(6614, S.RoadsAlpha);
  Visit(6615, S.CountriesAlpha);
  Visit(6616, S.CityLabelSelectivity);
  Visit(6617, S.CityLabelMaxCount);
  Visit(6618, S.LogoAlpha);
  Visit(6619, S.CityPointStyle);
  Visit(6624, S.DefaultView.X);
  Visit(6632, S.DefaultView.Y);
  Visit(6640, S.DefaultView.Z);
  Visit(6648, S.DefaultZoom);
  // Each code takes three bytes: code 121, the last, starts at 6652 + 363 = 7015 and ends before
  // 7018. The remaining six bytes of the 7,024 are padding.
  for (int code = 0; code < AdvisoryColorCount; ++code)
    Visit(6652 + 3 * std::size_t(code), S.AdvisoryColors[std::size_t(code)]);
}

// Visitor for encoding. The field's declared type picks the overload and with it the stored width,
// so changing a member's type in TProgramSettings also changes the file format. Out is a
// reference, so the bytes collect in the caller's writer.
struct TFieldWriter {
  TRecordWriter& Out;
  void operator()(std::size_t At, bool Value) { Out.Boolean(At, Value); }
  void operator()(std::size_t At, std::uint8_t Value) { Out.U8(At, Value); }
  void operator()(std::size_t At, std::int32_t Value) { Out.I32(At, Value); }
  void operator()(std::size_t At, std::uint32_t Value) { Out.U32(At, Value); }
  void operator()(std::size_t At, float Value) { Out.F32(At, Value); }
  void operator()(std::size_t At, double Value) { Out.F64(At, Value); }
  // The stored order is B, G, R, the reverse of the order in which the text form lists a colour.
  void operator()(std::size_t At, TColorTriple Value) {
    Out.U8(At, Value.B);
    Out.U8(At + 1, Value.G);
    Out.U8(At + 2, Value.R);
  }
  void operator()(std::size_t At, TTextField Field, const std::string& Text) {
    if (Field.Kind == TTextField::PathArray)
      Out.Chars(At, Field.Capacity, Text);
    else
      Out.ShortString(At, Field.Capacity, Text);
  }
};

// Visitor for decoding, the mirror of TFieldWriter. Its parameters are non-const references, so a
// field must match an overload's type exactly; a type without an overload here fails to compile
// instead of being converted.
struct TFieldReader {
  const TRecordReader& In;
  void operator()(std::size_t At, bool& Value) { Value = In.Boolean(At); }
  void operator()(std::size_t At, std::uint8_t& Value) { Value = In.U8(At); }
  void operator()(std::size_t At, std::int32_t& Value) { Value = In.I32(At); }
  void operator()(std::size_t At, std::uint32_t& Value) { Value = In.U32(At); }
  void operator()(std::size_t At, float& Value) { Value = In.F32(At); }
  void operator()(std::size_t At, double& Value) { Value = In.F64(At); }
  // The bytes are taken by position, so this agrees with the writer only while TColorTriple is
  // initialised in the order B, G, R.
  void operator()(std::size_t At, TColorTriple& Value) {
    Value = TColorTriple{In.U8(At), In.U8(At + 1), In.U8(At + 2)};
  }
  void operator()(std::size_t At, TTextField Field, std::string& Text) {
    Text = Field.Kind == TTextField::PathArray ? In.Chars(At, Field.Capacity)
                                               : In.ShortString(At, Field.Capacity);
  }
};

}  // namespace

// Entry i of the text becomes the colour of code i. The array starts value-initialised, so a text
// with fewer entries leaves the remaining codes at that initial value.
std::array<TColorTriple, AdvisoryColorCount> ParseAdvisoryColors(std::string_view Text) {
  std::array<TColorTriple, AdvisoryColorCount> colors{};
  std::vector<std::string> entries = Explode(";", std::string(Text));
  for (std::size_t i = 0; i < entries.size() && i < colors.size(); ++i) {
    std::vector<std::string> rgb = Explode(",", entries[i]);
    // The size is tested before the parts are indexed. StrToInt then rejects a part that is not a
    // number.
    if (rgb.size() < 3)
      throw EConvertError("'" + entries[i] + "' is not a colour");
    colors[i] = MakeColorTriple(std::uint8_t(StrToInt(rgb[0])), std::uint8_t(StrToInt(rgb[1])),
                                std::uint8_t(StrToInt(rgb[2])));
  }
  return colors;
}

// Starts from the member initialisers and names just the fields that differ. ReadSettingsFile uses
// the result without SanitizeProgramSettings, so a default changed here must itself lie within the
// ranges checked there, as MpegQuantization 9 does within 1 to 16.
TProgramSettings DefaultProgramSettings() {
  TProgramSettings s;
  s.BackgroundColor = MakeColorTriple(0, 0, 30);
  s.SweepColor = MakeColorTriple(0, 255, 0);
  s.ShowStates = true;
  s.ShowCounties = true;
  s.ShowCityLabels = true;
  s.ShowInfoBar = true;
  s.ShowLogo = true;
  s.ShowLayerLabels = true;
  s.DefaultBackground = true;
  s.DefaultLogo = true;
  s.SmoothCamera = true;
  s.SweepSlowness = 200;
  s.MpegQuantization = 9;
  s.MpegMotionTolerance = 2500;
  s.HideLegends = true;
  s.InfoTextureMemory = true;
  s.InfoFramerate = true;
  s.InfoDimensions = true;
  s.InfoHomeConditions = true;
  s.InfoTimeDate = true;
  s.RepaintRate = 20;
  s.BmngMonth = 5;
  s.DefaultRadar = 14;
  s.LayerLabelSize = 19;
  s.LayerLabelFont = "Arial";
  s.LayerButtonsInLabels = true;
  s.LabelCaptionSpacing = 16;
  s.LabelLineSpacing = 33;
  s.PlacefileUserAgent = "StormquillV2";
  s.ShowLegends = true;
  s.LegendsVertical = true;
  s.LegendAlpha = 230;
  s.CityLabelSize = 16;
  s.CityLabelBoldness = 8;
  s.CityLabelFont = "Arial";
  s.CityLabelVarySize = true;
  s.CityLabelShadow = 1;
  // In a Windows colour the low byte is red, so this is pure red, unlike BackgroundColorValue,
  // where the low byte is blue.
  s.RoadsColor = 0x000000FF;
  s.StatesAlpha = 255;
  s.CountiesAlpha = 120;
  s.RoadsAlpha = 120;
  s.CountriesAlpha = 255;
  s.CityLabelSelectivity = 6;
  s.CityLabelMaxCount = 20;
  s.LogoAlpha = 190;
  s.DefaultView = TMapPoint{-95.7, 36.7, 0};
  s.DefaultZoom = 2.53f;
  s.AdvisoryColors = ParseAdvisoryColors(DefaultAdvisoryColorsText);
  return s;
}

std::string EncodeProgramSettings(const TProgramSettings& Settings) {
  TRecordWriter out(SettingsRecordSize);
  // The visitor is a temporary that refers to out, so the writes remain in out after the walk and
  // Bytes gives the whole record.
  VisitSettingsFields(Settings, TFieldWriter{out});
  return out.Bytes();
}

TProgramSettings DecodeProgramSettings(std::string_view Bytes) {
  // Bytes past the record are dropped here, but a shorter input is not rejected; callers must
  // check the length first, as ReadSettingsRecord does.
  TRecordReader in(Bytes.substr(0, SettingsRecordSize));
  TProgramSettings settings;
  VisitSettingsFields(settings, TFieldReader{in});
  return settings;
}

void SanitizeProgramSettings(TProgramSettings& S) {
  const TProgramSettings defaults = DefaultProgramSettings();
  // Covers NaN and both infinities. It has to run before clamping, because std::clamp compares and
  // would let a NaN through, and would turn an infinite zoom into a limit instead of the default.
  auto finiteOr = [](auto& Value, auto Default) {
    if (!std::isfinite(Value))
      Value = Default;
  };
  auto clampInt = [](std::int32_t& Value, std::int32_t Low, std::int32_t High) {
    Value = std::clamp(Value, Low, High);
  };
  finiteOr(S.LogoLeft, 0.0);
  finiteOr(S.LogoTop, 0.0);
  finiteOr(S.DefaultView.X, defaults.DefaultView.X);
  finiteOr(S.DefaultView.Y, defaults.DefaultView.Y);
  finiteOr(S.DefaultView.Z, 0.0);
  finiteOr(S.DefaultZoom, defaults.DefaultZoom);
  // A finite zoom outside the range moves to the nearer end: 50 becomes 18, and 0 or a negative
  // zoom becomes 0.0003.
  S.DefaultZoom = std::clamp(S.DefaultZoom, 0.0003f, 18.0f);
  clampInt(S.AutoCaptureMinutes, 0, 24 * 60);
  clampInt(S.AutoCaptureFps, 0, 60);
  clampInt(S.MpegQuantization, 1, 16);
  clampInt(S.MpegMotionTolerance, 1, 4000);
  clampInt(S.RepaintRate, 0, 60);
  // Zero-based, so twelve values are allowed: a stored 12 becomes 11 and a negative one becomes 0.
  clampInt(S.BmngMonth, 0, 11);
  clampInt(S.DefaultRadar, 0, 155);
  clampInt(S.LayerLabelSize, 1, 200);
  clampInt(S.CityLabelSize, 1, 50);
  clampInt(S.CityLabelBoldness, 1, 10);
}

fs::path SettingsFileToRead() { return FileToRead(SettingsFileName); }

// Settings is assigned only after the file has been opened, read and found long enough, which is
// what keeps it unchanged on the other results.
TSettingsReadResult ReadSettingsRecord(const fs::path& FileName, TProgramSettings& Settings) {
  std::optional<std::string> bytes;
  try {
    bytes = ReadFileHead(FileName, SettingsRecordSize);
  } catch (const EInOutError&) {
    return TSettingsReadResult::Failed;
  }
  if (!bytes)
    return TSettingsReadResult::Missing;
  // A short file would leave the later fields without bytes to decode, so it is refused as a
  // whole, not read in part.
  if (bytes->size() < SettingsRecordSize)
    return TSettingsReadResult::Failed;
  Settings = DecodeProgramSettings(*bytes);
  SanitizeProgramSettings(Settings);
  // The flag is only ever switched on here. A record that already has it set keeps it, even when
  // the georeference file exists.
  if (!FileExists(Settings.GeoreferenceFile))
    Settings.DefaultBackground = true;
  return TSettingsReadResult::Read;
}

// The result describes the file, not what ProgramSettings ends up with: with RestoreDefaults it
// can be Read although the defaults have replaced the values just read.
TSettingsReadResult ReadSettingsFile(const fs::path& FileName, bool RestoreDefaults) {
  TSettingsReadResult result = ReadSettingsRecord(FileName, ProgramSettings);
  // A missing file takes the defaults too: an all-zero record would leave the map without
  // boundaries, labels or a sensible frame rate.
  if (RestoreDefaults || result != TSettingsReadResult::Read)
    ProgramSettings = DefaultProgramSettings();
  // Defaults taken because of a missing or failed file stay in memory; the file on disk is
  // rewritten only on an explicit restore. An EInOutError from the write goes on to the caller.
  if (RestoreDefaults)
    WriteSettingsFile();
  return result;
}

void WriteSettingsFile() {
  ReplaceFile(WritableTwin(SettingsFileName), EncodeProgramSettings(ProgramSettings));
}

std::string SettingsWriteFailure(std::string_view Reason) {
  return "Error: the settings could not be written: " + std::string(Reason);
}

// Works in stages so that a bad file changes nothing: copy the bytes, read the copy into a local
// record, and only then replace ProgramSettings. EInOutError from the copying becomes false, while
// one from the final WriteSettingsFile reaches the caller.
bool ImportSettingsFile(const fs::path& FileName, bool WriteAfter) {
  fs::path copy = PerMachineFile("settings_temp.dat");
  try {
    std::optional<std::string> bytes = ReadWholeFile(FileName);
    if (!bytes)
      return false;
    ReplaceFile(copy, *bytes);
  } catch (const EInOutError&) {
    return false;
  }
  // Reading into a separate record keeps ProgramSettings untouched until the whole import has
  // succeeded.
  TProgramSettings imported = ProgramSettings;
  if (ReadSettingsRecord(copy, imported) != TSettingsReadResult::Read)
    return false;
  ProgramSettings = imported;
  if (WriteAfter)
    WriteSettingsFile();
  ApplySettings();
  return true;
}

void ApplySettings() {
  // Calling an empty std::function throws std::bad_function_call, so settings applied before the
  // main window has set it are just kept in ProgramSettings.
  if (ApplySettingsToMainWindow)
    ApplySettingsToMainWindow(ProgramSettings);
}

std::uint32_t BackgroundColorValue(const TProgramSettings& Settings) {
  const TColorTriple& c = Settings.BackgroundColor;
  // Each part is widened before it is multiplied. The default background, 0,0,30, gives 30; the
  // default sweep colour's 0,255,0 would give 65280.
  return std::uint32_t(c.R) * 65536 + std::uint32_t(c.G) * 256 + c.B;
}

std::int64_t AutoCaptureIntervalMs(const TProgramSettings& Settings) {
  // Widened to 64 bits before multiplying, since 35,792 minutes would already overflow 32-bit
  // milliseconds. Negative minutes count as 0; the sanitised maximum of 1440 gives 86,400,000.
  return std::int64_t{std::max(Settings.AutoCaptureMinutes, 0)} * 60000;
}

int RenderIntervalMs(const TProgramSettings& Settings) {
  // The test also prevents a division by zero. The division truncates: the default rate 20 gives
  // 50 ms, and 60 gives 16 ms.
  return Settings.RepaintRate > 0 ? 1000 / Settings.RepaintRate : 1000;
}

std::uint8_t InfoBarItemBits(const TProgramSettings& Settings) {
  // Each item owns one bit, so the sum of all five is 31, which is what the defaults give.
  return std::uint8_t((Settings.InfoTextureMemory ? 1 : 0) | (Settings.InfoFramerate ? 2 : 0) |
                      (Settings.InfoDimensions ? 4 : 0) | (Settings.InfoHomeConditions ? 8 : 0) |
                      (Settings.InfoTimeDate ? 16 : 0));
}

TCityLabelFonts CityLabelFonts(const TProgramSettings& Settings) {
  int size = Settings.CityLabelSize;
  // The stored boldness of 1 to 10 becomes a font weight of 100 to 1000; the default 8 gives 800.
  int weight = Settings.CityLabelBoldness * 100;
  if (!Settings.CityLabelVarySize)
    return {size, size, size, weight};
  // The default size 16 gives heights of 14, 16 and 19.
  return {size - 2, size, size + 3, weight};
}

TColor AdvisoryColor(int Code) {
  // The mask keeps the low seven bits, so the index is never negative: code 130 becomes 2. Results
  // 122 to 127 have no entry in the array and fall back to 0 below.
  std::size_t index = std::size_t(Code & 127);
  if (index >= ProgramSettings.AdvisoryColors.size())
    index = 0;
  return TripleToColor(ProgramSettings.AdvisoryColors[index]);
}

}  // namespace sq
