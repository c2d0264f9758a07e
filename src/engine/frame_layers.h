#pragma once
// How the frame draws one visible layer: the class of the layer decides (raster layers as one
// quad per texture tile, animated raster and shape layers by their current frame, the border
// layer's slot as the outline layers, shape layers from their kept geometry with labels and the
// hover text box, user shapefile layers by style group). Kinds without a drawer here draw nothing.

#include <cstdint>

#include "engine/frame.h"
#include "engine/map_types.h"

namespace sq {

void DrawFrameLayer(std::int32_t Slot, TMapLayer& Layer, TFrameContext& Context);

// Clears the texture stages so that plain coloured geometry draws untextured.
void UnbindTextures();
// After a layer drawn through the data shaders: no shader, stages 1 and 2 empty.
void ResetDataShader();

// CurrentFrameValue and CurrentFrameIndex of an animated raster layer with that many frames:
// the position truncated (continuous loops) or rounded, clamped to the frames.
void SetCurrentAnimationFrame(const TMapLayerAnimation& Animation, std::size_t Frames,
                              TFrameContext& Context);

// The outline layers at the border layer's slot, through FrameStages.BorderLayers.
void DrawBorderSlot(TFrameContext& Context);
void DrawRasterLayer(const TMapRasterLayer& Layer, TFrameContext& Context);
void DrawAnimatedRasterLayer(const TMapAnimatedRasterLayer& Layer, TFrameContext& Context);
void DrawAnimatedShapeLayer(const TMapAnimatedShapeLayer& Layer, TFrameContext& Context);
void DrawShapeLayer(const TMapShapeLayer& Layer, TFrameContext& Context);

}  // namespace sq
