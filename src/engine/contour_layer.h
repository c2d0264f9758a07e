#pragma once
// Drawing the contours of an animated raster layer: the traced lines of the frame shown, in
// the contour colour, with the level of the line under the pointer in a value box when the
// layer asks for it; or, for fluid contours, the lines
// the contour shader finds in the view's data of the frame shown, blended between frames, which
// the frame's off-screen pass draws before the layers. Also how a data loop draws itself.

#include "engine/frame.h"
#include "engine/raster_layers.h"

namespace sq {

// True when the layer's fill is drawn: no contours, or contours over the raster.
bool ContourLayerShowsRaster(const TImageAnimatedRasterLayer& Layer);

// Draws the traced contours of frame Frame of the layer, when it has any, with the rollover box
// of the line under the pointer.
void DrawContourLines(const TImageAnimatedRasterLayer& Layer, std::size_t Frame,
                      TFrameContext& Context);

// The fluid contour lines of the layer from its target, once the off-screen pass filled it.
void DrawFluidContours(const TImageAnimatedRasterLayer& Layer, TFrameContext& Context);

}  // namespace sq
