// The station menu, the radar office's status message and the home alert list, against a local
// server: each remote text reaches the user as plain text, and the station menu's first entry
// opens the local weather window through the map's interaction host.

#include "mainwindow/office_messages.h"

#include "engine/screen_effects.h"
#include "engine/render.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "mainwindow/find_box.h"
#include "mainwindow/home_alerts.h"
#include "mainwindow/map.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/program_state.h"

#include "gui_application.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sq {
namespace {

// Notes the station ids it is asked to open instead of opening windows; the other host calls keep
// the base class's behaviour.
class LocalWeatherHost : public TMapInteractionHost {
public:
  void OpenLocalStationInNewWindow(const std::string& Id) override { Opened.push_back(Id); }
  std::vector<std::string> Opened;
};

// Sends the service requests to a local server that hands out files from a temporary folder, and
// catches the shown text in members. Message boxes are real widgets, so tests look them up among
// the application's windows.
class OfficeMessagesTest : public sqtest::WithGuiApplication, public testing::Test {
protected:
  void SetUp() override {
    // Must be in place before a test fetches anything, as it is what leads the requests to the
    // local server.
    setenv("STORMQUILL_SERVICE_BASE", server_.baseUrl().c_str(), 1);
    MapState.CacheFolder = cache_.path().string() + "/";
    // The hook writes into this fixture, so it may be called only while the test object lives.
    GlobalsState.ShowTextHook = [this](const std::string& text, const std::string& caption) {
      shownText_ = text;
      shownCaption_ = caption;
    };
    // Fills the site table that SiteIndexOf searches.
    InitRadarSites();
  }
  void TearDown() override {
    // Boxes stay open after the call that showed them. One left over would make ShownMessage in
    // the next test see two boxes and return nothing.
    for (QMessageBox* box : MessageBoxes())
      delete box;
    unsetenv("STORMQUILL_SERVICE_BASE");
    ResetProgramState();
  }

  // Puts a file where the server finds it under the same path, without a leading slash, and
  // creates the folders on the way. Binary mode keeps line ends such as \r\n as they are given.
  void Serve(const std::string& path, const std::string& text) {
    const auto file = served_ / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  // Returns a list of its own, so callers can delete the boxes while they walk through it.
  static std::vector<QMessageBox*> MessageBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget))
        boxes.push_back(box);
    return boxes;
  }
  // The one message box shown, its text as plain text (empty when none or several are shown).
  static std::string ShownMessage() {
    const auto boxes = MessageBoxes();
    // The format is part of the check: a box left at Qt's default, which guesses between plain and
    // rich text, counts as no message, so comparing the text also proves that markup is not
    // rendered.
    if (boxes.size() != 1 || boxes[0]->textFormat() != Qt::PlainText)
      return {};
    return boxes[0]->text().toStdString();
  }

  // The folders are declared before the server because it is built from the path of served_; at
  // the end the server goes first, then the folders.
  sqtest::TempDir served_, cache_;
  sqtest::FixtureServer server_{served_.path().string()};
  std::string shownText_, shownCaption_;
};

// Gives the index of the site with this id, or -1 when the table has none.
int SiteIndexOf(const std::string& id) {
  for (std::size_t i = 0; i < MapDataState.RadarSites.size(); ++i)
    if (MapDataState.RadarSites[i].SiteId == id)
      return int(i);
  return -1;
}

TEST_F(OfficeMessagesTest, LoadStationDataOpensTheLocalWeatherWindowThroughTheHost) {
  LocalWeatherHost host;
  InstallInteractionHost(&host);
  TStationMenu menu(nullptr);
  auto* load = menu.findChild<QAction*>("LoadStationData1");
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->text(), "Load Station Data");
  // Tag is the index of the station in OriginalWeatherStations.
  menu.Tag = 0;
  load->trigger();
  menu.Tag = -1;  // a menu opened on no station opens nothing
  load->trigger();
  // The host is a local variable, so it is taken out before it goes out of scope.
  InstallInteractionHost(nullptr);
  // Exactly one id for two triggers: the second, with Tag -1, never reached the host.
  EXPECT_EQ(host.Opened, std::vector<std::string>{std::string(OriginalWeatherStations[0].Id)});
}

TEST_F(OfficeMessagesTest, GuidanceBulletinsShowOnlyTheirPreformattedPart) {
  // The x after the closing tag must be dropped, while the \r\n inside the block must survive.
  Serve("mos/cgi-bin/mos/getmav.pl", "<html><PRE>KBOS   GFS MOS GUIDANCE\r\n DT /DEC 16</PRE>x");
  Serve("mos/cgi-bin/mos/getmex.pl", "<html><PRE>KBOS   GFSX MOS GUIDANCE</PRE></html>");
  std::string query;
  // Only listens: it notes the station asked for and returns Unhandled, so the server still
  // answers with the file.
  server_.server().set_pre_routing_handler(
      [&query](const httplib::Request& request, httplib::Response&) {
        query = request.get_param_value("sta");
        return httplib::Server::HandlerResponse::Unhandled;
      });
  TStationMenu menu(nullptr);
  menu.Tag = 0;
  const std::string id(OriginalWeatherStations[0].Id);
  menu.findChild<QAction*>("ViewGFSMOSMessage1")->trigger();
  EXPECT_EQ(query, id);
  EXPECT_EQ(shownCaption_, "GFS MAV MOS Bulletin for " + id);
  EXPECT_EQ(shownText_, "KBOS   GFS MOS GUIDANCE\r\n DT /DEC 16");
  menu.findChild<QAction*>("ViewGFSLongrangeMOSMessage1")->trigger();
  EXPECT_EQ(shownCaption_, "GFS MEX MOS Bulletin for " + id);
  EXPECT_EQ(shownText_, "KBOS   GFSX MOS GUIDANCE");
}

TEST_F(OfficeMessagesTest, GuidanceBulletinThatCannotBeDownloadedIsSaidSo) {
  std::vector<std::string> messages;
  // Failures go through this second hook, apart from the one that shows bulletin texts.
  GlobalsState.ShowMessageHook = [&messages](const std::string& Text) { messages.push_back(Text); };
  TStationMenu menu(nullptr);
  menu.Tag = 0;
  const std::string id(OriginalWeatherStations[0].Id);
  menu.findChild<QAction*>("ViewGFSMOSMessage1")->trigger();  // nothing served
  // The hook refers to the local list above and must not outlast it.
  GlobalsState.ShowMessageHook = nullptr;
  EXPECT_EQ(messages, std::vector<std::string>{"The GFS MOS bulletin for " + id +
                                               " could not be downloaded."});
  EXPECT_EQ(shownCaption_, "");
}

TEST_F(OfficeMessagesTest, RadarStatusMessageIsTheOfficesTextShownPlain) {
  std::string office;
  server_.server().Get("/forecast/product.php",
                       [&office](const httplib::Request& request, httplib::Response& response) {
                         office = request.get_param_value("issuedby");
                         // The office is the site id without its first letter, KFSD becoming FSD,
                         // and the product asked for is FTM.
                         if (office == "FSD" && request.get_param_value("product") == "FTM")
                           response.set_content(
                               "<html><pre class=\"glossaryProduct\">\n000\nNOUS63 KFSD\n"
                               "<b>KFSD</b> will be down.\n</pre></html>",
                               "text/html");
                         else if (office == "ABR")
                           response.set_content("<html>No product.</html>", "text/html");
                         else
                           response.status = 404;
                       });
  const int fsd = SiteIndexOf("KFSD");
  ASSERT_GE(fsd, 0);
  ShowRadarStatusMessage(nullptr, fsd);
  EXPECT_EQ(office, "FSD");
  // The line breaks next to the pre tags are trimmed, the inner one stays, and the b tags remain
  // as characters because the box shows plain text.
  EXPECT_EQ(ShownMessage(), "000\nNOUS63 KFSD\n<b>KFSD</b> will be down.");
  // ShownMessage accepts only a single box, so the old one has to go before the next call.
  for (QMessageBox* box : MessageBoxes())
    delete box;

  // A page that arrives without a pre block means that nothing was issued, which reads differently
  // from the failed download below.
  ShowRadarStatusMessage(nullptr, SiteIndexOf("KABR"));  // the page holds no message for ABR
  EXPECT_EQ(office, "ABR");
  EXPECT_EQ(ShownMessage(), "None issued by this office recently.");
  for (QMessageBox* box : MessageBoxes())
    delete box;

  ShowRadarStatusMessage(nullptr, SiteIndexOf("KLWX"));  // the page cannot be downloaded
  EXPECT_EQ(office, "LWX");
  EXPECT_EQ(ShownMessage(),
            "The radar status message could not be downloaded from the weather office.");
}

TEST_F(OfficeMessagesTest, HomeAlertsAreFetchedFromTheAlertServiceOnly) {
  // The same document on another host (another port) is never asked for.
  const sqtest::FixtureServer elsewhere(served_.path().string());
  // The address that an entry's id has to begin with to be fetched; the number of the alert
  // follows it.
  const std::string alerts = server_.baseUrl() + "/alerts/cap/wwacapget.php?x=";
  // Three entries, of which one may be fetched. The second server shares the same folder, so
  // following its entry would succeed and add a second alert to the result.
  Serve("alerts/alerts-beta/wwaatmget.php",
        "<feed><id>" + server_.baseUrl() + "/alerts/feed</id><entry><id>" + alerts +
            "1</id></entry><entry><id>" + elsewhere.url("/alerts/cap/wwacapget.php?x=2") +
            "</id></entry><entry><id>file:///etc/wwacapget</id></entry></feed>");
  Serve("alerts/cap/wwacapget.php",
        "<alert><event>Flood Warning</event><description>River <b>rising</b>.</description>");
  std::string zone;
  server_.server().set_pre_routing_handler(
      [&zone](const httplib::Request& request, httplib::Response&) {
        if (request.path.ends_with("wwaatmget.php"))
          zone = request.get_param_value("x");
        return httplib::Server::HandlerResponse::Unhandled;
      });
  const auto fetched = FetchHomeAlerts("ma015");
  // The zone is put in capitals and gets a Z after the state: ma015 becomes MAZ015.
  EXPECT_EQ(zone, "MAZ015");
  ASSERT_TRUE(fetched.has_value());
  // Event and description are joined by a bar, with the description's markup kept as text. One
  // element proves that the other two entries were skipped.
  EXPECT_EQ(*fetched, std::vector<std::string>{"Flood Warning|River <b>rising</b>."});
  EXPECT_FALSE(std::filesystem::exists(cache_ / "HomeAdv2"));
  // Without the zone's feed the list keeps what it showed.
  std::filesystem::remove(served_ / "alerts/alerts-beta/wwaatmget.php");
  // No value means that the fetch failed, which is not the same as a fetched list without alerts.
  EXPECT_FALSE(FetchHomeAlerts("MA015").has_value());
}

TEST_F(OfficeMessagesTest, AlertListShowsEventsAndTheClickedDescriptionAsPlainText) {
  THomeAlertList list(nullptr);
  list.ShowReceiving();
  ASSERT_EQ(list.ListBox1->count(), 1);
  EXPECT_EQ(list.ListBox1->item(0)->text(), "(Recieving alerts...)");
  list.ShowAlerts();
  EXPECT_EQ(list.ListBox1->item(0)->text(), "(No active alerts)");
  list.ListBox1->setCurrentRow(0);
  list.ListBox1Click();  // the placeholder line has no alert behind it
  EXPECT_TRUE(MessageBoxes().empty());

  // The part before the bar becomes the line in the list, the part after it the text shown on a
  // click.
  MapState.HomeAlerts = {"Flood Warning|River <b>rising</b>.", "Wind Advisory|Gusts to 50 mph."};
  list.ShowAlerts();
  ASSERT_EQ(list.ListBox1->count(), 2);
  EXPECT_EQ(list.ListBox1->item(1)->text(), "Wind Advisory");
  list.ListBox1->setCurrentRow(0);
  list.ListBox1Click();
  EXPECT_EQ(ShownMessage(), "River <b>rising</b>.");
}

TEST_F(OfficeMessagesTest, HiddenTermTurnsAFloodAlertIntoTheFloodTitleOnce) {
  QWidget panel;
  auto* find = new TFindBox(&panel);
  // The panel is the parent of both widgets and deletes them, so the test does not.
  auto& list = *new THomeAlertList(&panel);
  find->Edit1->setText("Vok.p71x.8");
  MapState.HomeAlerts = {"FLOOD WARNING|Rivers rising."};
  list.ShowAlerts();
  list.ListBox1->setCurrentRow(0);
  // Both flags are global, so they are cleared to make sure that this click is what sets them.
  HomeAlertsState.FloodOverlayShown = false;
  ScreenEffectsState.TitleOverlayActive = false;
  list.ListBox1Click();
  EXPECT_TRUE(HomeAlertsState.FloodOverlayShown);
  EXPECT_TRUE(ScreenEffectsState.TitleOverlayActive);
  EXPECT_EQ(ScreenEffectsState.TitleOverlayText, "The Flood");
  // The title takes the place of the description on this click.
  EXPECT_TRUE(MessageBoxes().empty());
  list.ListBox1Click();  // once per run: then the description again
  EXPECT_EQ(ShownMessage(), "Rivers rising.");
}

}  // namespace
}  // namespace sq
