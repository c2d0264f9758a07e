/*
 * Checks that wind speeds map to icon indexes in steps of five, held between 0 and 36, with NaN
 * giving 0.
 */
#include "products/wind_barbs.h"

#include <gtest/gtest.h>

#include <limits>

namespace sq {
namespace {

TEST(WindBarbIndex, OneIconPerFiveUnitStep) {
  struct Case {
    double Speed;
    int Index;
  };
  for (const Case& c :
       {Case{-1, 0}, Case{0, 0}, Case{4.9, 0}, Case{5, 1}, Case{179, 35}, Case{180, 36},
        Case{500, 36}, Case{std::numeric_limits<double>::quiet_NaN(), 0}})
    EXPECT_EQ(WindBarbIndex(c.Speed), c.Index) << c.Speed;
}

}  // namespace
}  // namespace sq
