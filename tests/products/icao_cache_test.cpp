// The ICAO station cache in a private per-machine data folder.

#include "products/icao_cache.h"

#include "foundations/globals.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace sq {
namespace {

class IcaoCacheTest : public ::testing::Test {
protected:
  void SetUp() override { setenv("STORMQUILL_DATA", (data.path().string() + "/").c_str(), 1); }
  void TearDown() override { unsetenv("STORMQUILL_DATA"); }
  std::string FileText() const {
    std::ifstream in(IcaoCacheFile(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  sqtest::TempDir data;
};

TEST_F(IcaoCacheTest, ANewInstallationHasNoPlacesAndTheFirstLookupCreatesTheFile) {
  EXPECT_TRUE(IcaoCacheKeys().empty());
  EXPECT_FALSE(IcaoCacheContains("Boston, MA"));
  IcaoCacheAdd("Boston, MA", "kbos");
  EXPECT_EQ(FileText(), "BOSTON, MA|KBOS\r\n");
  EXPECT_EQ(IcaoCacheKeys(), std::vector<std::string>{"Boston, Ma"});
}

TEST_F(IcaoCacheTest, ContainsIsASubstringTestOverWholeLines) {
  // A line typed in lower case by hand is never matched: only the key is upper-cased.
  std::ofstream(IcaoCacheFile(), std::ios::binary) << "denver, co|kden\r\n";
  IcaoCacheAdd("Boston, MA", "KBOS");
  IcaoCacheAdd("Wichita, KS", "KICT");
  const std::pair<const char*, bool> cases[] = {{"boston", true},  {"BOSTON, MA", true},
                                                {"kbos", true},    {"ICT", true},
                                                {"Denver", false}, {"", false}};
  for (const auto& [key, present] : cases)
    EXPECT_EQ(IcaoCacheContains(key), present) << key;
}

TEST_F(IcaoCacheTest, LinesWithoutABarGiveEmptyPlacesAndOddInputStaysOneLine) {
  std::ofstream(IcaoCacheFile(), std::ios::binary) << "HAND EDITED\r\nDENVER, CO|KDEN\r\n";
  IcaoCacheAdd("Evil|Place\r\nX", "K|X");
  EXPECT_EQ(IcaoCacheKeys(), (std::vector<std::string>{"", "Denver, Co", "Evil Place  X"}));
  EXPECT_EQ(FileText(), "HAND EDITED\r\nDENVER, CO|KDEN\r\nEVIL PLACE  X|K X\r\n");
  // The odd key is found again as it was stored, so it is never added twice.
  EXPECT_TRUE(IcaoCacheContains("Evil|Place\r\nX"));
}

TEST_F(IcaoCacheTest, AMissingDataFolderIsAnInputOutputError) {
  setenv("STORMQUILL_DATA", (data.path().string() + "/missing/").c_str(), 1);
  EXPECT_THROW(IcaoCacheAdd("Boston", "KBOS"), EInOutError);
  EXPECT_FALSE(std::filesystem::exists(data / "missing"));
}

}  // namespace
}  // namespace sq
