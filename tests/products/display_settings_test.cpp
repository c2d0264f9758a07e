/*
 * Checks how the text settings of a catalogue item turn into drawing fields of its raster layer:
 * chroma keys, filter flags, colour mode, palettes and contours. The fixture holds one item with
 * an image layer; a test writes settings with Set, calls one of the Apply functions and then reads
 * the layer. Palettes and the shader flag are global, so SetUp or the test fills them and TearDown
 * resets them. Several tests apply settings repeatedly to the same layer, so what an earlier call
 * left behind is part of what they check. Animated layers get an item of their own, built from the
 * fixture's settings.
 */
#include "products/display_settings.h"

#include "engine/render.h"
#include "mainwindow/image_product_links.h"
#include "foundations/layer_settings.h"
#include "foundations/palettes.h"
#include "products/image_products.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

// Palettes made here differ only in their value, so comparing one with OneEntry(30) tells which
// palette a lookup picked.
TColorPalette OneEntry(double value) {
  TColorPalette palette;
  palette.Entries.push_back({{1, 2, 3, 255}, {1, 2, 3, 255}, false, value});
  return palette;
}

// A catalogue item holding Layer and Settings. (Built by assignment: designated initialisers
// that leave fields out draw a missing-initialiser warning from GCC.)
TWeatherProductCategoryItem ItemWithLayer(std::shared_ptr<TMapLayer> Layer,
                                          const TLayerSettings& Settings = {}) {
  TWeatherProductCategoryItem item;
  item.Settings = Settings;
  item.Layer = std::move(Layer);
  return item;
}

// One catalogue item with a raster layer and the settings each case writes.
class DisplaySettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    InstallImageProducts(MainWindowImageProductLinks(nullptr));
    // "Shared" occurs twice among the built-in palettes and once among the user's, with a
    // different value each time, so a test can tell which of the three was found.
    PalettesState.BuiltInPalettes = {
        {"Shared", OneEntry(10)}, {"Remap", OneEntry(20)}, {"Shared", OneEntry(30)}};
    PalettesState.UserPalettes = {{"Shared", OneEntry(40)}, {"Mine", OneEntry(50)}};
    // These settings are read as numbers, and text that is not a number throws EConvertError. A
    // valid "0" lets each test set only what it is about.
    Set("chromaKeyCount", "0");
    Set("filterCount", "0");
    Set("enchancementMode", "0");
  }
  // All of this is global state that would otherwise reach tests run later in the same program.
  void TearDown() override {
    ClearProductBranches();
    PalettesState.BuiltInPalettes.clear();
    PalettesState.UserPalettes.clear();
    RenderState.SmoothingShaderReady = false;
  }

  void Set(const std::string& name, const std::string& value) {
    SetLayerSetting(item.Settings, name, value, true, 0);
  }
  // The same item serves as both item arguments. Without a data palette from the caller, the one
  // named by "dataPal" is looked up.
  void Apply(const TColorPalette* dataPalette = nullptr) {
    ApplyPaletteSettings(item, item, TTextureFilter::Linear, dataPalette, false, false, call);
  }

  TWeatherProductCategoryItem item = ItemWithLayer(std::make_shared<TImageRasterLayer>());
  // Refers to the object owned by item.Layer, so it must be declared after item. The cast to a
  // reference throws std::bad_cast if the layer has another type.
  TImageRasterLayer& layer = dynamic_cast<TImageRasterLayer&>(*item.Layer);
  TProductCall call;
};

TEST_F(DisplaySettingsTest, ChromaKeysFromTheirSettings) {
  struct Case {
    const char* Count;
    const char* Color;
    const char* Leniency;
    std::vector<TChromaKey> Expected;
  };
  // The colour is a decimal number with red in the high byte: 16711680 is FF0000 in hexadecimal,
  // so red is 255, while 255 is pure blue. A leniency of 266 keeps its low byte, 266 - 256 = 10.
  const std::vector<Case> cases{
      {"0", "16711680", "10", {}},
      {"1", "0", "1", {{0, 0, 0, 7, 1}}},
      {"1", "16711680", "10", {{255, 0, 0, 7, 10}}},
      {"1", "255", "266", {{0, 0, 255, 7, 10}}},  // low byte kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Color);
    Set("chromaKeyCount", c.Count);
    Set("chromaKeyColor1", c.Color);
    Set("chromaKeyLeniency1", c.Leniency);
    Set("chromaKeyNewTrans1", "7");
    Set("chromaKeyColor2", "123");  // beyond the count: ignored
    ApplyChromaKeySettings(item);
    EXPECT_EQ(layer.TransparentColors, c.Expected);
  }
  // A count that is not a number throws; it is not taken as zero.
  Set("chromaKeyCount", "two");
  EXPECT_THROW(ApplyChromaKeySettings(item), EConvertError);
}

TEST_F(DisplaySettingsTest, FiltersSetTheirBitsAndSkipUnknownOnes) {
  struct Case {
    std::vector<const char*> Filters;
    std::uint8_t Expected;
  };
  // Number 7 matches no filter and is passed over without an error. The third case no longer has
  // the land mask bit of the second, so each call sets the flags afresh instead of adding to them.
  const std::vector<Case> cases{
      {{}, 0},
      {{"3", "7"}, ImageFlagLandMask},
      {{"0", "1", "2"}, ImageFlagNoise | ImageFlagInfrared | ImageFlagWaterVapor}};
  for (const auto& c : cases) {
    Set("filterCount", std::to_string(c.Filters.size()));
    // The setting names count from 1: "filter1", "filter2" and so on.
    for (std::size_t k = 0; k < c.Filters.size(); ++k)
      Set("filter" + std::to_string(k + 1), c.Filters[k]);
    ApplyFilterSettings(item);
    EXPECT_EQ(layer.Flags, c.Expected) << c.Filters.size();
  }
  Set("filterCount", "");
  EXPECT_THROW(ApplyFilterSettings(item), EConvertError);
}

TEST_F(DisplaySettingsTest, EnhancementModesFallBackWithoutTheSmoothingShader) {
  struct Case {
    const char* Mode;
    bool Shader;
    std::uint8_t Expected;
    bool RemapLoaded;
  };
  // Without the shader, mode 3 gives the colour mode of mode 2, and mode 4 that of mode 1. Only
  // modes 2 and 3 load the palette named by "dataPal", with or without the shader.
  const std::vector<Case> cases{
      {"3", false, ColorModePalette, true},  {"4", false, ColorModePaletteOffset, false},
      {"3", true, ColorModeDataValue, true}, {"4", true, ColorModeRedData, false},
      {"2", false, ColorModePalette, true},  {"1", false, ColorModePaletteOffset, false}};
  Set("colorPal", "Mine");
  Set("dataPal", "Remap");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Mode) + (c.Shader ? " with shader" : ""));
    // Emptied before each case, so that a palette loaded by the case before cannot pass for one
    // loaded now.
    layer.Smoother.ValuePalette = {};
    RenderState.SmoothingShaderReady = c.Shader;
    Set("enchancementMode", c.Mode);
    Apply();
    EXPECT_EQ(layer.ColorMode, c.Expected);
    EXPECT_EQ(layer.Smoother.ValuePalette, c.RemapLoaded ? OneEntry(20) : TColorPalette{});
    EXPECT_EQ(layer.Palette, OneEntry(50));
    // The maximum comes from the colour palette, whose single entry has the value 50, and not from
    // the data palette with its 20.
    EXPECT_EQ(layer.Smoother.MaxValue, 50);
  }
  // The fallback holds also when "colorPal" names no palette.
  Set("colorPal", "Nowhere");
  RenderState.SmoothingShaderReady = false;
  for (const auto& [mode, expected] :
       {std::pair{"3", ColorModePalette}, std::pair{"4", ColorModePaletteOffset}}) {
    Set("enchancementMode", mode);
    Apply();
    EXPECT_EQ(layer.ColorMode, expected) << mode;
  }
}

TEST_F(DisplaySettingsTest, PaletteLookupAndPrecedence) {
  Set("enchancementMode", "2");
  // The built-in palettes of this name hold 10 and 30 and the user's holds 40, so a result of 30
  // means the last built-in one won. "Mine", used further down, exists only among the user's
  // palettes and is found there.
  Set("colorPal", "Shared");  // the last built-in of that name, never the user's
  Set("dataPal", "Remap");
  const TColorPalette given = OneEntry(99);
  Apply(&given);
  EXPECT_EQ(layer.Palette, OneEntry(30));
  EXPECT_EQ(layer.Smoother.ValuePalette, given);  // the caller's palette wins over "dataPal"
  // An unknown name acts differently on the two palettes: the colour palette keeps its former
  // value, while the data palette is emptied.
  Set("colorPal", "Nowhere");
  Set("dataPal", "Nowhere");
  Apply();
  EXPECT_EQ(layer.Palette, OneEntry(30));  // no such palette: the fields stay
  Set("colorPal", "Mine");
  Apply();
  EXPECT_EQ(layer.Smoother.ValuePalette, TColorPalette{});  // an unknown "dataPal" empties it
  Set("enchancementMode", "0");
  Set("colorPal", "Shared");
  Apply();
  EXPECT_EQ(layer.ColorMode, ColorModeSource);
  EXPECT_EQ(layer.Palette, OneEntry(30));  // mode 0 still takes the palette its legend shows
}

TEST_F(DisplaySettingsTest, ContourSwitchesStopQuietlyAtABadValue) {
  // Switches are stored as text, "-1" for on and "0" for off.
  Set("useContours", "-1");
  Set("contourSmoothing", "-1");
  Set("contourBorders", "0");
  Set("contourDisplayRaster", "-1");
  Set("contourRolloverText", "0");
  Set("contourColor", "65535");
  Set("contourSmoothness", "50");
  Set("contourStep", "17");
  ApplyContourSettings(item);
  EXPECT_TRUE(layer.UseContours);
  EXPECT_TRUE(layer.DrawContours);
  EXPECT_EQ(layer.Contour, (TMapImageContour{true, false, true, false, 65535, 17, 50}));
  // The settings are read in order and written to the layer as they are read. "maybe" stops the
  // reading without an exception: the switches read before it take effect, and the fields after it
  // keep the values of the first call.
  Set("useContours", "0");
  Set("contourBorders", "maybe");
  ApplyContourSettings(item);
  EXPECT_FALSE(layer.UseContours);
  EXPECT_TRUE(layer.Contour.Smoothing);  // read before the bad value
  EXPECT_TRUE(layer.DrawContours);       // never reached
  EXPECT_EQ(layer.Contour.Step, 17);
}

TEST_F(DisplaySettingsTest, AnimatedLayersDrawTracedLinesOnlyWithoutFluidContoursOrForOneFrame) {
  struct Case {
    const char* Use;
    const char* Fluid;
    const char* SingleFrame;
    bool Expected;
  };
  // Traced lines need contours switched on, and then either fluid animation off or a single frame.
  // The last case shows that a single frame alone does not bring them out.
  const std::vector<Case> cases{{"-1", "-1", "0", false},
                                {"-1", "-1", "-1", true},
                                {"-1", "0", "0", true},
                                {"0", "0", "-1", false}};
  TWeatherProductCategoryItem loopItem =
      ItemWithLayer(std::make_shared<TImageAnimatedRasterLayer>(TTextureFilter::Linear,
                                                                TTextureFilter::Linear, 4, 4),
                    item.Settings);
  auto& loop = dynamic_cast<TImageAnimatedRasterLayer&>(*loopItem.Layer);
  // Starts with three entries so that the check for exactly one below shows that the call resizes
  // the list.
  loop.Contours.resize(3);
  // A setting that cannot be read ends ApplyContourSettings before it reaches DrawContours, so
  // each contour setting gets a readable value here.
  for (const char* name :
       {"contourSmoothing", "contourBorders", "contourDisplayRaster", "contourRolloverText"})
    SetLayerSetting(loopItem.Settings, name, "0", true, 4);
  for (const char* name : {"contourColor", "contourSmoothness", "contourStep"})
    SetLayerSetting(loopItem.Settings, name, "9", true, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Use) + c.Fluid + c.SingleFrame);
    SetLayerSetting(loopItem.Settings, "useContours", c.Use, true, 4);
    SetLayerSetting(loopItem.Settings, "contourFluidAnimation", c.Fluid, true, 4);
    SetLayerSetting(loopItem.Settings, "singleframe", c.SingleFrame, true, 4);
    ApplyContourSettings(loopItem);
    EXPECT_EQ(loop.DrawContours, c.Expected);
    // Asserted, not just expected, because the next line indexes the first entry.
    ASSERT_EQ(loop.Contours.size(), 1u);
    EXPECT_EQ(loop.Contours[0].Step, 9);
  }
}

}  // namespace
}  // namespace sq
