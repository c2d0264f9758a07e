#pragma once
// Drawing a user shapefile layer: per style group and per shape culled by bounds, polylines that
// cross the view edge clipped to it, others decimated to one vertex per pixel of movement. Each
// part of a multi-part shape is its own line strip. Main thread, inside a frame.

#include "engine/frame.h"
#include "engine/shape_cache.h"

namespace sq {

struct TShapefileDrawerState {
  // "Debug Mode" of the main menu: shapefile lines go through the map's line interface (one
  // pixel, no antialiasing) instead of the vertex batches, so that the two line paths can be
  // compared.
  bool DebugMode = false;
};
extern TShapefileDrawerState ShapefileDrawerState;
void ResetShapefileDrawerState();

void DrawShapefileLayer(const TMapStyledShapefileLayer& Layer, TFrameContext& Context);

}  // namespace sq
