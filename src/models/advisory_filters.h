#pragma once
// The advisory filters: named sets of advisory event types, the one in use deciding which county
// advisories the map and the advisory list show, kept in the per-machine file adv_filters.dat
// as fixed 224-byte records.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundations/map_data.h"

namespace sq {

struct TAdvisoryFilter {
  std::string Name;  // at most MaxAdvisoryFilterName characters
  bool ReadOnly = false;
  std::array<bool, AdvisoryEventCount> Shown{};  // per event code
};

inline constexpr std::size_t AdvisoryFilterRecordSize = 224;
inline constexpr std::size_t MaxAdvisoryFilterName = 100;
inline constexpr const char* AdvisoryFiltersFileName = "adv_filters.dat";
inline constexpr const char* DefaultAdvisoryFilterName = "All Advisories (Default)";

// The read-only filter that shows every type.
TAdvisoryFilter DefaultAdvisoryFilter();

struct TAdvisoryFiltersState {
  // The filters and the index of the one in use; the main window starts them with the default.
  std::vector<TAdvisoryFilter> AdvisoryFilters{DefaultAdvisoryFilter()};
  int AdvisoryFilterInUse = 0;
};
extern TAdvisoryFiltersState AdvisoryFiltersState;

// AdvisoryFilters := { the default }, in use 0: the unit's reset.
void ResetAdvisoryFilters();

// Whether the filter in use shows an event code. An event outside the list (255) is shown only
// by a read-only filter, whose types are all switched on.
bool AdvisoryShownByFilter(int Code);

// The record bytes of a filter and back. A name longer than the record holds is cut.
std::string AdvisoryFilterRecord(const TAdvisoryFilter& Filter);
TAdvisoryFilter AdvisoryFilterFromRecord(const std::string& Record);

// The filters of the file's whole records (a cut last record is left out); nothing when the
// file does not exist. EInOutError when it cannot be read.
std::optional<std::vector<TAdvisoryFilter>> ReadAdvisoryFilters(const std::filesystem::path& File);
// Rewrites the file whole with every filter; a failed write leaves the old file. EInOutError.
void WriteAdvisoryFilters(const std::filesystem::path& File,
                          const std::vector<TAdvisoryFilter>& Filters);

}  // namespace sq
