/*
 * Fixes the behaviour of the text helpers with inputs and expected results: splitting and
 * replacing, quotes and spaces, paths and URLs, and the parsing of numbers, dates and coordinates.
 * Most tests loop over a table and print the input when a row fails, so a new case is one more
 * row. The text window test differs in that it changes shared state, the hook in GlobalsState, and
 * puts it back to null at its end.
 */
#include "foundations/globals.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

// n separators give n + 1 pieces, so "a|" ends in an empty piece and "|" alone gives two. An empty
// separator leaves the text whole, and letter case counts: "A" does not split "xaY".
TEST(Explode, AlwaysGivesAtLeastOnePiece) {
  struct Case {
    const char* separator;
    const char* text;
    TExplodeArray pieces;
  };
  const Case cases[] = {
      {"|", "", {""}},
      {"|", "abc", {"abc"}},
      {"|", "a|b", {"a", "b"}},
      {"|", "a||b", {"a", "", "b"}},
      {"|", "a|", {"a", ""}},
      {"|", "|", {"", ""}},
      {"", "a|b", {"a|b"}},
      {"\r\n", "one\r\ntwo\r\n", {"one", "two", ""}},
      {"ab", "xabyabz", {"x", "y", "z"}},
      {"A", "xaY", {"xaY"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Explode(c.separator, c.text), c.pieces) << c.text;
}

// The search goes on behind the inserted text, so "aaa" with a turned into aa ends at six letters
// instead of growing forever. Matches don't overlap: in ",0,0," the first match uses up the middle
// comma, and "0," remains. An empty search text changes nothing.
TEST(WithAllReplaced, ReplacesEveryMatchLeftToRightWithoutRescanningWhatItPutIn) {
  struct Case {
    const char *text, *from, *to, *result;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", "\r", "", "a\nb\n"},
      {"aaa", "a", "aa", "aaaaaa"},
      {"aaaa", "aa", "a", "aa"},
      {"x,0,y,0,z", ",0,", " ", "x y z"},
      {",0,0,", ",0,", "", "0,"},
      {"no match", "q", "r", "no match"},
      {"", "a", "b", ""},
      {"kept", "", "x", "kept"},
      {"(a)", "(", "%5C%28", "%5C%28a)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WithAllReplaced(c.text, c.from, c.to), c.result) << c.text;
}

// Sixteen million matches: replacing them one by one in place moves the rest of the text each
// time (about 10^14 bytes, hours), one pass takes a fraction of a second. The text twice as long
// gives exactly twice the result.
TEST(WithAllReplaced, MillionsOfMatchesTakeOnePass) {
  // Each letter has a carriage return before it, so the text is 2 * Letters bytes long and
  // contains Letters matches.
  const auto carriageReturnsBetween = [](std::size_t Letters) {
    std::string text;
    text.reserve(2 * Letters);
    for (std::size_t i = 0; i < Letters; ++i)
      text.append("\rx");
    return text;
  };
  // 8 * 2^20 = 8,388,608 letters. The second text has 16,777,216, the sixteen million matches
  // spoken of above.
  constexpr std::size_t letters = std::size_t(8) << 20;
  const std::string once = WithAllReplaced(carriageReturnsBetween(letters), "\r", "");
  const std::string twice = WithAllReplaced(carriageReturnsBetween(2 * letters), "\r", "");
  EXPECT_EQ(once, std::string(letters, 'x'));
  EXPECT_EQ(twice, once + once);
}

// A quote is removed only if the text both begins and ends with one, and then just the outer pair;
// inner quotes stay. A single quote character is begin and end at once and gives the empty text.
TEST(StripQuotes, RemovesOnlyAPairOfSurroundingQuotes) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"abc\"", "abc"}, {"\"\"", ""},          {"\"", ""}, {"abc\"", "abc\""}, {"\"abc", "\"abc"},
      {"", ""},           {"a\"b\"c", "a\"b\"c"}};
  for (auto [text, expected] : cases)
    EXPECT_EQ(StripQuotes(text), expected) << text;
}

// The second argument is the longest run that is replaced by one space; shorter runs follow, down
// to two. With 7, ten spaces become 1 + 3 = 4 in the first pass and one space in a later pass.
// With 1 there is no run to replace, so double spaces stay.
TEST(CollapseSpaces, CollapsesRunsFromTheLongestDown) {
  EXPECT_EQ(CollapseSpaces("a" + std::string(10, ' ') + "b", 7), "a b");
  EXPECT_EQ(CollapseSpaces("a  b   c", 7), "a b c");
  EXPECT_EQ(CollapseSpaces("a" + std::string(20, ' ') + "b", 3), "a    b");  // 20 -> 6 + 2 -> 4
  EXPECT_EQ(CollapseSpaces("a  b", 1), "a  b");
  EXPECT_EQ(CollapseSpaces("", 7), "");
}

// The first letters decide, in either case, and neither a colon nor slashes are asked for:
// "ftpfiles\\a.txt" counts as a URL, while "http" further on in a path does not.
TEST(IsUrl, LooksAtTheSchemeLettersOnly) {
  const std::pair<const char*, bool> cases[] = {{"http://x", true},
                                                {"HTTPS://x", true},
                                                {"ftp://x", true},
                                                {"Ftps://x", true},
                                                {"ftpfiles\\a.txt", true},
                                                {"C:\\x", false},
                                                {"/tmp/http", false},
                                                {"", false},
                                                {"htt", false}};
  for (auto [text, expected] : cases)
    EXPECT_EQ(IsUrl(text), expected) << text;
}

// The last segment of the base is dropped before the relative part is joined to it. Surplus parent
// steps stop at the root of the host, backslashes become slashes, and a full URL or an absolute
// path replaces the base altogether.
TEST(CombinePathOrUrl, ResolvesAgainstTheBaseFolder) {
  struct Case {
    const char* base;
    const char* relative;
    const char* expected;
  };
  const Case cases[] = {
      {"http://host/dir/list.txt", "icons/a.png", "http://host/dir/icons/a.png"},
      {"http://host/dir/list.txt", "../a.png", "http://host/a.png"},
      {"http://host/dir/list.txt", "../../../a.png", "http://host/a.png"},
      {"http://host/dir/list.txt", "icons\\a.png", "http://host/dir/icons/a.png"},
      {"http://host/dir/list.txt", "https://other/b.png", "https://other/b.png"},
      {"/data/list.txt", "icons/a.png", "/data/icons/a.png"},
      {"/data/sub/list.txt", "./icons/../b.png", "/data/sub/b.png"},
      {"/data/list.txt", "icons\\a.png", "/data/icons/a.png"},
      {"/data/list.txt", "/other/c.png", "/other/c.png"},
      {"list.txt", "a.png", "a.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CombinePathOrUrl(c.base, c.relative), c.expected) << c.base << " + " << c.relative;
}

// Blank text is a valid zero, but text that is no number raises, and so does a fraction in the
// integer form. 12345678901 doesn't fit into 32 bits, so a narrower conversion would show here.
TEST(NumberOrZero, BlankIsZeroAndJunkRaises) {
  EXPECT_EQ(StrToFloatOrZero(""), 0);
  EXPECT_EQ(StrToFloatOrZero("   "), 0);
  EXPECT_DOUBLE_EQ(StrToFloatOrZero(" 2.5"), 2.5);
  EXPECT_THROW(StrToFloatOrZero("x"), EConvertError);
  EXPECT_EQ(StrToInt64OrZero(" "), 0);
  EXPECT_EQ(StrToInt64OrZero("12345678901"), 12345678901LL);
  EXPECT_THROW(StrToInt64OrZero("1.5"), EConvertError);
}

// Index 0 is the month, 1 the day and 2 the year, which ends at the space before the time of day.
// A bad index or bad text gives 0 and does not raise.
TEST(DateFieldOf, GivesZeroForMissingOrBadFields) {
  const std::pair<int, int> cases[] = {{0, 12}, {1, 31}, {2, 2009}, {3, 0}, {-1, 0}};
  for (auto [index, expected] : cases)
    EXPECT_EQ(DateFieldOf(index, "12/31/2009 10:00"), expected) << index;
  EXPECT_EQ(DateFieldOf(0, "xx/31"), 0);
  EXPECT_EQ(DateFieldOf(0, ""), 0);
}

// Four digits of latitude and four of longitude, both in hundredths of a degree, with west turned
// into a negative X. 9740 gives 97.40, but 0512 gives 5.12, which lacks its hundred and becomes
// 105.12. Another length or a letter raises.
TEST(ParseLatLonCode, AddsTheLeftOutHundredsOfLongitude) {
  TMapPoint p = ParseLatLonCode("35129740");
  EXPECT_NEAR(p.X, -97.4, 1e-9);
  EXPECT_NEAR(p.Y, 35.12, 1e-9);
  EXPECT_EQ(p.Z, 0);
  EXPECT_NEAR(ParseLatLonCode("35120512").X, -105.12, 1e-9);
  for (const char* bad : {"", "3512974", "3512974x", "351297400"})
    EXPECT_THROW(ParseLatLonCode(bad), EConvertError) << bad;
}

// The limit itself is kept, and a value above it becomes 0 instead of being cut down to the limit.
TEST(ZeroIfAbove, KeepsValuesUpToTheLimit) {
  EXPECT_EQ(ZeroIfAbove(5, 10), 5);
  EXPECT_EQ(ZeroIfAbove(10, 10), 10);
  EXPECT_EQ(ZeroIfAbove(11, 10), 0);
}

// Spaces within a name are fine, but a name of spaces alone is refused like an empty one. The
// reserved characters are refused on Linux as well, where all of them but the slash would be
// legal.
TEST(IsValidFileName, RefusesBlankNamesAndReservedCharacters) {
  const std::pair<const char*, bool> cases[] = {
      {"  ", false},    {"", false},    {"my file", true}, {"a/b", false},
      {"a\\b", false},  {"a:b", false}, {"a*", false},     {"a?", false},
      {"\"a\"", false}, {"<a>", false}, {"a|b", false},    {"ok.qzmap", true}};
  for (auto [name, expected] : cases)
    EXPECT_EQ(IsValidFileName(name), expected) << name;
}

// Months and days count from 1, with Sunday as day 1. The fields of std::tm count both from 0, so
// they need 1 added. Numbers out of range give empty text.
TEST(Abbreviations, NameMonthsAndDaysFromOne) {
  EXPECT_EQ(MonthAbbreviation(1), "Jan");
  EXPECT_EQ(MonthAbbreviation(12), "Dec");
  EXPECT_EQ(MonthAbbreviation(0), "");
  EXPECT_EQ(MonthAbbreviation(13), "");
  EXPECT_EQ(DayAbbreviation(1), "Sun");
  EXPECT_EQ(DayAbbreviation(7), "Sat");
  EXPECT_EQ(DayAbbreviation(0), "");
  EXPECT_EQ(DayAbbreviation(8), "");
}

// The tags match in either letter case, and the first closing tag ends the part, so the later one
// has no effect. Without a closing tag the result is empty, not the rest of the text.
TEST(PreformattedPart, TakesTheTrimmedTextBetweenTheTags) {
  EXPECT_EQ(PreformattedPart("<html><pre>\r\n MOS TEXT \r\n</PRE> tail </pre>"), "MOS TEXT");
  EXPECT_EQ(PreformattedPart("<PRE>never closed"), "");
  EXPECT_EQ(PreformattedPart("no tags"), "");
}

TEST(ShowTextWindow, HandsTheTextToTheWindow) {
  std::string shown, caption;
  // The hook holds references to the two local strings, and GlobalsState outlives the test. It
  // must be cleared at the end, or a later call would write to strings that are gone.
  GlobalsState.ShowTextHook = [&](const std::string& Text, const std::string& Caption) {
    shown = Text, caption = Caption;
  };
  // With true as the last argument only the preformatted part is shown; with false the text
  // arrives unchanged, tags included.
  ShowTextWindow("a <pre> b </pre>", "Title", true);
  EXPECT_EQ(shown, "b");
  EXPECT_EQ(caption, "Title");
  ShowTextWindow("a <pre> b </pre>", "Title", false);
  EXPECT_EQ(shown, "a <pre> b </pre>");
  GlobalsState.ShowTextHook = nullptr;
}

}  // namespace
}  // namespace sq
