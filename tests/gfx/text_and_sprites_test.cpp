#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gfx/device.h"
#include "gfx/font.h"
#include "gfx/line_drawer.h"
#include "gfx/sprite.h"
#include "headless_device.h"

namespace sq::gfx {
namespace {

constexpr int kTextSize = 160;
constexpr DeviceColor kTextBlack = kOpaqueBlack;
constexpr DeviceColor kWhite = 0xFFFFFFFF;

class ScreenDrawingTest : public HeadlessDeviceTest {
protected:
  void SetUp() override { StartDevice(kTextSize, kTextSize); }

  // The smallest rectangle holding every pixel that is not black.
  PixelRect LitBounds() const {
    const std::vector<DeviceColor> pixels = device_->ReadPixels(0, 0, kTextSize, kTextSize);
    PixelRect r{kTextSize, kTextSize, -1, -1};
    for (int y = 0; y < kTextSize; ++y)
      for (int x = 0; x < kTextSize; ++x)
        if (pixels[y * kTextSize + x] != kTextBlack) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    return r;
  }

  std::unique_ptr<Font> MakeFont(int height) {
    std::string error;
    auto font = Font::Create(*device_, "DejaVu Sans", height, 0, 400, false, error);
    EXPECT_TRUE(font) << error;
    return font;
  }
};

// Windows face names measure as their metric-compatible faces, not as the fallback face.
TEST_F(ScreenDrawingTest, WindowsFaceNamesMeasureAsTheirCompatibleFaces) {
  const std::string text = "Severe Thunderstorm Warning 1234";
  const auto width = [&](const char* face) {
    std::string error;
    auto font = Font::Create(*device_, face, 16, 0, 400, false, error);
    EXPECT_TRUE(font) << face << ": " << error;
    return font ? font->TextWidth(text) : -1;
  };
  const int liberation = width("Liberation Sans");
  EXPECT_NE(liberation, width("DejaVu Sans"));
  EXPECT_EQ(width("Tahoma"), liberation);
  EXPECT_EQ(width("Arial"), liberation);
  EXPECT_EQ(width("Calibri"), width("Carlito"));
}

TEST_F(ScreenDrawingTest, MeasuredTextRectangleHoldsTheDrawnText) {
  auto font = MakeFont(20);
  ASSERT_TRUE(font);
  for (unsigned align : {TextLeft, TextCenter, TextRight}) {
    device_->Clear(kTextBlack);
    PixelRect measured{10, 30, 150, 130};
    const int height =
        font->DrawText(nullptr, "Storm\r\nWarning", measured, TextCalcRect | align, kWhite);
    EXPECT_EQ(height, 2 * font->LineHeight());
    EXPECT_EQ(measured.bottom - measured.top, height);
    PixelRect area{10, 30, 150, 130};
    font->DrawText(nullptr, "Storm\r\nWarning", area, align, kWhite);
    const PixelRect lit = LitBounds();
    SCOPED_TRACE(align);
    EXPECT_GE(lit.left, measured.left - 1);
    EXPECT_LE(lit.right, measured.right + 1);
    EXPECT_GE(lit.top, measured.top);
    EXPECT_LE(lit.bottom, measured.bottom);
    // The text fills its measure: the widest line reaches both sides within a glyph's bearing.
    EXPECT_LE(lit.left - measured.left, 3);
    EXPECT_LE(measured.right - lit.right, 3);
  }
}

TEST_F(ScreenDrawingTest, TextIsClippedToItsRectangleUnlessNoClip) {
  auto font = MakeFont(30);
  ASSERT_TRUE(font);
  PixelRect narrow{10, 10, 40, 50};
  font->DrawText(nullptr, "WWWWWW", narrow, TextLeft, kWhite);
  EXPECT_LE(LitBounds().right, 40);
  device_->Clear(kTextBlack);
  font->DrawText(nullptr, "WWWWWW", narrow, TextNoClip, kWhite);
  EXPECT_GT(LitBounds().right, 40);
}

// Fonts share one glyph texture: texts that alternate fonts in one sprite batch draw in one call,
// keeping their order, with the pixels of drawing them batch by batch; a font made after another
// was freed takes its rows without disturbing the fonts still in use.
TEST_F(ScreenDrawingTest, TextsInSeveralFontsDrawInOneCallInTheirOrder) {
  auto small = MakeFont(14), large = MakeFont(26);
  ASSERT_TRUE(small && large);
  const DeviceColor red = 0xFFFF0000, green = 0xFF00FF00;
  struct Text {
    Font* font;
    const char* text;
    PixelRect rect;
    DeviceColor color;
  };
  const auto draw = [&](const std::vector<Text>& texts, bool oneBatch) {
    device_->Clear(kTextBlack);
    Sprite sprite(*device_);
    const std::uint64_t before = device_->DrawCalls();
    if (oneBatch)
      sprite.Begin();
    for (Text text : texts) {
      if (!oneBatch)
        sprite.Begin();
      text.font->DrawText(&sprite, text.text, text.rect, TextNoClip, text.color);
      if (!oneBatch)
        sprite.End();
    }
    if (oneBatch)
      sprite.End();
    return std::pair{device_->DrawCalls() - before,
                     device_->ReadPixels(0, 0, kTextSize, kTextSize)};
  };
  const std::vector<Text> texts = {{small.get(), "WWWW", {10, 20, 150, 60}, red},
                                   {large.get(), "WWWW", {10, 20, 150, 60}, green},
                                   {small.get(), "Hail", {10, 70, 150, 100}, kWhite},
                                   {large.get(), "Wind", {10, 110, 150, 150}, red}};
  const auto [separateCalls, separate] = draw(texts, false);
  const auto [batchCalls, batch] = draw(texts, true);
  EXPECT_EQ(separateCalls, 4u);
  EXPECT_EQ(batchCalls, 1u);
  EXPECT_EQ(batch, separate);
  EXPECT_NE(std::count(batch.begin(), batch.end(), green), 0);

  small.reset();
  auto again = MakeFont(14);
  ASSERT_TRUE(again);
  const std::vector<Text> afterwards = {{again.get(), "WWWW", {10, 20, 150, 60}, red},
                                        {large.get(), "WWWW", {10, 20, 150, 60}, green},
                                        {again.get(), "Hail", {10, 70, 150, 100}, kWhite},
                                        {large.get(), "Wind", {10, 110, 150, 150}, red}};
  EXPECT_EQ(draw(afterwards, true).second, separate);
}

// A font's glyphs are made when it is first drawn, which may be in the middle of a batch that
// holds text of a font already in the shared glyph texture: that text keeps its glyphs while the
// texture grows, and the batch shows what it shows once both fonts are made.
TEST_F(ScreenDrawingTest, FontFirstDrawnInTheMiddleOfABatchLeavesTheQueuedTextAsItWas) {
  auto small = MakeFont(14), large = MakeFont(26);
  ASSERT_TRUE(small && large);
  const auto draw = [&] {
    device_->Clear(kBlack);
    Sprite sprite(*device_);
    sprite.Begin();
    PixelRect first{10, 20, 150, 60}, second{10, 70, 150, 150};
    small->DrawText(&sprite, "Hail WWWW", first, TextNoClip, kWhite);
    large->DrawText(&sprite, "Wind", second, TextNoClip, 0xFFFF0000);
    sprite.End();
    return device_->ReadPixels(0, 0, kSize, kSize);
  };
  const std::vector<DeviceColor> firstDraw = draw();
  EXPECT_EQ(firstDraw, draw());
  EXPECT_NE(std::count(firstDraw.begin(), firstDraw.end(), kWhite), 0);
}

// Glyphs are rasterised as texts first need them, onto the shelves of the shared glyph texture
// in the order they are asked for: a text whose glyphs a font made one text at a time, some in
// the same batch just before it, has the pixels of the text from a font that made every
// character before drawing, clipped or not.
TEST_F(ScreenDrawingTest, GlyphsMadeAsTextsNeedThemDrawAsGlyphsMadeAllAtOnce) {
  std::string everyCharacter;
  for (int c = 32; c < 256; ++c)
    everyCharacter += static_cast<char>(c);
  const std::string text = "Wind 62 \xC4Q\xE9 Hail";  // Ä and é, in the program's 8-bit set
  struct Case {
    const char* name;
    PixelRect rect;
    unsigned format;
  };
  for (const Case& c : {Case{"unclipped", {10, 20, 150, 60}, TextNoClip},
                        Case{"clipped", {13, 24, 97, 37}, TextLeft}}) {
    SCOPED_TRACE(c.name);
    const auto draw = [&](Font& Font, const std::vector<std::string>& Before) {
      device_->Clear(kTextBlack);
      Sprite sprite(*device_);
      sprite.Begin();
      for (const std::string& earlier : Before) {
        PixelRect below{10, 100, 150, 150};
        Font.DrawText(&sprite, earlier, below, TextNoClip, kWhite);
      }
      PixelRect rect = c.rect;
      Font.DrawText(&sprite, text, rect, c.format, kWhite);
      sprite.End();
      return device_->ReadPixels(0, 0, kTextSize, 90);
    };
    auto allAtOnce = MakeFont(24), asNeeded = MakeFont(24);
    ASSERT_TRUE(allAtOnce && asNeeded);
    allAtOnce->TextWidth(everyCharacter);
    const std::vector<DeviceColor> expected = draw(*allAtOnce, {});
    EXPECT_NE(std::count(expected.begin(), expected.end(), kWhite), 0);
    PixelRect first{0, 0, 150, 40};
    asNeeded->DrawText(nullptr, "Hi", first, TextNoClip, kWhite);
    EXPECT_EQ(draw(*asNeeded, {"62", "Q"}), expected);
  }
}

TEST_F(ScreenDrawingTest, SpriteTransformRotatesAboutItsCentre) {
  Texture texture;
  ASSERT_TRUE(texture.Create(40, 10));
  std::vector<DeviceColor> white(400, kWhite);
  ASSERT_TRUE(texture.Fill(reinterpret_cast<const std::uint8_t*>(white.data()), 160));
  Sprite sprite(*device_);
  sprite.Begin();
  sprite.Draw(texture, nullptr, {}, {60, 75}, kWhite);
  sprite.End();
  EXPECT_EQ(LitBounds().left, 60);
  EXPECT_EQ(LitBounds().right, 100);
  EXPECT_EQ(LitBounds().top, 75);
  EXPECT_EQ(LitBounds().bottom, 85);
  device_->Clear(kTextBlack);
  sprite.Begin();
  // A quarter turn about the image's centre (20, 5), placed with its top-left at (60, 75).
  sprite.SetTransform(Transformation2D(1, 1, 20, 5, std::numbers::pi_v<float> / 2, 60, 75));
  sprite.Draw(texture, nullptr, {}, {0, 0}, kWhite);
  sprite.End();
  const PixelRect turned = LitBounds();
  EXPECT_EQ(turned.right - turned.left, 10);
  EXPECT_EQ(turned.bottom - turned.top, 40);
  EXPECT_EQ((turned.left + turned.right) / 2, 80);
  EXPECT_EQ((turned.top + turned.bottom) / 2, 80);
}

// A quad on whole pixels with one texel per pixel shows its texels exactly; off that grid
// (shifted by half a pixel, or stretched) neighbouring texels are still blended.
TEST_F(ScreenDrawingTest, SpriteTexelsBlendOnlyOffTheirPixelGrid) {
  Texture texture;
  ASSERT_TRUE(texture.Create(2, 1));
  const DeviceColor texels[2] = {kWhite, kTextBlack};
  ASSERT_TRUE(texture.Fill(reinterpret_cast<const std::uint8_t*>(texels), 8));
  struct Case {
    const char* name;
    float x, scale;
    bool blended;
  };
  for (const Case& c : {Case{"whole pixels", 10, 1, false}, Case{"half a pixel on", 10.5f, 1, true},
                        Case{"twice as wide", 10, 2, true}}) {
    SCOPED_TRACE(c.name);
    device_->Clear(kTextBlack);
    Sprite sprite(*device_);
    sprite.Begin();
    sprite.SetTransform(Transformation2D(c.scale, 1, 0, 0, 0, c.x, 20));
    sprite.Draw(texture, nullptr, {}, {0, 0}, kWhite);
    sprite.End();
    const std::vector<DeviceColor> row = device_->ReadPixels(8, 20, 8, 1);
    const bool grey = std::any_of(row.begin(), row.end(), [](DeviceColor p) {
      const unsigned red = (p >> 16) & 0xFF;
      return red > 0 && red < 255;
    });
    EXPECT_EQ(grey, c.blended);
    if (!c.blended) {
      EXPECT_EQ(row[2], kWhite);
      EXPECT_EQ(row[3], kTextBlack);
    }
  }
}

TEST_F(ScreenDrawingTest, AntialiasedWideLineFadesAtItsSides) {
  LineDrawer line(*device_);
  line.SetWidth(6);  // full to 2.5 pixels off the centre line, fading out by 3.5
  line.SetAntialias(true);
  line.Draw({{20, 80}, {140, 80}}, kWhite);
  EXPECT_EQ(Pixel(80, 80), kWhite);
  const DeviceColor edge = Pixel(80, 83);
  EXPECT_NE(edge, kWhite);
  EXPECT_NE(edge, kTextBlack);
  EXPECT_EQ(Pixel(80, 84), kTextBlack);
}

TEST(MatrixTest, ProjectAndUnprojectAreInverse) {
  const Viewport viewport{0, 0, 640, 480, 0, 1};
  const Matrix projection = PerspectiveOffCenterLH(-1, 1, -0.75f, 0.75f, 1, 1000);
  const Matrix view = RotationAxis({1, 0, 0}, 0.3f);
  for (Vec3 p : {Vec3{0, 0, 10}, Vec3{3, -2, 50}, Vec3{-40, 20, 300}}) {
    const Vec3 back = Unproject(Project(p, viewport, projection, view, Matrix::Identity()),
                                viewport, projection, view, Matrix::Identity());
    EXPECT_NEAR(back.x, p.x, 1e-2 * std::abs(p.z));
    EXPECT_NEAR(back.y, p.y, 1e-2 * std::abs(p.z));
    EXPECT_NEAR(back.z, p.z, 1e-2 * std::abs(p.z));
  }
  // Rotation follows Direct3D's left-handed rule: +90 degrees about z takes x to y.
  const Vec3 turned =
      TransformCoord({1, 0, 0}, RotationAxis({0, 0, 1}, std::numbers::pi_v<float> / 2));
  EXPECT_NEAR(turned.y, 1, 1e-6);
}

}  // namespace
}  // namespace sq::gfx
