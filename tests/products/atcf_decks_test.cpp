// ATCF best-track and aids decks and the folder listings that name them, from in-memory text.

#include "products/atcf_decks.h"

#include "products/atcf_deck_lines.h"
#include "products/feed_times.h"
#include "support/temp_dir.h"

#include <zlib.h>

#include <gtest/gtest.h>

namespace sq {
namespace {

// Fixes the storm to the shared helper's defaults, Atlantic storm 01 named ANDREA; the name is
// written only when Long is set.
std::string Deck(const char* Tech, const char* Run, int Tau, const char* Lat, const char* Lon,
                 const char* Wind, const char* Pressure, bool Long = false) {
  return sqtest::AtcfDeckLine(Tech, Run, Tau, Lat, Lon, Wind, Pressure, Long);
}

// The last digit is tenths, so "251N" is 25.1, and south and west are negative. Blanks around the
// token do not matter.
TEST(AtcfCoordinate, TenthsWithHemisphere) {
  struct Case {
    const char* Token;
    double Value;
  };
  for (const Case& c : {Case{"251N", 25.1}, Case{"0803W", -80.3}, Case{"125S", -12.5},
                        Case{"1700E", 170.0}, Case{" 868W ", -86.8}})
    EXPECT_DOUBLE_EQ(AtcfCoordinate(c.Token), c.Value) << c.Token;
  // The hemisphere letter alone gives the sign, so a minus is refused, as is a decimal point. Bad
  // tokens throw instead of reading as 0, which would be a real place on the equator or the prime
  // meridian.
  for (const char* bad : {"", "N", "25.1N", "251X", "2a1N", "-251N"})
    EXPECT_THROW(AtcfCoordinate(bad), EConvertError) << bad;
}

TEST(BestTrack, PositionsInFileOrderAndTheLastLinesIdentity) {
  std::string latest;
  const std::string text = Deck("BEST", "2013060500", 0, "230N", "890W", " 30", "1008") + "\r\n" +
                           Deck("BEST", "2013060506", 0, "23xN", "887W", " 35", "1005") + "\r\n" +
                           Deck("BEST", "2013060512", 0, "245N", "883W", " 40", "1002", true) +
                           "\r\n" + "short line\r\n";
  // Two of the four lines give no position, the 06 UTC one and the short one, and neither stops
  // the reading. The run and the storm's identity come from the 12 UTC line, the only one long
  // enough to hold a name.
  const TInvestSystem system = ParseBestTrack(text, latest);
  ASSERT_EQ(system.BestTrack.size(), 2u);  // the line whose latitude does not read is left out
  EXPECT_EQ(latest, "2013060512");
  EXPECT_EQ(system.Basin, "AL");
  EXPECT_EQ(system.Number, 1);
  EXPECT_EQ(system.Name, "ANDREA");
  const TInvestDatum& first = system.BestTrack[0];
  EXPECT_DOUBLE_EQ(first.Position.Y, 23.0);
  EXPECT_DOUBLE_EQ(first.Position.X, -89.0);
  EXPECT_EQ(first.Gust, 0);  // a short line
  // A missing heading is -1, not 0 as for gust and speed, because 0 is also a heading, due north.
  EXPECT_EQ(first.Heading, -1);
  EXPECT_EQ(first.Speed, 0);
  EXPECT_EQ(first.Time, EncodeCivilTime(2013, 6, 5, 0, 0));
  const TInvestDatum& last = system.BestTrack[1];
  EXPECT_EQ(last.Wind, 40);
  EXPECT_EQ(last.Pressure, 1002);
  EXPECT_EQ(last.Gust, 45);
  EXPECT_EQ(last.Heading, 45);
  EXPECT_EQ(last.Speed, 10);
  EXPECT_EQ(last.Kind, "TS");
}

TEST(AidsDeck, LatestAndPreviousRunsWithoutCarq) {
  std::string aids;
  // Three runs of four techniques at three hours each, oldest run first. Only the 12 UTC run and
  // the one six hours before it should be used, so the 00 UTC lines must leave no trace in the
  // results.
  for (const char* run : {"2013060500", "2013060506", "2013060512"})
    for (const char* tech : {"CARQ", "OFCL", "AVNO", "AP01"})
      for (int tau : {0, 12, 24})
        aids += Deck(tech, run, tau, "250N", "880W", tau == 24 ? "  x" : " 50", "1000") + "\n";
  // This is the first line met when walking from the end. It must not open a track before its
  // latitude is read, or OFCL would stand ahead of AVNO in Models.
  aids += Deck("OFCL", "2013060512", 36, "25xN", "880W", " 50", "1000") + "\n";
  TInvestSystem system;
  AddModelRuns(system, "2013060512", aids);
  ASSERT_EQ(system.Models.size(), 2u);
  EXPECT_EQ(system.Models[0].Name, "AVNO");  // walked from the last line
  EXPECT_EQ(system.Models[1].Name, "OFCL");
  ASSERT_EQ(system.Models[1].Track.size(), 3u);  // the hour-36 line with a bad latitude is left out
  EXPECT_EQ(system.Models[1].Track[0].Hour, 24);  // last forecast hour first
  EXPECT_EQ(system.Models[1].Track[0].Wind, 0);   // a wind that does not read is 0
  // The time is the run plus the forecast hour: 12 UTC on 5 June plus 24 hours is 12 UTC on 6
  // June.
  EXPECT_DOUBLE_EQ(system.Models[1].Track[0].Time, EncodeCivilTime(2013, 6, 6, 12, 0));
  ASSERT_EQ(system.LateModels.size(), 2u);
  ASSERT_EQ(system.Ensemble.size(), 1u);
  EXPECT_EQ(system.Ensemble[0].Name, "AP01");
  // Three hours from each of two runs make 6 points in one track; the 00 UTC run would have made
  // it 9. Models and LateModels keep the two runs apart instead.
  EXPECT_EQ(system.Ensemble[0].Track.size(), 6u);  // both runs
}

TEST(AidsDeck, WithoutABestTrackTheNewestRunIsTheLatest) {
  TInvestSystem system;
  // With no run named, 12 UTC is taken from the deck itself as the latest, and the 06 UTC line
  // goes to LateModels.
  AddModelRuns(system, "",
               Deck("OFCL", "2013060506", 0, "250N", "880W", " 50", "1000") + "\n" +
                   Deck("OFCL", "2013060512", 0, "250N", "880W", " 50", "1000") + "\n");
  ASSERT_EQ(system.Models.size(), 1u);
  EXPECT_EQ(system.Models[0].Track[0].Time, EncodeCivilTime(2013, 6, 5, 12, 0));
  ASSERT_EQ(system.LateModels.size(), 1u);
}

TEST(AtcfListing, FtpAndHtmlListingsNameTheDecksOfTheDay) {
  // A file dated a day before or after this one still counts: 4 June 21:03 and 6 June 01:00 are
  // taken, 1 June and 20 May are not.
  const TDateTime day = EncodeCivilTime(2013, 6, 5, 0, 0);
  const std::string ftp =
      "-rw-r--r--    1 ftp      ftp         12345 Jun 05 12:00 bal012013.dat\r\n"
      "-rw-r--r--    1 ftp      ftp         12345 Jun 01 12:00 bal022013.dat\r\n"
      "-rw-r--r--    1 ftp      ftp         12345 Jun 04  2012 bal042012.dat\r\n"
      "-rw-r--r--    1 ftp      ftp         12345 Jun 05 12:00 ../../etc/passwd.dat\r\n"
      "-rw-r--r--    1 ftp      ftp         12345 Jun 05 12:00 bal032013.dat.gz\r\n"
      "-rw-r--r--    1 ftp      ftp         12345 Jun 06 01:00 bep902013.dat\r\n";
  // The other four lines fail on an old date, the wrong year, a path in place of a plain name, and
  // a ".gz" ending, which is not accepted for 'b' decks.
  EXPECT_EQ(AtcfListingNames(ftp, 'b', day),
            (std::vector<std::string>{"bal012013.dat", "bep902013.dat"}));
  const std::string html =
      "<tr><td><a href=\"aal012013.dat.gz\">aal012013.dat.gz</a></td><td>2013-06-04 "
      "21:03</td></tr>\n"
      "<a href=\"aal092013.dat.gz\">aal092013.dat.gz</a>   05-Jun-2013 12:00  3K\n"
      "<a href=\"aal022013.dat.gz\">aal022013.dat.gz</a>   2013-05-20 12:00  3K\n"
      "<a href=\"aal01.dat.gz\">aal01.dat.gz</a>   2013-06-05 12:00  3K\n";
  // Each name stands twice in its line, in the link and in its text, but is listed once. The date
  // may follow tags or blanks, in either of two styles.
  EXPECT_EQ(AtcfListingNames(html, 'a', day),
            (std::vector<std::string>{"aal012013.dat.gz", "aal092013.dat.gz"}));
}

// Listing lines of any length are read in one pass: a line of tens of thousands of blanks once
// overflowed the stack of the matcher that read them.
TEST(AtcfListing, LinesOfAnyLengthAreRead) {
  const TDateTime day = EncodeCivilTime(2013, 6, 5, 0, 0);
  const std::string blanks(50000, ' ');
  // The short cases mark the edges of the pattern. A one-digit day is read, but a three-digit day,
  // a digit straight after the time, a letter before the name or a further ending after ".dat"
  // rules the line out.
  struct Case {
    std::string line;
    std::vector<std::string> names;
  } cases[] = {
      {"-rw-r--r-- 1 ftp ftp 12345 Jun" + blanks + "05" + blanks + "12:00 bal012013.dat",
       {"bal012013.dat"}},
      {"<a href=\"bal022013.dat\">bal022013.dat</a>" + blanks + "05-Jun-2013 12:00",
       {"bal022013.dat"}},
      {"bal032013.dat" + blanks + "06/05/2013", {"bal032013.dat"}},
      {"bal042013.dat Jun" + blanks + "05" + blanks + "12:005", {}},
      {"bal052013.dat Jun 5 2013", {"bal052013.dat"}},
      {"bal062013.dat Jun 123 2013", {}},
      {"xbal072013.dat Jun 5 2013", {}},
      {"bal082013.dat.Z Jun 5 2013", {}},
      {blanks, {}},
      {std::string(50000, 'b') + " Jun 05 12:00", {}},
  };
  // The message shows 40 characters only, as some of these lines run to 100,000.
  for (const Case& test : cases)
    EXPECT_EQ(AtcfListingNames(test.line + "\r\n", 'b', day), test.names)
        << test.line.substr(0, 40);
}

TEST(AtcfListing, FileNamesMustMatchThePattern) {
  // A name is the deck letter, a two-letter basin, a two-digit storm number and a four-digit year,
  // all in lower case. "bal01201.dat" is one digit short.
  EXPECT_TRUE(IsAtcfFileName("bal012013.dat", 'b'));
  EXPECT_TRUE(IsAtcfFileName("aep902013.dat.gz", 'a'));
  for (const char* bad :
       {"bal012013.dat.gz", "../al012013.dat", "bal01201.dat", "BAL012013.dat", ""})
    EXPECT_FALSE(IsAtcfFileName(bad, 'b')) << bad;
}

void WriteGzip(const std::string& File, const std::string& Text) {
  gzFile out = gzopen(File.c_str(), "wb");
  gzwrite(out, Text.data(), unsigned(Text.size()));
  // Closing writes out what zlib still holds; without it the file would be incomplete when the
  // test reads it.
  gzclose(out);
}

TEST(Gunzip, TextUpToItsLimit) {
  sqtest::TempDir dir;
  const std::string file = (dir / "a.dat.gz").string();
  // A run of one letter packs very small, so the limit below can only be about the unpacked size.
  // Exactly 100000 bytes pass; one byte over throws and no shortened text is returned.
  WriteGzip(file, std::string(100000, 'x'));
  EXPECT_EQ(GunzipFile(file, 100000).size(), 100000u);
  EXPECT_THROW(GunzipFile(file, 99999), EInOutError);
  EXPECT_THROW(GunzipFile((dir / "missing.gz").string(), 10), EInOutError);
}

}  // namespace
}  // namespace sq
