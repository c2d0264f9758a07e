#pragma once
// Named colour palettes: the built-in palettes made in code at start-up, the user palettes read
// from ".qzpal" files of the per-machine "user_palettes" folder, the ".qzpal" reader and writer,
// and the parser of imported text palettes ("COLOR:" lines).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/colors.h"

namespace sq {

struct TMapColorPalette {
  std::string Name;
  TColorPalette Colors;
  friend bool operator==(const TMapColorPalette&, const TMapColorPalette&) = default;
};

struct TPalettesState {
  // The named built-in palettes in their fixed order, filled by BuildBuiltInPalettes.
  std::vector<TMapColorPalette> BuiltInPalettes;
  // The user palettes, filled by LoadUserPalettes.
  std::vector<TMapColorPalette> UserPalettes;

  // Built-in palettes that product assembly, the station plots and the buoy explorer use
  // directly; RadarImagePalette has no name and is not in BuiltInPalettes.
  TColorPalette AirTemperaturePalette;
  TColorPalette WindSpeedPalette;
  TColorPalette RadarImagePalette;
};
extern TPalettesState PalettesState;
// Back to the state of a fresh start.
void ResetPalettesState();

// Empties BuiltInPalettes and builds every built-in palette again.
void BuildBuiltInPalettes();

// The user palette folder under the per-machine data folder.
std::filesystem::path UserPaletteFolder();

// Shows one error text to the user (a message box in the program).
using TPaletteMessage = std::function<void(const std::string&)>;

// Reads a ".qzpal" file into Palette; a missing file leaves Palette as it was. Lines that do not
// read are left out and reported in one message: "Error reading color palette at " + file name,
// the number of the first such line, and how many there are when more than one.
void LoadColorPalette(const std::filesystem::path& FileName, TMapColorPalette& Palette,
                      const TPaletteMessage& ShowMessage);

// The ".qzpal" text of a palette: the name, then per entry
// "r,g,b,a;r,g,b,a|value" and "|" when the entry blends to its end colour; CR LF after each line.
std::string ColorPaletteText(const TMapColorPalette& Palette);

// Writes the palette as a ".qzpal" file, replacing any file of that name. Raises EInOutError.
void SaveColorPalette(const TMapColorPalette& Palette, const std::filesystem::path& FileName);

// Empties UserPalettes and reads every "*.qzpal" file of Folder, in file-name order.
void LoadUserPalettes(const std::filesystem::path& Folder, const TPaletteMessage& ShowMessage);

// The stops of an imported text palette: lines holding "COLOR:" or "COLOR4:" (any case) give
// "value R G B [A] [R2 G2 B2 [A2]]" after their first ":"; the stops come out sorted by value.
// Raises EConvertError on a number that does not read.
TColorPalette ParseTextPalette(std::string_view Text);

}  // namespace sq
