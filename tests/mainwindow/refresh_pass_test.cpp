/*
 * Checks when a loaded weather product or placefile counts as due for another download. The clock
 * value is an argument of each call, so the cases step over the exact boundary without waiting.
 * Two cases hand a single item to IsRefreshDue. The pass case fills the shared product catalogue,
 * runs ForEachDueProduct over it and records which category and item the callback receives.
 */
#include "mainwindow/refresh_pass.h"

#include "engine/map_texture.h"
#include "engine/map_types.h"
#include "engine/placefile.h"
#include "mainwindow/map.h"
#include "models/product_catalogue.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace sq {
namespace {

// Ticks are in milliseconds, so an interval of 1.5 minutes is 90,000 ticks.
constexpr std::int64_t Minute = 60'000;

TEST(RefreshPassTest, DueAfterTheUpdateInterval) {
  TWeatherProductCategoryItem item;
  item.Layer = std::make_shared<TMapRasterLayer>();
  item.UpdateMinutes = 1.5;
  item.LastTick = 10 * Minute;
  const struct {
    std::int64_t now;
    bool busy;
    bool due;
  } cases[] = {
      {10 * Minute + 89'999, false, false},
      {10 * Minute + 90'000, false, true},
      {10 * Minute + 90'000, true, false},  // a load in progress is left alone
      {10 * Minute - 90'000, false, true},  // a clock that went backwards counts the distance
  };
  for (const auto& c : cases) {
    item.Busy = c.busy;
    EXPECT_EQ(IsRefreshDue(item, c.now), c.due) << c.now << (c.busy ? " busy" : "");
  }
  item.Busy = false;
  item.Layer.reset();
  EXPECT_FALSE(IsRefreshDue(item, 100 * Minute));  // never loaded: nothing to refresh
}

// No time has passed between the last tick and now: a distance of 0 already reaches the interval,
// so the comparison includes equality.
TEST(RefreshPassTest, ZeroIntervalIsDueWheneverIdle) {
  TWeatherProductCategoryItem item;
  item.Layer = std::make_shared<TMapRasterLayer>();
  item.LastTick = 5;
  EXPECT_TRUE(IsRefreshDue(item, 5));
}

TEST(RefreshPassTest, PassSkipsLocalRadarsAndBusyItemsAndRetriesFailures) {
  BuildProductCatalogue(QDate(2026, 12, 16), MapState.CacheFolder);
  auto& satellite = ProductCategories[5].Items[0];
  satellite.Layer = std::make_shared<TMapRasterLayer>();
  satellite.UpdateMinutes = 1.5;
  satellite.LastTick = 0;
  auto& localRadar = ProductCategories[LocalRadarCategory].Items[0];
  localRadar.Layer = std::make_shared<TMapRasterLayer>();
  // With an interval of 0 this item would be due at once, so only its category can keep it out of
  // the pass.
  localRadar.UpdateMinutes = 0;
  auto& busy = ProductCategories[7].Items[1];
  busy.Layer = std::make_shared<TMapRasterLayer>();
  busy.Busy = true;

  std::vector<std::pair<int, int>> reloaded;
  const auto record = [&reloaded](int category, int item) {
    reloaded.emplace_back(category, item);
  };
  ForEachDueProduct(90'000, record);
  EXPECT_EQ(reloaded, (std::vector<std::pair<int, int>>{{5, 0}}));

  // A failed download clears Busy and stamps LastTick: it is tried again one interval later.
  satellite.LastTick = 90'000;
  reloaded.clear();
  // 179,999 - 90,000 = 89,999, one tick short of the interval; the call at 180,000 reaches it.
  ForEachDueProduct(179'999, record);
  EXPECT_TRUE(reloaded.empty());
  ForEachDueProduct(180'000, record);
  EXPECT_EQ(reloaded, (std::vector<std::pair<int, int>>{{5, 0}}));

  // The catalogue outlives this case, and a layer left in it would make the item look loaded to
  // later users.
  for (auto* item : {&satellite, &localRadar, &busy})
    item->Layer.reset();
}

}  // namespace
}  // namespace sq

namespace sq {
namespace {

TEST(RefreshPassTest, PlacefileReloadsAfterItsRefreshMinutesAndSeconds) {
  // Placefile times are counted in days, so one second is 1/86400.
  constexpr double Second = 1.0 / 86400;
  TMapPlacefileLayer layer("http://example.invalid/warnings.txt");
  layer.Pending = false;
  layer.LastUpdated = 46000;
  // A negative part counts as zero: -1 min 45 s is due after 45 s, and 2 min -1 s is not yet due
  // at 119 s. When neither part is positive the file is never reloaded, even after a million
  // seconds.
  const struct {
    int minutes, seconds;
    double after;
    bool due;
  } cases[] = {
      {1, 30, 89, false},  {1, 30, 90, true},    {-1, 45, 45, true},
      {2, -1, 119, false}, {-1, -1, 1e6, false}, {0, 0, 1e6, false},
  };
  for (const auto& c : cases) {
    layer.RefreshMinutes = c.minutes;
    layer.RefreshSeconds = c.seconds;
    // The extra 1e-9 day, under a tenth of a millisecond, keeps rounding from putting an exact
    // boundary just below the interval.
    EXPECT_EQ(IsPlacefileReloadDue(layer, 46000 + c.after * Second + 1e-9), c.due)
        << c.minutes << " min " << c.seconds << " s after " << c.after;
  }
  layer.Pending = true;  // still loading for the first time
  EXPECT_FALSE(IsPlacefileReloadDue(layer, 47000));
}

}  // namespace
}  // namespace sq
