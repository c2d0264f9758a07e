// Every catalogue item that draws on the map, loaded as a user's map file loads it: a fixture in
// the service's own format (made with the format's own tools) holds its content at a known place,
// a headless "-makegraphic" job draws the map, and the picture must show the content there and
// nothing where a flipped, mirrored or shifted grid would put it. Rows that name several items
// of one kind check that every one of them is asked for and drawn.

#include "foundations/map_data.h"
#include "product_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sqtest::GeoPlace;
using sqtest::JobPicture;
using sqtest::MapView;
using sqtest::ProductTableJob;

struct ProductRow {
  const char* Name;
  MapView View;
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

// A GeoTIFF of the basic satellite images, spanning 126..66 W, 50..24 N at 0.1 degree a pixel,
// black but for a white square at 100..98 W, 40..38 N.
std::string ServeBasicSatellite(ProductTableJob& Job, const char* Name, int Item) {
  Job.Make(
      "mkdir -p gis/data/gis/images/4326/sat && convert -size 600x260 xc:black -fill white "
      "-draw 'rectangle 260,100,279,119' -type Grayscale gis/data/gis/images/4326/sat/" +
      std::string(Name));
  return ProductTableJob::Block(0, Item);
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
    {"VisibleSatellite",
     {-97, 38, 4},
     [](ProductTableJob& Job) { return ServeBasicSatellite(Job, "conus_goes_vis4km.tif", 1); },
     {{-99, 39}},
     {{-93, 39}, {-99, 35}},
     {"/gis/data/gis/images/4326/sat/conus_goes_vis4km.tif"}},
};

// Category 1: local radars.
const ProductRow LocalRadarRows[] = {
    LocalRadarRow("CompositeReflectivity", 1, "NCR", "KICT"),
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
};

void PrintTo(const ProductRow& Row, std::ostream* Out) { *Out << Row.Name; }

class ProductTable : public ::testing::TestWithParam<ProductRow> {};

std::string Describe(const GeoPlace& Place, const JobPicture& Picture) {
  const auto [x, y] = Picture.PixelOf(Place);
  std::ostringstream text;
  text << Place.Lon << "," << Place.Lat << " (pixel " << x << "," << y << ")";
  return text.str();
}

TEST_P(ProductTable, DrawsTheContentAtItsPlace) {
  const ProductRow& row = GetParam();
  ProductTableJob job;
  const std::string blocks = row.Serve(job);
  const sqtest::JobRun bare = job.Run(row.View, "", "bare");
  const sqtest::JobRun run = job.Run(row.View, blocks, "products");
  ASSERT_EQ(bare.exitCode, 0) << bare.errors;
  ASSERT_EQ(run.exitCode, 0) << run.errors;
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

std::string RowName(const ::testing::TestParamInfo<ProductRow>& Row) { return Row.param.Name; }

#include "product_table_grid_rows.h"
INSTANTIATE_TEST_SUITE_P(Marine, ProductTable, ::testing::ValuesIn(MarineRows), RowName);
INSTANTIATE_TEST_SUITE_P(Models, ProductTable, ::testing::ValuesIn(ModelRows), RowName);

INSTANTIATE_TEST_SUITE_P(Basic, ProductTable, ::testing::ValuesIn(BasicRows), RowName);
INSTANTIATE_TEST_SUITE_P(LocalRadar, ProductTable, ::testing::ValuesIn(LocalRadarRows), RowName);
INSTANTIATE_TEST_SUITE_P(Severe, ProductTable, ::testing::ValuesIn(SevereRows), RowName);

}  // namespace
