#include <QImage>

#include "engine_fixture.h"

namespace sq {
namespace {

using RenderTest = EngineFixture;

TEST_F(RenderTest, StartPresentsTheBackgroundColourWithEverythingCreated) {
  StartEngine();
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(EngineReady);
  EXPECT_EQ(BackBufferWidth, 320u);
  EXPECT_EQ(PresentRect, (TRect{0, 0, kPanelWidth, kPanelHeight}));
  EXPECT_EQ(MapScale, 3.5);
  EXPECT_EQ(Pixel(10, 10), gfx::MakeDeviceColor(255, 0, 0, 30));
  EXPECT_TRUE(SmoothingShaderReady);
  EXPECT_TRUE(InterpolationShader);
  EXPECT_EQ(StatusFont, 0);
  ASSERT_TRUE(MapFonts[StatusFont].Font);
  EXPECT_TRUE(MessageFont);
  // City fonts vary by size by default: 14, 16 and 19 pixels high.
  EXPECT_LT(MapFonts[CityFontSmall].Font->LineHeight(),
            MapFonts[CityFontMedium].Font->LineHeight());
  EXPECT_LT(MapFonts[CityFontMedium].Font->LineHeight(),
            MapFonts[CityFontLarge].Font->LineHeight());
  ASSERT_TRUE(VertexProcessor);
  EXPECT_TRUE(VertexProcessor->DiscardAfterFlush);
  EXPECT_TRUE(MapLineInterface);
}

TEST_F(RenderTest, CityFontsHaveOneHeightWhenSizesDoNotVary) {
  StartEngine();
  CreateCityFonts({"Arial", 16, 4, false});
  EXPECT_EQ(MapFonts[CityFontSmall].Font->LineHeight(), MapFonts[CityFontLarge].Font->LineHeight());
}

TEST_F(RenderTest, WithoutOpenGLOnlyMessageOneIsShownAndTheEngineStaysReady) {
  FakeSurface surface(100, 100, 100, 100);
  InitMapEngine(surface);
  EXPECT_EQ(messages_, std::vector<std::string>{"OpenGL Not Installed. Graphics error #1"});
  EXPECT_TRUE(EngineReady);
  EXPECT_FALSE(MapDevice);
  EXPECT_FALSE(MapCamera);
  EXPECT_TRUE(VertexProcessor);
  EXPECT_TRUE(MapLineInterface);
  ReleaseMapEngine();  // before the surface goes
}

TEST_F(RenderTest, FailedDeviceCreationShowsMessageTwo) {
  std::string error;
  surface_ = gfx::HeadlessSurface::Create(0, 0, error);
  ASSERT_TRUE(surface_);
  InitMapEngine(*surface_);
  EXPECT_EQ(messages_, std::vector<std::string>{"OpenGL CreateDevice() Failed. Graphics error #2"});
  EXPECT_TRUE(EngineReady);
  EXPECT_FALSE(MapDevice);
}

TEST_F(RenderTest, BadSmoothingShaderShowsItsLogAndNoBatchBindsAProgram) {
  WriteProgramFile("map_engine/DataSmoothing.glsl",
                   "#version 330 core\nvoid main() { no_such_function(); }\n");
  StartEngine();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("no_such_function"), std::string::npos) << messages_[0];
  EXPECT_FALSE(SmoothingShaderReady);
  ASSERT_TRUE(InterpolationShader);
  // The engine still draws: a batch naming a shader draws with the built-in stage instead.
  BeginFrame();
  VertexProcessor->SetShader(InterpolationShader, "maxVal", 10, "zCoefficient", 0.5);
  VertexProcessor->SetColor(kOpaqueRed);
  VertexProcessor->BeginBatch(gfx::PrimitiveType::TriangleStrip, gfx::VertexFormat::Colored);
  for (auto [x, y] : {std::pair{-50.0, 50.0}, {50, 50}, {-50, -50}, {50, -50}})
    VertexProcessor->AddColoredVertex(x, y, 0);
  VertexProcessor->EndBatch();
  VertexProcessor->Flush();
  EXPECT_EQ(PixelAtWorld(0, 0), kOpaqueRed);
  EXPECT_EQ(MapDevice->GetProgram(), nullptr);
}

TEST_F(RenderTest, BadInterpolationShaderShowsOnlyItsOwnMessage) {
  WriteProgramFile("map_engine/DataInterpolation.glsl", "#version 330 core\nbroken\n");
  StartEngine();
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_FALSE(InterpolationShader);
  EXPECT_TRUE(SmoothingShaderReady);
}

TEST_F(RenderTest, ArtTexturesLoadWhenPresentAndMissingOnesStayEmptySilently) {
  QImage image(4, 2, QImage::Format_ARGB32);
  image.fill(Qt::black);
  std::filesystem::create_directories(program_ / "data/map_art/navigator");
  ASSERT_TRUE(
      image.save(QString::fromStdString((program_ / "data/map_art/gradient.png").string())));
  ASSERT_TRUE(
      image.save(QString::fromStdString((program_ / "data/map_art/navigator/pan.bmp").string())));
  StartEngine();
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(LogoTexture.Empty());
  ASSERT_FALSE(GradientTexture.Empty());
  EXPECT_EQ(GradientTexture.Width(), 4);
  ASSERT_FALSE(PanButtonTexture.Empty());
  // Opaque black is the navigator art's colour key: it becomes transparent.
  MapDevice->SetRenderTarget(nullptr);
  BeginFrame();
  gfx::Sprite sprite(*MapDevice);
  sprite.Begin();
  sprite.Draw(PanButtonTexture, nullptr, {}, {0, 0}, 0xFFFFFFFF);
  sprite.Draw(GradientTexture, nullptr, {}, {10, 0}, 0xFFFFFFFF);
  MapDevice->Clear(kOpaqueRed);
  sprite.End();
  EXPECT_EQ(Pixel(1, 1), kOpaqueRed);
  EXPECT_EQ(Pixel(11, 1), kOpaqueBlack);
}

TEST_F(RenderTest, FontHandlesAreNeverReused) {
  StartEngine();
  const int first = CreateMapFont("DejaVu Sans", 12, 0, false, 400);
  FreeMapFont(first);
  FreeMapFont(1000);
  EXPECT_FALSE(MapFonts[first].Font);
  EXPECT_EQ(CreateMapFont("DejaVu Sans", 12, 0, false, 400), first + 1);
}

TEST_F(RenderTest, FailedPointSpriteReturnsMinusOneAndKeepsItsSlot) {
  StartEngine();
  QImage image(3, 5, QImage::Format_ARGB32);
  image.fill(Qt::white);
  ASSERT_TRUE(image.save(QString::fromStdString((program_ / "icon.png").string())));
  EXPECT_EQ(LoadPointSprite("missing.png", 0, false, false), -1);
  const int index = LoadPointSprite("icon.png", 0, false, true);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(PointSprites[index].Width, 3u);
  EXPECT_EQ(PointSprites[index].Height, 5u);
  EXPECT_EQ(PointSprites[index].Flag2, 1);
  EXPECT_TRUE(PointSprites[0].Textures.empty());
}

TEST_F(RenderTest, ScreenEffectsSpeedUpTheRenderTimerButNotWhileAVideoIsRendered) {
  std::vector<int> intervals;
  bool renderingVideo = true;
  EngineHooks.SetRenderTimerInterval = [&](int ms) { intervals.push_back(ms); };
  EngineHooks.IsRenderingVideo = [&] { return renderingVideo; };
  TitleOverlayActive = false;
  ShowTitleOverlay("Title", 1);
  EXPECT_FALSE(TitleOverlayActive);
  EXPECT_TRUE(intervals.empty());
  renderingVideo = false;
  ShowTitleOverlay("Title", 2);
  EXPECT_TRUE(TitleOverlayActive);
  EXPECT_EQ(TitleOverlayText, "Title");
  EXPECT_EQ(TitleOverlayMode, 2);
  StartScreenFlash();
  EXPECT_TRUE(ScreenFlashActive);
  EXPECT_EQ(intervals, (std::vector<int>{10, 10}));
}

TEST_F(RenderTest, BackgroundColourAndRenderLock) {
  SetBackgroundColor({1, 2, 3});
  TColorTriple color;
  GetBackgroundColor(color);
  EXPECT_EQ(color, (TColorTriple{1, 2, 3}));
  LockRendering();
  EXPECT_TRUE(RenderLock);
  UnlockRendering();
  EXPECT_FALSE(RenderLock);
}

TEST_F(RenderTest, ResizingKeepsTheDeviceAndTheScale) {
  StartEngine();
  const gfx::Device* device = MapDevice.get();
  surface_->Resize(120, 80);
  UpdateMapViewport();
  EXPECT_EQ(MapDevice.get(), device);
  EXPECT_EQ(PresentRect, (TRect{0, 0, 120, 80}));
  EXPECT_DOUBLE_EQ(MapCamera->Extents.Right - MapCamera->Extents.Left, 120 * MapScale);
}

}  // namespace
}  // namespace sq
