// The buoy explorer fills from the files of a local server, shows only the kinds the listing
// names, and survives being closed and freed while it fills its continuous-winds list.

#include "panels/buoy_explorer.h"

#include "foundations/conversions.h"
#include "foundations/map_data.h"
#include "foundations/palettes.h"
#include "panel_application.h"
#include "products/download.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace sq {
namespace {

// The buoy files that ServeStation copies into the served directory, where the window's requests
// find them.
const std::filesystem::path Fixtures = std::filesystem::path(SQ_FIXTURES_DIR) / "products/buoys";

// Gives the position of a station in the Buoys table, or -1 when the table does not have it;
// callers assert on that before using it as an index.
int StationIndex(std::string_view Id) {
  const auto found =
      std::find_if(Buoys.begin(), Buoys.end(), [&](const TBuoy& b) { return b.Id == Id; });
  return found == Buoys.end() ? -1 : int(found - Buoys.begin());
}

// Sets up a window, a local server and the download host that joins them. A test copies fixtures
// into the served directory, writes the listing into the cache and opens a station. The finished
// downloads come back through Host, which notes the kind and passes it to the window. Waiting goes
// through PumpUntil, so that events keep running meanwhile.
class BuoyExplorerTest : public ::testing::Test, public sqtest::WithPanelApplication {
protected:
  // Hands the buoy file reports to the window under test.
  class Host : public TDownloadHost {
  public:
    void LoadProduct(int, int, bool, bool) override {}
    void SetItemStatus(int, int, const std::string&) override {}
    void SetItemProgress(bool, int, int, int, int) override {}
    void ProductDownloadFailed(int, int, const std::string&) override {}
    void BuoyFileDownloaded(int kind) override {
      // The kind is noted before it is passed on, so reports is complete even when the window has
      // gone or is freed while handling it.
      reports.push_back(kind);
      if (window)
        window->FileDownloaded(kind);
    }
    // A QPointer turns null when the window is deleted, so a report that arrives later is noted
    // but not forwarded.
    QPointer<TFrmMapBuoy> window;
    std::vector<int> reports;
  };

  void SetUp() override {
    // The server starts on its own thread. Waiting until it runs keeps the first request from
    // being refused.
    ASSERT_TRUE(sqtest::PumpUntil([&] { return server.server().is_running(); }));
    // Has to be set before a station is opened, or the requests would go to the real service.
    setenv("STORMQUILL_SERVICE_BASE", server.baseUrl().c_str(), 1);
    BuildBuiltInPalettes();
    SetDownloadHost(&host);
    // The window has no parent that would delete it, so the fixture frees it in TearDown.
    window = new TFrmMapBuoy(Links(), nullptr);
    host.window = window;
    station = StationIndex("41001");
    ASSERT_GE(station, 0);
  }
  void TearDown() override {
    // Downloads stop first, while the host and window they report to still exist. Restarting them
    // directly afterwards leaves the downloader usable for the next test.
    ShutdownDownloads();
    RestartDownloads();
    SetDownloadHost(nullptr);
    // Some tests free the window themselves; the pointer is then null and deleting it does
    // nothing.
    delete window.data();
    unsetenv("STORMQUILL_SERVICE_BASE");
  }

  TBuoyExplorerLinks Links() {
    // The cache path ends in a slash so that file names can be appended directly. The lookup hands
    // out pointers into PalettesState, which therefore must not be rebuilt while the window uses
    // them; an unknown name gives null.
    return {cache.path().string() + "/", [](const std::string& name) -> const TColorPalette* {
              for (const TMapColorPalette& palette : PalettesState.BuiltInPalettes)
                if (palette.Name == name)
                  return &palette.Colors;
              return nullptr;
            }};
  }
  // Writes the listing that decides which kinds of file the window offers for a station.
  void List(const std::string& Listing) { std::ofstream(cache / "Buoys.status") << Listing; }
  // Puts a fixture where the service would have it, under the same path below the served
  // directory, so the window's own address building is tested too.
  void ServeStation(const std::string& Extension) {
    const auto file = served / ("ndbc/data/realtime2/41001" + Extension);
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(Fixtures / ("41001" + Extension), file);
  }
  // Looks through all reports so far and not just the newest one, because downloads can finish in
  // any order and a kind may have arrived before the test waits for it.
  bool Reported(int Kind) {
    return sqtest::PumpUntil(
        [&] { return std::count(host.reports.begin(), host.reports.end(), Kind) > 0; });
  }
  std::string Text(QLabel* Label) { return Label->text().toStdString(); }
  // A continuous-winds file of 20,000 records in the station's cache, long enough that its
  // list fill lets events through.
  void WriteLongWindsFile() {
    std::filesystem::create_directories(cache / "buoy_data");
    std::ofstream winds(cache / "buoy_data/41001.cwind");
    // Two heading lines come first, as in the service's files, and the records start on the third
    // line.
    winds << "#h\n#h\n";
    for (int i = 0; i < 20000; ++i)
      winds << "2026 12 16 12 50 230  7.0 240  9.0 1242\n";
  }

  // The server takes its root from served, so served has to be declared before it.
  sqtest::TempDir cache, served;
  sqtest::FixtureServer server{served.path().string()};
  Host host;
  QPointer<TFrmMapBuoy> window;
  int station = -1;
};

TEST_F(BuoyExplorerTest, EveryListedKindFillsItsGroupFromTheServedFiles) {
  std::string listing;
  for (const char* extension :
       {".txt", ".cwind", ".spec", ".data_spec", ".adcp", ".ocean", ".srad", ".dart"}) {
    ServeStation(extension);
    listing += std::string("41001") + extension + "\r\n";
  }
  List(listing);
  window->OpenStation(station);
  EXPECT_EQ(window->windowTitle().toStdString(), "Buoy Explorer: 41001");
  // The kinds are numbered from 1 and all eight were listed. The record counts below are only
  // meaningful once every report is in.
  for (int kind : {1, 2, 3, 4, 5, 6, 7, 8})
    ASSERT_TRUE(Reported(kind)) << kind;
  EXPECT_EQ(window->SMDRecords.size(), 3u);
  EXPECT_EQ(window->CWINDRecords.size(), 3u);
  EXPECT_EQ(window->SWDRecords.size(), 2u);
  EXPECT_EQ(window->ADCPRecords.size(), 1u);
  EXPECT_EQ(window->OceanRecords.size(), 1u);
  EXPECT_EQ(window->SRADRecords.size(), 2u);
  EXPECT_EQ(window->DARTRecords.size(), 1u);
  for (QGroupBox* group : window->Groups)
    EXPECT_TRUE(group->isEnabled()) << group->title().toStdString();

  // Three records give the slider the positions 0 to 2, with 0 the latest observation and higher
  // positions going back in time.
  EXPECT_EQ(window->TrackBar1->maximum(), 2);
  EXPECT_EQ(Text(window->GroupTimes[0]), "Observations: Latest");
  const std::string weather = Text(window->GroupValues[0]);
  EXPECT_NE(
      weather.find(QString::fromLatin1("Air Temperature: " + window->Value("12.0", okTemperature))
                       .toStdString()),
      std::string::npos)
      << weather;
  EXPECT_NE(weather.find("Visibility: N/A"), std::string::npos) << weather;
  EXPECT_NE(weather.find("Tide: N/A"), std::string::npos) << weather;
  window->TrackBar1->setValue(1);
  EXPECT_EQ(Text(window->GroupTimes[0]), "Observations: 12/16/2026 11:50:00 AM");
  EXPECT_NE(Text(window->GroupValues[0]).find("Wind Direction: Variable"), std::string::npos);

  ASSERT_EQ(window->ListView1->topLevelItemCount(), 3);
  EXPECT_EQ(window->ListView1->topLevelItem(1)->text(1).toStdString(), "N/A/N/A");
  EXPECT_EQ(window->ListView1->topLevelItem(0)->text(3).toStdString(), "42");
  EXPECT_EQ(window->TrackBar3->maximum(), 3) << "four current levels";
  EXPECT_FALSE(window->WaveStrips[0]->pixmap().isNull());
  EXPECT_FALSE(window->Image4->pixmap().isNull());

  // The values are compared before and after the unit change. No file arrives in between, so the
  // box alone must cause the text to be written anew.
  const std::string before = Text(window->GroupValues[4]);
  window->UnitBoxes[1]->setCurrentIndex(1);  // degrees C
  EXPECT_NE(Text(window->GroupValues[4]), before);
  EXPECT_NE(Text(window->GroupValues[4]).find("C\u00B0"), std::string::npos)
      << Text(window->GroupValues[4]);
}

// The latest observation (12.0 C, 7.0 m/s from 230 degrees gusting 9.0, 1015.2 hPa, waves of
// 1.5 m) reads in the units the boxes choose, each with its suffix.
TEST_F(BuoyExplorerTest, LatestObservationReadsInTheChosenUnits) {
  ServeStation(".txt");
  List("41001.txt\r\n");
  window->OpenStation(station);
  ASSERT_TRUE(Reported(1));
  // Returns an assertion result so that a failure prints the whole text of the group and not just
  // "false".
  const auto shows = [this](const char* Line) {
    const QString text = window->GroupValues[0]->text();
    return text.contains(QString::fromUtf8(Line))
               ? testing::AssertionSuccess()
               : testing::AssertionFailure() << text.toStdString();
  };
  // 12.0 x 1.8 + 32 = 53.6.
  EXPECT_TRUE(shows("Air Temperature: 53.6 F°"));
  EXPECT_TRUE(shows("Humidity: 88%"));
  EXPECT_TRUE(shows("Pressure: 29.98 inHg"));
  // 7.0 m/s x 2.237 = 15.66, shown with one decimal as 15.7.
  EXPECT_TRUE(shows("Wind Speed: 15.7 mph"));
  EXPECT_TRUE(shows("Wind Direction: 230° (SW)"));
  EXPECT_TRUE(shows("Wind Gust: 20.1 mph"));
  EXPECT_TRUE(shows("Wave Height: 4.9 ft"));

  // All four boxes change before the checks, and each must affect only its own quantity. Box 1
  // holds the temperature unit and box 3 the wave height unit.
  window->UnitBoxes[0]->setCurrentIndex(2);
  window->UnitBoxes[1]->setCurrentIndex(1);
  window->UnitBoxes[2]->setCurrentIndex(2);
  window->UnitBoxes[3]->setCurrentIndex(1);
  EXPECT_TRUE(shows("Wind Speed: 13.6 knots"));
  EXPECT_TRUE(shows("Air Temperature: 12 C°"));
  EXPECT_TRUE(shows("Pressure: 14.73 psi"));
  // 1.5 / 1609.344 = 0.00093, which needs three decimals to show anything but zero.
  EXPECT_TRUE(shows("Wave Height: 0.001 mi"));
  window->UnitBoxes[3]->setCurrentIndex(4);
  // 1.5 m x 1.0936 = 1.64, shown as 1.6.
  EXPECT_TRUE(shows("Wave Height: 1.6 yd"));
}

// The caption names the station in upper case, the title as the buoy table writes it, after
// the station's kind.
TEST_F(BuoyExplorerTest, TitleNamesTheStationAsTheTableWritesIt) {
  const int station0y2w3 = StationIndex("0y2w3");
  ASSERT_GE(station0y2w3, 0);
  // An empty listing offers no kind, so the captions stay without values and the text ends with
  // the bare "Tide: ".
  List("");
  window->OpenStation(station0y2w3);
  EXPECT_EQ(window->windowTitle().toStdString(), "Buoy Explorer: 0Y2W3");
  EXPECT_EQ(Text(window->MainLbl), std::string(Buoys[std::size_t(station0y2w3)].Kind) + ": 0y2w3");
  EXPECT_TRUE(Text(window->GroupValues[0]).ends_with("\nTide: "));
}

TEST_F(BuoyExplorerTest, OnlyTheKindsListedForThisVeryStationAreOffered) {
  // Two entries come close to matching: "141001.spec" ends with this station's file name and
  // "41001.cwind.gz" begins with one. Neither may count, so a plain substring search would not do.
  List("41001.txt\r\n141001.spec 41001.cwind.gz\r\n");
  ServeStation(".txt");
  window->OpenStation(station);
  EXPECT_TRUE(window->KindTitles[0]->isEnabled());
  // Starts at 1 because kind 0, the listed .txt file, is the one that must be offered.
  for (std::size_t k = 1; k < window->KindTitles.size(); ++k)
    EXPECT_FALSE(window->KindTitles[k]->isEnabled()) << k;
  EXPECT_TRUE(window->Groups[0]->isEnabled());
  EXPECT_FALSE(window->Groups[2]->isEnabled());
  EXPECT_FALSE(window->Button1->isEnabled());
  ASSERT_TRUE(Reported(1));
  EXPECT_EQ(window->SMDRecords.size(), 3u);
}

TEST_F(BuoyExplorerTest, KindTitlesFitTheirPlacesWhateverTheFace) {
  List("41001.txt\r\n");
  window->OpenStation(station);
  int right = 0;
  for (QLabel* title : window->KindTitles) {
    // Polishing applies the style, which can change the font; measuring earlier could use a
    // different face from the one drawn.
    title->ensurePolished();
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width())
        << title->text().toStdString();
    // The titles are stored from left to right, so each must begin beyond the right edge of the
    // one before it.
    EXPECT_GT(title->x(), right) << "titles do not overlap";
    right = title->geometry().right();
  }
  EXPECT_LE(right, window->width() - 8);
}

TEST_F(BuoyExplorerTest, ADriftingBuoyShowsItsLocation) {
  List("41001.drift\r\n");
  const auto file = served / "ndbc/data/realtime2/41001.drift";
  std::filesystem::create_directories(file.parent_path());
  // The fixture comes from another station but is served under the name 41001, because the window
  // asks for the file of the station it has open.
  std::filesystem::copy_file(Fixtures / "13008.drift", file);
  window->OpenStation(station);
  // Before its file arrives the group shows every caption bare, the location last.
  EXPECT_EQ(Text(window->GroupValues[0]),
            "Air Temperature: \nWater Temperature: \nDew Point: \nHumidity: \nPressure: \n"
            "Visibility: \nWind Speed: \nWind Direction: \nWind Gust: \nWave Height: \n"
            "Pressure Trend: \nDominant Wave Period: \nAverage Wave Period: \n"
            "Mean Wave Direction: \nLocation: ");
  // A drift file is reported as kind 1, the same as a .txt file, and fills the same group.
  ASSERT_TRUE(Reported(1));
  const std::string weather = Text(window->GroupValues[0]);
  EXPECT_NE(weather.find("Location: 12.345 -23.456"), std::string::npos) << weather;
  EXPECT_NE(weather.find("Dew Point: N/A"), std::string::npos) << weather;
  EXPECT_NE(weather.find("Wave Height: N/A"), std::string::npos) << weather;
}

// Every value passes the observation formatter, also those shown as the service wrote them.
TEST_F(BuoyExplorerTest, MissingAndVariableValuesReadTheSameInEveryKind) {
  for (const int kind : {int(okText), int(okSpeed), int(okDirection)}) {
    EXPECT_EQ(window->Value("MM", kind), "N/A") << kind;
    EXPECT_EQ(window->Value("", kind), "N/A") << kind;
    EXPECT_EQ(window->Value("VRB", kind), "Variable") << kind;
  }
  EXPECT_EQ(window->Value("AVERAGE", okText), "AVERAGE");
}

// Column i of a 220-pixel strip shows record round(count x i / 220), halves to even; the last
// columns repeat the last record.
TEST_F(BuoyExplorerTest, WaveStripColumnsPickTheirRecordsByRoundingHalvesToEven) {
  // Nothing is listed, so the file is written into the cache by hand and handed to the window as
  // if its download had just ended.
  List("");
  window->OpenStation(station);
  std::filesystem::create_directories(cache / "buoy_data");
  {
    std::ofstream spec(cache / "buoy_data/41001.spec");
    spec << "#h\n#h\n";
    // The heights are spread out so that neighbouring records can differ in colour.
    for (const char* height : {"1.0", "2.0", "3.0", "6.0", "9.0"})
      spec << "2026 12 16 12 40 " << height << " 0.5 8.0 0.4 5.0 N NE AVERAGE 6.0 45\n";
  }
  window->FileDownloaded(3);
  ASSERT_EQ(window->SWDRecords.size(), 5u);
  const QImage strip = window->WaveStrips[0]->pixmap().toImage();
  ASSERT_EQ(strip.width(), 220);
  const auto column = [&](int X) { return strip.pixel(X, 0); };
  // These two checks come first because the equalities below would hold for any rounding if the
  // records shared a colour. Column 44 gives 1.0 and column 140 gives 3.18, so records 1 and 3.
  ASSERT_NE(column(0), column(44)) << "records 0 and 1 differ in colour";
  ASSERT_NE(column(100), column(140)) << "records 2 and 3 differ in colour";
  // Column 100 gives 2.27 and so record 2. Rounding 2.5 upwards would pick record 3 here instead.
  EXPECT_EQ(column(110), column(100)) << "5 x 110 / 220 = 2.5 picks record 2";
  EXPECT_EQ(column(22), column(0)) << "0.5 picks record 0";
  // 5 x 219 / 220 = 4.98 rounds to 5 and 5 x 200 / 220 = 4.55 does as well, one past the last
  // record, so both are held at record 4.
  EXPECT_EQ(column(219), column(200)) << "the last columns show the last record";
}

TEST_F(BuoyExplorerTest, AMissingPlaceholderAndPhotoLeaveAPlainPicture) {
  List("");
  window->OpenStation(station);
  EXPECT_FALSE(window->Image5->pixmap().isNull());
  // The first call enlarges the picture and the second must bring it back to exactly its former
  // place.
  window->TogglePhoto();
  EXPECT_TRUE(window->PhotoEnlarged());
  EXPECT_FALSE(window->Groups[0]->isVisible() && window->isVisible());
  window->TogglePhoto();
  EXPECT_EQ(window->Image5->geometry(), QRect(559, 553, 319, 133));
}

// The list fill lets events through now and then; closing and freeing the window from one of
// them stops the fill without touching the freed window.
TEST_F(BuoyExplorerTest, ClosingAndFreeingTheWindowDuringALongFillIsSafe) {
  List("");
  window->OpenStation(station);
  WriteLongWindsFile();
  bool closed = false;
  // A zero timer fires only when events are processed. None are between here and the call below,
  // so it runs from inside the list fill.
  QTimer::singleShot(0, [&] {
    closed = true;
    window->close();
    window->deleteLater();
  });
  // The call has to return normally although the window was closed and marked for deletion while
  // it was running.
  window->FileDownloaded(2);
  EXPECT_TRUE(closed);
  // The pointer turns null once the deferred deletion has taken place.
  EXPECT_TRUE(sqtest::PumpUntil([&] { return window.isNull(); }));
}

TEST_F(BuoyExplorerTest, ClosingStopsTheFillAndKeepsTheWindow) {
  List("");
  window->OpenStation(station);
  WriteLongWindsFile();
  // Closing alone must not free the window, which can then still be inspected after the fill.
  QTimer::singleShot(0, [&] { window->close(); });
  window->FileDownloaded(2);
  ASSERT_FALSE(window.isNull());
  EXPECT_TRUE(window->BuoyListStop);
  // Fewer rows than records proves that the fill broke off and did not merely finish before the
  // window closed.
  EXPECT_LT(window->ListView1->topLevelItemCount(), 20000);
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace sq
