/*
 * Checks the legend's entry list from end to end: layers are appended, filtered out, captioned
 * with their data times, and finally given textures that a rendered frame shows. The list lives in
 * the global LegendState, so both fixtures clear it in TearDown to keep one test's entries out of
 * the next. LegendTest needs no device and looks only at the list, while LegendTextureTest runs on
 * a started engine and hooks LegendTextures into the screen stage. Entries refer to their layers
 * by address and own their textures.
 */
#include "engine/legend.h"

#include <gtest/gtest.h>

#include "engine/raster_layers.h"
#include "engine/screen_elements.h"
#include "engine/view_navigation.h"
#include "map_frame_fixture.h"

namespace sq {
namespace {

// With red, green and blue equal, the stop reads the same whatever order the quad keeps its
// channels in.
TColorPaletteEntry Stop(double Value, std::uint8_t Grey) {
  const TColorQuad color = D3DColorToQuad(RGBAToD3DColor(Grey, Grey, Grey, 255));
  return TColorPaletteEntry{color, color, false, Value};
}

std::vector<std::string> EntryNames() {
  std::vector<std::string> names;
  for (const TQZLegendEntry& entry : LegendState.LegendEntries)
    names.push_back(entry.Name);
  return names;
}

// Provides one layer of each kind that can show a legend: radar draws its own palette, running
// from 0 to 80, and outlook a picture file. Both are members, so they still exist when TearDown
// clears the entries.
class LegendTest : public testing::Test {
protected:
  void SetUp() override {
    radar.Palette = TColorPalette{{Stop(0, 0), Stop(80, 255)}};
    radar.SetPaletteLegend();
    outlook.SetCustomLegend("outlook.bmp");
  }
  void TearDown() override { ClearLegendEntries(); }

  TImageRasterLayer radar;
  TMapShapeLayer outlook;
};

// A layer is refused with -1 when it is null, when its palette has no stops, or when its kind has
// no palette at all. A refusal also leaves InLegend unset.
TEST_F(LegendTest, EntriesOnlyForLayersThatCanShowOne) {
  TImageRasterLayer noColours;
  noColours.SetPaletteLegend();
  TMapShapeLayer noPalette;
  noPalette.SetPaletteLegend();
  EXPECT_EQ(AppendLegendEntry(nullptr, "none", false, "", 0, 0), -1);
  EXPECT_EQ(AppendLegendEntry(&noColours, "empty palette", false, "", 0, 0), -1);
  EXPECT_EQ(AppendLegendEntry(&noPalette, "no palette", false, "", 0, 0), -1);
  EXPECT_FALSE(noColours.InLegend);

  // The result is the new entry's index, so 0 here also proves that the three refusals above added
  // nothing.
  EXPECT_EQ(AppendLegendEntry(&radar, "Radar", false, "dBZ", 0, 0), 0);
  EXPECT_EQ(AppendLegendEntry(&outlook, "Outlook", false, "", 0, 0), 1);
  EXPECT_TRUE(radar.InLegend);
  EXPECT_TRUE(outlook.InLegend);
  EXPECT_EQ(radar.LegendPalette(), &radar.Palette);
  // This legend comes from a picture, so there is no palette to hand out.
  EXPECT_EQ(outlook.LegendPalette(), nullptr);
  EXPECT_FALSE(LegendState.LegendHasAnimatedLayer);
}

TEST_F(LegendTest, RemovalKeepsTheOtherEntriesInOrder) {
  TImageRasterLayer satellite;
  TMapShapeLayer absent;
  AppendLegendEntry(&radar, "Radar", false, "dBZ", 0, 0);
  AppendLegendEntry(&outlook, "Outlook", true, "", 0, 0);
  AppendLegendEntry(&satellite, "Satellite", false, "K", -80, 40);

  // A layer without an entry gives an empty result, not a copy of the list, so callers can tell
  // that nothing has to change.
  EXPECT_FALSE(LegendEntriesWithout(&absent, false));
  const auto kept = LegendEntriesWithout(&outlook, false);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->size(), 2u);
  EXPECT_EQ((*kept)[0].Layer, &radar);
  EXPECT_EQ((*kept)[1].Name, "Satellite");
  EXPECT_EQ((*kept)[1].Units, "K");
  EXPECT_EQ((*kept)[1].MinValue, -80);
  EXPECT_EQ((*kept)[1].MaxValue, 40);
  // The filtered entries are a separate list. LegendState still holds all three until a caller
  // stores the result.
  EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Radar", "Outlook", "Satellite"}));
}

// Radar holds entries 0 and 2. With the flag set only entry 0 goes and the later one stays;
// without it both go and Outlook is left alone.
TEST_F(LegendTest, OnlyFirstKeepsTheLayersLaterEntries) {
  AppendLegendEntry(&radar, "Radar", false, "", 0, 0);
  AppendLegendEntry(&outlook, "Outlook", false, "", 0, 0);
  AppendLegendEntry(&radar, "Radar under label", true, "", 0, 0);
  const struct {
    bool onlyFirst;
    std::vector<std::string> names;
  } cases[] = {{true, {"Outlook", "Radar under label"}}, {false, {"Outlook"}}};
  for (const auto& c : cases) {
    const auto kept = LegendEntriesWithout(&radar, c.onlyFirst);
    ASSERT_TRUE(kept);
    std::vector<std::string> names;
    for (const TQZLegendEntry& entry : *kept)
      names.push_back(entry.Name);
    EXPECT_EQ(names, c.names) << "only first " << c.onlyFirst;
  }
}

TEST_F(LegendTest, CaptionsCarryTheDataTime) {
  AppendLegendEntry(&outlook, "Outlook", false, "", 0, 0);
  EXPECT_EQ(LegendEntryCaption(LegendState.LegendEntries[0]), "Outlook");
  outlook.TimeStamped = true;
  // The whole part counts days and the fraction is the time of day: 0.75 x 24 gives 18:00.
  outlook.DataTime = 45000.75;
  EXPECT_EQ(LegendEntryCaption(LegendState.LegendEntries[0]), "Outlook 3/15/2023 18:00 UTC");
}

TEST_F(LegendTest, LoopingLayersShowTheirFrameTime) {
  TMapAnimatedRasterLayer loop;
  loop.SetAnimation(std::make_unique<TMapLayerAnimation>(3, "loop"));
  TMapLayerAnimation& animation = *loop.Animation;
  // Paused at position 1, the loop must report FrameTimes[1], which is 45000.25 or 06:00. Of three
  // frames this is the middle one, counted from either end.
  animation.Pause(1);
  loop.TimeStamped = true;
  loop.FrameTimes = {45000.0, 45000.25, 45000.5};
  loop.CatalogueItem = {9, 2};
  AppendLegendEntry(&outlook, "Outlook", false, "", 0, 0);
  AppendLegendEntry(&loop, "Loop", false, "", 0, 0);
  EXPECT_TRUE(LegendState.LegendHasAnimatedLayer);

  std::vector<std::pair<TPoint, TDateTime>> shown;
  // The callback gets the layer's CatalogueItem along with the frame's time, once for the single
  // looping entry.
  LegendState.LegendFrameTimeShown = [&](TPoint item, TDateTime time) {
    shown.emplace_back(item, time);
  };
  const std::vector<TLegendCaption> captions = AnimatedLegendCaptions();
  // The callback refers to the local vector while LegendState outlives this test, so it has to be
  // removed before the vector is destroyed.
  LegendState.LegendFrameTimeShown = nullptr;
  ASSERT_EQ(captions.size(), 1u);
  // Only looping layers get a caption here, and Entry is the index in the whole list: Outlook is
  // 0, so the loop is 1.
  EXPECT_EQ(captions[0].Entry, 1u);
  EXPECT_EQ(captions[0].Text, "Loop 3/15/2023 06:00 UTC");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, (TPoint{9, 2}));
  EXPECT_EQ(shown[0].second, 45000.25);

  ClearLegendEntries();
  EXPECT_FALSE(LegendState.LegendHasAnimatedLayer);
  EXPECT_TRUE(AnimatedLegendCaptions().empty());
}

// Draws the legend in whole frames with the other screen elements switched off, so that a lit
// pixel can only come from the legend.
class LegendTextureTest : public MapFrameFixture {
protected:
  void SetUp() override {
    MapFrameFixture::SetUp();
    FrameState.FrameStages.ScreenStage = DrawScreenElements;
    // Resetting to defaults first drops whatever an earlier test left; the switches below must
    // come after it.
    ScreenElementsState.ScreenElementSettings = {};
    ViewNavigationState.ShowViewControls = false;
    ScreenElementsState.ScreenElementSettings.ShowLogo = false;
    ScreenElementsState.ScreenElementSettings.ShowLayerLabels = false;
    ScreenElementsState.ScreenElementSettings.ShowInfoBar = false;
    ScreenElementsState.ScreenElementSources = {};
    ScreenElementsState.ScreenElementSources.LegendTextures = LegendTextures;
  }
  void TearDown() override {
    ClearLegendEntries();
    ScreenElementsState.ScreenElementSources = {};
    // This switch lives in another global than the sources reset above, so it has to be put back
    // by itself.
    ViewNavigationState.ShowViewControls = true;
    MapFrameFixture::TearDown();
  }
};

// The map shows a rendered entry at the panel's top right, its grey left out.
TEST_F(LegendTextureTest, RenderedEntriesBecomeTexturesOnTheMap) {
  TMapShapeLayer outlook, plain;
  outlook.SetCustomLegend("outlook.bmp");
  plain.SetCustomLegend("plain.bmp");
  AppendLegendEntry(&plain, "Plain", false, "", 0, 0);
  AppendLegendEntry(&outlook, "Outlook", true, "", 0, 0);
  // Left half red, right half the grey key.
  std::vector<TD3DColor> picture(LegendTextureWidth * LegendTextureHeight, LegendTextureKey);
  for (int y = 0; y < LegendTextureHeight; ++y)
    std::fill_n(picture.begin() + y * LegendTextureWidth, LegendTextureWidth / 2, kRed);
  // The picture must hold exactly width x height colours; ten are refused before the full one is
  // accepted.
  EXPECT_FALSE(SetLegendTexture(LegendState.LegendEntries[1], std::vector<TD3DColor>(10, 0)));
  ASSERT_TRUE(SetLegendTexture(LegendState.LegendEntries[1], picture));
  // Plain comes first in the list but has no texture, so it is skipped and the only result belongs
  // to entry 1.
  const std::vector<const gfx::Texture*> textures = LegendTextures();
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0], LegendState.LegendEntries[1].Texture.get());

  // The strip spans panel columns -229 .. 282: texture column 256 falls on column 26.
  RenderMapFrame(true, false, false);
  // Column 10 lies in the red half. Column 100 lies in the key half, where the black background
  // shows through.
  EXPECT_EQ(Pixel(10, 16), kRed);
  EXPECT_EQ(Pixel(100, 16), kOpaqueBlack);
  EXPECT_EQ(Pixel(100, 60), kOpaqueBlack);
}

TEST_F(LegendTextureTest, EntriesOutliveTheDevice) {
  TMapShapeLayer outlook;
  outlook.SetCustomLegend("outlook.bmp");
  AppendLegendEntry(&outlook, "Outlook", true, "", 0, 0);
  ASSERT_TRUE(
      SetLegendTexture(LegendState.LegendEntries[0],
                       std::vector<TD3DColor>(LegendTextureWidth * LegendTextureHeight, kRed)));
  ReleaseMapEngine();
  // Counted after the engine is released, so that handles freed by the release itself do not blur
  // the difference measured below.
  const int handles = gfx::Texture::LiveCount();
  ClearLegendEntries();
  EXPECT_TRUE(LegendState.LegendEntries.empty());
  EXPECT_EQ(gfx::Texture::LiveCount(), handles - 1);  // the entry's handle is freed, not leaked
}

// The picture has the right size, so the refusal can only come from the missing device.
TEST(LegendTextureWithoutDevice, MakesNone) {
  TQZLegendEntry entry;
  const std::vector<TD3DColor> picture(LegendTextureWidth * LegendTextureHeight, 0);
  EXPECT_FALSE(SetLegendTexture(entry, picture));
  EXPECT_FALSE(entry.Texture);
}

}  // namespace
}  // namespace sq
