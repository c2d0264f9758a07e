#pragma once
// Drawing the traced contour lines of an animated raster layer: the segments of the frame shown,
// in the contour colour, with their levels written along them.

#include "engine/frame.h"
#include "engine/raster_layers.h"

namespace sq {

// True when the layer's fill is drawn: no contours, or contours over the raster.
bool ContourLayerShowsRaster(const TImageAnimatedRasterLayer& Layer);

// Draws the contours of the frame the layer's animation shows, when it has any.
void DrawLayerContours(const TImageAnimatedRasterLayer& Layer, TFrameContext& Context);

}  // namespace sq
