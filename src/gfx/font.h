#pragma once
// Glyph-atlas fonts: a face found through fontconfig, whose 8-bit (Windows-1252) characters
// FreeType rasterises as texts first need them onto shelves of rows of one texture that all fonts
// of a device share, so that a sprite batch of texts in several fonts draws in one call and keeps
// their order. Measuring and drawing use the same advances, so a measured rectangle is exactly what
// drawing covers.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/sprite.h"

namespace sq::gfx {

// Layout flags of DrawText, valued as the Windows ones.
enum TextFormat : unsigned {
  TextLeft = 0x0,
  TextTop = 0x0,
  TextCenter = 0x1,
  TextRight = 0x2,
  TextVCenter = 0x4,
  TextBottom = 0x8,
  TextSingleLine = 0x20,
  TextNoClip = 0x100,
  TextCalcRect = 0x400,
};

// Maps the Windows face names the program and placefiles ask for (Tahoma, Arial, Calibri, Comic
// Sans MS) to their installed metric-compatible faces in fontconfig's current configuration, which
// the map's fonts and Qt's widgets both match through. Once per process; later calls do nothing.
void InstallFaceAliases();

class GlyphAtlas;

class Font {
public:
  // height: cell height in pixels (negative: character height); width 0: the face's own aspect;
  // weight 100..900 (400 normal, 700 bold). The face is found and loaded when the font is first
  // measured or drawn, as most fonts a program makes are never drawn in a run; a font whose face
  // does not load measures and draws nothing. Null with the reason in error when FreeType does
  // not start.
  static std::unique_ptr<Font> Create(Device& Device, const std::string& FaceName, int Height,
                                      int Width, int Weight, bool Italic, std::string& Error);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Draws text (lines split at CR LF, CR or LF) in rect through sprite, or on its own when sprite
  // is null. With TextCalcRect nothing is drawn and rect becomes the text's extent. Returns the
  // height of the text.
  int DrawText(Sprite* Batch, std::string_view Text, PixelRect& Rect, unsigned Format,
               DeviceColor Color);
  int LineHeight();
  // Width in pixels of one line of text.
  int TextWidth(std::string_view Line);

private:
  struct Glyph {
    int advance = 0;
    int left = 0, top = 0, width = 0, height = 0;  // bitmap placement from the pen and baseline
    int atlasX = 0, atlasY = 0;
  };
  // The face the font was made for, and once looked for, the sized face its glyphs come from.
  struct Face;
  explicit Font(Device& Device);
  // Finds, loads and sizes the face at the first call; whether it loaded.
  bool OpenFace();
  // Makes the glyphs of the text's characters that are not made yet: a glyph is rasterised when a
  // text first needs it, as most fonts a program makes draw few of their characters, or none.
  void MakeGlyphs(std::string_view Text);
  void MakeGlyph(unsigned char C);
  // Gives the glyph its place on the font's current shelf of the atlas, or on a new one; false
  // when the atlas has no room.
  bool Place(Glyph& G);

  Device& device_;
  std::unique_ptr<Face> face_;
  std::shared_ptr<GlyphAtlas> atlas_;  // null until the font's first glyph with pixels
  std::vector<int> bands_;             // the first rows of the font's shelves in atlas_
  int shelfTop_ = 0, shelfHeight_ = 0, shelfX_ = 0;  // glyph rows of the newest shelf, next column
  std::array<Glyph, 256> glyphs_{};
  std::array<bool, 256> made_{};
  int ascent_ = 0;
  int lineHeight_ = 0;
};

}  // namespace sq::gfx
