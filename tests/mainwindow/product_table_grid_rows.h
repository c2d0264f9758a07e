#pragma once
// The product table's rows of the grid products: the marine grids and the sea-ice picture
// (category 5). Each GRIB2 file is written by ecCodes from its bundled sample, in the order the
// service stores it and in the other orders a file may use (rows from the south, longitudes
// from -180°); a patch of high values lies on a low field over the Atlantic, and the picture
// must show it there and not where turned-over rows or mirrored columns would put it.
// Included by product_table_test.cpp inside its namespace, after its row type: it includes
// nothing itself (product_table.h brings the GRIB2 samples and the dates).

// A patch of the grid rows: the rectangle of points that hold the high value.
struct GridPatch {
  double South, North, West, East;
  GeoPlace Middle() const { return {(West + East) / 2, (South + North) / 2}; }
};

// Mid-Atlantic, seen with its mirror images in one view of the tropics around 0° east; the view
// lies a little south, so that the southern images stay above the logo in the picture's corner.
constexpr GridPatch kGridPatch{12.5, 27.5, -40, -20};
const MapView kGlobalView{0, -10, 18};

// Where turned-over rows, mirrored columns or both would put the patch.
std::vector<GeoPlace> WrongPlaces(const GridPatch& Patch) {
  const GeoPlace middle = Patch.Middle();
  return {{middle.Lon, -middle.Lat}, {-middle.Lon, middle.Lat}, {-middle.Lon, -middle.Lat}};
}

// A global grid of 2.5 degrees: Low everywhere but High inside the patch, rows from
// FirstLatitude to LastLatitude, points eastwards from FirstLongitude (0, or 180 for -180).
struct GridFile {
  double Low, High;
  double FirstLatitude, LastLatitude, FirstLongitude = 0;
};

std::string PatchGrib(const GridFile& File) {
  constexpr double spacing = 2.5;
  sqtest::GribSample sample;
  sample.Nx = long(std::lround(360 / spacing));
  sample.Ny = long(std::lround(std::abs(File.FirstLatitude - File.LastLatitude) / spacing)) + 1;
  sample.FirstLatitude = File.FirstLatitude;
  sample.LastLatitude = File.LastLatitude;
  sample.FirstLongitude = File.FirstLongitude;
  sample.LastLongitude = std::fmod(File.FirstLongitude + 360 - spacing, 360);
  const double rowStep = File.FirstLatitude > File.LastLatitude ? -spacing : spacing;
  for (long row = 0; row < sample.Ny; ++row) {
    const double latitude = File.FirstLatitude + rowStep * double(row);
    for (long column = 0; column < sample.Nx; ++column) {
      const double longitude = std::remainder(File.FirstLongitude + spacing * double(column), 360);
      const bool inside = latitude >= kGridPatch.South && latitude <= kGridPatch.North &&
                          longitude >= kGridPatch.West && longitude <= kGridPatch.East;
      sample.Values.push_back(inside ? File.High : File.Low);
    }
  }
  return sqtest::EncodeGribMessage(sample);
}

// The analysis covers the globe from the north; the wave model stops at 77.5° south.
constexpr double kSstNorth = 88.75, kSstSouth = -88.75, kWaveNorth = 90, kWaveSouth = -77.5;

// The sea-surface temperature is asked for in yesterday's folder (local date): the file is in
// the folders of the days around it, so that a job across midnight finds it too.
ProductRow SeaSurfaceTemperatureRow(const char* Name, const GridFile& File) {
  return {Name,
          kGlobalView,
          [=](ProductTableJob& Job) {
            const std::string grib = PatchGrib(File);
            for (int back = 0; back <= 2; ++back)
              Job.Serve("ftpprd/pub/data/nccf/com/gfs/prod/sst." +
                            QDate::currentDate().addDays(-back).toString("yyyyMMdd").toStdString() +
                            "/rtgssthr_grb_0.5.grib2",
                        grib);
            return ProductTableJob::Block(5, 0);
          },
          {kGridPatch.Middle()},
          WrongPlaces(kGridPatch),
          {}};
}

// A wave model grid, item 1..4, from its element file.
ProductRow WaveRow(const char* Name, int Item, const char* Element, const GridFile& File) {
  const std::string path = "polar/pub/waves/develop/multi_1.latest_run/multi_1.glo_30mext." +
                           std::string(Element) + ".grb2";
  return {Name,
          kGlobalView,
          [=](ProductTableJob& Job) {
            Job.Serve(path, PatchGrib(File));
            return ProductTableJob::Block(5, Item);
          },
          {kGridPatch.Middle()},
          WrongPlaces(kGridPatch),
          {"/" + path}};
}

// Category 5: marine grids (values in kelvin, metres, seconds and metres per second) and the
// sea-ice picture of 5-minute pixels from 0° eastwards and from the North Pole down.
const ProductRow MarineRows[] = {
    SeaSurfaceTemperatureRow("SeaSurfaceTemperature", {270, 310, kSstNorth, kSstSouth}),
    SeaSurfaceTemperatureRow("SeaSurfaceTemperatureRowsFromSouth",
                             {270, 310, kSstSouth, kSstNorth}),
    SeaSurfaceTemperatureRow("SeaSurfaceTemperatureFromMinus180",
                             {270, 310, kSstNorth, kSstSouth, 180}),
    WaveRow("WaveHeight", 1, "HTSGW", {1, 8, kWaveNorth, kWaveSouth}),
    WaveRow("WaveHeightRowsFromSouth", 1, "HTSGW", {1, 8, kWaveSouth, kWaveNorth}),
    WaveRow("MeanWavePeriod", 2, "WVPER", {2, 6, kWaveNorth, kWaveSouth}),
    WaveRow("PeakWavePeriod", 3, "PERPW", {2, 6, kWaveNorth, kWaveSouth}),
    WaveRow("OceanWinds", 4, "WIND", {2, 30, kWaveNorth, kWaveSouth}),
    {"SeaIce",
     kGlobalView,
     [](ProductTableJob& Job) {
       // 12 pixels a degree: the patch's columns from 320° east, its rows from 27.5° north.
       Job.Make(
           "mkdir -p polar/seaice/hires && convert -size 4320x2160 xc:black -fill "
           "'rgb(180,180,180)' -draw 'rectangle 3840,750 4080,930' "
           "polar/seaice/hires/global5min.gif");
       return ProductTableJob::Block(5, 5);
     },
     {kGridPatch.Middle()},
     WrongPlaces(kGridPatch),
     {"/polar/seaice/hires/global5min.gif"}},
};
