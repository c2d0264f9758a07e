// The local weather readers: observations of both sources, the forecast cut-out without active
// content, both history formats, the slider's labels, and the hourly graph's request, image
// address and hover areas.

#include "products/local_weather.h"

#include "foundations/conversions.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "net/services.h"
#include "products/feed_times.h"
#include "products/test_application.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sq {
namespace {

std::string LocalWeatherFixture(const std::string& Name) {
  return sqtest::ReadFile(std::filesystem::path(SQ_FIXTURES_DIR) / "local_weather" / Name);
}

// Leaves the other fields at their defaults, which is enough for the label test: it passes these
// records to HistoryTimeLabel and sets nothing but the date and the time.
THistoryObservation Record(const std::string& Date, const std::string& Time) {
  THistoryObservation record;
  record.Date = Date;
  record.Time = Time;
  return record;
}

// An exact, case-sensitive scan that gives the test an expected index without using the lookups it
// checks. An absent identifier gives -1.
int StationIndex(std::string_view Id) {
  for (std::size_t i = 0; i < OriginalWeatherStations.size(); ++i)
    if (OriginalWeatherStations[i].Id == Id)
      return int(i);
  return -1;
}

TEST(LocalWeatherStationsTest, NearestStationAndIdentifierLookup) {
  const int boston = StationIndex("KBOS");
  // Has to stop the test, because -1 turned into std::size_t would index far outside the table.
  ASSERT_GE(boston, 0);
  TMapPoint nearBoston = OriginalWeatherStations[std::size_t(boston)].Position;
  EXPECT_EQ(NearestWeatherStation(nearBoston), boston);
  // The lookup ignores blanks around the identifier and its case; an unknown identifier gives -1,
  // not an error.
  EXPECT_EQ(WeatherStationById(" kbos "), boston);
  EXPECT_EQ(WeatherStationById("ZZZZ"), -1);
  EXPECT_TRUE(IsUsStation("KBOS"));
  EXPECT_FALSE(IsUsStation("EGLL"));
}

TEST(CurrentObservationTest, NationalFeedFillsTheRecordAndTheWindowTexts) {
  const TObservationReport report =
      ParseCurrentObservation(LocalWeatherFixture("KBOS.xml"), "KBOS");
  // A reference into report, so report must stay in scope as long as o is read.
  const TCurrentObservation& o = report.Observation;
  EXPECT_EQ(report.LocationName, "Boston, Logan International Airport, MA");
  EXPECT_EQ(report.Latitude, "42.36056");
  EXPECT_EQ(report.Longitude, "-71.01056");
  EXPECT_EQ(report.UpdateText, "Last Updated on Dec 16 2026, 2:54 pm EST");
  EXPECT_EQ(report.HistoryUrl, "https://www.weather.gov/data/obhistory/KBOS.html");
  EXPECT_EQ(o.TemperatureBoth, "28.0 F (-2.2 C)");
  EXPECT_EQ(o.Weather, "Light Snow");
  EXPECT_EQ(o.WindGust, "24.0");
  EXPECT_EQ(o.WindDirection, "Northeast");
  EXPECT_EQ(o.PressureIn, "29.90");
  EXPECT_EQ(o.WindChillBoth, "16 F (-9 C)");
  EXPECT_EQ(o.HeatIndexBoth, "NA");  // a blank element reads "NA"
  EXPECT_EQ(o.Visibility, "2.00");
  EXPECT_EQ(o.ObservationTime, "");  // only the aviation source fills it
  // The icon's name stays a plain name of the icons folder.
  EXPECT_EQ(o.IconFile, "sn.jpg");
  // The hemisphere letter is added to the text and the minus sign stays, so a western longitude
  // shows both.
  EXPECT_EQ(LatLonText(*report.Latitude, *report.Longitude), "Lat: 42.36056N Lon: -71.01056W");
}

// The expected values agree with each other: 12.0 x 9 / 5 + 32 = 53.6, and 29.97 inches of mercury
// x 33.8639 = 1014.9 millibars. A change to one conversion or its rounding therefore shows up in
// the combined texts.
TEST(CurrentObservationTest, AviationFeedConvertsAndDerivesValues) {
  const TObservationReport report =
      ParseCurrentObservation(LocalWeatherFixture("EGLL.xml"), "EGLL");
  const TCurrentObservation& o = report.Observation;
  EXPECT_EQ(report.LocationName, "EGLL");
  EXPECT_EQ(report.UpdateText, "2026-12-16T14:50:00Z");
  EXPECT_EQ(o.ObservationTime, "2026-12-16T14:50:00Z");
  EXPECT_EQ(o.TemperatureF, "68");
  EXPECT_EQ(o.TemperatureBoth, "68F (20.0C)");
  EXPECT_EQ(o.DewpointBoth, "53.6F (12.0C)");
  EXPECT_EQ(o.WindText, "11.5mph");
  EXPECT_EQ(o.WindDirection, "W");
  EXPECT_EQ(o.WindDegrees, "270");
  EXPECT_EQ(o.WindGust, "23");
  EXPECT_EQ(o.PressureBoth, "29.97inHg (1014.9mb)");
  EXPECT_EQ(o.Weather, "-RA");
  EXPECT_EQ(o.RelativeHumidity, "60.0");
  // 20 degrees C is 68 degrees F: too warm for a wind chill, too cool for a heat index.
  EXPECT_EQ(o.WindChillBoth, "NA");
  EXPECT_EQ(o.HeatIndexBoth, "NA");
}

// The temperature of -10 degrees C is 14 degrees F, and the formula takes that value together with
// miles per hour. Feeding it the Celsius number or the knots would give another wind chill.
TEST(CurrentObservationTest, AviationWindChillComesFromDegreesFahrenheit) {
  const std::string xml =
      "<response><data><METAR><station_id>CYYZ</station_id><temp_c>-10</temp_c>"
      "<dewpoint_c>-15</dewpoint_c><wind_speed_kt>8.68976</wind_speed_kt>"
      "<metar_type>METAR</metar_type></METAR></data></response>";
  // The observation is copied out by value because the report around it is a temporary that ends
  // with this statement.
  const TCurrentObservation o = ParseCurrentObservation(xml, "CYYZ").Observation;
  // 8.68976 knots x 1.15078 is 10 miles per hour, so the speed reads as a whole number and can be
  // handed to WindChill below.
  EXPECT_EQ(o.WindMph, "10");
  EXPECT_EQ(o.WindChillF, FormatFloat("00.0", WindChill(14, 10)));
  EXPECT_EQ(o.WindChillBoth, o.WindChillF + "F (" + o.WindChillC + "C)");
  // No weather element: the condition text is the station identifier.
  EXPECT_EQ(o.Weather, "CYYZ");
}

TEST(CurrentObservationTest, TextsAreCutAndBadFilesGiveTheClearedRecord) {
  const std::string longWeather(150, 'x');
  const TCurrentObservation cut =
      ParseCurrentObservation(
          "<current_observation><weather>" + longWeather + "</weather></current_observation>",
          "KBOS")
          .Observation;
  // 150 characters go in and the first 100 come out; the text is shortened, not rejected.
  EXPECT_EQ(cut.Weather, std::string(100, 'x'));
  // The markup breaks off unclosed, so no element can be used: the weather falls back to the
  // identifier passed in, the gust to "NA", and the location name stays unset instead of becoming
  // an empty text.
  const TObservationReport bad = ParseCurrentObservation("<html><body>oops", "KBOS");
  EXPECT_EQ(bad.Observation.Weather, "KBOS");
  EXPECT_EQ(bad.Observation.WindGust, "NA");
  EXPECT_FALSE(bad.LocationName.has_value());
}

TEST(ForecastPageTest, CutsTheForecastAndDropsActiveContent) {
  // As the window reads it: every line ended by CR LF.
  const std::string page = ReadTextFile(
      (std::filesystem::path(SQ_FIXTURES_DIR) / "local_weather/forecast.html").string());
  // The second argument is put before the page's relative picture addresses, the third is the path
  // of the style sheet that the fragment links to.
  const std::string shown =
      ForecastFragment(page, "http://forecast.test", "/opt/sq/data/icons/style.css");
  EXPECT_TRUE(shown.starts_with(
      R"(<link href="file:///opt/sq/data/icons/style.css" rel="stylesheet" type="text/css" />)"))
      << shown;
  EXPECT_NE(shown.find("Tonight"), std::string::npos);
  EXPECT_NE(shown.find("src=http://forecast.test/images/wtf/medium/nsn.png"), std::string::npos);
  // Each word is searched for in the whole result, so an attribute name or an address left inside
  // a tag fails the test just as visible text does.
  for (const char* gone : {"script", "injected", "popup", "onmouseover", "iframe", "elsewhere",
                           "After the forecast", "News"})
    EXPECT_EQ(shown.find(gone), std::string::npos) << gone;
}

TEST(ForecastPageTest, UnusablePagesShowForecastUnavailable) {
  // Holds the forecast container, so the pages built on it are turned down for their message and
  // not for a missing container. The first page below covers the missing one.
  const std::string marker = "<div class=\"div-full point-forecast-icons\">x</div>\r\n</div>";
  for (const std::string& page :
       {std::string("<html>no forecast here</html>"),
        marker + "A POINT FORECAST IS UNAVAILABLE for the requested location",
        marker + "temporarily not available for this location for technical reasons"})
    EXPECT_EQ(ForecastFragment(page, "", ""), ForecastUnavailablePage) << page;
}

// The periods (the elements directly inside the container) become the cells of one row; what
// lies inside a period, before the container and after it stays as it is.
TEST(ForecastPageTest, PeriodsBecomeTheCellsOfOneRow) {
  const std::string open = "<link /><div class=div-full point-forecast-icons>";
  // In the first case both spellings of the tag, div and DIV, become cells and keep their class,
  // while the div nested in the first period stays a div. A container without periods gets no
  // empty table. When the page breaks off inside a period, the row and the table are still closed
  // after the text, though the cell is not.
  const std::pair<std::string, std::string> cases[] = {
      {open + "<div class=one-ninth-first><div>a</div></div>\r\n<DIV class=one-ninth>b</DIV>" +
           "</div>\r\n</div>",
       open + "<table><tr><td valign=top width=90 class=one-ninth-first><div>a</div></td>\r\n" +
           "<td valign=top width=90 class=one-ninth>b</td></tr></table></div>\r\n</div>"},
      {open + "no periods</div>", open + "no periods</div>"},
      {open + "<div>cut short", open + "<table><tr><td valign=top width=90>cut short</tr></table>"},
      {"<div>no container</div>", "<div>no container</div>"},
  };
  for (const auto& [page, shown] : cases)
    EXPECT_EQ(ForecastPeriodsInARow(page), shown) << page;
}

TEST(ForecastPageTest, ActiveContentRemoval) {
  // Attribute names and tags match in either case. An event attribute goes together with its
  // value, quoted or not, while the blank before it may stay. Script and object elements go with
  // all they enclose; a javascript address loses just its scheme.
  const std::pair<const char*, const char*> cases[] = {
      {"<img src=a.png onerror=steal()>", "<img src=a.png >"},
      {"<a href=javascript:alert(1)>x</a>", "<a href=alert(1)>x</a>"},
      {"<p ONLOAD='x()' class=c>t</p>", "<p class=c>t</p>"},
      {"a<SCRIPT>bad()</SCRIPT>b", "ab"},
      {"<object data=x>inside</object>kept", "kept"},
      {"<b>plain</b>", "<b>plain</b>"},
  };
  for (const auto& [html, expected] : cases)
    EXPECT_EQ(WithoutActiveContent(html), expected) << html;
}

// Also a scheme that removing another brings together is removed; a tag holding a million of
// them is cleaned in one pass, not one search from the start per removal.
TEST(ForecastPageTest, ScriptAddressesAreRemovedInOnePass) {
  // Taking out the inner "javascript:" joins JAVA and SCRIPT: into a new scheme, which has to go
  // as well. A single search and replace over the original text would leave it behind.
  EXPECT_EQ(WithoutActiveContent("<a href=JAVAjavascript:SCRIPT:go()>"), "<a href=go()>");
  std::string tag = "<a href=";
  // 1 << 20 copies of 11 characters make a tag of about 11.5 million characters. Work that grows
  // with the square of that length would show as a test that hardly ends.
  for (int i = 0; i < 1 << 20; ++i)
    tag += "javascript:";
  EXPECT_EQ(WithoutActiveContent(tag + "go()>"), "<a href=go()>");
}

TEST(ForecastPageTest, PicturesOfTheServiceComeFromTheCacheFolderAndNoOtherHostIsNamed) {
  const std::string base = "http://forecast.test", folder = "/cache/pictures/";
  struct Case {
    const char* Source;
    const char* Fetched;  // "" when the picture must lose its address
  };
  // Relative addresses are completed with the base, and an address starting with // takes the
  // base's scheme. The host is compared in full and without regard to case:
  // forecast.test.elsewhere.test begins like the base but is another host. A path that climbs with
  // .. and a scheme other than the web's lose their address too.
  const Case cases[] = {
      {"/newimages/medium/sct.png", "http://forecast.test/newimages/medium/sct.png"},
      {"DualImage.php?i=bkn&j=ra", "http://forecast.test/DualImage.php?i=bkn&j=ra"},
      {"HTTP://FORECAST.TEST/a.png", "HTTP://FORECAST.TEST/a.png"},
      {"//forecast.test/b.gif", "http://forecast.test/b.gif"},
      {"https://elsewhere.test/track.png", ""},
      {"http://forecast.test.elsewhere.test/c.png", ""},
      {"//elsewhere.test/d.png", ""},
      {"/images/../../up.png", ""},
      {"javascript:x()", ""},
  };
  for (const Case& c : cases) {
    const TLocalForecast local = LocalForecastPictures(
        std::string("<p>x</p><img class=i src=") + c.Source + " alt=y>", base, folder);
    // A refused picture keeps its tag and its other attributes. Only src goes, which leaves the
    // two blanks that stood around it.
    if (*c.Fetched == '\0') {
      EXPECT_TRUE(local.Pictures.empty()) << c.Source;
      EXPECT_EQ(local.Html, "<p>x</p><img class=i  alt=y>") << c.Source;
      continue;
    }
    // Stops this test before the first picture is read from an empty list.
    ASSERT_EQ(local.Pictures.size(), 1u) << c.Source;
    const TForecastPicture& picture = local.Pictures[0];
    EXPECT_EQ(picture.Url, c.Fetched);
    EXPECT_EQ(picture.CacheName.size(), 20u);
    EXPECT_TRUE(picture.CacheName.ends_with(".img"));
    // The first separator or dot stands at 16, right before the 4 characters of ".img". The 16
    // characters ahead of it thus hold no path part, and the file stays inside the cache folder.
    EXPECT_EQ(picture.CacheName.find_first_of("/\\."), 16u) << picture.CacheName;
    EXPECT_EQ(local.Html,
              "<p>x</p><img class=i src=file://" + folder + picture.CacheName + " alt=y>");
  }
}

TEST(ForecastPageTest, PicturesAreFetchedOnceAndAtMostTheirLimit) {
  // One picture named twice, in upper and lower case tags. It takes one place in the list, yet
  // both tags must be given the local address.
  std::string html = "<IMG SRC=/a.png><img src=/a.png>";
  // With a.png this makes one distinct picture more than the limit, so the last one in the page is
  // the one left out.
  for (std::size_t i = 0; i < MaxForecastPictures; ++i)
    html += "<img src=/p" + std::to_string(i) + ".png>";
  const TLocalForecast local = LocalForecastPictures(html, "http://f.test", "/my data/");
  ASSERT_EQ(local.Pictures.size(), MaxForecastPictures);
  EXPECT_EQ(local.Pictures[0].Url, "http://f.test/a.png");
  EXPECT_EQ(local.Pictures[1].Url, "http://f.test/p0.png");
  EXPECT_NE(local.Pictures[1].CacheName, local.Pictures[0].CacheName);
  // The blank of the folder name is written as %20, because the address stands unquoted in the tag
  // and a bare blank would end it.
  const std::string a = "file:///my%20data/" + local.Pictures[0].CacheName;
  EXPECT_TRUE(local.Html.starts_with("<IMG SRC=" + a + "><img src=" + a + ">")) << local.Html;
  EXPECT_TRUE(local.Html.ends_with("<img >")) << "the picture beyond the limit keeps no address";
}

TEST(HistoryTest, NationalTableRowsAndTheClosingRecord) {
  std::vector<std::string> statuses;
  // The callback receives each progress text and answers whether to go on; true lets the parse run
  // to its end.
  const auto records =
      ParseUsHistory(LocalWeatherFixture("KBOS.html"), [&](const std::string& status) {
        statuses.push_back(status);
        return true;
      });
  // An empty optional means that the parse was stopped, which differs from a table without rows.
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 4u);  // three rows and the record the closing rule opened
  const THistoryObservation& newest = (*records)[0];
  EXPECT_EQ(newest.Date, "22");
  EXPECT_EQ(newest.Time, "00:15");
  EXPECT_EQ(newest.Wind, "NE 15 G 24");
  EXPECT_EQ(newest.Weather, "LIGHT SNOW");
  EXPECT_EQ(newest.SkyConditions, "OVC010");
  EXPECT_EQ(newest.AirTemperature, "28");
  EXPECT_EQ(newest.Dewpoint, "24");
  EXPECT_EQ(newest.Altimeter, "29.90");
  EXPECT_EQ(newest.SeaLevelPressure, "1012.5");
  EXPECT_EQ(newest.Precip1h, "0.02");
  EXPECT_EQ((*records)[1].SixHourMax, "36");
  EXPECT_EQ((*records)[2].Time, "09:53");
  EXPECT_EQ((*records)[3].Date, "");
  EXPECT_EQ(statuses.front(), "Parsing History (0/72)");
  // The count starts at 0, so the third row reports 2, and the empty record that follows adds no
  // status of its own.
  EXPECT_EQ(statuses.back(), "Parsing History (2/72)");
}

TEST(HistoryTest, ClosingTheWindowStopsTheTableParse) {
  int cells = 0;
  // The first four calls return true and the fifth returns false. The parse then gives no records
  // at all, not the part read so far, and makes no sixth call.
  const auto records = ParseUsHistory(LocalWeatherFixture("KBOS.html"),
                                      [&](const std::string&) { return ++cells < 5; });
  EXPECT_FALSE(records.has_value());
  EXPECT_EQ(cells, 5);
}

TEST(HistoryTest, AviationTextWindsAndConversions) {
  std::vector<std::string> statuses;
  const auto records =
      ParseCsvHistory(LocalWeatherFixture("EGLL.csv"), [&](const std::string& status) {
        statuses.push_back(status);
        return true;
      });
  ASSERT_EQ(records.size(), 3u);  // the line after the blank one is not read
  EXPECT_EQ(records[0].Wind, "W 12 G 23");
  EXPECT_EQ(records[1].Wind, "VB 0");
  EXPECT_EQ(records[2].Wind, "VB 0");
  // This source puts the whole time stamp into Time and leaves Date empty; HistoryTimeLabel shows
  // such a record's time unchanged.
  EXPECT_EQ(records[0].Date, "");
  EXPECT_EQ(records[0].Time, "2026-12-16T14:50:00Z");
  EXPECT_EQ(records[0].AirTemperature, "68");
  EXPECT_EQ(records[0].Dewpoint, "53.6");
  EXPECT_EQ(records[0].Altimeter, "29.97");
  EXPECT_EQ(records[0].SeaLevelPressure, "1014.9");
  EXPECT_EQ(records[0].Weather, "-RA");
  EXPECT_EQ(records[0].Precip1h, "0.01");
  EXPECT_EQ(records[0].Precip3h, "0.03");
  EXPECT_EQ(records[0].Visibility, "6.21");
  // Here the count starts at 1 and is reported once per record, unlike the table parse, which
  // starts at 0 and reports while it reads the cells.
  EXPECT_EQ(statuses, (std::vector<std::string>{"Parsing History (1/3)", "Parsing History (2/3)",
                                                "Parsing History (3/3)"}));
  // The text has no line giving the number of results, so the total reads "?" while the row is
  // still parsed. The statuses of the first parse are still in the vector, hence the look at its
  // last entry.
  const auto unknownCount =
      ParseCsvHistory("data source=metars\nraw_text,temp_c\nX,10\n", [&](const std::string& s) {
        statuses.push_back(s);
        return true;
      });
  ASSERT_EQ(unknownCount.size(), 1u);
  EXPECT_EQ(statuses.back(), "Parsing History (1/?)");
}

TEST(HistoryTest, SliderLabelsWithRightOrdinals) {
  // Hour 00 becomes 12 AM, 12 stays 12 PM, and later hours lose 12, so 13:15 gives 1:15 PM.
  // Morning hours keep their leading zero, as does the day. The days 11 to 13 take "th" although
  // they end in 1, 2 and 3.
  const std::pair<THistoryObservation, const char*> cases[] = {
      {Record("22", "00:15"), "22nd 12:15 AM"},
      {Record("21", "13:15"), "21st 1:15 PM"},
      {Record("23", "12:15"), "23rd 12:15 PM"},
      {Record("31", "15:53"), "31st 3:53 PM"},
      {Record("14", "09:53"), "14th 09:53 AM"},
      {Record("11", "10:00"), "11th 10:00 AM"},
      {Record("12", "10:00"), "12th 10:00 AM"},
      {Record("13", "10:00"), "13th 10:00 AM"},
      {Record("01", "01:00"), "01st 01:00 AM"},
      {Record("02", "01:00"), "02nd 01:00 AM"},
      {Record("", "2026-12-16T14:50:00Z"), "2026-12-16T14:50:00Z"},
  };
  for (const auto& [record, expected] : cases)
    EXPECT_EQ(HistoryTimeLabel(record), expected) << record.Date << " " << record.Time;
  // An hour that is not a number gives no label, while a record without a date still gives its
  // time.
  EXPECT_FALSE(HistoryTimeLabel(Record("14", "XX:00")).has_value());
}

TEST(HistoryTest, SliderPositions) {
  // The index is count - position - 1: position 71 of 72 gives 0, the first record, and position 1
  // gives 70. The last position gives -1, which stands for no record of the list.
  const std::tuple<int, int, int> cases[] = {{1, 1, -1},  {72, 72, -1}, {71, 72, 0},
                                             {1, 72, 70}, {2, 3, 0},    {1, 3, 1}};
  for (const auto& [position, count, index] : cases)
    EXPECT_EQ(HistoryIndexAt(position, count), index) << position << " of " << count;
}

TEST(GraphTest, QueryStrings) {
  std::array<bool, GraphSeriesCount> all{};
  all.fill(true);
  EXPECT_EQ(GraphPagePath(all, 0, 42.3667, -71.0167),
            "/MapClick.php?w0=t&w1=td&w2=wc&w3=sfcwind&w4=sky&w5=pop&w6=rh&w7=thunder&w8=rain&"
            "w9=snow&w10=fzg&w11=sleet&AheadHour=0&lg=english&unit=0&w3u=1&textField1=42.366700&"
            "textField2=-71.016700&FcstType=graphical");
  // The braces set all entries to false. Series 7 then appears as w7, so a parameter's number is
  // the series' index and not its place among the chosen ones.
  std::array<bool, GraphSeriesCount> some{};
  some[0] = some[7] = true;
  EXPECT_EQ(
      GraphPagePath(some, 5, 5.5, -0.45),
      "/MapClick.php?w0=t&w7=thunder&AheadHour=5&lg=english&unit=0&w3u=1&textField1=05.500000&"
      "textField2=-00.450000&FcstType=graphical");
  // Without a series the question mark is followed directly by AheadHour, with no stray ampersand.
  // The 25 characters compared end after the first digit of the hour.
  EXPECT_EQ(GraphPagePath({}, 49, 1, 2).substr(0, 25), "/MapClick.php?AheadHour=4");
}

TEST(GraphTest, ImageAddressIsAPathOnTheService) {
  EXPECT_EQ(GraphImagePath(LocalWeatherFixture("graph.html")),
            "/meteograms/Plotter.php?lat=42.3667&lon=-71.0167&wfo=BOX&ahour=0&pcmd=11111111111&"
            "lg=en&hrspan=48");
  // The four pages fail in turn for a markup character in the address, a blank that would bring in
  // another attribute, a picture that is not the plotter's, and a missing usemap.
  for (const char* page : {"<img src=\"meteograms/Plotter.php?a=<script> usemap=#m\">",
                           "<img src=\"meteograms/Plotter.php?a=1 onerror=x usemap=#m\">",
                           "<img src=\"x.png\">", "<img src=\"meteograms/Plotter.php?a=1\">"})
    EXPECT_FALSE(GraphImagePath(page).has_value()) << page;
}

TEST(GraphTest, HoverAreasAndTexts) {
  std::string page = LocalWeatherFixture("graph.html");
  // ParseGraphData is given the page without quotation marks here, so the attribute values it
  // reads are bare.
  std::erase(page, '"');
  const std::vector<TGraphData> areas = ParseGraphData(page);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0].X1, 40);
  EXPECT_EQ(areas[0].X2, 59);
  EXPECT_EQ(areas[1].X1, 60);
  EXPECT_EQ(areas[1].X2, 79);
  EXPECT_EQ(areas[0].Text, "<B>TUESDAY 3PM</B></BR>TEMPERATURE: 28&DEG;F&NBSP;");
  // Both edges belong to an area: 59 is still the first and 60 already the second. Positions left
  // of 40 or right of 79 give -1.
  const std::pair<int, int> hits[] = {{39, -1}, {40, 0}, {59, 0}, {60, 1}, {79, 1}, {80, -1}};
  for (const auto& [x, area] : hits)
    EXPECT_EQ(GraphAreaAt(areas, x), area) << x;
  // The literal is split after \xB0 because a hexadecimal escape takes in every hex digit that
  // follows, and the F would become part of it. The degree sign is a single byte here, not UTF-8.
  EXPECT_EQ(GraphHoverText(areas[0].Text),
            "Tuesday 3Pm\r\n\r\n Tempurature: 28\xB0"
            "F ");
  EXPECT_TRUE(ParseGraphData("<html>no map</html>").empty());
}

TEST(GraphTest, StartListFromSundayNight) {
  // Sunday 20 December 2026, 23:30.
  const std::vector<std::string> entries = GraphStartEntries(EncodeCivilTime(2026, 12, 20, 23, 30));
  // The list starts at the next full hour, here midnight, so the first entry already belongs to
  // Monday. Entry i lies i hours later: 107 is 4 x 24 + 11, which is 11am four days on.
  ASSERT_EQ(entries.size(), std::size_t(GraphStartHours));
  EXPECT_EQ(entries[0], "12am Mon, Dec 21st");
  EXPECT_EQ(entries[1], "1am Mon, Dec 21st");
  EXPECT_EQ(entries[12], "12pm Mon, Dec 21st");
  EXPECT_EQ(entries[24], "12am Tue, Dec 22nd");
  EXPECT_EQ(entries[107], "11am Fri, Dec 25th");
}

TEST(GraphTest, StepButtons) {
  // Back is offered from index 49 on and forward up to 58, so both are on between those two. The
  // cases sit on each side of both limits.
  const std::tuple<int, bool, bool> cases[] = {{0, false, true},  {48, false, true},
                                               {49, true, true},  {58, true, true},
                                               {59, true, false}, {107, true, false}};
  for (const auto& [index, back, forward] : cases) {
    const TGraphSteps steps = GraphStepButtons(index, GraphStartHours);
    EXPECT_EQ(steps.Back, back) << index;
    EXPECT_EQ(steps.Forward, forward) << index;
  }
}

}  // namespace
}  // namespace sq
