// The side windows in the running program, opened from where the user opens them: the ruler from
// "Measure", the layer settings editor from a layer's settings button, the palette editor,
// settings and shapefile list from the menu, the advisory filter editor from the county
// advisories' options, and the GPS readout fed through a pseudo-terminal.
// Each shows its effect on the map's pixels where it has one.

#include "engine/map_view.h"
#include "engine/screen_effects.h"
#include "engine/draw_primitives.h"
#include "engine/hit_tests.h"
#include "engine/map_overlays.h"
#include "engine/render.h"
#include "engine/shape_cache.h"
#include "engine/video_clock.h"
#include "mainwindow/base_layers.h"
#include "mainwindow/buoy_explorer_windows.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/pointer_tracking.h"
#include "models/product_catalogue.h"
#include "models/program_settings.h"
#include "models/user_lists.h"
#include "panels/buoy_explorer.h"
#include "panels/gps_display.h"
#include "panels/map_layerdefeditor.h"
#include "panels/na_filter.h"
#include "panels/options.h"
#include "panels/palette_editor.h"
#include "panels/products.h"
#include "panels/ruler.h"
#include "panels/shapefiles.h"
#include "panels/ship_observations.h"
#include "panels/sr_info.h"
#include "tools/video_dialog.h"
#include "tools/video_render.h"

#include "program_run.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <shapefil.h>

#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace sq {
namespace {

using sqtest::Pause;
using sqtest::ProgramRun;
using sqtest::WaitFor;

using sqtest::HeadBarButton;

bool White(const QImage& Frame, int X, int Y) {
  for (int dy = -1; dy <= 1; ++dy) {
    const QRgb p = Frame.pixel(X, Y + dy);
    if (qRed(p) > 220 && qGreen(p) > 220 && qBlue(p) > 220)
      return true;
  }
  return false;
}

// The changed pixels of B against A, within Box when one is given.
int DifferentPixels(const QImage& A, const QImage& B, QRect Box = {}) {
  const QRect both = QRect(0, 0, std::min(A.width(), B.width()), std::min(A.height(), B.height()));
  Box = Box.isNull() ? both : Box.intersected(both);
  int different = 0;
  for (int y = Box.top(); y <= Box.bottom(); ++y)
    for (int x = Box.left(); x <= Box.right(); ++x)
      different += A.pixel(x, y) != B.pixel(x, y);
  return different;
}

TEST(MainWindowTools, MeasureOpensTheRulerWhoseLineIsDrawnAndMeasured) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QPushButton* measure = HeadBarButton("Measure");
  ASSERT_NE(measure, nullptr);
  measure->click();
  ASSERT_TRUE(WaitFor([] { return FrmMapRuler && FrmMapRuler->isVisible(); }));
  // It opens over the map, clear of the menu bar and the head bar.
  const QRect map(FrmMap->DrawPanel->mapToGlobal(QPoint(0, 0)), FrmMap->DrawPanel->size());
  EXPECT_TRUE(map.contains(FrmMapRuler->frameGeometry()))
      << FrmMapRuler->frameGeometry().x() << "," << FrmMapRuler->frameGeometry().y();
  FrmMapRuler->RulerControl->setCurrentIndex(0);
  EXPECT_EQ(InteractionHost().RulerTool(), 0);
  HitTestsState.RulerLinePoints[0].Position = ScreenToMap(200, 300, 0, false);
  HitTestsState.RulerLinePoints[1].Position = ScreenToMap(600, 300, 0, false);
  InteractionHost().UpdateRulerDistances(0);
  const double miles = RulerLineLength(RulerUnitRadius(0));
  EXPECT_GT(miles, 0);
  EXPECT_EQ(FrmMapRuler->Results[0]->text().toStdString(), RulerLengthText(miles, 0));
  EXPECT_TRUE(White(ProgramRun::Frame(), 400, 300));
  FrmMapRuler->ClearAllButton->click();
  EXPECT_FALSE(White(ProgramRun::Frame(), 400, 300));
  EXPECT_EQ(FrmMapRuler->Results[0]->text(), "0.00 Miles");

  // Closing the ruler's window takes its line off the map (a hidden ruler's line would be drawn
  // yellow, not white): the strip under the line is as it was before the line.
  const auto strip = [](const QImage& Frame) { return Frame.copy(250, 296, 300, 9); };
  const QImage without = strip(ProgramRun::Frame());
  HitTestsState.RulerLinePoints[0].Position = ScreenToMap(200, 300, 0, false);
  HitTestsState.RulerLinePoints[1].Position = ScreenToMap(600, 300, 0, false);
  ASSERT_GT(DifferentPixels(without, strip(ProgramRun::Frame())), 250);
  FrmMapRuler->close();
  EXPECT_FALSE(FrmMapRuler->isVisible());
  EXPECT_EQ(DifferentPixels(without, strip(ProgramRun::Frame())), 0);
}

TEST(MainWindowTools, SettingsButtonOfALayerOpensTheEditorWhoseAlphaFadesTheLayer) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TWeatherProductCategoryItem& radar = ProductCategories[0].Items[0];
  if (!radar.Layer) {
    FrmMapProducts->ProductListButtonClicked(0, 0);
    ASSERT_TRUE(WaitFor([&] { return radar.Status.starts_with("Last Updated "); })) << radar.Status;
  }
  TItemImageButton* settings = nullptr;
  for (TItemImageButton* button : FrmMapProducts->findChildren<TItemImageButton*>())
    if (button->Row == 0 && button->Col == 0 && button->Image().starts_with("settings"))
      settings = button;
  ASSERT_NE(settings, nullptr);
  const QImage shown = ProgramRun::Frame();
  settings->OnRelease(*settings);
  TFrmMapProductsLayerDefinitionsEditor* editor = FrmMapProductsLayerDefinitionsEditor;
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->windowTitle().toStdString(), "Layer Settings: " + radar.Caption);
  editor->UpdateRateSpin->setValue(90);
  EXPECT_EQ(GetLayerSetting(radar.Settings, "updateMins"), "1.5");
  editor->AlphaBar->setValue(0);
  EXPECT_EQ(radar.Layer->Opacity, 0);
  EXPECT_GT(DifferentPixels(shown, ProgramRun::Frame()), 1000);
  editor->AlphaBar->setValue(1000);
  editor->DoneButton->click();
  EXPECT_FALSE(editor->isVisible());
  EXPECT_DOUBLE_EQ(radar.UpdateMinutes, 1.5);
}

TEST(MainWindowTools, MenuOpensThePaletteEditorSettingsAndShapefileList) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  FrmMap->RunMenuCommand("PaletteEditor1");
  ASSERT_NE(FrmMapPaletteEditor, nullptr);
  EXPECT_TRUE(FrmMapPaletteEditor->isVisible());
  // A fixed window, centred on the main window.
  EXPECT_EQ(FrmMapPaletteEditor->minimumSize(), FrmMapPaletteEditor->maximumSize());
  const QPoint offCentre = FrmMapPaletteEditor->geometry().center() - FrmMap->geometry().center();
  EXPECT_LE(std::abs(offCentre.x()), 2);
  EXPECT_LE(std::abs(offCentre.y()), 2);
  EXPECT_EQ(FrmMapPaletteEditor->InternalList->count(), int(PalettesState.BuiltInPalettes.size()));
  FrmMapPaletteEditor->close();

  FrmMap->RunMenuCommand("Options1");
  ASSERT_NE(FrmOptions, nullptr);
  EXPECT_TRUE(FrmOptions->isVisible());
  const bool counties = ProgramSettings.ShowCounties;
  FrmOptions->ShowCountiesCheck->setChecked(!counties);
  EXPECT_EQ(ProgramSettings.ShowCounties, !counties);
  FrmOptions->ShowCountiesCheck->setChecked(counties);
  FrmOptions->RepaintBar->setValue(25);
  FrmOptions->close();
  EXPECT_EQ(ProgramSettings.RepaintRate, 25);
  // A title overlay speeds RenderTimer up; when it ends, the timer runs at the rate chosen here.
  ShowTitleOverlay("Title", 0);
  EXPECT_NE(FrmMap->RenderTimer->Interval(), 40);
  ScreenEffectsState.TitleOverlayStart = VideoTickCount() - 9000;
  EXPECT_EQ(TitleFade(255), 255);
  EXPECT_EQ(FrmMap->RenderTimer->Interval(), 40);

  // A line through the view centre, added through the list.
  const auto file = run->Served("cross.shp");
  SHPHandle shp = SHPCreate(file.string().c_str(), SHPT_ARC);
  const TMapPoint centre = MapPointToGeo({MapView.ViewCenterX, -MapView.ViewCenterY, 0}, false);
  double x[] = {centre.X - 5, centre.X + 5}, y[] = {centre.Y, centre.Y};
  SHPObject* line = SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr);
  SHPWriteObject(shp, -1, line);
  SHPDestroyObject(line);
  SHPClose(shp);
  // The radar of an earlier test would cover the line (user shapefiles lie below products).
  TMapLayer* radar = ProductCategories[0].Items[0].Layer.get();
  if (radar)
    radar->Visible = false;
  const QImage before = ProgramRun::Frame();
  FrmMap->RunMenuCommand("Shapefiles1");
  ASSERT_NE(FrmMapShapefiles, nullptr);
  EXPECT_TRUE(FrmMapShapefiles->isVisible());
  FrmMapShapefiles->PathEdit->setText(QString::fromStdString(file.string()));
  FrmMapShapefiles->LoadNewShapefile();
  ASSERT_EQ(FrmMapShapefiles->ShapefileList->count(), 1);
  FrmMapShapefiles->Done();
  EXPECT_FALSE(FrmMapShapefiles->isVisible());
  EXPECT_GT(DifferentPixels(before, ProgramRun::Frame()), 100);
  EXPECT_NE(UserShapefileLayer(UserListsState.UserShapefiles.back()), nullptr);
  if (radar)
    radar->Visible = true;
}

// The changed pixels of B against A inside the screen box around the geographic box.
int DifferentPixelsAround(const QImage& A, const QImage& B, double West, double South, double East,
                          double North) {
  const TPoint corner1 = MapPointToScreen(GeoToMap(West, North), true);
  const TPoint corner2 = MapPointToScreen(GeoToMap(East, South), true);
  return DifferentPixels(
      A, B, QRect(QPoint(corner1.X - 3, corner1.Y - 3), QPoint(corner2.X + 3, corner2.Y + 3)));
}

// A user shapefile made by an outside tool lands where its coordinates put it: an outline north
// west of the view centre changes that place on the map, and not the places a map mirrored north
// to south or east to west would show it.
TEST(MainWindowTools, UserShapefileOutlineLandsAtItsCoordinates) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const TMapPoint centre = MapPointToGeo({MapView.ViewCenterX, -MapView.ViewCenterY, 0}, false);
  const double west = centre.X - 8, east = centre.X - 2, south = centre.Y + 3, north = centre.Y + 6;
  sqtest::TempDir made;
  std::ofstream(made / "box.csv") << "id,WKT\n1,\"POLYGON((" << west << " " << south << "," << west
                                  << " " << north << "," << east << " " << north << "," << east
                                  << " " << south << "," << west << " " << south << "))\"\n";
  QProcess ogr;
  ogr.setWorkingDirectory(QString::fromStdString(made.path().string()));
  ogr.start("ogr2ogr", {"-f", "ESRI Shapefile", "box.shp", "box.csv", "-nlt", "POLYGON"});
  ASSERT_TRUE(ogr.waitForFinished(30000));
  ASSERT_TRUE(std::filesystem::exists(made / "box.shp")) << ogr.readAllStandardError().data();
  for (int category = 0; category < int(ProductCategories.size()); ++category)
    for (auto& item : ProductCategories[std::size_t(category)].Items)
      if (item.Layer)
        item.Layer->Visible = false;  // user shapefiles lie below products
  const QImage before = ProgramRun::Frame();
  FrmMap->RunMenuCommand("Shapefiles1");
  ASSERT_NE(FrmMapShapefiles, nullptr);
  FrmMapShapefiles->PathEdit->setText(QString::fromStdString((made / "box.shp").string()));
  FrmMapShapefiles->LoadNewShapefile();
  FrmMapShapefiles->Done();
  const QImage after = ProgramRun::Frame();
  EXPECT_GT(DifferentPixelsAround(before, after, west, south, east, north), 40);
  const double mirroredSouth = 2 * centre.Y - north, mirroredNorth = 2 * centre.Y - south;
  EXPECT_EQ(DifferentPixelsAround(before, after, west, mirroredSouth, east, mirroredNorth), 0);
  EXPECT_EQ(
      DifferentPixelsAround(before, after, 2 * centre.X - east, south, 2 * centre.X - west, north),
      0);
}

TEST(MainWindowTools, AdvisoryFilterEditorOpensCentredWithTheFilterInUseInBold) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  FrmMap->ShowAdvisoryFilters();
  ASSERT_NE(FrmMapProductsAdvFilter, nullptr);
  EXPECT_TRUE(FrmMapProductsAdvFilter->isVisible());
  EXPECT_EQ(FrmMapProductsAdvFilter->windowTitle(), "Advisory Filters");
  const QPoint offCentre = FrmMapProductsAdvFilter->geometry().center() -
                           QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE(std::abs(offCentre.x()), 2);
  EXPECT_LE(std::abs(offCentre.y()), 2);
  const int inUse = AdvisoryFiltersState.AdvisoryFilterInUse;
  EXPECT_EQ(FrmMapProductsAdvFilter->FilterList->currentRow(), inUse);
  EXPECT_TRUE(FrmMapProductsAdvFilter->FilterList->item(inUse)->font().bold());
  FrmMapProductsAdvFilter->hide();
}

// The palette editor fits a screen 768 pixels high with its buttons; a stop added and not yet
// saved survives a minimise and restore, and a new palette (which reads the palettes again).
TEST(MainWindowTools, PaletteEditorFitsSmallScreensAndKeepsUnsavedStops) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  FrmMap->RunMenuCommand("PaletteEditor1");
  TFrmMapPaletteEditor* editor = FrmMapPaletteEditor;
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->size(), QSize(467, 595));
  for (QPushButton* button : editor->findChildren<QPushButton*>())
    EXPECT_TRUE(editor->rect().contains(QRect(button->mapTo(editor, QPoint()), button->size())))
        << button->text().toStdString();

  const auto newPalette = [editor](const std::string& Name) {
    QPushButton* button = sqtest::ButtonCaptioned(*editor, "New Palette");
    ASSERT_NE(button, nullptr);
    sqtest::AnswerBoxes([button] { QTest::mouseClick(button, Qt::LeftButton); },
                        {QString::fromStdString(Name)});
  };
  const auto userPalette = [](const std::string& Name) -> TMapColorPalette* {
    for (TMapColorPalette& palette : PalettesState.UserPalettes)
      if (palette.Name == Name)
        return &palette;
    return nullptr;
  };
  newPalette("Kept Stops");
  ASSERT_NE(userPalette("Kept Stops"), nullptr);
  const int row = int(userPalette("Kept Stops") - PalettesState.UserPalettes.data());
  QListWidgetItem* entry = editor->UserList->item(row);
  QTest::mouseClick(editor->UserList->viewport(), Qt::LeftButton, {},
                    editor->UserList->visualItemRect(entry).center());
  ASSERT_EQ(editor->Edited(), userPalette("Kept Stops"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
  QTest::mouseDClick(editor->windowHandle(), Qt::LeftButton, {},
                     editor->StopBar->mapTo(editor, QPoint(225, 10)));
  ASSERT_EQ(editor->Edited()->Colors.Entries.size(), 3u);

  editor->showMinimized();
  editor->showNormal();
  ASSERT_NE(editor->Edited(), nullptr) << "the restored window still edits the palette";
  EXPECT_EQ(editor->Edited()->Colors.Entries.size(), 3u);

  newPalette("Another");
  ASSERT_NE(userPalette("Another"), nullptr);
  ASSERT_NE(userPalette("Kept Stops"), nullptr);
  EXPECT_EQ(userPalette("Kept Stops")->Colors.Entries.size(), 3u);
  editor->close();
}

// Starts socat with two linked pseudo terminals at Port and Peer: what one side writes, the other
// reads, as from a GPS receiver on a serial port.
void LinkPseudoTerminals(QProcess& Socat, const QString& Port, const QString& Peer) {
  Socat.start("socat", {"pty,raw,echo=0,link=" + Port, "pty,raw,echo=0,link=" + Peer});
  ASSERT_TRUE(Socat.waitForStarted(5000));
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(Port) && QFile::exists(Peer); }));
}

TEST(MainWindowTools, GpsReadoutMarksTheReceivedPositionOnTheMap) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_NE(FrmGPS, nullptr);
  QProcess socat;
  const QString gps = QString::fromStdString(run->Served("gps").string());
  const QString peer = QString::fromStdString(run->Served("gps-peer").string());
  ASSERT_NO_FATAL_FAILURE(LinkPseudoTerminals(socat, gps, peer));
  const int fd = ::open(peer.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);

  const QImage before = ProgramRun::Frame();
  FrmGPS->StartGPS(gps.toStdString(), 6);
  ASSERT_TRUE(FrmGPS->IsGPSRunning());
  QAction* start = FrmMap->findChild<QAction*>("Start1");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->text(), "Stop");
  // A fix at the view centre.
  const TMapPoint centre = MapPointToGeo({MapView.ViewCenterX, -MapView.ViewCenterY, 0}, false);
  const auto nmea = [](double Degrees, char Positive, char Negative) {
    const double a = std::fabs(Degrees);
    const int whole = int(a);
    char text[40];
    std::snprintf(text, sizeof text, "%d%07.4f,%c", whole, (a - whole) * 60,
                  Degrees < 0 ? Negative : Positive);
    return std::string(text);
  };
  const std::string sentence =
      "$GPGLL," + nmea(centre.Y, 'N', 'S') + "," + nmea(centre.X, 'E', 'W') + ",120000,A\r\n";
  ASSERT_EQ(::write(fd, sentence.data(), sentence.size()), ssize_t(sentence.size()));
  ASSERT_TRUE(WaitFor([] { return MapOverlayState.GpsTrack.size() == 1; }));
  const QImage marked = ProgramRun::Frame();
  EXPECT_GT(DifferentPixels(before, marked), 20);
  // The mark is its dot alone: the corners of the sprite's square show the map as it was.
  const int cx = marked.width() / 2, cy = marked.height() / 2;
  for (const QPoint corner : {QPoint(cx - 5, cy - 5), QPoint(cx + 5, cy - 5),
                              QPoint(cx - 5, cy + 5), QPoint(cx + 5, cy + 5)})
    EXPECT_EQ(marked.pixel(corner), before.pixel(corner)) << corner.x() << "," << corner.y();
  // The readout's degree signs are degree signs, whatever the 8-bit text behind them.
  const QString position = FrmGPS->PositionText->text();
  EXPECT_TRUE(position.contains(QString::fromUtf8("\u00B0 N")) &&
              position.contains(QString::fromUtf8("\u00B0 W")))
      << position.toStdString();
  EXPECT_FALSE(position.contains(QChar(0xFFFD)));

  // A fix with speed and heading, then a right-click on the shown readout: speed and heading
  // become unknown, while the readout keeps the position and altitude where the mark stands.
  const std::string fix = nmea(centre.Y, 'N', 'S') + "," + nmea(centre.X, 'E', 'W');
  const std::string moving = "$GPGGA,120001," + fix + ",1,08,0.9,545.4,M,46.9,M,,\r\n" +
                             "$GPRMC,120001,A," + fix + ",022.4,084.4,230394,003.1,W\r\n";
  ASSERT_EQ(::write(fd, moving.data(), moving.size()), ssize_t(moving.size()));
  ASSERT_TRUE(WaitFor([] { return MapOverlayState.GpsTrack.size() == 3; }));
  EXPECT_EQ(FrmGPS->SpeedText->text(), "Speed: 25.777 mph");
  const QString fixedAt = FrmGPS->PositionText->text();
  InteractionHost().ShowGpsReadout({400, 300});
  EXPECT_TRUE(FrmGPS->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FrmGPS));
  QTest::mouseClick(FrmGPS->windowHandle(), Qt::RightButton, {}, QPoint(140, 20));
  EXPECT_EQ(FrmGPS->SpeedText->text(), "Speed: N/A");
  EXPECT_EQ(FrmGPS->HeadingText->text(), "Heading: N/A");
  EXPECT_EQ(FrmGPS->PositionText->text(), fixedAt);
  EXPECT_EQ(FrmGPS->AltitudeText->text(), "Altitude: 1789.37ft");
  const TShapeObject& mark = MapOverlayState.OverlayLayer->Objects().at(0);
  const TMapPoint2D markPoint = mark.at(1).Points.at(0);
  const TMapPoint markAt = MapPointToGeo({markPoint.X, markPoint.Y, 0}, false);
  EXPECT_NEAR(markAt.X, centre.X, 1e-4);
  EXPECT_NEAR(markAt.Y, centre.Y, 1e-4);
  FrmGPS->hide();
  FrmMap->RunMenuCommand("Start1");  // stops the reader
  EXPECT_FALSE(FrmGPS->IsGPSRunning());
  EXPECT_EQ(start->text(), "Start");
  ::close(fd);
  socat.kill();
  socat.waitForFinished();
}

// A port that opens but has no receiver behind it: the reader says so once it has waited.
TEST(MainWindowTools, GpsStartOnAPortWithoutReceiverSaysSo) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_NE(FrmGPS, nullptr);
  QProcess socat;
  const QString gps = QString::fromStdString(run->Served("silent-gps").string());
  const QString peer = QString::fromStdString(run->Served("silent-gps-peer").string());
  ASSERT_NO_FATAL_FAILURE(LinkPseudoTerminals(socat, gps, peer));
  const int interval = FrmGPS->NoDataTimer->interval();
  FrmGPS->NoDataTimer->setInterval(300);  // the wait is not what the case checks
  auto seen = std::make_shared<sqtest::TMessageBoxSeen>();
  sqtest::ReadNextMessageBox(seen);
  FrmGPS->StartGPS(gps.toStdString(), 6);
  ASSERT_TRUE(FrmGPS->IsGPSRunning());
  EXPECT_TRUE(WaitFor([seen] { return !seen->Text.isEmpty(); }));
  EXPECT_EQ(seen->Text.toStdString(),
            "No GPS data has arrived on " + gps.toStdString() +
                ": check that a GPS receiver is connected there and sends at the chosen baud "
                "rate.");
  FrmGPS->StopGPS();
  FrmGPS->NoDataTimer->setInterval(interval);
  socat.kill();
  socat.waitForFinished();
}

// A hidden readout opens with its top left corner at the GPS mark, turned to the mark's other side
// where it would leave the map; one already shown stays where it is.
TEST(MainWindowTools, GpsReadoutOpensAtTheMarkInsideTheMap) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_NE(FrmGPS, nullptr);
  const QWidget* panel = FrmMap->DrawPanel;
  const int w = panel->width(), h = panel->height();
  const QPoint atMark = panel->mapToGlobal(QPoint(100, 80));
  FrmGPS->hide();
  InteractionHost().ShowGpsReadout({100, 80});
  EXPECT_TRUE(FrmGPS->isVisible());
  EXPECT_EQ(FrmGPS->pos(), atMark);
  InteractionHost().ShowGpsReadout({w - 10, h - 10});
  EXPECT_EQ(FrmGPS->pos(), atMark);
  FrmGPS->hide();
  InteractionHost().ShowGpsReadout({w - 10, h - 10});
  EXPECT_EQ(FrmGPS->pos(),
            panel->mapToGlobal(QPoint(w - 10 - FrmGPS->width(), h - 10 - FrmGPS->height())));
  FrmGPS->hide();
}

// The next press on the map closes the storm report and ship report popups.
TEST(MainWindowTools, APressOnTheMapClosesTheReportPopups) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  if (!FrmMapSrInfo)
    FrmMapSrInfo = new TFrmMapSrInfo(FrmMap);
  if (!FrmMapShipObs)
    FrmMapShipObs = new TFrmMapShipObs(FrmMap);
  FrmMapSrInfo->show();
  FrmMapShipObs->show();
  auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
  ASSERT_NE(panel, nullptr);
  QTest::mousePress(panel, Qt::MiddleButton, {}, QPoint(5, 5));
  EXPECT_FALSE(FrmMapSrInfo->isVisible());
  EXPECT_FALSE(FrmMapShipObs->isVisible());
  QTest::mouseRelease(panel, Qt::MiddleButton, {}, QPoint(5, 5));
}

// A click on a buoy of the map opens its explorer, which asks the buoy service for the kinds the
// listing names and the photo, and fills the standard meteorological group from the file served.
TEST(MainWindowTools, AClickOnABuoyOpensItsExplorerFilledFromTheService) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const auto station = std::find_if(Buoys.begin(), Buoys.end(),
                                    [](const TBuoy& Buoy) { return Buoy.Id == "41001"; });
  ASSERT_NE(station, Buoys.end());
  const auto served = run->Served("ndbc/data/realtime2/41001.txt");
  std::filesystem::create_directories(served.parent_path());
  std::filesystem::copy_file(std::filesystem::path(SQ_FIXTURES_DIR) / "products/buoys/41001.txt",
                             served, std::filesystem::copy_options::overwrite_existing);
  std::ofstream(MapState.CacheFolder + "Buoys.status") << "41001.txt\r\n41002.spec\r\n";
  TMapShapeLayer& buoys = *BaseLayersState.BuoysLayer;
  const bool wasShown = buoys.Visible;
  buoys.Visible = true;
  ShowAllBuoys();
  const TMapPoint centre = GeoPointToMap(station->Position, false);
  MapView.MapScale = 0.05;
  MapView.ViewCenterX = ViewNavigationState.SavedCenterX = centre.X;
  MapView.ViewCenterY = ViewNavigationState.SavedCenterY = -centre.Y;
  ProgramRun::Frame();
  const TPoint at = ScreenOfGeoPoint(station->Position.X, station->Position.Y);
  auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
  ASSERT_NE(panel, nullptr);
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(at.X, at.Y));

  ASSERT_TRUE(WaitFor([] { return NewestBuoyExplorer() && NewestBuoyExplorer()->isVisible(); }));
  TFrmMapBuoy& explorer = *NewestBuoyExplorer();
  EXPECT_EQ(explorer.windowTitle(), "Buoy Explorer: 41001");
  EXPECT_EQ(explorer.MainLbl->text().toStdString(), std::string(station->Kind) + ": 41001");
  EXPECT_TRUE(explorer.Groups[0]->isEnabled());
  EXPECT_FALSE(explorer.Groups[2]->isEnabled()) << "41002's spectral file is not 41001's";
  ASSERT_TRUE(WaitFor([&] { return explorer.SMDRecords.size() == 3; }));
  EXPECT_EQ(explorer.TrackBar1->maximum(), 2);
  const std::string weather = explorer.GroupValues[0]->text().toStdString();
  EXPECT_TRUE(weather.starts_with("Air Temperature: 53.6")) << weather;  // 12.0 degrees C
  EXPECT_NE(weather.find("Visibility: N/A"), std::string::npos) << weather;
  const auto asked = [run](const std::string& Path) {
    const std::vector<std::string> requests = run->Requests();
    return std::find(requests.begin(), requests.end(), Path) != requests.end();
  };
  EXPECT_TRUE(WaitFor([&] { return asked("/ndbc/images/stations/41001.jpg"); }));
  EXPECT_TRUE(asked("/ndbc/data/realtime2/41001.txt"));
  EXPECT_FALSE(asked("/ndbc/data/realtime2/41001.spec"));
  explorer.close();
  EXPECT_FALSE(explorer.isVisible());
  buoys.Visible = wasShown;
}

// The products panel turns opaque while the pointer is over it, its right and bottom edges
// included, and fades back once the pointer has left it.
TEST(MainWindowTools, TheProductsPanelIsOpaqueWhileThePointerIsOverIt) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_NE(FrmMapProducts, nullptr);
  ASSERT_TRUE(FrmMapProducts->isVisible());
  const QRect panel(FrmMapProducts->mapToGlobal(QPoint(0, 0)), FrmMapProducts->size());
  const QPoint corner = panel.topLeft();
  const struct {
    QPoint At;
    int Opacity;
  } cases[] = {
      {corner, 220},
      {corner + QPoint(panel.width(), panel.height()), 220},
      {corner + QPoint(panel.width() + 1, 0), 75},
      {corner + QPoint(0, panel.height() + 1), 75},
  };
  // The other cases' programs share the display and may move the pointer at any moment: each
  // case places it again until the panel has judged it where the case put it.
  for (const auto& c : cases) {
    int opacity = -1;
    EXPECT_TRUE(WaitFor([&] {
      QCursor::setPos(c.At);
      if (QCursor::pos() != c.At)
        return false;
      DrawPanelMouseMove(5, 5, false, false);
      opacity = FrmMapProducts->TargetOpacity();
      return QCursor::pos() == c.At && opacity == c.Opacity;
    })) << c.At.x()
        << "," << c.At.y() << ": " << opacity;
  }
}

// A video run started from the menu's dialog: a maximised window turns normal at the top left
// corner with the map at the video's size, the map and the layer selector take no input while it
// runs, and its end gives both back with "Rendering complete." and the window as it was.
TEST(MainWindowTools, VideoRenderingHoldsTheMapAtTheVideoSizeUntilTheRunEnds) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QAction* item = nullptr;
  for (QAction* action : FrmMap->menuBar()->findChildren<QAction*>())
    if (action->text() == "Video Rendering")
      item = action;
  ASSERT_NE(item, nullptr);
  item->trigger();
  auto* dialog = FrmMap->findChild<TFrmVideo*>();
  ASSERT_NE(dialog, nullptr);
  QPushButton* initiate = nullptr;
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == "Initiate Video Rendering")
      initiate = button;
  ASSERT_NE(initiate, nullptr);

  sqtest::TempDir dir;
  const std::filesystem::path map = dir / "view.qzmap", video = dir / "view.mpeg";
  std::ofstream(map, std::ios::binary) << "Z3\r\n";
  TVideoConfiguration config;
  config.MapLengthSeconds = 1;
  config.Width = 320;
  config.Height = 240;
  config.Format = TVideoFormat::Mpeg;
  config.SourcePath = map.string();
  config.OutputPath = video.string();
  dialog->RecordToForm(config);
  FrmMap->showMaximized();
  Pause(200);

  initiate->click();
  EXPECT_TRUE(VideoRunActive());
  EXPECT_FALSE(FrmMap->isMaximized());
  EXPECT_EQ(FrmMap->pos(), QPoint(0, 0));
  EXPECT_EQ(RenderState.PresentRect.Right - RenderState.PresentRect.Left, 320);
  EXPECT_EQ(RenderState.PresentRect.Bottom - RenderState.PresentRect.Top, 240);
  EXPECT_FALSE(FrmMap->MapContent->isEnabled());
  EXPECT_FALSE(FrmMapProducts->isEnabled());

  ASSERT_TRUE(WaitFor([] { return !VideoRunActive(); }));
  EXPECT_EQ(dialog->Status->text(), "Rendering complete.");
  EXPECT_TRUE(FrmMap->MapContent->isEnabled());
  EXPECT_TRUE(FrmMapProducts->isEnabled());
  EXPECT_TRUE(FrmMap->isMaximized());
  EXPECT_GT(std::filesystem::file_size(video), 0u);
  dialog->close();
  FrmMap->showNormal();
}

// The index of the first entry from From on whose position lies at least Distance degrees from
// every other entry's.
template <class Table>
std::size_t FirstIsolated(const Table& Entries, double Distance, std::size_t From = 0) {
  for (std::size_t i = From; i < Entries.size(); ++i) {
    bool alone = true;
    for (std::size_t j = 0; j < Entries.size() && alone; ++j)
      alone = i == j || std::hypot(Entries[i].Position.X - Entries[j].Position.X,
                                   Entries[i].Position.Y - Entries[j].Position.Y) >= Distance;
    if (alone)
      return i;
  }
  return Entries.size();
}

// Whether most of the 3 x 3 pixels at the frame's centre are the buoys' teal.
bool TealAtCentre(const QImage& Frame) {
  int hits = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const QRgb p = Frame.pixel(Frame.width() / 2 + dx, Frame.height() / 2 + dy);
      hits += qRed(p) < 60 && qGreen(p) > 90 && qBlue(p) > 90;
    }
  return hits >= 5;
}

// "Hide Dead Buoys" in the settings hides the buoys whose files the service's listing does not
// name with one of the buoy data suffixes; switched off, every buoy's marker shows again.
TEST(MainWindowTools, HideDeadBuoysHidesTheBuoysTheListingNamesNoDataFileFor) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const std::size_t live = FirstIsolated(Buoys, 1.0);
  ASSERT_LT(live, Buoys.size());
  const std::size_t dead = FirstIsolated(Buoys, 1.0, live + 1);
  ASSERT_LT(dead, Buoys.size());
  const std::string liveId = UpperCase(std::string(Buoys[live].Id));
  const std::string deadId = UpperCase(std::string(Buoys[dead].Id));
  // The dead buoy is listed only with a suffix outside the buoy data files.
  std::ofstream(MapState.CacheFolder + "Buoys.status", std::ios::binary)
      << "<a href=\"" << liveId << ".spec\">" << liveId << ".spec</a>\r\n<a href=\"" << deadId
      << ".html\">" << deadId << ".html</a>\r\n";
  TMapShapeLayer& buoys = *BaseLayersState.BuoysLayer;
  const bool wasShown = buoys.Visible;
  buoys.Visible = true;
  ShowAllBuoys();
  const auto tealAt = [](const TBuoy& Buoy) {
    return TealAtCentre(ProgramRun::FrameAt(Buoy.Position.X, Buoy.Position.Y, 0.05));
  };
  ASSERT_TRUE(tealAt(Buoys[live]));
  ASSERT_TRUE(tealAt(Buoys[dead]));

  FrmMap->RunMenuCommand("Options1");
  ASSERT_NE(FrmOptions, nullptr);
  QCheckBox* hideDead = nullptr;
  for (QCheckBox* box : FrmOptions->findChildren<QCheckBox*>())
    if (box->text() == "Hide Dead Buoys")
      hideDead = box;
  ASSERT_NE(hideDead, nullptr);
  hideDead->setChecked(true);
  EXPECT_TRUE(tealAt(Buoys[live]));
  EXPECT_FALSE(tealAt(Buoys[dead]));
  hideDead->setChecked(false);
  EXPECT_TRUE(tealAt(Buoys[dead]));
  FrmOptions->close();
  buoys.Visible = wasShown;
}

bool StationSkyBlue(QRgb P) { return qRed(P) > 120 && qGreen(P) > 160 && qBlue(P) > 200; }

// The pixels of the stations' sky blue right of the frame's centre, where a point's label lies.
int LabelTextPixels(const QImage& Frame) {
  int text = 0;
  const int cx = Frame.width() / 2, cy = Frame.height() / 2;
  for (int y = cy - 15; y <= cy + 15; ++y)
    for (int x = cx + 4; x <= cx + 60; ++x)
      text += StationSkyBlue(Frame.pixel(x, y));
  return text;
}

// A station's point is drawn at every scale, its boxed label only while the map scale is at
// most 1.0, right of the point in the station's colour over a black shadow.
TEST(MainWindowTools, StationLabelShowsOnlyAtCloseScales) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const std::size_t station = FirstIsolated(OriginalWeatherStations, 1.5);
  ASSERT_LT(station, OriginalWeatherStations.size());
  const TMapPoint at = OriginalWeatherStations[station].Position;
  TMapShapeLayer& stations = *BaseLayersState.StationsLayer;
  const bool sites = BaseLayersState.RadarSitesLayer->Visible;
  const bool buoys = BaseLayersState.BuoysLayer->Visible;
  const bool wasShown = stations.Visible;
  BaseLayersState.RadarSitesLayer->Visible = BaseLayersState.BuoysLayer->Visible = false;
  stations.Visible = true;
  for (const double scale : {0.8, 1.0, 1.01, 1.5}) {
    const QImage frame = ProgramRun::FrameAt(at.X, at.Y, scale);
    EXPECT_TRUE(StationSkyBlue(frame.pixel(frame.width() / 2, frame.height() / 2))) << scale;
    if (scale <= 1.0)
      EXPECT_GT(LabelTextPixels(frame), 40) << scale;
    else
      EXPECT_LT(LabelTextPixels(frame), 5) << scale;
  }
  stations.Visible = wasShown;
  BaseLayersState.RadarSitesLayer->Visible = sites;
  BaseLayersState.BuoysLayer->Visible = buoys;
}

}  // namespace
}  // namespace sq
