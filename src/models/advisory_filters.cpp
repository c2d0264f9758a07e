/*
 * Keeps the advisory filters in one shared state, answers whether the filter in use shows an event
 * code, and turns filters into fixed-size records and back. Reading cuts a file into records and
 * decodes them one by one; writing encodes the given filters and replaces the file once. Neither
 * touches the shared state, so a caller has to store what it read.
 */
#include "models/advisory_filters.h"

#include "foundations/record_files.h"

namespace sq {

TAdvisoryFiltersState AdvisoryFiltersState;

namespace {

// The name takes a length byte and 100 characters, bytes 0 to 100, so the read-only flag follows
// at 101. From 102 on, a 224-byte record has room for 122 one-byte event flags.
constexpr std::size_t NameOffset = 0;
constexpr std::size_t ReadOnlyOffset = 101;
constexpr std::size_t FlagsOffset = 102;

}  // namespace

TAdvisoryFilter DefaultAdvisoryFilter() {
  TAdvisoryFilter filter;
  filter.Name = DefaultAdvisoryFilterName;
  filter.ReadOnly = true;
  filter.Shown.fill(true);
  return filter;
}

void ResetAdvisoryFilters() { AdvisoryFiltersState = {}; }

bool AdvisoryShownByFilter(int Code) {
  // An index that points at no filter hides nothing.
  if (AdvisoryFiltersState.AdvisoryFilterInUse < 0 ||
      std::size_t(AdvisoryFiltersState.AdvisoryFilterInUse) >=
          AdvisoryFiltersState.AdvisoryFilters.size())
    return true;
  const TAdvisoryFilter& filter =
      AdvisoryFiltersState.AdvisoryFilters[std::size_t(AdvisoryFiltersState.AdvisoryFilterInUse)];
  if (Code < 0 || Code >= AdvisoryEventCount)
    return filter.ReadOnly;
  return filter.Shown[std::size_t(Code)];
}

std::string AdvisoryFilterRecord(const TAdvisoryFilter& Filter) {
  TRecordWriter record(AdvisoryFilterRecordSize);
  record.ShortString(NameOffset, MaxAdvisoryFilterName, Filter.Name);
  record.Boolean(ReadOnlyOffset, Filter.ReadOnly);
  for (std::size_t code = 0; code < Filter.Shown.size(); ++code)
    record.Boolean(FlagsOffset + code, Filter.Shown[code]);
  return record.Bytes();
}

TAdvisoryFilter AdvisoryFilterFromRecord(const std::string& Record) {
  const TRecordReader record(Record);
  TAdvisoryFilter filter;
  filter.Name = record.ShortString(NameOffset, MaxAdvisoryFilterName);
  filter.ReadOnly = record.Boolean(ReadOnlyOffset);
  // Only a byte of exactly 1 switches a type on; 2 or 255 reads as off.
  for (std::size_t code = 0; code < filter.Shown.size(); ++code)
    filter.Shown[code] = record.U8(FlagsOffset + code) == 1;
  return filter;
}

std::optional<std::vector<TAdvisoryFilter>> ReadAdvisoryFilters(const std::filesystem::path& File) {
  const std::optional<std::string> bytes = ReadWholeFile(File);
  if (!bytes)
    return std::nullopt;
  std::vector<TAdvisoryFilter> filters;
  // A file of 500 bytes gives records at 0 and 224; the last 52 bytes are left.
  for (std::size_t at = 0; at + AdvisoryFilterRecordSize <= bytes->size();
       at += AdvisoryFilterRecordSize)
    filters.push_back(AdvisoryFilterFromRecord(bytes->substr(at, AdvisoryFilterRecordSize)));
  return filters;
}

void WriteAdvisoryFilters(const std::filesystem::path& File,
                          const std::vector<TAdvisoryFilter>& Filters) {
  std::string bytes;
  for (const TAdvisoryFilter& filter : Filters)
    bytes += AdvisoryFilterRecord(filter);
  ReplaceFile(File, bytes);
}

}  // namespace sq
