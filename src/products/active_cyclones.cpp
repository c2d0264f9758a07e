#include "products/active_cyclones.h"

#include <algorithm>

#include "foundations/globals.h"

namespace sq {

std::vector<TActiveCyclone> ActiveCyclones;
int ActiveCycloneIndex = -1;
bool ActiveCyclonesKnown = false;

namespace {

std::string SelectedCode;

}  // namespace

void SetActiveCyclones(std::vector<TActiveCyclone> List) {
  ActiveCyclones = std::move(List);
  ActiveCyclonesKnown = true;
  const auto found = std::find_if(ActiveCyclones.begin(), ActiveCyclones.end(),
                                  [](const TActiveCyclone& c) { return c.Code == SelectedCode; });
  if (found != ActiveCyclones.end())
    ActiveCycloneIndex = int(found - ActiveCyclones.begin());
  else if (ActiveCyclones.empty())
    ActiveCycloneIndex = -1;  // the code stays: the system is selected again when it returns
  else
    SelectActiveCycloneIndex(0);
}

void SelectActiveCycloneIndex(int Index) {
  const bool valid = Index >= 0 && std::size_t(Index) < ActiveCyclones.size();
  ActiveCycloneIndex = valid ? Index : -1;
  SelectedCode = valid ? ActiveCyclones[std::size_t(Index)].Code : std::string();
}

const TActiveCyclone* SelectedActiveCyclone() {
  return ActiveCycloneIndex >= 0 && std::size_t(ActiveCycloneIndex) < ActiveCyclones.size()
             ? &ActiveCyclones[std::size_t(ActiveCycloneIndex)]
             : nullptr;
}

std::vector<TActiveCyclone> ReadCycloneIndexes(const std::string& AtlanticFile,
                                               const std::string& PacificFile) {
  std::vector<TActiveCyclone> list = ParseCycloneIndex(ReadTextFile(AtlanticFile), true);
  for (TActiveCyclone& cyclone : ParseCycloneIndex(ReadTextFile(PacificFile), false))
    list.push_back(std::move(cyclone));
  return list;
}

}  // namespace sq
