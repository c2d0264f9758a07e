/*
 * Runs the map engine on a headless OpenGL surface and checks what it leaves behind: pixels read
 * back, the messages shown, and the global state it fills, such as RenderState and
 * ScreenElementsState. Shader and art files that start-up reads are written under program_ before
 * StartEngine, while the contour template, point sprites and custom logo are read by later calls
 * and can change after it. Failure tests break one such input and check both the message and what
 * still works without it. Because the state is global, some tests set a stale or known value
 * first, so that a later check can only pass through the call under test.
 */
#include <QImage>

#include "engine/frame.h"
#include "engine/map_view.h"
#include "engine/screen_effects.h"
#include "engine/screen_elements.h"
#include "engine_fixture.h"

namespace sq {
namespace {

using RenderTest = EngineFixture;

TEST_F(RenderTest, StartPresentsTheBackgroundColourWithEverythingCreated) {
  ScreenElementsState.LayerMapLabels.push_back({});  // left from an earlier run
  StartEngine();
  EXPECT_TRUE(ScreenElementsState.LayerMapLabels.empty());
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(RenderState.EngineReady);
  EXPECT_EQ(RenderState.BackBufferWidth, 320u);
  EXPECT_EQ(RenderState.PresentRect, (TRect{0, 0, kPanelWidth, kPanelHeight}));
  EXPECT_EQ(MapView.MapScale, 3.5);
  EXPECT_EQ(Pixel(10, 10), gfx::MakeDeviceColor(255, 0, 0, 30));
  EXPECT_TRUE(RenderState.SmoothingShaderReady);
  EXPECT_TRUE(RenderState.InterpolationShader);
  // Font handles are indexes into MapFonts, so 0 is a real font here and not a mark for "none".
  EXPECT_EQ(RenderState.StatusFont, 0);
  ASSERT_TRUE(RenderState.MapFonts[RenderState.StatusFont].Font);
  EXPECT_TRUE(RenderState.MessageFont);
  // City fonts vary by size by default: 14, 16 and 19 pixels high.
  EXPECT_LT(RenderState.MapFonts[RenderState.CityFontSmall].Font->LineHeight(),
            RenderState.MapFonts[RenderState.CityFontMedium].Font->LineHeight());
  EXPECT_LT(RenderState.MapFonts[RenderState.CityFontMedium].Font->LineHeight(),
            RenderState.MapFonts[RenderState.CityFontLarge].Font->LineHeight());
  ASSERT_TRUE(RenderState.VertexProcessor);
  EXPECT_TRUE(RenderState.VertexProcessor->DiscardAfterFlush);
  EXPECT_TRUE(RenderState.MapLineInterface);
}

TEST_F(RenderTest, CityFontsHaveOneHeightWhenSizesDoNotVary) {
  StartEngine();
  // Start-up has already made a set with three different heights, so equal heights below can only
  // come from this call.
  CreateCityFonts({"Arial", 16, 4, false});
  EXPECT_EQ(RenderState.MapFonts[RenderState.CityFontSmall].Font->LineHeight(),
            RenderState.MapFonts[RenderState.CityFontLarge].Font->LineHeight());
}

// Settings applied again unchanged keep the city fonts (their glyphs are not rasterised anew);
// a changed setting replaces all three, releasing the old ones.
TEST_F(RenderTest, CityFontsAreReplacedOnlyWhenTheirSettingsChange) {
  StartEngine();
  // This must be a copy: ReplaceCityFonts updates CityFontsMadeFrom, and a reference would follow
  // the change.
  const TCityFontSettings made = RenderState.CityFontsMadeFrom;
  const int medium = RenderState.CityFontMedium;
  // The height is read now because the second replacement frees the font in this slot, and nothing
  // could be measured there afterwards.
  const int mediumHeight = RenderState.MapFonts[medium].Font->LineHeight();
  ReplaceCityFonts(made);
  EXPECT_EQ(RenderState.CityFontMedium, medium);
  ASSERT_TRUE(RenderState.MapFonts[medium].Font);

  TCityFontSettings larger = made;
  larger.Size += 4;
  ReplaceCityFonts(larger);
  // Freed slots are not handed out again, so the new set has new handles and the old handle still
  // points at its own, now empty, slot.
  EXPECT_NE(RenderState.CityFontMedium, medium);
  EXPECT_FALSE(RenderState.MapFonts[medium].Font);
  EXPECT_GT(RenderState.MapFonts[RenderState.CityFontMedium].Font->LineHeight(), mediumHeight);
  EXPECT_EQ(RenderState.CityFontsMadeFrom, larger);
}

TEST_F(RenderTest, WithoutOpenGLOnlyMessageOneIsShownAndTheEngineStaysReady) {
  FakeSurface surface(100, 100, 100, 100);
  InitMapEngine(surface);
  EXPECT_EQ(messages_, std::vector<std::string>{"OpenGL Not Installed. Graphics error #1"});
  // EngineReady does not promise a device. Code that draws has to test MapDevice as well, since
  // both failure paths leave the flag set and the device null.
  EXPECT_TRUE(RenderState.EngineReady);
  EXPECT_FALSE(RenderState.MapDevice);
  EXPECT_FALSE(RenderState.MapCamera);
  EXPECT_TRUE(RenderState.VertexProcessor);
  EXPECT_TRUE(RenderState.MapLineInterface);
  // The surface is a local of the test body and is destroyed before the fixture's teardown runs,
  // so the release cannot be left to the fixture.
  ReleaseMapEngine();  // before the surface goes
}

TEST_F(RenderTest, FailedDeviceCreationShowsMessageTwo) {
  std::string error;
  // A surface of size 0 by 0 is itself created successfully, so the failure arises one step later,
  // in the device, and gives message two instead of message one.
  surface_ = gfx::HeadlessSurface::Create(0, 0, error);
  ASSERT_TRUE(surface_);
  InitMapEngine(*surface_);
  EXPECT_EQ(messages_, std::vector<std::string>{"OpenGL CreateDevice() Failed. Graphics error #2"});
  EXPECT_TRUE(RenderState.EngineReady);
  EXPECT_FALSE(RenderState.MapDevice);
}

// A logo loaded after the device could not be made lives in the map panel's context all the
// same; the reset frees it there, not in whatever context was made current since.
TEST_F(RenderTest, ResetWithoutADeviceFreesTheLogoInTheMapPanelsContext) {
  std::string error;
  surface_ = gfx::HeadlessSurface::Create(0, 0, error);
  ASSERT_TRUE(surface_);
  InitMapEngine(*surface_);
  ASSERT_FALSE(RenderState.MapDevice);
  QImage logo(4, 4, QImage::Format_ARGB32);
  logo.fill(Qt::red);
  ASSERT_TRUE(logo.save(QString::fromStdString((program_ / "logo.png").string())));
  // With no device to select it, the panel's context is made current by hand so that the logo's
  // texture is created there.
  ASSERT_TRUE(surface_->MakeCurrent());
  LoadCustomLogo(false, (program_ / "logo.png").string(), 0, 0);
  ASSERT_FALSE(ScreenElementsState.CustomLogoTexture.Empty());

  auto other = gfx::HeadlessSurface::Create(16, 16, error);
  ASSERT_TRUE(other) << error;
  ASSERT_TRUE(other->MakeCurrent());
  gfx::Texture own;
  ASSERT_TRUE(own.Create(4, 4));
  // The two contexts share no names: the other context's first texture has the logo's name.
  ASSERT_EQ(own.Name(), ScreenElementsState.CustomLogoTexture.Name());
  // The reset starts with the wrong context current. If it deleted the logo by name without
  // switching first, it would delete the texture called own, which has the same name in this
  // context.
  ResetEngineState();
  ASSERT_TRUE(other->MakeCurrent());
  // Four by four texels of 4 bytes make 64 bytes, with 16 bytes to a row.
  const std::vector<std::uint8_t> pixels(4 * 4 * 4, 0xFF);
  // The upload stands in for asking whether the texture still exists: it succeeds only if the
  // reset left this context's texture alone.
  EXPECT_TRUE(own.Fill(pixels.data(), 4 * 4));
  own.Release();
}

TEST_F(RenderTest, BadSmoothingShaderShowsItsLogAndNoBatchBindsAProgram) {
  // The source fails on one undeclared function, whose name the compiler repeats in its log; the
  // message is recognised by that name.
  WriteProgramFile("map_engine/DataSmoothing.glsl",
                   "#version 330 core\nvoid main() { no_such_function(); }\n");
  StartEngine();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("no_such_function"), std::string::npos) << messages_[0];
  EXPECT_FALSE(RenderState.SmoothingShaderReady);
  // The interpolation shader comes from its own file and compiles, so the missing smoothing shader
  // alone is what keeps it from being bound below.
  ASSERT_TRUE(RenderState.InterpolationShader);
  // The engine still draws: a batch naming a shader draws with the built-in stage instead.
  BeginFrame();
  RenderState.VertexProcessor->SetShader(RenderState.InterpolationShader, "maxVal", 10,
                                         "zCoefficient", 0.5);
  RenderState.VertexProcessor->SetColor(kOpaqueRed);
  RenderState.VertexProcessor->BeginBatch(gfx::PrimitiveType::TriangleStrip,
                                          gfx::VertexFormat::Colored);
  // The strip's corners run in a zigzag, so the triangles of corners 1-2-3 and 2-3-4 cover a
  // square of 100 by 100 around the origin, where the pixel is read.
  for (auto [x, y] : {std::pair{-50.0, 50.0}, {50, 50}, {-50, -50}, {50, -50}})
    RenderState.VertexProcessor->AddColoredVertex(x, y, 0);
  RenderState.VertexProcessor->EndBatch();
  RenderState.VertexProcessor->Flush();
  EXPECT_EQ(PixelAtWorld(0, 0), kOpaqueRed);
  EXPECT_EQ(RenderState.MapDevice->GetProgram(), nullptr);
}

// A loop blending two frames through the interpolation shader, drawn while the smoothing shader
// is missing: no program is bound, and the fixed stage shows the first frame alone, untouched
// by the second frame bound to stage 2.
TEST_F(RenderTest, WithoutTheSmoothingShaderABlendOfTwoFramesShowsTheFirstFrameOnly) {
  WriteProgramFile("map_engine/DataSmoothing.glsl", "#version 330 core\nbroken\n");
  StartEngine();
  ASSERT_FALSE(RenderState.SmoothingShaderReady);
  // Makes a 2 by 2 texture of one colour, 8 bytes to a row, so any texture coordinate samples the
  // same value. The checks inside are EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  const auto solid = [](gfx::DeviceColor Colour) {
    auto texture = std::make_unique<gfx::Texture>();
    const gfx::DeviceColor texels[4] = {Colour, Colour, Colour, Colour};
    EXPECT_TRUE(texture->Create(2, 2));
    EXPECT_TRUE(texture->Fill(reinterpret_cast<const std::uint8_t*>(texels), 8));
    return texture;
  };
  // Multiplied channel by channel, these two give 0xFFFF0000, plain red, which differs from both.
  // A second stage that wrongly took part would therefore show.
  const gfx::DeviceColor yellow = 0xFFFFFF00, magenta = 0xFFFF00FF;
  // The test owns both textures and the processor gets only raw pointers, so they have to live
  // until after Flush.
  const auto first = solid(yellow), second = solid(magenta);
  BeginFrame();
  TVertexProcessor& processor = *RenderState.VertexProcessor;
  processor.SetShader(RenderState.InterpolationShader, "maxVal", 10, "zCoefficient", 0.5);
  processor.SetTexture(0, first.get(), gfx::TextureFilter::Point, gfx::TextureFilter::Point);
  processor.SetTexture(2, second.get(), gfx::TextureFilter::Point, gfx::TextureFilter::Point);
  // White leaves the texel colours unchanged when the fixed stage multiplies them by the vertex
  // colour.
  processor.SetColor(0xFFFFFFFF);
  processor.BeginBatch(gfx::PrimitiveType::TriangleStrip, gfx::VertexFormat::DualTextured);
  for (auto [x, y] : {std::pair{-50.0, 50.0}, {50, 50}, {-50, -50}, {50, -50}})
    processor.AddDualTexturedVertex(x, y, 0.5, 0.5, 0.5, 0.5, 0);
  processor.EndBatch();
  processor.Flush();
  EXPECT_EQ(PixelAtWorld(0, 0), yellow);  // not yellow times magenta (red)
}

TEST_F(RenderTest, BadInterpolationShaderShowsOnlyItsOwnMessage) {
  WriteProgramFile("map_engine/DataInterpolation.glsl", "#version 330 core\nbroken\n");
  StartEngine();
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_FALSE(RenderState.InterpolationShader);
  EXPECT_FALSE(RenderState.LevelsShader);  // the same source, not shown twice
  EXPECT_TRUE(RenderState.SmoothingShaderReady);
}

// Both data shaders compile before either failure is shown; the smoothing shader's comes first.
TEST_F(RenderTest, BrokenDataShadersShowTheirMessagesSmoothingFirst) {
  // Each source calls a different unknown function, so the text of a message tells which shader it
  // belongs to and the order can be checked.
  WriteProgramFile("map_engine/DataInterpolation.glsl",
                   "#version 330 core\nvoid main() { interpolation_fails(); }\n");
  WriteProgramFile("map_engine/DataSmoothing.glsl",
                   "#version 330 core\nvoid main() { smoothing_fails(); }\n");
  StartEngine();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_NE(messages_[0].find("smoothing_fails"), std::string::npos) << messages_[0];
  EXPECT_NE(messages_[1].find("interpolation_fails"), std::string::npos) << messages_[1];
}

// The contour template's placeholders are filled before it is compiled; a template that does
// not compile, or is missing, shows why and gives no shader.
TEST_F(RenderTest, ContourShaderIsBuiltFromItsTemplate) {
  StartEngine();
  EXPECT_TRUE(BuildContourShader(2.5, 0x00FF80, 10));
  EXPECT_TRUE(RenderState.ContourShaderReady);
  EXPECT_TRUE(messages_.empty());
  // Replacing the template after start-up takes effect because BuildContourShader reads the file
  // at each call. The failed build also has to clear the ready flag that the successful one set.
  WriteProgramFile("map_engine/DataContours.glsl",
                   "#version 330 core\nvoid main() { no_such_function($WIDTH, $RED); }\n");
  EXPECT_FALSE(BuildContourShader(2.5, 0x00FF80, 10));
  EXPECT_FALSE(RenderState.ContourShaderReady);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("no_such_function"), std::string::npos) << messages_[0];
  std::filesystem::remove(program_ / "map_engine/DataContours.glsl");
  EXPECT_FALSE(BuildContourShader(2.5, 0x00FF80, 10));
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_NE(messages_[1].find("DataContours.glsl"), std::string::npos) << messages_[1];
}

TEST_F(RenderTest, ArtTexturesLoadWhenPresentAndMissingOnesStayEmptySilently) {
  QImage image(4, 2, QImage::Format_ARGB32);
  image.fill(Qt::black);
  // QImage::save does not create folders, so the path has to exist first.
  std::filesystem::create_directories(program_ / "data/map_art/navigator");
  ASSERT_TRUE(
      image.save(QString::fromStdString((program_ / "data/map_art/gradient.png").string())));
  ASSERT_TRUE(
      image.save(QString::fromStdString((program_ / "data/map_art/navigator/pan.bmp").string())));
  StartEngine();
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(RenderState.Art.Logo.Empty());
  ASSERT_FALSE(RenderState.Art.Gradient.Empty());
  EXPECT_EQ(RenderState.Art.Gradient.Width(), 4);
  ASSERT_FALSE(RenderState.Art.PanButton.Empty());
  // Opaque black is the navigator art's colour key: it becomes transparent.
  RenderState.MapDevice->SetRenderTarget(nullptr);
  BeginFrame();
  // Both textures come from the same black image, so any difference on screen comes from how each
  // was loaded.
  gfx::Sprite sprite(*RenderState.MapDevice);
  sprite.Begin();
  sprite.Draw(RenderState.Art.PanButton, nullptr, {}, {0, 0}, 0xFFFFFFFF);
  sprite.Draw(RenderState.Art.Gradient, nullptr, {}, {10, 0}, 0xFFFFFFFF);
  // Clearing after the Draw calls works because the sprites are queued until End. Drawn at once,
  // they would be wiped and the pixel at x = 11 would be red too.
  RenderState.MapDevice->Clear(kOpaqueRed);
  sprite.End();
  // The images are 4 by 2 pixels, so x = 1 lies in the pan button, where the red background shows
  // through, and x = 11 lies in the gradient, which stays black.
  EXPECT_EQ(Pixel(1, 1), kOpaqueRed);
  EXPECT_EQ(Pixel(11, 1), kOpaqueBlack);
}

TEST_F(RenderTest, FontHandlesAreNeverReused) {
  StartEngine();
  const int first = CreateMapFont("DejaVu Sans", 12, 0, false, 400);
  FreeMapFont(first);
  // A handle that was never given out has to be ignored, not used as an index.
  FreeMapFont(1000);
  EXPECT_FALSE(RenderState.MapFonts[first].Font);
  // The freed slot stays empty and the new font is appended after it: if first were 5, this would
  // be 6.
  EXPECT_EQ(CreateMapFont("DejaVu Sans", 12, 0, false, 400), first + 1);
}

TEST_F(RenderTest, FailedPointSpriteReturnsMinusOneAndKeepsItsSlot) {
  StartEngine();
  // Unequal sides that are not powers of two show that the stored size is the image's own and that
  // width and height are not swapped.
  QImage image(3, 5, QImage::Format_ARGB32);
  image.fill(Qt::white);
  ASSERT_TRUE(image.save(QString::fromStdString((program_ / "icon.png").string())));
  EXPECT_EQ(LoadPointSprite("missing.png", 0, false, false), -1);
  // The failed load returned -1 but used up slot 0, so the first good sprite gets index 1.
  const int index = LoadPointSprite("icon.png", 0, false, true);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(RenderState.PointSprites[index].Width, 3u);
  EXPECT_EQ(RenderState.PointSprites[index].Height, 5u);
  EXPECT_EQ(RenderState.PointSprites[index].Flag2, 1);
  EXPECT_TRUE(RenderState.PointSprites[0].Textures.empty());
}

TEST_F(RenderTest, ScreenEffectsSpeedUpTheRenderTimerButNotWhileAVideoIsRendered) {
  std::vector<int> intervals;
  bool renderingVideo = true;
  // The hooks capture the locals by reference, so changing renderingVideo below changes the answer
  // the engine gets.
  EngineHooks.SetRenderTimerInterval = [&](int ms) { intervals.push_back(ms); };
  EngineHooks.IsRenderingVideo = [&] { return renderingVideo; };
  ScreenEffectsState.TitleOverlayActive = false;
  ShowTitleOverlay("Title", 1);
  EXPECT_FALSE(ScreenEffectsState.TitleOverlayActive);
  EXPECT_TRUE(intervals.empty());
  renderingVideo = false;
  ShowTitleOverlay("Title", 2);
  EXPECT_TRUE(ScreenEffectsState.TitleOverlayActive);
  EXPECT_EQ(ScreenEffectsState.TitleOverlayText, "Title");
  EXPECT_EQ(ScreenEffectsState.TitleOverlayMode, 2);
  StartScreenFlash();
  EXPECT_TRUE(ScreenEffectsState.ScreenFlashActive);
  // One entry comes from the accepted overlay and one from the flash; the overlay refused during
  // the video added none.
  EXPECT_EQ(intervals, (std::vector<int>{10, 10}));
}

TEST_F(RenderTest, BackgroundColourAndRenderLock) {
  SetBackgroundColor({1, 2, 3});
  TColorTriple color;
  GetBackgroundColor(color);
  EXPECT_EQ(color, (TColorTriple{1, 2, 3}));
  LockRendering();
  EXPECT_TRUE(FrameState.RenderLock);
  UnlockRendering();
  EXPECT_FALSE(FrameState.RenderLock);
}

// The main window locks rendering before it releases the engine at shutdown; no frame may run
// afterwards.
TEST_F(RenderTest, ReleasingTheEngineKeepsTheRenderLock) {
  StartEngine();
  LockRendering();
  ReleaseMapEngine();
  EXPECT_TRUE(FrameState.RenderLock);
}

TEST_F(RenderTest, ResizingKeepsTheDeviceAndTheScale) {
  StartEngine();
  // Kept only to compare addresses: a device created anew while this one still existed could not
  // have the same one.
  const gfx::Device* device = RenderState.MapDevice.get();
  surface_->Resize(120, 80);
  UpdateMapViewport();
  EXPECT_EQ(RenderState.MapDevice.get(), device);
  EXPECT_EQ(RenderState.PresentRect, (TRect{0, 0, 120, 80}));
  // The camera covers panel pixels times scale. At the starting scale of 3.5 that is 120 x 3.5 =
  // 420 map units, so a resize shows more or less of the map and does not stretch it.
  EXPECT_DOUBLE_EQ(RenderState.MapCamera->Extents.Right - RenderState.MapCamera->Extents.Left,
                   120 * MapView.MapScale);
}

}  // namespace
}  // namespace sq
