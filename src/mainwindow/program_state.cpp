#include "mainwindow/program_state.h"

#include "mainwindow/advisory_filters.h"
#include "mainwindow/base_layers.h"
#include "mainwindow/county_selection.h"
#include "mainwindow/find_box.h"
#include "mainwindow/map.h"
#include "mainwindow/map_clicks.h"
#include "mainwindow/map_files.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/model_probe.h"
#include "mainwindow/observation_product_links.h"
#include "mainwindow/pointer_tracking.h"
#include "mainwindow/program_settings.h"
#include "mainwindow/severe_weather.h"
#include "mainwindow/user_lists.h"
#include "panels/products.h"
#include "products/products_state.h"

namespace sq {

void ResetProgramState() {
  InstallInteractionHost(nullptr);
  ProgramSettings = {};
  ResetAdvisoryFilters();
  ResetBaseLayersState();
  ResetCountySelectionState();
  ResetFindBoxState();
  ResetMapState();
  ResetMapClicksState();
  ResetMapFilesState();
  ResetModelProbeState();
  ResetObservationProductLinksState();
  ResetPointerTrackingState();
  ResetSevereWeatherState();
  ResetUserListsState();
  ResetMapProductsState();
  ResetProductsState();
}

}  // namespace sq
