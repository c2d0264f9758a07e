// The on-map labels of loaded products: made from the items' settings, the local-radar labels
// named after the sites that show their product, freed with the product.

#include "mainwindow/map_labels.h"

#include "engine/map_texture.h"
#include "foundations/map_data.h"
#include "models/product_catalogue.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

// Works on the program-wide catalogue, radar items and label list. Each category gets three items,
// so valid item numbers are 0 to 2.
class OnMapLabels : public testing::Test {
protected:
  void SetUp() override {
    InitRadarSites();
    for (auto& category : ProductCategories) {
      category.Items.clear();
      category.Items.resize(3);
    }
    for (auto& product : LocalRadarItems)
      for (auto& site : product)
        site.Layer.reset();
    ScreenElementsState.LayerMapLabels.clear();
    // Not zero, so a label whose font was left at zero would fail the comparison with this value.
    ScreenElementsState.LayerLabelFont = 7;
  }
  // Runs the same reset again, so that no layers, settings or labels from here stay in the globals
  // for later tests.
  void TearDown() override { SetUp(); }

  // Gives -1 for an unknown id. Callers must check for that before the cast to std::size_t, which
  // would turn -1 into a huge index.
  static int SiteIndex(const std::string& Id) {
    for (int site = 0; site < RadarSiteCount; ++site)
      if (MapDataState.RadarSites[std::size_t(site)].SiteId == Id)
        return site;
    return -1;
  }
};

// Without the showMapLabel key the label is made. With it, "-1" means yes and "0" means no.
TEST_F(OnMapLabels, ALabelIsMadeUnlessTheSettingsSayNo) {
  const struct {
    TLayerSettings Settings;
    bool Made;
  } cases[] = {
      {{}, true},
      {{{4, "showMapLabel", "-1"}}, true},
      {{{4, "showMapLabel", "0"}}, false},
  };
  for (const auto& c : cases) {
    // Needed between cases because a label that already exists is not removed by showMapLabel "0",
    // and the last case would still find one.
    ScreenElementsState.LayerMapLabels.clear();
    ProductCategories[3].Items[2].Settings = c.Settings;
    ApplyMapLabelSettings(3, 2);
    ASSERT_EQ(ScreenElementsState.LayerMapLabels.size(), c.Made ? 1u : 0u);
    if (c.Made) {
      EXPECT_EQ(ScreenElementsState.LayerMapLabels[0].Category, 3);
      EXPECT_EQ(ScreenElementsState.LayerMapLabels[0].Item, 2);
      EXPECT_EQ(ScreenElementsState.LayerMapLabels[0].Color, 0xE6FFFFFFu);  // white, alpha 230
    }
  }
}

// The second call finds the label of the first and changes it in place: there is still one label,
// even though showMapLabel is now "0".
TEST_F(OnMapLabels, AnExistingLabelIsRestyledAndPlacedAgain) {
  ApplyMapLabelSettings(2, 1);
  ProductCategories[2].Items[1].Settings = {{4, "showMapLabel", "0"},
                                            {3, "mapLabelColor", "255"},
                                            {4, "mapLabelCustomPos", "-1"},
                                            {1, "mapLabelCustomPosStr", "0.5,-0.25"}};
  ApplyMapLabelSettings(2, 1);
  ASSERT_EQ(ScreenElementsState.LayerMapLabels.size(), 1u);
  const TLayerMapLabel& label = ScreenElementsState.LayerMapLabels[0];
  // A Windows colour holds red in its lowest byte, so 255 is 0x0000FF there. The label's colour
  // has alpha first and then red, which gives E6 (230), FF, 00, 00.
  EXPECT_EQ(label.Color, 0xE6FF0000u);  // Windows red 255
  EXPECT_TRUE(label.CustomPos);
  EXPECT_DOUBLE_EQ(label.PosX, 0.5);
  EXPECT_DOUBLE_EQ(label.PosY, -0.25);
  EXPECT_EQ(label.Font, ScreenElementsState.LayerLabelFont);
  EXPECT_FALSE(label.CustomFont);
}

TEST_F(OnMapLabels, LocalRadarLabelsNameTheirSitesAndGoWithTheLastOne) {
  const int box = SiteIndex("KBOX"), okx = SiteIndex("KOKX");
  ASSERT_GE(box, 0);
  ASSERT_GE(okx, 0);
  // A site counts as showing the product when its Layer is set, so an empty raster layer is
  // enough.
  LocalRadarItems[2][std::size_t(box)].Layer = std::make_shared<TMapRasterLayer>();
  LocalRadarItems[2][std::size_t(okx)].Layer = std::make_shared<TMapRasterLayer>();
  ApplyMapLabelSettings(LocalRadarCategory, 2);
  ASSERT_EQ(ScreenElementsState.LayerMapLabels.size(), 1u);
  // Names are in the order of the site table, separated by a comma, with one space after the last.
  EXPECT_EQ(ScreenElementsState.LayerMapLabels[0].Text, "KBOX, KOKX ");

  LocalRadarItems[2][std::size_t(box)].Layer.reset();
  UpdateLocalRadarLabels();
  ASSERT_EQ(ScreenElementsState.LayerMapLabels.size(), 1u);
  EXPECT_EQ(ScreenElementsState.LayerMapLabels[0].Text, "KOKX ");

  // A site that is loading the product counts too.
  LocalRadarItems[2][std::size_t(okx)].Layer.reset();
  ProductCategories[LocalRadarCategory].Items[2].Busy = true;
  // While the item is busy, tagIdx tells which site is loading. It holds the index into the site
  // table as text, not the site's id.
  ProductCategories[LocalRadarCategory].Items[2].Settings = {{0, "tagIdx", std::to_string(box)}};
  UpdateLocalRadarLabels();
  ASSERT_EQ(ScreenElementsState.LayerMapLabels.size(), 1u);
  EXPECT_EQ(ScreenElementsState.LayerMapLabels[0].Text, "KBOX ");

  // No site has a layer and nothing is loading, so the update removes the label instead of leaving
  // it with empty text.
  ProductCategories[LocalRadarCategory].Items[2].Busy = false;
  UpdateLocalRadarLabels();
  EXPECT_TRUE(ScreenElementsState.LayerMapLabels.empty());
}

TEST_F(OnMapLabels, AFreedLabelLeavesTheOthers) {
  ApplyMapLabelSettings(0, 0);
  ApplyMapLabelSettings(4, 1);
  FreeMapLabel(0, 0);
  ASSERT_EQ(ScreenElementsState.LayerMapLabels.size(), 1u);
  EXPECT_EQ(ScreenElementsState.LayerMapLabels[0].Category, 4);
  ClearMapLabels();
  EXPECT_TRUE(ScreenElementsState.LayerMapLabels.empty());
}

TEST_F(OnMapLabels, ALabelShowsItsItemsCaptionStatusAndDataTime) {
  TWeatherProductCategoryItem& item = ProductCategories[0].Items[1];
  item.Caption = "Radar";
  item.Status = "Last Updated 12:00";
  item.Layer = std::make_shared<TMapRasterLayer>();
  item.Layer->Visible = true;
  item.Layer->TimeStamped = true;
  item.Layer->DataTime = 46000.5;
  TLabelItemState state;
  ASSERT_TRUE(MapLabelItemState(0, 1, state));
  EXPECT_EQ(state.Caption, "Radar");
  EXPECT_EQ(state.Status, "Last Updated 12:00");
  EXPECT_TRUE(state.LayerVisible);
  EXPECT_TRUE(state.TimeStamped);
  EXPECT_DOUBLE_EQ(state.LabelTime, 46000.5);
  // Item 9 lies beyond the three items of the category, so the call reports false instead of
  // reading past the end.
  EXPECT_FALSE(MapLabelItemState(0, 9, state));
}

}  // namespace
}  // namespace sq
