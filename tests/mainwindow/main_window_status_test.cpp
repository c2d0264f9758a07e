// The status cycle of the running program against a local server: the tropical and model
// indexes, the radar status page (site markers recoloured on the map), the warnings index, the
// newest GFS run offered in the head bar, the home zone's alerts in their list and the home
// conditions from the nearest station's decoded report.

#include "engine/map_overlays.h"
#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/program_files.h"
#include "mainwindow/head_bar.h"
#include "mainwindow/map.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/model_choice.h"
#include "mainwindow/office_messages.h"
#include "mainwindow/status_polling.h"
#include "models/user_lists.h"
#include "net/services.h"
#include "panels/cyclone_picker.h"
#include "products/active_cyclones.h"
#include "program_run.h"
#include "support/download_idle.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace sq {
namespace {

using namespace std::chrono;
using sqtest::WaitFor;

class MainWindowStatusTest : public sqtest::MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    MapOverlayState.ShowCityLabels = false;
  }

  // Whether most of the 5 x 5 pixels at the frame's centre have the colour (red or green).
  static bool CentreIs(const QImage& frame, bool green) {
    int hits = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const QRgb p = frame.pixel(frame.width() / 2 + dx, frame.height() / 2 + dy);
        const int on = green ? qGreen(p) : qRed(p), off = green ? qRed(p) : qGreen(p);
        hits += on > 180 && off < 90;
      }
    return hits >= 5;
  }

  static QImage FrameAt(const TWSR88DRadar& site) {
    return sqtest::ProgramRun::FrameAt(site.Position.X, site.Position.Y, 0.5);
  }
};

const TWSR88DRadar& Site(const std::string& id) {
  for (const TWSR88DRadar& site : MapDataState.RadarSites)
    if (site.SiteId == id)
      return site;
  throw std::invalid_argument(id);
}

TEST_F(MainWindowStatusTest, CycleFetchesItsFilesFindsTheRunAndFillsTheHomeWeather) {
  window->ClearMapClick();  // the site markers' colours alone, under no earlier case's product
  // The production folder lists the run 6 hours before the current synoptic time and an older
  // one; the discovery asks for that run's own listing, which holds the chosen forecast hour.
  const auto now = floor<seconds>(system_clock::now());
  const sys_days today = floor<days>(now);
  const TModelRunTime synoptic = today + hours(duration_cast<hours>(now - today).count() / 6 * 6);
  const TModelRunTime listed = synoptic - 6h;
  Serve("ftpprd/pub/data/nccf/com/gfs/prod/index.html", "<a href=\"gfs." + RunStamp(listed - 6h) +
                                                            "/\"></a><a href=\"gfs." +
                                                            RunStamp(listed) + "/\"></a>");
  const std::string hour = RunStamp(listed).substr(8);
  Serve("nomads/pub/data/nccf/com/gfs/prod/gfs." + RunStamp(listed) + "/master/index.html",
        "gfs.t" + hour + "z.mastergrb2f00 gfs.t" + hour + "z.mastergrb2f03");
  Serve("nhc/index-at.xml", "<rss></rss>");
  Serve("nhc/index-ep.xml", "<rss></rss>");
  Serve("warnings/index.html", "warnings index");
  // KABR's cell is black (up), KFSD's white (down), far enough apart to be read apart.
  Serve("radar-status/monitor/radar/index.html",
        "<td bgcolor=black>KABR</td>" + std::string(80, ' ') + "<td bgcolor=white>KFSD</td>");
  Serve("alerts/alerts-beta/wwaatmget.php",
        "<feed><id>x</id><entry><id>" + run->Url("alerts/cap/wwacapget.php?x=1") +
            "</id></entry><entry><id>http://elsewhere.invalid/wwacapget.php</id></entry></feed>");
  Serve("alerts/cap/wwacapget.php",
        "<event>Flood Warning</event><description>The river is rising.</description>");
  UserListsState.HomeLocation.Defined = true;
  UserListsState.HomeLocation.Position = GeoToMap(-96.73, 43.54);  // Sioux Falls
  UserListsState.HomeLocation.ZoneCode = "SD062";
  UserListsState.HomeLocation.ConditionsReady = false;
  const int station = NearestStationIndex(UserListsState.HomeLocation.Position);
  ASSERT_GE(station, 0);
  Serve("tgftp/data/observations/metar/decoded/" +
            UpperCase(std::string(OriginalWeatherStations[std::size_t(station)].Id)) + ".TXT",
        "Sioux Falls\r\nTemperature: 28.9 F (-1.7 C)\r\nPressure (altimeter): 30.12 in. Hg\r\n"
        "Sky conditions: overcast\r\n");
  HeadBarControls->ModelBox->setCurrentIndex(ChoiceGfs);
  MapState.GfsRunListReady = false;
  MapDataState.RadarSites[std::size_t(&Site("KFSD") - MapDataState.RadarSites.data())].Flag = true;

  window->RadarStatusTimer();
  window->HomeTimerTimer();

  ASSERT_TRUE(WaitFor([&] { return MapState.GfsRunListReady && MapState.ModelRunTime == listed; }));
  EXPECT_EQ(MapState.ModelRunLatest, "Latest (" + hour + "Z)");
  ASSERT_EQ(HeadBarControls->RunBox->count(), 21);
  EXPECT_EQ(HeadBarControls->RunBox->itemText(0).toStdString(), MapState.ModelRunLatest);
  EXPECT_EQ(HeadBarControls->RunBox->itemText(1).toStdString(), RunStamp(listed - 6h));
  EXPECT_EQ(HeadBarControls->RunBox->itemText(20).toStdString(), RunStamp(listed - 120h));

  auto* alerts = window->findChild<QListWidget*>("ListBox1");
  ASSERT_NE(alerts, nullptr);
  ASSERT_TRUE(WaitFor(
      [alerts] { return alerts->count() == 1 && alerts->item(0)->text() == "Flood Warning"; }));
  EXPECT_EQ(MapState.HomeAlerts, std::vector<std::string>{"Flood Warning|The river is rising."});
  ASSERT_TRUE(WaitFor([] { return UserListsState.HomeLocation.ConditionsReady; }));
  // The warnings index comes on a download of its own, which nothing above waits for.
  ASSERT_TRUE(WaitFor(sqtest::NoDownloadRunning));
  EXPECT_EQ(UserListsState.HomeLocation.Conditions,
            "28.9\xB0"
            "F    30.12inHg   Overcast");
  for (const char* file : {"advat", "advep", "warnings_index", "RSM", "HomeAdvisories"})
    EXPECT_TRUE(std::filesystem::exists(MapState.CacheFolder + file)) << file;
  EXPECT_FALSE(std::filesystem::exists(MapState.CacheFolder + "HomeAdv1"));
  EXPECT_TRUE(MapState.WarningsIndexRequested);
  EXPECT_TRUE(MapState.MakerMessageRequested);
  // Each request went to its path with its query keys; the zone code carries its "Z".
  const std::vector<std::string> targets = run->Requests();
  for (const std::string& target :
       {std::string("/nhc/index-at.xml"), std::string("/nhc/index-ep.xml"),
        std::string("/ftpprd/pub/data/nccf/com/gfs/prod/"),
        std::string("/radar-status/monitor/radar/"), std::string("/warnings/"),
        "/nomads/pub/data/nccf/com/gfs/prod/gfs." + RunStamp(listed) + "/master/",
        std::string("/alerts/alerts-beta/wwaatmget.php?x=SDZ062"),
        std::string("/alerts/cap/wwacapget.php?x=1"),
        "/tgftp/data/observations/metar/decoded/" +
            UpperCase(std::string(OriginalWeatherStations[std::size_t(station)].Id)) + ".TXT"})
    EXPECT_NE(std::find(targets.begin(), targets.end(), target), targets.end()) << target;

  // The radar status page coloured the site markers: up green, down red.
  EXPECT_TRUE(Site("KABR").Flag);
  EXPECT_FALSE(Site("KFSD").Flag);
  TMapShapeLayer* sites = InteractionHost().RadarSitesLayer();
  ASSERT_NE(sites, nullptr);
  sites->Visible = true;
  const QImage up = FrameAt(Site("KABR"));
  EXPECT_TRUE(CentreIs(up, true));
  EXPECT_FALSE(CentreIs(up, false));
  const QImage down = FrameAt(Site("KFSD"));
  EXPECT_TRUE(CentreIs(down, false));
  EXPECT_FALSE(CentreIs(down, true));
  ResetUserListsState();
}

// "Refresh List" of the storm chooser fetches both indexes, and the main window reads them once the
// second has arrived; the open chooser keeps its list until it is shown again.
TEST_F(MainWindowStatusTest, StormChooserRefreshReadsTheNewIndexes) {
  Serve("nhc/index-at.xml",
        "<rss xmlns:nhc=\"https://www.nhc.noaa.gov\"><channel><item><title>Summary</title>"
        "<nhc:Cyclone><nhc:type>Tropical Storm</nhc:type><nhc:name>Andrea</nhc:name>"
        "<nhc:wallet>AT1</nhc:wallet><nhc:atcf>AL012013</nhc:atcf></nhc:Cyclone></item>"
        "</channel></rss>");
  Serve("nhc/index-ep.xml", "<rss></rss>");
  SetActiveCyclones({});
  QPushButton* setCyclone = nullptr;
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->text() == "Set Cyclone")
      setCyclone = button;
  ASSERT_NE(setCyclone, nullptr);
  setCyclone->click();
  ASSERT_NE(FrmMapCyclonePicker, nullptr);
  ASSERT_TRUE(FrmMapCyclonePicker->isVisible());
  ASSERT_EQ(FrmMapCyclonePicker->ListBox1->count(), 1);
  EXPECT_EQ(FrmMapCyclonePicker->ListBox1->item(0)->text(), NoCyclonesLine);

  FrmMapCyclonePicker->Button2->click();
  ASSERT_TRUE(WaitFor([] { return ActiveCyclonesState.ActiveCyclones.size() == 1; }));
  const QString name = QString::fromLatin1(ActiveCyclonesState.ActiveCyclones[0].Name.c_str());
  EXPECT_EQ(FrmMapCyclonePicker->ListBox1->item(0)->text(), NoCyclonesLine);

  FrmMapCyclonePicker->hide();
  setCyclone->click();
  ASSERT_EQ(FrmMapCyclonePicker->ListBox1->count(), 1);
  EXPECT_EQ(FrmMapCyclonePicker->ListBox1->item(0)->text(), name);
  EXPECT_EQ(FrmMapCyclonePicker->SelectedLine(), 0);
  FrmMapCyclonePicker->hide();
  SetActiveCyclones({});
}

TEST_F(MainWindowStatusTest, TimersRunAsTheStartLeftThem) {
  EXPECT_TRUE(window->RadarStatus->Enabled());
  EXPECT_EQ(window->RadarStatus->Interval(), 60000);
  EXPECT_TRUE(window->HomeTimer->Enabled());
  EXPECT_EQ(window->HomeTimer->Interval(), 300000);
  EXPECT_TRUE(window->LoadTimer2->Enabled());
  EXPECT_TRUE(window->MsgTimer->Enabled());
  EXPECT_EQ(window->MsgTimer->Interval(), 1500);
}

TEST_F(MainWindowStatusTest, StationMenuOpensOnTheClickedStationBeforeTheMapMenu) {
  int shownTag = -1;
  // Looks for the menu until it is up (a loaded machine may take a while to show it).
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, window, [this, &shownTag] {
    if (auto* menu = window->findChild<TStationMenu*>("StationMenu"); menu && menu->isVisible()) {
      shownTag = menu->Tag;
      menu->close();
    }
  });
  poll.start(50);
  InteractionHost().ShowStationMenu(5, 100, 100);  // returns once the menu has closed
  poll.stop();
  EXPECT_EQ(shownTag, 5);
}

// The first status cycle of a run asks the maker's endpoint once, with the first-run flag of
// this fresh data folder; the radar status page's handler takes the reply and the message timer
// shows it once, as plain text cut to a few kilobytes, unless it is a web page; the timer then
// stops.
struct TMakerReplyCase {
  std::string Reply;
  std::string Shown;  // "" when nothing is shown
};

void PrintTo(const TMakerReplyCase& Case, std::ostream* Stream) {
  *Stream << Case.Reply.substr(0, 40);
}

class MainWindowMakerMessageTest : public MainWindowStatusTest,
                                   public testing::WithParamInterface<TMakerReplyCase> {};

TEST_P(MainWindowMakerMessageTest, FirstCycleAsksTheMakerAndTheTimerShowsTheReplyOnce) {
  // The start-up's own first cycle asked the maker too, on a download of its own: it has ended
  // before the case serves its reply and counts the requests, or a late one would count twice.
  ASSERT_TRUE(WaitFor(sqtest::NoDownloadRunning));
  Serve("radar-status/monitor/radar/index.html", "<td bgcolor=black>KABR</td>");
  Serve("product-web/QZData/load.php", GetParam().Reply);
  const std::string request =
      "/product-web/QZData/load.php?firstrun=True&code=418207735160294&version=2.0";
  const auto asked = [&](const std::string& Target) {
    const std::vector<std::string> targets = run->Requests();
    return std::count(targets.begin(), targets.end(), Target);
  };
  EXPECT_TRUE(MapState.FirstRunOnMachine);
  EXPECT_TRUE(std::filesystem::exists(PerMachineFile(FirstRunMarkerFileName)));
  MapState.MakerMessageRequested = false;
  window->MsgTimer->SetEnabled(true);
  const auto before = asked(request);

  window->RadarStatusTimer();
  ASSERT_TRUE(WaitFor([&] { return !window->MsgTimer->Enabled(); }));
  EXPECT_EQ(asked(request), before + 1);
  QMessageBox* shown = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
      shown = box;
  if (GetParam().Shown.empty()) {
    EXPECT_EQ(shown, nullptr);
  } else {
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text().toStdString(), GetParam().Shown);
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    EXPECT_EQ(shown->parent(), window);
    EXPECT_EQ(shown->windowTitle(), "Stormquill");
    shown->close();
  }
  EXPECT_FALSE(std::filesystem::exists(MapState.CacheFolder + "load.dat"));

  // Later cycles of the run do not ask again: the maker's request would come before the status
  // page in the same batch.
  const std::string statusPage = "/radar-status/monitor/radar/";
  const auto pages = asked(statusPage);
  window->RadarStatusTimer();
  EXPECT_TRUE(WaitFor([&] { return asked(statusPage) > pages; }));
  EXPECT_EQ(asked(request), before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, MainWindowMakerMessageTest,
    testing::Values(TMakerReplyCase{"  Welcome <b>back</b>!\r\n", "Welcome <b>back</b>!"},
                    TMakerReplyCase{"<html><body>Not Found</body></html>", ""},
                    TMakerReplyCase{std::string(20000, 'A'), std::string(MakerMessageLimit, 'A')}),
    [](const auto& Case) {
      return std::string(Case.index == 0 ? "Text" : Case.index == 1 ? "WebPage" : "LongReply");
    });

// The first start on a machine opens the Quick Tour page in the user's browser; here a text
// browser stands in for it (its setSource slot takes the page's address).
TEST(MainWindowFirstRunTest, FirstStartOpensTheQuickTour) {
  static QTextBrowser* browser = nullptr;
  sqtest::ProgramRun* run = sqtest::ProgramRun::Get({}, [] {
    browser = new QTextBrowser;
    QDesktopServices::setUrlHandler("http", browser, "setSource");
  });
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(MapState.FirstRunOnMachine);
  EXPECT_EQ(browser->source().toString().toStdString(), ServiceUrl("product-web", "/inguide.html"));
  QDesktopServices::unsetUrlHandler("http");
}

// Without a browser (no opener on the search path) the first start says so in the title and
// opens no box in front of the map.
TEST(MainWindowFirstRunTest, FirstStartWithoutABrowserSaysSoInTheTitle) {
  static QByteArray searchPath;
  sqtest::ProgramRun* run = sqtest::ProgramRun::Get({}, [] {
    searchPath = qgetenv("PATH");
    qputenv("PATH", "");
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
  });
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  qputenv("PATH", searchPath);
  EXPECT_TRUE(MapState.FirstRunOnMachine);
  EXPECT_EQ(FrmMap->windowTitle().toStdString(), TourUnavailableTitle);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace sq
