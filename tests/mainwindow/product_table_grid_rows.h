#pragma once
// The product table's rows of the grid products: the marine grids and the sea-ice picture
// (category 5) and the model grids (categories 10 and 11). Each GRIB2 file is written by ecCodes,
// from its bundled sample or on the grid of the model's installed template, in the order the
// service stores it and in the other orders a file may use (rows from the south, longitudes
// from -180°); a patch of high values lies on a low field, and the picture must show it there
// and not where turned-over rows or mirrored columns would put it.
// Included by product_table_test.cpp inside its namespace, after its row type: it includes
// nothing itself (product_table.h brings the GRIB2 samples and the dates).

// A patch of the grid rows: the rectangle of points that hold the high value.
struct GridPatch {
  double South, North, West, East;
  GeoPlace Middle() const { return {(West + East) / 2, (South + North) / 2}; }
  // Where the category shows the patch on a grid of Spacing degrees: a fill (10) all over it,
  // contours (11) along its edge, halfway to the next point west.
  GeoPlace Shown(int Category, double Spacing) const {
    return Category == 11 ? GeoPlace{West - Spacing / 2, (South + North) / 2} : Middle();
  }
};

// Mid-Atlantic, seen with its mirror images in one view of the tropics around 0° east; the view
// lies a little south, so that the southern images stay above the logo in the picture's corner.
constexpr GridPatch kGridPatch{12.5, 27.5, -40, -20};
const JobView kGlobalView{0, -10, 18};

// Where rows turned over, columns mirrored or both would put a place on a layer whose
// rectangle has its middle at Centre.
std::vector<GeoPlace> WrongPlaces(const GeoPlace& Place, const GeoPlace& Centre = {0, 0}) {
  const double lat = 2 * Centre.Lat - Place.Lat, lon = 2 * Centre.Lon - Place.Lon;
  return {{Place.Lon, lat}, {lon, Place.Lat}, {lon, lat}};
}

double InPatch(const GridPatch& Patch, double Latitude, double Longitude, double Low, double High) {
  const double longitude = std::remainder(Longitude, 360);
  return Latitude >= Patch.South && Latitude <= Patch.North && longitude >= Patch.West &&
                 longitude <= Patch.East
             ? High
             : Low;
}

// A global grid of Spacing degrees: Low everywhere but High inside the patch, rows from
// FirstLatitude to LastLatitude, points eastwards from FirstLongitude (0, or 180 for -180).
struct GridFile {
  double Low, High;
  double FirstLatitude, LastLatitude, FirstLongitude = 0, Spacing = 2.5;
};

std::string PatchGrib(const GridFile& File) {
  const double spacing = File.Spacing;
  sqtest::GribSample sample;
  sample.Nx = long(std::lround(360 / spacing));
  sample.Ny = long(std::lround(std::abs(File.FirstLatitude - File.LastLatitude) / spacing)) + 1;
  sample.FirstLatitude = File.FirstLatitude;
  sample.LastLatitude = File.LastLatitude;
  sample.FirstLongitude = File.FirstLongitude;
  sample.LastLongitude = std::fmod(File.FirstLongitude + 360 - spacing, 360);
  const double rowStep = File.FirstLatitude > File.LastLatitude ? -spacing : spacing;
  for (long row = 0; row < sample.Ny; ++row)
    for (long column = 0; column < sample.Nx; ++column)
      sample.Values.push_back(InPatch(kGridPatch, File.FirstLatitude + rowStep * double(row),
                                      File.FirstLongitude + spacing * double(column), File.Low,
                                      File.High));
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
          WrongPlaces(kGridPatch.Middle()),
          {}};
}

// The analysis as the service writes it: half-degree cells, rows from 89.75° north, points from
// 0.25° east. Seen closely at the patch's western edge: the warm cells begin at the edge, not a
// column east or west of it (the places keep clear of the blend between neighbouring texels of
// the texture, which is resampled to 1024 columns).
ProductRow SeaSurfaceTemperatureEdgeRow() {
  ProductRow row = SeaSurfaceTemperatureRow("SeaSurfaceTemperatureHalfDegreeEdge",
                                            {270, 310, 89.75, -89.75, 0.25, 0.5});
  const double lat = kGridPatch.Middle().Lat;
  row.View = {kGridPatch.West, lat, 1};
  row.Drawn = {{kGridPatch.West + 0.1, lat}};
  row.Empty = {{kGridPatch.West - 0.4, lat}};
  return row;
}

// The half-degree analysis warm everywhere, with the layer's land filter on: the Gulf of Mexico
// is drawn, Oklahoma shows the map (a mask read upside down and mirrored would clear the
// southern Indian Ocean instead and leave Oklahoma painted).
ProductRow SeaSurfaceTemperatureLandFilterRow() {
  ProductRow row = SeaSurfaceTemperatureRow("SeaSurfaceTemperatureLandFilter",
                                            {300, 300, 89.75, -89.75, 0.25, 0.5});
  const auto serve = row.Serve;
  row.Serve = [serve](ProductTableJob& Job) {
    const std::string block = serve(Job);
    return "-W-5-0\r\n0|filterCount|1\r\n0|filter1|3\r\n" + block.substr(block.find('\n') + 1);
  };
  row.View = {-93, 29, 4};
  row.Drawn = {{-92, 27.5}};
  row.Empty = {{-97.5, 35.5}};
  return row;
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
          WrongPlaces(kGridPatch.Middle()),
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
    SeaSurfaceTemperatureEdgeRow(),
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
     WrongPlaces(kGridPatch.Middle()),
     {"/polar/seaice/hires/global5min.gif"}},
};

// The GFS production folder lists the runs of the last days, each run's folder its hour-0 file;
// the field comes from the filter script of the forecast hours up to 64.
void ServeGfsRuns(ProductTableJob& Job, const std::string& Field) {
  using namespace std::chrono;
  const auto now = floor<hours>(system_clock::now());
  const auto today = floor<days>(now);
  const auto newest = today + hours((now - today).count() / 6 * 6);
  std::string runs;
  for (int back = 0; back <= 96; back += 6) {
    const auto run = newest - hours(back);
    const year_month_day date{floor<days>(run)};
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02u%02u%02d", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(duration_cast<hours>(run - floor<days>(run)).count()));
    runs += "gfs." + std::string(stamp) + "/\n";
    std::string files;
    for (const char* hour : {"00", "06", "12", "18"})
      files += std::string("gfs.t") + hour + "z.mastergrb2f00\n";
    Job.Serve("nomads/pub/data/nccf/com/gfs/prod/gfs." + std::string(stamp) + "/master/index.html",
              files);
  }
  Job.Serve("ftpprd/pub/data/nccf/com/gfs/prod/index.html", runs);
  Job.Serve("nomads/cgi-bin/filter_gfs_hd.pl", Field);
}

// The GFS field over the central United States: a 1-degree grid of 45..30 N, 110..85 W, rows
// from the north as the filter service sends them (or from the south), 250 K with a 300 K patch.
constexpr GridPatch kGfsPatch{40, 44, -108, -102};

std::string GfsField(bool RowsFromNorth) {
  sqtest::GribSample sample;
  sample.Nx = 26;
  sample.Ny = 16;
  sample.FirstLatitude = RowsFromNorth ? 45 : 30;
  sample.LastLatitude = RowsFromNorth ? 30 : 45;
  sample.FirstLongitude = 250;
  sample.LastLongitude = 275;
  for (long row = 0; row < sample.Ny; ++row)
    for (long column = 0; column < sample.Nx; ++column)
      sample.Values.push_back(InPatch(kGfsPatch,
                                      sample.FirstLatitude + (RowsFromNorth ? -1 : 1) * double(row),
                                      sample.FirstLongitude + double(column), 250, 300));
  return sqtest::EncodeGribMessage(sample);
}

ProductRow GfsRow(const char* Name, int Category, bool RowsFromNorth) {
  const GeoPlace shown = kGfsPatch.Shown(Category, 1);
  return {Name,
          {-97.5, 36, 5},
          [=](ProductTableJob& Job) {
            ServeGfsRuns(Job, GfsField(RowsFromNorth));
            return ProductTableJob::Block(Category, 1);
          },
          {shown},
          WrongPlaces(shown, {-97.5, 37.5}),
          {}};
}

// The GFS field of the whole globe ("regionIdx" 19): the filter service sends the grid from
// 180° eastwards round the globe, here on 2.5-degree cells from 180° or on half-degree cells from
// the cell west of it (179.5°), rows from the North Pole; the patch lies west of 0°, its mirror
// images east of it or south of the equator.
ProductRow GfsGlobeRow(const char* Name, double FirstLongitude, double Spacing) {
  return {Name,
          kGlobalView,
          [=](ProductTableJob& Job) {
            ServeGfsRuns(Job, PatchGrib({250, 300, 90, -90, FirstLongitude, Spacing}));
            return ProductTableJob::Block(10, 1, "0|regionIdx|19\r\n");
          },
          {kGridPatch.Middle()},
          WrongPlaces(kGridPatch.Middle()),
          {}};
}

// The NAM and RAP fields on each model's own Lambert conformal grid (the installed template),
// 250 K with a 300 K patch over the Plains; the layer covers the model's fixed rectangle.
constexpr GridPatch kLambertPatch{37, 43, -104, -96};

// Spacing: the grid's spacing in degrees of longitude over the patch.
ProductRow LambertModelRow(const char* Name, int Category, int Item, const char* Model,
                           const char* Script, double Spacing, const GeoPlace& Centre) {
  const GeoPlace shown = kLambertPatch.Shown(Category, Spacing);
  return {Name,
          {-91.5, 31, 6},
          [=](ProductTableJob& Job) {
            Job.Serve(
                std::string("nomads/cgi-bin/") + Script,
                sqtest::EncodeOnGridOf(
                    std::string(SQ_PROGRAM_DIR) + "/data/model_indices/" + Model + "/grid.bin",
                    [](double Latitude, double Longitude) {
                      return InPatch(kLambertPatch, Latitude, Longitude, 250, 300);
                    }));
            return ProductTableJob::Block(Category, Item);
          },
          {shown},
          WrongPlaces(shown, Centre),
          {}};
}

// The NDFD temperature of the Central Plains sector on its own 2.5 km Lambert grid (a window of
// the national grid), 250 K with a 300 K patch in the sector's north-west.
constexpr GridPatch kNdfdPatch{40.5, 42.5, -104, -100.5};

ProductRow NdfdRow(const char* Name, int Category) {
  const GeoPlace shown = kNdfdPatch.Shown(Category, 0.03);
  return {Name,
          {-98.8, 38, 3},
          [=](ProductTableJob& Job) {
            sqtest::GribSample sample;
            sample.Lambert = true;
            sample.Nx = 445;
            sample.Ny = 373;
            sample.LambertLatitude = 34.698849;
            sample.LambertLongitude = 255.027641;
            sample.LambertSpacing = 2.539703;
            sample.EarthRadius = 6371200;
            Job.Serve("tgftp/SL.us008001/ST.opnl/DF.gr2/DC.ndfd/AR.crplains/VP.001-003/ds.temp.bin",
                      sqtest::EncodeOnGrid(
                          sqtest::NewSampleHandle(sample), [](double Latitude, double Longitude) {
                            return InPatch(kNdfdPatch, Latitude, Longitude, 250, 300);
                          }));
            std::string block = ProductTableJob::Block(Category, 0);
            block.replace(block.find("0|regionIdx|0"), 13, "0|regionIdx|8");
            return block;
          },
          {shown},
          WrongPlaces(shown, {-98.798, 38.952}),
          {"/tgftp/SL.us008001/ST.opnl/DF.gr2/DC.ndfd/AR.crplains/VP.001-003/ds.temp.bin"}};
}

constexpr GeoPlace kNamCentre{-91.437, 34.759}, kRapCentre{-91.758, 35.881};

// Categories 10 and 11: model data fills and contours.
const ProductRow ModelRows[] = {
    NdfdRow("NdfdField", 10),
    GfsRow("GfsField", 10, true),
    GfsRow("GfsFieldRowsFromSouth", 10, false),
    GfsGlobeRow("GfsGlobeFrom180", 180, 2.5),
    GfsGlobeRow("GfsGlobeFrom179Point5", 179.5, 0.5),
    LambertModelRow("NamField", 10, 2, "nam", "filter_nam.pl", 0.13, kNamCentre),
    LambertModelRow("RapField", 10, 3, "rap", "filter_rap.pl", 0.22, kRapCentre),
    NdfdRow("NdfdContours", 11),
    GfsRow("GfsContours", 11, true),
    LambertModelRow("NamContours", 11, 2, "nam", "filter_nam.pl", 0.13, kNamCentre),
    LambertModelRow("RapContours", 11, 3, "rap", "filter_rap.pl", 0.22, kRapCentre),
};
