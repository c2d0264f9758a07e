#pragma once
// Drawing a user shapefile layer: per style group and per shape culled by bounds, polylines that
// cross the view edge clipped to it, others decimated to one vertex per pixel of movement. Each
// part of a multi-part shape is its own line strip. Main thread, inside a frame.

#include "engine/frame.h"
#include "engine/shape_cache.h"

namespace sq {

void DrawShapefileLayer(const TMapStyledShapefileLayer& Layer, TFrameContext& Context);

}  // namespace sq
