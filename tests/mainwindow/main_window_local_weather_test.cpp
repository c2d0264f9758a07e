// The local weather window in the running program: opened from the map menu for the point under
// the menu, it shows the nearest station's observation and history and draws the hourly graph;
// a station click reuses the same window.

#include "engine/render.h"
#include "engine/view_navigation.h"
#include "foundations/coordinates.h"
#include "mainwindow/map_clicks.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/localweather.h"

#include "program_run.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sq {
namespace {

using sqtest::ProgramRun;
using sqtest::WaitFor;

std::string Fixture(const std::string& Name) {
  std::ifstream in(std::filesystem::path(SQ_FIXTURES_DIR) / "local_weather" / Name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

QAction* MapMenuEntry(const QString& Caption) {
  for (QAction* action : FrmMap->findChildren<QAction*>())
    if (action->text() == Caption)
      return action;
  return nullptr;
}

class MainWindowLocalWeatherTest : public ::testing::Test {
protected:
  void SetUp() override {
    run = ProgramRun::Get();
    if (!run)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    Serve("forecast/xml/current_obs/KBOS.xml", Fixture("KBOS.xml"));
    Serve("forecast/data/obhistory/KBOS.html", Fixture("KBOS.html"));
    // One page serves both the point forecast and the graph request.
    Serve("forecast/MapClick.php", Fixture("forecast.html") + Fixture("graph.html"));
    Serve("forecast/meteograms/Plotter.php", Fixture("graph.png"));
  }

  void Serve(const std::string& path, const std::string& text) const {
    const auto file = run->Served(path);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  ProgramRun* run = nullptr;
};

TEST_F(MainWindowLocalWeatherTest, MapMenuOpensTheWindowForThePointAndItDrawsTheGraph) {
  // Boston Logan at the centre of the map panel, where the menu opens.
  const TMapPoint logan = GeoToMap(-71.01666666666667, 42.36666666666667);
  RenderState.MapScale = 0.02;
  RenderState.ViewCenterX = ViewNavigationState.SavedCenterX = logan.X;
  RenderState.ViewCenterY = ViewNavigationState.SavedCenterY = -logan.Y;
  ProgramRun::Frame();
  MapClicksState.MapMenuPoint = {FrmMap->DrawPanel->width() / 2, FrmMap->DrawPanel->height() / 2};
  InteractionHost().PopupMapMenu(MapClicksState.MapMenuPoint.X, MapClicksState.MapMenuPoint.Y,
                                 false);
  QAction* entry = MapMenuEntry("View Current conditions/Forecast for this point");
  ASSERT_NE(entry, nullptr);
  if (QWidget* popup = QApplication::activePopupWidget())
    popup->close();
  entry->trigger();

  ASSERT_NE(FrmLocal, nullptr);
  TFrmLocal* window = FrmLocal;
  ASSERT_TRUE(WaitFor([&] {
    return window->HistoryBar->maximum() == 4 && !window->WTemp->text().isEmpty() &&
           window->NineDayForecast->toPlainText().contains("Tonight");
  }));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->StationId, "KBOS");
  EXPECT_EQ(window->WTemp->text(), "28.0 F (-2.2 C)");
  EXPECT_EQ(window->WConditions->text(), "Light Snow");

  window->Content->setCurrentIndex(1);
  window->GetHourlyForecast->click();
  ASSERT_EQ(window->Graph->pixmap().size(), QSize(120, 60));
  // The graph as the window draws it on the screen.
  const QImage shown = window->Graph->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(30, 30)), QColor(200, 40, 40));

  // A left click on a station icon goes to the same window.
  InteractionHost().OpenLocalStation("KBOS");
  EXPECT_EQ(FrmLocal, window);
  window->close();
}

}  // namespace
}  // namespace sq
