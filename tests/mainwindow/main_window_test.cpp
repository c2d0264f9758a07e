// The whole program in one process on the test display: the main window starts, a click on
// "National Radar" in the layer selector downloads the mosaic from the local server and puts it
// on the map, and a drag on the map panel pans the view.

#include "engine/frame.h"
#include "engine/legend.h"
#include "engine/map_view.h"
#include "foundations/layer_settings.h"
#include "engine/map_types.h"
#include "engine/render.h"
#include "engine/screen_elements.h"
#include "foundations/coordinates.h"
#include "mainwindow/map.h"
#include "models/program_settings.h"
#include "panels/products.h"

#include "program_run.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace sq {
namespace {

using sqtest::WaitFor;

TEST(MainWindowTest, NationalRadarFromTheSelectorAppearsOnTheMapAndTheMapPans) {
  if (!sqtest::ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(WaitFor(
      [] { return FrameState.MainWindowReady && FrmMapProducts && RenderState.MapDevice; }));
  // An earlier case in the same program may have loaded the mosaic, which the click would take
  // off: the case starts from an empty map.
  FrmMap->ClearMapClick();

  FrmMapProducts->ProductListButtonClicked(0, 0);
  const TWeatherProductCategoryItem& radar = ProductCategories[0].Items[0];
  ASSERT_TRUE(WaitFor([&radar] { return radar.Status.starts_with("Last Updated "); }))
      << radar.Status;
  ASSERT_NE(radar.Layer, nullptr);
  EXPECT_TRUE(radar.Layer->Visible);
  EXPECT_EQ(WeatherMap->Layer(radar.MapSlot).get(), radar.Layer.get());

  // A left drag of 100 pixels to the right moves the centre 100 times the scale to the west.
  auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
  ASSERT_NE(panel, nullptr);
  const double startX = MapView.ViewCenterX;
  const double scale = MapView.MapScale;
  QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(300, 300));
  QTest::mouseMove(panel, QPoint(350, 300));
  QTest::mouseMove(panel, QPoint(400, 300));
  QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(400, 300));
  WaitFor([] { return false; }, 200);
  EXPECT_NEAR(MapView.ViewCenterX, startX - 100 * scale, 2 * scale);
}

// An Xvfb server of its own for a case that this process has not yet opened a display for; it
// becomes the process's display, and ends by itself once this process, its last client, has
// gone (a server ended earlier would take the program's connection with it).
class PrivateDisplay {
public:
  PrivateDisplay() {
    if (QApplication::instance())
      return;
    int ready[2];
    if (pipe(ready) != 0)
      return;
    if (fork() == 0) {
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
             "tcp", "-terminate", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(ready[0]);
    if (!number.empty())
      setenv("DISPLAY", (":" + number).c_str(), 1);
  }
};

// At start the map sees the pointer where it already rests, as after a move: the information
// bar shows the place under the pointer before the user has moved it.
TEST(MainWindowTest, StartShowsThePlaceUnderTheRestingPointer) {
  if (qEnvironmentVariableIsEmpty("DISPLAY"))
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // A display of the case's own, where no window of another program comes between the pointer
  // and the map (when this process has not opened one already).
  const PrivateDisplay display;
  // The pointer rests in the middle of the screen, where the map will lie, before the window
  // exists: the window never sees it move.
  sqtest::ProgramRun::EnsureApplication();
  const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
  QCursor::setPos(middle);
  ASSERT_TRUE(WaitFor([&middle] { return QCursor::pos() == middle; }));
  ASSERT_TRUE(sqtest::ProgramRun::Restart());
  ASSERT_TRUE(WaitFor([] { return FrameState.MainWindowReady && !FrmMap->InitTimer->Enabled(); }));
  WaitFor([] { return ScreenElementsState.InfoBarText.find("\xB0") != std::string::npos; });
  auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
  ASSERT_NE(panel, nullptr);
  const QPoint local = panel->mapFromGlobal(QCursor::pos());
  ASSERT_TRUE(QRect(QPoint(0, 0), panel->size()).contains(local));
  EXPECT_FALSE(ScreenElementsState.InfoBarText.empty());
  EXPECT_NE(ScreenElementsState.InfoBarText.find("\xB0"), std::string::npos)
      << ScreenElementsState.InfoBarText;
}

// Applied settings reach the fonts at once: a larger layer-label font replaces the shared one
// (the old one released, the labels that used it moved to the new), and the city-label fonts
// take the new size.
TEST(MainWindowTest, AppliedSettingsRecreateTheLabelFonts) {
  if (!sqtest::ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(WaitFor([] { return FrameState.MainWindowReady && RenderState.MapDevice; }));
  auto lineHeight = [](int Font) {
    return RenderState.MapFonts.at(std::size_t(Font)).Font->LineHeight();
  };
  const TProgramSettings saved = ProgramSettings;
  const int oldLabelFont = ScreenElementsState.LayerLabelFont;
  const int oldLabelHeight = lineHeight(oldLabelFont);
  const int oldCityHeight = lineHeight(RenderState.CityFontMedium);
  TLayerMapLabel label;
  label.Category = 3;
  label.Font = oldLabelFont;
  ScreenElementsState.LayerMapLabels.push_back(label);

  ProgramSettings.LayerLabelSize = 2 * saved.LayerLabelSize;
  ProgramSettings.CityLabelSize = 2 * saved.CityLabelSize;
  ApplySettings();

  const int newLabelFont = ScreenElementsState.LayerLabelFont;
  EXPECT_NE(newLabelFont, oldLabelFont);
  EXPECT_EQ(RenderState.MapFonts.at(std::size_t(oldLabelFont)).Font, nullptr);
  EXPECT_GT(lineHeight(newLabelFont), oldLabelHeight);
  EXPECT_EQ(ScreenElementsState.LayerMapLabels.back().Font, newLabelFont);
  EXPECT_GT(lineHeight(RenderState.CityFontMedium), oldCityHeight);

  ScreenElementsState.LayerMapLabels.pop_back();
  ProgramSettings = saved;
  ApplySettings();
}

// The layer editor's apply moves a product's legend under its on-map label ("-1": the entry
// gets a texture the map draws) and back into the legend window ("0"), one entry throughout.
TEST(MainWindowTest, ShowLegendUnderLabelMovesTheLegendEntry) {
  if (!sqtest::ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(WaitFor(
      [] { return FrameState.MainWindowReady && FrmMapProducts && RenderState.MapDevice; }));
  TWeatherProductCategoryItem& radar = ProductCategories[0].Items[0];
  if (!radar.Layer)
    FrmMapProducts->ProductListButtonClicked(0, 0);
  ASSERT_TRUE(WaitFor([&radar] { return radar.Layer && !radar.Busy; }));
  auto entriesOf = [&radar](bool UnderLabel) {
    return std::count_if(LegendState.LegendEntries.begin(), LegendState.LegendEntries.end(),
                         [&](const TQZLegendEntry& Entry) {
                           return Entry.Layer == radar.Layer.get() &&
                                  Entry.MakeTexture == UnderLabel;
                         });
  };
  ASSERT_EQ(entriesOf(false) + entriesOf(true), 1);
  const std::string saved = GetLayerSetting(radar.Settings, "showLegendUnderLabel");

  for (const auto& [value, underLabel] : {std::pair{"-1", true}, std::pair{"0", false}}) {
    SetLayerSetting(radar.Settings, "showLegendUnderLabel", value, true, 4);
    FrmMap->PlaceItemLegend(0, 0);
    EXPECT_EQ(entriesOf(underLabel), 1) << value;
    EXPECT_EQ(entriesOf(!underLabel), 0) << value;
  }
  SetLayerSetting(radar.Settings, "showLegendUnderLabel", saved, false, 4);
}

// The custom logo's file name is the stored text, however long: a path of more than 255
// characters loads its image like a short one.
TEST(MainWindowTest, ACustomLogoLoadsFromALongPath) {
  const sqtest::ProgramRun* run = sqtest::ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(WaitFor([] { return FrameState.MainWindowReady && RenderState.MapDevice; }));
  std::filesystem::path folder = run->Served("logo");
  while (folder.string().size() < 300)
    folder /= std::string(60, 'd');
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "logo.png").string();
  QImage image(24, 12, QImage::Format_RGB32);
  image.fill(Qt::white);
  ASSERT_TRUE(image.save(QString::fromStdString(file)));
  const TProgramSettings saved = ProgramSettings;

  ProgramSettings.DefaultLogo = false;
  ProgramSettings.LogoFile = file;
  ProgramSettings.LogoFileLength = std::uint8_t(file.size() % 256);
  ApplySettings();

  EXPECT_EQ(ScreenElementsState.CustomLogoSize, (TPoint{24, 12}));
  ProgramSettings = saved;
  ApplySettings();
}

}  // namespace
}  // namespace sq
