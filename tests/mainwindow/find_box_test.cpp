/*
 * Runs place searches against a local server that stands in for the geocoding service. A test sets
 * the answer, starts a search directly or through the box, and then checks the request the server
 * saw, the camera flight or view jump, the title overlay and the recorded messages. The results
 * are checked right after the call, with no waiting, so a search must be complete when it returns.
 * The last two tests feed the answer parser and the file reader directly.
 */
#include "engine/map_view.h"
#include "mainwindow/find_box.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <QLineEdit>
#include <QTest>

#include "engine/screen_effects.h"
#include "gui_application.h"
#include "interaction_fixture.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

namespace sq {
namespace {

class MessageHost : public RecordingHost {
public:
  void ShowMessage(const std::string& Text) override { Calls.push_back("message " + Text); }
};

// WithGuiApplication comes first because bases are built in order: the application must exist
// before anything that may use widgets.
class FindBoxTest : public sqtest::WithGuiApplication, public InteractionFixture {
protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    InstallInteractionHost(&messages_);
    setenv("STORMQUILL_SERVICE_BASE", server_.baseUrl().c_str(), 1);
    // The key is already percent-encoded and must go into the request unchanged: the server
    // decodes %2B to a plus and sees abc+def. Encoded a second time, it would arrive as abc%2Bdef.
    setenv("STORMQUILL_GEOCODING_KEY", "abc%2Bdef", 1);
    MapState.CacheFolder = cache_.path().string() + "/";
    server_.server().Get("/geocoding/geocoding/v1/address",
                         [this](const httplib::Request& request, httplib::Response& response) {
                           location_ = request.get_param_value("location");
                           key_ = request.get_param_value("key");
                           // The answer is looked up at each request, so a test sets it before
                           // searching; left empty, it makes the service fail with 404.
                           if (answer_.empty())
                             response.status = 404;
                           else
                             response.set_content(answer_, "text/csv");
                         });
  }
  void TearDown() override {
    // Environment variables belong to the whole process and would otherwise carry over into later
    // tests.
    unsetenv("STORMQUILL_SERVICE_BASE");
    unsetenv("STORMQUILL_GEOCODING_KEY");
    InteractionFixture::TearDown();
  }

  MessageHost messages_;
  sqtest::FixtureServer server_;
  sqtest::TempDir cache_;
  std::string answer_, location_, key_;
};

constexpr const char* OklahomaCity =
    "\"City\",\"State\",\"Country\",\"County\",\"Street\",\"Postal\",\"Lat\",\"Lng\"\r\n"
    "\"Oklahoma City\",\"OK\",\"US\",\"Oklahoma County\",\"\",\"\",\"35.25\",\"-97.5\"\r\n";

TEST_F(FindBoxTest, AFoundPlaceIsFlownToInOneSecondWithItsTitle) {
  answer_ = OklahomaCity;
  SearchPlace("Oklahoma City, OK");
  EXPECT_EQ(location_, "Oklahoma City, OK");
  EXPECT_EQ(key_, "abc+def");
  ASSERT_EQ(CameraFlightsState.CameraFlights.size(), 1u);
  const TMapPoint place = GeoToMap(-97.5, 35.25);
  EXPECT_DOUBLE_EQ(CameraFlightsState.CameraFlights[0].ToCenter.X, place.X);
  // The view's centre has the opposite vertical sign to map points, hence the minus.
  EXPECT_DOUBLE_EQ(CameraFlightsState.CameraFlights[0].ToCenter.Y, -place.Y);
  EXPECT_EQ(CameraFlightsState.CameraFlights[0].Duration, 1000);
  EXPECT_EQ(CameraFlightsState.CameraFlights[0].ToScale, 0.03);
  EXPECT_TRUE(ScreenEffectsState.TitleOverlayActive);
  EXPECT_EQ(ScreenEffectsState.TitleOverlayText, "Oklahoma City - OK - US - Oklahoma County");
  EXPECT_EQ(messages_.Count("message Not Found"), 0);
}

TEST_F(FindBoxTest, EnterInTheBoxSearches) {
  answer_ = OklahomaCity;
  TFindBox box;
  box.show();
  QTest::keyClicks(box.Edit1, "okc");
  // Typing alone must send no request; the server would have noted its location.
  EXPECT_TRUE(location_.empty());
  QTest::keyClick(box.Edit1, Qt::Key_Return);
  EXPECT_EQ(location_, "okc");
  EXPECT_EQ(CameraFlightsState.CameraFlights.size(), 1u);
}

TEST_F(FindBoxTest, InSlowModeTheViewJumpsAtOnce) {
  answer_ = OklahomaCity;
  FrameState.CachedFrameMode = true;
  SearchPlace("okc");
  EXPECT_TRUE(CameraFlightsState.CameraFlights.empty());
  EXPECT_EQ(MapView.MapScale, 0.03);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterX, -97.5);
  EXPECT_DOUBLE_EQ(ViewNavigationState.SavedCenterY, 35.25);
}

TEST_F(FindBoxTest, AnOldAnswerIsDeletedSoAFailedSearchIsNotFound) {
  // Plants a valid old answer under the name the search uses. If it survived the 404, the search
  // would read it and fly to Oklahoma City.
  std::ofstream(MapState.CacheFolder + "response.geocode") << OklahomaCity;
  SearchPlace("nowhere");  // the service answers 404
  EXPECT_EQ(messages_.Count("message Not Found"), 1);
  EXPECT_TRUE(CameraFlightsState.CameraFlights.empty());
  EXPECT_FALSE(ScreenEffectsState.TitleOverlayActive);
}

TEST(ParseGeocodeAnswer, TakesTheSecondLineOrNothing) {
  struct Case {
    std::string text;
    std::optional<double> latitude, longitude;
    std::string title;
  };
  // The title joins fields 1 to 4, fields 5 and 6 are skipped, and 7 and 8 are latitude and
  // longitude; a ninth is ignored. A lone \r, a lone \n or \r\n each end one line, so in the
  // blank-line case the second line is empty and the record on the third is not used.
  const Case cases[] = {
      {OklahomaCity, 35.25, -97.5, "Oklahoma City - OK - US - Oklahoma County"},
      {"h\n,,,,,,1.5,2.5\n", 1.5, 2.5, " -  -  - "},  // empty names are still joined
      {"h\r\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"1\",\"2\",\"extra\"", 1, 2, "a - b - c - d"},
      {"h\r\n\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"north\",\"-97\"\r\n", {}, {}, ""},
      {"h\r\n\"a\",\"b\",\"c\"\r\n", {}, {}, ""},
      {"h\r\n\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"35.2", {}, {}, ""},  // truncated
      {"h\r\n\r\n,,,,,,1.5,2.5\r\n", {}, {}, ""},                       // only the second line
      {"header only\r\n", {}, {}, ""},
      {"", {}, {}, ""},
  };
  for (const Case& c : cases) {
    const std::optional<TGeocodeResult> result = ParseGeocodeAnswer(c.text);
    // Must stop the test on a mismatch, since the lines below read the expected values without
    // checking that they are set.
    ASSERT_EQ(result.has_value(), c.latitude.has_value()) << c.text;
    if (!result)
      continue;
    EXPECT_EQ(result->Latitude, *c.latitude) << c.text;
    EXPECT_EQ(result->Longitude, *c.longitude) << c.text;
    EXPECT_EQ(result->Title, c.title) << c.text;
  }
}

TEST_F(FindBoxTest, AnAnswerFileIsReadWholeAndAMissingOneIsNotFound) {
  const std::string file = MapState.CacheFolder + "answer";
  TGeocodeResult result;
  EXPECT_FALSE(ReadGeocodeAnswer(MapState.CacheFolder + "missing", result));
  // The second line holds one field, too few for a place. The temporary stream closes at the end
  // of the statement, so the text is on file before it is read.
  std::ofstream(file, std::ios::trunc) << "h\rx\r";
  EXPECT_FALSE(ReadGeocodeAnswer(file, result));
  std::ofstream(file, std::ios::trunc) << OklahomaCity;
  ASSERT_TRUE(ReadGeocodeAnswer(file, result));
  EXPECT_EQ(result.Title, "Oklahoma City - OK - US - Oklahoma County");
  EXPECT_EQ(result.Latitude, 35.25);
}
}  // namespace
}  // namespace sq
