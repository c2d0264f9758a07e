// Screen elements: the info bar's texts, label times, and the logo, info bar, night mode and
// label buttons in headless frames; frames that redraw only the info bar's band.

#include "engine/screen_elements.h"

#include <gtest/gtest.h>

#include "engine/frame_demand.h"
#include "engine/view_navigation.h"
#include "map_frame_fixture.h"

namespace sq {
namespace {

TEST(InfoBarStatusText, ItemsByBit) {
  struct Case {
    std::uint8_t items;
    const char* text;
  };
  const Case cases[] = {{4, "1008px 657px"}, {7, "512MB 20FPS @ 1008px 657px"},
                        {2, "20FPS "},       {1, "512MB "},
                        {3, "512MB 20FPS "}, {0, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(InfoBarStatusText(c.items, 512, 20, 1008, 657), c.text) << int(c.items);
}

// A driver that does not tell its memory leaves the field out rather than show "MB" alone.
TEST(InfoBarStatusText, UnknownMemoryIsLeftOut) {
  EXPECT_EQ(InfoBarStatusText(7, std::nullopt, 20, 1008, 657), "20FPS @ 1008px 657px");
  EXPECT_EQ(InfoBarStatusText(5, std::nullopt, 20, 1008, 657), "1008px 657px");
  EXPECT_EQ(InfoBarStatusText(1, std::nullopt, 20, 1008, 657), "");
}

// Wide enough, every text keeps its own place; on a narrow panel a text moves right of the one
// before it, and one that would then run past the limit (the date's place) is left out.
TEST(PlaceInfoBarTexts, NoTextRunsIntoTheNext) {
  using Places = std::vector<std::optional<double>>;
  struct Case {
    const char* name;
    std::vector<TInfoBarText> texts;
    double limit;
    Places places;
  };
  const Case cases[] = {
      {"wide", {{-0.95, 0.2}, {-0.4, 0.3}, {0.1, 0.2}}, 0.5, {-0.95, -0.4, 0.1}},
      {"pushed", {{-0.95, 0.75}, {-0.4, 0.3}, {0.1, 0.2}}, 0.9, {-0.95, -0.15, 0.2}},
      {"left out", {{-0.95, 0.75}, {-0.4, 0.3}, {0.1, 0.3}}, 0.4, {-0.95, -0.15, std::nullopt}},
      {"empty takes no room", {{-0.95, 0.75}, {-0.4, 0}, {0.1, 0.2}}, 0.5, {-0.95, -0.4, 0.1}},
  };
  for (const Case& c : cases) {
    const Places placed = PlaceInfoBarTexts(c.texts, 0.05, c.limit);
    ASSERT_EQ(placed.size(), c.places.size()) << c.name;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      ASSERT_EQ(placed[i].has_value(), c.places[i].has_value()) << c.name << " " << i;
      if (placed[i]) {
        EXPECT_NEAR(*placed[i], *c.places[i], 1e-9) << c.name << " " << i;
      }
    }
  }
}

TEST(LabelTimeText, LocalDateAndTimeWithoutMidnight) {
  constexpr double kSecond = 1.0 / 86400;
  struct Case {
    double utc;
    int offset;
    const char* text;
  };
  const Case cases[] = {
      {45000.5, 0, "3/15/2023 12:00"},
      {45000.5, -5, "3/15/2023 07:00"},
      {45000.25, -6, "3/15/2023"},  // exactly midnight local
      {45000 + 23.5 / 24, 1, "3/16/2023 00:30"},
      {45000.5 + 59 * kSecond, 0, "3/15/2023 12:00"},  // minutes are cut down, not rounded
      {45001 - kSecond, 0, "3/15/2023 23:59"},
      {45001 + 30 * kSecond, 0, "3/16/2023 00:00"},  // midnight only to the second
  };
  for (const Case& c : cases)
    EXPECT_EQ(LabelTimeText(c.utc, c.offset), c.text) << c.utc << " " << c.offset;
}

class ScreenElementsTest : public MapFrameFixture {
protected:
  void SetUp() override {
    MapFrameFixture::SetUp();
    FrameState.FrameStages.ScreenStage = DrawScreenElements;
    RenderState.MapBackgroundColor = {255, 255, 255};
    ResetScreenElementsState();
    ViewNavigationState.ShowViewControls = false;
  }
  static void FillWhite(gfx::Texture& texture, int width, int height) {
    ASSERT_TRUE(texture.Create(width, height));
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 255);
    ASSERT_TRUE(texture.Fill(pixels.data(), width * 4));
  }
  static int Red(gfx::DeviceColor c) { return Channel(c, 16); }
};

TEST_F(ScreenElementsTest, CustomLogoAtItsPositionAndSize) {
  RenderState.MapBackgroundColor = {0, 0, 0};
  ScreenElementsState.UseBuiltInLogo = false;
  FillWhite(ScreenElementsState.CustomLogoTexture, 20, 10);
  ScreenElementsState.CustomLogoSize = {20, 10};
  ScreenElementsState.CustomLogoPos = {-1 + 2 * 50.0 / kPanelWidth, -1 + 2 * 30.0 / kPanelHeight};
  RenderMapFrame(false, false, false);
  EXPECT_EQ(Red(Pixel(55, 35)), 255);
  EXPECT_EQ(Red(Pixel(68, 38)), 255);
  EXPECT_EQ(Pixel(45, 35), kOpaqueBlack);
  EXPECT_EQ(Pixel(55, 45), kOpaqueBlack);
  ScreenElementsState.ScreenElementSettings.ShowLogo = false;
  RenderMapFrame(false, false, false);
  EXPECT_EQ(Pixel(55, 35), kOpaqueBlack);
}

// The built-in art keeps its proportions in its 285 x 45 box: 128 x 48 becomes 120 x 45 against
// the box's right side (x 70 to 190 of a 200-pixel panel, rows 40 to 85), not a stretched band.
TEST_F(ScreenElementsTest, BuiltInLogoKeepsItsProportionsInItsBox) {
  RenderState.MapBackgroundColor = {0, 0, 0};
  ViewNavigationState.ShowViewControls = true;
  FillWhite(RenderState.Art.Logo, 128, 48);
  ScreenElementsState.ScreenElementSettings.LogoAlpha = 255;
  RenderMapFrame(false, false, false);
  RenderState.Art.Logo.Release();
  EXPECT_EQ(Red(Pixel(150, 62)), 255);
  EXPECT_EQ(Red(Pixel(186, 45)), 255);
  EXPECT_EQ(Pixel(60, 62), kOpaqueBlack) << "left of the art, inside its box";
  const TScreenRect& drawn = ScreenElementsState.ScreenElementRect;
  EXPECT_NEAR((drawn.B.X - drawn.A.X) / 2 * kPanelWidth, 120, 1e-9);
  EXPECT_NEAR((drawn.A.Y - drawn.B.Y) / 2 * kPanelHeight, 45, 1e-9);
}

TEST_F(ScreenElementsTest, InfoBarOnlyWithTheNavigator) {
  RenderMapFrame(false, false, false);  // a capture
  EXPECT_EQ(Red(Pixel(100, kPanelHeight - 2)), 255);
  RenderMapFrame(true, false, false);
  const int dimmed = Red(Pixel(100, kPanelHeight - 2));
  EXPECT_LT(dimmed, 200);  // black at alpha 100 over white
  EXPECT_GT(dimmed, 100);
  EXPECT_EQ(Red(Pixel(100, kPanelHeight - 30)), 255);  // above the 24-pixel bar
}

TEST_F(ScreenElementsTest, OnlyAChangeOfTheInfoBarsTextsAsksForItsBandAlone) {
  const std::vector<std::tuple<const char*, std::function<void()>, TFrameNeed>> changes = {
      {"text", [] { ScreenElementsState.InfoBarText = "Changed"; }, TFrameNeed::InfoBar},
      {"frame rate", [] { FrameState.FramesPerSecond = 31; }, TFrameNeed::InfoBar},
      {"items", [] { ScreenElementsState.InfoBarItems = 4; }, TFrameNeed::Screen},
      {"text and logo",
       [] {
         ScreenElementsState.InfoBarText = "Changed";
         ScreenElementsState.ScreenElementSettings.ShowLogo = false;
       },
       TFrameNeed::Screen},
      {"text of a hidden bar",
       [] {
         ScreenElementsState.ScreenElementSettings.ShowInfoBar = false;
         RenderNeededFrame();
         ScreenElementsState.InfoBarText = "Changed";
       },
       TFrameNeed::None},
  };
  for (const auto& [name, change, need] : changes) {
    ResetScreenElementsState();
    ScreenElementsState.InfoBarItems = 2;  // the frame rate
    FrameState.FramesPerSecond = 30;
    RenderNeededFrame();
    ASSERT_EQ(FrameNeed(), TFrameNeed::None) << name;
    change();
    EXPECT_EQ(FrameNeed(), need) << name;
  }
}

// The band is drawn over the rest of the last frame, which stays as it was: a mark left above
// the band survives, and the band's pixels are those of a whole frame.
TEST_F(ScreenElementsTest, TheInfoBarsBandAloneIsRedrawnWithTheWholeFramesPixels) {
  ScreenElementsState.InfoBarText = "One";
  RenderNeededFrame();
  const gfx::PixelRect band = InfoBarBand(RenderState.MapPanel);
  ASSERT_EQ(band.bottom, kPanelHeight);
  ASSERT_GT(band.top, 40);
  const auto bandPixels = [&] {
    return RenderState.MapDevice->ReadPixels(0, band.top, kPanelWidth, band.bottom - band.top);
  };
  const std::vector<gfx::DeviceColor> first = bandPixels();
  const gfx::DeviceColor blue = gfx::MakeDeviceColor(255, 0, 0, 255);
  RenderState.MapDevice->SetBackBufferClip(gfx::PixelRect{0, 10, 20, band.top});
  RenderState.MapDevice->Clear(blue);
  RenderState.MapDevice->SetBackBufferClip(std::nullopt);
  const std::uint64_t mapFrames = MapFramesDrawn(), frames = FramesDrawn();

  ScreenElementsState.InfoBarText = "Two words";
  ASSERT_EQ(FrameNeed(), TFrameNeed::InfoBar);
  RenderNeededFrame();
  EXPECT_EQ(FramesDrawn(), frames + 1);
  EXPECT_EQ(MapFramesDrawn(), mapFrames);
  EXPECT_EQ(Pixel(5, band.top - 1), blue) << "above the band";
  const std::vector<gfx::DeviceColor> redrawn = bandPixels();
  EXPECT_NE(redrawn, first);

  MarkFrameDirty();
  RenderNeededFrame();
  EXPECT_EQ(MapFramesDrawn(), mapFrames + 1);
  EXPECT_NE(Pixel(5, band.top - 1), blue);
  EXPECT_TRUE(bandPixels() == redrawn);
}

TEST_F(ScreenElementsTest, NightModeDimsTheWholePanelAlsoInCaptures) {
  ScreenElementsState.NightMode = true;
  RenderMapFrame(false, false, false);
  const int dimmed = Red(Pixel(100, 10));
  EXPECT_LT(dimmed, 110);  // black at alpha 160 over white
  EXPECT_GT(dimmed, 80);
}

TEST_F(ScreenElementsTest, PressedLabelButtonNamesItsLayer) {
  ScreenElementsState.ScreenElementSources.LabelItem = [](std::int32_t category, std::int32_t item,
                                                          TLabelItemState& state) {
    state.LayerVisible = category == 3 && item == 2;
    state.Caption = "Radar";
    state.Status = "Last Updated";
    return true;
  };
  ScreenElementsState.ScreenElementSources.MouseButtonDown = [] { return true; };
  TLayerMapLabel hidden;
  hidden.Category = 5;
  hidden.Item = 0;
  TLayerMapLabel shown;
  shown.Category = 3;
  shown.Item = 2;
  ScreenElementsState.LayerMapLabels = {hidden, shown};
  // The first stacked label's button spans rows 88.5 to 112.5 of a 100-pixel panel.
  FrameState.CursorPos = {10, 95};
  RenderMapFrame(true, false, false);
  EXPECT_TRUE(ScreenElementsState.PointerOverLabelButton);
  EXPECT_TRUE(ScreenElementsState.LabelButtonDown);
  EXPECT_EQ(ScreenElementsState.LabelButtonCategory, 3);
  EXPECT_EQ(ScreenElementsState.LabelButtonIndex, 2);

  ScreenElementsState.LabelButtonDown = false;
  FrameState.CursorPos = {50, 95};  // beside the button, over its text
  RenderMapFrame(true, false, false);
  EXPECT_FALSE(ScreenElementsState.PointerOverLabelButton);
  EXPECT_FALSE(ScreenElementsState.LabelButtonDown);
}

TEST_F(ScreenElementsTest, LegendStripsFlowInRowsOrColumns) {
  gfx::Texture legend;
  FillWhite(legend, 8, 8);
  ScreenElementsState.ScreenElementSources.LegendTextures = [&] {
    return std::vector<const gfx::Texture*>{&legend, nullptr, &legend};
  };
  const auto lastLeftPixel = [] {
    return (ScreenElementsState.ScreenElementRect.A.X + 1) / 2 * kPanelWidth;
  };
  // Side by side, a 200-pixel panel holds one strip per row: the second starts a new row.
  RenderMapFrame(false, false, false);
  EXPECT_NEAR(lastLeftPixel(), kPanelWidth - 429, 1e-9);
  EXPECT_NEAR((ScreenElementsState.ScreenElementRect.A.Y + 1) / 2 * kPanelHeight, 28 + 32, 1e-9);
  // Stacked, a 100-pixel panel holds one strip per column: the second is 430 pixels further left.
  ScreenElementsState.ScreenElementSettings.LegendsVertical = true;
  RenderMapFrame(false, false, false);
  EXPECT_NEAR(lastLeftPixel(), kPanelWidth - 430 - 429, 1e-9);
  EXPECT_NEAR((ScreenElementsState.ScreenElementRect.A.Y + 1) / 2 * kPanelHeight, 32, 1e-9);
  ScreenElementsState.ScreenElementSettings.ShowLegends = false;
  ScreenElementsState.ScreenElementRect = {};
  RenderMapFrame(false, false, false);
  EXPECT_EQ(ScreenElementsState.ScreenElementRect.A.X, 0);
}

TEST_F(ScreenElementsTest, HeldZoomButtonZoomsOnlyAfterItsDelay) {
  ViewNavigationState.ShowViewControls = true;
  FillWhite(RenderState.Art.ZoomInButton, 4, 4);
  int zooms = 0;
  bool outward = true;
  ScreenElementsState.ScreenElementSources.NavigatorZoom = [&](bool out) {
    ++zooms;
    outward = out;
  };
  ScreenElementsState.ScreenElementSources.MouseDownButton = [] { return 0; };
  // The zoom-in button spans panel columns 65 to 115 and rows -65 to -15 of this small panel.
  FrameState.CursorPos = {90, -40};
  ScreenElementsState.ZoomInPressTick = EngineTickCount();
  RenderMapFrame(true, false, false);
  EXPECT_EQ(zooms, 0);
  EXPECT_FALSE(ScreenElementsState.NavigatorZoomed);

  ScreenElementsState.ZoomInPressTick = EngineTickCount() - 1000;
  RenderMapFrame(true, false, false);
  RenderMapFrame(true, false, false);
  EXPECT_EQ(zooms, 2);  // every frame while held
  EXPECT_FALSE(outward);
  EXPECT_TRUE(ScreenElementsState.NavigatorZoomed);

  ScreenElementsState.NavigatorZoomed = false;
  ScreenElementsState.ScreenElementSources.MouseDownButton = [] { return 3; };  // released
  RenderMapFrame(true, false, false);
  EXPECT_EQ(zooms, 2);
}

}  // namespace
}  // namespace sq
