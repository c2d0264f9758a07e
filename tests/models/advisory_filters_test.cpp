/*
 * Checks that advisory filters keep their fixed 224-byte record layout on disk and that the filter
 * in use decides which advisories show. One test compares the written file with bytes built here,
 * so a layout change fails even if writing and reading still agree with each other. The filter
 * list and the index in use are shared global state, so the tests that use them reset them first.
 */
#include "models/advisory_filters.h"

#include "foundations/record_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace sq {
namespace {

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The record of a filter as the file holds it, byte by byte.
std::string ExpectedRecord(const std::string& name, bool readOnly, bool allShown) {
  // The layout is one length byte, 100 name bytes, the read-only byte at 101 and 122 flags from
  // 102 to 223, which makes 224.
  std::string record(224, '\0');
  record[0] = char(name.size());
  record.replace(1, name.size(), name);
  record[101] = readOnly ? 1 : 0;
  for (int code = 0; code < 122; ++code)
    record[102 + std::size_t(code)] = allShown ? 1 : 0;
  return record;
}

TEST(AdvisoryFilters, FirstAdditionWritesTheDefaultAndTheNewFilter) {
  sqtest::TempDir dir;
  // The reset leaves the default filter as the first entry, so the added one becomes the second
  // record.
  ResetAdvisoryFilters();
  TAdvisoryFilter added;
  added.Name = "Filter 2";
  AdvisoryFiltersState.AdvisoryFilters.push_back(added);
  WriteAdvisoryFilters(dir / AdvisoryFiltersFileName, AdvisoryFiltersState.AdvisoryFilters);
  const std::string bytes = Read(dir / AdvisoryFiltersFileName);
  ASSERT_EQ(bytes.size(), 448u);
  EXPECT_EQ(bytes.substr(0, 224), ExpectedRecord("All Advisories (Default)", true, true));
  EXPECT_EQ(bytes.substr(224), ExpectedRecord("Filter 2", false, false));
}

TEST(AdvisoryFilters, RecordsReadBackAsWritten) {
  TAdvisoryFilter filter;
  // A name of 100 characters fills its field, and flags 0 and 121 are the two ends of the array,
  // where an offset error would show.
  filter.Name = std::string(100, 'x');
  filter.Shown[0] = filter.Shown[121] = true;
  const TAdvisoryFilter back = AdvisoryFilterFromRecord(AdvisoryFilterRecord(filter));
  EXPECT_EQ(back.Name, filter.Name);
  EXPECT_FALSE(back.ReadOnly);
  EXPECT_EQ(back.Shown, filter.Shown);
}

TEST(AdvisoryFilters, TruncatedFileKeepsItsWholeRecords) {
  sqtest::TempDir dir;
  const auto file = dir / AdvisoryFiltersFileName;
  // A missing file gives no value, which differs from a file holding no filters.
  EXPECT_FALSE(ReadAdvisoryFilters(file).has_value());
  TAdvisoryFilter user;
  user.Name = "Mine";
  WriteAdvisoryFilters(file, {DefaultAdvisoryFilter(), user});
  // 324 bytes hold one whole record and 100 bytes of the second, which is dropped.
  std::filesystem::resize_file(file, 224 + 100);
  const auto filters = ReadAdvisoryFilters(file);
  ASSERT_TRUE(filters.has_value());
  ASSERT_EQ(filters->size(), 1u);
  EXPECT_EQ((*filters)[0].Name, "All Advisories (Default)");
  EXPECT_TRUE((*filters)[0].ReadOnly);
}

TEST(AdvisoryFilters, FilterInUseDecidesAndUnlistedEventsFollowTheDefault) {
  ResetAdvisoryFilters();
  EXPECT_TRUE(AdvisoryShownByFilter(5));
  EXPECT_TRUE(AdvisoryShownByFilter(UnknownAdvisoryCode));
  TAdvisoryFilter user;
  user.Shown[5] = true;
  AdvisoryFiltersState.AdvisoryFilters.push_back(user);
  AdvisoryFiltersState.AdvisoryFilterInUse = 1;
  EXPECT_TRUE(AdvisoryShownByFilter(5));
  EXPECT_FALSE(AdvisoryShownByFilter(6));
  EXPECT_FALSE(AdvisoryShownByFilter(UnknownAdvisoryCode));
  // Code 6 is hidden by filter 1, so showing it proves that an index past the list does not keep
  // the previous choice.
  AdvisoryFiltersState.AdvisoryFilterInUse = 7;  // no such filter
  EXPECT_TRUE(AdvisoryShownByFilter(6));
  ResetAdvisoryFilters();
}

}  // namespace
}  // namespace sq
