/*
 * Draws the timed full-panel effects last in a frame and ends the flash by its elapsed time.
 * DrawScreenEffects first lets TitleFade advance the title, returns if nothing is active, then
 * sets the screen transforms and draws flash, title and inversion in that order, so the inversion
 * also covers the other two. The phase functions below turn elapsed milliseconds into an alpha, a
 * bar height or a yes/no without touching state. The flash counts from EngineTickCount, the title
 * from VideoTickCount, and both start ticks sit in ScreenEffectsState.
 */
#include "engine/screen_effects.h"

#include <algorithm>

#include "engine/draw_primitives.h"
#include "engine/render.h"
#include "engine/video_clock.h"
#include "foundations/numbers.h"

namespace sq {

TScreenEffectsState ScreenEffectsState;

void ResetScreenEffectsState() { ScreenEffectsState = {}; }

namespace {

constexpr std::uint32_t FlashFadeInEnd = 255;
constexpr std::uint32_t FlashHoldEnd = 2301;
constexpr std::uint32_t FlashEnd = 2651;
constexpr gfx::DeviceColor MessageColor = gfx::MakeDeviceColor(255, 0, 20, 230);
// Y grows downwards, so 0.73 lies inside the bottom bar, which reaches from 0.65 to 1 at full
// height.
constexpr float TitleTextY = 0.73f;

// One coloured strip of four vertices in screen units.
void DrawScreenStrip(TVertexProcessor& Processor, gfx::DeviceColor Color, double Left, double Top,
                     double Right, double Bottom) {
  Processor.SetColor(Color);
  Processor.BeginBatch(gfx::PrimitiveType::TriangleStrip, gfx::VertexFormat::Colored);
  Processor.AddColoredVertex(Left, Top, 0);
  Processor.AddColoredVertex(Right, Top, 0);
  Processor.AddColoredVertex(Left, Bottom, 0);
  Processor.AddColoredVertex(Right, Bottom, 0);
  Processor.EndBatch();
}

void DrawScreenFlash(const TFrameContext& Context) {
  TScreenEffectsState& s = ScreenEffectsState;
  TVertexProcessor& processor = *Context.VertexProcessor;
  // The tick count is read anew for each test, as the flash's phases are.
  const std::uint8_t alpha = ScreenFlashAlpha(EngineTickCount() - s.ScreenFlashStart);
  DrawScreenStrip(processor, alpha ? gfx::MakeDeviceColor(alpha, 255, 255, 255) : 0, -1, -1, 1, 1);
  // Unsigned subtraction keeps the elapsed time right when the tick counter wraps. The render
  // interval stays as it is while a title is still running.
  if (EngineTickCount() - s.ScreenFlashStart >= FlashEnd) {
    s.ScreenFlashActive = false;
    if (!s.TitleOverlayActive)
      RestoreRenderInterval();
  }
  // The white strip has to be out before DrawText, or it could cover the message.
  processor.Flush();
  if (!Context.MessageFont || s.TitleOverlayActive ||
      !HiddenMessageShown(EngineTickCount() - s.ScreenFlashStart))
    return;
  gfx::PixelRect rect{0, 0, Context.Panel->Width(), Context.Panel->Height()};
  Context.MessageFont->DrawText(nullptr, HiddenMessageText(s.HiddenMessageIndex), rect,
                                gfx::TextCenter | gfx::TextVCenter, MessageColor);
}

void DrawTitleOverlay(const TFrameContext& Context) {
  TVertexProcessor& processor = *Context.VertexProcessor;
  const std::uint32_t e = VideoTickCount() - ScreenEffectsState.TitleOverlayStart;
  const double h = TitleBarHeight(e);
  if (h > 0) {
    DrawScreenStrip(processor, kOpaqueBlack, -1, 1 - h, 1, 1);
    DrawScreenStrip(processor, kOpaqueBlack, -1, -1, 1, h - 1);
    processor.Flush();
  }
  // Zero is a valid alpha at both ends of the fade; only a negative value means there is no text
  // to draw.
  const int alpha = TitleTextAlpha(e);
  if (alpha < 0)
    return;
  DrawMapText(Context, ScreenEffectsState.TitleOverlayText,
              gfx::MakeDeviceColor(std::uint8_t(alpha), 255, 255, 255),
              ScreenEffectsState.TitleOverlayFont, 0.0f, TitleTextY, true, false);
  processor.Flush();
}

// Opaque white drawn over everything with the inverting blend.
void InvertFrame(const TFrameContext& Context) {
  TVertexProcessor& processor = *Context.VertexProcessor;
  // Queued vertices must be drawn before the blend mode changes, and the strip before it changes
  // back, or they would be drawn with the wrong blend.
  processor.Flush();
  Context.Device->SetBlendMode(gfx::BlendMode::Invert);
  DrawScreenStrip(processor, gfx::MakeDeviceColor(255, 255, 255, 255), -1, -1, 1, 1);
  processor.Flush();
  Context.Device->SetBlendMode(gfx::BlendMode::Alpha);
}

}  // namespace

std::uint8_t ScreenFlashAlpha(std::uint32_t E) {
  if (E < FlashFadeInEnd)
    return std::uint8_t(E);
  if (E < FlashHoldEnd)
    return 255;
  // Counting from 2300 makes the first fading millisecond already dimmer: 2301 gives 255 -
  // Round(0.73) = 254, and 2650 gives 255 - 255 = 0.
  if (E < FlashEnd)
    return std::uint8_t(255 - Round(255.0 * (E - 2300) / 350));
  return 0;
}

bool HiddenMessageShown(std::uint32_t E) { return E >= 256 && E < FlashHoldEnd; }

std::string HiddenMessageText(int Index) {
  switch (Index) {
    case 2: return "Qwmzbrt will be woken by water AND LOOK SO ALIVE!";
    case 4: return "This Qwmzbrt DO NOT EAT!";
    case 5: return "Qwmzbrt can easily absorb water.";
    case 6: return "As bath toy is also very fun.";
    default: return "It's the only water stuff item!";
  }
}

// At 1150 ms the bar is 650 / 1300 * 0.35 = 0.175 high, and again at 7750 ms on the way back.
double TitleBarHeight(std::uint32_t E) {
  constexpr double Full = 0.35;
  if (E < 500)
    return 0;
  if (E < 1800)
    return (E - 500) / 1300.0 * Full;
  if (E < 7100)
    return Full;
  if (E < 8400)
    return Full - (E - 7100) / 1300.0 * Full;
  return 0;
}

// The text appears 100 ms after the bars are full and is gone 100 ms before they shrink. At 2180
// ms alpha is 255 * 280 / 700 = 102, at 6580 ms it is 255 - 102 = 153.
int TitleTextAlpha(std::uint32_t E) {
  if (E < 1900 || E >= 7000)
    return -1;
  if (E < 2600)
    return int(Round(255.0 * (E - 1900) / 700));
  if (E < 6300)
    return 255;
  return int(255 - Round(255.0 * (E - 6300) / 700));
}

void SetScreenTransforms(const TFrameContext& Context) {
  const double panelWidth = std::max(Context.Panel->Width(), 1);
  const double panelHeight = std::max(Context.Panel->Height(), 1);
  // The projection spans the back buffer, scaled so that the panel alone fills -1..1: a 1920-pixel
  // buffer with a 960-pixel panel gets a right edge of 3. Passing -1 as the top makes Y grow
  // downwards.
  FrameState.TextProjection =
      OrthoOffCenterLH(-1, float(2 * Context.Device->BackBufferWidth() / panelWidth - 1),
                       float(2 * Context.Device->BackBufferHeight() / panelHeight - 1), -1, -1, 1);
  FrameState.TextView = Matrix::Identity();
  FrameState.TextWorld = Matrix::Identity();
  Context.Device->SetTransforms(FrameState.TextWorld, FrameState.TextView,
                                FrameState.TextProjection);
}

void DrawScreenEffects(TFrameContext& Context) {
  // The title's clock (its flash at 250 ms, its end at 8700 ms) runs through TitleFade, which the
  // screen elements call; called here too, a title also ends in frames that draw none of them.
  TitleFade(0);
  if (!ScreenEffectsState.ScreenFlashActive && !ScreenEffectsState.TitleOverlayActive &&
      !ScreenEffectsState.InvertFrameColors)
    return;
  SetScreenTransforms(Context);
  if (ScreenEffectsState.ScreenFlashActive)
    DrawScreenFlash(Context);
  if (ScreenEffectsState.TitleOverlayActive)
    DrawTitleOverlay(Context);
  if (ScreenEffectsState.InvertFrameColors)
    InvertFrame(Context);
}

}  // namespace sq
