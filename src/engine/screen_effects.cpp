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
constexpr float TitleTextY = 0.73f;

// One coloured strip of four vertices in screen units.
void DrawScreenStrip(gfx::DeviceColor Color, double Left, double Top, double Right, double Bottom) {
  RenderState.VertexProcessor->SetColor(Color);
  RenderState.VertexProcessor->BeginBatch(gfx::PrimitiveType::TriangleStrip,
                                          gfx::VertexFormat::Colored);
  RenderState.VertexProcessor->AddColoredVertex(Left, Top, 0);
  RenderState.VertexProcessor->AddColoredVertex(Right, Top, 0);
  RenderState.VertexProcessor->AddColoredVertex(Left, Bottom, 0);
  RenderState.VertexProcessor->AddColoredVertex(Right, Bottom, 0);
  RenderState.VertexProcessor->EndBatch();
}

void DrawScreenFlash() {
  // The tick count is read anew for each test, as the flash's phases are.
  const std::uint8_t alpha = ScreenFlashAlpha(EngineTickCount() - RenderState.ScreenFlashStart);
  DrawScreenStrip(alpha ? gfx::MakeDeviceColor(alpha, 255, 255, 255) : 0, -1, -1, 1, 1);
  if (EngineTickCount() - RenderState.ScreenFlashStart >= FlashEnd) {
    RenderState.ScreenFlashActive = false;
    if (!RenderState.TitleOverlayActive)
      RestoreRenderInterval();
  }
  RenderState.VertexProcessor->Flush();
  if (!RenderState.MessageFont || RenderState.TitleOverlayActive ||
      !HiddenMessageShown(EngineTickCount() - RenderState.ScreenFlashStart))
    return;
  gfx::PixelRect rect{0, 0, RenderState.MapPanel->Width(), RenderState.MapPanel->Height()};
  RenderState.MessageFont->DrawText(nullptr,
                                    HiddenMessageText(ScreenEffectsState.HiddenMessageIndex), rect,
                                    gfx::TextCenter | gfx::TextVCenter, MessageColor);
}

void DrawTitleOverlay() {
  const std::uint32_t e = VideoTickCount() - RenderState.TitleOverlayStart;
  const double h = TitleBarHeight(e);
  if (h > 0) {
    DrawScreenStrip(kOpaqueBlack, -1, 1 - h, 1, 1);
    DrawScreenStrip(kOpaqueBlack, -1, -1, 1, h - 1);
    RenderState.VertexProcessor->Flush();
  }
  const int alpha = TitleTextAlpha(e);
  if (alpha < 0)
    return;
  DrawMapText(RenderState.TitleOverlayText,
              gfx::MakeDeviceColor(std::uint8_t(alpha), 255, 255, 255),
              ScreenEffectsState.TitleOverlayFont, 0.0f, TitleTextY, true, false);
  RenderState.VertexProcessor->Flush();
}

// Opaque white drawn over everything with the inverting blend.
void InvertFrame() {
  RenderState.VertexProcessor->Flush();
  RenderState.MapDevice->SetBlendMode(gfx::BlendMode::Invert);
  DrawScreenStrip(gfx::MakeDeviceColor(255, 255, 255, 255), -1, -1, 1, 1);
  RenderState.VertexProcessor->Flush();
  RenderState.MapDevice->SetBlendMode(gfx::BlendMode::Alpha);
}

}  // namespace

std::uint8_t ScreenFlashAlpha(std::uint32_t E) {
  if (E < FlashFadeInEnd)
    return std::uint8_t(E);
  if (E < FlashHoldEnd)
    return 255;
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

int TitleTextAlpha(std::uint32_t E) {
  if (E < 1900 || E >= 7000)
    return -1;
  if (E < 2600)
    return int(Round(255.0 * (E - 1900) / 700));
  if (E < 6300)
    return 255;
  return int(255 - Round(255.0 * (E - 6300) / 700));
}

void SetScreenTransforms() {
  const double panelWidth = std::max(RenderState.MapPanel->Width(), 1);
  const double panelHeight = std::max(RenderState.MapPanel->Height(), 1);
  FrameState.TextProjection = OrthoOffCenterLH(
      -1, float(2 * RenderState.MapDevice->BackBufferWidth() / panelWidth - 1),
      float(2 * RenderState.MapDevice->BackBufferHeight() / panelHeight - 1), -1, -1, 1);
  FrameState.TextView = Matrix::Identity();
  FrameState.TextWorld = Matrix::Identity();
  RenderState.MapDevice->SetTransforms(FrameState.TextWorld, FrameState.TextView,
                                       FrameState.TextProjection);
}

void DrawScreenEffects(TFrameContext&) {
  // The title's clock (its flash at 250 ms, its end at 8700 ms) runs through TitleFade, which the
  // screen elements call; called here too, a title also ends in frames that draw none of them.
  TitleFade(0);
  if (!RenderState.ScreenFlashActive && !RenderState.TitleOverlayActive &&
      !ScreenEffectsState.InvertFrameColors)
    return;
  SetScreenTransforms();
  if (RenderState.ScreenFlashActive)
    DrawScreenFlash();
  if (RenderState.TitleOverlayActive)
    DrawTitleOverlay();
  if (ScreenEffectsState.InvertFrameColors)
    InvertFrame();
}

}  // namespace sq
