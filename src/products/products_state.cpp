#include "products/products_state.h"

#include "engine/engine_state.h"
#include "net/http_client.h"
#include "products/active_cyclones.h"
#include "products/animation_loops.h"
#include "products/download.h"
#include "products/main_thread_call.h"
#include "products/placefile_load.h"
#include "products/product_assembly.h"
#include "products/responsive_wait.h"
#include "products/severe_products.h"
#include "products/surface_analysis.h"
#include "products/tropical_products.h"
#include "products/warning_products.h"

namespace sq {

void ResetProductsState() {
  ResetActiveCyclonesState();
  ResetAnimationLoopsState();
  ResetPlacefileLoadState();
  ResetProductAssemblyState();
  ResetResponsiveWaitState();
  ResetSevereProductsState();
  ResetSurfaceAnalysisState();
  ResetTropicalProductsState();
  ResetWarningProductsState();
  // A closed main window shut downloads, transfers and main-thread calls for good; a program
  // started again takes them as at its first start.
  RestartDownloads();
  ReopenMainThreadCalls();
  SetTransfersClosed(false);
  ResetEngineState();
}

}  // namespace sq
