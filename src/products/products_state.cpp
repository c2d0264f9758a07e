#include "products/products_state.h"

#include "engine/engine_state.h"
#include "net/http_client.h"
#include "products/active_cyclones.h"
#include "products/animation_loops.h"
#include "products/converter_bridge.h"
#include "products/data.h"
#include "products/download.h"
#include "products/invest_products.h"
#include "products/main_thread_call.h"
#include "products/observation_products.h"
#include "products/placefile_load.h"
#include "products/product_assembly.h"
#include "products/radar_products.h"
#include "products/responsive_wait.h"
#include "products/severe_products.h"
#include "products/storm_cells.h"
#include "products/surface_analysis.h"
#include "products/tropical_products.h"
#include "products/warning_products.h"

namespace sq {

void ResetProductsState() {
  // The download threads end first, so that nothing they hand over reaches reset state.
  ResetDownloadState();
  ResetActiveCyclonesState();
  ResetAnimationLoopsState();
  ResetConverterBridgeState();
  ResetDataState();
  ResetInvestProductsState();
  ResetObservationProductsState();
  ResetPlacefileLoadState();
  ResetProductAssemblyState();
  ResetRadarProductsState();
  ResetResponsiveWaitState();
  ResetSevereProductsState();
  ResetStormCellsState();
  ResetSurfaceAnalysisState();
  ResetTropicalProductsState();
  ResetWarningProductsState();
  // A closed main window shut transfers and main-thread calls for good (the download state's
  // reset above opens downloads again); a program started again takes them as at its first start.
  ReopenMainThreadCalls();
  SetTransfersClosed(false);
  ResetEngineState();
}

}  // namespace sq
