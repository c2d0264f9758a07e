/*
 * Checks the small text routines for wind readings and names through tables of input and expected
 * result, which ExpectEach runs through the routine it is given.
 */
#include "foundations/parse.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

void ExpectEach(std::string (*Routine)(const std::string&), const Cases& cases) {
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(Routine(text), expected) << "'" << text << "'";
}

TEST(LeadingNumberText, FirstRunOfDigitsOrZero) {
  // The run stops at the first other character and a sign is not part of it, so "-7.5" gives "7".
  ExpectEach(LeadingNumberText,
             {{"abc123def45", "123"}, {"42", "42"}, {"", "0"}, {"none", "0"}, {"-7.5", "7"}});
}

TEST(WindSpeedText, FirstRunOfDigitsOrCalm) {
  ExpectEach(WindSpeedText, {{"SW 12G25", "12"}, {"CALM", "Calm"}, {"", "Calm"}, {"VRB5", "5"}});
}

TEST(WindGustText, DigitsAfterTheFirstCapitalG) {
  // Digits are gathered across other characters, not just as one run: "12G2x5" gives "25" and
  // "G1G2" gives "12".
  ExpectEach(WindGustText, {{"SW 12G25", "25"},
                            {"SW 12", "NA"},
                            {"G", "NA"},
                            {"12G2x5", "25"},
                            {"12g25", "NA"},
                            {"G1G2", "12"},
                            {"", "NA"}});
}

TEST(WindDirectionText, WithoutDigitsAndG) {
  ExpectEach(WindDirectionText, {{"SW 12G25", "SW "},
                                 {"Calm", "No Direction"},
                                 {"CALM", "No Direction"},
                                 {"VRB05", "VRB"},
                                 {"", ""},
                                 {"NNE 7", "NNE "}});
}

TEST(ProperCase, CapitalisesWordStartsOnly) {
  // A letter is a word start unless an unaccented letter or another letter byte before it says
  // otherwise: after \xC9 the "A" stays capital, though \xC9 itself is lowered after "R". The
  // literals are split because a hex escape would swallow the "A" that follows.
  ExpectEach(ProperCase, {{"LIGHT RAIN", "Light Rain"},
                          {"t-storm", "T-Storm"},
                          {"", ""},
                          {"a", "A"},
                          {"o'neill", "O'Neill"},
                          {"MONTR\xC9"
                           "AL",
                           "Montr\xE9"
                           "Al"},
                          {"2ND ST", "2Nd St"},
                          {"\xC9T\xC9", "\xC9T\xE9"}});
}

}  // namespace
}  // namespace sq
