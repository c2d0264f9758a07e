/*
 * Checks unit conversions, the weather formulas built on them, and the texts made from
 * observations. The numeric functions are compared within a tolerance, while the text functions
 * are compared exactly, because rounding, missing leading zeros and markers are part of their
 * result. Several text tests compute their expected value through the numeric function, so the two
 * layers must agree. Bad input gives a marker such as NA, MM or N/A in most text functions, but
 * FormatObservationValue can also raise EConvertError.
 */
#include "foundations/conversions.h"

#include <gtest/gtest.h>

#include <climits>

#include "foundations/numbers.h"

namespace sq {
namespace {

TEST(Conversions, FactorsAgreeWithKnownEquivalents) {
  struct Case {
    const char* name;
    double got;
    double expected;
  };
  const Case cases[] = {
      {"212 F", FahrenheitToCelsius(212), 100},
      {"-40 C", CelsiusToFahrenheit(-40), -40},
      {"0 C", CelsiusToKelvin(0), 273.15},
      {"273.15 K", KelvinToFahrenheit(273.15), 32},
      {"1 ft", MetresToFeet(0.3048), 1},
      {"1 mi", MetresToMiles(1609.344), 1},
      {"1 atm", HectopascalsToPsi(1013.25), 14.7},
      {"1 atm inHg", HectopascalsToInchesHg(1013.25), 29.9213},
      {"1 mph", MpsToMph(0.44704), 1},
      {"10 m/s", MpsToKph(10), 36},
      {"1 knot", MpsToKnots(1852.0 / 3600), 1},
      {"1 ft/s", MpsToFeetPerSecond(0.3048), 1},
      {"1 knot mph", KnotsToMph(1), 1.15077945},
      {"mph knots", MphToKnots(KnotsToMph(12.5)), 12.5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.got, c.expected, 1e-3) << c.name;
  // The marker for a missing reading passes through unconverted, so that it can still be
  // recognised afterwards.
  EXPECT_EQ(KelvinToFahrenheit(MissingValue), MissingValue);
}

TEST(SaffirSimpsonCategory, BoundsAreInclusive) {
  // The pairs stand just below and exactly on each lower bound: 95.9 is still category 1 and 96 is
  // already 2.
  const std::pair<double, int> cases[] = {{0, 0},   {73.9, 0},  {74, 1},  {95.9, 1},
                                          {96, 2},  {110.9, 2}, {111, 3}, {130.9, 3},
                                          {131, 4}, {155.9, 4}, {156, 5}, {200, 5}};
  for (auto [mph, category] : cases)
    EXPECT_EQ(SaffirSimpsonCategory(mph), category) << mph;
}

TEST(HeatIndex, RegressionWithBothAdjustments) {
  EXPECT_NEAR(HeatIndex(90, 50), 94.6, 0.01);
  EXPECT_NEAR(HeatIndex(100, 10), 94.12, 0.01);  // dry air lowers it
  EXPECT_NEAR(HeatIndex(85, 90), 101.78, 0.01);  // very humid air raises it
  // The humidity is as low as in the dry case above, but at 70 F no adjustment applies. The bare
  // regression is written out with its products worked: 700 is 70 * 10, 4900 is 70², 49000 is 70²
  // * 10 and 490000 is 70² * 10².
  EXPECT_NEAR(HeatIndex(70, 10),
              -42.379 + 2.04901523 * 70 + 10.14333127 * 10 - 0.22475541 * 700 - 6.83783e-3 * 4900 -
                  5.481717e-2 * 100 + 1.22874e-3 * 49000 + 8.5282e-4 * 7000 - 1.99e-6 * 490000,
              1e-9);  // outside both ranges
}

TEST(WindChill, FollowsTheFormula) {
  // At 0 F the terms with the temperature vanish, so this case checks the constant and the pure
  // wind term; the next one brings in the rest.
  EXPECT_NEAR(WindChill(0, 15), -19.4, 0.05);
  EXPECT_NEAR(WindChill(40, 10), 33.6, 0.05);
}

TEST(TemperatureTexts, OneDecimalWithMarkers) {
  // 33 F is 0.556 C and is written without a leading zero. 31.95 F is -0.028 C, which must become
  // "0" and not "-0".
  const std::pair<const char*, const char*> toCelsius[] = {
      {"212", "100"}, {"32", "0"}, {"33", ".6"}, {"31.95", "0"},
      {"-40", "-40"}, {"x", "NA"}, {"", "NA"}};
  for (auto [text, expected] : toCelsius)
    EXPECT_EQ(FahrenheitTextToCelsius(text), expected) << text;
  const std::pair<const char*, const char*> toFahrenheit[] = {
      {"100", "212"}, {"37", "98.6"}, {"-17.7777", "0"}, {"MM", "NA"}};
  for (auto [text, expected] : toFahrenheit)
    EXPECT_EQ(CelsiusTextToFahrenheit(text), expected) << text;
}

TEST(NauticalMilesToMetresText, GeneralFormatOrMM) {
  // The text carries 15 significant digits, so a small change to the conversion factor shows up
  // here. Unreadable input gives MM, not the NA of the temperature texts.
  EXPECT_EQ(NauticalMilesToMetresText("1"), "1851.96479718501");
  EXPECT_EQ(NauticalMilesToMetresText("0"), "0");
  EXPECT_EQ(NauticalMilesToMetresText("far"), "MM");
}

TEST(RelativeHumidityText, WholePercentFromDewPoint) {
  struct Case {
    const char* t;
    const char* td;
    bool inputF;
    const char* expected;
  };
  // 86 F and 68 F are 30 C and 20 C, so both input units must reach the same 55 percent. An
  // unreadable value on either side gives NA.
  const Case cases[] = {
      {"20", "20", false, "100"}, {"68", "68", true, "100"}, {"30", "20", false, "55"},
      {"86", "68", true, "55"},   {"x", "20", false, "NA"},  {"30", "", false, "NA"},
      {"MM", "50", true, "NA"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RelativeHumidityText(c.t, c.td, c.inputF), c.expected) << c.t << "/" << c.td;
}

TEST(HeatIndexText, RegressionOnTheRoundedHumidity) {
  std::string rh = RelativeHumidityText("90", "70", true);
  // The index is computed from the whole percent that RelativeHumidityText returns; using the
  // unrounded humidity would change the digits compared here.
  EXPECT_EQ(HeatIndexText("90", "70", true), FloatToStr(HeatIndex(90, StrToFloat(rh))));
  // 32.2 C is 89.96 F and 21.1 C is 69.98 F. The texts can agree only because both are rounded to
  // one decimal, 90 and 70, before the regression.
  EXPECT_EQ(HeatIndexText("32.2", "21.1", false), HeatIndexText("90", "70", true));
  EXPECT_EQ(HeatIndexText("60", "50", true), "NA");  // below 65 F
  EXPECT_EQ(HeatIndexText("x", "50", true), "NA");
  EXPECT_EQ(HeatIndexText("90", "", true), "NA");
}

TEST(WindChillText, MarkersForMildWeatherLightWindAndBadInput) {
  struct Case {
    const char* t;
    const char* v;
    bool inputF;
    const char* expected;
  };
  // A wind of 2 is too light, and 60 F or 11 C (51.8 F) is too mild. The wind "3.5" is not too
  // light, since 3 is accepted below; a speed with a fraction counts as bad input.
  const Case cases[] = {
      {"40", "2", true, "NA"}, {"60", "10", true, "NA"}, {"40", "3.5", true, "NA"},
      {"x", "10", true, "NA"}, {"40", "", true, "NA"},   {"11", "10", false, "NA"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindChillText(c.t, c.v, c.inputF), c.expected) << c.t << "/" << c.v;
  EXPECT_EQ(WindChillText("40", "10", true), FloatToStr(WindChill(40, 10)));
  // Both limits are inclusive: 50 F and a wind of 3 still give a wind chill.
  EXPECT_EQ(WindChillText("50", "3", true), FloatToStr(WindChill(50, 3)));
  // -5 C is exactly 23 F, so the two texts must be identical.
  EXPECT_EQ(WindChillText("-5", "10", false), WindChillText("23", "10", true));
}

TEST(FormatNumberText, LeavesNonNumbersAlone) {
  // The half is rounded away from zero; 1.25 is exact in binary, so rounding halves to even would
  // give 1.2.
  EXPECT_EQ(FormatNumberText("0.0", "1.25"), "1.3");
  EXPECT_EQ(FormatNumberText("0.00", " 3 "), "3.00");
  EXPECT_EQ(FormatNumberText("0.0", "N/A"), "N/A");
}

TEST(FormatObservationValue, ValueWithUnitOrMarker) {
  struct Case {
    const char* value;
    // The kind picks what the value measures, from 0: speed, temperature, pressure, distance,
    // direction. The other four numbers pick the output unit for the first four kinds.
    int kind, speed, temperature, pressure, distance;
    const char* expected;
  };
  // Values come in as m/s, Celsius, hectopascals and metres: 10 m/s becomes 22.4 mph. An unknown
  // unit gives an empty text, and an unknown kind gives the text back. Blank or MM becomes N/A
  // even for an unknown kind, so that check comes before the kind is used. The degree sign is the
  // single byte 0xB0, not UTF-8.
  const Case cases[] = {
      {"10", 0, 0, 0, 0, 0, "22.4 mph"},
      {"10", 0, 1, 0, 0, 0, "36 kph"},
      {"10", 0, 2, 0, 0, 0, "19.4 knots"},
      {"10", 0, 3, 0, 0, 0, "10 m/s"},
      {"10", 0, 4, 0, 0, 0, "32.8 ft/s"},
      {"5", 0, 9, 0, 0, 0, ""},
      {"20", 1, 0, 0, 0, 0, "68 F\xB0"},
      {"20", 1, 0, 1, 0, 0, "20 C\xB0"},
      {"20", 1, 0, 2, 0, 0, "293.2 K\xB0"},
      {"1000", 2, 0, 0, 0, 0, "29.53 inHg"},
      {"1000", 2, 0, 0, 1, 0, "1000 mb"},
      {"1000", 2, 0, 0, 2, 0, "14.51 psi"},
      {"1000", 2, 0, 0, 3, 0, "1000 hPa"},
      {"1000", 2, 0, 0, -1, 0, ""},
      {"100", 3, 0, 0, 0, 0, "328.1 ft"},
      {"1609.344", 3, 0, 0, 0, 1, "1 mi"},
      {"2500", 3, 0, 0, 0, 2, "2.5 km"},
      {"12", 3, 0, 0, 0, 3, "12 m"},
      {"3", 3, 0, 0, 0, 4, "3.3 yd"},
      {"270", 4, 0, 0, 0, 0, "270\xB0 (W)"},
      {" 45 ", 4, 0, 0, 0, 0, "45\xB0 (NE)"},
      {" MM ", 0, 0, 0, 0, 0, "N/A"},
      {"", 2, 0, 0, 0, 0, "N/A"},
      {"  ", -1, 0, 0, 0, 0, "N/A"},
      {"VRB", 4, 0, 0, 0, 0, "Variable"},
      {"free text", -1, 0, 0, 0, 0, "free text"},
      {"abc", 7, 0, 0, 0, 0, "abc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        FormatObservationValue(c.value, c.kind, c.speed, c.temperature, c.pressure, c.distance),
        c.expected)
        << c.value << " kind " << c.kind;
}

TEST(FormatObservationValue, NonNumericValueRaises) {
  // The same text passes through under the unknown kind 7, but a measured kind needs a number. A
  // direction must also be whole, hence the second case.
  EXPECT_THROW(FormatObservationValue("abc", 0, 0, 0, 0, 0), EConvertError);
  EXPECT_THROW(FormatObservationValue("27.5", 4, 0, 0, 0, 0), EConvertError);
}

TEST(CompassPoint, EightSectorsCentredOnThePoints) {
  struct Case {
    int direction;
    bool vb;
    const char* expected;
  };
  // Sectors are 45 degrees wide, so NE covers 23 to 67. The flag turns 0 into VB but leaves 360 as
  // N. A negative direction counts by its size: -270 is W, where wrapping it would give 90 and E.
  // INT_MIN has no positive int, so its size must be taken in a wider or unsigned type.
  const Case cases[] = {
      {0, false, "N"},
      {0, true, "VB"},
      {22, false, "N"},
      {23, false, "NE"},
      {67, false, "NE"},
      {68, false, "E"},
      {90, false, "E"},
      {135, false, "SE"},
      {180, false, "S"},
      {225, false, "SW"},
      {270, false, "W"},
      {315, false, "NW"},
      {337, false, "NW"},
      {338, false, "N"},
      {360, true, "N"},
      {361, false, "N"},
      {-45, false, "NE"},
      {-270, false, "W"},
      {INT_MIN, false, "SE"} /* 2147483648 mod 360 = 128 */,
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompassPoint(c.direction, c.vb), c.expected) << c.direction;
}

TEST(ConditionIcon, WholePhraseAnyCaseLastGroupWins) {
  struct Case {
    const char* phrase;
    bool night;
    const char* expected;
  };
  // The phrase must match as a whole, so a leading space finds nothing, while letter case is
  // ignored. Night picks another picture for some phrases, but haze keeps the same one. An unknown
  // phrase gives an empty name.
  const Case cases[] = {
      {"light rain", false, "ra1.jpg"},
      {"Light Rain", true, "nra.jpg"},
      {"Rain", false, "ra.jpg"},
      {"Freezing Rain", false, "fzra.jpg"},
      {"Showers in Vicinity", false, "hi_shwrs.jpg"},
      {"Showers in Vicinity Fog", true, "hi_nshwrs.jpg"},
      {"Thunderstorm in Vicinity Haze", false, "hi_tsra.jpg"},
      {"MOSTLY CLOUDY", true, "nbkn.jpg"},
      {"Haze", true, "mist.jpg"},
      {"Tornado/Water Spout", false, "nsvrtsra.jpg"},
      {"Heavy small Hail/Snow Pellets", false, "ip.jpg"},
      {"Sunny", false, ""},
      {"", false, ""},
      {" Rain", false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConditionIcon(c.phrase, c.night), c.expected) << c.phrase;
}

}  // namespace
}  // namespace sq
