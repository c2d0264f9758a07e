// Presentation sequence events: the recorded texts and the steps read back from them.

#include "tools/presentation_sequence.h"

#include <gtest/gtest.h>

namespace {

// Each event ends with the byte 0x1e, the last one included. The map state text keeps its own
// commas, bars and line break unescaped, so none of those can serve to divide one event from the
// next.
TEST(PresentationSequenceTest, RecordedEventsHaveTheirFieldsAndSeparators) {
  const std::string text = sq::SequenceFileText(
      {sq::CameraEvent(1000, 3.5, 120.25, -80), sq::MapStateEvent(1001, "-W-0-0\r\n0|a|1,2$"),
       sq::CatalogueEvent(2000, 10, 12), sq::RadarMenuEvent(2500, 3, 155), sq::EndEvent(3000)});
  // The literals are split after each \x1e on purpose: a hex escape takes in as many hex digits as
  // follow, so "\x1eC" in one piece would read the C as part of the number.
  EXPECT_EQ(text,
            "M,1000,3.5,120.25,-80\x1e"
            "S,1001,-W-0-0\r\n0|a|1,2$\x1e"
            "C,2000,10,12\x1e"
            "R,2500,3,155\x1e"
            "E,3000\x1e");
}

TEST(PresentationSequenceTest, FileSplitsIntoEventsWithAnEmptyLastOne) {
  const auto events = sq::SplitSequence(
      "M,1,2,3,4\x1e"
      "E,5\x1e");
  // Two terminated events give three pieces, because the text after the last separator counts as
  // one. That empty tail, like a blank event, reads as no step rather than as an error.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1], "E,5");
  EXPECT_EQ(events[2], "");
  EXPECT_FALSE(sq::ReadSequenceStep(events[2]).has_value());
  EXPECT_FALSE(sq::ReadSequenceStep("  ").has_value());
}

// Expected result for one event text. Members that the event's letter does not use are expected to
// stay zero or empty.
struct StepCase {
  const char* event;
  char letter;
  std::int64_t time;
  double scale, x, y;
  int first, second;
  const char* mapText;
};

class SequenceStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(SequenceStepTest, ReadsTheFieldsItsLetterNeeds) {
  const StepCase& c = GetParam();
  const auto step = sq::ReadSequenceStep(c.event);
  ASSERT_TRUE(step.has_value());
  EXPECT_EQ(step->Letter, c.letter);
  EXPECT_EQ(step->Time, c.time);
  EXPECT_DOUBLE_EQ(step->Scale, c.scale);
  EXPECT_DOUBLE_EQ(step->CenterX, c.x);
  EXPECT_DOUBLE_EQ(step->CenterY, c.y);
  EXPECT_EQ(step->First, c.first);
  EXPECT_EQ(step->Second, c.second);
  EXPECT_EQ(step->MapText, c.mapText);
}

// The first time is above the signed 32-bit range. Empty fields, as in "M,,,,", count as 0 as long
// as their commas are there. For S everything after the second comma is map text, commas included,
// and an unknown letter such as X still gives its letter and time.
INSTANTIATE_TEST_SUITE_P(Events, SequenceStepTest,
                         ::testing::Values(StepCase{"M,4294967295,0.5,1024,-512", 'M', 4294967295,
                                                    0.5, 1024, -512, 0, 0, ""},
                                           StepCase{"M,,,,", 'M', 0, 0, 0, 0, 0, 0, ""},
                                           StepCase{"C,10,10,12", 'C', 10, 0, 0, 0, 10, 12, ""},
                                           StepCase{"R,7,6,155", 'R', 7, 0, 0, 0, 6, 155, ""},
                                           StepCase{"S,9,-W-1-2\r\n5|label|10,20$", 'S', 9, 0, 0, 0,
                                                    0, 0, "-W-1-2\r\n5|label|10,20$"},
                                           StepCase{"E,11", 'E', 11, 0, 0, 0, 0, 0, ""},
                                           StepCase{"X,12,whatever", 'X', 12, 0, 0, 0, 0, 0, ""}));

class BadSequenceStepTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadSequenceStepTest, IsRefusedWithAMessage) {
  EXPECT_THROW(sq::ReadSequenceStep(GetParam()), sq::ESequenceStep);
  // Reading the time alone does not throw: it falls back to 0 for the whole event, so
  // "M,1,abc,2,3" gives 0 although its time field is a good 1.
  EXPECT_EQ(sq::SequenceStepTime(GetParam()), 0);
}

// Too few fields, text that is no number, a value too large for a 32-bit int, and "nan", which
// common floating-point parsers would accept.
INSTANTIATE_TEST_SUITE_P(Events, BadSequenceStepTest,
                         ::testing::Values("M,1,abc,2,3", "M,1,2,3", "C,1,2", "C,1,x,2",
                                           "R,1,99999999999,2", "E,notatick", "M,1,nan,0,0"));

}  // namespace
