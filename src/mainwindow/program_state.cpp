/*
 * Calls the units' reset functions in one place, so that values set by one test case do not reach
 * the next. A unit that gains program-wide state needs its reset added here.
 */
#include "mainwindow/program_state.h"

#include "mainwindow/base_layers.h"
#include "mainwindow/county_selection.h"
#include "mainwindow/find_box.h"
#include "mainwindow/home_alerts.h"
#include "mainwindow/keyboard.h"
#include "mainwindow/layer_menus.h"
#include "mainwindow/map.h"
#include "mainwindow/map_clicks.h"
#include "mainwindow/map_files.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/model_probe.h"
#include "mainwindow/observation_product_links.h"
#include "mainwindow/severe_weather.h"
#include "models/advisory_filters.h"
#include "models/pointer_position.h"
#include "models/program_settings.h"
#include "models/text_editing.h"
#include "models/user_lists.h"
#include "panels/products.h"
#include "products/products_state.h"

namespace sq {

void ResetProgramState() {
  // The map interaction loses its host first, before the state behind it is cleared.
  InstallInteractionHost(nullptr);
  // The settings are reset by assignment, which gives each field its default value.
  ProgramSettings = {};
  ResetAdvisoryFilters();
  ResetBaseLayersState();
  ResetCountySelectionState();
  ResetFindBoxState();
  ResetHomeAlertsState();
  ResetKeyboardState();
  ResetLayerMenusState();
  ResetMapState();
  ResetMapClicksState();
  ResetMapFilesState();
  ResetModelProbeState();
  ResetObservationProductLinksState();
  ResetPointerTrackingState();
  ResetSevereWeatherState();
  ResetTextEditingState();
  ResetUserListsState();
  ResetMapProductsState();
  ResetProductsState();
}

}  // namespace sq
