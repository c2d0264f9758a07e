#include "mainwindow/layer_menus.h"

#include "engine/draw_primitives.h"
#include "engine/frame.h"
#include "engine/placefile.h"
#include "foundations/map_data.h"
#include "models/product_catalogue.h"
#include "mainwindow/product_panel_host.h"
#include "panels/panel_application.h"
#include "panels/products.h"
#include "products/placefile_load.h"

#include <QMenu>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sq {
namespace {

using ::testing::ElementsAre;

// The main window's side of the panel: the catalogue's part as it is, a current site, and a
// record of product loads.
class CatalogueGlobalsHost : public TCatalogueProductPanelHost {
public:
  int CurrentRadarSite() const override { return Site; }
  void LoadProduct(int category, int item, bool, bool) override {
    Loads.push_back({category, item});
  }

  void ShowTextList(int Kind, bool) override { TextLists.push_back(Kind); }
  int Site = 0;
  std::vector<std::pair<int, int>> Loads;
  std::vector<int> TextLists;
};

class LayerMenusTest : public ::testing::Test, sqtest::WithPanelApplication {
protected:
  LayerMenusTest() {
    if (MapDataState.RadarSites.empty())
      InitRadarSites();
    for (int category = 0; category < ProductCategoryCount; ++category) {
      auto& entry = ProductCategories[std::size_t(category)];
      entry.Caption = "Category " + std::to_string(category);
      entry.Items.clear();
      for (int item = 0; item < ProductCategoryItemCounts[std::size_t(category)]; ++item) {
        entry.Items.emplace_back();
        entry.Items.back().Caption =
            "Item " + std::to_string(category) + "/" + std::to_string(item);
        AddLayerSetting(entry.Items.back().Settings, 0, "zIndex", "0");
        AddLayerSetting(entry.Items.back().Settings, 0, "tagIdx", "0");
      }
    }
    WeatherMap = &map;
    map.AddLayer(nullptr);
  }
  ~LayerMenusTest() override {
    for (auto& category : ProductCategories)
      category.Items.clear();
    for (auto& product : LocalRadarItems)
      for (auto& entry : product)
        entry = TWeatherProductCategoryItem{};
    PlacefileLoadState.Placefiles.clear();
    ResetLayerMenusState();
    WeatherMap = nullptr;
  }

  // Gives the item a visible layer in the map with that z-order.
  TMapLayer& Load(TWeatherProductCategoryItem& item, int z) {
    item.Layer = std::make_shared<TMapShapeLayer>();
    item.Layer->Visible = true;
    item.Layer->ZIndex = z;
    item.MapSlot = map.AddLayer(item.Layer);
    return *item.Layer;
  }
  TWeatherProductCategoryItem& Item(int category, int item) {
    return ProductCategories[std::size_t(category)].Items[std::size_t(item)];
  }

  // The layers in the order the frame draws them.
  std::vector<TMapLayer*> DrawOrder() const {
    std::vector<TVisibleLayerEntry> entries;
    for (std::int32_t slot = 0; slot < map.Count(); ++slot)
      if (const auto layer = map.Layer(slot); IsLayerDrawn(layer.get()))
        entries.push_back({slot, layer->ZIndex});
    SortVisibleLayers(entries, 0, std::int32_t(entries.size()) - 1);
    std::vector<TMapLayer*> layers;
    for (const auto& entry : entries)
      layers.push_back(map.Layer(entry.LayerIndex).get());
    return layers;
  }

  TWeatherMap map;
  CatalogueGlobalsHost host;
};

TEST_F(LayerMenusTest, LayerOrderBoxListsLayersDrawnLastOnTop) {
  Load(Item(3, 0), 4);
  Load(Item(5, 1), 1);
  Load(LocalRadarItems[2][10], 7).Visible = true;
  LocalRadarItems[2][10].Caption = "BOX Item 1/2";
  auto placefile = std::make_shared<TMapPlacefileLayer>("places.txt");
  placefile->Title = "My Places";
  placefile->Drawable = placefile->Visible = true;
  placefile->ZIndex = 2;
  PlacefileLoadState.Placefiles.push_back(placefile);
  map.AddLayer(placefile);
  Load(Item(6, 0), -1);  // a negative z keeps a product out of the box

  EXPECT_THAT(FillLayerSortItems(nullptr),
              ElementsAre("BOX Item 1/2", "Item 3/0", "My Places", "Item 5/1"));
}

TEST_F(LayerMenusTest, DraggingTheBottomLineToTheTopGivesTheFrameThatOrder) {
  TMapLayer& low = Load(Item(3, 0), 0);
  TMapLayer& middle = Load(Item(5, 1), 1);
  TMapLayer& radar = Load(LocalRadarItems[0][4], 2);
  LocalRadarItems[0][4].Caption = "ABC Item 1/0";
  const std::vector<std::string> lines = FillLayerSortItems(nullptr);
  ASSERT_THAT(lines, ElementsAre("ABC Item 1/0", "Item 5/1", "Item 3/0"));

  const std::vector<std::string> dropped = DropLayerOrderLine(lines, 2, 0);
  EXPECT_THAT(dropped, ElementsAre("Item 3/0", "ABC Item 1/0", "Item 5/1"));
  EXPECT_EQ(low.ZIndex, 2);
  EXPECT_EQ(radar.ZIndex, 1);
  EXPECT_EQ(middle.ZIndex, 0);
  // The frame draws bottom line first and top line last.
  EXPECT_THAT(DrawOrder(), ElementsAre(&middle, &radar, &low));
  // Catalogue rows keep their items' z-order and setting with the layer; the radar writes none.
  EXPECT_EQ(Item(3, 0).ZIndex, 2);
  EXPECT_EQ(GetLayerSetting(Item(3, 0).Settings, "zIndex"), "2");
  EXPECT_EQ(GetLayerSetting(Item(5, 1).Settings, "zIndex"), "0");
  EXPECT_EQ(GetLayerSetting(Item(1, 0).Settings, "zIndex"), "0");

  // In the box: a drop below the lines moves the line to the end, and the map is drawn again.
  TLayerOrderBox box;
  int frames = 0;
  box.OnOrderChanged = [&] { ++frames; };
  box.Fill(dropped);
  box.LineDropped(0, -1);
  EXPECT_THAT(box.Lines(), ElementsAre("ABC Item 1/0", "Item 5/1", "Item 3/0"));
  EXPECT_THAT(DrawOrder(), ElementsAre(&low, &middle, &radar));
  EXPECT_EQ(frames, 1);
}

TEST_F(LayerMenusTest, CategoryCaptionsCountTheLoadedProducts) {
  EXPECT_EQ(CategoryMenuCaption(3, 0, "KBOX"), "Category 3");
  EXPECT_EQ(CategoryMenuCaption(3, 2, "KBOX"), "(2) Category 3");
  EXPECT_EQ(CategoryMenuCaption(1, 0, "KBOX"), "Current Radar (KBOX)");
  EXPECT_EQ(CategoryMenuCaption(1, 1, "KBOX"), "(1) Current Radar (KBOX)");
  Load(Item(3, 1), 0);
  Load(Item(3, 4), 0);
  Load(LocalRadarItems[0][5], 0);
  Load(LocalRadarItems[1][6], 0);
  EXPECT_EQ(LoadedProductCount(3, 5), 2);
  EXPECT_EQ(LoadedProductCount(1, 5), 1);
}

class LayerMenusWithPanelTest : public LayerMenusTest {
protected:
  LayerMenusWithPanelTest() { host.Menus = &menus; }
  TFrmMapProducts panel{host, nullptr};
  TLayerMenus menus{host, {}, nullptr};
};

TEST_F(LayerMenusWithPanelTest, RadarMenuNothingUnloadsEveryProductOfThatSiteOnly) {
  for (int product = 0; product < 3; ++product)
    Load(LocalRadarItems[std::size_t(product)][8], 0);
  Load(LocalRadarItems[1][9], 0);
  menus.RadarMenuChoice(9, 8);
  for (int product = 0; product < 3; ++product)
    EXPECT_EQ(LocalRadarItems[std::size_t(product)][8].Layer, nullptr) << product;
  EXPECT_NE(LocalRadarItems[1][9].Layer, nullptr);
  EXPECT_TRUE(host.Loads.empty());
}

TEST_F(LayerMenusWithPanelTest, RadarMenuProductLoadsItAndUnloadsTheOthersAtTheSite) {
  Load(LocalRadarItems[0][8], 0);
  Load(LocalRadarItems[0][9], 0);
  menus.RadarMenuChoice(2, 8);
  EXPECT_EQ(LocalRadarItems[0][8].Layer, nullptr);
  EXPECT_NE(LocalRadarItems[0][9].Layer, nullptr);
  EXPECT_EQ(GetLayerSetting(Item(1, 2).Settings, "tagIdx"), "8");
  const std::string& id = MapDataState.RadarSites[8].SiteId;
  EXPECT_EQ(LocalRadarItems[2][8].Caption, id.substr(1) + " Item 1/2");
  EXPECT_THAT(host.Loads, ElementsAre(std::pair(1, 2)));
}

TEST_F(LayerMenusWithPanelTest, ProductMenuCarriesTheLayerCommandsAndFollowsVisibility) {
  Load(Item(3, 2), 0);
  QMenu menu;
  menus.BuildLayerMenu(&menu, 2, 3);
  QStringList captions;
  for (const QAction* action : menu.actions())
    captions << action->text();
  EXPECT_EQ(captions, (QStringList{"&Hide", "Refresh", "Unload", "Layer Settings",
                                   "Convective Outlook Options..."}));
  ASSERT_NE(menu.actions()[3]->menu(), nullptr);
  EXPECT_EQ(menu.actions()[3]->menu()->actions().size(), 4);

  // Building the category's sub-menus gives the panel the entry whose caption it flips.
  menus.LayerMenu->actions()[3]->menu()->aboutToShow();
  QMenu* productMenu = menus.ProductMenu(3, 2);
  ASSERT_NE(productMenu, nullptr);
  productMenu->actions()[0]->trigger();
  EXPECT_FALSE(Item(3, 2).Layer->Visible);
  EXPECT_EQ(productMenu->actions()[0]->text(), "&Show");
  EXPECT_EQ(menus.ProductMenu(3, 3), nullptr);

  productMenu->actions()[2]->trigger();  // "Unload"
  EXPECT_EQ(Item(3, 2).Layer, nullptr);
}

// Commands that change or read a product's layer wait until its download or build is over;
// the settings commands do not.
TEST_F(LayerMenusWithPanelTest, BusyProductsIgnoreTheListCommand) {
  Load(Item(3, 0), 0);
  QMenu menu;
  menus.BuildLayerMenu(&menu, 0, 3);
  QAction* openList = menu.actions()[3];
  ASSERT_EQ(openList->text(), "Open List");

  Item(3, 0).Busy = true;
  openList->trigger();
  EXPECT_TRUE(host.TextLists.empty());
  Item(3, 0).Busy = false;
  openList->trigger();
  EXPECT_THAT(host.TextLists, ElementsAre(0));
}

// Two placefiles of one title are told apart by their sources; a title of its own stays alone.
TEST_F(LayerMenusWithPanelTest, PlacefilesOfTheSameTitleNameTheirSources) {
  const std::pair<const char*, const char*> placefiles[] = {
      {"Spotters", "http://one.example/spotters.txt"},
      {"Spotters", "/home/me/spotters.txt"},
      {"Lightning", "http://one.example/strikes.txt"},
      {"", "/home/me/untitled.txt"}};
  for (const auto& [title, source] : placefiles) {
    auto layer = std::make_shared<TMapPlacefileLayer>(source);
    layer->Title = title;
    PlacefileLoadState.Placefiles.push_back(layer);
  }
  menus.BuildPlacefileMenu();
  QStringList captions;
  for (const QAction* entry : menus.PlacefileMenu->actions())
    captions << entry->text();
  EXPECT_TRUE(captions.contains("Spotters (http://one.example/spotters.txt)"))
      << captions.join("|").toStdString();
  EXPECT_TRUE(captions.contains("Spotters (/home/me/spotters.txt)"));
  EXPECT_TRUE(captions.contains("Lightning"));
  EXPECT_TRUE(captions.contains("/home/me/untitled.txt"));
}

// The sub-menu is built once; what it offers must still follow the layer when the layer was
// shown, hidden or replaced by a reload by other means (the panel's button, a key, a map file).
TEST_F(LayerMenusWithPanelTest, ProductMenuOffersTheOppositeOfTheLayersStateEachTimeItOpens) {
  Load(Item(3, 2), 0).Visible = false;
  QMenu* category = menus.LayerMenu->actions()[3]->menu();
  category->aboutToShow();
  QMenu* productMenu = menus.ProductMenu(3, 2);
  ASSERT_NE(productMenu, nullptr);
  ASSERT_EQ(productMenu->actions()[0]->text(), "&Show");

  Item(3, 2).Layer->Visible = true;
  category->aboutToShow();
  EXPECT_EQ(productMenu->actions()[0]->text(), "&Hide");

  Item(3, 2).Layer->Visible = false;
  category->aboutToShow();
  EXPECT_EQ(productMenu->actions()[0]->text(), "&Show");

  map.RemoveLayer(Item(3, 2).MapSlot);
  Load(Item(3, 2), 0);  // a reload puts a new, shown layer in place
  category->aboutToShow();
  EXPECT_EQ(menus.ProductMenu(3, 2)->actions()[0]->text(), "&Hide");
  // The command the entry names is the one that runs.
  menus.ProductMenu(3, 2)->actions()[0]->trigger();
  EXPECT_FALSE(Item(3, 2).Layer->Visible);
}

}  // namespace
}  // namespace sq
