#include "engine/frame.h"

#include <cmath>
#include <optional>

#include "engine/draw_primitives.h"
#include "engine/frame_demand.h"
#include "engine/frame_layers.h"
#include "engine/map_types.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/screen_elements.h"
#include "engine/shape_geometry.h"
#include "engine/video_clock.h"

namespace sq {

TFrameState FrameState;

void ResetFrameState() { FrameState = {}; }

void LockRendering() { FrameState.RenderLock = true; }
void UnlockRendering() { FrameState.RenderLock = false; }
bool RenderingLocked() { return FrameState.RenderLock; }

namespace {

constexpr int FpsWindow = 50;
constexpr gfx::DeviceColor OpaqueWhite = 0xFFFFFFFF;

// What a frame does with the map image kept for frames that change only screen elements.
enum class TMapImageUse {
  Discard,  // the map is drawn and the kept image no longer matches it
  Keep,     // the map is drawn and kept
  Reuse     // the kept image is the map of this frame
};

bool FrameGateClosed(bool AllowDuringCapture) {
  return FrameState.RenderLock || !RenderState.MapDevice || !RenderState.EngineReady ||
         !FrameState.MainWindowReady || (IsRenderingVideo() && !AllowDuringCapture) ||
         !RenderState.MapPanel || !RenderState.MapPanel->MakeCurrent() || !RenderState.MapCamera ||
         !RenderState.VertexProcessor;
}

// The camera of this frame: extents (noting a change of view), transforms, and the copies the
// line and text drawers project through.
void SetUpCamera(TFrameContext& Context) {
  RenderState.MapCamera->UpdateExtents();
  if (!(RenderState.MapCamera->Extents == FrameState.PrevViewExtents)) {
    MapView.ViewChangeTick = EngineTickCount();
    if (FrameState.FrameStages.ViewChanged)
      FrameState.FrameStages.ViewChanged();
  }
  RenderState.MapCamera->UpdateView();
  RenderState.MapCamera->ApplyTransforms();
  if (RenderState.MapLineInterface)
    RenderState.MapLineInterface->SetMatrices(RenderState.MapCamera->World,
                                              RenderState.MapCamera->View,
                                              RenderState.MapCamera->Projection);
  FrameState.TextProjection = RenderState.MapCamera->Projection;
  FrameState.TextView = RenderState.MapCamera->View;
  FrameState.TextWorld = RenderState.MapCamera->World;
  TMapPoint cursor = ScreenToMap(FrameState.CursorPos.X, FrameState.CursorPos.Y, 0, false);
  cursor.Y = std::abs(cursor.Y);
  Context.CursorMapPoint = cursor;
}

// The cached image laid over the map exactly where it was drawn.
void ReplayCache(const TFrameContext& Context) {
  Context.VertexProcessor->SetColor(OpaqueWhite);
  DrawViewImage(Context, FrameState.CacheTexture.get(), FrameState.CacheExtents,
                gfx::TextureFilter::Point);
  Context.VertexProcessor->Flush();
}

void CollectVisibleLayers(TFrameContext& Context) {
  if (!WeatherMap)
    return;
  for (std::int32_t slot = 0; slot < WeatherMap->Count(); ++slot)
    if (const std::shared_ptr<TMapLayer> layer = WeatherMap->Layer(slot); IsLayerDrawn(layer.get()))
      Context.VisibleLayers.push_back({slot, layer->ZIndex});
  SortVisibleLayers(Context.VisibleLayers, 0,
                    static_cast<std::int32_t>(Context.VisibleLayers.size()) - 1);
}

void DrawLayers(TFrameContext& Context) {
  const TColorTriple& background = RenderState.MapBackgroundColor;
  RenderState.MapDevice->Clear(TripleWithAlpha(255, background));
  for (std::size_t i = 0; i < Context.VisibleLayers.size(); ++i) {
    Context.CurrentEntry = static_cast<std::int32_t>(i);
    const std::int32_t slot = Context.VisibleLayers[i].LayerIndex;
    if (const std::shared_ptr<TMapLayer> layer = WeatherMap->Layer(slot); layer->PreDraw)
      layer->PreDraw();
    // A pre-draw procedure may have emptied the slot or freed its layer.
    if (const std::shared_ptr<TMapLayer> layer = WeatherMap->Layer(slot))
      DrawFrameLayer(slot, *layer, Context);
    // The layer's pixels are filled while the next layers are prepared.
    RenderState.MapDevice->Submit();
  }
  Context.VertexProcessor->Flush();
  FlushTextQueue(Context);
  Context.PixelSpan = MapUnitsPerPixel();
  if (FrameState.FrameStages.MapOverlays)
    FrameState.FrameStages.MapOverlays(Context);
}

// The map image that the screen stage of the next frames may be drawn over, kept in a render
// target of the back buffer's size; false when it cannot be made.
bool KeepMapImage() {
  if (!FrameState.MapImage) {
    auto texture = std::make_unique<gfx::Texture>();
    if (!texture->CreateRenderTarget(RenderState.MapDevice->BackBufferWidth(),
                                     RenderState.MapDevice->BackBufferHeight()))
      return false;
    FrameState.MapImage = std::move(texture);
  }
  RenderState.MapDevice->CopyRenderTarget(nullptr, FrameState.MapImage.get());
  return true;
}

// The layers in z-order and the map overlays, or in the slow mode the cached image of them; or,
// when only the screen elements changed, the map image kept from the last frame.
void DrawMap(TFrameContext& Context, bool RefreshCache, TMapImageUse MapImage) {
  if (MapImage == TMapImageUse::Reuse) {
    RenderState.MapDevice->CopyRenderTarget(FrameState.MapImage.get(), nullptr);
  } else if (FrameState.CachedFrameMode && !RefreshCache) {
    ReplayCache(Context);
  } else {
    CollectVisibleLayers(Context);
    Context.SkipFlush = false;
    if (FrameState.FrameStages.OffscreenPass)
      FrameState.FrameStages.OffscreenPass(Context);
    DrawLayers(Context);
  }
  DrawTextBoxQueue(Context);
}

// With a band, the frame draws and shows only that part of the panel, where alone it differs
// from the last frame.
void DrawFrame(TFrameContext& Context, bool DrawNavigator, bool RefreshCache, TMapImageUse MapImage,
               std::optional<gfx::PixelRect> Band) {
  NoteFrameDrawing(Band                              ? TFrameNeed::InfoBar
                   : MapImage == TMapImageUse::Reuse ? TFrameNeed::Screen
                                                     : TFrameNeed::Whole);
  if (FrameState.FrameStages.CameraFlights && FrameState.FrameStages.CameraFlights(Context))
    RefreshCache = true;
  Context.ScaleAtStart = MapView.MapScale;
  SetUpCamera(Context);
  // The camera publishes this frame's view; the span read before it would be the last frame's.
  Context.PixelSpan = MapUnitsPerPixel();
  FrameState.FetchBackBuffer = false;  // the device's back buffer is always at hand
  const bool intoCache = FrameState.CachedFrameMode && RefreshCache && FrameState.CacheTexture &&
                         !FrameState.CacheTexture->Empty();
  RenderState.MapDevice->SetRenderTarget(intoCache ? FrameState.CacheTexture.get() : nullptr);
  if (intoCache)
    FrameState.CacheExtents = RenderState.MapCamera->Extents;
  RenderState.MapDevice->SetBackBufferClip(Band);
  DrawMap(Context, RefreshCache, MapImage);
  // The cache holds the map only: no screen elements go into it.
  const bool screenStage = !(FrameState.CachedFrameMode && RefreshCache);
  if (MapImage != TMapImageUse::Reuse)
    FrameState.MapImageCurrent = MapImage == TMapImageUse::Keep && screenStage && KeepMapImage();
  if (screenStage && FrameState.FrameStages.ScreenStage)
    FrameState.FrameStages.ScreenStage(Context, DrawNavigator);
  if (FrameState.FrameStages.ScreenEffects)
    FrameState.FrameStages.ScreenEffects(Context);
  RenderState.MapDevice->SetRenderTarget(nullptr);
  RenderState.MapDevice->SetBackBufferClip(std::nullopt);
  // The refreshed cache is not on screen yet: the next tick's frame replays it.
  if (intoCache)
    MarkFrameDirty();
  if (Band)
    RenderState.MapDevice->PresentRegion(RenderState.PresentRect.Right,
                                         RenderState.PresentRect.Bottom, *Band);
  else
    RenderState.MapDevice->Present(RenderState.PresentRect.Right, RenderState.PresentRect.Bottom);
  CaptureVideoFrame();
}

// Measured on the system clock at both ends: while a video is rendered the frame's own clock is
// virtual and says nothing about the time spent.
void CountFrameTime(std::uint32_t SystemStart) {
  FrameState.FpsTimeAccum += EngineTickCount() - SystemStart;
  if (++FrameState.FpsFrameCount < FpsWindow)
    return;
  const double rate = 1000.0 / (FrameState.FpsTimeAccum / static_cast<double>(FpsWindow));
  FrameState.FramesPerSecond =
      std::isfinite(rate) ? static_cast<std::int32_t>(std::nearbyint(rate)) : 0;
  FrameState.FpsFrameCount = 0;
  FrameState.FpsTimeAccum = 0;
}

void RenderFrame(bool DrawNavigator, bool RefreshCache, bool AllowDuringCapture,
                 TMapImageUse MapImage, std::optional<gfx::PixelRect> Band = std::nullopt) {
  // A message box shown while a frame draws (a tessellation error, a texture failure) runs the
  // event loop, whose timers would start a frame inside this one: that call returns at once.
  static bool drawing = false;
  if (drawing)
    return;
  drawing = true;
  struct Done {
    ~Done() { drawing = false; }
  } done;
  const std::uint32_t systemStart = EngineTickCount();
  TFrameContext context = EngineFrameContext();
  context.FrameStart = VideoTickCount();
  if (FrameGateClosed(AllowDuringCapture)) {
    // Texts queued for a frame that is not drawn would show up later at stale positions.
    DrawPrimitivesState.TextDrawQueue.clear();
  } else {
    DrawFrame(context, DrawNavigator, RefreshCache, MapImage, Band);
  }
  if (FrameState.FrameStages.ReleaseQueuedTextures)
    FrameState.FrameStages.ReleaseQueuedTextures();
  PruneKeptGeometry();
  if (RenderState.MapCamera)
    FrameState.PrevViewExtents = RenderState.MapCamera->Extents;
  CountFrameTime(systemStart);
}

}  // namespace

TFrameContext EngineFrameContext() {
  TFrameContext context;
  context.ScaleAtStart = MapView.MapScale;
  context.Device = RenderState.MapDevice.get();
  context.Camera = RenderState.MapCamera.get();
  context.VertexProcessor = RenderState.VertexProcessor.get();
  context.MapLineInterface = RenderState.MapLineInterface.get();
  context.Panel = RenderState.MapPanel;
  context.TextSprite = RenderState.TextSprite.get();
  context.MessageFont = RenderState.MessageFont.get();
  context.IconSprite = RenderState.IconSprite.get();
  context.StatusFont = RenderState.StatusFont;
  context.CityFontSmall = RenderState.CityFontSmall;
  context.CityFontMedium = RenderState.CityFontMedium;
  context.CityFontLarge = RenderState.CityFontLarge;
  context.Fonts = &RenderState.MapFonts;
  context.PointSprites = &RenderState.PointSprites;
  context.SmoothingShader = RenderState.SmoothingShader;
  context.InterpolationShader = RenderState.InterpolationShader;
  context.LevelsShader = RenderState.LevelsShader;
  context.Art = &RenderState.Art;
  return context;
}

void RenderMapFrame(bool DrawNavigator, bool RefreshCache, bool AllowDuringCapture) {
  RenderFrame(DrawNavigator, RefreshCache, AllowDuringCapture, TMapImageUse::Discard);
}

void RenderNeededFrame() {
  switch (FrameNeed()) {
    case TFrameNeed::None: return;
    case TFrameNeed::InfoBar:
      // The rest of the panel shows the last frame, which the back buffer still holds.
      if (FrameState.MapImageCurrent) {
        RenderFrame(true, false, false, TMapImageUse::Reuse, InfoBarBand(RenderState.MapPanel));
        return;
      }
      [[fallthrough]];
    case TFrameNeed::Screen:
      if (FrameState.MapImageCurrent) {
        RenderFrame(true, false, false, TMapImageUse::Reuse);
        return;
      }
      [[fallthrough]];
    case TFrameNeed::Whole:
      // A map that moves by itself will not be shown again as it is now.
      RenderFrame(true, false, false,
                  FrameAnimating() ? TMapImageUse::Discard : TMapImageUse::Keep);
  }
}

void RenderExposedFrame() {
  if (FrameNeed() != TFrameNeed::None || FramesDrawn() == 0 || FrameGateClosed(false)) {
    RenderMapFrame(true, true, false);
    return;
  }
  RenderState.MapDevice->Present(RenderState.PresentRect.Right, RenderState.PresentRect.Bottom);
}

void SetCachedFrameMode(bool On) {
  if (On && !FrameState.CacheTexture && RenderState.MapDevice) {
    auto texture = std::make_unique<gfx::Texture>();
    if (texture->CreateRenderTarget(RenderState.MapDevice->BackBufferWidth(),
                                    RenderState.MapDevice->BackBufferHeight()))
      FrameState.CacheTexture = std::move(texture);
  }
  FrameState.CachedFrameMode = On && FrameState.CacheTexture;
  RenderMapFrame(true, true, false);
}

}  // namespace sq
