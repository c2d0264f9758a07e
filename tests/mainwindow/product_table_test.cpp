// Every catalogue item that draws on the map, loaded as a user's map file loads it: a fixture in
// the service's own format (made with the format's own tools) holds its content at a known place,
// a headless "-makegraphic" job draws the map, and the picture must show the content there and
// nothing where a flipped, mirrored or shifted grid would put it. Rows that name several items
// of one kind check that every one of them is asked for and drawn.

#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "products/animation_loops.h"
#include "products/atcf_deck_lines.h"
#include "products/feed_times.h"
#include "products/warning_products.h"
#include "product_table.h"
#include "support/fire_archives.h"

#include <QDate>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sqtest::GeoPlace;
using sqtest::JobPicture;
using sqtest::JobView;
using sqtest::ProductTableJob;
using sqtest::ReadWhole;

struct ProductRow {
  const char* Name;
  JobView View;
  std::function<std::string(ProductTableJob&)> Serve;  // serves the fixtures, gives the blocks
  std::vector<GeoPlace> Drawn;                         // where the content lies
  std::vector<GeoPlace> Empty;        // where a flipped, mirrored or shifted grid would put it
  std::vector<std::string> Requests;  // paths the job must ask for
};

// A world file of six lines: pixel width, two rotations, pixel height, west and north edges.
std::string WorldFileText(double Degrees, double West, double North) {
  std::ostringstream text;
  text << Degrees << "\r\n0\r\n0\r\n" << -Degrees << "\r\n" << West << "\r\n" << North << "\r\n";
  return text.str();
}

// A GIF of Columns x Rows transparent pixels with one lime square of Side pixels whose
// top-left corner is at column X, row Y.
std::string SquareGif(int Columns, int Rows, int X, int Y, int Side) {
  return "-size " + std::to_string(Columns) + "x" + std::to_string(Rows) +
         " xc:none -fill lime -draw 'rectangle " + std::to_string(X) + "," + std::to_string(Y) +
         "," + std::to_string(X + Side - 1) + "," + std::to_string(Y + Side - 1) + "'";
}

int RadarSiteIndex(std::string_view Id) {
  const auto& sites = sq::BuiltInRadarSites;
  return int(std::find_if(sites.begin(), sites.end(),
                          [&](const sq::TBuiltInRadarSite& Site) { return Site.SiteId == Id; }) -
             sites.begin());
}

// One local-radar product at one site: a 2 x 2 degree grid of 100 x 100 pixels whose north-west
// corner is West, North, lime in its north-west fifth. Gives the map file's block.
std::string ServeLocalRadar(ProductTableJob& Job, int Product, const char* Code,
                            std::string_view Site, double West, double North) {
  const std::string name = "radar/ridge/RadarImg/" + std::string(Code) + "/" +
                           std::string(Site.substr(1)) + "_" + Code + "_0";
  Job.Serve(name + ".gfw", WorldFileText(0.02, West, North));
  Job.Make("convert " + SquareGif(100, 100, 10, 10, 20) + " " + name + ".gif");
  return ProductTableJob::RadarBlock(Product, RadarSiteIndex(Site));
}

// A local-radar product alone at one site, lime in the north-west of its 2 x 2 degree grid at
// 100..98 W, 41..39 N.
ProductRow LocalRadarRow(const char* Name, int Product, const char* Code, const char* Site) {
  return {Name,
          {-97, 38, 4},
          [=](ProductTableJob& Job) { return ServeLocalRadar(Job, Product, Code, Site, -100, 41); },
          {{-99.6, 40.6}},
          {{-98.4, 40.6}, {-99.6, 39.4}},
          {"/radar/ridge/RadarImg/" + std::string(Code) + "/" + std::string(Site + 1) + "_" + Code +
           "_0.gif"}};
}

// A tornado warning of the warnings archive whose polygon is the box 101..99 W, 40..39 N.
std::string WarningBulletin() {
  return "123 \nWFUS53 KICT 152300\nTORICT\nKSC001-002-152359-\n"
         "/O.NEW.KICT.TO.W.0042.991231T2200Z-991231T2359Z/\n\nTORNADO WARNING\n"
         "NATIONAL WEATHER SERVICE WICHITA KS\n\n* UNTIL 1159 PM CST.\n\n"
         "LAT...LON 4000 10100 4000 9900 3900 9900\n      3900 10100\n"
         "TIME...MOT...LOC 2200Z 240DEG 25KT 3950 10000\n\n$$\n";
}

// The current hour's archive (and the next, should the hour turn) holds Text, the older hours
// the server's "not found" page.
void ServeWarnings(ProductTableJob& Job, const std::string& Text) {
  const sq::TDateTime now = sq::NowUTC();
  for (int k = -1; k <= 7; ++k)
    Job.Serve("warnings" + sq::WarningsArchivePath(sq::AddHours(now, -k)),
              k <= 0 ? Text : "<html>The requested URL was not found on this server.</html>");
}

// A file of satellite-derived winds: a cloud-drift wind at CloudDrift and a water-vapour wind
// at WaterVapour (longitudes written westwards, as the service writes them).
void ServeWindFile(ProductTableJob& Job, const char* File, const GeoPlace& CloudDrift,
                   const GeoPlace& WaterVapour) {
  const auto line = [](const char* Kind, int Pressure, const GeoPlace& Place) {
    char text[96];
    std::snprintf(text, sizeof text, "GOES13, 20261216, %s, %d, 1200, 270, 45.0, %.2f, %.2f\n",
                  Kind, Pressure, Place.Lat, -Place.Lon);
    return std::string(text);
  };
  Job.Serve(std::string("satellite-ftp/winds/") + File, "GOES13 satellite derived winds\n" +
                                                            line("CD", 250, CloudDrift) +
                                                            line("WV", 350, WaterVapour));
}

// One wind item of a file whose cloud-drift wind is at 99 W, 40 N and water-vapour wind at
// 95 W, 36 N.
std::string ServeWinds(ProductTableJob& Job, const char* File, int Item) {
  ServeWindFile(Job, File, {-99, 40}, {-95, 36});
  return ProductTableJob::Block(4, Item);
}

// Day, hour and minute (UTC) Days from now, as the bulletins' zone lines and discussions write
// their ends.
std::string DayHourMinute(double Days) {
  const sq::TCivilTime t = sq::DecodeCivilTime(sq::NowUTC() + Days);
  char text[8];
  std::snprintf(text, sizeof text, "%02d%02d%02d", t.Day, t.Hour, t.Minute);
  return text;
}

// The box 101..99 W, 40..39 N in the bulletins' "LAT...LON" form.
constexpr const char* BoxLatLon = "LAT...LON 4000 10100 4000 9900 3900 9900 3900 10100";

// A point shapefile Name.shp (with .shx and .dbf) made by ogr2ogr from a table of Header's
// fields and Rows, whose last field is the point in quotes as "POINT (lon lat)".
void MakePointShapefile(ProductTableJob& Job, const std::string& Folder, const std::string& Name,
                        const std::string& Header, const std::vector<std::string>& Rows) {
  std::string table = Header + ",WKT\n";
  for (const std::string& row : Rows)
    table += row + "\n";
  Job.Serve(Folder + "/" + Name + ".csv", table);
  Job.Make("cd '" + Folder + "' && ogr2ogr -f 'ESRI Shapefile' " + Name + ".shp " + Name +
           ".csv -nlt POINT -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO && rm " + Name +
           ".csv");
}

// The same shapefile zipped into Archive (a path below the served folder).
void ZipPointShapefile(ProductTableJob& Job, const std::string& Archive, const std::string& Name,
                       const std::string& Header, const std::vector<std::string>& Rows) {
  MakePointShapefile(Job, "made", Name, Header, Rows);
  Job.Make("mkdir -p \"$(dirname '" + Archive + "')\" && zip -j -q '" + Archive + "' made/" + Name +
           ".shp made/" + Name + ".shx made/" + Name + ".dbf");
}

// A UTC time Days from now as the tables write it: "YYYYMMDDhhmm".
std::string Stamp(double Days) {
  const sq::TCivilTime t = sq::DecodeCivilTime(sq::NowUTC() + Days);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", t.Year, t.Month, t.Day, t.Hour,
                t.Minute);
  return text;
}

// The national alert feed with one advisory of Event for the county of FIPS6 code Fips, in
// force from an hour ago until tomorrow; gives the map file's block.
std::string ServeCountyAdvisory(ProductTableJob& Job, const std::string& Event,
                                const std::string& Fips) {
  const auto time = [](double Days) {
    const std::string t = Stamp(Days);
    return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + "T" + t.substr(8, 2) +
           ":" + t.substr(10, 2) + ":00-00:00";
  };
  Job.Serve("alerts/cap/us.php",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/"
            "Atom\" xmlns:cap=\"urn:oasis:names:tc:emergency:cap:1.1\">\n<entry>\n"
            "<id>https://alerts.weather.gov/cap/wwacapget.php?x=KS1</id>\n<title>" +
                Event + "</title>\n<summary>A " + Event + ".</summary>\n<cap:event>" + Event +
                "</cap:event>\n<cap:effective>" + time(-1.0 / 24) +
                "</cap:effective>\n<cap:expires>" + time(1) +
                "</cap:expires>\n<cap:areaDesc>Kansas</cap:areaDesc>\n<cap:geocode>\n"
                "<valueName>FIPS6</valueName>\n<value>" +
                Fips + "</value>\n</cap:geocode>\n</entry>\n</feed>\n");
  return ProductTableJob::Block(2, 2);
}

// The observation service's page of fixed columns (the fixture's first station, moved to 100 W,
// 40 N) with the "Selected variables" in the order of its columns, temperatures in kelvin.
std::string ServeObservations(ProductTableJob& Job, int Item) {
  std::string page = ReadWhole(std::string(SQ_FIXTURES_DIR) + "/products/observations/METAR.txt");
  page.resize(page.find("\r\n", page.find("KICT")) + 2);
  page.replace(page.find("37.6500      -97.4300"), 21, "40.0000     -100.0000");
  Job.Serve("madis/cgi-bin/textXmlRqt", page + "</PRE>\r\n");
  return ProductTableJob::Block(8, Item);
}

struct GeoBox {
  double West, East, South, North;
};

// An image of 400 x 400 pixels spanning Box, black but for a white square of 2 x 2 degrees
// centred at Lon, Lat, written by ImageMagick as a TIFF when the name ends so, else as a PNG (a
// map service's answer); Type: "Grayscale", "TrueColor" or "Palette", followed by any further
// options of ImageMagick's.
void ServeSquareImage(ProductTableJob& Job, const std::string& Path, const GeoBox& Box,
                      const char* Type, double Lon, double Lat) {
  const auto column = [&](double L) {
    return std::to_string(std::lround((L - Box.West) / (Box.East - Box.West) * 400));
  };
  const auto row = [&](double L) {
    return std::to_string(std::lround((Box.North - L) / (Box.North - Box.South) * 400));
  };
  const std::string name = Path.substr(0, Path.find('?'));
  const std::string coder = name.ends_with(".tif") ? "tiff:" : "png:";
  Job.Make("mkdir -p \"$(dirname '" + name + "')\" && convert -size 400x400 xc:black -fill white " +
           "-draw 'rectangle " + column(Lon - 1) + "," + row(Lat + 1) + "," + column(Lon + 1) +
           "," + row(Lat - 1) + "' -type " + Type + " '" + coder + name + "'");
}

// A satellite image spanning Box with its white square 3 degrees west and 2 north of the box's
// centre.
void ServeSatelliteImage(ProductTableJob& Job, const std::string& Path, const GeoBox& Box,
                         const char* Type) {
  ServeSquareImage(Job, Path, Box, Type, (Box.West + Box.East) / 2 - 3,
                   (Box.South + Box.North) / 2 + 2);
}

// A satellite item whose image spans Box: the white square is drawn at its place, and not where
// a mirrored or flipped image would put it. Path is the request, the file served without its query.
ProductRow SatelliteRow(const char* Name, int Category, int Item, const std::string& Path,
                        const GeoBox& Box, const char* Type, const std::string& Settings = "") {
  const double lon = (Box.West + Box.East) / 2, lat = (Box.South + Box.North) / 2;
  return {Name,
          {lon, lat, 4},
          [=](ProductTableJob& Job) {
            ServeSatelliteImage(Job, Path, Box, Type);
            return ProductTableJob::Block(Category, Item, Settings);
          },
          {{lon - 3, lat + 2}},
          {{lon + 3, lat + 2}, {lon - 3, lat - 2}},
          {"/" + Path}};
}

// The boxes the satellite images span: the basic layers' and the GOES service's.
constexpr GeoBox UnitedStates{-126, -66, 24, 50};
constexpr GeoBox GoesEastTiff{-111.0, -28.98, -16.03, 65.99};
constexpr GeoBox GoesWestTiff{-196.75, -85.21, -16.03, 65.99};

// The hurricane centre's index naming one storm (Andrea, AL012013), its advisory at 88 W, 25 N,
// and the storm's archives of the tropical fixtures: forecast track and cone, watch and warning
// lines, best track, wind radii and the formation outlook (shapes at places their maker lists).
std::string ServeTropical(ProductTableJob& Job, int Item) {
  Job.Serve("nhc/index-at.xml",
            "<rss version=\"2.0\" xmlns:nhc=\"https://www.nhc.noaa.gov\"><channel>\n<item><title>"
            "Summary for Tropical Storm Andrea (AT1/AL012013)</title>\n<nhc:Cyclone><nhc:type>"
            "Tropical Storm</nhc:type><nhc:name>Andrea</nhc:name><nhc:wallet>AT1</nhc:wallet>\n"
            "<nhc:atcf>AL012013</nhc:atcf></nhc:Cyclone></item>\n</channel></rss>");
  Job.Serve("nhc/nhc_at1.xml",
            "<description><![CDATA[\n<strong>Location:</strong> 25.0&deg;N 88.0&deg;W<br />\n"
            "<strong>Max sustained winds:</strong> 50 mph<br />\n<strong>Moving:</strong> N<br />"
            "\n<strong>Min pressure:</strong> 998 mb<br />\n]]></description>");
  const std::string fixtures = std::string(SQ_FIXTURES_DIR) + "/products/tropical/";
  for (const std::string archive : {"gis/forecast/archive/al012013_5day_latest.zip",
                                    "gis/forecast/archive/al012013_fcst_latest.zip",
                                    "gis/best_track/al012013_best_track.zip", "gtwo/two.zip"})
    Job.Serve("nhc/" + archive,
              ReadWhole(fixtures + std::filesystem::path(archive).filename().string()));
  return ProductTableJob::Block(6, Item);
}

// Today's ATCF decks of storm 01 (Andrea) and invest 90 in the hurricane centre's folders, the
// forecast aids gzipped with gzip.
void ServeAtcfDecks(ProductTableJob& Job) {
  const sqtest::AtcfDecks decks = sqtest::TodaysAtcfDecks();
  for (const auto& [path, text] : decks.Files) {
    Job.Serve("ftp-nhc/atcf/" + path, text);
    if (path.starts_with("aid_public/"))
      Job.Make("gzip ftp-nhc/atcf/" + path);
  }
  Job.Serve("ftp-nhc/atcf/btk/index.html", decks.BestList);
  Job.Serve("ftp-nhc/atcf/aid_public/index.html", decks.AidList);
}

// The decks of ServeAtcfDecks with invest 90's best track moved 5 degrees east, to 83 W.
void ServeAtcfDecksWithTheInvestEast(ProductTableJob& Job) {
  ServeAtcfDecks(Job);
  for (const auto& [path, text] : sqtest::TodaysAtcfDecks().Files) {
    if (!path.starts_with("btk/bal90"))
      continue;
    std::string moved = text;
    for (std::size_t at; (at = moved.find("880W")) != std::string::npos;)
      moved.replace(at, 4, "830W");
    Job.Serve("ftp-nhc/atcf/" + path, moved);
  }
}

// The best tracks of every recent system through "Invest Filter".
ProductRow FilteredInvestRow(const char* Name, const char* Filter, std::vector<GeoPlace> Drawn,
                             std::vector<GeoPlace> Empty) {
  return {Name,
          {-86, 26, 4},
          [Filter](ProductTableJob& Job) {
            ServeAtcfDecksWithTheInvestEast(Job);
            return ProductTableJob::Block(
                6, 7, std::string("1|Invest Filter|") + Filter + "\r\n4|Parse all systems|-1\r\n");
          },
          std::move(Drawn),
          std::move(Empty),
          {"/ftp-nhc/atcf/btk/"}};
}

// A tropical item in a view of the Gulf of Mexico: its shapes at Drawn, nothing at Empty.
ProductRow TropicalRow(const char* Name, int Item, std::vector<GeoPlace> Drawn,
                       std::vector<GeoPlace> Empty) {
  return {Name,
          {-88, 26, 4},
          [Item](ProductTableJob& Job) { return ServeTropical(Job, Item); },
          std::move(Drawn),
          std::move(Empty),
          {"/nhc/index-at.xml"}};
}

// Category 0: basic layers.
const ProductRow BasicRows[] = {
    // The national mosaic spans 127.62 W to 66.52 W, 50.41 N to 21.65 N: at 0.1 degree a
    // pixel, the square at columns 276..295, rows 94..113 lies at 100..98 W, 41..39 N.
    {"NationalRadar",
     {-97, 36, 4},
     [](ProductTableJob& Job) {
       Job.Make("mkdir -p radar/Conus/RadarImg && convert " + SquareGif(611, 288, 276, 94, 20) +
                " radar/Conus/RadarImg/latest_radaronly.gif");
       return ProductTableJob::Block(0, 0);
     },
     {{-99, 40}},
     {{-95, 40}, {-99, 32}},
     {"/radar/Conus/RadarImg/latest_radaronly.gif"}},
    SatelliteRow("VisibleSatellite", 0, 1, "gis/data/gis/images/4326/sat/conus_goes_vis4km.tif",
                 UnitedStates, "Grayscale"),
    SatelliteRow("InfraredSatellite", 0, 2, "gis/data/gis/images/4326/sat/conus_goes_ir4km.tif",
                 UnitedStates, "Grayscale"),
    SatelliteRow("WaterVapourSatellite", 0, 3, "gis/data/gis/images/4326/sat/conus_goes_wv4km.tif",
                 UnitedStates, "Grayscale"),
    {"SurfaceAnalysis",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("wpc/discussions/codsus_hr",
                 "VALID\nHIGHS 1030 4001000\nCOLD 3600980 3600940\n$$\n");
       return ProductTableJob::Block(0, 4);
     },
     {{-100, 40}, {-96, 36}},
     {{-94, 40}, {-100, 36}, {-96, 40}},
     {"/wpc/discussions/codsus_hr"}},
};

// Category 1: local radars.
const ProductRow LocalRadarRows[] = {
    LocalRadarRow("CompositeReflectivity", 1, "NCR", "KICT"),
    LocalRadarRow("LongRangeReflectivity", 2, "N0Z", "KICT"),
    LocalRadarRow("BaseVelocity", 4, "N0V", "KICT"),
    LocalRadarRow("StormRainfallTotal", 6, "NTP", "KICT"),
    // Three local-radar products in one map file, the first at two sites: each is asked for and
    // drawn.
    {"ThreeLocalRadarProducts",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       return ServeLocalRadar(Job, 0, "N0R", "KTLX", -105, 43) +
              ServeLocalRadar(Job, 3, "N0S", "KFWS", -98, 43) +
              ServeLocalRadar(Job, 5, "N1P", "KLSX", -91, 43) +
              ServeLocalRadar(Job, 0, "N0R", "KDDC", -105, 36);
     },
     {{-104.6, 42.6}, {-97.6, 42.6}, {-90.6, 42.6}, {-104.6, 35.6}},
     {{-103.4, 42.6},
      {-104.6, 41.4},
      {-96.4, 42.6},
      {-97.6, 41.4},
      {-89.4, 42.6},
      {-90.6, 41.4},
      {-103.4, 35.6},
      {-104.6, 34.4}},
     {"/radar/ridge/RadarImg/N0R/TLX_N0R_0.gif", "/radar/ridge/RadarImg/N0S/FWS_N0S_0.gif",
      "/radar/ridge/RadarImg/N1P/LSX_N1P_0.gif", "/radar/ridge/RadarImg/N0R/DDC_N0R_0.gif"}},
};

// Category 2: watches and warnings.
const ProductRow WarningRows[] = {
    {"SevereWeatherWatches",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("spc/watches.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss>\n<watches><type>TORNADO"
                 "</type><wnum>42</wnum><issue>1244676000</issue><expire>1244700000</expire>"
                 "<outline>40.00, -101.00|40.00, -99.00|39.00, -99.00|39.00, -101.00</outline>"
                 "<pds>0</pds></watches>\n</rss>\n");
       return ProductTableJob::Block(2, 0);
     },
     {{-100, 40}, {-99, 39.5}},
     {{-100, 36}, {-94, 39.5}},
     {"/spc/watches.xml"}},
    // The same watch from the aviation watch bulletin, which writes its corners as latitude and
    // west longitude in hundredths of a degree.
    {"AviationWatches",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("tgftp/pub/data/raw/ww/wwus60.kwns.sev.spc.txt",
                 "000\r\nWWUS60 KWNS 161800\r\nSEVSPC\r\nWW 261216 1800 WT0042 2300\r\n"
                 "4000.10100 4000.9900 3900.9900 3900.10100;\r\n");
       return ProductTableJob::Block(2, 0, "4|Use Aviation Watches|-1\r\n");
     },
     {{-100, 40}, {-99, 39.5}},
     {{-100, 36}, {-94, 39.5}},
     {"/tgftp/pub/data/raw/ww/wwus60.kwns.sev.spc.txt"}},
    {"SevereWeatherWarnings",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       ServeWarnings(Job, WarningBulletin());
       return ProductTableJob::Block(2, 1);
     },
     {{-100, 40}, {-99, 39.5}},
     {{-100, 36}, {-94, 39.5}},
     {}},
    // A tornado warning for Allen County, Kansas (FIPS 020001, about 95.5..95.1 W, 37.7..38 N),
    // filled over the county's installed outline.
    {"CountyAdvisories",
     {-95.3, 37.9, 1},
     [](ProductTableJob& Job) { return ServeCountyAdvisory(Job, "Tornado Warning", "020001"); },
     {{-95.3, 37.88}},
     {{-96.8, 37.88}, {-95.3, 39.2}},
     {"/alerts/cap/us.php?x=0"}},
    // Anderson County, Kansas (FIPS 020003, about 95.5..95.1 W, 38..38.4 N), whose installed
    // outline is mostly one triangle strip: its south and east are filled too.
    {"CountyAdvisoryOverAStrip",
     {-95.3, 38.2, 1},
     [](ProductTableJob& Job) {
       return ServeCountyAdvisory(Job, "Winter Storm Warning", "020003");
     },
     {{-95.3, 38.15}, {-95.15, 38.25}},
     {{-95.3, 38.6}, {-95.9, 38.2}},
     {"/alerts/cap/us.php?x=0"}},
    {"SignificantWeatherAdvisories",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("forecast/view/national.php",
                 "<html><body>\n<pre>\n000\nWWUS83 KICT 161800\nSPSICT\n\n"
                 "Special Weather Statement\nNational Weather Service Wichita KS\n"
                 "1200 PM CST Wed Dec 16 2026\n\nKSZ001-002-" +
                     DayHourMinute(1) + "-\nAllen-Anderson-\n\nA strong thunderstorm.\n\n" +
                     BoxLatLon +
                     "\nTIME...MOT...LOC 1800Z 240DEG 25KT 3950 10000\n\n$$\n"
                     "</pre>\n</body></html>\n");
       return ProductTableJob::Block(2, 3);
     },
     {{-100, 40}, {-101, 39.5}},
     {{-100, 36}, {-93, 39.5}},
     {"/forecast/view/national.php?prod=SPS"}},
};

// Category 3: severe weather.
const ProductRow SevereRows[] = {
    {"StormReports",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("spc/climo/reports/last3hours.csv",
                 "Time,F_Scale,Location,County,State,Lat,Lon,Comments\r\n"
                 "1830,EF1,Here,A,KS,40.00,-100.00,x\r\n");
       return ProductTableJob::Block(3, 1);
     },
     {{-100, 40}},
     {{-94, 40}, {-100, 36}},
     {"/spc/climo/reports/last3hours.csv"}},
    // A cell of the storm cell service at 100 W, 40 N, moving east at 20 knots (the default filter
    // hides new cells).
    {"StormAttributes",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       MakePointShapefile(
           Job, "gis/data/gis/shape/4326/us", "current_nexattr",
           "a0,CELL,RADAR,a3,a4,TVS,MESO,POSH,POH,HAIL,VIL,DBZ,DBZHT,TOP,DRCT,SKNT",
           {"x,R1,UEX,a,b,NONE,NONE,30,50,1.25,40,55,12.5,35,270,20,\"POINT (-100 40)\""});
       return ProductTableJob::Block(3, 0);
     },
     {{-100, 40}},
     {{-94, 40}, {-100, 36}},
     {"/gis/data/gis/shape/4326/us/current_nexattr.shp",
      "/gis/data/gis/shape/4326/us/current_nexattr.dbf"}},
    {"LocalStormReports",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       ZipPointShapefile(Job, "gis/data/gis/shape/4326/us/lsr_24hour.zip", "lsr_24hour",
                         "VALID,MAG,WFO,TYPECODE,TYPETEXT,CITY,COUNTY,SOURCE,REMARK",
                         {Stamp(-1.0 / 24) + ",1.75,GLD,H,HAIL,Here,There,Public,None,"
                                             "\"POINT (-100 40)\""});
       return ProductTableJob::Block(3, 4);
     },
     {{-100, 40}},
     {{-94, 40}, {-100, 36}},
     {"/gis/data/gis/shape/4326/us/lsr_24hour.zip"}},
    {"ConvectiveOutlook",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("spc/products/outlook/KWNSPTSDY1.txt",
                 "... CATEGORICAL ...\n\nSLGT   39010100 40010100 40009900 39009900\n"
                 "       39010100\n&&\n");
       return ProductTableJob::Block(3, 2);
     },
     {{-101, 39.5}, {-100, 40}},
     {{-93, 39.5}, {-100, 36}},
     {"/spc/products/outlook/KWNSPTSDY1.txt"}},
    {"MesoscaleDiscussions",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       const std::string page = Job.Server().url("/spc/md/a.html");
       Job.Serve("spc/products/spcmdrss.xml", "<rss><item><description><![CDATA[<a href=\"" + page +
                                                  "\">MD</a> VALID " + DayHourMinute(-0.1) +
                                                  "Z - " + DayHourMinute(0.5) +
                                                  "Z\r\n]]></description></item></rss>");
       Job.Serve("spc/md/a.html",
                 "<pre>MD A\r\nCONCERNING...SEVERE POTENTIAL...WATCH POSSIBLE\r\n\r\n"
                 "LAT...LON   40010100 40009900 39009900 39010100 40010100\r\n</pre>");
       return ProductTableJob::Block(3, 3);
     },
     {{-100, 40}, {-99, 39.5}},
     {{-100, 36}, {-94, 39.5}},
     {"/spc/products/spcmdrss.xml", "/spc/md/a.html"}},
};

// Category 4: miscellaneous.
const ProductRow MiscellaneousRows[] = {
    {"RiverObservations",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       ZipPointShapefile(Job, "water/ahps/shapefiles/national_shapefile_obs.zip",
                         "national_shapefile_obs",
                         "GaugeLID,Status,Location,Latitude,Longitude,Waterbody,State,Observed,"
                         "ObsTime,Units,Action,Flood",
                         {"WCHK1,minor,Here,40.0,-100.0,Arkansas River,KS,12.40,2026-12-16 12:00,"
                          "ft,10.0,12.0,\"POINT (-100 40)\""});
       return ProductTableJob::Block(4, 0);
     },
     {{-100, 40}},
     {{-94, 40}, {-100, 36}},
     {"/water/ahps/shapefiles/national_shapefile_obs.zip"}},
    {"FireDetections",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       const std::string now = Stamp(-1.0 / 24);
       const std::array<std::string, 2> archives = sqtest::FireArchives(QDate::currentDate());
       ZipPointShapefile(
           Job, archives[0], "modis_fire",
           "FID,AREA,PERIM,ID,LAT,LONG,DATE,JULIAN,GMT,TEMP,SPIX,TPIX,SRC,SAT_SRC,CONF",
           {"1,0,0,1,40.0,-100.0," + now.substr(0, 8) + ",350," + now.substr(8) +
            ",310.2,1.0,1.0,gsfc,T,80,\"POINT (-100 40)\""});
       // The job asks for the file of its own day (local date): one that starts after midnight
       // finds it under the next day's name too.
       Job.Serve(archives[1], ReadWhole(Job.Served(archives[0])));
       return ProductTableJob::Block(4, 5);
     },
     {{-100, 40}},
     {{-94, 40}, {-100, 36}},
     {}},
    {"CloudDriftWindsEast",
     {-97, 38, 4},
     [](ProductTableJob& Job) { return ServeWinds(Job, "GECurrent.txt", 1); },
     {{-99, 40}},
     {{-95, 36}, {-95, 40}, {-99, 36}},
     {"/satellite-ftp/winds/GECurrent.txt"}},
    {"WaterVapourWindsEast",
     {-97, 38, 4},
     [](ProductTableJob& Job) { return ServeWinds(Job, "GECurrent.txt", 2); },
     {{-95, 36}},
     {{-99, 40}, {-95, 40}, {-99, 36}},
     {"/satellite-ftp/winds/GECurrent.txt"}},
    {"CloudDriftWindsWest",
     {-97, 38, 4},
     [](ProductTableJob& Job) { return ServeWinds(Job, "GWCurrent.txt", 3); },
     {{-99, 40}},
     {{-95, 36}, {-95, 40}, {-99, 36}},
     {"/satellite-ftp/winds/GWCurrent.txt"}},
    {"WaterVapourWindsWest",
     {-97, 38, 4},
     [](ProductTableJob& Job) { return ServeWinds(Job, "GWCurrent.txt", 4); },
     {{-95, 36}},
     {{-99, 40}, {-95, 40}, {-99, 36}},
     {"/satellite-ftp/winds/GWCurrent.txt"}},
    // The four wind items in one map file, the west file's winds at other places (above the
    // layers' labels): each is drawn.
    {"AllSatelliteWinds",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       ServeWindFile(Job, "GECurrent.txt", {-99, 40}, {-95, 36});
       ServeWindFile(Job, "GWCurrent.txt", {-103, 40.5}, {-92, 41});
       return ProductTableJob::Block(4, 1) + ProductTableJob::Block(4, 2) +
              ProductTableJob::Block(4, 3) + ProductTableJob::Block(4, 4);
     },
     {{-99, 40}, {-95, 36}, {-103, 40.5}, {-92, 41}},
     {{-95, 40}, {-99, 36}},
     {"/satellite-ftp/winds/GECurrent.txt", "/satellite-ftp/winds/GWCurrent.txt"}},
    {"Earthquakes",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("usgs/earthquakes/catalogs/eqs1day-M0.txt",
                 "Src,Eqid,Version,Datetime,Lat,Lon,Magnitude,Depth,NST,Region\n"
                 "ci,15000001,1,\"Wednesday, December 16, 2026 11:30:00 UTC\",40.0000,-100.0000,"
                 "4.0,7.10,25,\"Kansas\"\n");
       return ProductTableJob::Block(4, 6);
     },
     {{-100, 40}},
     {{-94, 40}, {-100, 36}},
     {"/usgs/earthquakes/catalogs/eqs1day-M0.txt"}},
};

// Category 6: tropical systems. The wind radii are squares of 2, 1.2, 0.6 and 0.3 degrees
// around 88 W, 25 N; the warning line runs from 86.5 W, 30.3 N to 84.5 W, 29.8 N; the outlook
// area checked spans 90..86 W, 20..23 N.
const ProductRow TropicalRows[] = {
    TropicalRow("ActiveSystems", 1, {{-88, 25}}, {{-88, 31}, {-94, 25}}),
    TropicalRow("ForecastPath", 2, {{-88.75, 24.25}, {-87.75, 25.5}}, {{-88.75, 19}, {-95, 25.5}}),
    TropicalRow("WindHistory", 3, {{-90, 25}, {-88, 27}}, {{-88, 31}, {-82, 25}}),
    TropicalRow("WindRadii", 4, {{-90, 25}, {-88, 27}}, {{-88, 31}, {-82, 25}}),
    TropicalRow("TropicalWatchesAndWarnings", 5, {{-86, 30.15}}, {{-86, 21.85}, {-90, 30.15}}),
    // The watches and warnings before the forecast path in one map file: both read the storm's
    // archive, and the path's request must not take it from under the warnings' build.
    {"TropicalWarningsWithTheForecastPath",
     {-88, 26, 4},
     [](ProductTableJob& Job) { return ServeTropical(Job, 5) + ProductTableJob::Block(6, 2); },
     {{-86, 30.15}, {-87.75, 25.5}},
     {{-86, 21.85}, {-90, 30.15}},
     {"/nhc/gis/forecast/archive/al012013_5day_latest.zip"}},
    TropicalRow("FormationProbabilities", 9, {{-90, 21.5}, {-88, 23}}, {{-88, 32}, {-97, 21.5}}),
    {"ReconObservations",
     {-88, 26, 4},
     [](ProductTableJob& Job) {
       Job.Serve("tgftp/pub/data/raw/ur/urnt15.knhc..txt",
                 "URNT15 KNHC 052130\nAF303 HDOB\n212600 2512N 08530W 6969 03127 0051 +091 +082 "
                 "270045 047 048 003 00\n");
       return ProductTableJob::Block(6, 0);
     },
     {{-85.5, 25.2}},
     {{-85.5, 31}, {-91.5, 25.2}},
     {"/tgftp/pub/data/raw/ur/urnt15.knhc..txt"}},
    {"ForecastModels",
     {-88, 26, 4},
     [](ProductTableJob& Job) {
       ServeAtcfDecks(Job);
       return ServeTropical(Job, 6);  // the models of the active storm
     },
     {{-87, 25.5}},
     {{-87, 31}, {-93, 25.5}},
     {"/ftp-nhc/atcf/aid_public/"}},
    {"InvestSystems",
     {-88, 26, 4},
     [](ProductTableJob& Job) {
       ServeAtcfDecks(Job);
       return ProductTableJob::Block(6, 7);
     },
     {{-88, 25}, {-88, 24}},
     {{-88, 31}, {-94, 25}},
     {"/ftp-nhc/atcf/btk/"}},
    {"InvestForecastModels",
     {-88, 26, 4},
     [](ProductTableJob& Job) {
       ServeAtcfDecks(Job);
       return ProductTableJob::Block(6, 8);
     },
     {{-87, 25.5}},
     {{-87, 31}, {-93, 25.5}},
     {"/ftp-nhc/atcf/aid_public/"}},
    // Both invest items of one map file: the second finds the listings unchanged while the
    // first one's decks are still on their way, and its model tracks must be drawn all the same.
    {"InvestSystemsWithTheirModels",
     {-88, 26, 4},
     [](ProductTableJob& Job) {
       ServeAtcfDecks(Job);
       return ProductTableJob::Block(6, 7) + ProductTableJob::Block(6, 8);
     },
     {{-88, 24.5}, {-87, 25.5}},
     {{-87, 31}, {-93, 25.5}},
     {"/ftp-nhc/atcf/btk/", "/ftp-nhc/atcf/aid_public/"}},
    TropicalRow("ForecastRadii", 10, {{-90, 25}, {-88, 27}}, {{-88, 31}, {-82, 25}}),
    // Storm 1 at 88 W and invest 90 at 83 W: the filter is the number without leading zeros
    // followed by the basin.
    FilteredInvestRow("InvestFilterKeepsOnlyInvest90", "90AL", {{-83, 25}, {-83, 24}},
                      {{-88, 25}, {-88, 24}}),
    FilteredInvestRow("InvestFilterKeepsOnlyStormOne", "1AL", {{-88, 25}, {-88, 24}},
                      {{-83, 25}, {-83, 24}}),
};

// The map service's request for a GOES image of Channel ("east_vis", ...) over the box Text
// (west, south, east, north).
std::string GoesMapRequest(const std::string& Channel, const std::string& Text) {
  return "gis/cgi-bin/wms/goes/" + Channel + ".cgi?VERSION=1.3.0&LAYERS=goes_" + Channel +
         "&REQUEST=GetMap&CRS=CRS:84&BBOX=" + Text + "&WIDTH=2048&HEIGHT=2048&STYLES=&FORMAT=png";
}

// The map service's default areas.
constexpr GeoBox GoesEastArea{-98.11, -39.65, 15.63, 60};
constexpr GeoBox GoesWestArea{-146.45, -98.11, 24.048, 60};
const std::string GoesEastAreaText = "-98.11,15.63,-39.65,60";
const std::string GoesWestAreaText = "-146.45,24.048,-98.11,60";

// Category 7: satellite.
const ProductRow SatelliteRows[] = {
    SatelliteRow("GoesEastInfrared", 7, 0, "satellite-ftp/GIS/GOESeast/GoesEast04I4_latest.tif",
                 GoesEastTiff, "Grayscale"),
    SatelliteRow("GoesEastWaterVapour", 7, 1, "satellite-ftp/GIS/GOESeast/GoesEast04I3_latest.tif",
                 GoesEastTiff, "Grayscale"),
    SatelliteRow("GoesEastVisible", 7, 2, GoesMapRequest("east_vis", GoesEastAreaText),
                 GoesEastArea, "TrueColor"),
    SatelliteRow("GoesWestInfrared", 7, 3, "satellite-ftp/GIS/GOESwest/GoesWest04I4_latest.tif",
                 GoesWestTiff, "Grayscale"),
    SatelliteRow("GoesWestWaterVapour", 7, 4, "satellite-ftp/GIS/GOESwest/GoesWest04I3_latest.tif",
                 GoesWestTiff, "Grayscale"),
    SatelliteRow("GoesWestVisible", 7, 5, GoesMapRequest("west_vis", GoesWestAreaText),
                 GoesWestArea, "TrueColor"),
    SatelliteRow("GoesEastRgb", 7, 6, "satellite-ftp/GIS/GOESeast/GoesEast1745RGB_latest.tif",
                 GoesEastTiff, "TrueColor"),
    SatelliteRow("GoesWestRgb", 7, 7, "satellite-ftp/GIS/GOESwest/GoesWest1800RGB_latest.tif",
                 {-178.75, -103.21, -16.03, 65.99}, "TrueColor"),
    SatelliteRow("CaribbeanVisible", 7, 8, "gis/data/gis/images/4326/goes/GOES_PR_VIS.png",
                 {-77.0001224172, -58.6293342132, 9.0022121402, 26.4218224778}, "TrueColor"),
    // The map service's answer as an 8-bit and a 16-bit grey PNG, the RGB composite as a palette
    // TIFF of two colours, and a water-vapour image of the user's own area.
    SatelliteRow("GoesEastVisibleGreyPng", 7, 2, GoesMapRequest("east_vis", GoesEastAreaText),
                 GoesEastArea, "Grayscale -define png:color-type=0 -define png:bit-depth=8"),
    SatelliteRow("GoesWestVisibleSixteenBitPng", 7, 5, GoesMapRequest("west_vis", GoesWestAreaText),
                 GoesWestArea,
                 "Grayscale -depth 16 -define png:color-type=0 -define png:bit-depth=16"),
    SatelliteRow("GoesEastRgbPaletteTiff", 7, 6,
                 "satellite-ftp/GIS/GOESeast/GoesEast1745RGB_latest.tif", GoesEastTiff, "Palette"),
    SatelliteRow("GoesEastWaterVapourCustomArea", 7, 1, GoesMapRequest("east_wv", "-100,30,-80,45"),
                 {-100, -80, 30, 45}, "Grayscale",
                 "4|customarea|-1\r\n1|ca1X|-100\r\n1|ca1Y|45\r\n1|ca2X|-80\r\n1|ca2Y|30\r\n"),
};

// One frame of a loop, from the first five minutes of 2010 (a fixed start names fixed files).
const std::string OneLoopFrame =
    "0|Frame Count|1\r\n4|Loop Latest Frames|0\r\n1|Start Date|1/1/2010\r\n0|Start Time|0\r\n";

std::string RadarLoopFrame() {
  return "gis" +
         sq::RadarArchiveFrame(true, 0, 1, sq::EncodeCivilTime(2010, 1, 1, 0, 0), 0, 0).Path;
}

std::string SatelliteLoopFrame(int Channel) {
  return "gis" +
         sq::SatelliteArchiveFrame(Channel, true, 0, 1, sq::EncodeCivilTime(2010, 1, 1, 0, 0), 0, 0)
             .Path;
}

// The one frame of the local radar loop of KICT's radar product of code Code, in the served
// folder.
std::string IctLoopFrame(const std::string& Code) {
  return "radar/ridge/RadarImg/" + Code + "/ICT/ICT_20100101_0000_" + Code + ".gif";
}

// Serves the frame of IctLoopFrame, listed on the site's page, made by ImageMagick from Picture
// (its input and drawing options) as a 600 x 550 grid at 0.01 degree from 103 W, 41 N.
void ServeIctLoopFrame(ProductTableJob& Job, const std::string& Code, const std::string& Picture) {
  const std::string folder = "radar/ridge/RadarImg/" + Code + "/";
  const std::string frame = "ICT_20100101_0000_" + Code + ".gif";
  Job.Serve(folder + "ICT/index.html", "<a href=\"" + frame + "\">" + frame + "</a>\n");
  Job.Serve(folder + "ICT_" + Code + "_0.gfw", WorldFileText(0.01, -103, 41));
  Job.Make("convert " + Picture + " " + IctLoopFrame(Code));
}

// The local radar loop's settings that name KICT and its radar product Product.
std::string IctLoopSettings(int Product) {
  return "0|tagIdx|" + std::to_string(RadarSiteIndex("KICT")) + "\r\n0|prodIdx|" +
         std::to_string(Product) + "\r\n";
}

// The local radar loop of KICT's radar product Product (code Code), its frame lime at
// 102..101 W, 40..39 N.
ProductRow LocalRadarLoopRow(const char* Name, int Product, const std::string& Code) {
  return {Name,
          {-100, 38.25, 4},
          [=](ProductTableJob& Job) {
            ServeIctLoopFrame(Job, Code, SquareGif(600, 550, 100, 100, 100));
            return ProductTableJob::Block(9, 8, IctLoopSettings(Product));
          },
          {{-101.5, 39.5}},
          {{-98.5, 39.5}, {-101.5, 37}},
          {"/" + IctLoopFrame(Code)}};
}

// Category 9: loops. The archive loops' frames span the basic layers' box.
const ProductRow LoopRows[] = {
    SatelliteRow("RadarLoop", 9, 0, RadarLoopFrame(), UnitedStates, "TrueColor", OneLoopFrame),
    SatelliteRow("InfraredSatelliteLoop", 9, 1, SatelliteLoopFrame(0), UnitedStates, "Grayscale",
                 OneLoopFrame),
    SatelliteRow("VisibleSatelliteLoop", 9, 2, SatelliteLoopFrame(1), UnitedStates, "Grayscale",
                 OneLoopFrame),
    SatelliteRow("WaterVapourSatelliteLoop", 9, 3, SatelliteLoopFrame(2), UnitedStates, "Grayscale",
                 OneLoopFrame),
    {"SurfaceAnalysisLoop",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("wpc/discussions/codsus00_hr",
                 "VALID\nHIGHS 1030 4001000\nCOLD 3600980 3600940\n$$\n");
       return ProductTableJob::Block(9, 4, OneLoopFrame);
     },
     {{-100, 40}, {-96, 36}},
     {{-94, 40}, {-100, 36}, {-96, 40}},
     {"/wpc/discussions/codsus00_hr"}},
    SatelliteRow("OneHourPrecipitationLoop", 9, 5, "gis/data/gis/images/4326/USCOMP/n1p_0.png",
                 UnitedStates, "TrueColor", OneLoopFrame),
    SatelliteRow("StormTotalPrecipitationLoop", 9, 6, "gis/data/gis/images/4326/USCOMP/ntp_0.png",
                 UnitedStates, "TrueColor", OneLoopFrame),
    LocalRadarLoopRow("LocalRadarLoop", 0, "N0R"),
    // The loop also shows the service's products that have no local-radar item of their own.
    LocalRadarLoopRow("LocalLiquidLoop", 7, "NVL"),
    LocalRadarLoopRow("LocalEchoTopsLoop", 8, "NET"),
    SatelliteRow("EchoTopsLoop", 9, 7, "gis/data/gis/images/4326/USCOMP/net_0.png", UnitedStates,
                 "TrueColor", OneLoopFrame),
};

// Two ship reports: the file's first at 40 N, 100 W from 12 UTC, then (after a header line in
// the middle of the file) one at 40 N, 94 W from 11 UTC.
std::string TwoHoursOfShips() {
  return "#SHIP  YY  MM DD hh  LAT   LON  WDIR WSPD GST WVHT  DPD  APD MWD   PRES  ATMP  WTMP  "
         "DEWP  "
         "VIS PTDY  TCC S1HT S1PD S1DIR S2HT S2PD S2DIR\n"
         "SHIP  2026 12 16 12  40.0 -100.0  230  7.0  MM  1.5   MM   MM  MM 1015.2  12.0  18.0  "
         "10.0   MM   MM   MM   MM   MM    MM   MM   MM    MM\n"
         "#text  yr  mo dy hr  deg   deg  degT m/s  m/s   m   sec  sec degT   hPa  degC  degC  "
         "degC  "
         "nmi  hPa  8th    m  sec  degT    m  sec  degT\n"
         "SHIP  2026 12 16 11  40.0  -94.0  180  5.0  MM  1.0   MM   MM  MM 1013.0  11.0  17.0  "
         " 9.0   MM   MM   MM   MM   MM    MM   MM   MM    MM\n";
}

// The ship file of TwoHoursOfShips under the item's Settings.
ProductRow TwoHoursOfShipsRow(const char* Name, const char* Settings, std::vector<GeoPlace> Drawn,
                              std::vector<GeoPlace> Empty) {
  return {Name,
          {-97, 38, 4},
          [Settings](ProductTableJob& Job) {
            Job.Serve("ndbc/data/realtime2/ship_obs.txt", TwoHoursOfShips());
            return ProductTableJob::Block(8, 2, Settings);
          },
          std::move(Drawn),
          std::move(Empty),
          {"/ndbc/data/realtime2/ship_obs.txt"}};
}

// Category 8: surface observations.
const ProductRow ObservationRows[] = {
    {"MetarObservations",
     {-100, 40, 1},
     [](ProductTableJob& Job) { return ServeObservations(Job, 0); },
     {{-100, 40}},
     {{-101.5, 40}, {-100, 41.2}},
     {}},
    {"NonMetarObservations",
     {-100, 40, 1},
     [](ProductTableJob& Job) { return ServeObservations(Job, 1); },
     {{-100, 40}},
     {{-101.5, 40}, {-100, 41.2}},
     {}},
    {"ShipObservations",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("ndbc/data/realtime2/ship_obs.txt",
                 "#SHIP  YY  MM DD hh  LAT   LON  WDIR WSPD GST WVHT  DPD  APD MWD   PRES  ATMP  "
                 "WTMP  DEWP  VIS PTDY  TCC S1HT S1PD S1DIR S2HT S2PD S2DIR\n"
                 "#text  yr  mo dy hr  deg   deg  degT m/s  m/s   m   sec  sec degT   hPa  degC  "
                 "degC  degC  nmi  hPa  8th    m  sec  degT    m  sec  degT\n"
                 "SHIP  2026 12 16 12  40.0 -100.0  230  7.0  MM  1.5   MM   MM  MM 1015.2  12.0  "
                 "18.0  10.0   MM   MM   MM   MM   MM    MM   MM   MM    MM\n");
       return ProductTableJob::Block(8, 2);
     },
     {{-100, 40}},
     {{-94, 40}, {-100, 36}},
     {"/ndbc/data/realtime2/ship_obs.txt"}},
    // The file's first report is from 12 UTC: with "Only Show Latest Reports" (the default) the
    // 11 UTC report after it is not drawn.
    TwoHoursOfShipsRow("ShipObservationsOfTheLatestHourOnly", "", {{-100, 40}}, {{-94, 40}}),
    TwoHoursOfShipsRow("ShipObservationsOfEveryHour", "4|Only Show Latest Reports|0\r\n",
                       {{-100, 40}, {-94, 40}}, {{-97, 36}}),
};

// A storm report file of the service: a tornado at Tornado, a wind report at Wind and a hail
// report at Hail, each section opened by its header line.
std::string StormReportFile(const GeoPlace& Tornado, const GeoPlace& Wind, const GeoPlace& Hail) {
  const auto line = [](const char* Head, const GeoPlace& Place) {
    char text[96];
    std::snprintf(text, sizeof text, "%s,Here,A,KS,%.2f,%.2f,a comment, after its comma\r\n", Head,
                  Place.Lat, Place.Lon);
    return std::string(text);
  };
  return "Time,F_Scale,Location,County,State,Lat,Lon,Comments\r\n" + line("1830,EF1", Tornado) +
         "Time,Speed,Location,County,State,Lat,Lon,Comments\r\n" + line("1900,UNK", Wind) +
         "Time,Size,Location,County,State,Lat,Lon,Comments\r\n" + line("1915,175", Hail);
}

// An outlook points bulletin whose probabilistic part has a tornado area over 101..99 W,
// 40..39 N and a hail area over 96..94 W, 37..36 N, and whose categorical part repeats both.
std::string OutlookBulletin() {
  return "PROBABILISTIC OUTLOOK POINTS DAY 1 CONVECTIVE OUTLOOK\n\n"
         "... TORNADO ...\n\n0.05   39010100 40010100 40009900 39009900\n"
         "       39010100\n&&\n\n... HAIL ...\n\n0.15   36009600 37009600 37009400 36009400\n"
         "       36009600\n&&\n\n... CATEGORICAL ...\n\n"
         "SLGT   39010100 40010100 40009900 39009900 39010100\n"
         "MDT    36009600 37009600 37009400 36009400 36009600\n&&\n";
}

// A discussion page concerning Concern whose outline is the box of the eight-digit points.
std::string DiscussionPage(const std::string& Concern, const std::string& Box) {
  return "<html><pre>MESOSCALE DISCUSSION\r\nCONCERNING..." + Concern + "\r\n\r\nLAT...LON   " +
         Box + "\r\n</pre></html>";
}

// The feed of the discussion service naming Pages, each valid for half a day more.
std::string DiscussionFeed(const ProductTableJob& Job, const std::vector<std::string>& Pages) {
  std::string feed = "<rss>";
  for (const std::string& page : Pages)
    feed += "<item><description><![CDATA[<a href=\"" + Job.Server().url("/spc/md/" + page) +
            "\">MD</a> VALID " + DayHourMinute(-0.1) + "Z - " + DayHourMinute(0.5) +
            "Z\r\n]]></description></item>";
  return feed + "</rss>";
}

// One local storm report: its age, magnitude, type letter and text, and place.
struct LocalStormReport {
  double HoursAgo;
  const char* Magnitude;
  const char* Letter;
  const char* Text;
  GeoPlace Place;
};

// The zipped shapefile of the local storm report service holding Reports.
void ServeLocalStormReports(ProductTableJob& Job, const std::vector<LocalStormReport>& Reports) {
  std::vector<std::string> rows;
  for (const LocalStormReport& report : Reports) {
    char place[48];
    std::snprintf(place, sizeof place, "\"POINT (%g %g)\"", report.Place.Lon, report.Place.Lat);
    rows.push_back(Stamp(-report.HoursAgo / 24) + "," + report.Magnitude + ",GLD," + report.Letter +
                   "," + report.Text + ",Here,There,Public,None," + place);
  }
  ZipPointShapefile(Job, "gis/data/gis/shape/4326/us/lsr_24hour.zip", "lsr_24hour",
                    "VALID,MAG,WFO,TYPECODE,TYPETEXT,CITY,COUNTY,SOURCE,REMARK", rows);
}

// The settings, request paths, sections, filters and kinds of the severe weather and point
// products, each seen on the map the way a map file loads the item with those settings.
const ProductRow SevereSettingRows[] = {
    // One chosen day that is not today: its own file, by year, month and day.
    {"StormReportsOfOneDay",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("spc/climo/reports/110427_rpts.csv",
                 StormReportFile({-100, 40}, {-97, 40}, {-94, 40}));
       return ProductTableJob::Block(3, 1, "0|Report Mode|2\r\n1|Date1|4/27/2011\r\n");
     },
     {{-100, 40}, {-97, 40}, {-94, 40}},
     {{-100, 36}, {-94, 36}},
     {"/spc/climo/reports/110427_rpts.csv"}},
    // A range given later date first: one file a day from the earlier date, all drawn.
    {"StormReportsOfARange",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("spc/climo/reports/110425_rpts.csv",
                 StormReportFile({-100, 40}, {-100, 40}, {-100, 40}));
       Job.Serve("spc/climo/reports/110426_rpts.csv",
                 StormReportFile({-97, 40}, {-97, 40}, {-97, 40}));
       Job.Serve("spc/climo/reports/110427_rpts.csv",
                 StormReportFile({-94, 40}, {-94, 40}, {-94, 40}));
       return ProductTableJob::Block(
           3, 1, "0|Report Mode|3\r\n1|Date1|4/27/2011\r\n1|Date2|4/25/2011\r\n");
     },
     {{-100, 40}, {-97, 40}, {-94, 40}},
     {{-100, 36}, {-94, 36}},
     {"/spc/climo/reports/110425_rpts.csv", "/spc/climo/reports/110426_rpts.csv",
      "/spc/climo/reports/110427_rpts.csv"}},
    // A day of the range without a file adds nothing, also when it is the last.
    {"StormReportsOfARangeWithoutItsLastDay",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("spc/climo/reports/110425_rpts.csv",
                 StormReportFile({-100, 40}, {-100, 40}, {-100, 40}));
       Job.Serve("spc/climo/reports/110426_rpts.csv",
                 StormReportFile({-97, 40}, {-97, 40}, {-97, 40}));
       return ProductTableJob::Block(
           3, 1, "0|Report Mode|3\r\n1|Date1|4/25/2011\r\n1|Date2|4/27/2011\r\n");
     },
     {{-100, 40}, {-97, 40}},
     {{-94, 40}},
     {"/spc/climo/reports/110427_rpts.csv"}},
    // Reports of a hidden kind are not drawn.
    {"StormReportsWithoutWind",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("spc/climo/reports/yesterday.csv",
                 StormReportFile({-100, 40}, {-97, 40}, {-94, 40}));
       return ProductTableJob::Block(3, 1, "0|Report Mode|1\r\n4|Show Wind|0\r\n");
     },
     {{-100, 40}, {-94, 40}},
     {{-97, 40}},
     {"/spc/climo/reports/yesterday.csv"}},
    // The day 2 bulletin's first probabilistic section.
    {"ConvectiveOutlookDay2",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("spc/products/outlook/KWNSPTSDY2.txt", OutlookBulletin());
       return ProductTableJob::Block(3, 2, "0|Outlook Period|1\r\n4|Categorical|0\r\n");
     },
     {{-101, 39.5}, {-100, 40}},
     {{-96, 36.5}, {-95, 37}},
     {"/spc/products/outlook/KWNSPTSDY2.txt"}},
    // The day 1 bulletin's hail section, chosen among its probabilistic sections.
    {"ConvectiveOutlookHail",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("spc/products/outlook/KWNSPTSDY1.txt", OutlookBulletin());
       return ProductTableJob::Block(
           3, 2, "0|Outlook Period|0\r\n4|Categorical|0\r\n0|Probablistic Mode|1\r\n");
     },
     {{-96, 36.5}, {-95, 37}},
     {{-101, 39.5}, {-100, 40}},
     {"/spc/products/outlook/KWNSPTSDY1.txt"}},
    // The compiled outlook comes from the maker's endpoint and reads as a bulletin.
    {"ConvectiveOutlookCompiled",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("product-web/QZData/CV/outlooks.php", OutlookBulletin());
       return ProductTableJob::Block(3, 2, "0|Outlook Period|3\r\n4|Categorical|-1\r\n");
     },
     {{-101, 39.5}, {-96, 36.5}},
     {{-101, 36.5}},
     {"/product-web/QZData/CV/outlooks.php?c=QZ&idx=3"}},
    // A page that did not come ends the list; the pages before it are drawn.
    {"DiscussionsWithoutTheLastPage",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("spc/products/spcmdrss.xml", DiscussionFeed(Job, {"a.html", "b.html"}));
       Job.Serve("spc/md/a.html", DiscussionPage("SEVERE POTENTIAL",
                                                 "40010100 40009900 39009900 39010100 40010100"));
       return ProductTableJob::Block(3, 3);
     },
     {{-101, 39.5}, {-100, 40}},
     {{-101, 36.5}},
     {"/spc/products/spcmdrss.xml", "/spc/md/a.html", "/spc/md/b.html"}},
    // Only the chosen types within the chosen hours.
    {"LocalStormReportsFiltered",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       ServeLocalStormReports(Job, {{1, "1.75", "H", "HAIL", {-100, 40}},
                                    {2, "0", "T", "TORNADO", {-94, 40}},
                                    {4, "0", "T", "TORNADO", {-97, 37}}});
       return ProductTableJob::Block(3, 4,
                                     "0|hoursFilter|3\r\n4|useFilter|-1\r\n1|filterType|T,C\r\n");
     },
     {{-94, 40}},
     {{-100, 40}, {-97, 37}},
     {"/gis/data/gis/shape/4326/us/lsr_24hour.zip"}},
    {"LocalStormReportsByMagnitude",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       ServeLocalStormReports(
           Job, {{1, "0.75", "H", "HAIL", {-100, 40}}, {1, "1.75", "H", "HAIL", {-94, 40}}});
       return ProductTableJob::Block(3, 4, "4|useMagFilter|-1\r\n1|magFilter|1.00\r\n");
     },
     {{-94, 40}},
     {{-100, 40}},
     {"/gis/data/gis/shape/4326/us/lsr_24hour.zip"}},
    {"EarthquakesByMagnitude",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("usgs/earthquakes/catalogs/eqs1day-M0.txt",
                 "Src,Eqid,Version,Datetime,Lat,Lon,Magnitude,Depth,NST,Region\n"
                 "ci,15000001,1,\"Wednesday, December 16, 2026 11:30:00 UTC\",40.0000,-100.0000,"
                 "2.0,7.10,25,\"Kansas\"\n"
                 "ci,15000002,1,\"Wednesday, December 16, 2026 11:40:00 UTC\",40.0000,-94.0000,"
                 "4.0,7.10,25,\"Missouri\"\n");
       return ProductTableJob::Block(4, 6, "1|Magnitude filter|2.5\r\n");
     },
     {{-94, 40}},
     {{-100, 40}},
     {"/usgs/earthquakes/catalogs/eqs1day-M0.txt"}},
    // A second storm whose archive and advisory did not come: the first storm is drawn.
    {"ActiveSystemsWithoutTheLastArchive",
     {-88, 26, 4},
     [](ProductTableJob& Job) {
       const std::string block = ServeTropical(Job, 1);
       std::string index = ReadWhole(Job.Served("nhc/index-at.xml").string());
       const std::string second =
           "<item><title>Summary for Tropical Storm Barry (AT2/AL022013)</title>\n<nhc:Cyclone>"
           "<nhc:type>Tropical Storm</nhc:type><nhc:name>Barry</nhc:name><nhc:wallet>AT2"
           "</nhc:wallet>\n<nhc:atcf>AL022013</nhc:atcf></nhc:Cyclone></item>\n";
       Job.Serve("nhc/index-at.xml", index.insert(index.find("</channel>"), second));
       return block;
     },
     {{-88, 25}},
     {{-88, 31}, {-94, 25}},
     {"/nhc/gis/best_track/al012013_best_track.zip",
      "/nhc/gis/best_track/al022013_best_track.zip"}},
    // The storm's best track from the GIS archive and its latest position from its advisory
    // feed.
    {"ActiveSystemTrackAndAdvisory",
     {-88, 26, 4},
     [](ProductTableJob& Job) { return ServeTropical(Job, 1); },
     {{-88, 25}},
     {{-88, 31}, {-94, 25}},
     {"/nhc/gis/best_track/al012013_best_track.zip", "/nhc/nhc_at1.xml"}},
};

void PrintTo(const ProductRow& Row, std::ostream* Out) { *Out << Row.Name; }

class ProductTable : public ::testing::TestWithParam<ProductRow> {};

std::string Describe(const GeoPlace& Place, const JobPicture& Picture) {
  const auto [x, y] = Picture.PixelOf(Place);
  std::ostringstream text;
  text << Place.Lon << "," << Place.Lat << " (pixel " << x << "," << y << ")";
  return text.str();
}

// Runs the view without and with the blocks, into the pictures "bare" and Name.
void RunBareAnd(ProductTableJob& Job, const JobView& View, const std::string& Blocks,
                const std::string& Name, sqtest::JobRun& Run) {
  const sqtest::JobRun bare = Job.Run(View, "", "bare");
  Run = Job.Run(View, Blocks, Name);
  ASSERT_EQ(bare.exitCode, 0) << bare.errors;
  ASSERT_EQ(Run.exitCode, 0) << Run.errors;
}

// Runs the row's view without and with its blocks, into the pictures "bare" and "products".
void RunBareAndProducts(const ProductRow& Row, ProductTableJob& Job, sqtest::JobRun& Run) {
  RunBareAnd(Job, Row.View, Row.Serve(Job), "products", Run);
}

TEST_P(ProductTable, DrawsTheContentAtItsPlace) {
  const ProductRow& row = GetParam();
  ProductTableJob job;
  sqtest::JobRun run;
  ASSERT_NO_FATAL_FAILURE(RunBareAndProducts(row, job, run));
  EXPECT_EQ(run.errors.find("Error: Layer"), std::string::npos) << run.errors;
  const JobPicture without(job.Picture("bare"), row.View), with(job.Picture("products"), row.View);
  ASSERT_TRUE(without.Complete() && with.Complete());
  for (const GeoPlace& place : row.Drawn)
    EXPECT_GT(with.DifferenceNear(without, place, 2), 60)
        << "nothing drawn at " << Describe(place, with) << run.errors;
  // An empty place shows the map as it is without the products, or (under an image that covers
  // the view) a colour other than the content's.
  for (const GeoPlace& place : row.Empty)
    EXPECT_TRUE(with.DifferenceNear(without, place, 2) < 16 ||
                with.DifferenceBetween(with, place, row.Drawn.front()) > 60)
        << "drawn at " << Describe(place, with);
  const std::vector<std::string> asked = job.Server().requests();
  for (const std::string& path : row.Requests)
    EXPECT_TRUE(std::find(asked.begin(), asked.end(), path) != asked.end())
        << path << " not asked for";
}

// A default layer file's text with the first occurrence of From replaced by To.
std::string EditedLayerFile(const std::string& Name, const std::string& From,
                            const std::string& To) {
  std::string text = ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/" + Name);
  const std::size_t at = text.find(From);
  if (at == std::string::npos)
    throw std::runtime_error(Name + " has no " + From);
  return text.replace(at, From.size(), To);
}

// The local radar loop's frame of KICT's product Product (code Code) with a lime square at
// 102..101 W and a red one at 99..98 W (both 40..39 N), the loop's own settings LoopLayer (a
// layer file's text) and, when given, RadarLayer as the default settings of the product's
// local-radar item. Gives the largest differences from the bare map near the lime and the red
// square.
std::pair<int, int> LoopSquares(int Product, const std::string& Code, const std::string& LoopLayer,
                                const std::string& RadarLayer = "") {
  ProductTableJob job;
  if (!RadarLayer.empty())
    job.Keep("layers/W-1-" + std::to_string(Product) + ".wlayer", RadarLayer);
  ServeIctLoopFrame(job, Code,
                    "-size 600x550 xc:none -fill lime -draw 'rectangle 100,100,199,199' "
                    "-fill red -draw 'rectangle 400,100,499,199'");
  const JobView view{-100, 38.25, 4};
  const std::string blocks = "-W-9-8\r\n" + IctLoopSettings(Product) + LoopLayer + "$";
  const sqtest::JobRun bare = job.Run(view, "", "bare");
  const sqtest::JobRun run = job.Run(view, blocks, "loop");
  EXPECT_EQ(bare.exitCode, 0) << bare.errors;
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const std::vector<std::string> asked = job.Server().requests();
  EXPECT_NE(std::find(asked.begin(), asked.end(), "/" + IctLoopFrame(Code)), asked.end());
  const JobPicture without(job.Picture("bare"), view), with(job.Picture("loop"), view);
  if (!without.Complete() || !with.Complete()) {
    ADD_FAILURE() << "incomplete picture";
    return {0, 0};
  }
  return {with.DifferenceNear(without, {-101.5, 39.5}, 2),
          with.DifferenceNear(without, {-98.5, 39.5}, 2)};
}

// Echo tops have no local-radar item: the loop keeps its own display settings, whose chroma key
// on lime clears the lime square and leaves the red one.
TEST(LocalRadarLoopDisplay, EchoTopsLoopKeysItsFramesWithItsOwnSettings) {
  const auto [lime, red] = LoopSquares(
      8, "NET", EditedLayerFile("W-9-8.wlayer", "chromaKeyColor1|0", "chromaKeyColor1|65280"));
  EXPECT_LT(lime, 16);
  EXPECT_GT(red, 60);
}

// Base reflectivity lends the loop its item's display settings, here with a second chroma key
// (on lime) that the loop's own settings do not have.
TEST(LocalRadarLoopDisplay, ReflectivityLoopTakesEveryKeyOfItsRadarProduct) {
  const std::string radar =
      EditedLayerFile("W-1-0.wlayer", "chromaKeyCount|1", "chromaKeyCount|2") +
      "3|chromaKeyColor2|65280\r\n0|chromaKeyLeniency2|3\r\n0|chromaKeyNewTrans2|0\r\n";
  const auto [lime, red] =
      LoopSquares(0, "N0R", ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-9-8.wlayer"), radar);
  EXPECT_LT(lime, 16);
  EXPECT_GT(red, 60);
}

// One map file naming the radar loop, the echo tops loop and the local radar loop of echo tops
// shows all three, each at its own place.
TEST(LoopMapFile, ThreeLoopsOfOneMapFileAllShow) {
  ProductTableJob job;
  // Loop frames spanning the United States box, black (keyed out) but for their white squares.
  ServeSquareImage(job, RadarLoopFrame(), UnitedStates, "TrueColor", -106, 41);
  ServeSquareImage(job, "gis/data/gis/images/4326/USCOMP/net_0.png", UnitedStates, "TrueColor", -94,
                   35);
  ServeIctLoopFrame(job, "NET", SquareGif(600, 550, 100, 100, 100));
  const JobView view{-100, 38, 8};
  const std::string blocks = ProductTableJob::Block(9, 0, OneLoopFrame) +
                             ProductTableJob::Block(9, 7, OneLoopFrame) +
                             ProductTableJob::Block(9, 8, IctLoopSettings(8));
  sqtest::JobRun run;
  ASSERT_NO_FATAL_FAILURE(RunBareAnd(job, view, blocks, "loops", run));
  EXPECT_EQ(run.errors.find("Error: Layer"), std::string::npos) << run.errors;
  const JobPicture without(job.Picture("bare"), view), with(job.Picture("loops"), view);
  ASSERT_TRUE(without.Complete() && with.Complete());
  for (const GeoPlace& place : {GeoPlace{-106, 41}, GeoPlace{-94, 35}, GeoPlace{-101.5, 39.5}})
    EXPECT_GT(with.DifferenceNear(without, place, 1), 60)
        << "nothing drawn at " << Describe(place, with) << run.errors;
  for (const GeoPlace& place : {GeoPlace{-106, 35}, GeoPlace{-94, 41}, GeoPlace{-98.5, 37}})
    EXPECT_LT(with.DifferenceNear(without, place, 1), 16) << "drawn at " << Describe(place, with);
}

// The infrared enhancement of a map file's satellite item: the black (warm) ground of the image
// becomes transparent, and its white (cold) square stretches to 100, shown opaque as 100 + 180
// kept to 8 bits: grey 24.
TEST(SatelliteEnhancement, InfraredShowsColdTopsOpaqueAndClearsWarmGround) {
  ProductTableJob job;
  ServeSatelliteImage(job, "gis/data/gis/images/4326/sat/conus_goes_ir4km.tif", UnitedStates,
                      "Grayscale");
  const JobView view{-96, 37, 4};
  const std::string blocks = ProductTableJob::Block(0, 2, "0|filterCount|1\r\n0|filter1|1\r\n");
  sqtest::JobRun run;
  ASSERT_NO_FATAL_FAILURE(RunBareAnd(job, view, blocks, "infrared", run));
  const JobPicture without(job.Picture("bare"), view), with(job.Picture("infrared"), view);
  ASSERT_TRUE(without.Complete() && with.Complete());
  EXPECT_TRUE(with.ShowsColourNear({-99, 39}, 0, 1, {24, 24, 24}, 3));
  for (const GeoPlace& place : {GeoPlace{-93, 39}, GeoPlace{-99, 35}, GeoPlace{-90, 33}})
    EXPECT_LT(with.DifferenceNear(without, place, 2), 16) << "drawn at " << Describe(place, with);
}

std::string RowName(const ::testing::TestParamInfo<ProductRow>& Row) { return Row.param.Name; }

// A colour the picture shows near a place, Up pixels above it (each channel within 40).
struct ColourNear {
  GeoPlace Place;
  int Up;
  std::array<int, 3> Rgb;
};

struct ColouredRow {
  const char* Name;
  JobView View;
  std::function<std::string(ProductTableJob&)> Serve;
  std::vector<ColourNear> Colours;
};

void PrintTo(const ColouredRow& Row, std::ostream* Out) { *Out << Row.Name; }

// Colours of kinds, concerns and categories (Windows colour values read as red, green, blue).
const ColouredRow ColouredRows[] = {
    // Tornado reports in the tornado colour (red), hail in the hail colour (blue), wind in the
    // wind colour (white): triangles of 8 x 16 pixels whose tips are the reports' places.
    {"StormReportKinds",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("spc/climo/reports/last3hours.csv",
                 StormReportFile({-100, 40}, {-97, 40}, {-100, 37}));
       return ProductTableJob::Block(3, 1);
     },
     {{{-100, 40}, 10, {255, 0, 0}},
      {{-97, 40}, 10, {255, 255, 255}},
      {{-100, 37}, 10, {0, 0, 255}}}},
    // Severe concerns red, winter concerns teal, other concerns light blue.
    {"DiscussionConcerns",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       Job.Serve("spc/products/spcmdrss.xml", DiscussionFeed(Job, {"a.html", "b.html", "c.html"}));
       Job.Serve("spc/md/a.html", DiscussionPage("SEVERE POTENTIAL...WATCH POSSIBLE",
                                                 "40010100 40009900 39009900 39010100 40010100"));
       Job.Serve("spc/md/b.html", DiscussionPage("WINTER MIXED PRECIPITATION",
                                                 "37009600 37009400 36009400 36009600 37009600"));
       Job.Serve("spc/md/c.html",
                 DiscussionPage("HEAVY SNOW", "37010100 37009900 36009900 36010100 37010100"));
       return ProductTableJob::Block(3, 3);
     },
     {{{-101, 39.5}, 0, {255, 0, 0}},
      {{-96, 36.5}, 0, {0, 128, 128}},
      {{-101, 36.5}, 0, {173, 216, 230}}}},
    // A report of a type without an icon is the plain marker in yellow.
    {"LocalStormReportOfAnUnknownType",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       ServeLocalStormReports(Job, {{1, "0", "Q", "ODD", {-100, 40}}});
       return ProductTableJob::Block(3, 4);
     },
     {{{-100, 40}, 0, {204, 204, 0}}}},
    // River gauges by flood category: moderate red, action yellow, no observation pale pink.
    {"RiverGaugeCategories",
     {-97, 38, 4},
     [](ProductTableJob& Job) {
       ZipPointShapefile(Job, "water/ahps/shapefiles/national_shapefile_obs.zip",
                         "national_shapefile_obs",
                         "GaugeLID,Status,Location,Latitude,Longitude,Waterbody,State,Observed,"
                         "ObsTime,Units,Action,Flood",
                         {"A1,moderate,Here,40.0,-100.0,River,KS,12.40,x,ft,10.0,12.0,"
                          "\"POINT (-100 40)\"",
                          "A2,action,Here,40.0,-94.0,River,KS,10.40,x,ft,10.0,12.0,"
                          "\"POINT (-94 40)\"",
                          "A3,moderate,Here,36.0,-97.0,River,KS,-999.00,x,ft,10.0,12.0,"
                          "\"POINT (-97 36)\""});
       return ProductTableJob::Block(4, 0);
     },
     {{{-100, 40}, 0, {255, 0, 0}},
      {{-94, 40}, 0, {255, 255, 0}},
      {{-97, 36}, 0, {226, 226, 254}}}},
};

// Shaded wind radii (opaque here) of the wind history, the current radii and the forecast
// radii: each square ring of the fixtures (its first corner repeated at its end) filled in its
// band's colour, the inner rings over the outer ones: 34 knots yellow between 2 and 1.2 degrees
// from the centre, 50 knots red between 1.2 and 0.6 degrees.
ColouredRow ShadedRadiiRow(const char* Name, int Item) {
  return {Name,
          {-88, 25, 4},
          [Item](ProductTableJob& Job) {
            ServeTropical(Job, Item);
            return ProductTableJob::Block(6, Item, "0|Shade Alpha|255\r\n");
          },
          {{{-89.6, 25}, 0, {255, 255, 0}}, {{-88.9, 25}, 0, {255, 0, 0}}}};
}

const ColouredRow TropicalColouredRows[] = {ShadedRadiiRow("WindHistoryShades", 3),
                                            ShadedRadiiRow("WindRadiiShades", 4),
                                            ShadedRadiiRow("ForecastRadiiShades", 10)};

// A marker of the user's list ("markers.dat": its place as column and negated row, its name as a
// short string) shows in a job's picture as a red mark at its place with its name in yellow to
// its right; the map without the list shows neither.
TEST(MapOverlaysInAJob, MarkerShowsItsRedMarkAndItsNameInYellow) {
  const JobView view{-97, 38, 2};
  const GeoPlace place{-98, 38};
  const sq::TWorldFile world = sq::BuiltInWorldFile();
  sq::SetActiveWorldFile(&world, sq::BuiltInWorldImageWidth, sq::BuiltInWorldImageHeight);
  const sq::TMapPoint at = sq::GeoToMap(place.Lon, place.Lat);
  sq::SetActiveWorldFile(nullptr, 0, 0);
  std::string record(80, '\0');
  const double position[3] = {at.X, -at.Y, 0};
  std::memcpy(record.data(), position, sizeof position);
  const std::string name = "MMMMMMMM";
  record[24] = char(name.size());
  record.replace(25, name.size(), name);
  ProductTableJob job;
  const sqtest::JobRun bare = job.Run(view, "", "bare");
  job.Keep("markers.dat", record);
  const sqtest::JobRun run = job.Run(view, "", "marker");
  ASSERT_EQ(bare.exitCode, 0) << bare.errors;
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const JobPicture without(job.Picture("bare"), view), with(job.Picture("marker"), view);
  ASSERT_TRUE(without.Complete() && with.Complete());
  const std::array<int, 3> red{255, 0, 0}, yellow{255, 255, 0};
  EXPECT_TRUE(with.ShowsColourNear(place, 0, 2, red, 60));
  EXPECT_FALSE(without.ShowsColourNear(place, 0, 2, red, 60));
  // The name's letters lie 5 pixels and more to the right of the mark, about level with it.
  bool named = false;
  for (double east = 0.2; east < 1.2; east += 0.1)
    named = named || with.ShowsColourNear({place.Lon + east, place.Lat}, 0, 3, yellow, 60);
  EXPECT_TRUE(named);
}

class ColouredProductTable : public ::testing::TestWithParam<ColouredRow> {};

TEST_P(ColouredProductTable, DrawsTheContentInItsColours) {
  const ColouredRow& row = GetParam();
  ProductTableJob job;
  const sqtest::JobRun run = job.Run(row.View, row.Serve(job), "products");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const JobPicture picture(job.Picture("products"), row.View);
  ASSERT_TRUE(picture.Complete());
  for (const ColourNear& colour : row.Colours)
    EXPECT_TRUE(picture.ShowsColourNear(colour.Place, colour.Up, 2, colour.Rgb, 40))
        << "no " << colour.Rgb[0] << "," << colour.Rgb[1] << "," << colour.Rgb[2] << " near "
        << Describe(colour.Place, picture) << " raised " << colour.Up;
}

INSTANTIATE_TEST_SUITE_P(Severe, ColouredProductTable, ::testing::ValuesIn(ColouredRows),
                         [](const ::testing::TestParamInfo<ColouredRow>& Row) {
                           return std::string(Row.param.Name);
                         });
INSTANTIATE_TEST_SUITE_P(Tropical, ColouredProductTable, ::testing::ValuesIn(TropicalColouredRows),
                         [](const ::testing::TestParamInfo<ColouredRow>& Row) {
                           return std::string(Row.param.Name);
                         });

#include "product_table_grid_rows.h"
INSTANTIATE_TEST_SUITE_P(Marine, ProductTable, ::testing::ValuesIn(MarineRows), RowName);
INSTANTIATE_TEST_SUITE_P(Models, ProductTable, ::testing::ValuesIn(ModelRows), RowName);

INSTANTIATE_TEST_SUITE_P(Basic, ProductTable, ::testing::ValuesIn(BasicRows), RowName);
INSTANTIATE_TEST_SUITE_P(LocalRadar, ProductTable, ::testing::ValuesIn(LocalRadarRows), RowName);
INSTANTIATE_TEST_SUITE_P(Warnings, ProductTable, ::testing::ValuesIn(WarningRows), RowName);
INSTANTIATE_TEST_SUITE_P(Severe, ProductTable, ::testing::ValuesIn(SevereRows), RowName);
INSTANTIATE_TEST_SUITE_P(SevereSettings, ProductTable, ::testing::ValuesIn(SevereSettingRows),
                         RowName);
INSTANTIATE_TEST_SUITE_P(Miscellaneous, ProductTable, ::testing::ValuesIn(MiscellaneousRows),
                         RowName);
INSTANTIATE_TEST_SUITE_P(Tropical, ProductTable, ::testing::ValuesIn(TropicalRows), RowName);
INSTANTIATE_TEST_SUITE_P(Satellite, ProductTable, ::testing::ValuesIn(SatelliteRows), RowName);
INSTANTIATE_TEST_SUITE_P(Loops, ProductTable, ::testing::ValuesIn(LoopRows), RowName);
INSTANTIATE_TEST_SUITE_P(Observations, ProductTable, ::testing::ValuesIn(ObservationRows), RowName);

// With its land filter on, the sea-surface layer leaves the land as the map shows it and covers
// the sea.
TEST(ProductTableLandFilter, SeaSurfaceTemperatureClearsTheLandOnly) {
  const ProductRow row = SeaSurfaceTemperatureLandFilterRow();
  ProductTableJob job;
  sqtest::JobRun run;
  ASSERT_NO_FATAL_FAILURE(RunBareAndProducts(row, job, run));
  const JobPicture without(job.Picture("bare"), row.View), with(job.Picture("products"), row.View);
  ASSERT_TRUE(without.Complete() && with.Complete());
  for (const GeoPlace& place : row.Drawn)
    EXPECT_GT(with.DifferenceNear(without, place, 2), 60)
        << "sea not drawn at " << Describe(place, with);
  for (const GeoPlace& place : row.Empty)
    EXPECT_LT(with.DifferenceNear(without, place, 2), 16)
        << "land drawn at " << Describe(place, with);
}

}  // namespace
