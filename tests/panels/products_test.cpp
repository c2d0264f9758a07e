/*
 * Drives the products panel through mouse events and direct calls, against a host that records
 * what the panel asks for. A click on the product list reaches the host's LoadProduct, which fills
 * the global assembly state and runs the steps registered for that category; for category 0 these
 * download a file from a local server and build a shape layer. Finished downloads arrive through
 * the event loop, so tests pump events before they look at the layer. The host, the product steps,
 * the placefiles and the panel's button lists are global, so the fixture installs its host before
 * use and undoes its registrations after each test.
 */
#include "engine/frame.h"
#include "panels/products.h"

#include "engine/map_texture.h"
#include "engine/map_types.h"
#include "engine/render.h"
#include "engine/placefile.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "foundations/layer_settings.h"
#include "panels/loop_controls.h"
#include "panels/panel_application.h"
#include "panels/product_list.h"
#include "panels/radar_select.h"
#include "products/placefile_load.h"
#include "products/product_assembly.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QListWidget>
#include <QMenu>

#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace sq {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// The main window as the panel and product assembly see it: the whole catalogue, the local-radar
// entries, a weather map, and a record of loads, statuses and removed loop rows.
class TestHost : public TProductHost, public TProductPanelHost {
public:
  TestHost() {
    // The site list is global and outlives the host, so only the first host in the process fills
    // it.
    if (MapDataState.RadarSites.empty())
      InitRadarSites();
    for (int row = 0; row < ProductCategoryCount; ++row) {
      TWeatherProductCategory category;
      category.Caption = "Category " + std::to_string(row);
      for (int col = 0; col < ProductCategoryItemCounts[std::size_t(row)]; ++col) {
        TWeatherProductCategoryItem item;
        item.Caption = "Item " + std::to_string(row) + "/" + std::to_string(col);
        // Only category 0 is flagged for filtering, and that flag decides how many smoothing
        // buttons the panel creates.
        item.Filtering = row == 0;
        category.Items.push_back(std::move(item));
      }
      Catalogue.push_back(std::move(category));
    }
    // Each product gets an entry for each site up front, so the entry pointers handed out later
    // stay valid; nothing resizes these vectors afterwards.
    for (auto& product : Radar)
      product.resize(MapDataState.RadarSites.size());
    WeatherMap = &Map;
    // Occupies slot 0, so the first layer a test adds gets slot 1.
    Map.AddLayer(nullptr);  // the background's slot
  }
  // The global points at the Map member, so it is cleared before that member is destroyed.
  ~TestHost() override { WeatherMap = nullptr; }

  // Catalogue.
  TWeatherProductCategoryItem* CatalogueItem(int category, int item) override {
    // The range check comes first, so an index outside the catalogue gives null. The setting and
    // status methods below use the result unchecked and therefore need a valid category and item.
    return IsCatalogueProduct(category, item)
               ? &Catalogue[std::size_t(category)].Items[std::size_t(item)]
               : nullptr;
  }
  TWeatherProductCategory* Category(int row) override {
    return row >= 0 && row < ProductCategoryCount ? &Catalogue[std::size_t(row)] : nullptr;
  }
  // Indexed by product first and site second, the order the tests use on Radar directly; either
  // index out of range gives null.
  TWeatherProductCategoryItem* LocalRadarEntry(int product, int site) override {
    if (product < 0 || product >= int(Radar.size()) || site < 0 ||
        site >= int(MapDataState.RadarSites.size()))
      return nullptr;
    return &Radar[std::size_t(product)][std::size_t(site)];
  }
  int CurrentRadarSite() const override { return CurrentSite; }
  void LoadProduct(int category, int item, bool downloaded, bool visible) override {
    // Calls for data that has already arrived are left out, so Loads counts requests for a fresh
    // load only.
    if (!downloaded)
      Loads.push_back({category, item});
    // AssembleProduct takes no arguments, so the category, item and flags have to be in the global
    // state before it runs. The download step of the fixture reads them from there as well.
    ProductAssemblyState.ProductCategory = category;
    ProductAssemblyState.ProductItem = item;
    ProductAssemblyState.ProductDownloaded = downloaded;
    ProductAssemblyState.ProductVisible = visible;
    AssembleProduct();
  }
  std::string GetLayerSetting(int category, int item, const std::string& name) override {
    return sq::GetLayerSetting(CatalogueItem(category, item)->Settings, name);
  }
  void SetLayerSetting(int category, int item, const std::string& name,
                       const std::string& value) override {
    sq::SetLayerSetting(CatalogueItem(category, item)->Settings, name, value, false, 0);
  }
  std::string LayerFileText(int category, int item) override {
    return sq::LayerFileText({category, item}, CatalogueItem(category, item)->Settings);
  }

  // Status and progress repaint the panel's list, as the main window does.
  void SetItemStatus(int category, int item, const std::string& text) override {
    CatalogueItem(category, item)->Status = text;
    // Status holds just the latest text, while this list keeps the whole sequence so that a test
    // can check the first and last message of a download.
    Statuses[{category, item}].push_back(text);
    if (FrmMapProducts)
      FrmMapProducts->ProductList->update();
  }
  void SetItemProgress(bool busy, int position, int max, int category, int item) override {}
  int AddLayerToMap(const std::shared_ptr<TMapLayer>& layer) override {
    return Map.AddLayer(layer);
  }
  void UpdateItemButtons(int category, int item) override {
    if (FrmMapProducts)
      FrmMapProducts->UpdateItemButtons(category, item);
  }
  QMenu* ProductMenu(int category, int item) override {
    // One item at a time can have a menu. The starting values of -1 match no item, so tests that
    // set nothing run without one.
    return category == MenuCategory && item == MenuItem ? &Menu : nullptr;
  }
  void RecordCatalogueEvent(int category, int item) override { Events.push_back({category, item}); }
  // Passes the address of the layer's animation pointer on to the loop panel, which exists only in
  // the test that creates one.
  void RemoveAnimation(TMapLayerAnimation* const* reference) override {
    if (FrmMapLoopControls)
      FrmMapLoopControls->RemoveAnimation(reference);
  }

  std::vector<TWeatherProductCategory> Catalogue;
  std::array<std::vector<TWeatherProductCategoryItem>, 9> Radar;
  TWeatherMap Map;
  int CurrentSite = 0;
  std::vector<std::pair<int, int>> Loads, Events;
  std::map<std::pair<int, int>, std::vector<std::string>> Statuses;
  QMenu Menu;
  int MenuCategory = -1, MenuItem = -1;
};

class ProductsPanelTest : public ::testing::Test, sqtest::WithPanelApplication {
protected:
  ProductsPanelTest() {
    // Has to precede the clicks, since the assembly code reaches the host through this
    // registration.
    InstallProductHost(&host);
    // Every product of category 0 downloads one fixture file and builds a shape layer from it.
    RegisterProductBranch(
        0, -1,
        {[this](TWeatherProductCategoryItem&, TProductCall&) {
           // First step: fetches the file into the temporary directory under the category and item
           // that LoadProduct stored. The lambda captures the fixture, which is why the steps are
           // cleared in the destructor.
           DownloadFile(server.url("/products/radar.gif"), (dir / "product").string(), true,
                        ProductAssemblyState.ProductCategory, ProductAssemblyState.ProductItem,
                        ProductAssemblyState.ProductVisible, nullptr, false);
         },
         [](TWeatherProductCategoryItem& item, TProductCall& call) {
           // Second step, run when the file is there: creates the item's shape layer and then
           // presents it, in that order because presenting needs the layer.
           ProductLayer<TMapShapeLayer>(item, call);
           PresentProductLayer(item, call);
         }});
    // Clicks are sent to positions inside the list, so the panel is made tall and its groups are
    // opened to give the buttons room.
    panel.resize(272, 2000);
    for (auto& group : panel.ProductList->Groups)
      group.Collapsed = false;
    // The flags above were written directly instead of through SetCollapsed, so the image buttons
    // are placed again to match the opened groups.
    panel.PlaceButtons();
  }
  ~ProductsPanelTest() override {
    // Downloads stop first, while the host, server and folder they use still exist. They are
    // started again for the next test in the same process.
    ShutdownDownloads();
    RestartDownloads();
    ClearProductBranches();
    InstallProductHost(nullptr);
    PlacefileLoadState.Placefiles.clear();
  }

  QPoint ButtonCentre(int row, int col) const {
    return panel.ProductList->ButtonRect(row, col).center();
  }
  void ClickItem(int row, int col) { sqtest::Click(*panel.ProductList, ButtonCentre(row, col)); }
  TWeatherProductCategoryItem& Item(int row, int col) { return *host.CatalogueItem(row, col); }
  // Builds names such as "VC0R3" from prefix, row and column. The button has to exist, because the
  // result of findChild is used without a check.
  std::string ImageOf(const char* prefix, int row, int col) {
    const QString name = QString(prefix) + QString::number(row) + "R" + QString::number(col);
    return panel.ProductList->findChild<TItemImageButton*>(name)->Image();
  }

  sqtest::TempDir dir;
  sqtest::FixtureServer server;
  TestHost host;
  // Declared after the host it holds by reference, so it is built later and destroyed earlier.
  TFrmMapProducts panel{host, nullptr};
};

TEST_F(ProductsPanelTest, ClickOnAnUnloadedItemLoadsItAndTheStatusFollowsTheDownload) {
  ClickItem(0, 3);
  EXPECT_THAT(host.Loads, ElementsAre(std::pair(0, 3)));
  EXPECT_THAT(host.Events, ElementsAre(std::pair(0, 3)));
  // The download finishes on the event loop, so Busy can clear only while events are pumped.
  ASSERT_TRUE(sqtest::PumpUntil([&] { return !Item(0, 3).Busy; }));

  const auto& statuses = host.Statuses[{0, 3}];
  // The number of progress texts in between is left open; only the first and the last are fixed.
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(statuses.front(), "Downloading...");
  EXPECT_THAT(statuses.back(), StartsWith("Last Updated "));
  ASSERT_NE(Item(0, 3).Layer, nullptr);
  EXPECT_TRUE(panel.IsItemLoaded(0, 3));
  EXPECT_TRUE(panel.IsItemVisible(0, 3));
  EXPECT_EQ(ImageOf("VC", 0, 3), "visible.bmp");
  EXPECT_EQ(ImageOf("RC", 0, 3), "refresh.bmp");
  // The neighbour 0/2 was never loaded, so its refresh image has to stay grey.
  EXPECT_EQ(ImageOf("RC", 0, 2), "refresh_grayed.bmp");
}

TEST_F(ProductsPanelTest, SecondClickFadesTheLayerOutAndAThirdShowsItAgain) {
  // Gives item 0/1 a menu, so the test can follow its first entry as it switches between "&Hide"
  // and "&Show".
  host.MenuCategory = 0;
  host.MenuItem = 1;
  host.Menu.addAction("&Hide");
  ClickItem(0, 1);
  ASSERT_TRUE(sqtest::PumpUntil([&] { return !Item(0, 1).Busy; }));
  // The reference is used across the later clicks, which works because they switch the same layer
  // instead of replacing it.
  TMapLayer& layer = *Item(0, 1).Layer;
  ASSERT_EQ(layer.Fade, 1000);

  ClickItem(0, 1);
  EXPECT_FALSE(layer.Visible);
  // The fade has run from 1000 down to 0 by the time the click returns, so no pumping is needed
  // before this check.
  EXPECT_EQ(layer.Fade, 0);
  EXPECT_EQ(host.Menu.actions()[0]->text(), "&Show");
  EXPECT_EQ(ImageOf("VC", 0, 1), "invisible.bmp");
  EXPECT_THAT(host.Loads, ElementsAre(std::pair(0, 1)));  // no second load

  ClickItem(0, 1);
  EXPECT_TRUE(layer.Visible);
  EXPECT_EQ(layer.Fade, 1000);
  EXPECT_EQ(host.Menu.actions()[0]->text(), "&Hide");
  EXPECT_EQ(ImageOf("VC", 0, 1), "visible.bmp");
}

TEST_F(ProductsPanelTest, ButtonNamesGiveRowAndColumn) {
  // A name is two letters, the row, an R and the column. "RC3R12" has an R in its prefix as well,
  // so the first R in the name is not always the separator.
  for (const auto& [name, row, col] : std::vector<std::tuple<std::string, int, int>>{
           {"RC3R12", 3, 12}, {"UC12R0", 12, 0}, {"MC1R6", 1, 6}, {"VC10R3", 10, 3}}) {
    EXPECT_EQ(TFrmMapProducts::RowFromButtonName(name), row) << name;
    EXPECT_EQ(TFrmMapProducts::ColFromButtonName(name), col) << name;
  }
  // Each name is broken in the row or the column, and "RC3R" in the column alone. Adding the two
  // results calls both parsers, so it is enough that one of them throws.
  for (const std::string bad : {"RC", "RCxR1", "RC3R", "RC3Rx"})
    EXPECT_THROW(static_cast<void>(TFrmMapProducts::RowFromButtonName(bad) +
                                   TFrmMapProducts::ColFromButtonName(bad)),
                 EConvertError)
        << bad;
}

TEST_F(ProductsPanelTest, ImageButtonsFollowTheNameSchemeAndTheCatalogueFlags) {
  // There is one refresh and one visibility button for each of the 74 catalogue items; the other
  // kinds exist for some items only.
  EXPECT_EQ(MapProductsState.RefreshButtons.size(), 74u);
  EXPECT_EQ(MapProductsState.VisibilityButtons.size(), 74u);
  EXPECT_EQ(MapProductsState.RadarSiteButtons.size(), 7u);
  EXPECT_EQ(MapProductsState.SmoothingButtons.size(), 5u);  // the items flagged for filtering
  EXPECT_EQ(MapProductsState.ProbeButtons.size(), 5u);      // category 10 and item (2, 2)
  EXPECT_EQ(MapProductsState.SettingsButtons[7]->objectName(), "CB7");
  EXPECT_EQ(MapProductsState.RadarSiteButtons[2]->objectName(), "LC1R2");
  EXPECT_EQ(MapProductsState.WarningsListButton->objectName(), "TC2R2");
  EXPECT_EQ(MapProductsState.StormListButton->objectName(), "SC3R0");

  const QRect item = panel.ProductList->ButtonRect(4, 2);
  TItemImageButton* refresh = panel.ProductList->findChild<TItemImageButton*>("RC4R2");
  EXPECT_EQ(refresh->pos(), item.topLeft() + QPoint(11, 26));
  // Group 4 is closed and the buttons placed again: its own button disappears, while one in group
  // 5 stays shown.
  panel.ProductList->SetCollapsed(4, true);
  panel.PlaceButtons();
  EXPECT_TRUE(refresh->isHidden());
  EXPECT_FALSE(panel.ProductList->findChild<TItemImageButton*>("RC5R0")->isHidden());
}

// Black is the panel's transparent colour: the panel ends where its groups end, so the map
// shows below the last group, and it follows the groups as they open and close.
TEST_F(ProductsPanelTest, ImageButtonsSeeThroughTheirBitmapBackgroundExceptSmoothing) {
  const std::filesystem::path art = dir / "data/map_art/product_selector";
  for (const char* file : {"refresh/refresh_grayed.bmp", "smoothing/smoothing_off_up.bmp"}) {
    // A grey square with a single white pixel in the centre, so the corner at (0, 18) stands for
    // the background and (9, 9) for the drawing.
    QImage bitmap(19, 19, QImage::Format_RGB32);
    bitmap.fill(QColor(50, 50, 50));
    bitmap.setPixelColor(9, 9, Qt::white);
    std::filesystem::create_directories((art / file).parent_path());
    ASSERT_TRUE(bitmap.save(QString::fromStdString((art / file).string()), "BMP"));
  }
  // The variable is changed only around the two image updates and then put back, because later
  // tests in the process read the same environment. An empty value is restored as unset.
  const QByteArray home = qgetenv("STORMQUILL_HOME");
  qputenv("STORMQUILL_HOME", dir.path().string().c_str());
  panel.UpdateRefreshButtonImage(0, 0);
  panel.UpdateSmoothingButtonImage(0, 0);
  home.isEmpty() ? qunsetenv("STORMQUILL_HOME") : qputenv("STORMQUILL_HOME", home);

  const auto alpha = [](const TItemImageButton& Button, int X, int Y) {
    return Button.pixmap().toImage().pixelColor(X, Y).alpha();
  };
  const auto* refresh = panel.ProductList->findChild<TItemImageButton*>("RC0R0");
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(alpha(*refresh, 0, 18), 0);
  EXPECT_EQ(alpha(*refresh, 9, 9), 255);
  const TItemImageButton* smoothing = MapProductsState.SmoothingButtons.front();
  // Makes sure the first smoothing button belongs to item 0/0, the one whose image was updated
  // above.
  ASSERT_EQ(std::make_pair(smoothing->Row, smoothing->Col), std::make_pair(0, 0));
  EXPECT_EQ(alpha(*smoothing, 0, 18), 255);
}

TEST_F(ProductsPanelTest, PanelEndsWhereItsGroupsEnd) {
  panel.resize(272, 600);
  panel.show();  // a hidden panel gets its resize only when shown
  // The height the panel shows: its mask's, or all of it without a mask.
  const auto shownHeight = [this] {
    // An empty mask means that nothing is cut off, so the full height counts as shown.
    return panel.mask().isEmpty() ? panel.height() : panel.mask().boundingRect().height();
  };
  for (int group = 0; group < int(panel.ProductList->Groups.size()); ++group)
    panel.ProductList->SetCollapsed(group, true);
  const int collapsed = panel.ProductList->ContentHeight();
  // The closed groups have to leave free space below them, or the mask check that follows would
  // prove nothing.
  ASSERT_LT(collapsed, 600);
  EXPECT_EQ(panel.mask().boundingRect(), QRect(0, 0, 272, collapsed));
  panel.ProductList->SetCollapsed(0, false);
  EXPECT_EQ(shownHeight(), std::min(600, panel.ProductList->ContentHeight()));
  panel.ProductList->SetCollapsed(2, false);
  panel.ProductList->SetCollapsed(3, false);
  // With groups 0, 2 and 3 open the content is taller than the panel, so the shown height stops at
  // 600.
  EXPECT_EQ(shownHeight(), 600) << "groups beyond the panel";
}

TEST_F(ProductsPanelTest, HoverCounterReachesFullBlueIn18PaintsAndFallsBackIn29) {
  sqtest::SendMouse(*panel.ProductList, QEvent::MouseMove, ButtonCentre(3, 1), Qt::NoButton);
  const auto counter = [] {
    for (const TFadeCounter& fade : MapProductsState.FadeCounters)
      if (fade.Row == 3 && fade.Col == 1)
        return fade.Counter;
    // No counter for item 3/1 gives -1, which equals neither 0 nor 1000, so a missing counter
    // fails the last step of either loop.
    return -1;
  };
  for (int paint = 1; paint <= 18; ++paint) {
    panel.StepFadeCounters();
    // Compares two conditions, so the test fails if 1000 is reached before the 18th step as well
    // as after it. Calling the step by hand keeps timers out of the count.
    EXPECT_EQ(counter() == 1000, paint == 18) << paint;
  }
  // The pointer moves outside the list and a Leave event follows, so the item is no longer hot and
  // its counter can fall.
  sqtest::SendMouse(*panel.ProductList, QEvent::MouseMove, QPoint(-5, -5), Qt::NoButton);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(panel.ProductList, &leave);
  for (int paint = 1; paint <= 29; ++paint) {
    panel.StepFadeCounters();
    EXPECT_EQ(counter() == 0, paint == 29) << paint;
  }
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* Event) override {
    // The comparison adds 1 for a paint and 0 for other events. Returning false lets the event go
    // on to the panel, which still paints normally.
    Paints += Event->type() == QEvent::Paint;
    return false;
  }
};

TEST_F(ProductsPanelTest, PanelAtRestStopsPainting) {
  panel.show();
  PaintCounter counter;
  panel.installEventFilter(&counter);
  ASSERT_TRUE(sqtest::PumpUntil([&] { return counter.Paints > 0; })) << "the panel never painted";
  const auto pumpFor = [](int Milliseconds) {
    // Runs the event loop for a fixed time on a clock that does not jump, so a repaint asked for
    // by a timer would get its chance.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    while (std::chrono::steady_clock::now() < end)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
  };
  // Lets the paints caused by showing the window run out before the count restarts; the longer
  // wait that follows then has to see none.
  pumpFor(200);
  counter.Paints = 0;
  pumpFor(1200);
  EXPECT_EQ(counter.Paints, 0) << "nothing is hot or fading, yet the panel keeps painting";
  panel.removeEventFilter(&counter);
}

TEST_F(ProductsPanelTest, SavedLayerFileHasTheHeaderAndTheSettingsText) {
  AddLayerSetting(Item(3, 2).Settings, 0, "zIndex", "5");
  AddLayerSetting(Item(3, 2).Settings, 1, "Outlook Period", "Day 1");
  const std::string file = (dir / "outlook.wlayer").string();
  // The old file is longer than the new text, so any bytes left over from it would break the exact
  // comparison below.
  std::ofstream(file) << "older contents that are longer than the new ones";
  panel.WriteLayerFile(3, 2, file);
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The header carries category 3 and item 2, then each setting follows as index, name and value.
  // Lines are separated by \r\n, with none after the last.
  EXPECT_EQ(bytes.str(), "-W-3-2\r\n0|zIndex|5\r\n1|Outlook Period|Day 1");
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
  EXPECT_THROW(panel.WriteLayerFile(3, 2, (dir / "missing" / "x.wlayer").string()), EInOutError);
}

TEST_F(ProductsPanelTest, LocalRadarClickUnloadsTheSiteOtherProductsAndLoadsForTheCurrentSite) {
  // The load step does nothing, so a click on category 1 is recorded in Loads but starts no
  // download.
  RegisterProductBranch(1, -1, {[](TWeatherProductCategoryItem&, TProductCall&) {}, {}});
  for (int col = 0; col < 7; ++col)
    AddLayerSetting(Item(1, col).Settings, 0, "tagIdx", "0");
  host.CurrentSite = 5;
  host.Radar[2][5].Layer = std::make_shared<TMapShapeLayer>();
  // Slot 0 is taken by the background, so this layer gets slot 1, the one checked after the click.
  host.Radar[2][5].MapSlot = host.Map.AddLayer(host.Radar[2][5].Layer);
  host.Radar[2][7].Layer = std::make_shared<TMapShapeLayer>();  // another site keeps its layer

  ClickItem(1, 4);
  EXPECT_EQ(host.Radar[2][5].Layer, nullptr);
  EXPECT_EQ(host.Map.Layer(1).get(), nullptr);
  EXPECT_NE(host.Radar[2][7].Layer, nullptr);
  EXPECT_EQ(host.GetLayerSetting(1, 4, "tagIdx"), "5");
  const std::string& id = MapDataState.RadarSites[5].SiteId;
  // The caption is the site id without its first character plus the catalogue caption: an id of
  // KABC would give "ABC Item 1/4".
  EXPECT_EQ(host.Radar[4][5].Caption, id.substr(1) + " Item 1/4");
  EXPECT_THAT(host.Loads, ElementsAre(std::pair(1, 4)));
}

TEST_F(ProductsPanelTest, PlacefileGroupIsAddedNumberedFromZeroAndDeletedWhenEmpty) {
  PlacefileLoadState.Placefiles.push_back(std::make_shared<TMapPlacefileLayer>("first.txt"));
  // The empty entry has to be skipped in the numbering: the second file sits at position 2 of the
  // vector but gets button index 1.
  PlacefileLoadState.Placefiles.push_back(nullptr);
  PlacefileLoadState.Placefiles.push_back(std::make_shared<TMapPlacefileLayer>("second.txt"));
  PlacefileLoadState.Placefiles.back()->Title = "Second";
  panel.RebuildPlacefileCategory();
  // A reference, so it also shows the groups after the second rebuild at the end.
  const auto& groups = panel.ProductList->Groups;
  ASSERT_EQ(groups.size(), 13u);
  EXPECT_EQ(groups.back().Caption, "Placefiles");
  ASSERT_EQ(groups.back().Buttons.size(), 2u);
  EXPECT_EQ(groups.back().Buttons[0].Caption, "first.txt");
  EXPECT_EQ(groups.back().Buttons[1].Index, 1);
  EXPECT_EQ(groups.back().Buttons[1].Caption, "Second");
  // The 74 catalogue items plus the two placefile buttons.
  EXPECT_EQ(MapProductsState.FadeCounters.size(), 76u);

  // A forced click beyond the placefiles records the event and changes nothing.
  MapProductsState.ForcedProductRow = 12;
  MapProductsState.ForcedProductCol = 2;
  // The forced row and column replace the -1 arguments. Row 12 is the placefile group and its
  // columns are 0 and 1, so column 2 lies just past the end.
  panel.ProductListButtonClicked(-1, -1);
  MapProductsState.ForcedProductRow = MapProductsState.ForcedProductCol = -1;
  EXPECT_THAT(host.Events, ElementsAre(std::pair(12, 2)));

  PlacefileLoadState.Placefiles.clear();
  panel.RebuildPlacefileCategory();
  EXPECT_EQ(groups.size(), 12u);
  EXPECT_EQ(MapProductsState.FadeCounters.size(), 74u);
}

// Clearing an animated layer drops its loop row, and a loop that followed it is unlinked before
// the animation is freed.
TEST_F(ProductsPanelTest, ClearingTheMasterLoopLayerLeavesNoLinkToItsAnimation) {
  QWidget panel3;
  // Both this box and the loop panel are children of panel3 and declared after it, so they are
  // destroyed first and panel3 does not delete them a second time.
  QWidget scrollBox(&panel3);
  scrollBox.resize(600, 200);
  TFrmMapLoopControls loops(&panel3, &scrollBox, nullptr);
  for (int col : {0, 1}) {
    auto layer = std::make_shared<TMapAnimatedRasterLayer>();
    layer->SetAnimation(std::make_unique<TMapLayerAnimation>(5, "Loop " + std::to_string(col)));
    // The slot is taken while the local pointer still holds the layer; the next line moves it into
    // the item.
    Item(9, col).MapSlot = host.Map.AddLayer(layer);
    Item(9, col).Layer = std::move(layer);
  }
  auto& master = dynamic_cast<TMapAnimatedRasterLayer&>(*Item(9, 0).Layer);
  auto& follower = dynamic_cast<TMapAnimatedRasterLayer&>(*Item(9, 1).Layer);
  // A row is identified by the address of the layer's animation pointer, and RemoveAnimation looks
  // for that same address.
  loops.AddAnimation(&master.Animation);
  loops.AddAnimation(&follower.Animation);
  TLoopRow& second = const_cast<TLoopRow&>(loops.Rows()[1]);
  // setChecked does not emit the clicked signal, so the handler is called by hand with the box
  // already in its new state.
  second.Link->setChecked(true);
  loops.LinkBoxClick(second);
  ASSERT_EQ(follower.Animation->LinkedMaster(), master.Animation);

  const int masterSlot = Item(9, 0).MapSlot;
  // The item and the map slot both let go of the layer here, so the master reference must not be
  // used after this line.
  panel.ClearLayer(9, 0);
  EXPECT_EQ(Item(9, 0).Layer, nullptr);
  EXPECT_EQ(host.Map.Layer(masterSlot).get(), nullptr);
  ASSERT_EQ(loops.Rows().size(), 1u);
  EXPECT_EQ(loops.Rows()[0].Reference, &follower.Animation);
  EXPECT_EQ(follower.Animation->LinkedMaster(), nullptr);
  follower.Animation->Start();
  // Asking for a frame would follow a remaining link to the freed master, so a usable result shows
  // that the follower runs on its own.
  EXPECT_GE(GetAnimationFrame(*follower.Animation, 1), 0.0);
}

TEST_F(ProductsPanelTest, RadarChooserListsActiveSitesOnceAndAppliesADoubleClickedSite) {
  RegisterProductBranch(1, -1, {[](TWeatherProductCategoryItem&, TProductCall&) {}, {}});
  AddLayerSetting(Item(1, 3).Settings, 0, "tagIdx", "0");
  panel.ShowRadarSelector(10, 10, 3);
  ASSERT_NE(FrmMapRadarSelector, nullptr);
  EXPECT_EQ(FrmMapRadarSelector->ListBox2->count(), int(MapDataState.RadarSites.size()));
  EXPECT_EQ(FrmMapRadarSelector->ListBox3->count(), 0);
  EXPECT_EQ(FrmMapRadarSelector->width(), 367);

  // Three layers on two sites: site 40 is active under products 1 and 4 but has to be listed once.
  host.Radar[1][40].Layer = std::make_shared<TMapShapeLayer>();
  host.Radar[0][90].Layer = std::make_shared<TMapShapeLayer>();
  host.Radar[4][40].Layer = std::make_shared<TMapShapeLayer>();
  FrmMapRadarSelector->UpdateLists();
  ASSERT_EQ(FrmMapRadarSelector->ListBox3->count(), 2);
  const auto line = [](int site) {
    return QString::fromStdString(MapDataState.RadarSites[std::size_t(site)].SiteId + " - " +
                                  MapDataState.RadarSites[std::size_t(site)].Place);
  };
  // Site 90 comes first because its layer belongs to product 0, while site 40 first appears under
  // product 1. Sorting by site would give the opposite order.
  EXPECT_EQ(FrmMapRadarSelector->ListBox3->item(0)->text(), line(90));
  EXPECT_EQ(FrmMapRadarSelector->ListBox3->item(1)->text(), line(40));
  // The window grows from 367 to 551 once there are active sites to list.
  EXPECT_EQ(FrmMapRadarSelector->width(), 551);

  // The full list holds the sites in their own order, so row 12 is site 12.
  FrmMapRadarSelector->ListBox2->setCurrentRow(12);
  FrmMapRadarSelector->ListDoubleClicked(*FrmMapRadarSelector->ListBox2);
  EXPECT_EQ(FrmMapRadarSelector->ChosenSite, 12);
  EXPECT_EQ(host.GetLayerSetting(1, 3, "tagIdx"), "12");
  EXPECT_EQ(host.Radar[3][12].Caption, MapDataState.RadarSites[12].SiteId.substr(1) + " Item 1/3");
  EXPECT_THAT(host.Loads, ElementsAre(std::pair(1, 3)));
  EXPECT_TRUE(FrmMapRadarSelector->isHidden());
}

TEST_F(ProductsPanelTest, OptionMenusWriteTheirSettingAndApplyIt) {
  AddLayerSetting(Item(6, 8).Settings, 5, "Models, Late Models, or Ensembles", "0");
  AddLayerSetting(Item(8, 1).Settings, 0, "visIdx", "0");
  int applied = 0;
  // Counts how often a chosen option is applied; two triggered actions have to give exactly 2.
  Item(6, 8).SettingsProc = [&] { ++applied; };
  Item(8, 1).SettingsProc = [&] { ++applied; };

  panel.InvestMenu->actions()[2]->trigger();
  EXPECT_EQ(host.GetLayerSetting(6, 8, "Models, Late Models, or Ensembles"), "2");
  EXPECT_TRUE(panel.InvestMenu->actions()[2]->isChecked());
  EXPECT_FALSE(panel.InvestMenu->actions()[0]->isChecked());
  EXPECT_TRUE(panel.ForecastModel->actions()[0]->isChecked());

  const QList<QAction*> fields = panel.METARMenu2->actions();
  ASSERT_EQ(fields.size(), 12);  // "Set Range...", a separator, ten fields
  EXPECT_EQ(fields[0]->text(), "Set Range...");
  // The 2 skips "Set Range..." and the separator, so field 7 is action 9 and the stored value is
  // 7.
  fields[2 + 7]->trigger();
  EXPECT_EQ(host.GetLayerSetting(8, 1, "visIdx"), "7");
  EXPECT_EQ(fields[9]->text(), "Observed Weather");
  EXPECT_EQ(applied, 2);
}

TEST_F(ProductsPanelTest, RefreshHidesTheLayerWithAFadeUnlessTheItemUpdatesSilently) {
  RegisterProductBranch(4, -1, {[](TWeatherProductCategoryItem&, TProductCall&) {}, {}});
  for (const bool silent : {false, true}) {
    TWeatherProductCategoryItem& item = Item(4, silent ? 1 : 0);
    item.SilentUpdate = silent;
    item.Layer = std::make_shared<TMapShapeLayer>();
    item.Layer->Visible = true;
    item.Layer->Fade = 1000;
    panel.RefreshLayer(4, silent ? 1 : 0);
    EXPECT_FALSE(item.Layer->Visible) << silent;
    // Both items end up hidden, but the silent one skips the fade and keeps its 1000.
    EXPECT_EQ(item.Layer->Fade, silent ? 1000 : 0) << silent;
    // The render lock has to be released again when RefreshLayer returns.
    EXPECT_FALSE(FrameState.RenderLock) << silent;
  }
  EXPECT_THAT(host.Loads, ElementsAre(std::pair(4, 0), std::pair(4, 1)));
  // Item 4/2 has no layer, so the number of loads stays at 2.
  panel.RefreshLayer(4, 2);  // nothing loaded: left alone
  EXPECT_EQ(host.Loads.size(), 2u);
}

TEST_F(ProductsPanelTest, ClearingALocalRadarClearsEveryProductOfTheCurrentSiteOnly) {
  host.CurrentSite = 3;
  for (int product : {0, 2, 6}) {
    host.Radar[std::size_t(product)][3].Layer = std::make_shared<TMapShapeLayer>();
    host.Radar[std::size_t(product)][3].Status = "Last Updated";
  }
  host.Radar[2][4].Layer = std::make_shared<TMapShapeLayer>();
  // Product 2 is named, yet the layers of products 0 and 6 at site 3 have to go too. The same
  // product at site 4 keeps its layer.
  panel.ClearLayer(1, 2);
  for (int product : {0, 2, 6}) {
    EXPECT_EQ(host.Radar[std::size_t(product)][3].Layer, nullptr) << product;
    EXPECT_EQ(host.Radar[std::size_t(product)][3].Status, "") << product;
  }
  EXPECT_NE(host.Radar[2][4].Layer, nullptr);
}

TEST_F(ProductsPanelTest, ClearLayerClearsTheStatusOnlyOfAnItemThatHasALayer) {
  Item(4, 0).Status = "Downloading...";
  Item(4, 1).Status = "Last Updated";
  Item(4, 1).Layer = std::make_shared<TMapShapeLayer>();
  panel.ClearLayer(4, 0);
  panel.ClearLayer(4, 1);
  // Without a layer there is nothing to clear, so the text of a download that is still running
  // stays on the item.
  EXPECT_EQ(Item(4, 0).Status, "Downloading...");
  EXPECT_EQ(Item(4, 1).Status, "");
  EXPECT_EQ(Item(4, 1).Layer, nullptr);
}

// Near the screen's bottom the chooser moves up to end at the main window's client bottom.
TEST_F(ProductsPanelTest, RadarChooserPassingTheScreenBottomEndsAtTheMainWindowBottom) {
  QWidget mainWindow;
  mainWindow.resize(800, 500);
  const Qt::WindowFlags flags = panel.windowFlags();
  // Passing the old flags keeps the panel a window of the same kind while giving it a parent whose
  // height the chooser can use.
  panel.setParent(&mainWindow, flags);
  panel.ShowRadarSelector(10, 40, 3);
  EXPECT_EQ(FrmMapRadarSelector->pos(), QPoint(10, 40));
  const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
  // Starting 20 pixels above the screen's bottom, the chooser cannot fit, so its top moves to 500
  // minus its height.
  panel.ShowRadarSelector(10, screenHeight - 20, 3);
  EXPECT_EQ(FrmMapRadarSelector->pos(), QPoint(10, 500 - FrmMapRadarSelector->height()));
  FrmMapRadarSelector->hide();
  // A parent deletes its children, and the panel is a member of the fixture, so it is detached
  // before mainWindow goes out of scope.
  panel.setParent(nullptr, flags);
}

}  // namespace
}  // namespace sq
