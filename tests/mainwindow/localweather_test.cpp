// The local weather window against a local server: a point loads its observation, forecast and
// history; two quick loads keep only the second; the town search encodes the place and remembers
// it; the hourly graph shows its image and hover texts, exports by extension, and a failed graph
// download never leaves the earlier graph on show; failed point downloads are reported.

#include "mainwindow/localweather.h"

#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "mainwindow/map.h"
#include "panels/panel_application.h"
#include "products/download.h"
#include "products/icao_cache.h"
#include "support/download_idle.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QCheckBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace sq {
namespace {

// Reads a recorded service answer whole. Binary mode keeps line ends and image bytes as they are;
// a file that can't be opened gives an empty string, which shows up later as a failed expectation.
std::string Fixture(const std::string& Name) {
  std::ifstream in(std::filesystem::path(SQ_FIXTURES_DIR) / "local_weather" / Name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string FileText(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Linear search by station id. An unknown id marks the test as failed but lets it run on with a
// default point.
TMapPoint StationPosition(std::string_view Id) {
  for (const TOriginalWeatherStation& station : OriginalWeatherStations)
    if (station.Id == Id)
      return station.Position;
  ADD_FAILURE() << "no station " << Id;
  return {};
}

std::string Plain(const QLabel* Label) { return Label->text().toStdString(); }

// The search resumes behind the inserted text, so To may contain From: "a" to "aa" turns "a-a"
// into "aa-aa" and stops. From must not be empty, as an empty text is found at each position and
// the loop would not end.
void ReplaceAll(std::string& Text, const std::string& From, const std::string& To) {
  for (std::size_t at = Text.find(From); at != std::string::npos;
       at = Text.find(From, at + To.size()))
    Text.replace(at, From.size(), To);
}

// Runs the real window against a server in the same process. The server's threads answer the
// requests while the test thread pumps Qt events until the window shows what is expected, so the
// data shared between the two sides is either atomic or guarded by the mutex.
class LocalWeatherTest : public ::testing::Test, public sqtest::WithPanelApplication {
protected:
  void SetUp() override {
    Route();
    ASSERT_TRUE(sqtest::PumpUntil([&] { return server.server().is_running(); }));
    // The service address, folders and message hook have to be in place before the window is
    // built, because its constructor already reads the place cache.
    setenv("STORMQUILL_SERVICE_BASE", server.url("/lw").c_str(), 1);
    setenv("STORMQUILL_DATA", (data.path().string() + "/").c_str(), 1);
    setenv("STORMQUILL_HOME", SQ_PROGRAM_DIR, 1);
    // The key is percent-encoded already; the town search test checks that it reaches the request
    // as it stands and is not encoded a second time.
    setenv("STORMQUILL_GEOCODING_KEY", "Test%2BKey", 1);
    MapState.CacheFolder = cache.path().string() + "/";
    GlobalsState.ShowMessageHook = [this](const std::string& message) {
      messages.push_back(message);
    };
    window = new TFrmLocal(nullptr);
  }
  void TearDown() override {
    // Tests may end with answers still under way, so the downloads are stopped while the window
    // they report to exists. The restart makes them usable for the next test.
    ShutdownDownloads();
    RestartDownloads();
    delete window;
    // The hook holds a pointer to this test object and must not outlive it.
    GlobalsState.ShowMessageHook = nullptr;
    for (const char* name : {"STORMQUILL_SERVICE_BASE", "STORMQUILL_DATA", "STORMQUILL_HOME",
                             "STORMQUILL_GEOCODING_KEY"})
      unsetenv(name);
  }

  // The services under /lw: observations and history of any "K" station (KJFK answers slowly
  // and names itself, so that its texts would show if they arrived last), the aviation data of
  // EGLL, the forecast and graph pages, the graph image and the geocoding answer.
  void Route() {
    auto& http = server.server();
    http.Get(R"(/lw/forecast/xml/current_obs/(\w+)\.xml)", [this](const auto& req, auto& res) {
      if (pointFails) {
        res.status = 404;
        return;
      }
      // The id captured from the path picks the variant. Apart from KJFK, each station gets
      // Boston's observation unchanged.
      const std::string id = req.matches[1];
      std::string xml = Fixture("KBOS.xml");
      if (id == "KJFK") {
        SlowDown();
        ReplaceAll(xml, "Boston, Logan International Airport, MA", "New York Kennedy");
        ReplaceAll(xml, "Light Snow", "Thunderstorm");
      }
      res.set_content(xml, "text/xml");
    });
    http.Get(R"(/lw/forecast/data/obhistory/(\w+)\.html)", [this](const auto& req, auto& res) {
      if (pointFails) {
        res.status = 404;
        return;
      }
      if (req.matches[1] == "KJFK")
        SlowDown();
      res.set_content(Fixture("KBOS.html"), "text/html");
    });
    http.Get("/lw/forecast/MapClick.php", [this](const auto& req, auto& res) {
      // One address serves both the forecast page and the graph page, told apart by FcstType. Only
      // graph requests are recorded, so the query counts in the tests are not disturbed by the
      // forecast of a station load.
      if (req.get_param_value("FcstType") != "graphical") {
        if (pointFails)
          res.status = 404;
        else
          res.set_content(Fixture("forecast.html"), "text/html");
        return;
      }
      std::lock_guard lock(mutex);
      // Recorded before the failure check, so a request that is answered with 404 counts too.
      graphQueries.push_back(req.target);
      if (graphFails) {
        res.status = 404;
        return;
      }
      res.set_content(Fixture("graph.html"), "text/html");
    });
    http.Get("/lw/forecast/meteograms/Plotter.php", [this](const auto&, auto& res) {
      // A test swaps the image between requests, hence the lock around reading it.
      std::lock_guard lock(mutex);
      res.set_content(graphImage, "image/png");
    });
    http.Get("/lw/aviation/dataserver_current/httpparam", [](const auto& req, auto& res) {
      const bool csv = req.get_param_value("format") == "csv";
      res.set_content(Fixture(csv ? "EGLL.csv" : "EGLL.xml"), "text/plain");
    });
    http.Get("/lw/geocoding/geocoding/v1/address", [this](const auto& req, auto& res) {
      {
        std::lock_guard lock(mutex);
        geocodeQueries.push_back(req.target);
      }
      const std::string place = req.get_param_value("location");
      // "Nowhere" gets a table without coordinate columns, which the window reports as not found.
      // Any other place, however it is spelled, is located at Boston.
      res.set_content(place == "Nowhere"
                          ? "Street,City\r\n\"a\",\"b\"\r\n"
                          : "Street,City,County,State,Postal,Country,Lat,Lng\r\n"
                            "\"\",\"Boston\",\"Suffolk\",\"MA\",\"02128\",\"US\",\"42.3667\","
                            "\"-71.0167\"\r\n",
                      "text/csv");
    });
  }

  // Blocks only the server thread that handles the request, so answers for another station can
  // overtake this one.
  void SlowDown() { std::this_thread::sleep_for(std::chrono::milliseconds(700)); }

  // The slider's maximum equals the number of records: with 4 records, positions 0 to 3 are
  // history and position 4 is the latest observation.
  bool HistoryShown(int Records) const {
    return window->HistoryBar->maximum() == Records && window->TimeLabel->isEnabled();
  }

  void LoadBoston() {
    window->LoadStation("KBOS");
    // Waits for history, observation and forecast, which arrive in no fixed order. A failed
    // assertion here leaves only this helper; the calling test carries on.
    ASSERT_TRUE(sqtest::PumpUntil([&] {
      return HistoryShown(4) && Plain(window->ICAOID) == "ICAO Id: KBOS" &&
             window->NineDayForecast->toPlainText().contains("Tonight");
    }));
  }

  // Returns a copy made under the lock, so the caller can inspect it while the server's threads go
  // on recording.
  std::vector<std::string> GraphQueries() {
    std::lock_guard lock(mutex);
    return graphQueries;
  }

  sqtest::FixtureServer server;
  sqtest::TempDir cache, data;
  TFrmLocal* window = nullptr;
  std::vector<std::string> messages;
  std::mutex mutex;  // guards the request records, written by the server's threads
  std::vector<std::string> graphQueries, geocodeQueries;
  std::string graphImage = Fixture("graph.png");  // the graph image the service answers
  // Set by the test thread and read by the server's threads, so switching a failure on needs no
  // lock.
  std::atomic<bool> graphFails{false};
  std::atomic<bool> pointFails{false};  // the observation, history and forecast answer 404
};

// At its smallest size the window shows every series caption whole ("Precipitation Potential"
// was cut).
TEST_F(LocalWeatherTest, EverySeriesCaptionFitsAtTheSmallestSize) {
  window->Content->show();
  // The checks are on the second page. It has to be the current page of a shown window, and the
  // events processed, before its layout gives the boxes their real widths.
  window->Content->setCurrentIndex(1);
  window->show();
  window->resize(window->minimumSize());
  QApplication::processEvents();
  const QList<QCheckBox*> series = window->Content->widget(1)->findChildren<QCheckBox*>();
  // Also keeps the loop below from passing without having looked at a single box.
  ASSERT_EQ(series.size(), 12);
  for (const QCheckBox* box : series)
    EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
}

TEST_F(LocalWeatherTest, PointLoadsObservationForecastAndHistory) {
  // Only a position is given; the window has to find the station that belongs to it by itself.
  window->LoadLocation(StationPosition("KBOS"));
  ASSERT_TRUE(sqtest::PumpUntil([&] {
    return HistoryShown(4) && !Plain(window->WTemp).empty() &&
           window->NineDayForecast->toPlainText().contains("Tonight");
  }));
  EXPECT_EQ(window->StationId, "KBOS");
  EXPECT_EQ(window->windowTitle().toStdString(),
            "Local Weather for Boston, Logan International Airport, MA");
  EXPECT_EQ(Plain(window->ICAOID), "ICAO Id: KBOS");
  EXPECT_EQ(Plain(window->LatLon), "Lat: 42.36056N Lon: -71.01056W");
  EXPECT_EQ(Plain(window->Update), "Last Updated on Dec 16 2026, 2:54 pm EST");
  // The latest observation shows both units: (28 - 32) x 5 / 9 = -2.2. The history positions below
  // show one unit only.
  EXPECT_EQ(Plain(window->WTemp), "28.0 F (-2.2 C)");
  EXPECT_EQ(Plain(window->WConditions), "Light Snow");
  EXPECT_EQ(Plain(window->WWindGust), "Wind Gusts: 24.0 mph");
  EXPECT_EQ(Plain(window->WWindDir), "Wind Direction: Northeast (50°)");
  EXPECT_EQ(Plain(window->WApparentTemp), "Feels Like: 16 F (-9 C)");
  EXPECT_EQ(Plain(window->WHumidity), "Humidity: 85%");
  EXPECT_FALSE(window->WIcon->pixmap().isNull()) << "the snow icon of the program's icons";
  // The plain text is what the user reads, so both phrases must be missing from the displayed
  // forecast itself.
  const QString forecast = window->NineDayForecast->toPlainText();
  EXPECT_FALSE(forecast.contains("injected"));
  EXPECT_FALSE(forecast.contains("After the forecast"));
  EXPECT_FALSE(std::filesystem::exists(MapState.CacheFolder + "forecast.html"))
      << "deleted once read";
  // The prompt of the place box is never remembered as a place.
  EXPECT_TRUE(IcaoCacheKeys().empty());

  // The slider walks back through the history, newest first; the rightmost end is the latest.
  window->HistoryBar->setValue(3);
  EXPECT_EQ(Plain(window->TimeLabel), "22nd 12:15 AM");
  EXPECT_EQ(Plain(window->WTemp), "28 F");
  EXPECT_EQ(Plain(window->WConditions), "Light Snow");
  EXPECT_EQ(Plain(window->WWindGust), "Wind Gusts: 24");
  window->HistoryBar->setValue(1);
  EXPECT_EQ(Plain(window->TimeLabel), "21st 09:53 AM");
  // The unit switch redraws the record on show without a move of the slider (-1.1 C is 30 F) and
  // stays in force when the slider returns to the latest observation.
  window->Button2->click();  // C°
  EXPECT_EQ(Plain(window->WTemp), "-1.1 C");
  window->HistoryBar->setValue(4);
  EXPECT_EQ(Plain(window->TimeLabel), "Latest (Drag Bar to go Back)");
  EXPECT_EQ(Plain(window->WTemp), "-2.2 C");
  EXPECT_TRUE(messages.empty());
}

// The observation and the history both fail: one message tells the user, whichever came first.
TEST_F(LocalWeatherTest, FailedDownloadsAreReportedOnceAndTheLoadingStatusEnds) {
  pointFails = true;
  window->LoadStation("KBOS");
  ASSERT_TRUE(sqtest::PumpUntil([&] {
    // Waiting until no download is running lets the later failure arrive too; otherwise a second
    // message could slip in after the count was taken.
    return sqtest::NoDownloadRunning() && !messages.empty() &&
           window->NineDayForecast->toPlainText().contains("Forecast unavailable");
  }));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages.front() == "History not found" || messages.front() == "No observation data")
      << messages.front();
  // The window is never shown in this test, so isVisible would be false in any case. isVisibleTo
  // asks whether the label would appear if its window were shown.
  EXPECT_FALSE(window->StatusTxt->isVisibleTo(window));
}

TEST_F(LocalWeatherTest, StationElsewhereUsesTheAviationService) {
  // Lower case and the trailing space are deliberate: the entry has to become the station id
  // "EGLL".
  window->ICAOIdText->setText("egll ");
  window->ICAOLookup->click();
  ASSERT_TRUE(sqtest::PumpUntil([&] { return HistoryShown(3) && !Plain(window->WTemp).empty(); }));
  EXPECT_EQ(window->StationId, "EGLL");
  EXPECT_TRUE(window->NineDayForecast->toPlainText().contains(
      "5-day forecast available for US points only"));
  EXPECT_EQ(Plain(window->WTemp), "68F (20.0C)");
  EXPECT_EQ(Plain(window->WConditions), "-RA");
  EXPECT_EQ(Plain(window->WHumidity), "Humidity: 60.0%");
  // With 3 records, position 2 is the newest history entry and position 3 the latest observation.
  // Both carry the same time here, so the word "Latest" tells them apart.
  window->HistoryBar->setValue(2);
  EXPECT_EQ(Plain(window->TimeLabel), "2026-12-16T14:50:00Z");
  EXPECT_EQ(Plain(window->WWind), "Wind Speed: 12");
  EXPECT_EQ(Plain(window->WWindGust), "Wind Gusts: 23");
  window->HistoryBar->setValue(3);
  EXPECT_EQ(Plain(window->TimeLabel), "Latest 2026-12-16T14:50:00Z");
}

// Closing the window stops only the national table's parse: the aviation history arriving after
// the window closed is read whole.
TEST_F(LocalWeatherTest, ClosedWindowStillReadsTheWholeAviationHistory) {
  window->LoadStation("EGLL");
  // Closed at once, before the history has been taken over. The window object has to survive the
  // close, as the checks below and TearDown still use it.
  window->close();
  ASSERT_TRUE(window->LocalWindowClosing);
  ASSERT_TRUE(sqtest::PumpUntil(
      [&] { return !window->ObservationHistory.empty() && window->TimeLabel->isEnabled(); }));
  EXPECT_EQ(window->ObservationHistory.size(), 3u);
  EXPECT_EQ(window->HistoryBar->maximum(), 3);
}

TEST_F(LocalWeatherTest, UnknownStationDoesNothing) {
  window->LoadStation("ZZZZ");
  // Checked straight after the call with no waiting: an unknown id is turned down before the
  // window takes it over as its station.
  EXPECT_TRUE(window->StationId.empty());
  EXPECT_TRUE(window->Label1->isVisibleTo(window));
  EXPECT_TRUE(messages.empty());
}

TEST_F(LocalWeatherTest, TwoQuickLoadsKeepOnlyTheSecond) {
  window->LoadStation("KJFK");  // answers slowly
  window->LoadStation("KBOS");
  ASSERT_TRUE(sqtest::PumpUntil([&] { return HistoryShown(4) && !Plain(window->WTemp).empty(); }));
  // Give the first point's answers every chance to arrive late.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  // Pumps events for the whole 1.5 seconds, where a plain sleep would hold back the late answers.
  // The slow station replies after 0.7 seconds, well within that time.
  sqtest::PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(window->StationId, "KBOS");
  EXPECT_EQ(window->windowTitle().toStdString(),
            "Local Weather for Boston, Logan International Airport, MA");
  EXPECT_EQ(Plain(window->WConditions), "Light Snow");
}

TEST_F(LocalWeatherTest, TownSearchEncodesThePlaceAndRemembersIt) {
  // Holds characters that would do damage if passed on raw: an unencoded & would start a new query
  // parameter, and | separates place and station in the cache file. In the request they become %26
  // and %7C; in the cache the | turns into a space.
  window->LocationText->setEditText("Boston, MA & Co|x");
  window->SearchTown();
  // No wait is needed, because SearchTown returns only after the geocoding request has been made.
  ASSERT_EQ(geocodeQueries.size(), 1u);
  EXPECT_NE(
      geocodeQueries[0].find("key=Test%2BKey&outFormat=csv&location=Boston%2C%20MA%20%26%20Co%7Cx"),
      std::string::npos)
      << geocodeQueries[0];
  ASSERT_TRUE(sqtest::PumpUntil([&] { return HistoryShown(4) && !Plain(window->WTemp).empty(); }));
  EXPECT_EQ(window->StationId, "KBOS");
  // One well-formed line, whatever the place text held.
  EXPECT_EQ(FileText(IcaoCacheFile()), "BOSTON, MA & CO X|KBOS\r\n");
  EXPECT_TRUE(window->searchtowns->isEnabled());

  window->LocationText->setEditText("Nowhere");
  window->SearchTown();
  EXPECT_EQ(messages, std::vector<std::string>{"Not Found"});
  // A search that found nothing must neither add a line nor disturb the one already stored.
  EXPECT_EQ(FileText(IcaoCacheFile()), "BOSTON, MA & CO X|KBOS\r\n");
}

TEST_F(LocalWeatherTest, EnterInThePlaceBoxSearches) {
  window->LocationText->setEditText("Nowhere");
  window->LocationText->setFocus();
  QTest::keyClick(window->LocationText, Qt::Key_Return);
  // Exactly one request: Enter must not start the search twice.
  EXPECT_EQ(geocodeQueries.size(), 1u);
  EXPECT_EQ(messages, std::vector<std::string>{"Not Found"});
}

TEST_F(LocalWeatherTest, PlaceListComesFromThePlaceCache) {
  EXPECT_EQ(window->LocationText->count(), 0);
  EXPECT_EQ(window->LocationText->currentText(), PlacePrompt);
  IcaoCacheAdd("Boston, MA", "KBOS");
  IcaoCacheAdd("New York, NY", "KJFK");
  // The list is filled when a window is built, so a second window is needed to see the new
  // entries. The names come back with each word capitalised, which is why "MA" reads "Ma".
  const TFrmLocal later(nullptr);
  ASSERT_EQ(later.LocationText->count(), 2);
  EXPECT_EQ(later.LocationText->itemText(0), "Boston, Ma");
  EXPECT_EQ(later.LocationText->itemText(1), "New York, Ny");
}

TEST_F(LocalWeatherTest, HourlyGraphImageHoverTextsAndExport) {
  LoadBoston();
  window->GetHourlyForecastClick();
  ASSERT_EQ(GraphQueries().size(), 1u);
  const std::string query = GraphQueries()[0];
  EXPECT_NE(query.find("/MapClick.php?w0=t&w1=td&"), std::string::npos) << query;
  // The request starts at hour 0 and names the point in decimal degrees; 42.366667 is 42 degrees
  // 22 minutes.
  EXPECT_NE(query.find("AheadHour=0&lg=english&unit=0&w3u=1&textField1=42.366667&"
                       "textField2=-71.016667&FcstType=graphical"),
            std::string::npos)
      << query;
  ASSERT_EQ(window->Graph->pixmap().size(), QSize(120, 60));
  // A pixel is compared as well as the size, since a blank picture of the right size would pass
  // the line above.
  EXPECT_EQ(window->Graph->pixmap().toImage().pixel(10, 10), qRgb(200, 40, 40));
  // The graph starts at hour 0, so there is nothing earlier to go back to.
  EXPECT_FALSE(window->GraphBack->isEnabled());
  EXPECT_TRUE(window->GraphForward->isEnabled());
  EXPECT_TRUE(window->GetHourlyForecast->isEnabled());
  ASSERT_EQ(window->GraphAreas.size(), 2u);
  window->GraphMouseMove(45);
  EXPECT_EQ(window->GraphConditions->text(),
            QString::fromUtf8("Tuesday 3Pm\r\n\r\n Tempurature: 28°F "));
  window->GraphMouseMove(500);  // right of the last area: unchanged
  EXPECT_TRUE(window->GraphConditions->text().contains("3Pm"));

  // The first bytes of each file prove that the extension chose the format; a PNG saved under
  // another name would fail here.
  const std::pair<const char*, QByteArray> formats[] = {{"graph.png", QByteArray("\x89PNG")},
                                                        {"graph.bmp", QByteArray("BM")},
                                                        {"graph.jpg", QByteArray("\xFF\xD8")}};
  for (const auto& [name, magic] : formats) {
    const std::string file = (cache / name).string();
    ASSERT_TRUE(window->ExportGraph(file)) << name;
    EXPECT_TRUE(QByteArray::fromStdString(FileText(file)).startsWith(magic)) << name;
  }
  // An extension without a known format must be refused without leaving an empty file behind.
  EXPECT_FALSE(window->ExportGraph((cache / "graph.nope").string()));
  EXPECT_FALSE(std::filesystem::exists(cache / "graph.nope"));

  window->GraphForward->click();
  // The list index is the hour offset: one step forward selects entry 48, and the second request
  // carries AheadHour=48.
  EXPECT_EQ(window->StartList->currentIndex(), 48);
  ASSERT_EQ(GraphQueries().size(), 2u);
  EXPECT_NE(GraphQueries()[1].find("AheadHour=48&"), std::string::npos);
}

// A graph image in grey, 8- or 16-bit, or in 16-bit colour (as ImageMagick writes them) shows
// its own colours.
TEST_F(LocalWeatherTest, GreyAndSixteenBitGraphImagesShowTheirColours) {
  LoadBoston();
  struct Case {
    const char* Options;
    QRgb Left, Right;
  };
  // The xc colour fills the canvas and the fill colour is drawn over columns 0 to 59, so Left is
  // the fill colour and Right the canvas colour. PNG colour type 0 is grey and 2 is RGB.
  const Case cases[] = {
      {"xc:'gray(90)' -fill 'gray(200)' -define png:color-type=0 -define png:bit-depth=8",
       qRgb(200, 200, 200), qRgb(90, 90, 90)},
      {"xc:'gray(90)' -fill 'gray(200)' -depth 16 -define png:color-type=0 "
       "-define png:bit-depth=16",
       qRgb(200, 200, 200), qRgb(90, 90, 90)},
      {"xc:'rgb(10,20,30)' -fill 'rgb(200,100,50)' -depth 16 -define png:color-type=2 "
       "-define png:bit-depth=16",
       qRgb(200, 100, 50), qRgb(10, 20, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Options);
    const std::string file = (cache.path() / "made.png").string();
    // The options go through the shell, so their quotes are needed around the parentheses.
    // ImageMagick's convert must be installed for this test.
    const std::string command = std::string("convert -size 120x60 ") + c.Options +
                                " -draw 'rectangle 0,0 59,59' 'png:" + file + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    {
      // The lock has its own block because it must be released before the click below: the click
      // waits for the image, and the server needs the same mutex to send it.
      std::lock_guard lock(mutex);
      graphImage = FileText(file);
    }
    window->GetHourlyForecastClick();
    const QImage shown = window->Graph->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(120, 60));
    // Column 10 lies in the drawn half and column 100 in the canvas half. The match is exact, so
    // 16-bit samples must come back to their 8-bit values without a rounding error.
    EXPECT_EQ(shown.pixel(10, 10), c.Left);
    EXPECT_EQ(shown.pixel(100, 10), c.Right);
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(LocalWeatherTest, FailedGraphDownloadNeverShowsTheEarlierGraph) {
  LoadBoston();
  window->GetHourlyForecastClick();
  // Makes sure there is an earlier graph; without it the checks below would prove nothing.
  ASSERT_FALSE(window->Graph->pixmap().isNull());
  graphFails = true;
  window->GetHourlyForecastClick();
  EXPECT_EQ(messages,
            std::vector<std::string>{"Hourly Forecast Graph Not Available For This Location"});
  EXPECT_TRUE(window->Graph->pixmap().isNull() || window->Graph->pixmap().size().isEmpty());
  // The hover areas belong to the old picture and have to go with it, or the mouse would still
  // bring up its texts.
  EXPECT_TRUE(window->GraphAreas.empty());
  // The button has to be usable again after the failure so that the user can retry.
  EXPECT_TRUE(window->GetHourlyForecast->isEnabled());
  // With no graph on show there is nothing to write, and the export must say so and not save the
  // earlier picture.
  EXPECT_FALSE(window->ExportGraph((cache / "old.png").string()));
}

}  // namespace
}  // namespace sq
