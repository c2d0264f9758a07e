#pragma once
// Glyph-atlas fonts: a face found through fontconfig, rasterised by FreeType for the 8-bit
// (Windows-1252) character set into a band of rows of one texture that all fonts of a device
// share, so that a sprite batch of texts in several fonts draws in one call and keeps their
// order. Measuring and drawing use the same advances, so a measured rectangle is exactly what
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
  // weight 100..900 (400 normal, 700 bold). Null with the reason in error when no face loads.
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
  int LineHeight() const { return lineHeight_; }
  // Width in pixels of one line of text.
  int TextWidth(std::string_view Line);

private:
  struct Glyph {
    int advance = 0;
    int left = 0, top = 0, width = 0, height = 0;  // bitmap placement from the pen and baseline
    int atlasX = 0, atlasY = 0;
  };
  // The sized face whose glyphs are not made yet.
  struct PendingFace;
  explicit Font(Device& Device);
  // Makes the glyphs of the pending face, once: most fonts a program makes are never drawn, and
  // rasterising a face's character set costs more than finding and sizing it. A face whose
  // glyphs cannot be placed draws nothing.
  void MakeGlyphs();
  bool Rasterise(void* Face, bool Embolden, bool Oblique, std::string& Error);
  // Puts the font's rows (GlyphAtlas width, height rows) into the device's shared atlas, or into
  // one of its own when the shared one cannot take them; moves the glyphs to their band.
  bool Place(const std::vector<unsigned char>& Rows, int Height, std::string& Error);

  Device& device_;
  std::unique_ptr<PendingFace> pending_;
  std::shared_ptr<GlyphAtlas> atlas_;
  int band_ = -1;  // the first row of the font's band in atlas_
  std::array<Glyph, 256> glyphs_{};
  int ascent_ = 0;
  int lineHeight_ = 0;
};

}  // namespace sq::gfx
