/*
 * Feeds literal listings, reports, pages and feeds to the polling functions, so each expected
 * value can be worked out by hand and no test needs a network. The model-run tests follow one
 * path: a directory listing gives a candidate run, and the candidate's own listing then confirms
 * it or moves the choice six hours back. The other tests mostly turn fetched text into what is
 * displayed, where an empty string means nothing to show. Where one document leads to others, the
 * fetch is passed in as a callback.
 */
#include "mainwindow/status_polling.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

using namespace std::chrono;

constexpr sys_days Day = 2026y / December / 16;

TEST(StatusPollingTest, FirstCandidateIsSixHoursAfterTheNextSynopticTime) {
  // With every run listed the first candidate is the answer.
  const std::string everything = RunStamp(Day + 12h) + " " + RunStamp(Day + days(1) + 6h);
  // At 05:59 the next synoptic time is 06Z, and six hours after it is 12Z.
  EXPECT_EQ(NewestListedRun(everything, Day + 5h + 59min), Day + 12h);
  // 18:00 itself counts as passed, so the next synoptic time is 00Z and the candidate is 06Z
  // tomorrow.
  EXPECT_EQ(NewestListedRun(everything, Day + 18h), Day + days(1) + 6h);
}

TEST(StatusPollingTest, DiscoveryStepsBackToTheNewestListedRunAndLabelsTheOneBefore) {
  const std::string listing = "gfs." + RunStamp(Day) + "/ gfs." + RunStamp(Day + 6h) + "/";
  // From 14:00 the search starts at 00Z tomorrow and passes 18Z and 12Z, which are not listed. It
  // stops at 06Z, although 00Z is listed too.
  const TModelRunTime requested = NewestListedRun(listing, Day + 14h);
  EXPECT_EQ(requested, Day + 6h);
  // Until the run's own listing arrives the run before it is offered as the latest.
  const TModelRunList before = ModelRunListFor(requested - 6h);
  // The label carries the hour of the run passed in. The list starts one cycle before it, at 18Z
  // on the 15th, and ends five days before it.
  EXPECT_EQ(before.Latest, "Latest (00Z)");
  EXPECT_EQ(before.Runs.front(), "2026121518");
  EXPECT_EQ(before.Runs.back(), RunStamp(Day - 120h));

  // A run is confirmed by a file name holding both its cycle hour and the wanted forecast hour.
  // Without f24 the answer is one cycle earlier, 00Z.
  EXPECT_EQ(ConfirmedRun(requested, "gfs.t06z.mastergrb2f12 gfs.t06z.mastergrb2f24", "24"),
            Day + 6h);
  EXPECT_EQ(ConfirmedRun(requested, "gfs.t06z.mastergrb2f12", "24"), Day);
}

TEST(StatusPollingTest, OnlyTheCandidatesOwnListingMovesTheOfferedRun) {
  const std::string listing = "gfs.t12z.mastergrb2f00 gfs.t06z.mastergrb2f00";
  EXPECT_EQ(RunConfirmedByListing(Day + 12h, Day + 12h, listing, "00"), Day + 12h);
  // The earlier run is returned without being checked: the listing has no f03 file for 06Z either.
  EXPECT_EQ(RunConfirmedByListing(Day + 12h, Day + 12h, listing, "03"), Day + 6h);
  // A late listing of the previous cycle's candidate changes nothing.
  EXPECT_EQ(RunConfirmedByListing(Day + 12h, Day + 6h, listing, "00"), std::nullopt);
}

// An empty listing is not reported as a failure; the search ends at its last candidate, so the
// caller still gets a run time.
TEST(StatusPollingTest, NoListedRunStepsBackTheFullDay) {
  // First candidate 00Z tomorrow; four steps back land on 00Z today.
  EXPECT_EQ(NewestListedRun("", Day + 14h), Day);
}

TEST(StatusPollingTest, HomeConditionsFromADecodedReport) {
  const std::string report =
      "KBOS\r\nTemperature: 41 F (5 C)\r\nPressure (altimeter): 30.1 in. Hg (1019 hPa)\r\n"
      "Sky conditions: partly cloudy\r\n";
  // The literal is split because F is a hex digit and would otherwise join the \xB0 escape.
  // Pressure is shown with two decimals, so 30.1 becomes 30.10.
  EXPECT_EQ(HomeConditionsText(report),
            "41\xB0"
            "F    30.10inHg   Partly Cloudy");
  // The gap after the pressure belongs to the pressure part, so it stays when no sky condition
  // follows.
  EXPECT_EQ(HomeConditionsText("Pressure (altimeter): 29.92 in. Hg\n"), "29.92inHg   ");
  EXPECT_EQ(HomeConditionsText("no weather here"), "");
  // A pressure that is no number, or none that fits, is left out rather than shown.
  EXPECT_EQ(HomeConditionsText("Pressure (altimeter): M in. Hg\n"), "");
  EXPECT_EQ(HomeConditionsText("Pressure (altimeter): 1e999 in. Hg\n"), "");
}

TEST(StatusPollingTest, ZoneCodeAndMakerMessage) {
  EXPECT_EQ(ZoneAlertCode("MA015"), "MAZ015");
  EXPECT_EQ(ZoneAlertCode("ma015"), "MAZ015");
  EXPECT_EQ(MakerMessageToShow("  Welcome back!\r\n"), "Welcome back!");
  EXPECT_EQ(MakerMessageToShow("<html><body>404</body></Html>"), "");
  // The word in any letter case, anywhere in the text, hides the whole message, even in plain
  // prose.
  EXPECT_EQ(MakerMessageToShow("see the HtMl docs"), "");
  // Trimming comes before the cut: cutting first would spend one character of the limit on the
  // leading space.
  EXPECT_EQ(MakerMessageToShow(" " + std::string(3 * MakerMessageLimit, 'x')),
            std::string(MakerMessageLimit, 'x'));
}

TEST(StatusPollingTest, ConsoleTextEscapesControlBytesLineByLine) {
  // The carriage return is dropped, other control bytes become visible escapes, and a last line
  // without a newline gets one.
  EXPECT_EQ(ConsoleText("News\r\n\x1B[2Jcleared\abell\nend"),
            "News\n\\x1B[2Jcleared\\x07bell\nend\n");
  EXPECT_EQ(ConsoleText("\x9B plain 8-bit \xB0"), "\x9B plain 8-bit \xB0\n");
}

TEST(StatusPollingTest, OnlyTheFirstRunOnAMachineIsTheFirst) {
  const sqtest::TempDir data;
  // The call both tests and sets the mark, so the same path gives a different answer the second
  // time.
  EXPECT_TRUE(TakeFirstRunMark(data / "firstrun.dat"));
  EXPECT_FALSE(TakeFirstRunMark(data / "firstrun.dat"));
  EXPECT_EQ(MakerMessagePath(true),
            "/QZData/load.php?firstrun=True&code=418207735160294&version=2.0");
  EXPECT_EQ(MakerMessagePath(false),
            "/QZData/load.php?firstrun=False&code=418207735160294&version=2.0");
}

TEST(StatusPollingTest, HomeAlertsFetchOnlyAlertDocuments) {
  const std::string feed =
      "<feed><id>http://alerts.invalid/feed</id><entry><id>http://alerts.invalid/"
      "wwacapget.php?x=1</id></entry><entry><id>http://alerts.invalid/other</id></entry></feed>";
  std::vector<std::pair<std::string, int>> fetched;
  const auto alerts = HomeAlertEntries(feed, [&fetched](const std::string& url, int number) {
    fetched.emplace_back(url, number);
    return std::string("<event>Flood Warning</event><description>Rivers rising.</description>");
  });
  EXPECT_EQ(alerts, std::vector<std::string>{"Flood Warning|Rivers rising."});
  ASSERT_EQ(fetched.size(), 1u);
  // The number 2 fits counting the ids from one with the feed's own id included.
  EXPECT_EQ(fetched[0],
            (std::pair<std::string, int>{"http://alerts.invalid/wwacapget.php?x=1", 2}));
}

TEST(StatusPollingTest, AlertDocumentsThatCameBackEmptyAreLeftOut) {
  const std::string feed =
      "<id>feed</id><id>http://a/wwacapget.php?x=1</id><id>http://b/wwacapget.php?x=2</id>";
  const auto alerts = HomeAlertEntries(feed, [](const std::string& url, int) {
    return url.starts_with("http://a/") ? std::string()
                                        : std::string("<event>Wind Advisory</event>");
  });
  // The bar is written even without a description, so the event name can still be split off.
  EXPECT_EQ(alerts, std::vector<std::string>{"Wind Advisory|"});
}

TEST(StatusPollingTest, RadarOfficeMessageIsThePreformattedMessageFromItsHeader) {
  // The first page also has 000 after the closing tag, which must not be taken for the message
  // header.
  const struct {
    const char* page;
    const char* message;
  } cases[] = {
      {"<html><pre>\n000\nNOUS63 KFSD 161200\nFTMFSD\nRadar down.\n</pre>000 later</html>",
       "000\nNOUS63 KFSD 161200\nFTMFSD\nRadar down."},
      {"<html><pre>  </pre></html>", ""},
      {"<html>No product</html>", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RadarOfficeMessageText(c.page), c.message) << c.page;
}

}  // namespace
}  // namespace sq
