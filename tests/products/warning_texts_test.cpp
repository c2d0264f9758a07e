/*
 * Checks the parsers that turn weather bulletins, a statements page and old-style shapefiles into
 * lists of polygon warnings. Small builders assemble raw products or write shapefiles, the parser
 * under test reads them against a fixed clock, and the assertions look at the resulting kind, end
 * time, points and visibility. A recurring distinction is between an entry that stays in the list
 * but is hidden and one that is left out, sometimes with a line in the optional problems list.
 * Many tests take a good input and spoil one part of it by search and replace, so they rely on the
 * exact wording of the builders and fixtures. The shapefile tests share one writer and read its
 * output both from memory and from a folder.
 */
#include "products/warning_texts.h"

#include "products/test_application.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sq {
namespace {

const std::filesystem::path WarningTextFixtures =
    std::filesystem::path(SQ_FIXTURES_DIR) / "products/warnings";

// 23:10 UTC with a local offset of -5 hours. The product built by Warning ends at 00:00 UTC on the
// 16th, so at this clock it still has 50 minutes to run and counts as shown.
const TFeedClock Clock2009{EncodeCivilTime(2009, 6, 15, 23, 10), -5};

std::string WarningFixture(const std::string& name) {
  return sqtest::ReadFile(WarningTextFixtures / name);
}

// One raw product as the archive holds it.
std::string Raw(const std::string& codeLine, const std::string& body) {
  // Lines end in CR CR LF, as in the raw archive, so these tests also pass through the line end
  // handling. The leading 0x01 byte and the closing "$$" frame the product, which lets several of
  // them be joined into one text.
  return "\x01\r\r\n123 \r\r\nWUUS53 KOAX 152300\r\r\n" + codeLine + "\r\r\n" + body +
         "\r\r\n$$\r\r\n";
}

std::string Warning(const std::string& phenomena, const std::string& latLon,
                    const std::string& extra = "") {
  // The key ".0123KOAX.SV." and the end time come from the slash-enclosed line: its number, office
  // and phenomenon code, then the second of its two times. The extra text goes directly before
  // "LAT...LON" with no line end of its own, so a caller must supply one. The numbers in the
  // TIME...MOT...LOC line must not be read as corners.
  return Raw("SVROAX",
             "NEC055-160000-\r\r\n/O.NEW.KOAX.SV.W.0123.090615T2300Z-090616T0000Z/\r\r\n" +
                 phenomena + "\r\r\n" + extra + "LAT...LON " + latLon +
                 "\r\r\nTIME...MOT...LOC 2300Z 240DEG 25KT 4110 9600");
}

TEST(ExtractLatLonNumbers, StopsAtTheFirstWordAfterTheNumbers) {
  // Line breaks and repeated blanks between numbers shrink to one blank, and the leading blank
  // goes. The word TIME ends the run, so 2300 is not picked up.
  EXPECT_EQ(ExtractLatLonNumbers(
                " 4123 9612 4110 9590\r\n  4099 9600 4123 9612\r\nTIME...MOT...LOC 2300Z"),
            "4123 9612 4110 9590 4099 9600 4123 9612");
  EXPECT_EQ(ExtractLatLonNumbers("\r\n  12 34\r\n"), "12 34");
  EXPECT_EQ(ExtractLatLonNumbers("no numbers"), "");
  EXPECT_EQ(ExtractLatLonNumbers(""), "");
}

TEST(LatLonPolygon, GivesWestLongitudesAndDropsAnOddLastNumber) {
  const auto corners = LatLonPolygon(
      "LAT...LON 4123 9612 4110 9590\r\n4099 9600 4123 9612\r\nTIME...MOT...LOC 4000 9000");
  // Eight numbers make four corners, so the repeated closing corner is kept. Reading on past TIME
  // would add 4000 9000 as a fifth.
  ASSERT_EQ(corners.size(), 4u);
  // Numbers are hundredths of a degree, latitude first: 4123 9612 becomes Y 41.23 and X -96.12,
  // the sign being added because the text gives west longitudes without one.
  EXPECT_DOUBLE_EQ(corners[0].X, -96.12);
  EXPECT_DOUBLE_EQ(corners[0].Y, 41.23);
  EXPECT_DOUBLE_EQ(corners[1].X, -95.90);
  EXPECT_DOUBLE_EQ(corners[2].Y, 40.99);
  EXPECT_EQ(LatLonPolygon("LAT...LON 4123 9612 4110").size(), 1u);
}

TEST(ParseWarningTexts, AWarningWithANumberTooLargeStaysListedHiddenNeverPlacedAtZero) {
  // The polygon reader itself throws; ParseWarningTexts absorbs that and keeps the warning without
  // points. This differs from a polygon with too many corners, which removes the warning from the
  // list.
  EXPECT_THROW(LatLonPolygon("LAT...LON 4123 99999999999999 4110 9590"), EConvertError);
  const auto warnings = ParseWarningTexts(Warning("", "4123 99999999999999 4110 9590"), Clock2009);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_FALSE(warnings[0].Shown);
  EXPECT_TRUE(warnings[0].Points.empty());
}

// "LAT...LON" numbers of a polygon of Count corners.
std::string Corners(std::size_t Count) {
  std::string numbers;
  // Two corners alternate, so the text is long but has few distinct points. The blank after the
  // last number matters where this is inserted in front of other numbers, as it keeps them apart.
  for (std::size_t i = 0; i < Count; ++i)
    numbers += (i % 2 ? "4123 9612 " : "4110 9590 ");
  return numbers;
}

TEST(LatLonPolygon, APolygonBeyondTheCapIsRefused) {
  // The limit is inclusive: exactly MaxWarningPolygonPoints corners pass and one more throws.
  // Repeated corners count in full.
  EXPECT_EQ(LatLonPolygon("LAT...LON " + Corners(MaxWarningPolygonPoints)).size(),
            MaxWarningPolygonPoints);
  EXPECT_THROW(LatLonPolygon("LAT...LON " + Corners(MaxWarningPolygonPoints + 1)),
               EPolygonTooLarge);
}

TEST(ParseWarningTexts, AWarningWithTooLargeAPolygonIsLeftOutWithAProblemLine) {
  std::vector<std::string> problems;
  // Both products carry the same key. Refusing the first must not stop the second from being read
  // and listed.
  const auto warnings = ParseWarningTexts(
      Warning("", Corners(MaxWarningPolygonPoints + 1)) + Warning("", "4123 9612 4110 9590"),
      Clock2009, &problems);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Points.size(), 2u);
  ASSERT_EQ(problems.size(), 1u);
  // The limit is written out as 1000 here while the input is built from MaxWarningPolygonPoints,
  // so the two have to agree.
  EXPECT_EQ(problems[0], "Polygon of more than 1000 points skipped: warning .0123KOAX.SV.");
}

TEST(ParseWarningTexts, ReadsKeyEndTimeKindAndPolygon) {
  const auto warnings = ParseWarningTexts(Warning("", "4123 9612 4110 9590 4099 9600"), Clock2009);
  ASSERT_EQ(warnings.size(), 1u);
  const TPolygonWarning& w = warnings[0];
  EXPECT_EQ(w.Key, ".0123KOAX.SV.");
  EXPECT_DOUBLE_EQ(w.Expires, EncodeCivilTime(2009, 6, 16, 0, 0));
  EXPECT_EQ(w.ExpiresText, "7:00:00 PM");  // 00:00 UTC at -5 hours: the day before
  // No phenomena text is passed, so the kind comes from ".SV." inside the "KOAX.SV.W" part of the
  // code line.
  EXPECT_EQ(w.Kind, SevereThunderstormWarning);
  EXPECT_TRUE(w.Shown);
  EXPECT_FALSE(w.Ended);
  EXPECT_EQ(w.Points.size(), 3u);
}

TEST(ParseWarningTexts, KindFollowsTheFirstCodeOfAFixedOrder) {
  struct Case {
    std::string text;
    int kind;
    // In the first case ".TO." stands earlier in the text, yet ".SV." decides, so position in the
    // text does not matter. The last case shows the fallback: with no known code the kind is
    // tornado, but the warning is hidden.
    bool shown;
  } cases[] = {{"SEE .TO. AND .SV.", SevereThunderstormWarning, true},
               {".TO.", TornadoWarning, true},
               {".FF.", FlashFloodWarning, true},
               {".MA.", SpecialMarineWarning, true},
               {"NONE", TornadoWarning, false}};
  for (const Case& c : cases) {
    // The VTEC line itself names ".SV."; a product without it shows what the text alone gives.
    std::string product = Warning(c.text, "4123 9612 4110 9590");
    product.replace(product.find("KOAX.SV.W"), 9, "KOAX.XX.W");
    const auto warnings = ParseWarningTexts(product, Clock2009);
    ASSERT_EQ(warnings.size(), 1u) << c.text;
    EXPECT_EQ(warnings[0].Kind, c.kind) << c.text;
    EXPECT_EQ(warnings[0].Shown, c.shown) << c.text;
  }
}

TEST(ParseWarningTexts, ExpiredAndUnreadableWarningsStayListedButHidden) {
  // One minute after the end at 00:00 UTC. A single corner is enough for the warning to be listed.
  const TFeedClock later{EncodeCivilTime(2009, 6, 16, 0, 1), 0};
  ASSERT_EQ(ParseWarningTexts(Warning("", "4123 9612"), later).size(), 1u);
  EXPECT_FALSE(ParseWarningTexts(Warning("", "4123 9612"), later)[0].Shown);
  std::string bad = Warning("", "4123 9612");
  // Only the day digits of the end time are spoiled. Clock2009 lies before the original end, so
  // the warning is hidden because its end can't be read and not because it has passed.
  bad.replace(bad.find("090616T0000Z"), 12, "0906xxT0000Z");
  const auto warnings = ParseWarningTexts(bad, Clock2009);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_FALSE(warnings[0].Shown);
}

TEST(ParseWarningTexts, SkipsProductsWithoutPolygonOrMarkedCancelled) {
  // Unlike expired warnings, these do not appear in the list at all. A product without "LAT...LON"
  // is skipped, and so is one whose own text says it is cancelled.
  EXPECT_TRUE(ParseWarningTexts(Raw("SVROAX", "/O.NEW.KOAX.SV.W.0123.090615T2300Z-090616T0000Z/"),
                                Clock2009)
                  .empty());
  EXPECT_TRUE(
      ParseWarningTexts(Warning("THE WARNING IS CANCELLED...", "4123 9612"), Clock2009).empty());
  EXPECT_TRUE(ParseWarningTexts("", Clock2009).empty());
}

TEST(ParseWarningTexts, StatementCancelsItsWarningForGood) {
  const TFeedClock clock{EncodeCivilTime(2026, 12, 15, 23, 0), -6};
  const std::string tor = WarningFixture("tor_svr.txt");
  const std::string svs = WarningFixture("svs_cancel.txt");
  // The warnings are first read without the statement, to show that both are visible at this
  // clock. The hidden state further down is then due to the statement alone.
  auto warnings = ParseWarningTexts(tor, clock);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].Key, ".0042KICT.TO.");
  EXPECT_EQ(warnings[0].Kind, TornadoWarning);
  EXPECT_EQ(warnings[0].Points.size(), 4u);
  EXPECT_EQ(warnings[1].Key, ".0043KTOP.SV.");
  EXPECT_TRUE(warnings[0].Shown && warnings[1].Shown);

  // Newest hour first: the statement arrives in the newer file.
  warnings = ParseWarningTexts(svs + tor, clock);
  // The statement stands before its warning in the text and still has to reach it. It adds no
  // entry of its own, and the warnings keep their order.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_FALSE(warnings[0].Shown);
  EXPECT_TRUE(warnings[0].Ended);
  EXPECT_EQ(warnings[0].Text.find("\r\n125 "), 0u) << "the statement is put in front";
  EXPECT_NE(warnings[0].Text.find(std::string(57, '-')), std::string::npos);
  EXPECT_TRUE(warnings[1].Shown);

  // A later statement with a new polygon does not bring a cancelled warning back.
  std::string reshape = svs;
  // Both signs of cancellation are replaced, the action code and the wording. If the fixture lost
  // either phrase, find would return npos and replace would throw, so the test can't pass silently
  // on unchanged text.
  reshape.replace(reshape.find("O.CAN"), 5, "O.CON");
  reshape.replace(reshape.find("HAS BEEN CANCELLED"), 18, "REMAINS IN EFFECT.");
  warnings = ParseWarningTexts(svs + reshape + tor, clock);
  EXPECT_FALSE(warnings[0].Shown);
}

// The fixture's cancelling statement turned into one that keeps its warning with new corners.
std::string ReshapingStatement(const std::string& NewCorners) {
  std::string statement = WarningFixture("svs_cancel.txt");
  statement.replace(statement.find("O.CAN"), 5, "O.CON");
  statement.replace(statement.find("HAS BEEN CANCELLED"), 18, "REMAINS IN EFFECT.");
  // The 39 characters are the eight four-digit numbers and the seven blanks between them.
  // NewCorners may have another length, even none, because this is the last replacement.
  statement.replace(statement.find("3900 9900 3900 9700 3700 9700 3700 9900"), 39, NewCorners);
  return statement;
}

TEST(ParseWarningTexts, StatementReshapesAWarning) {
  const TFeedClock clock{EncodeCivilTime(2026, 12, 15, 23, 0), 0};
  const std::string statement = ReshapingStatement("3850 9850 3850 9750 3750 9750 3750 9850");
  const auto warnings = ParseWarningTexts(statement + WarningFixture("tor_svr.txt"), clock);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(warnings[0].Shown);
  ASSERT_EQ(warnings[0].Points.size(), 4u);
  // The first corner moves from latitude 39 to 38.5, which shows that the statement's corners
  // replaced those of the warning.
  EXPECT_DOUBLE_EQ(warnings[0].Points[0].Y, 38.5);
}

TEST(ParseWarningTexts, AStatementWithAnUnreadablePolygonKeepsTheWarningsShape) {
  const TFeedClock clock{EncodeCivilTime(2026, 12, 15, 23, 0), 0};
  // Two different failures, too many corners and a number too large, must have the same effect:
  // the warning keeps its four old corners and one problem line is added.
  const std::string cases[] = {Corners(MaxWarningPolygonPoints + 1), "3850 99999999999999"};
  for (const std::string& corners : cases) {
    std::vector<std::string> problems;
    const auto warnings = ParseWarningTexts(
        ReshapingStatement(corners) + WarningFixture("tor_svr.txt"), clock, &problems);
    ASSERT_EQ(warnings.size(), 2u);
    ASSERT_EQ(warnings[0].Points.size(), 4u);
    EXPECT_DOUBLE_EQ(warnings[0].Points[0].Y, 39);
    ASSERT_EQ(problems.size(), 1u);
    // Just the end of the line is compared, so one check serves both causes while still tying the
    // problem to the warning's key.
    EXPECT_TRUE(problems[0].ends_with(": statement on .0042KICT.TO.")) << problems[0];
  }
}

TEST(ParseWarningTexts, AStatementPolygonWithoutNumbersLeavesTheWarningNothingToDraw) {
  const TFeedClock clock{EncodeCivilTime(2026, 12, 15, 23, 0), 0};
  // An empty corner list is not treated as unreadable. It replaces the old shape, so the warning
  // stays listed with no points, in contrast to the test above.
  const auto warnings =
      ParseWarningTexts(ReshapingStatement("") + WarningFixture("tor_svr.txt"), clock);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(warnings[0].Points.empty());
}

TEST(NormalizeBulletinLineEnds, EveryLineEndBecomesCrLf) {
  // A CR CR LF run counts as one line end, and a lone LF or a lone CR also counts as one. Four
  // different endings therefore give four CR LF pairs and no blank lines.
  EXPECT_EQ(NormalizeBulletinLineEnds("a\r\r\nb\nc\rd\r\ne"), "a\r\nb\r\nc\r\nd\r\ne");
}

// In the text itself, whether its line ends keep it as long or shorter (made in place) or make it
// longer (written anew), the result is the same.
TEST(NormalizeBulletinLineEnds, InPlaceGivesTheSameText) {
  // The mixed text both shrinks and grows: one surplus CR goes and two missing characters are
  // added, taking it from 12 to 13 characters. Runs of CR at the very end test reading past the
  // last character.
  for (const std::string text : {"", "a", "a\r\r\nb\r\nc\r\r\n", "\r\r\r\n\r\r\n\r\n",
                                 "a\r\r\nb\nc\rd\r\ne", "\n", "\r", "a\r\r", "\r\r\r\r\n\n"}) {
    std::string inPlace = text;
    NormalizeBulletinLineEndsInPlace(inPlace);
    // This compares the two functions with each other, so the correct text itself rests on the
    // test above. PrintToString makes CR and LF visible in a failure message.
    EXPECT_EQ(inPlace, NormalizeBulletinLineEnds(text)) << testing::PrintToString(text);
  }
}

TEST(ParseStatementsPage, ReadsEachBlockWithItsZoneLineEndTime) {
  const TFeedClock clock{EncodeCivilTime(2026, 12, 16, 18, 0), -6};
  const auto statements = ParseStatementsPage(WarningFixture("sps.html"), clock);
  ASSERT_EQ(statements.size(), 3u);
  EXPECT_EQ(statements[0].Kind, SignificantWeatherStatement);
  // The zone line's "161830" is day, hour and minute in UTC; month and year come from the clock.
  // At -6 hours, 18:30 is shown as 12:30 PM.
  EXPECT_DOUBLE_EQ(statements[0].Expires, EncodeCivilTime(2026, 12, 16, 18, 30));
  EXPECT_TRUE(statements[0].Shown);
  EXPECT_EQ(statements[0].ExpiresText, "12:30:00 PM");
  EXPECT_EQ(statements[0].Points.size(), 4u);
  EXPECT_TRUE(statements[0].Key.empty());
  // Day 01 read on the 16th of December is the first of January of the next year.
  EXPECT_DOUBLE_EQ(statements[1].Expires, EncodeCivilTime(2027, 1, 1, 1, 30));
  EXPECT_EQ(statements[1].Points.size(), 3u);
  // A zone line without an end time leaves the statement hidden.
  EXPECT_FALSE(statements[2].Shown);
  // The block's text ends exactly at its "$$" mark, with no page markup or line end after it.
  EXPECT_EQ(statements[2].Text.substr(statements[2].Text.size() - 2), "$$");
}

TEST(ParseStatementsPage, DayBeyondTheNextMonthsEndIsHidden) {
  // Read on 31 January, day 30 of a zone line lies in February, which has no 30th.
  const TFeedClock clock{EncodeCivilTime(2026, 1, 31, 12, 0), 0};
  std::string page = WarningFixture("sps.html");
  page.replace(page.find("161830"), 6, "301830");
  EXPECT_FALSE(ParseStatementsPage(page, clock)[0].Shown);
  // The counterpart to the hidden case: day 31 is the clock's own day and 18:30 is still ahead of
  // 12:00, so the same page is shown again.
  page.replace(page.find("301830"), 6, "311830");
  EXPECT_TRUE(ParseStatementsPage(page, clock)[0].Shown);
}

TEST(ParseStatementsPage, AStatementWithTooLargeAPolygonIsLeftOut) {
  const TFeedClock clock{EncodeCivilTime(2026, 12, 16, 18, 0), -6};
  std::string page = WarningFixture("sps.html");
  // The offset 9 is the length of "LAT...LON", which puts the surplus corners in front of the
  // block's own numbers. The search finds the first block, so the former second statement, with
  // three points, moves to index 0.
  page.insert(page.find("LAT...LON") + 9, " " + Corners(MaxWarningPolygonPoints + 1));
  std::vector<std::string> problems;
  const auto statements = ParseStatementsPage(page, clock, &problems);
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0].Points.size(), 3u);
  EXPECT_EQ(problems,
            std::vector<std::string>{"Polygon of more than 1000 points skipped: statement"});
}

TEST(ParseStatementsPage, PagesWithoutStatementsGiveNone) {
  EXPECT_TRUE(ParseStatementsPage("", Clock2009).empty());
  EXPECT_TRUE(ParseStatementsPage("<html><pre>\r\nno statements\r\n</pre>", Clock2009).empty());
}

// A legacy warnings shapefile of one polygon per row: fields 0..6 as the national file orders
// them, the end "hhnn" at characters 5-8 of field 1, the kind in field 3, the text in field 6.
void WriteLegacyWarnings(const std::filesystem::path& Folder,
                         const std::vector<std::pair<std::string, std::string>>& EndAndKind,
                         std::size_t FirstShapeVertices = 4) {
  // The path has no extension because the shapefile library adds its own: SHPCreate makes the .shp
  // and .shx files and DBFCreate the .dbf.
  const std::string base = (Folder / "warnings").string();
  SHPHandle shapes = SHPCreate(base.c_str(), SHPT_POLYGON);
  DBFHandle table = DBFCreate(base.c_str());
  for (int field = 0; field < 7; ++field)
    DBFAddField(table, ("F" + std::to_string(field)).c_str(), FTString, 16, 0);
  for (int row = 0; row < int(EndAndKind.size()); ++row) {
    // A closed triangle: the fourth vertex repeats the first.
    std::vector<double> x{-99, -97, -97, -99}, y{39, 39, 37, 39};
    // Just the first row can be enlarged, its added vertices all lying at -98, 38. Later rows stay
    // normal, so a test can see whether reading goes on after a refused shape.
    if (row == 0) {
      x.resize(FirstShapeVertices, -98);
      y.resize(FirstShapeVertices, 38);
    }
    SHPObject* shape =
        SHPCreateSimpleObject(SHPT_POLYGON, int(x.size()), x.data(), y.data(), nullptr);
    // The index -1 appends a shape. Shapes and table rows are matched by position, so both must be
    // written once per pass of this loop.
    SHPWriteObject(shapes, -1, shape);
    SHPDestroyObject(shape);
    DBFWriteStringAttribute(table, row, 1, EndAndKind[std::size_t(row)].first.c_str());
    DBFWriteStringAttribute(table, row, 3, EndAndKind[std::size_t(row)].second.c_str());
    DBFWriteStringAttribute(table, row, 6, ("warning " + std::to_string(row)).c_str());
  }
  // Closing completes the files on disk, so it has to happen before a caller reads them.
  SHPClose(shapes);
  DBFClose(table);
}

// The three files of a legacy warnings shapefile as WriteLegacyWarnings makes them.
struct TLegacyFiles {
  std::string Shapes, Index, Table;
};

TLegacyFiles LegacyWarningFiles(const std::vector<std::pair<std::string, std::string>>& EndAndKind,
                                std::size_t FirstShapeVertices = 4) {
  sqtest::TempDir folder;
  WriteLegacyWarnings(folder.path(), EndAndKind, FirstShapeVertices);
  // The bytes are copied into strings while the folder is still in scope, so the result does not
  // depend on the files. Binary mode prevents line end translation, which would corrupt them on
  // Windows.
  const auto bytes = [&](const char* Name) {
    std::ifstream file(folder / Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  return {bytes("warnings.shp"), bytes("warnings.shx"), bytes("warnings.dbf")};
}

TEST(ParseLegacyWarnings, ReadsWhatTheBytesHoldAndSkipsAnOversizedShape) {
  const TLegacyFiles two = LegacyWarningFiles({{"20262330", "SVR"}, {"20262330", "FFW"}});
  const TLegacyFiles capped =
      LegacyWarningFiles({{"20262330", "SVR"}, {"20262330", "FFW"}}, MaxWarningPolygonPoints + 1);
  struct Case {
    const char* name;
    TShapefileBytes files;
    std::vector<std::uint8_t> kinds;
    std::size_t problems;
  };
  // The parts are not equally necessary. Without the table both shapes are still read and take the
  // tornado kind as fallback; without the index, or with fewer than the 100 bytes of a shapefile
  // header, nothing is read and no problem is reported. An oversized shape costs just its own
  // entry.
  const Case cases[] = {
      {"good",
       {two.Shapes, two.Index, two.Table},
       {SevereThunderstormWarning, FlashFloodWarning},
       0},
      {"oversized shape", {capped.Shapes, capped.Index, capped.Table}, {FlashFloodWarning}, 1},
      {"no table", {two.Shapes, two.Index, ""}, {TornadoWarning, TornadoWarning}, 0},
      {"no index", {two.Shapes, "", two.Table}, {}, 0},
      {"truncated header", {two.Shapes.substr(0, 60), two.Index, two.Table}, {}, 0},
      {"empty", {"", "", ""}, {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    const auto warnings = ParseLegacyWarnings(c.files, Clock2009, &problems);
    std::vector<std::uint8_t> kinds;
    for (const TPolygonWarning& warning : warnings)
      kinds.push_back(warning.Kind);
    EXPECT_EQ(kinds, c.kinds) << c.name;
    EXPECT_EQ(problems.size(), c.problems) << c.name;
  }
}

TEST(ParseLegacyWarnings, TakesPointsTextAndEndFromTheirFields) {
  const TLegacyFiles files = LegacyWarningFiles({{"20262330", "SVR"}});
  const auto warnings = ParseLegacyWarnings({files.Shapes, files.Index, files.Table}, Clock2009);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Points.size(), 4u);
  EXPECT_DOUBLE_EQ(warnings[0].Points[2].Y, 37);
  EXPECT_EQ(warnings[0].Text, "warning 0");
  // From "20262330" the end takes 23:30 alone. The date comes from the clock, which is why the
  // result lies in 2009 although the field begins with 2026.
  EXPECT_DOUBLE_EQ(warnings[0].Expires, EncodeCivilTime(2009, 6, 15, 23, 30));
  EXPECT_TRUE(warnings[0].Shown);
}

TEST(LoadLegacyWarnings, ReadsShapesKindsTextsAndSetsShownUntilTheirEnd) {
  sqtest::TempDir folder;
  WriteLegacyWarnings(
      folder.path(),
      {{"20260330", "SVR"}, {"20261930", "TOR"}, {"2026xx30", "FFW"}, {"20261500", "SMW"}});
  // At 20:00 UTC on a month's last day 03:30 lies more than half a day back, so it is tomorrow's,
  // in the next month; 19:30 ended half an hour ago; 15:00 five hours ago.
  const TFeedClock clock{EncodeCivilTime(2026, 1, 31, 20, 0), -5};
  const auto warnings = LoadLegacyWarnings(folder.path().string() + "/", clock);
  // All four rows are listed whatever their end time; an ended or unreadable one is merely hidden,
  // and its kind is still read.
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_EQ(warnings[0].Kind, SevereThunderstormWarning);
  EXPECT_EQ(warnings[0].Points.size(), 4u);
  EXPECT_DOUBLE_EQ(warnings[0].Points[1].X, -97);
  EXPECT_EQ(warnings[0].Text, "warning 0");
  EXPECT_TRUE(warnings[0].Shown);
  EXPECT_DOUBLE_EQ(warnings[0].Expires, EncodeCivilTime(2026, 2, 1, 3, 30));
  EXPECT_EQ(warnings[1].Kind, TornadoWarning);
  EXPECT_FALSE(warnings[1].Shown);
  EXPECT_DOUBLE_EQ(warnings[1].Expires, EncodeCivilTime(2026, 1, 31, 19, 30));
  EXPECT_EQ(warnings[2].Kind, FlashFloodWarning);
  EXPECT_FALSE(warnings[2].Shown) << "an unreadable end is not drawn";
  EXPECT_EQ(warnings[3].Kind, SpecialMarineWarning);
  EXPECT_FALSE(warnings[3].Shown);
}

TEST(LoadLegacyWarnings, AShapeBeyondTheCapIsLeftOutWithAProblemLine) {
  sqtest::TempDir folder;
  WriteLegacyWarnings(folder.path(), {{"20260330", "SVR"}, {"20260330", "TOR"}},
                      MaxWarningPolygonPoints + 1);
  std::vector<std::string> problems;
  const auto warnings = LoadLegacyWarnings(folder.path().string() + "/", Clock2009, &problems);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Kind, TornadoWarning);
  // Problem lines count shapes from 1, so the oversized row 0 is reported as shape 1.
  EXPECT_EQ(problems,
            std::vector<std::string>{"Polygon of more than 1000 points skipped: shape 1"});
}

TEST(LoadLegacyWarnings, MissingFilesGiveNoWarnings) {
  sqtest::TempDir folder;
  EXPECT_TRUE(LoadLegacyWarnings(folder.path().string() + "/", Clock2009).empty());
  WriteLegacyWarnings(folder.path(), {{"20260330", "SVR"}});
  // With the table gone from the folder no warnings are returned, even though the shape and index
  // files remain. ParseLegacyWarnings differs here: given empty table bytes it still returns the
  // shapes.
  std::filesystem::remove(folder.path() / "warnings.dbf");
  EXPECT_TRUE(LoadLegacyWarnings(folder.path().string() + "/", Clock2009).empty());
}

}  // namespace
}  // namespace sq
