#include "gfx/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace sq::gfx {

// The glyph rows of fonts in one mask texture, GlyphAtlas::kWidth pixels wide, in bands of rows
// that each belong to one font. A band freed with its font goes to the next band asked for that
// fits in it, so that fonts made again and again (a placefile's on each refresh) do not grow the
// atlas.
class GlyphAtlas {
public:
  static constexpr int kWidth = 1024;

  explicit GlyphAtlas(Device& Device) : device_(Device) {}
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // The atlas that the fonts of device share, made when the first of them is.
  static std::shared_ptr<GlyphAtlas> Shared(Device& Device) {
    static std::mutex mutex;
    static std::vector<std::weak_ptr<GlyphAtlas>> atlases;
    const std::lock_guard lock(mutex);
    std::erase_if(atlases, [](const std::weak_ptr<GlyphAtlas>& Atlas) { return Atlas.expired(); });
    for (const std::weak_ptr<GlyphAtlas>& weak : atlases)
      if (std::shared_ptr<GlyphAtlas> atlas = weak.lock(); &atlas->device_ == &Device)
        return atlas;
    auto atlas = std::make_shared<GlyphAtlas>(Device);
    atlases.push_back(atlas);
    return atlas;
  }

  // Takes a band of height cleared rows; its first row, or -1 when the atlas would outgrow the
  // device's textures.
  int Reserve(int Height) {
    const std::size_t index = BandFor(Height);
    if (index == bands_.size())
      return -1;
    const Band free = bands_[index];
    bands_[index] = {free.top, Height, true};
    if (free.height > Height)
      bands_.insert(bands_.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                    {free.top + Height, free.height - Height, false});
    const std::size_t end = static_cast<std::size_t>(bands_.back().top + bands_.back().height);
    pixels_.resize(std::max(pixels_.size(), end * kWidth));
    std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(free.top) * kWidth,
                static_cast<std::size_t>(Height) * kWidth, 0);
    changed_ = true;
    return free.top;
  }

  // Copies a bitmap (rows pitch bytes apart) to column x, row y of the atlas.
  void Put(int X, int Y, int Width, int Height, const unsigned char* Bitmap, int Pitch) {
    for (int row = 0; row < Height; ++row)
      std::copy_n(Bitmap + static_cast<std::ptrdiff_t>(row) * Pitch, Width,
                  pixels_.begin() + static_cast<std::ptrdiff_t>(Y + row) * kWidth + X);
    changed_ = true;
  }

  // Frees the band that starts at row top, joining it with free neighbours.
  void Remove(int Top) {
    auto band =
        std::find_if(bands_.begin(), bands_.end(), [&](const Band& B) { return B.top == Top; });
    if (band == bands_.end())
      return;
    band->used = false;
    if (auto next = band + 1; next != bands_.end() && !next->used) {
      band->height += next->height;
      band = bands_.erase(next) - 1;
    }
    if (band != bands_.begin() && !(band - 1)->used) {
      (band - 1)->height += band->height;
      bands_.erase(band);
    }
  }

  // The texture with every glyph put so far (uploaded again when some were put since); empty
  // when it cannot be uploaded.
  const Texture& Pixels() {
    if (changed_ &&
        !texture_.CreateMask(kWidth, static_cast<int>(pixels_.size() / kWidth), pixels_.data()))
      texture_.Release();
    changed_ = false;
    return texture_;
  }

private:
  struct Band {
    int top = 0, height = 0;
    bool used = false;
  };

  // The index of the first free band at least height rows high, a new band at the end
  // (extending a free last one) when none is, or bands_.size() when the atlas would be too high.
  std::size_t BandFor(int Height) {
    for (std::size_t i = 0; i < bands_.size(); ++i)
      if (!bands_[i].used && bands_[i].height >= Height)
        return i;
    const int end = bands_.empty() ? 0 : bands_.back().top + bands_.back().height;
    if (!bands_.empty() && !bands_.back().used) {
      if (bands_.back().top + Height > device_.MaxTextureSize())
        return bands_.size();
      bands_.back().height = Height;
      return bands_.size() - 1;
    }
    if (end + Height > device_.MaxTextureSize())
      return bands_.size();
    bands_.push_back({end, Height, false});
    return bands_.size() - 1;
  }

  Device& device_;
  std::vector<Band> bands_;  // in row order, from row 0 without gaps
  std::vector<unsigned char> pixels_;
  bool changed_ = false;  // pixels_ holds glyphs the texture lacks
  Texture texture_;
};

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; the other bytes are their own code points.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodePoint(unsigned char C) { return C >= 0x80 && C < 0xA0 ? kCp1252High[C - 0x80] : C; }

// The FreeType library of every face, made at the first font and kept for the whole process: fonts
// held in program-wide state close their faces at exit, after function statics are gone.
FT_Library FreeTypeLibrary() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

struct FaceHandle {
  FT_Face face = nullptr;
  FaceHandle() = default;
  FaceHandle(const FaceHandle&) = delete;
  FaceHandle& operator=(const FaceHandle&) = delete;
  ~FaceHandle() {
    if (face)
      FT_Done_Face(face);
  }
};

// The file and index of the installed face that fontconfig chooses for the name, with whether
// it lacks the asked-for weight or slant (then synthesised).
bool MatchFace(const std::string& Name, int Weight, bool Italic, std::string& File, int& Index,
               bool& Embolden, bool& Oblique) {
  InstallFaceAliases();
  if (!FcInit())
    return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(Weight, 1, 1000)));
  FcPatternAddInteger(pattern, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match)
    return false;
  FcChar8* path = nullptr;
  int matchedWeight = FC_WEIGHT_REGULAR, matchedSlant = FC_SLANT_ROMAN;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
  if (found)
    File = reinterpret_cast<const char*>(path);
  if (FcPatternGetInteger(match, FC_INDEX, 0, &Index) != FcResultMatch)
    Index = 0;
  FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
  FcPatternGetInteger(match, FC_SLANT, 0, &matchedSlant);
  FcPatternDestroy(match);
  Embolden = Weight >= 600 && matchedWeight < FC_WEIGHT_DEMIBOLD;
  Oblique = Italic && matchedSlant == FC_SLANT_ROMAN;
  return found;
}

// Blank texels around each glyph in the atlas, so that filtering at its edges reads no neighbour.
constexpr int kPadding = 1;

int Pixels(FT_Pos Value) { return static_cast<int>(std::lround(Value / 64.0)); }

// The lines of text, split at CR LF, CR or LF.
std::vector<std::string_view> SplitLines(std::string_view Text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r' && Text[i] != '\n')
      continue;
    lines.push_back(Text.substr(start, i - start));
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  lines.push_back(Text.substr(start));
  return lines;
}

constexpr char kFaceAliases[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>Tahoma</family><prefer><family>Liberation Sans</family></prefer></alias>
  <alias binding="same"><family>Arial</family><prefer><family>Liberation Sans</family></prefer></alias>
  <alias binding="same"><family>Calibri</family><prefer><family>Carlito</family></prefer></alias>
  <alias binding="same"><family>Comic Sans MS</family><prefer><family>Comic Neue</family></prefer></alias>
</fontconfig>)";

}  // namespace

void InstallFaceAliases() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (FcInit())
      FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                     reinterpret_cast<const FcChar8*>(kFaceAliases), FcTrue);
  });
}

struct Font::Face {
  struct Wanted {
    std::string name;
    int height = 0, width = 0, weight = 0;
    bool italic = false;
  };
  Wanted wanted;        // what the font was made for
  bool looked = false;  // the face was looked for (then handle holds it when it loaded)
  FaceHandle handle;
  bool embolden = false, oblique = false;
};

Font::Font(Device& Device) : device_(Device), face_(std::make_unique<Face>()) {}

std::unique_ptr<Font> Font::Create(Device& Device, const std::string& FaceName, int Height,
                                   int Width, int Weight, bool Italic, std::string& Error) {
  if (!FreeTypeLibrary()) {
    Error = "cannot start FreeType";
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font(Device));
  font->face_->wanted = {FaceName, Height, Width, Weight, Italic};
  return font;
}

bool Font::OpenFace() {
  Face& f = *face_;
  const Face::Wanted& wanted = f.wanted;
  if (f.looked)
    return f.handle.face != nullptr;
  f.looked = true;
  std::string file;
  int index = 0;
  FaceHandle face;
  if (!MatchFace(wanted.name, wanted.weight, wanted.italic, file, index, f.embolden, f.oblique) ||
      FT_New_Face(FreeTypeLibrary(), file.c_str(), index, &face.face) != 0)
    return false;
  // A positive height is the cell (ascent plus descent), a negative one the character height.
  FT_Size_RequestRec request{};
  request.type = wanted.height >= 0 ? FT_SIZE_REQUEST_TYPE_REAL_DIM : FT_SIZE_REQUEST_TYPE_NOMINAL;
  request.height = static_cast<FT_Long>(std::max(std::abs(wanted.height), 1)) * 64;
  request.width = static_cast<FT_Long>(std::max(wanted.width, 0)) * 64;
  if (FT_Request_Size(face.face, &request) != 0)
    return false;
  ascent_ = Pixels(face.face->size->metrics.ascender);
  lineHeight_ = ascent_ - Pixels(face.face->size->metrics.descender);
  std::swap(f.handle.face, face.face);
  return true;
}

int Font::LineHeight() {
  OpenFace();
  return lineHeight_;
}

Font::~Font() {
  if (atlas_)
    for (const int band : bands_)
      atlas_->Remove(band);
}

void Font::MakeGlyphs(std::string_view Text) {
  if (!OpenFace())
    return;
  for (const unsigned char c : Text)
    if (!made_[c]) {
      made_[c] = true;
      MakeGlyph(c);
    }
}

void Font::MakeGlyph(unsigned char C) {
  if (C < 32 || C == 127)
    return;
  FT_Face face = face_->handle.face;
  if (FT_Load_Char(face, CodePoint(C), FT_LOAD_DEFAULT) != 0)
    return;
  if (face_->embolden)
    FT_GlyphSlot_Embolden(face->glyph);
  if (face_->oblique)
    FT_GlyphSlot_Oblique(face->glyph);
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
    return;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  Glyph& g = glyphs_[C];
  g.advance = Pixels(face->glyph->advance.x);
  g.left = face->glyph->bitmap_left;
  g.top = face->glyph->bitmap_top;
  g.width = std::min(static_cast<int>(bitmap.width), GlyphAtlas::kWidth - 2 * kPadding);
  g.height = static_cast<int>(bitmap.rows);
  if (g.width == 0 || g.height == 0)
    return;
  if (!Place(g)) {
    g.width = g.height = 0;  // no room left: the glyph keeps its advance and draws nothing
    return;
  }
  atlas_->Put(g.atlasX, g.atlasY, g.width, g.height, bitmap.buffer, bitmap.pitch);
}

bool Font::Place(Glyph& G) {
  if (bands_.empty() || shelfX_ + G.width + kPadding > GlyphAtlas::kWidth ||
      G.height > shelfHeight_) {
    // A new shelf as high as the font's line, or as the glyph where it is higher, with a row of
    // padding above and below.
    const int height = std::max(lineHeight_, G.height);
    if (!atlas_)
      atlas_ = GlyphAtlas::Shared(device_);
    int top = atlas_->Reserve(height + 2 * kPadding);
    if (top < 0 && bands_.empty()) {
      // The shared atlas is full: the font takes an atlas of its own.
      atlas_ = std::make_shared<GlyphAtlas>(device_);
      top = atlas_->Reserve(height + 2 * kPadding);
    }
    if (top < 0)
      return false;
    bands_.push_back(top);
    shelfTop_ = top + kPadding;
    shelfHeight_ = height;
    shelfX_ = kPadding;
  }
  G.atlasX = shelfX_;
  G.atlasY = shelfTop_;
  shelfX_ += G.width + kPadding;
  return true;
}

int Font::TextWidth(std::string_view Line) {
  MakeGlyphs(Line);
  int width = 0;
  for (unsigned char c : Line)
    width += glyphs_[c].advance;
  return width;
}

int Font::DrawText(Sprite* Batch, std::string_view Text, PixelRect& Rect, unsigned Format,
                   DeviceColor Color) {
  OpenFace();
  const std::vector<std::string_view> lines = SplitLines(Text);
  const int height = lineHeight_ * static_cast<int>(lines.size());
  int widest = 0;
  for (std::string_view line : lines)
    widest = std::max(widest, TextWidth(line));
  int top = Rect.top;
  if (Format & TextBottom)
    top = Rect.bottom - height;
  else if (Format & TextVCenter)
    top = Rect.top + (Rect.bottom - Rect.top - height) / 2;
  if (Format & TextCalcRect) {
    int left = Rect.left;
    if (Format & TextRight)
      left = Rect.right - widest;
    else if (Format & TextCenter)
      left = Rect.left + (Rect.right - Rect.left - widest) / 2;
    Rect = {left, top, left + widest, top + height};
    return height;
  }
  if (!atlas_)
    return height;  // no glyph with pixels was made
  std::unique_ptr<Sprite> own;
  if (!Batch) {
    own = std::make_unique<Sprite>(device_);
    own->Begin();
    Batch = own.get();
  }
  const bool clip = !(Format & TextNoClip);
  const Texture& atlas = atlas_->Pixels();
  if (atlas.Empty())
    return height;
  const float aw = static_cast<float>(atlas.Width()), ah = static_cast<float>(atlas.Height());
  int baseline = top + ascent_;
  for (std::string_view line : lines) {
    int pen = Rect.left;
    const int width = TextWidth(line);
    if (Format & TextRight)
      pen = Rect.right - width;
    else if (Format & TextCenter)
      pen = Rect.left + (Rect.right - Rect.left - width) / 2;
    for (unsigned char c : line) {
      const Glyph& g = glyphs_[c];
      float x0 = static_cast<float>(pen + g.left), y0 = static_cast<float>(baseline - g.top);
      float x1 = x0 + g.width, y1 = y0 + g.height;
      float u0 = g.atlasX / aw, v0 = g.atlasY / ah;
      float u1 = (g.atlasX + g.width) / aw, v1 = (g.atlasY + g.height) / ah;
      pen += g.advance;
      if (g.width == 0 || g.height == 0)
        continue;
      if (clip) {
        // Cut the glyph's quad and its texture coordinates to the rectangle.
        auto cut = [](float& A0, float& A1, float& T0, float& T1, float Lo, float Hi) {
          const float span = A1 - A0, tspan = T1 - T0;
          if (A0 < Lo)
            T0 += (Lo - A0) / span * tspan, A0 = Lo;
          if (A1 > Hi)
            T1 -= (A1 - Hi) / span * tspan, A1 = Hi;
          return A1 > A0;
        };
        if (!cut(x0, x1, u0, u1, static_cast<float>(Rect.left), static_cast<float>(Rect.right)) ||
            !cut(y0, y1, v0, v1, static_cast<float>(Rect.top), static_cast<float>(Rect.bottom)))
          continue;
      }
      Batch->DrawQuad(atlas, x0, y0, x1, y1, u0, v0, u1, v1, Color);
    }
    baseline += lineHeight_;
  }
  if (own)
    own->End();
  return height;
}

}  // namespace sq::gfx
