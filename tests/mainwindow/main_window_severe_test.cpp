// The severe weather products in the real main window: loaded from the layer selector, their
// option dialogs opened from the selector's options button, the storm attribute list from the
// text-list button, and the storm report popup from a click on a report.

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QDockWidget>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "engine/camera_flights.h"
#include "engine/frame.h"
#include "engine/hit_tests.h"
#include "engine/map_overlays.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "foundations/conversions.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "mainwindow/map_clicks.h"
#include "mainwindow/map_interaction.h"
#include "models/pointer_position.h"
#include "models/product_catalogue.h"
#include "mainwindow/program_run.h"
#include "panels/cv_select.h"
#include "panels/map_controls.h"
#include "panels/lsr_settings.h"
#include "panels/products.h"
#include "panels/sr_info.h"
#include "panels/sr_select.h"
#include "panels/storm_list.h"
#include "panels/string_display.h"
#include "products/alert_feed.h"
#include "products/feed_times.h"
#include "products/severe_products.h"
#include "products/warning_products.h"
#include "products/storm_cells.h"
#include "products/warning_products.h"
#include "support/storm_attribute_files.h"
#include "support/temp_dir.h"

namespace sq {
namespace {

using sqtest::WaitFor;

class MainWindowSevereTest : public sqtest::MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    MapOverlayState.ShowCityLabels = false;
  }

  static bool Loaded(const TWeatherProductCategoryItem& entry) {
    return entry.Layer && entry.Status.starts_with("Last Updated ");
  }

  // Centres the view on the place at the scale and draws a frame.
  static QImage FrameAt(double longitude, double latitude, double scale) {
    return sqtest::ProgramRun::FrameAt(longitude, latitude, scale);
  }

  // Serves the storm attribute shapefile of the cells (its table's rows) and loads it from the
  // layer selector.
  void LoadStormCells(const std::vector<std::string>& Rows) const {
    const sqtest::TempDir work;
    const auto made = sqtest::WriteStormAttributeFiles(work.path(), Rows);
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    for (const char* extension : {".shp", ".shx", ".dbf"})
      Serve(std::string("gis/data/gis/shape/4326/us/current_nexattr") + extension,
            sqtest::ReadWholeFile(work / (std::string("sa") + extension)));
    FrmMapProducts->ProductListButtonClicked(3, 0);  // Storm Attributes
    const TWeatherProductCategoryItem& item = *CatalogueItem(3, 0);
    ASSERT_TRUE(WaitFor([&item] { return Loaded(item); })) << item.Status;
    ASSERT_EQ(StormCellsState.StormAttributes.size(), Rows.size());
  }

  struct TAlert {
    std::string Id, Event, Fips;
  };
  // Serves an alert feed of one advisory per county and loads the county advisories from the
  // layer selector.
  void LoadCountyAdvisories(const std::vector<TAlert>& Alerts) const {
    std::string feed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\" "
        "xmlns:cap=\"urn:oasis:names:tc:emergency:cap:1.1\">\n";
    for (const TAlert& a : Alerts)
      feed += "<entry>\n<id>https://alerts.weather.gov/cap/wwacapget.php?x=" + a.Id + "</id>\n" +
              "<summary>" + a.Event + ".</summary>\n<cap:event>" + a.Event + "</cap:event>\n" +
              "<cap:effective>2026-12-15T16:00:00-06:00</cap:effective>\n" +
              "<cap:expires>2026-12-15T17:00:00-06:00</cap:expires>\n" + "<cap:areaDesc>" + a.Id +
              "</cap:areaDesc>\n<cap:geocode>\n<valueName>FIPS6</valueName>\n" + "<value>" +
              a.Fips + "</value>\n</cap:geocode>\n</entry>\n";
    Serve("alerts/cap/us.php", feed + "</feed>\n");
    const TWeatherProductCategoryItem& item = *CatalogueItem(2, 2);
    FrmMapProducts->ProductListButtonClicked(2, 2);
    ASSERT_TRUE(WaitFor([&item] { return Loaded(item); })) << item.Status;
    ASSERT_EQ(WarningProductsState.CountyAdvisories.size(), Alerts.size());
  }

  // Opens the advisory list with the layer selector's list button; null when it does not show.
  QTreeWidget* OpenAdvisoryList() const {
    TItemImageButton* button = MapProductsState.WarningsListButton;
    if (!button)
      return nullptr;
    button->OnRelease(*button);
    auto* list = window->findChild<QTreeWidget*>("ListAdv");
    return list && WaitFor([list] { return list->isVisible(); }) ? list : nullptr;
  }

  // Releases the item's options button on the layer selector, as a click does.
  static void ClickOptions(int row, int col) {
    for (TItemImageButton* button : FrmMapProducts->findChildren<TItemImageButton*>())
      if (button->objectName().startsWith("SB") && button->Row == row && button->Col == col &&
          button->OnRelease) {
        button->OnRelease(*button);
        return;
      }
    ADD_FAILURE() << "no options button for " << row << ", " << col;
  }
};

TEST_F(MainWindowSevereTest, StormReportsFromTheSelectorDrawAndOpenTheirPopupAndOptions) {
  Serve("spc/climo/reports/last3hours.csv",
        "Time,F_Scale,Location,County,State,Lat,Lon,Comments\r\n1830,EF2,Here,A,OK,36.00,-97.00,"
        "Barn down, trees down\r\n");
  FrmMapProducts->ProductListButtonClicked(3, 1);  // SPC Storm Reports
  const TWeatherProductCategoryItem& item = *CatalogueItem(3, 1);
  ASSERT_TRUE(WaitFor([&item] { return Loaded(item); })) << item.Status;
  ASSERT_EQ(SevereProductsState.StormReports.size(), 1u);

  const QImage frame = FrameAt(-97, 36, 0.5);
  // The triangle's tip is the report's place at the frame's centre; the triangle stands above.
  const int x = frame.width() / 2, y = frame.height() / 2;
  EXPECT_EQ(frame.pixel(x, y - 6), qRgb(255, 0, 0));

  FrameState.CursorPos = {x, y - 6};
  EXPECT_EQ(InteractionHost().StormReportUnderCursor(), 0);
  InteractionHost().ShowStormReportPopup(0);
  ASSERT_NE(FrmMapSrInfo, nullptr);
  EXPECT_TRUE(FrmMapSrInfo->isVisible());
  EXPECT_EQ(FrmMapSrInfo->srtype->text(), "Tornado Report");
  EXPECT_EQ(FrmMapSrInfo->srtext->text(), "Barn down") << "a comment ends at its first comma";
  const QPointF inside(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, inside, FrmMapSrInfo->Panel1->mapToGlobal(inside),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(FrmMapSrInfo->Panel1, &press);
  EXPECT_TRUE(FrmMapSrInfo->Panel1->styleSheet().contains("#010000")) << "pressed: nearly black";
  QMouseEvent release(QEvent::MouseButtonRelease, inside, FrmMapSrInfo->Panel1->mapToGlobal(inside),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(FrmMapSrInfo->Panel1, &release);
  EXPECT_FALSE(FrmMapSrInfo->isVisible()) << "\"Close\" closes the popup";
  InteractionHost().ShowStormReportPopup(0);
  InteractionHost().CloseMapPopups();
  EXPECT_FALSE(FrmMapSrInfo->isVisible()) << "the next press on the map closes it";

  ClickOptions(3, 1);
  ASSERT_NE(FrmMapProductsSr, nullptr);
  EXPECT_TRUE(FrmMapProductsSr->isVisible());
  EXPECT_EQ(FrmMapProductsSr->windowTitle(), "Storm Reports Selector");
  FrmMapProductsSr->Done();
  ClickOptions(3, 2);
  ASSERT_NE(FrmMapProductsCv, nullptr);
  EXPECT_EQ(FrmMapProductsCv->windowTitle(), "Convective Outlook Options");
  FrmMapProductsCv->Done();
  ClickOptions(3, 4);
  ASSERT_NE(FrmMapProductsLSR, nullptr);
  EXPECT_EQ(FrmMapProductsLSR->windowTitle(), "Local Storm Report Options");
  FrmMapProductsLSR->close();
}

// A click on the map opens the report whose marker box holds the pointer: the box reaches Size
// + 1 pixels right and Size - 1 left of the report's place, 2 Size + 3 above it and 3 below; a
// report of a kind the settings hide is not found.
TEST_F(MainWindowSevereTest, AClickOpensTheReportOnlyInsideItsMarkerBoxAndOnlyWhileItsKindShows) {
  Serve("spc/climo/reports/last3hours.csv",
        "Time,F_Scale,Location,County,State,Lat,Lon,Comments\r\n1830,EF2,Here,A,OK,36.00,-97.00,"
        "Barn down\r\n");
  FrmMapProducts->ProductListButtonClicked(3, 1);  // SPC Storm Reports
  TWeatherProductCategoryItem& item = *CatalogueItem(3, 1);
  ASSERT_TRUE(WaitFor([&item] { return Loaded(item); })) << item.Status;
  SetLayerSetting(item.Settings, "Size", "8", false, 0);
  const QImage frame = FrameAt(-97, 36, 0.5);
  const int x = frame.width() / 2, y = frame.height() / 2;
  EXPECT_EQ(frame.pixel(x, y - 6), qRgb(255, 0, 0)) << "the marker stands above the place";

  const auto opensAt = [this](int X, int Y) {
    if (FrmMapSrInfo)
      FrmMapSrInfo->hide();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      const QPointF at(X, Y);
      QMouseEvent event(type, at, window->MapWindow->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(window->MapWindow, &event);
    }
    return FrmMapSrInfo && FrmMapSrInfo->isVisible();
  };
  EXPECT_TRUE(opensAt(x, y));
  EXPECT_TRUE(opensAt(x, y + 3));
  EXPECT_FALSE(opensAt(x, y + 4));
  EXPECT_TRUE(opensAt(x, y - 19));
  EXPECT_FALSE(opensAt(x, y - 20));
  EXPECT_TRUE(opensAt(x - 7, y));
  EXPECT_FALSE(opensAt(x - 8, y));
  EXPECT_TRUE(opensAt(x + 9, y));
  EXPECT_FALSE(opensAt(x + 10, y));

  SetLayerSetting(item.Settings, "Show Tornado", "False", false, 0);
  EXPECT_FALSE(opensAt(x, y)) << "tornado reports are hidden";
  SetLayerSetting(item.Settings, "Show Tornado", "True", false, 0);
  item.Layer->Visible = false;
  EXPECT_FALSE(opensAt(x, y)) << "the layer is hidden";
}

// An options dialog destroyed by any path leaves no pointer behind: the options button opens a
// new one in its place.
TEST_F(MainWindowSevereTest, AnOptionsDialogThatWasDestroyedOpensAnew) {
  struct Case {
    int Item;
    std::function<QWidget*()> Dialog;
    const char* Title;
  };
  const Case cases[] = {
      {1, [] { return FrmMapProductsSr.data(); }, "Storm Reports Selector"},
      {2, [] { return FrmMapProductsCv.data(); }, "Convective Outlook Options"},
      {4, [] { return FrmMapProductsLSR.data(); }, "Local Storm Report Options"},
  };
  for (const Case& c : cases) {
    ClickOptions(3, c.Item);
    ASSERT_NE(c.Dialog(), nullptr) << c.Title;
    delete c.Dialog();
    EXPECT_EQ(c.Dialog(), nullptr) << c.Title;
    ClickOptions(3, c.Item);
    ASSERT_NE(c.Dialog(), nullptr) << c.Title;
    EXPECT_TRUE(c.Dialog()->isVisible()) << c.Title;
    EXPECT_EQ(c.Dialog()->windowTitle(), c.Title);
    c.Dialog()->close();
  }
}

// The cells that the selector loads move on between refreshes: each tick of the storm cell timer
// carries every marker along its cell's motion for the time that passed. The pointer finds a cell
// by its marker's place whether or not the layer is shown.
TEST_F(MainWindowSevereTest, StormCellsMoveWithTheTimerAndAreFoundUnderThePointerAlsoWhileHidden) {
  LoadStormCells({"Q0,TLX,a,b,NONE,NONE,30,50,1.25,40,55,12.5,35,270,52.1,\"POINT (-97 36)\"",
                  "R1,TLX,a,b,NONE,NONE,0,0,0.75,10,30,5,20,NEW,0,\"POINT (-95 34)\""});
  if (HasFatalFailure())
    return;
  const TWeatherProductCategoryItem& item = *CatalogueItem(3, 0);
  EXPECT_TRUE(window->saUpdate->Enabled());
  EXPECT_EQ(window->saUpdate->Interval(), 14000);

  // Half an hour passes: the first cell (from the west at 60 mph) goes 30 miles east, the new
  // cell stays.
  const TMapPoint moving = StormCellsState.StormAttributes[0].MapPosition,
                  still = StormCellsState.StormAttributes[1].MapPosition;
  for (TStormAttribute& cell : StormCellsState.StormAttributes)
    cell.MovedAt -= 0.5 / 24;
  window->saUpdateTimer();

  const TMapPoint geo = MapPointToGeo(StormCellsState.StormAttributes[0].MapPosition, false);
  EXPECT_NEAR(geo.Y, 36, 0.01);
  EXPECT_NEAR(GreatCircleDistance(MapPointToGeo(moving, false), geo, StatuteMilesRadius), 30, 0.1);
  EXPECT_GT(geo.X, -97);
  EXPECT_EQ(StormCellsState.StormAttributes[1].MapPosition.X, still.X);
  EXPECT_EQ(StormCellsState.StormAttributes[1].MapPosition.Y, still.Y);
  const auto& objects = static_cast<const TMapShapeLayer&>(*item.Layer).Objects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0][0].Points[0].X, StormCellsState.StormAttributes[0].MapPosition.X);
  EXPECT_EQ(objects[0][0].Points[0].Y, StormCellsState.StormAttributes[0].MapPosition.Y);

  // The marker is drawn at its new place, and no longer at the old one.
  const auto markerAt = [](const TMapPoint& At) {
    const TMapPoint place = MapPointToGeo(At, false);
    const QImage frame = FrameAt(place.X, place.Y, 0.05);
    return frame.pixel(frame.width() / 2, frame.height() / 2) == qRgb(255, 255, 255);
  };
  EXPECT_TRUE(markerAt(StormCellsState.StormAttributes[0].MapPosition));
  EXPECT_FALSE(markerAt(moving));

  const QImage frame = FrameAt(MapPointToGeo(still, false).X, MapPointToGeo(still, false).Y, 0.05);
  const int x = frame.width() / 2, y = frame.height() / 2;
  for (const bool shown : {true, false}) {
    item.Layer->Visible = shown;
    FrameState.CursorPos = {x + 3, y - 3};
    EXPECT_EQ(InteractionHost().StormCellUnderCursor(), 1) << "shown " << shown;
    FrameState.CursorPos = {x + 12, y};
    EXPECT_EQ(InteractionHost().StormCellUnderCursor(), -1) << "shown " << shown;
  }
  item.Layer->Visible = true;
  FrmMapProducts->ProductListButtonClicked(3, 0);
  StormCellsState.StormAttributes.clear();
}

// A click on a cell pins it: its marker stays red when the pointer leaves it, while a cell that
// is only hovered turns white again.
TEST_F(MainWindowSevereTest, APinnedStormCellStaysRedWhenThePointerLeavesIt) {
  ASSERT_NE(window->MapWindow, nullptr);
  LoadStormCells({"P0,TLX,a,b,NONE,NONE,0,0,1.25,40,55,12.5,35,270,0,\"POINT (-97 36)\"",
                  "H1,TLX,a,b,NONE,NONE,0,0,1.25,40,55,12.5,35,270,0,\"POINT (-96 36)\""});
  if (HasFatalFailure())
    return;

  // Both cells in view, a degree (about two hundred pixels) apart.
  FrameAt(-96.5, 36, 0.3);
  const auto screenOf = [](int Cell) {
    const TMapPoint& at = StormCellsState.StormAttributes[std::size_t(Cell)].MapPosition;
    return MapToScreen(at.X, -at.Y);
  };
  const auto send = [this](QEvent::Type Type, const TPoint& At, Qt::MouseButton Button,
                           Qt::MouseButtons Held) {
    const QPointF at(At.X, At.Y);
    QMouseEvent event(Type, at, window->MapWindow->mapToGlobal(at), Button, Held, Qt::NoModifier);
    QCoreApplication::sendEvent(window->MapWindow, &event);
  };
  const auto markerColour = [&screenOf](int Cell) {
    const QImage frame = sqtest::ProgramRun::Frame();
    const TPoint at = screenOf(Cell);
    return frame.pixel(at.X, at.Y) | 0xFF000000u;  // the colour, whatever the alpha
  };
  const TPoint pinned = screenOf(0), hovered = screenOf(1), away{pinned.X, pinned.Y + 60};

  send(QEvent::MouseMove, pinned, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, pinned, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, pinned, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(StormCellsState.StormAttributes[0].ConeShown);
  send(QEvent::MouseMove, hovered, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(markerColour(0), qRgb(255, 0, 0)) << "pinned";
  EXPECT_EQ(markerColour(1), qRgb(255, 0, 0)) << "under the pointer";
  send(QEvent::MouseMove, away, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(markerColour(0), qRgb(255, 0, 0)) << "pinned";
  EXPECT_EQ(markerColour(1), qRgb(255, 255, 255)) << "left";

  // Unpinned, it turns white once the pointer has left it.
  send(QEvent::MouseMove, pinned, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, pinned, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, pinned, Qt::LeftButton, Qt::NoButton);
  ASSERT_FALSE(StormCellsState.StormAttributes[0].ConeShown);
  send(QEvent::MouseMove, away, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(markerColour(0), qRgb(255, 255, 255));
  FrmMapProducts->ProductListButtonClicked(3, 0);
  StormCellsState.StormAttributes.clear();
}

// The storm list opened with the selector's list button shows each served cell with the texts of
// its columns; a header click sorts the rows and a double click flies the map to the cell and
// pins it.
TEST_F(MainWindowSevereTest, StormListFromTheSelectorShowsTheCellsAndFliesToTheDoubleClickedOne) {
  LoadStormCells({"Q0,TLX,a,b,NONE,NONE,30,50,1.25,40,55,12.5,35,270,52.1,\"POINT (-97 36)\"",
                  "R1,TLX,a,b,TVS,NONE,,,0.75,10,30,5,20,NEW,0,\"POINT (-95 34)\""});
  if (HasFatalFailure())
    return;
  TItemImageButton* button = MapProductsState.StormListButton;
  ASSERT_NE(button, nullptr);
  button->OnRelease(*button);
  auto* list = window->findChild<QTreeWidget*>("ListSa");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(WaitFor([list] { return list->isVisible(); }));
  EXPECT_EQ(list->window(), window) << "docked in the main window";
  ASSERT_EQ(list->topLevelItemCount(), 2);

  const auto texts = [list](int Row) {
    std::vector<std::string> row;
    for (int c = 0; c < list->columnCount(); ++c)
      row.push_back(TextFromWidget(list->topLevelItem(Row)->text(c)));
    return row;
  };
  const auto feet = [](int Feet) { return QLocale().toString(Feet).toStdString() + "ft"; };
  const std::string site = "KTLX";
  // The cell comes from 270 degrees at 52.1 knots: it moves towards 90 degrees at 60 mph.
  EXPECT_EQ(texts(0), (std::vector<std::string>{"", site, "Q0", FormatLatLon({-97, 36, 0}, true),
                                                CompassPoint(90, false) + " - 90\xB0", "60 MPH",
                                                "NONE", "NONE", "30", "50", "1.25", "55",
                                                feet(12500), "40", feet(35000)}));
  EXPECT_EQ(texts(1), (std::vector<std::string>{"", site, "R1", FormatLatLon({-95, 34, 0}, true),
                                                "", "", "TVS", "NONE", "NONE", "NONE", "0.75", "30",
                                                feet(5000), "10", feet(20000)}));

  // A click on "Cell ID" sorts the rows up by it, a second one down.
  const int cellColumn = 2;
  const QPoint header(list->header()->sectionViewportPosition(cellColumn) + 5, 5);
  for (int click = 0; click < 2; ++click)
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {}, header);
  EXPECT_EQ(list->topLevelItem(0)->text(cellColumn), "R1");

  MapView.MapScale = 0.3;
  const TMapPoint target = StormCellsState.StormAttributes[0].MapPosition;
  const QRect row = list->visualItemRect(list->topLevelItem(1));
  // A double click as the display delivers it: press, release, then the second press as a
  // double click, and its release.
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    const QPointF at = row.center();
    QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &event);
  }
  EXPECT_TRUE(StormCellsState.StormAttributes[0].ConeShown);
  EXPECT_FALSE(StormCellsState.StormAttributes[1].ConeShown);
  // Near the target the flight may still be zooming back in: the view is read once it has ended.
  ASSERT_FALSE(CameraFlightsState.CameraFlights.empty());
  EXPECT_TRUE(WaitFor([] { return !CameraFlightsState.CameraFlights.back().Active; }));
  EXPECT_LT(std::abs(MapView.ViewCenterX - target.X), 0.5) << MapView.ViewCenterX;
  EXPECT_LT(std::abs(MapView.ViewCenterY + target.Y), 0.5) << MapView.ViewCenterY;
  EXPECT_NEAR(MapView.MapScale, 0.3, 1e-9) << "the flight ends at the scale it started at";

  FrmMapProducts->ProductListButtonClicked(3, 0);
  StormCellsState.StormAttributes.clear();
}

// Rows selected in the advisory list, opened with the selector's list button, make the counties
// of their advisories pulse on the map; the counties of the other advisories keep their colour.
TEST_F(MainWindowSevereTest, AdvisoriesSelectedInTheListPulseTheirCountiesOnTheMap) {
  // Allen County, Kansas (020001), and Anderson County (020003) just north of it.
  LoadCountyAdvisories({{"ALLEN", "Tornado Warning", "020001"},
                        {"ANDERSON", "Severe Thunderstorm Warning", "020003"}});
  const TWeatherProductCategoryItem& item = *CatalogueItem(2, 2);
  QTreeWidget* list = OpenAdvisoryList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(1)->text(0), "Severe Thunderstorm Warning");

  // The pixels at the two counties' middles, in a view that holds both.
  const auto pixels = [] {
    const QImage frame = FrameAt(-95.3, 38.05, 0.25);
    const TPoint allen = MapToScreen(GeoToMap(-95.3, 37.88).X, -GeoToMap(-95.3, 37.88).Y);
    const TPoint anderson = MapToScreen(GeoToMap(-95.3, 38.22).X, -GeoToMap(-95.3, 38.22).Y);
    return std::pair{frame.pixel(allen.X, allen.Y), frame.pixel(anderson.X, anderson.Y)};
  };
  item.Layer->Visible = false;
  const auto map = pixels();
  item.Layer->Visible = true;
  const auto steady = pixels();
  // Anderson's outline is partly a triangle strip, partly a list; its middle lies in the strip.
  EXPECT_NE(steady.first, map.first) << "Allen County is filled";
  EXPECT_NE(steady.second, map.second) << "Anderson County is filled";
  ASSERT_NE(steady.first, steady.second) << "the two events have their own colours";

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->topLevelItem(1)).center());
  ASSERT_TRUE(list->topLevelItem(1)->isSelected());
  // Anderson fades in and out; Allen stays as it was in every frame meanwhile.
  bool allenSteady = true;
  EXPECT_TRUE(WaitFor([&] {
    const auto now = pixels();
    allenSteady = allenSteady && now.first == steady.first;
    return now.second != steady.second;
  })) << "Anderson County pulses";
  EXPECT_TRUE(allenSteady);

  list->clearSelection();
  window->CloseAdvisoryList();
  FrmMapProducts->ProductListButtonClicked(2, 2);
  WarningProductsState.CountyAdvisories.clear();
}

// With the county probe on (key S), a click on a county that no advisory covers leaves the
// advisory list, its selection and the probe as they were; a click on a covered county selects
// its advisory in the list and ends the probe.
TEST_F(MainWindowSevereTest, ACountyProbeClickOnACountyWithoutAdvisoriesLeavesTheListAlone) {
  // Allen County, Kansas (020001) only; Anderson County (020003) just north of it has none.
  LoadCountyAdvisories({{"ALLEN", "Tornado Warning", "020001"}});
  // The advisory's text is not asked for: its address is on no server here.
  TWeatherProductCategoryItem& item = *CatalogueItem(2, 2);
  const std::string openText = GetLayerSetting(item.Settings, "Display advisory on county select");
  SetLayerSetting(item.Settings, "Display advisory on county select", "0", false, 4);
  QTreeWidget* list = OpenAdvisoryList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->topLevelItemCount(), 1);
  list->topLevelItem(0)->setSelected(true);

  FrameAt(-95.3, 38.05, 0.25);
  auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
  ASSERT_NE(panel, nullptr);
  const auto clickCounty = [panel](double Latitude) {
    const TMapPoint map = GeoToMap(-95.3, Latitude);
    const TPoint at = MapToScreen(map.X, -map.Y);
    QTest::mouseMove(panel, QPoint(at.X, at.Y));
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(at.X, at.Y));
  };
  // The key goes to the map itself: on a loaded display the window may not have become active
  // yet, and the advisory list would take it as a search key.
  QTest::keyClick(panel, Qt::Key_S);
  ASSERT_TRUE(MapClicksState.CountyProbeActive);

  clickCounty(38.22);  // Anderson
  EXPECT_TRUE(MapClicksState.CountyProbeActive);
  EXPECT_TRUE(list->topLevelItem(0)->isSelected()) << "the selection stays";

  list->clearSelection();
  clickCounty(37.88);  // Allen
  EXPECT_FALSE(MapClicksState.CountyProbeActive);
  EXPECT_TRUE(list->topLevelItem(0)->isSelected());

  SetLayerSetting(item.Settings, "Display advisory on county select", openText, false, 4);
  list->clearSelection();
  window->CloseAdvisoryList();
  FrmMapProducts->ProductListButtonClicked(2, 2);
  WarningProductsState.CountyAdvisories.clear();
}

// The user's warning settings hold in every frame that shows the layer, the fade-in's first: a
// kind the user hid is never drawn, and the shown kind has the user's colour.
TEST_F(MainWindowSevereTest, WarningSettingsHoldFromTheFirstFrameOfTheFadeIn) {
  const std::string text = sqtest::ReadWholeFile(std::filesystem::path(SQ_FIXTURES_DIR) /
                                                 "products/warnings/tor_svr.txt");
  const TDateTime now = NowUTC();
  for (int k = -1; k <= 7; ++k)
    Serve("warnings" + WarningsArchivePath(AddHours(now, -k)),
          k <= 0 ? text : "<html>The requested URL was not found on this server.</html>");
  TWeatherProductCategoryItem& item = *CatalogueItem(2, 1);
  SetLayerSetting(item.Settings, "Show Tornado Warnings", "0", false, 0);
  SetLayerSetting(item.Settings, "Severe Thunderstorm Warning Color", "65280", false, 0);

  // What each frame drawn with the layer on the map drew from: its fade and the look of each
  // warning (kind, visible, colour).
  struct TDrawn {
    int Fade;
    std::vector<std::tuple<int, bool, TColorTriple>> Warnings;
  };
  std::vector<TDrawn> drawn;
  const auto overlays = FrameState.FrameStages.MapOverlays;
  FrameState.FrameStages.MapOverlays = [&](TFrameContext& Context) {
    const auto* layer = dynamic_cast<const TMapShapeLayer*>(item.Layer.get());
    if (layer && item.MapSlot != 0 && layer->Visible && layer->Fade > 0) {
      TDrawn frame{layer->Fade, {}};
      for (std::size_t i = 0;
           i < layer->Objects().size() && i < WarningProductsState.PolygonWarnings.size(); ++i)
        if (layer->Objects()[i].size() == 2)
          frame.Warnings.emplace_back(WarningProductsState.PolygonWarnings[i].Kind,
                                      layer->Objects()[i][1].Visible, layer->Objects()[i][1].Color);
      drawn.push_back(std::move(frame));
    }
    if (overlays)
      overlays(Context);
  };
  FrmMapProducts->ProductListButtonClicked(2, 1);
  const bool loaded = WaitFor([&item] { return Loaded(item); });
  FrameState.FrameStages.MapOverlays = overlays;
  ASSERT_TRUE(loaded) << item.Status;

  ASSERT_FALSE(drawn.empty());
  EXPECT_LT(drawn.front().Fade, 1000) << "the fade-in's frames were seen";
  for (const TDrawn& frame : drawn) {
    ASSERT_EQ(frame.Warnings.size(), 2u) << "fade " << frame.Fade;
    for (const auto& [kind, visible, colour] : frame.Warnings) {
      EXPECT_EQ(visible, kind != 0) << "kind " << kind << ", fade " << frame.Fade;
      EXPECT_TRUE(kind != 1 || colour == ColorToTriple(0x00FF00)) << "fade " << frame.Fade;
    }
  }
  FrmMapProducts->ProductListButtonClicked(2, 1);
}

TEST_F(MainWindowSevereTest, StormAttributeListRebuildsOnlyAfterNewAttributes) {
  StormCellsState.StormAttributes.assign(2, {});
  StormCellsState.StormAttributes[0].CellId = "Q0";
  StormCellsState.StormAttributes[1].CellId = "R1";
  window->ShowStormAttributeList(true);
  auto* dock = window->findChild<QDockWidget*>("StormAttributesDock");
  ASSERT_NE(dock, nullptr);
  EXPECT_TRUE(dock->isVisible());
  auto* list = window->findChild<QTreeWidget*>("ListSa");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->topLevelItemCount(), 2);
  StormCellsState.StormAttributes.resize(1);
  window->ShowStormAttributeList(false);
  EXPECT_EQ(list->topLevelItemCount(), 2) << "the same rows without new data";
  window->ShowStormAttributeList(true);
  EXPECT_EQ(list->topLevelItemCount(), 1);
  StormCellsState.StormAttributes.clear();
}

// The advisory list shows the feed's times in the user's zone, opens an advisory's text on a
// double click or says why it cannot, and goes with its layer when the map is cleared.
TEST_F(MainWindowSevereTest, AdvisoryListShowsTimesOpensTextsAndGoesWithClearMap) {
  std::ifstream fixture(std::filesystem::path(SQ_FIXTURES_DIR) / "products/warnings/alerts.xml");
  std::stringstream feed;
  feed << fixture.rdbuf();
  WarningProductsState.CountyAdvisories = ParseCapFeed(feed.str());
  ASSERT_EQ(WarningProductsState.CountyAdvisories.size(), 2u);
  std::vector<TWeatherAdvisory>& advisories = WarningProductsState.CountyAdvisories;
  advisories[0].Id = run->Url("advisories/ks1.xml");
  Serve("advisories/ks1.xml", "<alert><description>TAKE COVER NOW.</description></alert>");
  window->CloseAdvisoryList();
  window->ShowAdvisoryList();
  auto* list = window->findChild<QTreeWidget*>("ListAdv");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  const std::string effective =
      FormatDateTime(AddHours(EncodeCivilTime(2026, 12, 15, 22, 0), UtcOffsetHours(true)));
  EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), effective);
  EXPECT_TRUE(list->topLevelItem(0)->text(1).endsWith(" PM") ||
              list->topLevelItem(0)->text(1).endsWith(" AM"));

  emit list->itemDoubleClicked(list->topLevelItem(0), 0);
  ASSERT_TRUE(WaitFor([] { return FrmStringDisplay && FrmStringDisplay->isVisible(); }));
  EXPECT_EQ(FrmStringDisplay->Memo->toPlainText(), "TAKE COVER NOW.");
  FrmStringDisplay->close();

  const struct {
    std::string Id;
    std::string Message;
  } failures[] = {
      {run->Url("advisories/gone.xml"),
       "The advisory text could not be downloaded from " + run->Url("advisories/gone.xml") + "."},
      {"https://elsewhere.invalid/alert",
       "The advisory text was not requested: its address is not on a known weather service host "
       "(https://elsewhere.invalid/alert)."},
  };
  for (const auto& failure : failures) {
    advisories[1].Id = failure.Id;
    window->CloseAdvisoryList();  // opened again, the rows take the new address
    window->ShowAdvisoryList();
    auto seen = std::make_shared<sqtest::TMessageBoxSeen>();
    sqtest::ReadNextMessageBox(seen);
    emit list->itemDoubleClicked(list->topLevelItem(1), 0);
    EXPECT_TRUE(WaitFor([&seen] { return !seen->Text.isEmpty(); })) << failure.Id;
    EXPECT_EQ(seen->Text.toStdString(), failure.Message);
  }

  window->ClearMapClick();
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_FALSE(window->findChild<QDockWidget*>("AdvisoryListDock")->isVisible());
  advisories.resize(1);
  window->ShowAdvisoryList();  // opened again: the advisories there are now
  EXPECT_EQ(list->topLevelItemCount(), 1);
  window->CloseAdvisoryList();
  advisories.clear();
}

}  // namespace
}  // namespace sq
