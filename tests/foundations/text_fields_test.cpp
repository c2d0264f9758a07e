/*
 * Checks how TextLines cuts text into lines and that it leaves the bytes between line ends
 * untouched.
 */
#include "foundations/text_fields.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

TEST(TextLines, AcceptsEveryLineEndAndMakesNoLineOfTheLastEnd) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // "\r\n" is one line end but "\n\r" is two, hence the empty line in "one\n\rtwo".
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
      {"one\n\r\ntwo", {"one", "", "two"}},
      {"one\n\rtwo", {"one", "", "two"}},
      {"one\r\n\r\n", {"one", ""}},
      {"\n", {""}},
      {"\r\r\n", {"", ""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextLines(c.text), c.lines) << c.text;
}

TEST(TextLines, KeepsEveryOtherByte) {
  // The length is given because the text holds a zero byte, where a plain literal would end after
  // "a".
  const std::string text("a\0b\tc \x91\n", 8);
  EXPECT_EQ(TextLines(text), std::vector<std::string>{std::string("a\0b\tc \x91", 7)});
}

}  // namespace
}  // namespace sq
