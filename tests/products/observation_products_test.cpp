// The observation products on the whole road: downloaded from a local server, parsed, built into
// their layers and drawn by the map engine, checked by their items and pixels.

#include "products/observation_products.h"

#include "mainwindow/observation_product_links.h"
#include "foundations/palettes.h"
#include "models/program_settings.h"
#include "products/converter_bridge.h"
#include "products/download_cache.h"
#include "products/feed_times.h"
#include "products/served_catalogue_fixture.h"
#include "support/fire_archives.h"
#include "support/zip_entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDate>

namespace sq {
namespace {

// Runs the observation products from download to pixels and checks their selection rules
// separately. The fixture tests put a file on the local server, load a catalogue item by category
// and index, and then inspect its status, its layer's objects or the drawn panel. A pixel test
// looks for the colour before the load as well as after it, so that a hit can only come from the
// product. The plain tests call the object, colour and path functions with values made in memory.
// Product links, palettes and render state are global, which is why the fixture sets them up for
// each test.
const std::filesystem::path ObservationProductFixtures =
    std::filesystem::path(SQ_FIXTURES_DIR) / "products/observations";

::testing::AssertionResult Near(gfx::DeviceColor Actual, TD3DColor Expected, int Slack = 40) {
  // Compares the red, green and blue bytes one by one and leaves alpha out. A difference equal to
  // Slack still passes.
  for (int shift : {16, 8, 0})
    if (std::abs(Channel(Actual, shift) - int((Expected >> shift) & 0xFF)) > Slack)
      return ::testing::AssertionFailure()
             << std::hex << "pixel " << Actual << " is not near " << Expected;
  return ::testing::AssertionSuccess();
}

// The category and index pairs used below are 8,0 for station plots, 8,1 for the non-METAR
// stations, 8,2 for ships, 4,0 for river gauges, 4,5 for fire detections and 4,6 for earthquakes.
class ObservationProductsTest : public ServedCatalogueFixture {
protected:
  // Settings, palettes and product links are set anew before each test, so a test may change them,
  // as the account test does when it installs links of its own.
  void SetUp() override {
    ServedCatalogueFixture::SetUp();
    // The station account and its key belong to the test's own per-machine folder.
    setenv("STORMQUILL_DATA", (cache / "data").c_str(), 1);
    StartCatalogue(QDate::currentDate());
    ConverterBridgeState.ConverterFolder = SQ_PROGRAM_DIR;
    ProgramSettings = DefaultProgramSettings();
    BuildBuiltInPalettes();
    ObservationProductLinksState.EarthquakeSprite =
        LoadPointSprite(SQ_PROGRAM_DIR "/data/map_art/earthquake.png", 0, false, false);
    DrawPrimitivesState.RadarSiteTexture =
        LoadPointSprite(SQ_PROGRAM_DIR "/data/map_art/rpoint.png", 0, false, false);
    InstallObservationProducts(MainWindowObservationProductLinks());
  }
  // These values live outside the fixture object and would otherwise reach the next test in the
  // same process. The variable is removed, not put back to an earlier value.
  void TearDown() override {
    unsetenv("STORMQUILL_DATA");
    ConverterBridgeState.ConverterFolder.clear();
    ObservationProductLinksState.EarthquakeSprite = -1;
    ServedCatalogueFixture::TearDown();
  }

  // Path is the address on the local server without a leading slash; Fixture is the name of the
  // file whose bytes answer it.
  void ServeFixture(const std::string& Path, const std::string& Fixture) {
    Serve(Path, sqtest::ReadFile(ObservationProductFixtures / Fixture));
  }
  // The item must already have a layer, so call this after a load. A layer of another type makes
  // the cast throw std::bad_cast.
  TMapShapeLayer& Layer(int Category, int Index) {
    return dynamic_cast<TMapShapeLayer&>(*Item(Category, Index).Layer);
  }
  // Loads the product, checks that it built and draws the frames of its fade-in.
  void LoadBuilt(int Category, int Index) {
    Load(Category, Index);
    // rfind with position 0 can match only at the start, which makes this a prefix test. A failed
    // ASSERT returns from this helper only, and the calling test carries on.
    ASSERT_EQ(Item(Category, Index).Status.rfind("Last Updated ", 0), 0u)
        << Item(Category, Index).Status;
    for (int frame = 0; frame < 12; ++frame)
      RenderMapFrame(true, false, false);
  }
  // Sets the setting and runs the item's settings procedure, as the option menus do.
  void ApplySetting(int Category, int Index, const std::string& Name, const std::string& Value) {
    SetSetting(Category, Index, Name, Value);
    // An item may have no settings procedure; then only the stored setting changes.
    if (Item(Category, Index).SettingsProc)
      Item(Category, Index).SettingsProc();
  }

  // The panel pixel of a place once the fixture's FitView(West, South) is drawn.
  static TPoint PanelPixel(double Longitude, double Latitude, double West, double South) {
    // Two degrees span 80 pixels, from x = 60 and y = 10, and y grows southwards from the north
    // edge at South + 2. With the view at -98.5, 36.5, a place at -97.5, 37.5 lands on (60 + 40,
    // 10 + 40) = (100, 50).
    return {int(60 + (Longitude - West) / 2 * 80), int(10 + (South + 2 - Latitude) / 2 * 80)};
  }
  // Whether some pixel of the box right of and below P is near the colour.
  bool ColourNear(TPoint P, TD3DColor Colour) {
    // Searches 24 by 18 pixels, cut off at the panel's edges. The slack of 24 is tighter than
    // Near's default so that similar colours do not count as a hit.
    for (int y = P.Y; y < P.Y + 18 && y < kPanelHeight; ++y)
      for (int x = P.X; x < P.X + 24 && x < kPanelWidth; ++x)
        if (Near(Pixel(x, y), Colour, 24))
          return true;
    return false;
  }

  // Whether a pixel within 4 pixels of P has some red (the marker's rings).
  bool LitNear(TPoint P) {
    // Unlike ColourNear, this box of 9 by 9 pixels is not cut off at the panel's edges, so P must
    // lie at least 4 pixels inside. Its one use is at (100, 50).
    for (int y = P.Y - 4; y <= P.Y + 4; ++y)
      for (int x = P.X - 4; x <= P.X + 4; ++x)
        if (Channel(Pixel(x, y), 16) > 100)
          return true;
    return false;
  }
};

TEST_F(ObservationProductsTest, StationPlotDrawsTheTemperatureAtTheStation) {
  ServeFixture("madis/cgi-bin/textXmlRqt", "METAR.txt");
  // The expected colour comes from the palette the product uses, at the 70 degrees of the
  // fixture's first station, so a change of palette does not break the test.
  const TD3DColor seventy = TripleToD3DColor(
      255, D3DColorToTriple(PaletteColorAt(PalettesState.AirTemperaturePalette, true, 70)));
  FitView(-98.5, 36.5);
  const TPoint wichita = PanelPixel(-97.43, 37.65, -98.5, 36.5);
  EXPECT_FALSE(ColourNear(wichita, seventy));
  LoadBuilt(8, 0);
  TMapShapeLayer& layer = Layer(8, 0);
  // There is one object per station, and the second index picks an element of its plot: 0 is the
  // temperature, 1 the wind barb, 2 the dew point and 4 the altimeter.
  ASSERT_EQ(layer.Objects().size(), 3u);
  EXPECT_EQ(layer.Objects()[0][0].Label.Text, "70");
  EXPECT_TRUE(layer.Objects()[0][0].Label.Boxed) << "plot texts lie over a drop shadow";
  EXPECT_EQ(layer.Objects()[0][0].Label.BoxColor, 0xFF000000u);
  FitView(-98.5, 36.5);
  EXPECT_TRUE(ColourNear(wichita, seventy));
  ApplySetting(8, 0, "visIdx", "1");  // wind barbs: the text goes
  RenderMapFrame(true, false, false);
  EXPECT_FALSE(ColourNear(wichita, seventy));
  EXPECT_TRUE(layer.Objects()[0][1].Visible);
  // The barb's rotation is the station's wind direction in degrees.
  EXPECT_EQ(layer.Objects()[0][1].Rotation, 200);
  EXPECT_FALSE(layer.Objects()[2][1].Visible) << "a station without wind shows no barb";
}

TEST_F(ObservationProductsTest, StationPlotTextsAreDrawnOverADropShadow) {
  ServeFixture("madis/cgi-bin/textXmlRqt", "METAR.txt");
  SetSetting(8, 0, "visIdx", "4");  // the altimeter, in white: only its shadow is dark
  // The render state outlives the test, so the old background is kept here and put back at the
  // end. On white, the white altimeter text cannot be seen and only the shadow can give black
  // pixels.
  const TColorTriple background = RenderState.MapBackgroundColor;
  RenderState.MapBackgroundColor = {255, 255, 255};
  const TD3DColor black = 0xFF000000;
  FitView(-98.5, 36.5);
  const TPoint wichita = PanelPixel(-97.43, 37.65, -98.5, 36.5);
  EXPECT_FALSE(ColourNear(wichita, black));
  LoadBuilt(8, 0);
  ASSERT_EQ(Layer(8, 0).Objects()[0][4].Label.Text, "1013.2");
  FitView(-98.5, 36.5);
  EXPECT_TRUE(ColourNear(wichita, black)) << "no shadow under the station's text";
  RenderState.MapBackgroundColor = background;
}

TEST_F(ObservationProductsTest, RefreshingTheStationPlotsAddsNoFont) {
  ServeFixture("madis/cgi-bin/textXmlRqt", "METAR.txt");
  LoadBuilt(8, 0);
  // The count is taken after the first load, which may add the font itself. The second load must
  // leave both the count and the label's index as they were.
  const std::size_t fonts = RenderState.MapFonts.size();
  const int font = Layer(8, 0).Objects()[0][0].Label.FontIndex;
  LoadBuilt(8, 0);
  EXPECT_EQ(RenderState.MapFonts.size(), fonts);
  EXPECT_EQ(Layer(8, 0).Objects()[0][0].Label.FontIndex, font);
  SetSetting(8, 0, "fontSize", "20");  // another size is another font
  LoadBuilt(8, 0);
  EXPECT_EQ(RenderState.MapFonts.size(), fonts + 1);
}

TEST_F(ObservationProductsTest, StationRequestCarriesTheAccountOnlyInsideTheEncodedAddress) {
  TWeatherProductCategoryItem& metar = Item(8, 0);
  const std::string plain = StationObservationUrl(false, metar);
  EXPECT_NE(plain.find("/madis/cgi-bin/textXmlRqt?rdr=http%3A%2F%2Fpublic_madis_public%3Akwdnrt"
                       "%40127.0.0.1"),
            std::string::npos)
      << "the service's public account by default: " << plain;
  TObservationProductLinks links = MainWindowObservationProductLinks();
  links.StationAccount = "public user";
  links.StationPassword = "p@ss";
  InstallObservationProducts(links);
  SetSetting(8, 1, "ca1X", "-100");
  // The account is encoded twice, first as part of the inner address and then with that whole
  // address as the value of rdr. The blank becomes %20 and then %2520, and the @ in the key
  // becomes %2540, while the @ before the host is encoded once and stays %40. This keeps the two
  // kinds of @ apart.
  const std::string url = StationObservationUrl(true, Item(8, 1));
  EXPECT_NE(url.find("rdr=http%3A%2F%2Fpublic%2520user%3Ap%2540ss%40127.0.0.1"), std::string::npos)
      << url;
  // The changed setting shows up as lonll=-100; the other three sides of the box keep their
  // defaults.
  EXPECT_NE(url.find("&time=0&minbck=-60&minfwd=0&recwin=3&dfltrsel=1&state=NH&latll=24&lonll=-100"
                     "&latur=50&lonur=-66&"),
            std::string::npos)
      << url;
  // The networks of the non-METAR request, each once and in order, then its nine variables.
  std::size_t networks = 0;
  // The search starts again one character after each hit, so each network parameter is counted
  // once.
  for (std::size_t at = url.find("&pvd="); at != std::string::npos; at = url.find("&pvd=", at + 1))
    ++networks;
  EXPECT_EQ(networks, 79u);
  EXPECT_NE(url.find("&csvmiss=0&pvd=ALL-MESO&pvd=ALL-HFMTR&"), std::string::npos) << url;
  EXPECT_NE(url.find("&pvd=WXforYou&pvd=WYDOT&nvars=TD&"), std::string::npos) << url;
  EXPECT_TRUE(url.ends_with("&nvars=LON&nvars=FFGUST")) << url;
  // The item's own address must hold the key neither in plain form nor encoded once.
  EXPECT_EQ(metar.URL.find("p@ss"), std::string::npos);
  EXPECT_EQ(metar.URL.find("p%40ss"), std::string::npos);
}

// Temperature is in Fahrenheit and wind speed in metres per second. Element is an index into the
// station's ten plot elements, where 8 is the wind chill and 9 the heat index.
struct PlotCase {
  double Temperature, Humidity, WindSpeedMps;
  int Element;
  bool Shown;
};

// Wind chill from -45 to 45 F with at least 3 mph; heat index from 80 F when it is 80 or more
// and humidity is known; temperatures below 5 F in grey.
TEST(StationPlotRulesTest, ElementsAreShownOnlyWhereTheyApply) {
  // Just over 3 mph, about 1.341 m/s, so that rounding in the conversion back cannot drop it below
  // the limit. Times 0.99 it is 2.97 mph, and the wind chill goes.
  const double threeMph = 3.0001 / 2.23693629;
  const PlotCase cases[] = {
      {45, 50, threeMph, 8, true},
      {46, 50, threeMph, 8, false},
      {-45, 50, threeMph, 8, true},
      {-46, 50, 5, 8, false},
      {30, 50, threeMph * 0.99, 8, false},
      {80, 60, 0, 9, true},
      {79, 90, 0, 9, false},
      {80, MissingValue, 0, 9, false},
      {80, 5, 0, 9, false},  // the index itself stays below 80
      {MissingValue, 50, 2, 0, false},
      {20, MissingValue, 2, 3, false},
      {20, 50, MissingValue, 5, false},
      {20, 50, MissingValue, 1, false},
      {20, 50, 2, 1, true},
      {20, 50, 2, 7, false},
  };
  for (const PlotCase& c : cases) {
    TDMETAR station;
    station.Temperature = c.Temperature;
    station.Humidity = c.Humidity;
    station.WindSpeed = c.WindSpeedMps;
    // Copied by value, because the returned vector is gone at the end of this statement.
    const TShapeObject object = StationPlotObjects({station}, "#.#", 0)[0];
    ASSERT_EQ(object.size(), 10u);
    // Tag 0 says that the element applies to the station. Visible is a separate matter, since it
    // also follows the display setting.
    EXPECT_EQ(object[std::size_t(c.Element)].Tag == 0, c.Shown)
        << "T " << c.Temperature << " RH " << c.Humidity << " wind " << c.WindSpeedMps
        << " element " << c.Element;
  }
}

TEST(StationPlotRulesTest, NumbersFollowTheRoundingFormatAndColdTemperaturesAreGrey) {
  TDMETAR station;
  station.Temperature = 21.37;
  station.DewPoint = 0;
  // The # digit is optional and the 0 digit is not: with "#.#" 21.37 gives "21.4" but 0 gives "0",
  // without a decimal.
  EXPECT_EQ(StationPlotObjects({station}, "#.#", 0)[0][0].Label.Text, "21.4");
  EXPECT_EQ(StationPlotObjects({station}, "0", 0)[0][0].Label.Text, "21");
  EXPECT_EQ(StationPlotObjects({station}, "#.#", 0)[0][2].Label.Text, "0");
  station.Temperature = 4;
  EXPECT_EQ(StationPlotObjects({station}, "#.#", 0)[0][0].Label.Color,
            ColorToD3DColor(0x808080, 255));
  // The limit itself is not grey: 4 degrees is, 5 is not.
  station.Temperature = 5;
  EXPECT_NE(StationPlotObjects({station}, "#.#", 0)[0][0].Label.Color,
            ColorToD3DColor(0x808080, 255));
}

TEST_F(ObservationProductsTest, OnlyTheLatestHoursShipsAreShownUntilTheSettingIsOff) {
  ServeFixture("ndbc/data/realtime2/ship_obs.txt", "ship_obs.txt");
  LoadBuilt(8, 2);
  ASSERT_EQ(ObservationProductsState.ShipObservations.size(), 3u);
  TMapShapeLayer& layer = Layer(8, 2);
  ASSERT_EQ(layer.Objects().size(), 3u);
  // Element 1 of a ship is its dot and element 0 its ring. A negative Tag on the ring takes the
  // ship out of hovering; otherwise the Tag is the ship's index, as the last check shows with 2.
  const auto dotShown = [&](std::size_t i) { return layer.Objects()[i][1].Visible; };
  const auto hoverable = [&](std::size_t i) { return layer.Objects()[i][0].Tag >= 0; };
  EXPECT_TRUE(dotShown(0) && dotShown(1) && hoverable(0) && hoverable(1));
  EXPECT_FALSE(dotShown(2) || hoverable(2)) << "the 11 UTC report is older than the newest hour";
  EXPECT_FALSE(layer.Objects()[0][0].Visible) << "rings show only under the pointer";
  ApplySetting(8, 2, "Only Show Latest Reports", "0");
  EXPECT_TRUE(Layer(8, 2).Objects()[2][1].Visible);
  EXPECT_EQ(Layer(8, 2).Objects()[2][0].Tag, 2);
}

TEST_F(ObservationProductsTest, EarthquakesAreDrawnAtTheirPlaceSizedByMagnitudeAndFiltered) {
  ServeFixture("usgs/earthquakes/catalogs/eqs1day-M0.txt", "eqs1day-M0.txt");
  FitView(-98.5, 36.5);
  const TPoint quake = PanelPixel(-97.5, 37.5, -98.5, 36.5);
  EXPECT_FALSE(LitNear(quake));
  LoadBuilt(4, 6);
  // All earthquakes share one object, with one element each, unlike the station plots.
  ASSERT_EQ(Layer(4, 6).Objects().size(), 1u);
  const TShapeObject& quakes = Layer(4, 6).Objects()[0];
  ASSERT_EQ(quakes.size(), 2u);
  // The size grows by 1.35 per magnitude from a base of 6, so magnitude 2.0 gives 8.7.
  EXPECT_DOUBLE_EQ(quakes[0].Size, 2.0 * 1.35 + 6);
  EXPECT_TRUE(quakes[0].HasLabel);
  EXPECT_EQ(quakes[0].Label.HoverText,
            "Time: 12/16/2026 11:30:00 AM UTC\r\nMagnitude: 2.0\r\nDepth: 7.1\r\nNST: 25");
  FitView(-98.5, 36.5);
  EXPECT_TRUE(LitNear(quake));
  // The filter is applied when the layer is built, hence the second load, which leaves one of the
  // two earthquakes.
  SetSetting(4, 6, "Magnitude filter", "1.5");
  LoadBuilt(4, 6);
  EXPECT_EQ(Layer(4, 6).Objects()[0].size(), 1u);
}

TEST(EarthquakeColourTest, ByAgeInMinutes) {
  // The ages sit on both sides of the limits: 1 still has the first colour and 1.5 the second,
  // then the colour changes again between 6 and 7 and between 12 and 13.
  const std::pair<double, TColor> cases[] = {{0, 0xFF00FF}, {1, 0xFF00FF}, {1.5, 0x0000FF},
                                             {6, 0x0000FF}, {7, 0x55FFFF}, {12, 0x55FFFF},
                                             {13, 0xC8C8C8}};
  for (const auto& [age, colour] : cases)
    EXPECT_EQ(EarthquakeColor(age), colour) << age;
}

TEST_F(ObservationProductsTest, RiverGaugesComeFromTheTableInsideTheArchive) {
  ServeFixture("water/ahps/shapefiles/national_shapefile_obs.zip", "river_obs.zip");
  LoadBuilt(4, 0);
  const TShapeObject& gauges = Layer(4, 0).Objects().at(0);
  ASSERT_EQ(gauges.size(), 2u);  // the gauge without an observed value is left out
  // The first colour is the one for the minor category, the second the one for a gauge that
  // reports no data. Such a gauge is kept, unlike one whose observed value is blank.
  EXPECT_EQ(gauges[0].Color, ColorToTriple(0x0099FF));
  EXPECT_EQ(gauges[1].Color, ColorToTriple(0xFEE2E2));
  EXPECT_EQ(gauges[0].Label.Text,
            "Arkansas River at Wichita\r\nObservation: 12.40ft\r\nFlood Stage: 12.0ft");
  // A green label over a black drop shadow, kept hidden until the gauge's label is asked for.
  EXPECT_FALSE(gauges[0].HasLabel);
  EXPECT_EQ(gauges[0].Label.Color, ColorToD3DColor(0x00FF00, 255));
  EXPECT_TRUE(gauges[0].Label.Boxed);
  EXPECT_EQ(gauges[0].Label.BoxColor, ColorToD3DColor(0x000000, 255));
  // The table is unpacked into the cache's river folder only for the conversion.
  EXPECT_FALSE(std::filesystem::exists(cache / "river/national_shapefile_obs.dbf"))
      << "the table is deleted";
}

// A gauge table the converter cannot read fails the build: the item says so, shows no gauges,
// and the downloaded archive leaves the cache.
TEST_F(ObservationProductsTest, RiverArchiveWhoseTableDoesNotConvertFailsAndLeaves) {
  SetDownloadCache({MapState.CacheFolder, {}});
  const std::string path = "water/ahps/shapefiles/national_shapefile_obs.zip";
  ServeFixture(path, "river_obs.zip");
  // Only the entry inside is replaced, so the archive still opens and it is the conversion of the
  // table that fails.
  ASSERT_TRUE(
      sqtest::ReplaceZipEntry(served / path, "national_shapefile_obs.dbf", "not a dBase table"));
  // Load is used instead of LoadBuilt, which would fail the test on any status other than "Last
  // Updated".
  Load(4, 0);
  EXPECT_EQ(Item(4, 0).Status, ProductUnreadableStatus);
  // A failed build still leaves a layer with one object, and that object is empty.
  ASSERT_TRUE(Item(4, 0).Layer);
  EXPECT_TRUE(Layer(4, 0).Objects().at(0).empty());
  EXPECT_FALSE(std::filesystem::exists(Item(4, 0).CacheFile));
  SetDownloadCache({});
}

TEST_F(ObservationProductsTest, FireDetectionsComeFromTodaysArchiveWithTheirHoverText) {
  // Also under the next day's name: the load may come after midnight.
  const QDate today = QDate::currentDate();
  for (const std::string& archive : sqtest::FireArchives(today))
    ServeFixture(archive, "fire_obs.zip");
  // The fixture's detections have a fixed date, so the 24 hour filter would make the result depend
  // on the day of the run.
  SetSetting(4, 5, "Only show past 24hr detections", "0");
  LoadBuilt(4, 5);
  EXPECT_TRUE(sqtest::AskedForTheDaysFireArchive(server.requests(), today))
      << "the archive of another day was asked for";
  const TShapeObject& fires = Layer(4, 5).Objects().at(0);
  ASSERT_EQ(fires.size(), 2u);
  EXPECT_TRUE(fires[0].HasLabel);
  // The hover text gives Fahrenheit where the feed has kelvins: 310.2 K is 37.05 C, which is 98.7
  // F.
  EXPECT_EQ(fires[0].Label.HoverText,
            "Time: 12/16/2026 12:05:00 AM GMT\r\nBrightness temperature (F): 98.7\r\n"
            "Satellite source: TERRA MODIS\r\nConfidence: 80%");
}

TEST(FireDetectionsFilterTest, PastDayFilterLeavesOutOlderDetections) {
  // The current time is passed in, so the 30 and 3 hour old detections fall on either side of the
  // limit whatever the clock says.
  const TDateTime now = EncodeCivilTime(2026, 12, 16, 12, 0);
  const std::vector<TFireDetection> fires{{-97, 37, AddHours(now, -30), 300, "T", "1"},
                                          {-97, 37, AddHours(now, -3), 300, "T", "1"}};
  EXPECT_EQ(FireDetectionObject(fires, true, now).size(), 1u);
  EXPECT_EQ(FireDetectionObject(fires, false, now).size(), 2u);
}

TEST(FireDetectionsPathTest, TakesTheYearAndDayItIsAskedFor) {
  // The day of the year is padded to three digits, so 5 becomes 005.
  EXPECT_EQ(FireDetectionsPath(2026, 5),
            "/data/fireptdata/modis_fire_last7_2026_005_conus_shapefile.zip");
}

TEST(FireDetectionsPathTest, TakesTheDayOfTheLocalTime) {
  // The first two times lie a minute apart across the new year, and both the year and the day must
  // change together. 1 March 2026 is day 31 + 28 + 1 = 60.
  const struct {
    TDateTime Local;
    const char* Day;
  } cases[] = {
      {EncodeCivilTime(2023, 12, 31, 23, 59), "_2023_365_"},
      {EncodeCivilTime(2024, 1, 1, 0, 0), "_2024_001_"},
      {EncodeCivilTime(2024, 12, 31, 23, 59), "_2024_366_"},  // a leap year
      {EncodeCivilTime(2026, 3, 1, 12, 0), "_2026_060_"},
  };
  for (const auto& c : cases)
    EXPECT_THAT(FireDetectionsPathOn(c.Local), testing::HasSubstr(c.Day)) << c.Day;
}

}  // namespace
}  // namespace sq
