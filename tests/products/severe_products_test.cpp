// The severe weather products of category 3 on the whole road: downloaded from a local server,
// parsed, built into their layers and drawn by the map engine, checked by their pixels.

#include "products/severe_products.h"

#include "support/storm_attribute_files.h"
#include "foundations/map_data.h"
#include "foundations/palettes.h"
#include "models/program_settings.h"
#include "mainwindow/severe_weather.h"
#include "products/converter_bridge.h"
#include "products/download_cache.h"
#include "products/feed_times.h"
#include "products/served_catalogue_fixture.h"
#include "products/storm_cells.h"
#include "foundations/coordinates.h"

namespace sq {
namespace {

// Tests that derive from the fixture put a feed into the served folder, change an item's settings,
// load it, and then look at the shared state, the layer's objects or the panel's pixels. Some skip
// the download: they fill the parsed state by hand and call the layer builder directly. The plain
// tests call the colour, arrival time, cone and marker functions without a catalogue, so those
// that need a world file, a view or storm cells set them up and undo them themselves. A setting
// shows only after a load, a rebuild or a marker reset, and a pixel only after the next rendered
// frame.
const std::filesystem::path SevereProductFixtures =
    std::filesystem::path(SQ_FIXTURES_DIR) / "products/severe";

// Gives the time as twelve digits, year first and cut to the minute: noon on 16 December 2026
// becomes "202612161200". From position 6 the same text reads as day, hour and minute, "161200",
// which the discussions test relies on.
std::string Stamp(TDateTime Time) {
  const TCivilTime t = DecodeCivilTime(Time);
  // Twelve digits and the terminator need 13 bytes. snprintf cuts longer text instead of writing
  // past the end.
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", t.Year, t.Month, t.Day, t.Hour,
                t.Minute);
  return text;
}

class SevereProductsTest : public ServedCatalogueFixture {
protected:
  void SetUp() override {
    // This comes first because it resets the program state, which would wipe out the settings,
    // sites and palettes set up below.
    ServedCatalogueFixture::SetUp();
    ProgramSettings = DefaultProgramSettings();
    InitRadarSites();
    BuildBuiltInPalettes();
    StartCatalogue(QDate(2026, 12, 16));
    ConverterBridgeState.ConverterFolder = SQ_PROGRAM_DIR;
    // The callback stands in for the main window's reaction to freshly built storm attributes. It
    // only raises a flag, which the storm cell test reads after its load. It captures this, so it
    // must not be called once the test object is gone.
    InstallSevereProducts(MainWindowSevereProductLinks([this] { attributesBuilt = true; }));
  }

  // These one-argument forms fix the category. Declaring them hides the base overloads of the same
  // name, which is why the bodies call the base by its qualified name.
  TWeatherProductCategoryItem& Item(int item) {
    return ServedCatalogueFixture::Item(SevereCategory, item);
  }
  // Needs an item whose Layer is already set, by a load or by hand, since the pointer is
  // dereferenced unchecked. A layer of another type makes the cast throw std::bad_cast, which
  // fails the test.
  TMapShapeLayer& Layer(int item) { return dynamic_cast<TMapShapeLayer&>(*Item(item).Layer); }
  void Load(int item) { ServedCatalogueFixture::Load(SevereCategory, item); }
  void SetSetting(int item, const std::string& name, const std::string& value) {
    ServedCatalogueFixture::SetSetting(SevereCategory, item, name, value);
  }

  sqtest::TempDir work;
  bool attributesBuilt = false;
};

// ---- Storm reports ------------------------------------------------------------------------

TEST_F(SevereProductsTest, StormReportTrianglePointsAtItsPlaceInItsKindsColour) {
  // The comma inside the last column makes "barn down" a ninth field, which the parser is expected
  // to drop.
  Serve("spc/climo/reports/last3hours.csv",
        "Time,F_Scale,Location,County,State,Lat,Lon,Comments\r\n"
        "1830,EF1,Here,Cleveland,OK,36.00,-97.00,Roof off, barn down\r\n");
  // The box runs from 98 to 96 W and from 35 to 37 N, so a report at 36 N, 97 W falls on the
  // panel's centre. The view is set before the load because markers are sized in map units per
  // pixel.
  FitView(-98, 35);
  Load(StormReportsItem);
  ASSERT_EQ(SevereProductsState.StormReports.size(), 1u);
  EXPECT_EQ(SevereProductsState.StormReports[0].Comments, "Roof off")
      << "a comment ends at its first comma";
  // FitView drew its frame before the report existed, so a new frame is needed before pixels are
  // read.
  RenderMapFrame(true, false, false);
  // The report is at panel (100, 50); the 12 x 12 triangle stands above it.
  EXPECT_TRUE(NearColour(Pixel(100, 44), 255, 0, 0));
  EXPECT_TRUE(NearColour(Pixel(100, 56), 0, 0, 0)) << "nothing below the tip";
  // The result is the index of the report under the panel point, here the first and only one.
  EXPECT_EQ(StormReportAtPoint({100, 45}), 0);

  SetSetting(StormReportsItem, "Show Tornado", "0");
  // The changed setting reaches the markers through this call alone; nothing is downloaded again.
  ResetStormReportMarkers();
  RenderMapFrame(true, false, false);
  EXPECT_TRUE(NearColour(Pixel(100, 44), 0, 0, 0));
}

TEST_F(SevereProductsTest, SizeAndColourTakeEffectWithoutADownload) {
  Serve("spc/climo/reports/last3hours.csv",
        sqtest::ReadFile(SevereProductFixtures / "reports.csv"));
  FitView(-98, 35);
  Load(StormReportsItem);
  ASSERT_EQ(SevereProductsState.StormReports.size(), 3u);
  SetSetting(StormReportsItem, "Size", "10");
  // Green is the middle byte of the colour value, so the check below holds whichever end red is
  // stored at.
  SevereProductsState.StormReportColors.Tornado = 0x00FF00;
  ResetStormReportMarkers();
  RenderMapFrame(true, false, false);
  const TShapeItem& tornado = Layer(StormReportsItem).Objects()[0][0];
  // Points 1 and 2 are the ends of the triangle's base. Size 10 gives a base of 20 pixels, so the
  // setting is half the width, and the default 12 pixel triangle corresponds to 6.
  EXPECT_NEAR(tornado.Points[2].X - tornado.Points[1].X, 20 * MapUnitsPerPixel(), 1e-9);
  EXPECT_EQ(tornado.Color.G, 255);
}

TEST_F(SevereProductsTest, ADateRangeFetchesExactlyItsDaysAndDeletesThem) {
  // Four days are served but the range covers three, so a fetch that ran on to the 28th would give
  // a fourth report. The day is written in the magnitude column so that a report tells which file
  // it came from.
  for (const char* day : {"110425", "110426", "110427", "110428"})
    Serve(std::string("spc/climo/reports/") + day + "_rpts.csv",
          "Time,F_Scale,Location,County,State,Lat,Lon,Comments\r\n1200," + std::string(day) +
              ",a,b,c,35,-97,x\r\n");
  SetSetting(StormReportsItem, "Report Mode", "3");
  // The dates are given later one first on purpose: the range must work in either order and still
  // yield its days in ascending order, 110425 to 110427.
  SetSetting(StormReportsItem, "Date1", "4/27/2011");
  SetSetting(StormReportsItem, "Date2", "4/25/2011");
  Load(StormReportsItem);
  ASSERT_EQ(SevereProductsState.StormReports.size(), 3u);
  EXPECT_EQ(SevereProductsState.StormReports.front().Magnitude, "110425");
  EXPECT_EQ(SevereProductsState.StormReports.back().Magnitude, "110427");
  // The day files are only a stopover on the way to the parsed reports; the first of them must be
  // gone from the cache after the load.
  EXPECT_FALSE(std::filesystem::exists(cache / "sr/stormreports0.dat"));
}

// ---- Outlooks -----------------------------------------------------------------------------

TEST_F(SevereProductsTest, OutlookOutlinesAreDrawnInTheirLabelsColourByKind) {
  // The slight risk box spans 35..37 N, 98..96 W: the panel's middle 80 x 80 pixels.
  Serve(
      "spc/products/outlook/KWNSPTSDY1.txt",
      "PROBABILISTIC OUTLOOK POINTS DAY 1\n\n... TORNADO ...\n\n0.05   35009800 37009800 37009600\n"
      "       35009600 35009800\n&&\n... CATEGORICAL ...\n\nSLGT   35009800 37009800 37009600 "
      "35009600\n       35009800\n&&\n");
  FitView(-98, 35);
  Load(OutlooksItem);
  RenderMapFrame(true, false, false);
  // The box is 80 pixels wide around x = 100, so its west side lies at x = 60.
  EXPECT_TRUE(NearColour(Pixel(60, 50), 0, 139, 0)) << "the west side of the SLGT outline";
  EXPECT_TRUE(NearColour(Pixel(100, 50), 0, 0, 0)) << "only the outline";
  // The bulletin also holds a tornado section, but by default only the categorical one becomes an
  // object.
  ASSERT_EQ(Layer(OutlooksItem).Objects().size(), 1u);
  EXPECT_EQ(Layer(OutlooksItem).Objects()[0][0].Label.Text, "SLGT");

  SetSetting(OutlooksItem, "Categorical", "0");
  // Rebuilds from the bulletin parsed during the load. With the categorical view off, the tornado
  // section is drawn instead and its 0.05 is labelled as a percentage, 5%.
  BuildConvectiveOutlookLayer(Item(OutlooksItem));
  RenderMapFrame(true, false, false);
  EXPECT_TRUE(NearColour(Pixel(60, 50), 180, 127, 0)) << "the 5% tornado line";
  EXPECT_EQ(Layer(OutlooksItem).Objects()[0][0].Label.Text, "5%");
}

TEST_F(SevereProductsTest, EachOutlookPeriodFetchesItsBulletinIntoTheSameFile) {
  // Gives a minimal bulletin with one risk area. A different risk word at each address lets the
  // parsed label show which address was fetched.
  const auto bulletin = [](const std::string& risk) {
    return "... CATEGORICAL ...\n\n" + risk + "   35009800 37009800 37009600\n&&\n";
  };
  Serve("spc/products/outlook/KWNSPTSDY1.txt", bulletin("TSTM"));
  Serve("spc/products/outlook/KWNSPTSDY2.txt", bulletin("SLGT"));
  Serve("spc/products/outlook/KWNSPTSDY3.txt", bulletin("MDT"));
  Serve("product-web/QZData/CV/outlooks.php", bulletin("HIGH"));
  // An unknown period fetches the last address again.
  const std::vector<std::pair<const char*, const char*>> cases{
      {"0", "TSTM"}, {"1", "SLGT"}, {"2", "MDT"}, {"3", "HIGH"}, {"7", "HIGH"}};
  // The order of the cases matters: period 7 has no address of its own and keeps the one set by
  // the case before it, so it must follow period 3. Since the loads share one cache file, a stale
  // copy would show up as the previous case's risk.
  for (const auto& [period, risk] : cases) {
    SCOPED_TRACE(period);
    SetSetting(OutlooksItem, "Outlook Period", period);
    Load(OutlooksItem);
    const auto& fields = SevereProductsState.ConvectiveOutlook.Categorical.Fields;
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].RiskLabel, risk);
    EXPECT_TRUE(std::filesystem::exists(cache / "cvOutlook.txt"));
  }
  // The address still carries period 3's query after the load for period 7.
  EXPECT_TRUE(Item(OutlooksItem).URL.ends_with("/QZData/CV/outlooks.php?c=QZ&idx=3"));
}

TEST_F(SevereProductsTest, AProbabilityTooLargeForAPercentKeepsItsOwnLabel) {
  // As a percentage this value would be 1e301, far beyond any integer type, so the label must fall
  // back to the text as it was written.
  SevereProductsState.ConvectiveOutlook.Sections = {
      {{{"0.1E300", {"35009800", "36009800", "36009700"}}}, "TORNADO"}};
  // Without a load the item has no layer yet, and the Layer helper dereferences it.
  Item(OutlooksItem).Layer = std::make_shared<TMapShapeLayer>();
  SetSetting(OutlooksItem, "Categorical", "0");
  BuildConvectiveOutlookLayer(Item(OutlooksItem));
  ASSERT_EQ(Layer(OutlooksItem).Objects().size(), 1u);
  EXPECT_EQ(Layer(OutlooksItem).Objects()[0][0].Label.Text, "0.1E300");
}

TEST_F(SevereProductsTest, SeparatorsStartNewLinesAndSignHasNoLabel) {
  SevereProductsState.ConvectiveOutlook.Sections = {
      {{{"SIGN", {"35009800", "36009800", "99999999", "35009700", "36009700"}}}, "HAIL"}};
  Item(OutlooksItem).Layer = std::make_shared<TMapShapeLayer>();
  SetSetting(OutlooksItem, "Categorical", "0");
  SetSetting(OutlooksItem, "Probablistic Mode", "1");
  BuildConvectiveOutlookLayer(Item(OutlooksItem));
  ASSERT_EQ(Layer(OutlooksItem).Objects().size(), 1u);
  const TShapeObject& object = Layer(OutlooksItem).Objects()[0];
  // The 99999999 entry is a separator and not a point: the two points before it and the two after
  // it form separate lines of the same object, which must not be joined.
  ASSERT_EQ(object.size(), 2u);
  EXPECT_EQ(object[0].Points.size(), 2u);
  EXPECT_EQ(object[1].Points.size(), 2u);
  EXPECT_FALSE(object[0].HasLabel);
  // Period 1 is day 2. Mode 0 does not pick a HAIL section on day 1, but here the section is taken
  // by position, so the object is still built.
  SetSetting(OutlooksItem, "Outlook Period", "1");
  SetSetting(OutlooksItem, "Probablistic Mode", "0");
  BuildConvectiveOutlookLayer(Item(OutlooksItem));
  EXPECT_EQ(Layer(OutlooksItem).Objects().size(), 1u)
      << "day 2: the first section whatever the mode";
}

// ---- Mesoscale discussions ----------------------------------------------------------------

TEST_F(SevereProductsTest, DiscussionsOfTheRefreshAreBuiltAfterTheirPagesArrive) {
  const TDateTime now = NowUTC();
  // The feed's validity times have no year or month, so those six digits are cut from the stamp.
  const auto ddhhmm = [](TDateTime t) { return Stamp(t).substr(6, 6); };
  const std::string base = server.baseUrl() + "/spc";
  // The times are in days: validity starts 2.4 hours ago, and the three entries end in 72 minutes,
  // 72 minutes ago and in 12 hours. The links lead to the local server, so the pages can be
  // fetched from there.
  const auto entry = [&](TDateTime ends, const std::string& page) {
    return "<item><description><![CDATA[<a href=\"" + base + "/md/" + page + "\">MD</a> VALID " +
           ddhhmm(now - 0.1) + "Z - " + ddhhmm(ends) + "Z\r\n]]></description></item>";
  };
  // The entry between the two valid ones has already ended. Its page is not served, and the layer
  // must end up with two items, not three.
  Serve("spc/products/spcmdrss.xml", "<rss>" + entry(now + 0.05, "a.html") +
                                         entry(now - 0.05, "ended.html") +
                                         entry(now + 0.5, "b.html") + "</rss>");
  Serve("spc/md/a.html",
        "<pre>MD A\r\nCONCERNING...SEVERE POTENTIAL...WATCH POSSIBLE\r\n\r\n"
        "LAT...LON   35009800 37009800 37009600 35009600 35009800\r\n</pre>");
  Serve("spc/md/b.html",
        "<pre>MD B\r\nCONCERNING...HEAVY SNOW\r\n\r\nLAT...LON   30009000 31009000 "
        "31008900\r\n</pre>");
  FitView(-98, 35);
  Load(DiscussionsItem);
  // The load is over once the item is no longer busy, but the discussion pages are fetched after
  // the feed and may still be on their way. Waiting for both items avoids reading a half-built
  // layer.
  ASSERT_TRUE(sqtest::PumpUntil([&] {
    return !Layer(DiscussionsItem).Objects().empty() &&
           Layer(DiscussionsItem).Objects()[0].size() == 2;
  }));
  const TShapeObject& items = Layer(DiscussionsItem).Objects()[0];
  // The label takes the subject from the page's CONCERNING line. The dots right after that word
  // become a space, while those inside the subject stay.
  EXPECT_EQ(items[0].Label.Text,
            "Mesoscale Discussion\r\nConcerning SEVERE POTENTIAL...WATCH POSSIBLE");
  EXPECT_EQ(items[0].Description.substr(0, 4), "MD A");
  EXPECT_TRUE(items[0].Label.Boxed) << "a white label with a black shadow";
  EXPECT_EQ(items[0].Label.BoxColor, ColorToD3DColor(0, 255));
  // Colours of this type keep blue in the high byte, so 0xE6D8AD is red 173, green 216, blue 230.
  EXPECT_EQ(TripleToColor(items[1].Color), TColor(0xE6D8AD)) << "heavy snow only: light blue";
  RenderMapFrame(true, false, false);
  EXPECT_TRUE(NearColour(Pixel(60, 50), 255, 0, 0));
  EXPECT_FALSE(std::filesystem::exists(cache / "md0.xml")) << "pages are deleted once read";

  // A refresh whose feed does not come keeps the discussions shown.
  std::filesystem::remove(served.path() / "spc/products/spcmdrss.xml");
  Load(DiscussionsItem);
  ASSERT_FALSE(Layer(DiscussionsItem).Objects().empty());
  EXPECT_EQ(Layer(DiscussionsItem).Objects()[0].size(), 2u);
}

// The values have blue in the high byte and red in the low one: 0x0000FF is red and 0x808000 is
// teal. The last case shows that text without a matching upper-case phrase gets the same light
// blue as heavy snow.
TEST(DiscussionColor, ByConcern) {
  EXPECT_EQ(DiscussionColor("SEVERE POTENTIAL...WATCH LIKELY"), TColor(0x0000FF));
  EXPECT_EQ(DiscussionColor("TORNADO WATCH 12"), TColor(0xFF00FF));
  EXPECT_EQ(DiscussionColor("HEAVY RAINFALL"), TColor(0x008000));
  EXPECT_EQ(DiscussionColor("WINTER MIXED PRECIPITATION"), TColor(0x808000));
  EXPECT_EQ(DiscussionColor("HEAVY SNOW"), TColor(0xE6D8AD));
  EXPECT_EQ(DiscussionColor("Severe potential"), TColor(0xE6D8AD)) << "words match as written";
}

// ---- Local storm reports ------------------------------------------------------------------

// A zipped point shapefile "lsr_24hour" with one record per row: time, magnitude, letter, text.
std::string MakeLsrZip(const sqtest::TempDir& Work,
                       const std::vector<std::array<std::string, 4>>& Rows) {
  std::ofstream csv(Work / "lsr_24hour.csv");
  csv << "VALID,MAG,WFO,TYPECODE,TYPETEXT,CITY,COUNTY,SOURCE,REMARK,WKT\n";
  // The points are spread eastwards in steps of 0.2 degrees along 36 N, so no two records share a
  // place.
  double longitude = -97.9;
  for (const auto& row : Rows) {
    csv << row[0] << "," << row[1] << ",OUN," << row[2] << "," << row[3]
        << ",Norman,Cleveland,Public,None,\"POINT (" << longitude << " 36)\"\n";
    longitude += 0.2;
  }
  // Closing flushes the rows to disk before the other program reads them.
  csv.close();
  // The open options make the CSV driver take the geometry from the WKT column and leave that
  // column out of the attribute table.
  const auto made =
      sqtest::RunProgram({"ogr2ogr", "-f", "ESRI Shapefile", (Work / "lsr_24hour.shp").string(),
                          (Work / "lsr_24hour.csv").string(), "-nlt", "POINT", "-oo",
                          "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"});
  // The function returns a string, so the fatal ASSERT macros, which need a void function, cannot
  // be used here.
  EXPECT_EQ(made.ExitCode, 0) << made.Err;
  const std::string zip = (Work / "lsr.zip").string();
  // The -j option drops the folder names, so the members sit at the top of the archive under their
  // plain names.
  const auto zipped =
      sqtest::RunProgram({"zip", "-j", "-q", zip, (Work / "lsr_24hour.shp").string(),
                          (Work / "lsr_24hour.shx").string(), (Work / "lsr_24hour.dbf").string()});
  EXPECT_EQ(zipped.ExitCode, 0) << zipped.Err;
  return sqtest::ReadFile(zip);
}

TEST_F(SevereProductsTest, LocalStormReportFiltersTable) {
  const TDateTime now = NowUTC();
  // The rows are chosen so that a filter has something to drop and something to keep: ages of 1, 2
  // and 4 hours, magnitudes on both sides of 1.00, one that is no number ("x"), and a type letter
  // the program has no icon for ("Q").
  Serve("gis/data/gis/shape/4326/us/lsr_24hour.zip",
        MakeLsrZip(work, {{{Stamp(now - 2.0 / 24), "1.75", "H", "HAIL"}},
                          {{Stamp(now - 4.0 / 24), "0", "T", "TORNADO"}},
                          {{Stamp(now - 1.0 / 24), "x", "H", "HAIL"}},
                          {{Stamp(now - 1.0 / 24), "0.75", "H", "HAIL"}},
                          {{Stamp(now - 1.0 / 24), "2", "Q", "ODD"}},
                          {{Stamp(now - 1.0 / 24), "4", "S", "HEAVY SNOW"}}}));
  struct Case {
    const char* hours;
    const char* useMag;
    const char* mag;
    const char* useFilter;
    const char* types;
    std::vector<bool> drawn;  // per record
  };
  // With a limit of 3 hours only the 4 hour old record goes. A minimum of 1.00 removes 0, "x" and
  // 0.75; the -1 shows that the switch counts as on for a value other than 1. An empty type list
  // with its filter on lets nothing through.
  const std::vector<Case> cases{
      {"24", "0", "0", "0", "", {true, true, true, true, true, true}},
      {"3", "0", "0", "0", "", {true, false, true, true, true, true}},
      {"24", "-1", "1.00", "0", "", {true, false, false, false, true, true}},
      {"24", "0", "0", "1", "T,H", {true, true, true, true, false, false}},
      {"24", "0", "0", "1", "", {false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hours) + " " + c.useMag + " " + c.useFilter + " " + c.types);
    // All five settings are written for each case, since values from the case before would
    // otherwise stay in force.
    SetSetting(LocalStormReportsItem, "hoursFilter", c.hours);
    SetSetting(LocalStormReportsItem, "useMagFilter", c.useMag);
    SetSetting(LocalStormReportsItem, "magFilter", c.mag);
    SetSetting(LocalStormReportsItem, "useFilter", c.useFilter);
    SetSetting(LocalStormReportsItem, "filterType", c.types);
    Load(LocalStormReportsItem);
    const auto& objects = Layer(LocalStormReportsItem).Objects();
    // A record that is filtered out leaves an empty object, or none at the end of the list, so the
    // remaining objects keep their record's index. The size check comes first to cover the second
    // case.
    for (std::size_t i = 0; i < c.drawn.size(); ++i)
      EXPECT_EQ(i < objects.size() && !objects[i].empty(), c.drawn[i]) << "record " << i;
  }
}

TEST_F(SevereProductsTest, LocalStormReportIconsLabelsAndHoverText) {
  const TDateTime now = NowUTC();
  Serve("gis/data/gis/shape/4326/us/lsr_24hour.zip",
        MakeLsrZip(work, {{{Stamp(now), "2", "Q", "ODD"}}, {{Stamp(now), "1", "S", "SNOW"}}}));
  Load(LocalStormReportsItem);
  const auto& objects = Layer(LocalStormReportsItem).Objects();
  ASSERT_EQ(objects.size(), 2u);
  // A type without an icon is drawn as its letter. The snow report below has an icon, so its label
  // stays empty.
  EXPECT_EQ(objects[0][0].Label.Text, "Q");
  EXPECT_EQ(objects[0][0].Color.R, 204);
  EXPECT_TRUE(objects[0][0].Label.HoverText.starts_with("ODD\r\nMag: 2\r\n"));
  EXPECT_EQ(objects[1][0].Label.Text, "");
  for (const TShapeObject& object : objects) {
    EXPECT_TRUE(object[0].Label.Boxed) << "white labels with a black shadow";
    EXPECT_EQ(object[0].Label.BoxColor, ColorToD3DColor(0, 255));
  }
  // The letter alone does not decide the icon: S stands for snow, heavy snow and sleet, and the
  // text tells them apart. The letter may be in lower case.
  EXPECT_EQ(LsrIconName("S", "SNOW"), "Snow");
  EXPECT_EQ(LsrIconName("S", "HEAVY SNOW"), "HeavySnow");
  EXPECT_EQ(LsrIconName("s", "SLEET"), "Sleet");
  EXPECT_EQ(LsrIconName("Q", "ODD"), "");
}

// ---- Storm attributes ---------------------------------------------------------------------

TEST_F(SevereProductsTest, StormCellsLoadThroughBothConvertersAndPinnedCellsGetCones) {
  // The first cell has a motion, 180 degrees at 52.1 knots, and a reflectivity of 55. The second
  // is new, has no motion and carries a vortex signature.
  const auto made = sqtest::WriteStormAttributeFiles(
      work.path(), {"Q0,TLX,a,b,NONE,NONE,30,50,1.25,40,55,12.5,35,180,52.1,\"POINT (-97 36)\"",
                    "R1,TLX,a,b,TVS,NONE,0,0,0.00,10,30,5,20,NEW,0,\"POINT (-97.5 35.5)\""});
  ASSERT_EQ(made.ExitCode, 0) << made.Err;
  for (const char* extension : {".shp", ".shx", ".dbf"})
    Serve(std::string("gis/data/gis/shape/4326/us/current_nexattr") + extension,
          sqtest::ReadFile(work / (std::string("sa") + extension)));
  FitView(-98, 35);
  Load(StormAttributesItem);
  ASSERT_EQ(StormCellsState.StormAttributes.size(), 2u);
  EXPECT_TRUE(attributesBuilt);
  // The file gives the direction a cell comes from. Turning 180 by half a circle gives 360, which
  // is stored as 0.
  EXPECT_EQ(StormCellsState.StormAttributes[0].Direction, "0") << "from the south, moving north";
  // Knots become miles per hour: 52.1 x 1.1508 is about 59.96.
  EXPECT_NEAR(StormCellsState.StormAttributes[0].Speed, 59.96, 0.01);
  EXPECT_EQ(
      MapDataState.RadarSites[std::size_t(StormCellsState.StormAttributes[0].SiteIndex)].SiteId,
      "KTLX");
  // The converter's intermediate file must not stay behind in the program folder.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(SQ_PROGRAM_DIR) / "sa.bshp"));
  const TMapShapeLayer& layer = Layer(StormAttributesItem);
  EXPECT_TRUE(layer.Objects()[0][0].Visible);
  EXPECT_EQ(layer.Objects()[1][0].Size, 30.0) << "a vortex signature: the tornado symbol";

  ToggleStormCellPin(0);
  UpdateStormCellShapes(true);
  // 55 dBZ: four segments, their fills and outlines, and the pointer's label item.
  ASSERT_EQ(layer.Objects()[0].size(), 2u + 2 * 4);
  ToggleStormCellPin(1);
  UpdateStormCellShapes(true);
  // The marker, a circle and its rim: without a motion there is no arrival time to show, so the
  // label item is missing.
  EXPECT_EQ(layer.Objects()[1].size(), 3u) << "a cell without motion: circle and rim";
}

// Storm attributes whose files the converters cannot read leave no cells and an empty layer;
// the item says its data could not be read and the downloaded files leave the cache.
TEST_F(SevereProductsTest, StormCellsThatDoNotConvertFailTheBuildAndTheirFilesLeave) {
  // Points the download cache at this test's folder so that the unreadable files can be removed
  // from it; the last line of the test sets it back to empty.
  SetDownloadCache({MapState.CacheFolder, {}});
  for (const char* extension : {".shp", ".shx", ".dbf"})
    Serve(std::string("gis/data/gis/shape/4326/us/current_nexattr") + extension, "not a shapefile");
  // A leftover cell is planted so that the empty list below proves the failed build cleared it,
  // not that it was empty all along.
  StormCellsState.StormAttributes.resize(1);
  Load(StormAttributesItem);
  EXPECT_EQ(Item(StormAttributesItem).Status, ProductUnreadableStatus);
  EXPECT_TRUE(StormCellsState.StormAttributes.empty());
  ASSERT_TRUE(Item(StormAttributesItem).Layer);
  EXPECT_TRUE(Layer(StormAttributesItem).Objects().empty());
  for (const char* name : {"sa.shp", "sa.shx", "sa.dbf"})
    EXPECT_FALSE(std::filesystem::exists(cache / name)) << name;
  SetDownloadCache({});
}

// The travel time is distance over speed: 30 miles at 60 mph is half an hour, 60 miles at 2.5 mph
// is exactly 24 hours. Dividing 1e300 by 1e-300 overflows to infinity and must give no text, while
// 1e10 by 1e-9 is finite but huge and only has to return without throwing.
TEST(StormCones, ArrivalLabelsCountFromTheCellsSpeed) {
  const TDateTime noon = EncodeCivilTime(2026, 12, 16, 12, 0);
  EXPECT_EQ(ArrivalTimeText(30, 60, noon), "12:30 PM");
  EXPECT_EQ(ArrivalTimeText(15, 60, noon), "12:15 PM");
  EXPECT_EQ(ArrivalTimeText(30, 0, noon), "") << "a cell that does not move gets no time";
  EXPECT_EQ(ArrivalTimeText(60, 2.5, noon), "12:00 PM") << "a day later, same clock time";
  EXPECT_EQ(ArrivalTimeText(1e300, 1e-300, noon), "") << "no arrival that a clock can show";
  EXPECT_NO_THROW(ArrivalTimeText(1e10, 1e-9, noon)) << "centuries away";
}

TEST(StormCones, ThePointerInsideAConeShowsItsArrivalTimeAboveAndItAgesWithTheClock) {
  TWorldFile world = BuiltInWorldFile();
  SetActiveWorldFile(&world, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
  TViewSnapshot view;
  view.MapScale = 2;
  view.BackBufferWidth = view.PanelWidth = 200;
  view.BackBufferHeight = view.PanelHeight = 100;
  // Pixel distances are converted with the published view, so it must be in place before the label
  // is positioned. A scale of 2 makes one pixel two map units.
  PublishViewSnapshot(view);
  ASSERT_DOUBLE_EQ(MapUnitsPerPixel(), 2);
  const TDateTime noon = EncodeCivilTime(2026, 12, 16, 12, 0);
  TStormAttribute cell;
  cell.MapPosition = GeoToMap(-97, 36);
  cell.Speed = 60;
  cell.Direction = "0";
  cell.MaxDbz = "45";
  TMapShapeLayer layer;
  layer.EditObjects().resize(1);
  // Item 0 takes the marker's place, so the cone's items follow it as they do on the real layer.
  layer.EditObjects()[0].emplace_back();
  for (TShapeItem& item : StormConeItems(cell, 0, noon))
    layer.EditObjects()[0].push_back(item);
  StormCellsState.StormAttributes = {cell};
  // 30 miles due north of a cell heading north at 60 mph, so the pointer is half an hour ahead on
  // the cone's axis.
  const TMapPoint ahead = DestinationPoint(cell.MapPosition, 30, 0);
  AnimateStormCellCones(layer, ahead, noon);
  // This reference is read again after later calls, so animating must edit the items in place;
  // adding or removing items could leave it dangling.
  const TShapeItem& label = layer.Objects()[0].back();
  EXPECT_TRUE(label.HasLabel);
  EXPECT_EQ(label.Label.Text, "12:30 PM");
  // Y grows downwards, so subtracting lifts the label 9 pixels, here 18 map units, above the
  // pointer.
  EXPECT_DOUBLE_EQ(label.Label.Y, ahead.Y - 9 * MapUnitsPerPixel());
  // The label changes with time only when the clock moves its minute on.
  const TDateTime secondsLater = noon + 20.0 / 86400, minuteLater = noon + 60.0 / 86400;
  EXPECT_FALSE(StormConeLabelStale(layer, ahead, secondsLater));
  EXPECT_TRUE(StormConeLabelStale(layer, ahead, minuteLater));
  AnimateStormCellCones(layer, ahead, minuteLater);
  EXPECT_EQ(label.Label.Text, "12:31 PM");
  EXPECT_FALSE(StormConeLabelStale(layer, ahead, minuteLater));
  // The same distance to the east lies outside the narrow cone. The label is switched off, and a
  // hidden label must not count as stale, or it would ask for needless redraws.
  AnimateStormCellCones(layer, DestinationPoint(cell.MapPosition, 30, 90), noon);
  EXPECT_FALSE(layer.Objects()[0].back().HasLabel) << "beside the cone";
  EXPECT_FALSE(StormConeLabelStale(layer, DestinationPoint(cell.MapPosition, 30, 90), minuteLater))
      << "no label shown";
  StormCellsState.StormAttributes.clear();
  // The active world file is a local variable of this test, so the pointer to it must be withdrawn
  // before the test returns.
  SetActiveWorldFile(nullptr, 0, 0);
}

TEST(StormCones, CellsMoveAlongTheirMotionForTheTimeThatPassed) {
  TWorldFile world = BuiltInWorldFile();
  SetActiveWorldFile(&world, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
  const TDateTime noon = EncodeCivilTime(2026, 12, 16, 12, 0);
  const auto cell = [&](const char* direction, double speed, TDateTime movedAt) {
    TStormAttribute c;
    c.MapPosition = GeoToMap(-97, 36);
    c.Direction = direction;
    c.Speed = speed;
    c.MovedAt = movedAt;
    return c;
  };
  // Moving east at 60 mph; new and still; not placed yet.
  StormCellsState.StormAttributes = {cell("90", 60, noon), cell("NEW", 0, noon), cell("0", 60, 0)};
  const TMapPoint start = StormCellsState.StormAttributes[0].MapPosition;
  TMapShapeLayer layer;
  for (const TStormAttribute& c : StormCellsState.StormAttributes) {
    TShapeItem marker;
    marker.Points = {{c.MapPosition.X, c.MapPosition.Y}};
    // Objects are added in the order of the cells, because a cell finds its marker by index.
    layer.EditObjects().push_back({marker});
  }

  const TDateTime halfHourLater = noon + 0.5 / 24;
  // The first cell covers 60 mph x 0.5 h = 30 miles. The third has a speed but no earlier time to
  // count from, so this call only stamps it and leaves it in place.
  MoveStormCells(layer, halfHourLater);
  const TMapPoint east = DestinationPoint(start, 30, 90);
  EXPECT_NEAR(StormCellsState.StormAttributes[0].MapPosition.X, east.X, 1e-6);
  EXPECT_NEAR(StormCellsState.StormAttributes[0].MapPosition.Y, east.Y, 1e-6);
  // The marker must follow to exactly the same position, or the drawn symbol would drift away from
  // the cell's data.
  EXPECT_EQ(layer.Objects()[0][0].Points[0].X, StormCellsState.StormAttributes[0].MapPosition.X);
  EXPECT_EQ(layer.Objects()[0][0].Points[0].Y, StormCellsState.StormAttributes[0].MapPosition.Y);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(StormCellsState.StormAttributes[i].MapPosition.X, start.X) << i;
    EXPECT_EQ(StormCellsState.StormAttributes[i].MapPosition.Y, start.Y) << i;
  }
  for (const TStormAttribute& c : StormCellsState.StormAttributes)
    EXPECT_EQ(c.MovedAt, halfHourLater);

  // A clock that went back moves nothing; the cells count on from its time.
  MoveStormCells(layer, noon);
  EXPECT_NEAR(StormCellsState.StormAttributes[0].MapPosition.X, east.X, 1e-6);
  // The cells count from noon again, so this is a step of 15 minutes or 15 miles, not a negative
  // one measured from the half hour. The third cell, stamped by the earlier calls, now moves too.
  MoveStormCells(layer, noon + 0.25 / 24);
  const TMapPoint further = DestinationPoint(east, 15, 90);
  EXPECT_NEAR(StormCellsState.StormAttributes[0].MapPosition.X, further.X, 1e-6);
  EXPECT_NEAR(StormCellsState.StormAttributes[2].MapPosition.Y, DestinationPoint(start, 15, 0).Y,
              1e-6);
  StormCellsState.StormAttributes.clear();
  SetActiveWorldFile(nullptr, 0, 0);
}

TEST(StormCones, SegmentsByReflectivityAndHeadingsWrap) {
  TWorldFile world = BuiltInWorldFile();
  SetActiveWorldFile(&world, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
  TStormAttribute cell;
  cell.MapPosition = GeoToMap(-97, 36);
  cell.Speed = 60;
  const auto segments = [&](const char* dbz) {
    cell.MaxDbz = dbz;
    // One item is the label and the others come in pairs of fill and outline, so 2n + 1 items mean
    // n segments.
    return (StormConeItems(cell, 0, 0).size() - 1) / 2;
  };
  // The step lies just above 25: that value still gives one segment and 26 gives two.
  EXPECT_EQ(segments("25"), 1u);
  EXPECT_EQ(segments("26"), 2u);
  EXPECT_EQ(segments("66"), 6u);
  cell.MaxDbz = "25";
  // One full turn more than 90, so the cone must point east and its point have a larger X than the
  // cell.
  cell.Direction = "450";
  const auto east = StormConeItems(cell, 0, 0);
  cell.Direction = "-90";
  const auto alsoEast = StormConeItems(cell, 0, 0);
  EXPECT_GT(east[1].Points[1].X, cell.MapPosition.X);
  EXPECT_EQ(east[1].Points[1].X, alsoEast[1].Points[1].X);
  SetActiveWorldFile(nullptr, 0, 0);
}

// Of two markers within 5 pixels on both axes the stronger cell's stays (the earlier one on a
// tie); a pinned cell or one with a vortex signature stays shown whatever covers it.
TEST(StormCells, CoveredMarkersGiveWayToTheStrongerCell) {
  struct Case {
    int dx, dy;  // pixels from the first cell to the second
    const char *dbzFirst, *dbzSecond;
    bool pinnedSecond;
    const char* tvsSecond;
    bool firstShown, secondShown;
  };
  // An offset of exactly 5 pixels still counts as covered and 6 on one axis does not; the second
  // row has the stronger cell second and a negative offset.
  const Case cases[] = {
      {5, 5, "40", "30", false, "NONE", true, false},
      {5, -5, "30", "40", false, "NONE", false, true},
      {6, 0, "40", "30", false, "NONE", true, true},
      {0, 6, "40", "30", false, "NONE", true, true},
      {5, 5, "30", "30", false, "NONE", true, false},
      {5, 5, "40", "30", true, "NONE", true, true},
      {5, 5, "40", "30", false, "TVS", true, true},
  };
  TViewSnapshot view;  // one map unit a pixel
  view.MapScale = 1;
  view.PanelWidth = view.BackBufferWidth = 800;
  view.PanelHeight = view.BackBufferHeight = 600;
  PublishViewSnapshot(view);
  for (const Case& c : cases) {
    StormCellsState.StormAttributes.assign(2, TStormAttribute{});
    // The first cell stays at the origin, so at one map unit a pixel the second cell's position is
    // the offset itself.
    StormCellsState.StormAttributes[1].MapPosition = {double(c.dx), double(c.dy), 0};
    StormCellsState.StormAttributes[0].MaxDbz = c.dbzFirst;
    StormCellsState.StormAttributes[1].MaxDbz = c.dbzSecond;
    StormCellsState.StormAttributes[1].ConeShown = c.pinnedSecond;
    StormCellsState.StormAttributes[1].Tvs = c.tvsSecond;
    TMapShapeLayer layer;
    for (TStormAttribute& cell : StormCellsState.StormAttributes) {
      cell.Direction = "180";
      // A freshly made cell has no signature text; "NONE" is how the data says that there is no
      // vortex signature.
      if (cell.Tvs.empty())
        cell.Tvs = "NONE";
      TShapeItem marker;
      // Both markers start out shown, so one that is hidden afterwards was hidden by the call
      // below.
      marker.Visible = true;
      layer.EditObjects().push_back({marker});
    }
    ResolveStormAttributeOverlaps(layer);
    EXPECT_EQ(layer.Objects()[0][0].Visible, c.firstShown) << c.dx << "," << c.dy;
    EXPECT_EQ(layer.Objects()[1][0].Visible, c.secondShown) << c.dx << "," << c.dy;
  }
  StormCellsState.StormAttributes.clear();
  // The view and the cells are shared by the whole program, and this test has no fixture to reset
  // them for the next one.
  PublishViewSnapshot(TViewSnapshot{});
}

}  // namespace
}  // namespace sq
