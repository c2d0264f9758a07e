/*
 * Turns map shapes, sprites, text, boxes and raster frames into vertex batches and font draws.
 * Quad and sprite functions take map rows, which grow downwards, and negate them for the vertices,
 * while text functions take world Y. Geometry goes through the context's vertex processor, with
 * shader, texture and colour set before the batch begins. Text goes through the font sprite: layer
 * text waits in a shared queue until a flush draws it in order, and value boxes wait in the frame
 * context for their own drain. Raster frames also rely on the context's current frame index and
 * value being set beforehand.
 */
#include "engine/draw_primitives.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "engine/map_texture.h"
#include "engine/render.h"
#include "engine/screen_effects.h"
#include "engine/shape_geometry.h"
#include "engine/video_clock.h"

namespace sq {

// Shared by the functions here: the texts waiting for the next flush, the repaint rate and the
// index of the text box font.
TDrawPrimitivesState DrawPrimitivesState;

// Assigning a fresh state also drops any queued text that has not been flushed yet.
void ResetDrawPrimitivesState() { DrawPrimitivesState = {}; }

namespace {

using gfx::PrimitiveType;
using gfx::VertexFormat;

// Pixel positions: halves to even; a position no integer can hold (a degenerate projection)
// gives 0 rather than undefined behaviour.
int RoundPixel(double Value) {
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  const double rounded = std::nearbyint(Value);
  // The bound of 1e9 lies well under the largest 32-bit int, so the small pixel offsets added
  // afterwards cannot overflow.
  return std::isfinite(rounded) && std::abs(rounded) < 1e9 ? static_cast<int>(rounded) : 0;
}

// Replaces the top byte and keeps the colour: 0xF0F0F0 with alpha 230 becomes 0xE6F0F0F0.
TD3DColor WithAlpha(TD3DColor Color, std::uint8_t Alpha) {
  return (Color & 0x00FFFFFFu) | (static_cast<TD3DColor>(Alpha) << 24);
}

// Clamping comes before the cast because converting a double outside the byte's range is
// undefined; 300 gives 255 and -5 gives 0.
std::uint8_t AlphaByte(double Value) {
  return static_cast<std::uint8_t>(std::clamp(std::nearbyint(Value), 0.0, 255.0));
}

// Called after textured quads so that a later batch does not inherit their image, and before plain
// coloured ones.
void ClearStage0(TVertexProcessor& Processor) {
  Processor.SetTexture(0, nullptr, gfx::TextureFilter::Point, gfx::TextureFilter::Point);
}

// Also null when the text sprite or panel is missing, so a caller that gets a font may use both
// without checking. The device is not covered and needs its own test.
gfx::Font* FontAt(const TFrameContext& Context, std::int32_t Index) {
  if (!Context.Fonts || Index < 0 || static_cast<std::size_t>(Index) >= Context.Fonts->size() ||
      !Context.TextSprite || !Context.Panel)
    return nullptr;
  // The slot may hold no font, so an index in range can still give null.
  return (*Context.Fonts)[Index].Font.get();
}

// A world position on the screen, through the text matrices and the device viewport.
Vec3 ProjectText(const TFrameContext& Context, double X, double Y) {
  // Y is world Y, not a row. The device must exist, and the text matrices in FrameState must
  // already be those of the current view.
  return Project({static_cast<float>(X), static_cast<float>(Y), 0}, Context.Device->GetViewport(),
                 FrameState.TextProjection, FrameState.TextView, FrameState.TextWorld);
}

// Right and bottom are the panel's own edges, not a size added to Left and Top: the rectangle runs
// from the point to the panel's lower right corner.
gfx::PixelRect PanelRect(const TFrameContext& Context, int Left, int Top) {
  return {Left, Top, Context.Panel->Width(), Context.Panel->Height()};
}

// Must run between the text sprite's Begin and End.
void DrawTextIn(const TFrameContext& Context, gfx::Font& Font, const std::string& Text,
                gfx::PixelRect Rect, unsigned Format, TD3DColor Color) {
  Font.DrawText(Context.TextSprite, Text, Rect, Format, Color);
}

// In measuring mode the font fits the rectangle to the text and draws nothing, hence no sprite and
// colour 0. Rect is a copy, so the caller's rectangle is unchanged.
gfx::PixelRect Measure(gfx::Font& Font, const std::string& Text, gfx::PixelRect Rect) {
  Font.DrawText(nullptr, Text, Rect, gfx::TextCalcRect, 0);
  return Rect;
}

// The rectangle of the text centred on the (unrounded) projected point.
gfx::PixelRect CenteredRect(const TFrameContext& Context, gfx::Font& Font, const std::string& Text,
                            const Vec3& P) {
  // This first rectangle serves only to get the text's size; its position is discarded.
  const gfx::PixelRect size =
      Measure(Font, Text, PanelRect(Context, RoundPixel(P.x), RoundPixel(P.y)));
  const double w = size.right - size.left, h = size.bottom - size.top;
  // Each edge is rounded by itself from the exact centre: with P.x 100.5 and a width of 21, the
  // edges 90 and 111 come out.
  return {RoundPixel(P.x - w / 2), RoundPixel(P.y - h / 2), RoundPixel(P.x + w / 2),
          RoundPixel(P.y + h / 2)};
}

gfx::PixelRect Shifted(gfx::PixelRect R, int Dx, int Dy) {
  return {R.left + Dx, R.top + Dy, R.right + Dx, R.bottom + Dy};
}

// The angle is measured in row space, so it grows clockwise on the screen: 90 degrees at distance
// 10 from the origin gives (0, -10), straight below. The row is negated only at the end.
Vec3 PolarCorner(double X, double Row, double Distance, double Degrees) {
  const double a = Degrees * std::numbers::pi / 180;
  return {static_cast<float>(X + Distance * std::cos(a)),
          static_cast<float>(-(Row + Distance * std::sin(a))), 0};
}

}  // namespace

// Rows are negated world Y, so the vertical bounds swap: a view from Bottom 40 to Top 50 holds
// rows between -50 and -40. A point exactly on an edge is outside, and without a camera nothing is
// in view.
bool PointStrictlyInView(const TFrameContext& Context, double X, double Row) {
  if (!Context.Camera)
    return false;
  const TMapExtents& view = Context.Camera->Extents;
  return view.Left < X && X < view.Right && -view.Top < Row && Row < -view.Bottom;
}

// Texture, shader and colour must be set by the caller. Stage 0 is cleared afterwards, so the
// texture has to be bound again for each quad. UMax and VMax are the used share of the texture,
// below 1 when the image does not fill it.
void DrawTexturedQuad(const TFrameContext& Context, double Left, double Top, double Right,
                      double Bottom, double UMax, double VMax) {
  TVertexProcessor* processor = Context.VertexProcessor;
  if (!processor)
    return;
  // A strip of four corners in the order top left, top right, bottom left, bottom right makes the
  // two triangles.
  processor->BeginBatch(PrimitiveType::TriangleStrip, VertexFormat::Textured);
  processor->AddTexturedVertex(Left, -Top, 0, 0, 0);
  processor->AddTexturedVertex(Right, -Top, UMax, 0, 0);
  processor->AddTexturedVertex(Left, -Bottom, 0, VMax, 0);
  processor->AddTexturedVertex(Right, -Bottom, UMax, VMax, 0);
  processor->EndBatch();
  ClearStage0(*processor);
}

namespace {

// Each corner carries two texture positions, because two frames may fill different shares of their
// textures. Only stage 0 is cleared here; the other stages keep what the caller bound.
void DrawDualTexturedQuad(TVertexProcessor& Processor, double Left, double Top, double Right,
                          double Bottom, double U1Max, double V1Max, double U2Max, double V2Max) {
  Processor.BeginBatch(PrimitiveType::TriangleStrip, VertexFormat::DualTextured);
  Processor.AddDualTexturedVertex(Left, -Top, 0, 0, 0, 0, 0);
  Processor.AddDualTexturedVertex(Right, -Top, U1Max, 0, U2Max, 0, 0);
  Processor.AddDualTexturedVertex(Left, -Bottom, 0, V1Max, 0, V2Max, 0);
  Processor.AddDualTexturedVertex(Right, -Bottom, U1Max, V1Max, U2Max, V2Max, 0);
  Processor.EndBatch();
  ClearStage0(Processor);
}

}  // namespace

// Works out the quad without drawing it. On false the quad may be partly written and must not be
// used.
bool SpriteIconQuad(const TFrameContext& Context, std::int32_t SpriteIndex, std::uint8_t Alpha,
                    std::int32_t Rotation, TColorTriple Color, double X, double Y, double Scale,
                    std::int32_t FrameIndex, TSpriteQuad& Quad) {
  if (!Context.PointSprites || SpriteIndex < 0 ||
      static_cast<std::size_t>(SpriteIndex) >= Context.PointSprites->size() || FrameIndex < 0)
    return false;
  TPointSprite& sprite = (*Context.PointSprites)[SpriteIndex];
  Quad.Texture = PointSpriteTexture(sprite, static_cast<std::size_t>(FrameIndex));
  if (!Quad.Texture)
    return false;
  // Sizes are in pixels and turned into map units at the current zoom, so an icon keeps its size
  // on the screen.
  const double s = MapUnitsPerPixel();
  Quad.Filter = sprite.Flag2 ? gfx::TextureFilter::Point : gfx::TextureFilter::Linear;

  double width, height;
  // Three size rules. With Flag1, Scale multiplies the sprite's size; without it, a Scale of
  // exactly 1 means the sprite's own size, and any other Scale is itself the side of a square in
  // pixels. A 32 by 16 sprite at Scale 2 is thus 64 by 32 with Flag1 and 2 by 2 without.
  if (sprite.Flag1) {
    width = sprite.Width * Scale * s;
    height = sprite.Height * Scale * s;
  } else if (Scale == 1.0) {
    width = sprite.Width * s;
    height = sprite.Height * s;
  } else {
    width = height = Scale * s;
  }

  std::array<Vec3, 4> corners;
  if (Rotation == 0) {
    const double left = X - width / 2, right = X + width / 2;
    const double top = Y - height / 2, bottom = Y + height / 2;  // rows, negated here
    corners = {Vec3{static_cast<float>(left), static_cast<float>(-top), 0},
               Vec3{static_cast<float>(right), static_cast<float>(-top), 0},
               Vec3{static_cast<float>(left), static_cast<float>(-bottom), 0},
               Vec3{static_cast<float>(right), static_cast<float>(-bottom), 0}};
  } else if (sprite.Flag1) {
    // Each corner starts from its own angle, since the corners of an oblong do not lie at
    // multiples of 45 degrees.
    const double turn = std::abs(Rotation % 360);
    // Half the diagonal, the same for all four corners: a 30 by 40 icon gives 25.
    const double r = std::hypot(width / 2, height / 2);
    const double offsets[4][2] = {{-width / 2, -height / 2},
                                  {width / 2, -height / 2},
                                  {-width / 2, height / 2},
                                  {width / 2, height / 2}};
    for (int i = 0; i < 4; ++i) {
      const double angle = std::atan2(offsets[i][1], offsets[i][0]) * 180 / std::numbers::pi;
      corners[i] = PolarCorner(X, Y, r, angle + turn);
    }
  } else {
    const double side = Scale * s;
    // Adding 270 lines the fixed angles up with the corner order. Rotation 90 gives v = 360, so
    // the first corner lies at 675, that is 315 degrees: the image's top left has moved to the top
    // right, a quarter turn clockwise.
    const double v = std::abs(Rotation + 270);
    const double angles[4] = {v + 315, v + 45, v + 225, v + 135};
    for (int i = 0; i < 4; ++i)
      corners[i] = PolarCorner(X, Y, side / std::numbers::sqrt2, angles[i]);
  }
  // Texture positions in the same order as the corners; changing one order without the other would
  // mirror or twist the icon.
  static constexpr float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const TD3DColor color = TripleWithAlpha(Alpha, Color);
  // Emptied first so that a quad passed in again does not collect more than four corners.
  Quad.Corners.clear();
  for (int i = 0; i < 4; ++i)
    Quad.Corners.push_back({corners[i].x, corners[i].y, 0, color, uv[i][0], uv[i][1]});
  return true;
}

void DrawSpriteIcon(const TFrameContext& Context, std::int32_t SpriteIndex, std::uint8_t Alpha,
                    std::int32_t Rotation, TColorTriple Color, double X, double Y, double Scale,
                    std::int32_t FrameIndex) {
  TSpriteQuad quad;
  TVertexProcessor* processor = Context.VertexProcessor;
  if (!processor ||
      !SpriteIconQuad(Context, SpriteIndex, Alpha, Rotation, Color, X, Y, Scale, FrameIndex, quad))
    return;
  // The textured vertices are added without a colour, so it is set on the processor first; all
  // four corners share one, and the first stands for them.
  processor->SetColor(quad.Corners[0].color);
  processor->SetTexture(0, quad.Texture, quad.Filter, quad.Filter);
  processor->BeginBatch(PrimitiveType::TriangleStrip, VertexFormat::Textured);
  for (const gfx::TexturedVertex& v : quad.Corners)
    processor->AddTexturedVertex(v.x, v.y, v.u, v.v, 0);
  processor->EndBatch();
  ClearStage0(*processor);
}

namespace {

// Layers of equal z are drawn in slot order, so that of two equal layers the one added later is
// drawn over the other, whatever else the frame holds.
std::pair<std::int32_t, std::int32_t> DrawKey(const TVisibleLayerEntry& Entry) {
  // Pairs compare by z first and by slot only when z is equal: {1, 5} comes before {2, 0}.
  return {Entry.ZOrder, Entry.LayerIndex};
}

}  // namespace

// Quicksort in place over Lo to Hi, both included. An empty or single-entry range, or bounds
// outside the list, returns at once, so an empty list with Hi = -1 is fine.
void SortVisibleLayers(std::vector<TVisibleLayerEntry>& Entries, std::int32_t Lo, std::int32_t Hi) {
  if (Lo < 0 || Hi >= static_cast<std::int32_t>(Entries.size()) || Lo >= Hi)
    return;
  // The pivot is copied out because its slot becomes the hole that the first move fills.
  const TVisibleLayerEntry pivot = Entries[Lo];
  std::int32_t l = Lo, r = Hi;
  // The right end is scanned first, as the hole starts on the left; each move shifts the hole to
  // the other side. Keys 3, 1, 2: the 2 moves to the front, the left scan passes the 1 and meets
  // r, and the pivot 3 lands last, giving 2, 1, 3.
  while (r > l) {
    while (DrawKey(Entries[r]) >= DrawKey(pivot) && r > l)
      --r;
    if (r != l)
      Entries[l++] = Entries[r];
    while (DrawKey(Entries[l]) <= DrawKey(pivot) && r > l)
      ++l;
    if (r != l)
      Entries[r--] = Entries[l];
  }
  // Both scans have met at the hole: nothing before it sorts after the pivot and nothing behind it
  // sorts before, so this entry is final and left out of both recursive calls.
  Entries[l] = pivot;
  if (Lo < l)
    SortVisibleLayers(Entries, Lo, l - 1);
  if (Hi > l)
    SortVisibleLayers(Entries, l + 1, Hi);
}

// Dims a layer's alpha while the title overlay runs: out over the first 500 ticks, zero until
// 8200, back in until 8700. With Alpha 200, tick 125 gives 150 and tick 8450 gives 100. Calling it
// also has effects: it can start the screen flash and it ends the overlay.
std::int32_t TitleFade(std::int32_t Alpha) {
  if (!ScreenEffectsState.TitleOverlayActive)
    return Alpha;
  const std::uint32_t t = VideoTickCount() - ScreenEffectsState.TitleOverlayStart;
  if (t < 500) {
    // The flash begins in the second half of the fade-out, and not while one is already active,
    // since this runs again on later calls.
    if (t > 250 && !ScreenEffectsState.ScreenFlashActive)
      StartScreenFlash();
    return Alpha - RoundPixel(Alpha * static_cast<double>(t) / 500);
  }
  if (t < 8200)
    return 0;
  if (t < 8700)
    return RoundPixel(Alpha * static_cast<double>(t - 8200) / 500);
  // The first call from tick 8700 on switches the overlay off and puts the timer back; later calls
  // return at the top.
  ScreenEffectsState.TitleOverlayActive = false;
  RestoreRenderInterval();
  return Alpha;
}

// Integer division: a rate of 30 gives an interval of 33. A rate of zero or less falls back to
// 1000, which also avoids dividing by zero. Without the hook nothing happens.
void RestoreRenderInterval() {
  if (EngineHooks.SetRenderTimerInterval)
    EngineHooks.SetRenderTimerInterval(
        DrawPrimitivesState.RepaintRate > 0 ? 1000 / DrawPrimitivesState.RepaintRate : 1000);
}

// Only stores the text; it appears at the next FlushTextQueue, in the order queued. X and Y are
// world coordinates, and the shadow colour stays 0 as this kind does not use it.
void QueueMapText(const std::string& Text, TD3DColor Color, std::int32_t FontIndex, float X,
                  float Y, bool Centered) {
  DrawPrimitivesState.TextDrawQueue.push_back(
      {TMapFontDrawCall::MapText, Centered, X, Y, Text, FontIndex, Color, 0});
}

// The font index comes before the colour here, the reverse of QueueMapText. Both are integers, so
// swapped arguments would compile.
void QueueLabelText(const std::string& Text, std::int32_t FontIndex, TD3DColor Color, float X,
                    float Y, TD3DColor ShadowColor, bool Centered) {
  DrawPrimitivesState.TextDrawQueue.push_back(
      {TMapFontDrawCall::LabelText, Centered, X, Y, Text, FontIndex, Color, ShadowColor});
}

void FlushTextQueue(const TFrameContext& Context) {
  // One sprite batch for the whole queue: the texts go out in a few draws, still in order.
  if (Context.TextSprite)
    Context.TextSprite->Begin();
  // Each text opens and closes the sprite itself, nested inside the outer pair. Queued texts are
  // never right-aligned and never have a halo.
  for (const auto& call : DrawPrimitivesState.TextDrawQueue) {
    if (call.Kind == TMapFontDrawCall::LabelText)
      DrawLabelText(Context, call.Text, call.FontIndex, call.Color, call.X, call.Y,
                    call.ShadowColor, false, call.Centered, false);
    else
      DrawMapText(Context, call.Text, call.Color, call.FontIndex, call.X, call.Y, false,
                  call.Centered);
  }
  if (Context.TextSprite)
    Context.TextSprite->End();
  // Cleared even when a missing font or sprite kept texts from being drawn, so they do not pile up
  // or return in a later flush.
  DrawPrimitivesState.TextDrawQueue.clear();
}

// Y is world Y. Right alignment takes precedence over centring when both are asked for.
void DrawMapText(const TFrameContext& Context, const std::string& Text, TD3DColor Color,
                 std::int32_t FontIndex, float X, float Y, bool RightAligned, bool Centered) {
  gfx::Font* font = FontAt(Context, FontIndex);
  if (!font || !Context.Device)
    return;
  const Vec3 p = ProjectText(Context, X, Y);
  gfx::PixelRect rect = PanelRect(Context, RoundPixel(p.x), RoundPixel(p.y));
  Context.TextSprite->Begin();
  if (RightAligned) {
    // Right-aligned text ends 75 pixels short of the panel's right edge, wherever X lies: at 725
    // on a panel 800 wide.
    rect.right -= 75;
    DrawTextIn(Context, *font, Text, rect, gfx::TextRight, Color);
  } else if (Centered) {
    DrawTextIn(Context, *font, Text, CenteredRect(Context, *font, Text, p),
               gfx::TextCenter | gfx::TextVCenter, Color);
  } else {
    DrawTextIn(Context, *font, Text, rect, gfx::TextNoClip, Color);
  }
  Context.TextSprite->End();
}

// In pixels, and 0 when the font, the text sprite or the panel is missing.
int MapTextWidth(const TFrameContext& Context, const std::string& Text, std::int32_t FontIndex) {
  gfx::Font* font = FontAt(Context, FontIndex);
  return font ? font->TextWidth(Text) : 0;
}

// Draws the text several times, shadow copies first and the text last so that it stays on top.
// Halo takes precedence over right alignment, and that over centring.
void DrawLabelText(const TFrameContext& Context, const std::string& Text, std::int32_t FontIndex,
                   TD3DColor Color, float X, float Y, TD3DColor ShadowColor, bool RightAligned,
                   bool Centered, bool Halo) {
  gfx::Font* font = FontAt(Context, FontIndex);
  if (!font || !Context.Device)
    return;
  const Vec3 p = ProjectText(Context, X, Y);
  // Starts one pixel right of and below the point, so that the plain text, shifted back by one
  // each way, lands exactly on it with its shadow to the lower right.
  gfx::PixelRect rect = PanelRect(Context, RoundPixel(p.x) + 1, RoundPixel(p.y) + 1);
  if (RightAligned)
    rect.right -= 75;
  Context.TextSprite->Begin();
  if (Halo) {
    // Seen from the text at (-2, -1), these copies lie one pixel away on all four diagonals, with
    // one more at two right and one down, so the shadow colour shows on every side.
    for (auto [dx, dy] : {std::pair{0, 0}, {-1, 0}, {-3, 0}, {-3, -2}, {-1, -2}})
      DrawTextIn(Context, *font, Text, Shifted(rect, dx, dy), gfx::TextNoClip, ShadowColor);
    DrawTextIn(Context, *font, Text, Shifted(rect, -2, -1), gfx::TextNoClip, Color);
  } else if (RightAligned) {
    DrawTextIn(Context, *font, Text, rect, gfx::TextRight, ShadowColor);
    DrawTextIn(Context, *font, Text, Shifted(rect, 0, -1), gfx::TextRight, ShadowColor);
    DrawTextIn(Context, *font, Text, Shifted(rect, -1, -1), gfx::TextRight, Color);
  } else if (Centered) {
    const unsigned format = gfx::TextCenter | gfx::TextVCenter;
    const gfx::PixelRect centred = CenteredRect(Context, *font, Text, p);
    DrawTextIn(Context, *font, Text, centred, format, ShadowColor);
    DrawTextIn(Context, *font, Text, Shifted(centred, 0, -1), format, ShadowColor);
    DrawTextIn(Context, *font, Text, Shifted(centred, -1, -1), format, Color);
  } else {
    DrawTextIn(Context, *font, Text, rect, gfx::TextNoClip, ShadowColor);
    DrawTextIn(Context, *font, Text, Shifted(rect, 0, -1), gfx::TextNoClip, ShadowColor);
    DrawTextIn(Context, *font, Text, Shifted(rect, -1, -1), gfx::TextNoClip, Color);
  }
  Context.TextSprite->End();
}

// Position is in world units, and the box hangs to its lower right. Opacity is in thousandths,
// with 1000 the strongest.
void DrawTextBox(const TMapPoint& Position, const std::string& Text, std::int32_t Opacity,
                 const TFrameContext& Context) {
  gfx::Font* font = FontAt(Context, DrawPrimitivesState.BoldFont15);
  TVertexProcessor* processor = Context.VertexProcessor;
  if (!font || !Context.Device || !processor)
    return;
  const double u = Context.PixelSpan;
  const double a = Opacity / 1000.0;
  // The text starts 12 pixels from the position and the box 9, which leaves a margin of 3.
  const Vec3 p = ProjectText(Context, Position.X + 12 * u, Position.Y - 12 * u);
  const gfx::PixelRect text =
      Measure(*font, Text, PanelRect(Context, RoundPixel(p.x), RoundPixel(p.y)));
  // Text and outline are black at full strength while the fill reaches only 230, so the map shows
  // through a little. Opacity 500 gives 128 and 115.
  const TD3DColor textColor = WithAlpha(0, AlphaByte(a * 255));

  const double left = Position.X + 9 * u, top = Position.Y - 9 * u;
  // Six pixels more than the text make the 3-pixel margin on both sides: a text 40 by 16 gets a
  // box 46 by 22.
  const double right = left + (text.right - text.left + 6) * u;
  const double bottom = top - (text.bottom - text.top + 6) * u;
  ClearStage0(*processor);
  processor->SetColor(WithAlpha(0xF0F0F0, AlphaByte(a * 230)));
  processor->BeginBatch(PrimitiveType::TriangleStrip, VertexFormat::Colored);
  for (auto [x, y] : {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}})
    processor->AddColoredVertex(x, y, 0);
  processor->EndBatch();
  processor->Flush();

  processor->SetColor(textColor);
  processor->BeginBatch(PrimitiveType::LineStrip, VertexFormat::Colored);
  // The first corner is repeated to close the outline.
  for (auto [x, y] :
       {std::pair{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}})
    processor->AddColoredVertex(x, y, 0);
  processor->EndBatch();
  // The box must reach the device before the text, which takes another path through the sprite and
  // could otherwise end up beneath it.
  processor->Flush();

  Context.TextSprite->Begin();
  DrawTextIn(Context, *font, Text, text, gfx::TextNoClip, textColor);
  Context.TextSprite->End();
}

// Later boxes cover earlier ones. The list is emptied so that the next frame does not show them
// again.
void DrawTextBoxQueue(TFrameContext& Context) {
  for (const auto& call : Context.TextBoxCalls)
    DrawTextBox(call.Position, call.Text, call.Opacity, Context);
  Context.TextBoxCalls.clear();
}

// A MaxScale of 0 or less sets no limit; with 50000 the label still shows at 50000 and is dropped
// above it. The label's Y is a row, so it goes to the view test as it is.
void QueueShapeItemLabel(const TShapeItem& Item, std::uint8_t Alpha, bool CullPoints,
                         const TFrameContext& Context) {
  const TMapLabelEx& label = Item.Label;
  if (!Item.HasLabel || (label.MaxScale > 0 && Context.ScaleAtStart > label.MaxScale) ||
      (CullPoints && !PointStrictlyInView(Context, label.X, label.Y)))
    return;
  // Negated because the text queue takes world Y.
  const auto x = static_cast<float>(label.X), y = static_cast<float>(-label.Y);
  // A boxed label is drawn with the box colour as its shadow, not with a filled box. Alpha
  // replaces the top byte of both colours, and any Style other than 0 centres the text.
  if (label.Boxed)
    QueueLabelText(label.Text, label.FontIndex, WithAlpha(label.Color, Alpha), x, y,
                   WithAlpha(label.BoxColor, Alpha), label.Style != 0);
  else
    QueueMapText(label.Text, WithAlpha(label.Color, Alpha), label.FontIndex, x, y,
                 label.Style != 0);
}

// A hidden layer returns before its kept geometry is touched. For a visible one Update must
// precede Draw, so that what is drawn matches the layer as it is now.
void DrawIndexedShapeLayer(const TMapIndexedShapeLayer& Layer,
                           const std::vector<TMapExtents>& ShapeBounds, TFrameContext& Context) {
  if (!Layer.Visible)
    return;
  TIndexedGeometry& geometry = KeptIndexedGeometry(Layer);
  geometry.Update(Layer);
  geometry.Draw(Layer, ShapeBounds, Context);
  // Outline layers hold tens of thousands of lines: their pixels are filled while the next
  // layers are prepared, rather than all at the end of the frame.
  if (Context.Device)
    Context.Device->Submit();
  Context.SkipFlush = true;
}

namespace {

// The map rectangle that a frame (texture tile) of the loop covers.
TMapExtents AnimatedFrameRect(const TMapAnimatedRasterLayer& Layer, const TMapTextureTile& Tile) {
  // Spans in single precision, as the layer kinds' drawers take them.
  const double spanX = static_cast<float>(Layer.Right - Layer.Left);
  const double spanY = static_cast<float>(Layer.Bottom - Layer.Top);
  TMapExtents rect = MakeMapExtents(Layer.Left, Layer.Top, Layer.Left + spanX, Layer.Top + spanY);
  // Without the flag the layer's extents already are the outer edges of the image.
  if (!Layer.ExtentsAtPixelCentres || !Layer.Texture)
    return rect;
  // Half a pixel more on every side puts each pixel's centre on its grid point.
  const double columns = std::round(Tile.Extents.Right * Layer.Texture->GetWidth());
  const double rows = std::round(Tile.Extents.Bottom * Layer.Texture->GetHeight());
  // The tile's extents give the share of the texture in use, hence the pixel count. 200 columns
  // whose centres span 199 units are 1 apart, so 0.5 is added on each side. A single column has no
  // spacing to halve and adds nothing.
  const double halfX = columns > 1 ? spanX / (columns - 1) / 2 : 0;
  const double halfY = rows > 1 ? spanY / (rows - 1) / 2 : 0;
  // The half steps carry the sign of their spans, so the rectangle grows outwards whichever way it
  // runs.
  return MakeMapExtents(rect.Left - halfX, rect.Top - halfY, rect.Right + halfX,
                        rect.Bottom + halfY);
}

}  // namespace

// Draws the tile of the context's current frame, which must be set first. The shader stays set
// afterwards, so the caller has to reset it, as DrawOffscreen does.
void DrawAnimatedRasterFrame(const TMapAnimatedRasterLayer& Layer, bool ContourPass,
                             TFrameContext& Context) {
  TVertexProcessor* processor = Context.VertexProcessor;
  if (!processor || !Layer.Texture || !Layer.Animation)
    return;
  const auto& tiles = Layer.Texture->Tiles;
  const std::int32_t f = Context.CurrentFrameIndex;
  if (f < 0 || static_cast<std::size_t>(f) >= tiles.size())
    return;
  // How far the time has moved towards the next frame: value 3.25 at index 3 gives 0.25.
  const double fraction = Context.CurrentFrameValue - f;
  // A loop in its source colours has no palette lookup: its tiles are drawn as they are.
  const bool shaded = Layer.LookupTexture != nullptr;
  // Blending needs a continuous loop and a following tile, so the last frame is shown unblended. A
  // value more than one frame past the index is not blended either.
  const bool blend = (shaded || ContourPass) && Layer.Animation->Continuous && fraction <= 1 &&
                     static_cast<std::size_t>(f) + 1 < tiles.size();
  const auto maxValue = static_cast<float>(std::nearbyint(Layer.MaxValue));
  if (ContourPass)
    processor->SetShader(Context.LevelsShader, "maxVal", maxValue, "zCoefficient",
                         blend ? fraction : 0);
  else if (!shaded)
    processor->SetShader(nullptr, "", -1, "", -1);
  else if (blend)
    processor->SetShader(Context.InterpolationShader, "maxVal", maxValue, "zCoefficient", fraction);
  else
    processor->SetShader(Context.SmoothingShader, "maxVal", maxValue, "", -1);

  // Contours are searched in smoothly filtered data whatever filters the tile asks for.
  auto bind = [&](int Stage, const gfx::Texture* Texture, const TMapTextureTile& Filters) {
    const auto mag = ContourPass ? gfx::TextureFilter::Linear : Filters.MagFilter;
    const auto min = ContourPass ? gfx::TextureFilter::Linear : Filters.MinFilter;
    processor->SetTexture(Stage, Texture, mag, min);
  };
  const TMapTextureTile& tile = tiles[f];
  bind(0, tile.Texture.get(), tile);
  bind(1, Layer.LookupTexture.get(), tile);
  const TMapExtents rect = AnimatedFrameRect(Layer, tile);
  // The contour pass reads the next frame's stage even where it does not blend.
  const TMapTextureTile& next = blend ? tiles[f + 1] : tile;
  // Without a blend the contour pass has the same tile on stages 0 and 2, so both images agree and
  // the frame is unchanged.
  if (blend || ContourPass) {
    bind(2, next.Texture.get(), next);
    DrawDualTexturedQuad(*processor, rect.Left, rect.Top, rect.Right, rect.Bottom,
                         tile.Extents.Right, tile.Extents.Bottom, next.Extents.Right,
                         next.Extents.Bottom);
  } else {
    DrawTexturedQuad(Context, rect.Left, rect.Top, rect.Right, rect.Bottom, tile.Extents.Right,
                     tile.Extents.Bottom);
  }
}

// Spreads the whole image over the view. The processor, panel and device must be set, and the
// caller sets colour and shader beforehand.
void DrawViewImage(const TFrameContext& Context, const gfx::Texture* Image,
                   const TMapExtents& Extents, gfx::TextureFilter MinFilter) {
  Context.VertexProcessor->SetTexture(0, Image, gfx::TextureFilter::Linear, MinFilter);
  // At least 1, so a panel shrunk to nothing does not cause a division by zero.
  const double panelWidth = std::max(Context.Panel->Width(), 1);
  const double panelHeight = std::max(Context.Panel->Height(), 1);
  // Extents describe the panel, but the image covers the whole back buffer, so the quad is
  // stretched by their ratio. With a panel 800 wide, a buffer of 1000 and extents from 0 to 80,
  // the right edge becomes 100.
  const double right = Extents.Left + (Extents.Right - Extents.Left) *
                                          Context.Device->BackBufferWidth() / panelWidth;
  const double bottom = Extents.Top + (Extents.Bottom - Extents.Top) *
                                          Context.Device->BackBufferHeight() / panelHeight;
  // The quad takes map rows; the extents are world units.
  DrawTexturedQuad(Context, Extents.Left, -Extents.Top, right, -bottom, 1, 1);
}

}  // namespace sq
