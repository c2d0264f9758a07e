#include "engine/engine_state.h"

#include "engine/background.h"
#include "engine/camera_flights.h"
#include "engine/draw_primitives.h"
#include "engine/frame.h"
#include "engine/frame_demand.h"
#include "engine/hit_tests.h"
#include "engine/legend.h"
#include "engine/map_overlays.h"
#include "engine/map_view.h"
#include "engine/placefile.h"
#include "engine/placefile_draw.h"
#include "engine/render.h"
#include "engine/screen_effects.h"
#include "engine/screen_elements.h"
#include "engine/shape_cache.h"
#include "engine/shapefile_drawer.h"
#include "engine/video_clock.h"
#include "engine/view_navigation.h"
#include "foundations/foundations_state.h"

namespace sq {

void ResetEngineState() {
  // Textures held outside the render state are freed in the engine's context, before the
  // engine itself is released: the panel's, also when no device could be made on it (a logo
  // loaded since lives there all the same).
  if (gfx::RenderSurface* panel = MapPanel())
    panel->MakeCurrent();
  ResetBackgroundState();
  ResetCameraFlightsState();
  ResetDrawPrimitivesState();
  ResetFrameState();
  ResetFrameDemandState();
  ResetHitTestsState();
  ResetLegendState();
  ResetMapOverlayState();
  ResetPlacefileState();
  ResetPlacefileDrawState();
  ResetScreenEffectsState();
  ResetScreenElementsState();
  ResetShapeCacheState();
  ResetShapefileDrawerState();
  ResetVideoClockState();
  ResetViewNavigationState();
  ResetMapEngine();
  ResetMapView();
  ResetFoundationsState();
}

}  // namespace sq
