#include "engine/frame.h"

#include <cmath>

#include "engine/draw_primitives.h"
#include "engine/frame_demand.h"
#include "engine/frame_layers.h"
#include "engine/map_types.h"
#include "engine/render.h"
#include "engine/shape_geometry.h"
#include "engine/video_clock.h"

namespace sq {

TFrameStages FrameStages;
bool MainWindowReady = false;
TPoint CursorPos;
std::int32_t BordersSlotIndex = -1;
std::int32_t ImageryTileSlot = 0;
bool FetchBackBuffer = true;
bool CachedFrameMode = false;
std::unique_ptr<gfx::Texture> CacheTexture;
TMapExtents CacheExtents;
TMapExtents PrevViewExtents;
Matrix TextProjection = Matrix::Identity(), TextView = Matrix::Identity(),
       TextWorld = Matrix::Identity();
std::int32_t FramesPerSecond = 0;
double CurrentLayerSpanX = 0, CurrentLayerSpanY = 0;

namespace {

constexpr int FpsWindow = 50;
constexpr gfx::DeviceColor OpaqueWhite = 0xFFFFFFFF;

bool FrameGateClosed(bool allowDuringCapture) {
  return RenderLock || !MapDevice || !EngineReady || !MainWindowReady ||
         (IsRenderingVideo() && !allowDuringCapture) || !MapPanel || !MapPanel->MakeCurrent() ||
         !MapCamera || !VertexProcessor;
}

// The camera of this frame: extents (noting a change of view), transforms, and the copies the
// line and text drawers project through.
void SetUpCamera(TFrameContext& context) {
  MapCamera->UpdateExtents();
  if (!(MapCamera->Extents == PrevViewExtents)) {
    ViewChangeTick = EngineTickCount();
    if (FrameStages.ViewChanged)
      FrameStages.ViewChanged();
  }
  MapCamera->UpdateView();
  MapCamera->ApplyTransforms();
  if (MapLineInterface)
    MapLineInterface->SetMatrices(MapCamera->World, MapCamera->View, MapCamera->Projection);
  TextProjection = MapCamera->Projection;
  TextView = MapCamera->View;
  TextWorld = MapCamera->World;
  TMapPoint cursor = ScreenToMap(CursorPos.X, CursorPos.Y, 0, false);
  cursor.Y = std::abs(cursor.Y);
  context.CursorMapPoint = cursor;
}

// The cached image laid over the map exactly where it was drawn.
void ReplayCache() {
  VertexProcessor->SetColor(OpaqueWhite);
  VertexProcessor->SetTexture(0, CacheTexture.get(), gfx::TextureFilter::Linear,
                              gfx::TextureFilter::Point);
  const double panelWidth = std::max(MapPanel->Width(), 1);
  const double panelHeight = std::max(MapPanel->Height(), 1);
  const TMapExtents& e = CacheExtents;
  const double right = e.Left + (e.Right - e.Left) * MapDevice->BackBufferWidth() / panelWidth;
  const double bottom = e.Top + (e.Bottom - e.Top) * MapDevice->BackBufferHeight() / panelHeight;
  // The quad takes map rows; the extents are world units.
  DrawTexturedQuad(e.Left, -e.Top, right, -bottom, 1, 1);
  VertexProcessor->Flush();
}

void CollectVisibleLayers(TFrameContext& context) {
  if (!WeatherMap)
    return;
  const auto& layers = WeatherMap->Layers;
  for (std::size_t slot = 0; slot < layers.size(); ++slot)
    if (IsLayerDrawn(layers[slot]))
      context.VisibleLayers.push_back({static_cast<std::int32_t>(slot), layers[slot]->ZIndex});
  SortVisibleLayers(context.VisibleLayers, 0,
                    static_cast<std::int32_t>(context.VisibleLayers.size()) - 1);
}

void DrawLayers(TFrameContext& context) {
  const TColorTriple& background = MapBackgroundColor;
  MapDevice->Clear(TripleWithAlpha(255, background));
  for (std::size_t i = 0; i < context.VisibleLayers.size(); ++i) {
    context.CurrentEntry = static_cast<std::int32_t>(i);
    const std::int32_t slot = context.VisibleLayers[i].LayerIndex;
    TMapLayer* layer = WeatherMap->Layers[slot];
    if (layer->PreDraw)
      layer->PreDraw();
    // A pre-draw procedure may have emptied the slot.
    if ((layer = WeatherMap->Layers[slot]))
      DrawFrameLayer(slot, *layer, context);
  }
  VertexProcessor->Flush();
  FlushTextQueue();
  context.PixelSpan = MapUnitsPerPixel();
  if (FrameStages.MapOverlays)
    FrameStages.MapOverlays(context);
}

void DrawFrame(TFrameContext& context, bool drawNavigator, bool refreshCache) {
  NoteFrameDrawing();
  if (FrameStages.CameraFlights && FrameStages.CameraFlights(context))
    refreshCache = true;
  context.ScaleAtStart = MapScale;
  SetUpCamera(context);
  // The camera publishes this frame's view; the span read before it would be the last frame's.
  context.PixelSpan = MapUnitsPerPixel();
  FetchBackBuffer = false;  // the device's back buffer is always at hand
  const bool intoCache = CachedFrameMode && refreshCache && CacheTexture && !CacheTexture->Empty();
  MapDevice->SetRenderTarget(intoCache ? CacheTexture.get() : nullptr);

  if (CachedFrameMode && !refreshCache) {
    ReplayCache();
  } else {
    if (intoCache)
      CacheExtents = MapCamera->Extents;
    CollectVisibleLayers(context);
    context.SkipFlush = false;
    if (FrameStages.OffscreenPass)
      FrameStages.OffscreenPass(context);
    DrawLayers(context);
  }
  DrawTextBoxQueue(context);
  // The cache holds the map only: no screen elements go into it.
  if (!(CachedFrameMode && refreshCache) && FrameStages.ScreenStage)
    FrameStages.ScreenStage(context, drawNavigator);
  if (FrameStages.ScreenEffects)
    FrameStages.ScreenEffects(context);
  MapDevice->SetRenderTarget(nullptr);
  MapDevice->Present(PresentRect.Right, PresentRect.Bottom);
  CaptureVideoFrame();
}

// Measured on the system clock at both ends: while a video is rendered the frame's own clock is
// virtual and says nothing about the time spent.
void CountFrameTime(std::uint32_t systemStart) {
  FpsTimeAccum += EngineTickCount() - systemStart;
  if (++FpsFrameCount < FpsWindow)
    return;
  const double rate = 1000.0 / (FpsTimeAccum / static_cast<double>(FpsWindow));
  FramesPerSecond = std::isfinite(rate) ? static_cast<std::int32_t>(std::nearbyint(rate)) : 0;
  FpsFrameCount = 0;
  FpsTimeAccum = 0;
}

}  // namespace

void RenderMapFrame(bool DrawNavigator, bool RefreshCache, bool AllowDuringCapture) {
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
  TFrameContext context;
  context.FrameStart = VideoTickCount();
  if (FrameGateClosed(AllowDuringCapture)) {
    // Texts queued for a frame that is not drawn would show up later at stale positions.
    TextDrawQueue.clear();
  } else {
    DrawFrame(context, DrawNavigator, RefreshCache);
  }
  if (FrameStages.ReleaseQueuedTextures)
    FrameStages.ReleaseQueuedTextures();
  PruneKeptGeometry();
  if (MapCamera)
    PrevViewExtents = MapCamera->Extents;
  CountFrameTime(systemStart);
}

void SetCachedFrameMode(bool On) {
  if (On && !CacheTexture && MapDevice) {
    auto texture = std::make_unique<gfx::Texture>();
    if (texture->CreateRenderTarget(MapDevice->BackBufferWidth(), MapDevice->BackBufferHeight()))
      CacheTexture = std::move(texture);
  }
  CachedFrameMode = On && CacheTexture;
  RenderMapFrame(true, true, false);
}

}  // namespace sq
