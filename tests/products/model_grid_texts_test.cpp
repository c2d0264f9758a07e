// The text side of the forecast grids: the model service requests, the runs, the area texts,
// the NDFD sectors and palettes, and the decoder's metadata.

#include <gtest/gtest.h>

#include "products/feed_times.h"
#include "products/marine_products.h"
#include "products/model_grid_texts.h"

namespace {

using namespace std::chrono;
using sq::TGridModel;

// Compares the results of the text functions for the forecast grids with literal strings, times
// and numbers. Utc builds the fixed UTC times that go in as the current time or the model run and
// come out as the expected run. The request paths run as one parameterised test over RequestCase
// rows, while the other tests call their function directly. Nothing is downloaded and no state is
// shared between tests, so they can run in any order.
sq::TRunTime Utc(int Year, unsigned Month, unsigned Day, int Hour, int Minute = 0) {
  return sys_days(year(Year) / month(Month) / day(Day)) + hours(Hour) + minutes(Minute);
}

// The forecast hour goes in twice, as the text that ends up in the file name and as an index. The
// two Gfs rows, with index 2 and index 65, expect different filter scripts, file names and
// folders.
struct RequestCase {
  const char* name;
  TGridModel model;
  const char* hour;
  int hourIndex;
  const char* level;
  const char* variable;
  const char* area;
  const char* expected;
};

class ModelRequestTest : public testing::TestWithParam<RequestCase> {};

// The run is fixed at 2026-03-01 06 UTC, which gives t06z in the file names. The Gfs folders carry
// the hour as well (2026030106), while those of Nam and Rap stop at the day (20260301).
TEST_P(ModelRequestTest, PathOfTheModelServiceFilter) {
  const RequestCase& c = GetParam();
  EXPECT_EQ(sq::ModelRequestPath(c.model, c.hour, c.hourIndex, c.level, c.variable, c.area,
                                 Utc(2026, 3, 1, 6)),
            c.expected);
}

// Spaces in levels and variables become underscores, so "MSL P" gives var_MSL_P. The Nam row
// expects the parentheses of its level as %5C%28 and %5C%29, while those of the variable GUST(x)
// stay as they are. Its area text "ignored" must not show up, because Nam and Rap expect a fixed
// box. The row names become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Models, ModelRequestTest,
    testing::Values(
        RequestCase{"GfsMasterFile", TGridModel::Gfs, "06", 2, "2 m above ground", "TMP",
                    "&subregion=&leftlon=-180&rightlon=180&toplat=90&bottomlat=-90",
                    "/cgi-bin/filter_gfs_hd.pl?file=gfs.t06z.mastergrb2f06&lev_2_m_above_ground=on"
                    "&var_TMP=on&subregion=&leftlon=-180&rightlon=180&toplat=90&bottomlat=-90"
                    "&dir=%2Fgfs.2026030106%2Fmaster"},
        RequestCase{"GfsLongRange", TGridModel::Gfs, "252", 65, "surface", "GUST(x)", "",
                    "/cgi-bin/filter_gfs.pl?file=gfs.t06z.pgrbf252.grib2&lev_surface=on"
                    "&var_GUST(x)=on&dir=%2Fgfs.2026030106"},
        RequestCase{"Nam", TGridModel::Nam, "03", 3,
                    "entire atmosphere (considered as a single layer)", "CAPE", "ignored",
                    "/cgi-bin/filter_nam.pl?file=nam.t06z.awphys03.grb2.tm00"
                    "&lev_entire_atmosphere_%5C%28considered_as_a_single_layer%5C%29=on&var_CAPE=on"
                    "&leftlon=0&rightlon=360&toplat=90&bottomlat=-90&dir=%2Fnam.20260301"},
        RequestCase{
            "Rap", TGridModel::Rap, "12", 12, "mean sea level", "MSL P", "",
            "/cgi-bin/filter_rap.pl?file=rap.t06z.awp252pgrbf12.grib2&lev_mean_sea_level=on"
            "&var_MSL_P=on&leftlon=0&rightlon=360&toplat=90&bottomlat=-90&dir=%2Frap.20260301"}),
    [](const auto& test) { return std::string(test.param.name); });

// The switch to a new run lies between 2 h 50 min and 2 h 52 min after the synoptic hour: at 14:50
// the 12 UTC run is still too young and 06 UTC is taken. At 01:00 the 00 UTC run is one hour old,
// so the answer falls back over the month's end to 18 UTC on 28 February.
TEST(ModelRunTest, NamTakesTheSynopticHourOnceItIsOldEnough) {
  EXPECT_EQ(sq::NamRunTime(Utc(2026, 3, 1, 14, 52)), Utc(2026, 3, 1, 12));
  EXPECT_EQ(sq::NamRunTime(Utc(2026, 3, 1, 14, 50)), Utc(2026, 3, 1, 6));
  EXPECT_EQ(sq::NamRunTime(Utc(2026, 3, 1, 1, 0)), Utc(2026, 2, 28, 18));
}

TEST(ModelRunTest, RapIsTwoHoursBackWithItsMinutes) {
  EXPECT_EQ(sq::RapRunTime(Utc(2026, 3, 1, 1, 17)), Utc(2026, 2, 28, 23, 17));
}

// The rejected texts are too short, nine digits long, on 30 February, at hour 24, partly letters,
// and empty. They give an empty optional rather than a nearby time.
TEST(ModelRunTest, RunSettingIsTenDigitsOfARealHour) {
  EXPECT_EQ(sq::ParseModelRun("2026030118"), Utc(2026, 3, 1, 18));
  for (const char* bad : {"0", "202603011", "2026023012", "2026030124", "20260301xx", ""})
    EXPECT_FALSE(sq::ParseModelRun(bad).has_value()) << bad;
}

TEST(GfsAreaTest, CustomAreaOrdersTheCornersAndKeepsTheTexts) {
  EXPECT_EQ(sq::GfsAreaPart(true, "-80.5", "30", "-100", "45.25", 0),
            "&subregion=&leftlon=-100&rightlon=-80.5&toplat=45.25&bottomlat=30");
}

// One missing text, characters after a number, or a number too large for a double (1e999) throws
// instead of giving a partial area.
TEST(GfsAreaTest, AreaTextsMustBeNumbersAndBothCornersGiven) {
  for (const auto& corners :
       std::vector<std::array<const char*, 4>>{{"-80", "30", "-100", ""},
                                               {"-80;rm", "30", "-100", "45"},
                                               {"1e999", "30", "-100", "45"},
                                               {"-80", "30&x=1", "-100", "45"}})
    EXPECT_THROW(sq::GfsAreaPart(true, corners[0], corners[1], corners[2], corners[3], 0),
                 sq::EConvertError);
}

TEST(GfsAreaTest, RegionsAreTheNdfdSectorsOrTheGlobe) {
  // Index 19 means the whole globe here, although the sector table has a code of its own at that
  // index.
  EXPECT_EQ(sq::GfsAreaPart(false, "", "", "", "", 19),
            "&subregion=&leftlon=-180&rightlon=180&toplat=90&bottomlat=-90");
  EXPECT_EQ(sq::GfsAreaPart(false, "", "", "", "", 18),
            "&subregion=&leftlon=-161.625&rightlon=-153.969&toplat=23.082&bottomlat=18.067");
  EXPECT_EQ(sq::GfsAreaPart(false, "", "", "", "", 0),
            "&subregion=&leftlon=-121.554&rightlon=-60.808&toplat=50.1&bottomlat=20.192");
}

TEST(NdfdTest, SectorBoxesWithConusForEveryOtherIndex) {
  // Element 0 of the bounds is the corner with the left longitude and bottom latitude, as the area
  // text for index 0 above shows with the same -121.554 and 20.192.
  EXPECT_EQ(sq::NdfdSectorBounds(1)[0], (sq::TMapPoint2D{-78.717, 38.698}));
  EXPECT_EQ(sq::NdfdSectorBounds(17)[1], (sq::TMapPoint2D{-63.972, 19.747}));
  for (int index : {0, 19, -1, 42})
    EXPECT_EQ(sq::NdfdSectorBounds(index)[0], (sq::TMapPoint2D{-121.554, 20.192})) << index;
  EXPECT_STREQ(sq::NdfdSectorCodes[19], "guam");
}

TEST(NdfdTest, RequestPathAndPalettes) {
  EXPECT_EQ(sq::NdfdRequestPath("conus", "ds.temp.bin"),
            "/SL.us008001/ST.opnl/DF.gr2/DC.ndfd/AR.conus/VP.001-003/ds.temp.bin");
  EXPECT_STREQ(sq::NdfdPaletteFor("ds.conhazo.bin").Palette, "M_CHO");
  EXPECT_TRUE(sq::NdfdPaletteFor("ds.conhazo.bin").NoScale);
  EXPECT_STREQ(sq::NdfdPaletteFor("ds.wgust.bin").Palette, "Wind Speed");
  EXPECT_STREQ(sq::NdfdPaletteFor("ds.sky.bin").Palette, "SkyCover");
  // The lookup is case sensitive: the upper-case name misses the SkyCover entry and gets the
  // default palette, with its scale kept.
  EXPECT_STREQ(sq::NdfdPaletteFor("DS.SKY.BIN").Palette, "Air Temperature");
  EXPECT_FALSE(sq::NdfdPaletteFor("DS.SKY.BIN").NoScale);
}

TEST(GribMetadataTest, ReadsTheDecodersFields) {
  const std::string text =
      "GRIB2 | Message | 1\r\nPDS-S1 | Reference Time | 3/1/2026 06:00\r\n"
      "PDS-S4 | Forecast time in hours | 5.6\r\n"
      "PDS-S4 | Output grid | Temperature [K]\r\nGDS | Nx | 1440\r\nGDS | Ny | 721\r\n"
      "GDS | Lat1 | 90\r\nGDS | Lon1 | 0\r\nGDS | Lat2 | -90\r\nGDS | Lon2 | 359.75\r\n"
      "Info | Field minimum value | 210.5\r\nInfo | Field maximum value | 318.25\r\n";
  const sq::TGribMetadata meta = sq::ParseGribMetadata(text);
  EXPECT_EQ(meta.Nx, 1440);
  EXPECT_EQ(meta.Ny, 721);
  EXPECT_EQ(meta.Lon2, 359.75);
  EXPECT_EQ(meta.Lat2, -90);
  EXPECT_EQ(meta.Minimum, 210.5);
  EXPECT_EQ(meta.Maximum, 318.25);
  EXPECT_EQ(meta.Units, "K");
  ASSERT_TRUE(meta.ReferenceKnown);
  // The reference date is read month first, so 3/1/2026 is 1 March.
  EXPECT_DOUBLE_EQ(meta.ReferenceTime, sq::EncodeCivilTime(2026, 3, 1, 6, 0));
  EXPECT_DOUBLE_EQ(meta.ValidTime(), sq::EncodeCivilTime(2026, 3, 1, 12, 0));  // 5.6 h rounds to 6
}

// A damaged value costs only its own field: text, a missing column and nan leave 0, and 30
// February leaves the reference time unknown. Units are cut to eight characters, hence "metres p".
TEST(GribMetadataTest, DamagedLinesLeaveTheirFields) {
  const sq::TGribMetadata meta = sq::ParseGribMetadata(
      "GDS | Nx | lots\r\nGDS | Ny\r\nPDS-S1 | Reference Time | 2/30/2026 06:00\r\n"
      "PDS-S4 | Output grid | Wind speed [metres per second]\r\nInfo | Field maximum value | "
      "nan\r\n");
  EXPECT_EQ(meta.Nx, 0);
  EXPECT_EQ(meta.Ny, 0);
  EXPECT_FALSE(meta.ReferenceKnown);
  EXPECT_EQ(meta.Units, "metres p");
  EXPECT_EQ(meta.Maximum, 0);
}

// The side is strictly greater than the size, so 256 gives 512 while 255 gives 256.
TEST(GridTextureSideTest, PowerOfTwoAboveTheSize) {
  EXPECT_EQ(sq::GridTextureSide(256), 512u);
  EXPECT_EQ(sq::GridTextureSide(255), 256u);
  EXPECT_EQ(sq::GridTextureSide(1440), 2048u);
  EXPECT_EQ(sq::GridTextureSide(1), 2u);
}

}  // namespace

namespace {

// Half past midnight on 1 March 2012 gives the folder of 29 February, so the step back a day must
// handle both the month's end and the leap year.
TEST(MarineTest, SeaSurfaceTemperatureIsYesterdaysFolderInUtc) {
  EXPECT_EQ(sq::SeaSurfaceTemperaturePath(sq::EncodeCivilTime(2012, 3, 1, 0, 30)),
            "/pub/data/nccf/com/gfs/prod/sst.20120229/rtgssthr_grb_0.5.grib2");
}

}  // namespace
