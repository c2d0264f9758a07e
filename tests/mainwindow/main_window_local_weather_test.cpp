// The local weather window in the running program: opened from the map menu for the point under
// the menu, it shows the nearest station's observation and history and draws the hourly graph;
// a station click reuses the same window. The forecast shows with its pictures, fetched from the
// forecast service into the cache, and the program's loading picture and style sheet.

#include "engine/render.h"
#include "foundations/coordinates.h"
#include "mainwindow/map_clicks.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/localweather.h"
#include "foundations/globals.h"
#include "mainwindow/map.h"

#include "program_run.h"
#include "support/files.h"
#include "support/png_bytes.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace sq {
namespace {

using sqtest::ProgramRun;
using sqtest::WaitFor;

std::string LocalWeatherFixture(const std::string& Name) {
  return sqtest::ReadWhole(std::filesystem::path(SQ_FIXTURES_DIR) / "local_weather" / Name);
}

using sqtest::MapMenuEntry;

class MainWindowLocalWeatherTest : public ::testing::Test {
protected:
  void SetUp() override {
    run = ProgramRun::Get();
    if (!run)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    Serve("forecast/xml/current_obs/KBOS.xml", LocalWeatherFixture("KBOS.xml"));
    Serve("forecast/data/obhistory/KBOS.html", LocalWeatherFixture("KBOS.html"));
    // One page serves both the point forecast and the graph request.
    Serve("forecast/MapClick.php",
          LocalWeatherFixture("forecast.html") + LocalWeatherFixture("graph.html"));
    Serve("forecast/meteograms/Plotter.php", LocalWeatherFixture("graph.png"));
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
  ProgramRun::FrameAt(-71.01666666666667, 42.36666666666667, 0.02);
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

  // A left click on a station icon goes to the same window; the station menu's "Load Station
  // Data" frees it and opens a new one.
  InteractionHost().OpenLocalStation("KBOS");
  EXPECT_EQ(FrmLocal, window);
  QPointer<TFrmLocal> first = window;
  InteractionHost().OpenLocalStationInNewWindow("KBOS");
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(FrmLocal, nullptr);
  EXPECT_TRUE(FrmLocal->isVisible());
  EXPECT_EQ(FrmLocal->StationId, "KBOS");
  FrmLocal->close();
}

// The names of the pictures in the document, in order.
std::vector<QString> PictureNames(const QTextDocument& Document) {
  std::vector<QString> names;
  for (QTextBlock block = Document.begin(); block.isValid(); block = block.next())
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
      if (const QTextCharFormat format = fragment.fragment().charFormat(); format.isImageFormat())
        names.push_back(format.toImageFormat().name());
  return names;
}

QImage Picture(QTextDocument& Document, const QString& Name) {
  return Document.resource(QTextDocument::ImageResource, QUrl(Name)).value<QImage>();
}

// A forecast page of the service with one block per period.
std::string ForecastPage(const std::vector<std::string>& Periods) {
  std::string page = "<html><body>\r\n<div class=\"div-full point-forecast-icons\">\r\n";
  for (const std::string& period : Periods)
    page +=
        "<div class=\"one-ninth\"><div class=\"tombstone-container\">"
        "<p class=\"txt-ctr-caps\">" +
        period + "</p><p class=\"short-desc\">Chance Snow then Rain</p></div></div>\r\n";
  return page + "</div>\r\n</div>\r\n</body></html>";
}

// Where the text Word begins in the browser's forecast box, and where its last letter stands.
std::pair<QRect, QRect> WordPlace(QTextBrowser& Browser, const QString& Word) {
  const QTextCursor found = Browser.document()->find(
      Word, 0, QTextDocument::FindWholeWords | QTextDocument::FindCaseSensitively);
  if (found.isNull())
    return {};
  QTextCursor at(found);
  at.setPosition(found.selectionStart());
  const QRect first = Browser.cursorRect(at);
  at.setPosition(found.selectionEnd() - 1);
  return {first, Browser.cursorRect(at)};
}

// The forecast periods show side by side, as on the service's page: several at once in the
// window, each name at the same height, from left to right.
TEST_F(MainWindowLocalWeatherTest, ForecastPeriodsShowSideBySide) {
  const std::vector<std::string> periods = {"Tonight", "Friday", "Fridaynight", "Saturday"};
  Serve("forecast/MapClick.php", ForecastPage(periods));

  InteractionHost().OpenLocalStation("KBOS");
  ASSERT_NE(FrmLocal, nullptr);
  QTextBrowser& browser = *FrmLocal->NineDayForecast;
  ASSERT_TRUE(WaitFor([&] { return browser.toPlainText().contains("Saturday"); }));
  ASSERT_TRUE(WaitFor([&] { return browser.isVisible(); }));
  QRect previous;
  for (const std::string& period : periods) {
    const QRect at = WordPlace(browser, QString::fromStdString(period)).first;
    ASSERT_FALSE(at.isNull()) << period;
    EXPECT_TRUE(browser.viewport()->rect().contains(at)) << period << " is in view";
    if (!previous.isNull()) {
      EXPECT_EQ(at.top(), previous.top()) << period;
      EXPECT_GT(at.left(), previous.left()) << period;
    }
    previous = at;
  }
  FrmLocal->close();
}

// The nine periods of a whole forecast keep their words whole, each on one line; the row is
// wider than the box and scrolls.
TEST_F(MainWindowLocalWeatherTest, ForecastPeriodsKeepTheirWordsWhole) {
  Serve("forecast/MapClick.php",
        ForecastPage({"This Afternoon", "Tonight", "Thursday", "Thursday Night", "Saturday",
                      "Saturday Night", "Sunday", "Sunday Night", "Wednesday"}));

  InteractionHost().OpenLocalStation("KBOS");
  ASSERT_NE(FrmLocal, nullptr);
  QTextBrowser& browser = *FrmLocal->NineDayForecast;
  ASSERT_TRUE(WaitFor([&] { return browser.toPlainText().contains("Wednesday"); }));
  ASSERT_TRUE(WaitFor([&] { return browser.isVisible(); }));
  for (const char* word : {"Afternoon", "Tonight", "Thursday", "Saturday", "Wednesday", "Chance"}) {
    const auto [first, last] = WordPlace(browser, word);
    ASSERT_FALSE(first.isNull()) << word;
    EXPECT_EQ(first.top(), last.top()) << word << " is not broken across lines";
  }
  EXPECT_GT(browser.horizontalScrollBar()->maximum(), 0);
  FrmLocal->close();
}

TEST_F(MainWindowLocalWeatherTest, ForecastShowsItsPicturesFromTheServiceOnly) {
  Serve("forecast/MapClick.php",
        "<html><body>\r\n<div class=\"div-full point-forecast-icons\">\r\n"
        "<div><p class=\"txt-ctr-caps\">Tonight</p><img src=\"/newimages/medium/sct.png\" "
        "alt=\"Tonight\"><p class=\"temp temp-low\">Low: 24 &deg;F</p></div>\r\n"
        "<div><p class=\"txt-ctr-caps\">Friday</p><img src=\"DualImage.php?i=bkn&j=ra\" "
        "alt=\"Friday\"><img src=\"https://elsewhere.example/track.png\">"
        "<img src=\"/newimages/medium/sct.png\"><p class=\"temp temp-high\">High: 40</p></div>\r\n"
        "</div>\r\n</div>\r\n</body></html>");
  Serve("forecast/newimages/medium/sct.png", sqtest::PngBytes(QColor(200, 0, 0), 20, 20));
  Serve("forecast/DualImage.php", sqtest::PngBytes(QColor(0, 0, 200), 20, 20));

  InteractionHost().OpenLocalStation("KBOS");  // a click on the station's icon
  ASSERT_NE(FrmLocal, nullptr);
  QTextDocument& document = *FrmLocal->NineDayForecast->document();
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<QString> names = PictureNames(document);
    return document.toPlainText().contains("Friday") && names.size() == 4 &&
           std::all_of(names.begin(), names.end(), [&](const QString& name) {
             return name.isEmpty() || !Picture(document, name).isNull();
           });
  }));
  const std::vector<QString> names = PictureNames(document);
  EXPECT_EQ(Picture(document, names[0]).pixelColor(5, 5), QColor(200, 0, 0));
  EXPECT_EQ(Picture(document, names[1]).pixelColor(5, 5), QColor(0, 0, 200));
  EXPECT_TRUE(names[2].isEmpty()) << "a picture of another host keeps no address";
  EXPECT_EQ(names[3], names[0]) << "the same picture twice is one file";
  for (const QString& name : {names[0], names[1]})
    EXPECT_TRUE(name.startsWith(
        QString::fromStdString("file://" + MapState.CacheFolder + "forecast_pictures/")))
        << name.toStdString();
  const std::vector<std::string> requests = run->Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/forecast/newimages/medium/sct.png"), 1);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/forecast/DualImage.php?i=bkn&j=ra"), 1);

  // The program's style sheet sets the period names in bold capitals.
  const QTextCursor period = document.find("Tonight");
  ASSERT_FALSE(period.isNull());
  EXPECT_EQ(period.charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(period.charFormat().fontCapitalization(), QFont::AllUppercase);

  // The loading page shows the program's own loading picture.
  FrmLocal->ShowForecastHtml(LoadingForecastPage(ProgramFolder()));
  const std::vector<QString> loading = PictureNames(document);
  ASSERT_EQ(loading.size(), 1u);
  EXPECT_FALSE(Picture(document, loading[0]).isNull());
  FrmLocal->close();
}

}  // namespace
}  // namespace sq
