/*
 * Builds colour palettes from three kinds of text: the stop lists compiled in here, saved palette
 * files, and text palettes with "COLOR:" or "COLOR4:" lines. Each source is split into
 * TColorPaletteEntry records holding a value, a colour, an end colour and a gradient flag. The
 * built-in and user lists live in the shared PalettesState, where BuildBuiltInPalettes and
 * LoadUserPalettes each replace their own list, while ParseTextPalette returns its result and
 * touches no shared state. Number errors surface as EConvertError: LoadColorPalette catches them
 * line by line, and ParseTextPalette lets them through to its caller.
 */
#include "foundations/palettes.h"

#include <algorithm>
#include <cmath>

#include "foundations/globals.h"
#include "foundations/program_files.h"
#include "foundations/record_files.h"
#include "foundations/text_fields.h"

namespace sq {

namespace fs = std::filesystem;

TPalettesState PalettesState;

// Assigns a default-constructed state, which drops the built-in palettes too, so
// BuildBuiltInPalettes has to run again before they are used.
void ResetPalettesState() { PalettesState = {}; }

namespace {

// A built-in palette as "value red,green,blue" stops joined by "; ". A doubled palette puts a
// stop at 70 % brightness before each listed stop.
struct TBuiltInPaletteSource {
  const char* Name;
  bool Doubled;
  const char* Stops;
};

// Stops must be listed in ascending value, since BuildPalette keeps their order and does not sort.
// Two stops at one value make a hard step, as at 45 in "Simple Reflectivity". The string pieces
// join without a separator, so a blank at the end of a piece is part of the text. "Air
// Temperature" and "Wind Speed" are looked up by name in BuildBuiltInPalettes and must keep their
// spelling.
constexpr TBuiltInPaletteSource BuiltInPaletteSources[] = {
    {"Water Vapor", false,
     "0 255,30,10; 13 149,92,21; 25 0,0,0; 40 160,160,160; 45 255,255,255; 50 100,170,100; 60 "
     "100,255,100; 70 10,130,10; 80 10,10,250"},
    {"Simple Reflectivity", false,
     "0 100,100,100; 5 4,233,231; 10 1,159,244; 15 3,0,244; 20 2,253,2; 25 1,197,1; 30 0,142,0; 35 "
     "253,248,2; 40 229,188,0; 45 253,149,0; 45 253,139,0; 50 253,0,0; 55 212,0,0; 60 188,0,0; 65 "
     "248,0,253; 70 152,84,198; 75 253,253,253; 75 254,254,254"},
    {"Simple Reflectivity 2", false,
     "0 0,0,0; 5 0,236,236; 10 1,160,246; 15 0,0,246; 20 0,255,0; 25 0,200,0; 30 0,144,0; 35 "
     "255,255,0; 40 231,192,0; 45 255,144,0; 50 255,0,0; 55 214,0,0; 60 192,0,0; 65 255,0,255; 70 "
     "153,85,201; 75 255,255,255"},
    {"Wave Period", false,
     "10 100,100,100; 30 4,233,231; 50 1,159,244; 70 3,0,244; 80 2,253,2; 90 1,197,1; 100 0,142,0; "
     "110 253,248,2; 120 229,188,0; 130 253,149,0; 140 253,139,0; 150 253,0,0; 160 212,0,0; 170 "
     "188,0,0; 180 248,0,253; 190 152,84,198; 200 253,253,253; 210 254,254,254"},
    {"Television Reflectivity", false,
     "13 0,255,0; 19 0,200,0; 19 0,200,0; 27 0,130,0; 27 0,130,0; 36 0,60,0; 36 255,255,0; 49 "
     "255,128,0; 50 255,0,0; 64.5 120,0,0; 65 255,0,255; 75 128,0,128; 75 255,255,255; 80 "
     "128,128,128"},
    {"Water Temperature", false,
     "38 0,0,255; 42 3,58,177; 45 2,112,105; 49 8,170,27; 52 70,198,11; 56 150,223,6; 60 "
     "224,246,2; 63 225,237,0; 67 255,209,0; 70 255,179,0; 74 255,140,0; 78 255,87,0; 81 255,37,0; "
     "85 238,0,14; 88 188,0,54; 92 133,0,99"},
    {"Smooth Reflectivity", false,
     "10 164,164,255; 23 100,100,192; 23 64,128,255; 33 32,64,128; 33 0,200,0; 43 0,70,0; 43 "
     "255,255,0; 53 255,128,0; 53 255,0,0; 63 160,0,0; 63 255,0,255; 70 128,0,128; 70 255,255,255; "
     "80 128,128,128"},
    {"Wave Height", false,
     "15 164,164,255; 20 100,100,192; 20 64,128,255; 30 32,64,128; 30 0,200,0; 45 0,70,0; 45 "
     "255,255,0; 55 255,128,0; 55 255,0,0; 65 160,0,0; 65 255,0,255; 75 128,0,128; 75 255,255,255; "
     "90 128,128,128; 90 0,0,50; 100 40,128,200; 100 128,0,128; 120 13,4,30"},
    {"Buoy Wave Height", false,
     "0 164,164,255; 5 100,100,192; 5 64,128,255; 10 32,64,128; 10 0,200,0; 20 0,70,0; 20 "
     "255,255,0; 35 255,128,0; 35 255,0,0; 55 160,0,0; 55 255,0,255; 75 128,0,128; 75 255,255,255; "
     "90 128,128,128; 90 0,0,50; 100 40,128,200; 100 128,0,128; 120 13,4,30"},
    {"Sea Ice", false,
     "21 255,0,0; 28 255,89,89; 35 255,127,51; 42 255,178,76; 49 216,242,102; 56 165,255,102; 63 "
     "102,255,127; 70 127,255,229; 77 89,255,255; 84 63,255,204; 91 51,216,204; 98 25,216,255; 100 "
     "191,191,191"},
    {"Wind Speed", false,
     "10 42,212,255; 20 30,150,200; 30 0,42,255; 40 0,0,128; 40 212,0,255; 55 170,0,255; 70 "
     "128,0,128; 70 150,150,150; 90 255,255,255; 90 0,255,0; 110 0,128,0"},
    {"Simple Storm Total Precipitation", false,
     "0 100,100,100; 1 4,233,231; 3 1,159,244; 6 3,0,244; 10 2,253,2; 15 1,197,1; 20 0,142,0; 25 "
     "253,248,2; 30 229,188,0; 40 253,139,0; 50 253,0,0; 60 212,0,0; 80 188,0,0; 100 248,0,253; "
     "120 152,84,198; 150 253,253,253"},
    {"Smoothing Storm Total Precipitation", true,
     "1 4,233,231; 1 4,233,231; 3 1,159,244; 6 3,0,244; 10 2,253,2; 15 1,197,1; 20 0,142,0; 25 "
     "253,248,2; 30 229,188,0; 40 253,139,0; 50 253,0,0; 60 212,0,0; 80 188,0,0; 100 248,0,253; "
     "120 152,84,198; 150 253,253,253; 255 0,0,0"},
    {"Simple One Hour Precipitation", false,
     "0 100,100,100; 0.5 4,233,231; 1 1,159,244; 2.5 3,0,244; 5 2,253,2; 7.5 1,197,1; 10 0,142,0; "
     "12 253,248,2; 15 229,188,0; 17 253,139,0; 20 253,0,0; 25 212,0,0; 30 188,0,0; 40 248,0,253; "
     "60 152,84,198; 80 253,253,253"},
    {"Smoothing One Hour Precipitation", true,
     "0.5 4,233,231; 0.5 4,233,231; 1 1,159,244; 2.5 3,0,244; 5 2,253,2; 7.5 1,197,1; 10 0,142,0; "
     "12 253,248,2; 15 229,188,0; 17 253,139,0; 20 253,0,0; 25 212,0,0; 30 188,0,0; 40 248,0,253; "
     "60 152,84,198; 80 253,253,253; 110 0,0,0"},
    {"Simple Vertically Integrated Liquid", false,
     "0 100,100,100; 1 4,233,231; 5 1,159,244; 10 3,0,244; 15 2,253,2; 20 1,197,1; 25 0,142,0; 30 "
     "253,248,2; 35 229,188,0; 40 253,139,0; 45 253,0,0; 50 212,0,0; 55 188,0,0; 60 248,0,253; 65 "
     "152,84,198; 70 253,253,253"},
    {"Smoothing Vertically Integrated Liquid", false,
     "10 0,199,254; 20 0,150,192; 20 0,149,191; 30 0,100,128; 30 0,253,198; 40 0,129,101; 40 "
     "254,253,0; 50 180,129,0; 50 253,127,0; 60 129,64,0; 60 253,0,253; 70 129,0,129; 70 "
     "255,255,255; 80 255,255,255"},
    {"Echo Tops", false,
     "0 100,100,100; 1 4,233,231; 5 1,159,244; 10 3,0,244; 15 2,253,2; 20 1,197,1; 25 0,142,0; 30 "
     "253,248,2; 35 229,188,0; 40 253,139,0; 45 253,0,0; 50 212,0,0; 55 188,0,0; 60 248,0,253; 65 "
     "152,84,198; 70 253,253,253"},
    {"Air Temperature", false,
     "-20 0,0,0; 13 93,46,110; 24 219,44,189; 35 98,227,216; 43 3,57,178; 47 2,113,106; 51 "
     "8,170,26; 53 70,197,11; 58 152,223,6; 62 227,247,2; 66 225,238,0; 69 255,211,0; 74 "
     "255,179,0; 78 255,141,0; 83 255,90,0; 89 255,38,0; 93 238,0,12; 100 100,7,7; 105 "
     "240,240,240; 112 134,0,101; 125 90,13,104"},
    {"Black and White", false, "0 255,255,255; 255 0,0,0"},
};

// Kept out of the table above, so it does not appear in the BuiltInPalettes list;
// BuildBuiltInPalettes stores it in a field of its own.
constexpr const char* RadarImagePaletteStops =
    "0 119,119,119; 5 0,236,236; 10 1,160,246; 15 0,0,246; 20 0,255,0; 25 0,200,0; 30 0,144,0; "
    "35 255,255,0; 40 231,192,0; 45 255,144,0; 50 255,0,0; 55 220,0,0; 60 192,0,0; "
    "65 255,0,255; 70 153,85,201; 75 254,254,254";

// The casts keep only the low 8 bits, so the channels are expected to lie within 0 to 255, as
// those in the tables do.
TColorQuad OpaqueQuad(int R, int G, int B) {
  return D3DColorToQuad(RGBAToD3DColor(std::uint8_t(R), std::uint8_t(G), std::uint8_t(B), 255));
}

// The largest channel, 255, gives 178, so the result always fits a byte.
std::uint8_t Dimmed(std::uint8_t Channel) {
  return std::uint8_t(std::nearbyint(Channel * 0.7));  // halves to even
}

// Splits by "; " into stops, by a blank into value and colour, and by "," into channels, so a stop
// list must use exactly these separators. A stop without a colour, or with fewer than three
// channels, makes at() throw std::out_of_range.
TColorPalette BuildPalette(std::string_view Stops, bool Doubled) {
  TColorPalette palette;
  for (const std::string& stop : Explode("; ", std::string(Stops))) {
    std::vector<std::string> valueAndColor = Explode(" ", stop);
    std::vector<std::string> rgb = Explode(",", valueAndColor.at(1));
    TColorQuad color = OpaqueQuad(StrToInt(rgb.at(0)), StrToInt(rgb.at(1)), StrToInt(rgb.at(2)));
    double value = StrToFloat(valueAndColor[0]);
    // The dimmed entry shares the value of the full one and must come before it. "3 1,159,244"
    // gives 1,111,171 at 3 and then 1,159,244 at 3.
    if (Doubled) {
      TColorQuad dim{Dimmed(color.B), Dimmed(color.G), Dimmed(color.R), 255};
      palette.Entries.push_back(TColorPaletteEntry{dim, dim, false, value});
    }
    palette.Entries.push_back(TColorPaletteEntry{color, color, false, value});
  }
  // Until here each EndColor just repeats its Color; the call gets the palette once all entries
  // are in.
  ResetPaletteEndColors(palette);
  return palette;
}

// Writes all four numbers, alpha included, because QuadFromText asks for four in each colour of a
// pair.
std::string QuadText(TColorQuad Quad) {
  return std::to_string(Quad.R) + "," + std::to_string(Quad.G) + "," + std::to_string(Quad.B) +
         "," + std::to_string(Quad.A);
}

// Three or four numbers "r,g,b[,a]"; Required is the least count accepted.
TColorQuad QuadFromText(std::string_view Text, std::size_t Required) {
  std::vector<std::string> n = Explode(",", std::string(Text));
  if (n.size() < Required)
    throw EConvertError("'" + std::string(Text) + "' is not a colour");
  auto channel = [&](std::size_t I) { return std::uint8_t(StrToInt(n[I])); };
  // The text runs red, green, blue, but the quad is filled in the reverse order, hence channel 2
  // first and channel 0 third.
  return TColorQuad{channel(2), channel(1), channel(0),
                    n.size() >= 4 ? channel(3) : std::uint8_t(255)};
}

// Reads one line as ColorPaletteText writes it, or the shorter form with a single colour.
// "255,0,0|10" is opaque red at 10 with the same end colour; "255,0,0,255;0,0,255,255|10|" runs
// from red to blue at 10 with Gradient set.
TColorPaletteEntry EntryFromLine(const std::string& Line) {
  std::vector<std::string> pieces = Explode("|", Line);
  if (pieces.size() < 2)
    throw EConvertError("'" + Line + "' has no value");
  TColorPaletteEntry entry;
  std::vector<std::string> colors = Explode(";", pieces[0]);
  // A single colour may leave out its alpha; in a pair both colours must have it.
  if (colors.size() < 2) {
    entry.Color = QuadFromText(pieces[0], 3);
    entry.EndColor = entry.Color;
  } else {
    entry.Color = QuadFromText(colors[0], 4);
    entry.EndColor = QuadFromText(colors[1], 4);
  }
  entry.Value = StrToFloat(pieces[1]);
  // Only the presence of a second "|" counts, not what follows it. The trailing bar of a saved
  // line therefore relies on Explode keeping the empty last piece.
  entry.Gradient = pieces.size() > 2;
  return entry;
}

// The blank-separated numbers after the first ":" of a text palette line.
std::vector<std::string> TextPaletteParts(const std::string& Line) {
  return Explode(" ", Trim(CollapseSpaces(Line.substr(Line.find(':') + 1), 7)));
}

// "value R G B", with alpha after each colour when there are 5 or 9 parts, and an end colour
// (blending) when there are 7 or 9.
TColorPaletteEntry EntryFromTextPaletteParts(const std::vector<std::string>& Parts) {
  auto number = [&](std::size_t I) { return std::uint8_t(StrToInt(Parts[I])); };
  const std::size_t n = Parts.size();
  const bool withAlpha = n == 5 || n == 9;
  TColorPaletteEntry entry;
  entry.Value = StrToFloat(Parts[0]);
  entry.Color =
      TColorQuad{number(3), number(2), number(1), withAlpha ? number(4) : std::uint8_t(255)};
  entry.EndColor = entry.Color;
  if (n == 7 || n == 9) {
    // The end colour starts right after the first one. In "10 255 0 0 0 0 255", 7 parts, it is
    // parts 4 to 6, so red runs to blue; with 9 parts, part 4 is the first alpha and the end
    // colour with its alpha is parts 5 to 8.
    std::size_t end = withAlpha ? 5 : 4;
    entry.EndColor = TColorQuad{number(end + 2), number(end + 1), number(end),
                                withAlpha ? number(end + 3) : std::uint8_t(255)};
    entry.Gradient = true;
  }
  return entry;
}

}  // namespace

void BuildBuiltInPalettes() {
  // Clearing first lets the function run again without listing each palette twice.
  PalettesState.BuiltInPalettes.clear();
  for (const TBuiltInPaletteSource& source : BuiltInPaletteSources)
    PalettesState.BuiltInPalettes.push_back(
        TMapColorPalette{source.Name, BuildPalette(source.Stops, source.Doubled)});
  // Returns a copy of the colours, so later changes to the list do not reach it. The search result
  // is used without a test for "not found", so each name passed in must exist in the table.
  auto named = [](std::string_view Name) {
    return std::find_if(PalettesState.BuiltInPalettes.begin(), PalettesState.BuiltInPalettes.end(),
                        [&](const TMapColorPalette& P) { return P.Name == Name; })
        ->Colors;
  };
  PalettesState.AirTemperaturePalette = named("Air Temperature");
  PalettesState.WindSpeedPalette = named("Wind Speed");
  PalettesState.RadarImagePalette = BuildPalette(RadarImagePaletteStops, false);
}

fs::path UserPaletteFolder() { return PerMachineFile("user_palettes"); }

// The first line of the file is the name and each later line is one entry, kept in file order.
// When the file cannot be read, or ReadWholeFile returns no bytes, Palette stays as it was; only
// the first case shows a message.
void LoadColorPalette(const fs::path& FileName, TMapColorPalette& Palette,
                      const TPaletteMessage& ShowMessage) {
  std::optional<std::string> bytes;
  try {
    bytes = ReadWholeFile(FileName);
  } catch (const EInOutError&) {
    ShowMessage("Error reading color palette at " + FileName.string());
    return;
  }
  if (!bytes)
    return;
  std::vector<std::string> lines = TextLines(*bytes);
  Palette.Name = lines.empty() ? std::string() : lines[0];
  Palette.Colors.Entries.clear();
  std::size_t firstBad = 0, badLines = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    try {
      // EntryFromLine throws before push_back runs, so a bad line adds nothing and the good lines
      // around it are kept.
      Palette.Colors.Entries.push_back(EntryFromLine(lines[i]));
    } catch (const EConvertError&) {
      if (badLines++ == 0)
        firstBad = i + 1;
    }
  }
  // One message for the file however many lines fail: a message box per line would hold the
  // user for as many clicks.
  if (badLines > 0)
    ShowMessage("Error reading color palette at " + FileName.string() + ": line " +
                std::to_string(firstBad) + " does not read" +
                (badLines > 1 ? " (" + std::to_string(badLines) + " lines in all)" : ""));
}

// The counterpart of LoadColorPalette, so the two must change together. Both colours are written
// even when they are equal, and FloatToStr keeps "." as the decimal separator, which StrToFloat
// needs on reading. Values keep up to 15 significant digits.
std::string ColorPaletteText(const TMapColorPalette& Palette) {
  std::string text = Palette.Name + "\r\n";
  for (const TColorPaletteEntry& entry : Palette.Colors.Entries) {
    text += QuadText(entry.Color) + ";" + QuadText(entry.EndColor) + "|" + FloatToStr(entry.Value);
    text += entry.Gradient ? "|\r\n" : "\r\n";
  }
  return text;
}

// ReplaceFile creates missing folders and swaps the finished file in, so a failed save leaves an
// older palette file as it was and raises EInOutError.
void SaveColorPalette(const TMapColorPalette& Palette, const fs::path& FileName) {
  ReplaceFile(FileName, ColorPaletteText(Palette));
}

void LoadUserPalettes(const fs::path& Folder, const TPaletteMessage& ShowMessage) {
  PalettesState.UserPalettes.clear();
  std::vector<fs::path> files;
  std::error_code error;
  // The error-code forms are used so that a missing or unreadable folder ends the loop instead of
  // throwing; the user then simply has no palettes. The extension must match exactly, lower case
  // included.
  for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == ".qzpal" && it->is_regular_file(error))
      files.push_back(it->path());
  // A directory is listed in no particular order, so sorting by path gives the same palette order
  // on each run.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    TMapColorPalette palette;
    LoadColorPalette(file, palette, ShowMessage);
    // One palette is added for each file found, including one where LoadColorPalette returned
    // early and left it as constructed.
    PalettesState.UserPalettes.push_back(std::move(palette));
  }
}

TColorPalette ParseTextPalette(std::string_view Text) {
  TColorPalette palette;
  // Upper-casing the whole text lets the keys match in any case; numbers still read, since the
  // exponent letter may be 'E'.
  for (const std::string& line : TextLines(UpperCase(std::string(Text)))) {
    // The key may stand anywhere in the line, so a longer key that ends in "COLOR:" is taken as
    // well. Other lines are skipped in silence.
    if (line.find("COLOR:") == std::string::npos && line.find("COLOR4:") == std::string::npos)
      continue;
    std::vector<std::string> parts = TextPaletteParts(line);
    // A value and three channels are the least that EntryFromTextPaletteParts can index.
    if (parts.size() < 4)
      continue;
    palette.Entries.push_back(EntryFromTextPaletteParts(parts));
  }
  // Lines may come in any order. The sort must be stable because two entries at one value form a
  // hard step, and swapping them would turn the step round.
  std::stable_sort(
      palette.Entries.begin(), palette.Entries.end(),
      [](const TColorPaletteEntry& A, const TColorPaletteEntry& B) { return A.Value < B.Value; });
  return palette;
}

}  // namespace sq
