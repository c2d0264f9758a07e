#pragma once
// The pictures every layer drawer builds on: textured quads in map coordinates, point-sprite
// icons, map text (directly or through the per-frame text queue), hover text boxes, the z-order
// sort of the visible layers, the fade of screen elements under the title overlay, the labels of
// shape items and the drawer of indexed outline layers. Main thread, inside a frame; map
// coordinates are world space (column, -row) unless a parameter says rows.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "engine/map_types.h"

namespace sq {

struct TMapFontDrawCall {
  enum : std::uint8_t { MapText = 0, LabelText = 1 };
  std::uint8_t Kind = MapText;
  bool Centered = false;
  float X = 0, Y = 0;  // world coordinates
  std::string Text;
  std::int32_t FontIndex = 0;
  TD3DColor Color = 0;
  TD3DColor ShadowColor = 0;  // labels only
};

struct TDrawPrimitivesState {
  std::vector<TMapFontDrawCall> TextDrawQueue;
  std::int32_t BoldFont15 = -1;        // "Arial" 15 bold, made by the main window
  std::int32_t RadarSiteTexture = -1;  // sprite handle of the markers of kind-1 items
  std::int32_t RepaintRate = 20;       // frames per second of RenderTimer, kept by the main
                                       // window from its settings
};
extern TDrawPrimitivesState DrawPrimitivesState;
// Back to the state of a fresh start.
void ResetDrawPrimitivesState();

// Top and Bottom are map rows (negated here); the caller sets stage 0's texture first.
void DrawTexturedQuad(const TFrameContext& Context, double Left, double Top, double Right,
                      double Bottom, double UMax, double VMax);
// The icon DrawSpriteIcon draws: its texture and filter and the corners of its triangle strip
// (world units, taking the texture corners (0, 0), (1, 0), (0, 1), (1, 1) in that order).
struct TSpriteQuad {
  const gfx::Texture* Texture = nullptr;
  gfx::TextureFilter Filter = gfx::TextureFilter::Linear;
  std::vector<gfx::TexturedVertex> Corners;
};
// False when the sprite draws nothing (no such sprite or frame).
bool SpriteIconQuad(const TFrameContext& Context, std::int32_t SpriteIndex, std::uint8_t Alpha,
                    std::int32_t Rotation, TColorTriple Color, double X, double Y, double Scale,
                    std::int32_t FrameIndex, TSpriteQuad& Quad);
// X and Y: map column and row.
void DrawSpriteIcon(const TFrameContext& Context, std::int32_t SpriteIndex, std::uint8_t Alpha,
                    std::int32_t Rotation, TColorTriple Color, double X, double Y, double Scale,
                    std::int32_t FrameIndex);

// Ascending by ZOrder over Entries[Lo..Hi], equal keys in LayerIndex order (first-element-pivot
// quicksort).
void SortVisibleLayers(std::vector<TVisibleLayerEntry>& Entries, std::int32_t Lo, std::int32_t Hi);

// The alpha of screen elements while the title overlay runs (fades out, hides, fades in).
std::int32_t TitleFade(std::int32_t Alpha);
// Puts RenderTimer back to the repaint rate of the settings (1000 ms at rate 0).
void RestoreRenderInterval();

void QueueMapText(const std::string& Text, TD3DColor Color, std::int32_t FontIndex, float X,
                  float Y, bool Centered);
void QueueLabelText(const std::string& Text, std::int32_t FontIndex, TD3DColor Color, float X,
                    float Y, TD3DColor ShadowColor, bool Centered);
// Draws the queue in order and empties it.
void FlushTextQueue(const TFrameContext& Context);
void DrawMapText(const TFrameContext& Context, const std::string& Text, TD3DColor Color,
                 std::int32_t FontIndex, float X, float Y, bool RightAligned, bool Centered);
// The width in pixels of Text in the map font FontIndex; 0 without that font.
int MapTextWidth(const TFrameContext& Context, const std::string& Text, std::int32_t FontIndex);
void DrawLabelText(const TFrameContext& Context, const std::string& Text, std::int32_t FontIndex,
                   TD3DColor Color, float X, float Y, TD3DColor ShadowColor, bool RightAligned,
                   bool Centered, bool Halo);
void DrawTextBox(const TMapPoint& Position, const std::string& Text, std::int32_t Opacity,
                 const TFrameContext& Context);
// Draws every text box of the frame in order and empties the list.
void DrawTextBoxQueue(TFrameContext& Context);

// Queues the item's label unless its maximum scale hides it or, with CullPoints, its point is not
// strictly inside the view; Alpha replaces the alpha of its colours.
void QueueShapeItemLabel(const TShapeItem& Item, std::uint8_t Alpha, bool CullPoints,
                         const TFrameContext& Context);
// X and Row (a map column and row) lie strictly inside the view.
bool PointStrictlyInView(const TFrameContext& Context, double X, double Row);
// The layer's shapes whose bounds (map columns and rows, one per shape: the outline set's
// cached bounds) meet or touch the view; a shape without bounds (the counties' one record) is
// culled strip by strip. The lines are handed to the driver before the call returns.
void DrawIndexedShapeLayer(const TMapIndexedShapeLayer& Layer,
                           const std::vector<TMapExtents>& ShapeBounds, TFrameContext& Context);
// The current frame (Context.CurrentFrameIndex and CurrentFrameValue) of the animated raster
// layer, through the data shaders; a continuous loop blends towards the next frame. The frame
// covers the layer's extents, or with ExtentsAtPixelCentres half a pixel more on every side.
// ContourPass (the off-screen pass of fluid contours): with linear filters, the blended data itself
// rather than its palette colours. The caller flushes and resets the shader and stages 1 and 2.
void DrawAnimatedRasterFrame(const TMapAnimatedRasterLayer& Layer, bool ContourPass,
                             TFrameContext& Context);
// Lays an image of the back buffer's size, drawn for the view Extents, over the map exactly where
// it was drawn (the panel's part of it covers Extents), with the processor's colour.
void DrawViewImage(const TFrameContext& Context, const gfx::Texture* Image,
                   const TMapExtents& Extents, gfx::TextureFilter MinFilter);

}  // namespace sq
