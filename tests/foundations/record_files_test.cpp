#include "foundations/record_files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

namespace sq {
namespace {

// A mapped file gives the bytes a whole read gives, including a file that ends exactly at a
// page's end and one with nothing in it; a moved-from mapping is empty.
TEST(MappedFile, HoldsTheBytesAWholeReadGives) {
  sqtest::TempDir dir;
  const std::string cases[] = {"", "7\r\n", std::string(4096, '5'), std::string(10000, 'x')};
  for (const std::string& text : cases) {
    std::ofstream(dir / "f", std::ios::binary) << text;
    std::optional<TMappedFile> mapped = MapWholeFile(dir / "f");
    ASSERT_TRUE(mapped) << text.size();
    EXPECT_EQ(mapped->Bytes(), ReadWholeFile(dir / "f").value()) << text.size();
    TMappedFile moved = std::move(*mapped);
    EXPECT_TRUE(mapped->Bytes().empty());
    EXPECT_EQ(moved.Bytes(), text);
  }
}

// Missing: nothing, as ReadWholeFile; larger than allowed: the same error text.
TEST(MappedFile, FailsAsAWholeReadFails) {
  sqtest::TempDir dir;
  EXPECT_FALSE(MapWholeFile(dir / "absent"));
  std::ofstream(dir / "big") << "12345";
  std::string mapError, readError;
  try {
    MapWholeFile(dir / "big", 4);
  } catch (const EInOutError& error) {
    mapError = error.what();
  }
  try {
    ReadWholeFile(dir / "big", 4);
  } catch (const EInOutError& error) {
    readError = error.what();
  }
  EXPECT_NE(mapError, "");
  EXPECT_EQ(mapError, readError);
  EXPECT_EQ(MapWholeFile(dir / "big", 5)->Bytes(), "12345");
}

}  // namespace
}  // namespace sq
