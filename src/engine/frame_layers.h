#pragma once
// How the frame draws one visible layer: the border layer's slot as the outline layers, every
// other layer as its kind draws itself (raster layers as one quad per texture tile, animated
// raster and shape layers by their current frame, shape layers from their kept geometry with
// labels and the hover text box), the imagery tiles after the layer of their slot.

#include <cstdint>

#include "engine/frame.h"
#include "engine/map_types.h"

namespace sq {

void DrawFrameLayer(std::int32_t Slot, const TMapLayer& Layer, TFrameContext& Context);
// The frame's off-screen pass: each visible layer, in drawing order, draws what it later shows
// from the view (DrawOffscreen).
void DrawOffscreenLayers(TFrameContext& Context);

// Clears the texture stages so that plain coloured geometry draws untextured.
void UnbindTextures(const TFrameContext& Context);
// After a layer drawn through the data shaders: no shader, stages 1 and 2 empty.
void ResetDataShader(const TFrameContext& Context);

// CurrentFrameValue and CurrentFrameIndex of an animated raster layer with that many frames:
// the position truncated (continuous loops) or rounded, clamped to the frames.
void SetCurrentAnimationFrame(const TMapLayerAnimation& Animation, std::size_t Frames,
                              TFrameContext& Context);

// The outline layers at the border layer's slot, through FrameStages.BorderLayers.
void DrawBorderSlot(TFrameContext& Context);
// The current frame of a loop, by its colours or through the data shaders.
void DrawAnimatedRasterLayer(const TMapAnimatedRasterLayer& Layer, TFrameContext& Context);
void DrawShapeLayer(const TMapShapeLayer& Layer, TFrameContext& Context);

}  // namespace sq
