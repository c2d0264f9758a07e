/*
 * Turns the advisories selected in the list into the county objects that pulse on the map. The
 * first tick that finds a layer without a pulse only creates and starts it; a later tick hands it
 * the objects. Whoever changes the selection must set CountySelectionChanged, which the tick
 * clears once it has used it, and ticks do nothing while CountySelectionUpdating is set.
 */
#include "mainwindow/county_selection.h"

#include <memory>

#include "engine/animation.h"
#include "engine/map_types.h"
#include "products/warning_products.h"

namespace sq {

TCountySelectionState CountySelectionState;

void ResetCountySelectionState() { CountySelectionState = {}; }

namespace {

constexpr std::uint32_t PulsePeriodMs = 750;

// Goes from advisory id to its area codes and from each code to the objects having an item with
// that Tag. Ids no longer among the advisories are skipped. An object is added once per matching
// item, so its index can appear more than once.
std::vector<std::uint32_t> SelectedCountyObjects(const TMapShapeLayer& Counties) {
  std::vector<std::uint32_t> objects;
  for (const std::string& id : CountySelectionState.SelectedAdvisories) {
    const int index = CountyAdvisoryIndex(id);
    if (index < 0)
      continue;
    for (const std::int32_t code : WarningProductsState.CountyAdvisories[std::size_t(index)].Areas)
      for (std::size_t k = 0; k < Counties.Objects().size(); ++k)
        for (const TShapeItem& item : Counties.Objects()[k])
          if (item.Tag == code)
            objects.push_back(std::uint32_t(k));
  }
  return objects;
}

}  // namespace

void CountySelectTick(TMapShapeLayer* Counties) {
  if (CountySelectionState.CountySelectionUpdating || !Counties)
    return;
  if (!Counties->Pulse) {
    Counties->Pulse = std::make_unique<TMapCountyPulseAnimation>();
    Counties->Pulse->Period = PulsePeriodMs;
    Counties->Pulse->Start();
    return;
  }
  if (CountySelectionState.SelectedAdvisories.empty() ||
      !CountySelectionState.CountySelectionChanged)
    return;
  Counties->Pulse->Counties = SelectedCountyObjects(*Counties);
  CountySelectionState.CountySelectionChanged = false;
}

}  // namespace sq
