#include "engine/frame_demand.h"

#include <chrono>
#include <cmath>

#include "engine/animation.h"
#include "engine/camera_flights.h"
#include "engine/fingerprint.h"
#include "engine/frame.h"
#include "engine/hit_tests.h"
#include "engine/legend.h"
#include "engine/map_overlays.h"
#include "engine/map_texture.h"
#include "engine/map_types.h"
#include "engine/render.h"
#include "engine/screen_elements.h"
#include "engine/view_navigation.h"

namespace sq {

TFrameDemandSources FrameDemandSources;

namespace {

constexpr std::uint8_t kInfoTextureMemory = 1, kInfoFrameRate = 2, kInfoTime = 16;

bool dirty = true;
std::uint64_t drawnFingerprint = 0;
std::uint64_t framesDrawn = 0;

void AddPoint(TFingerprint& f, const TMapPoint& p) {
  f.Number(p.X);
  f.Number(p.Y);
}

void AddView(TFingerprint& f) {
  f.Number(RenderState.ViewCenterX);
  f.Number(RenderState.ViewCenterY);
  f.Number(RenderState.MapScale);
  f.Word((std::uint64_t{static_cast<std::uint32_t>(FrameState.CursorPos.X)} << 32) |
         static_cast<std::uint32_t>(FrameState.CursorPos.Y));
  if (RenderState.MapPanel)
    f.Word((std::uint64_t{static_cast<std::uint32_t>(RenderState.MapPanel->Width())} << 32) |
           static_cast<std::uint32_t>(RenderState.MapPanel->Height()));
  if (RenderState.MapCamera) {
    f.Word(RenderState.MapCamera->Is3D);
    f.Number(RenderState.MapCamera->Yaw);
    f.Number(RenderState.MapCamera->Pitch);
    f.Number(RenderState.MapCamera->Roll);
  }
  f.Word(RenderState.MapBackgroundColor.R | (RenderState.MapBackgroundColor.G << 8) |
         (RenderState.MapBackgroundColor.B << 16));
  f.Word(FrameState.CachedFrameMode);
}

// The position an animation shows: its frame, or the exact position of a blending loop.
void AddAnimation(TFingerprint& f, const TMapLayerAnimation* animation) {
  f.Pointer(animation);
  if (!animation)
    return;
  const double position = GetAnimationFrame(*animation, 1);
  f.Number(animation->Continuous ? position : std::nearbyint(position));
  f.Word(animation->FrameInRange());
}

void AddShapeObjects(TFingerprint& f, const std::vector<TShapeObject>& objects) {
  f.Word(objects.size());
  for (const TShapeObject& object : objects) {
    f.Word(object.size());
    for (const TShapeItem& item : object) {
      f.Pointer(item.Points.data());
      f.Word(item.Points.size());
      f.Pointer(item.Fill.get());
      f.Word(item.Kind | (std::uint64_t{item.Visible} << 8) | (std::uint64_t{item.HasLabel} << 9) |
             (std::uint64_t{item.Color.R} << 16) | (std::uint64_t{item.Color.G} << 24) |
             (std::uint64_t{item.Color.B} << 32));
      f.Word(static_cast<std::uint32_t>(item.Opacity) |
             (std::uint64_t{static_cast<std::uint32_t>(item.SpriteIndex)} << 32));
      f.Number(item.Size);
      if (item.HasLabel) {
        f.Text(item.Label.Text);
        f.Number(item.Label.X);
        f.Number(item.Label.Y);
      }
    }
  }
}

void AddLayer(TFingerprint& f, const TMapLayer* layer) {
  f.Pointer(layer);
  if (!layer)
    return;
  f.Word(static_cast<std::uint32_t>(layer->Fade) |
         (std::uint64_t{static_cast<std::uint32_t>(layer->Opacity)} << 32));
  f.Word(static_cast<std::uint32_t>(layer->ZIndex) | (std::uint64_t{layer->Visible} << 32) |
         (std::uint64_t{layer->Drawable} << 33) | (std::uint64_t{bool(layer->PreDraw)} << 34));
  if (const auto* image = dynamic_cast<const TMapImageLayer*>(layer)) {
    f.Number(image->Left);
    f.Number(image->Top);
    f.Number(image->Right);
    f.Number(image->Bottom);
    f.Pointer(image->Texture.get());
    if (image->Texture) {
      f.Word(image->Texture->Tiles.size());
      for (const TMapTextureTile& tile : image->Texture->Tiles)
        f.Word(tile.Texture ? tile.Texture->Name() : 0);
    }
  }
  if (const auto* loop = dynamic_cast<const TMapAnimatedRasterLayer*>(layer)) {
    AddAnimation(f, loop->Animation);
    f.Word(loop->LookupTexture ? loop->LookupTexture->Name() : 0);
  }
  if (const auto* shapes = dynamic_cast<const TMapShapeLayer*>(layer))
    AddShapeObjects(f, shapes->Objects);
  if (const auto* animated = dynamic_cast<const TMapAnimatedShapeLayer*>(layer)) {
    AddAnimation(f, animated->Animation);
    f.Word(animated->Frames.size());
    for (const auto& frame : animated->Frames)
      AddShapeObjects(f, frame);
  }
}

void AddOverlays(TFingerprint& f) {
  const TMapOverlayState& s = MapOverlayState;
  f.Word(s.MapLabels.size());
  for (const TMapLabel& label : s.MapLabels) {
    f.Text(label.Text);
    AddPoint(f, label.Position);
    f.Word(label.Visible);
  }
  f.Word(s.ShowCityLabels | (s.CityLabelShadow << 1) | (s.CityPointStyle << 4) |
         (std::uint64_t{s.ShowGpsTrack} << 8) | (std::uint64_t{s.LabelPlacementActive} << 9) |
         (std::uint64_t{s.MarkersVisible} << 10) | (std::uint64_t{s.ShowHome} << 11) |
         (std::uint64_t{s.HomeDefined} << 12) | (std::uint64_t{s.RulerWindowVisible} << 13));
  f.Pointer(s.OverlayLayer);
  if (s.OverlayLayer)
    AddLayer(f, s.OverlayLayer);
  f.Word(s.GpsTrack.size());
  if (!s.GpsTrack.empty())
    AddPoint(f, s.GpsTrack.back());
  for (const TRegionPick* pick : {&s.ModelRegion, &s.SatelliteRange, &s.Selection}) {
    f.Word(pick->Active);
    AddPoint(f, pick->Anchor);
  }
  f.Word(s.Markers.size());
  for (const TOverlayMarker& marker : s.Markers) {
    AddPoint(f, marker.Position);
    f.Text(marker.Name);
  }
  AddPoint(f, s.HomePosition);
  f.Word(static_cast<std::uint32_t>(s.HomeTexture) |
         (std::uint64_t{static_cast<std::uint32_t>(s.RulerTab)} << 32));
  f.Word(static_cast<std::uint32_t>(s.LabelPlacementCategory) |
         (std::uint64_t{static_cast<std::uint32_t>(s.LabelPlacementItem)} << 32));
  f.Word(s.SweepSiteIndex);
  for (const TRulerPoint& p : HitTestsState.RulerPathPoints) {
    AddPoint(f, p.Position);
    f.Word(p.Hot);
  }
  for (const TRulerPoint& p : HitTestsState.RulerLinePoints) {
    AddPoint(f, p.Position);
    f.Word(p.Hot);
  }
  AddPoint(f, HitTestsState.RulerCircleCenter);
  f.Number(HitTestsState.RulerCircleRadius);
  f.Word(HitTestsState.RulerCenterHot | (HitTestsState.RulerRadiusHot << 1));
  f.Word(ViewNavigationState.DragBoxActive);
  f.Number(ViewNavigationState.DragBox.Left);
  f.Number(ViewNavigationState.DragBox.Top);
  f.Number(ViewNavigationState.DragBox.Right);
  f.Number(ViewNavigationState.DragBox.Bottom);
}

void AddScreenElements(TFingerprint& f) {
  const TScreenElementSettings& s = ScreenElementsState.ScreenElementSettings;
  f.Word(s.ShowLogo | (s.ShowLayerLabels << 1) | (s.LayerButtonsInLabels << 2) |
         (s.OmitStatusInCustomLabels << 3) | (s.ShowLegends << 4) | (s.LegendsVertical << 5) |
         (s.ShowInfoBar << 6) | (std::uint64_t{s.LogoAlpha} << 8) |
         (std::uint64_t{s.LegendAlpha} << 16) |
         (std::uint64_t{ScreenElementsState.InfoBarItems} << 24) |
         (std::uint64_t{ScreenElementsState.NightMode} << 32) |
         (std::uint64_t{ScreenElementsState.UseBuiltInLogo} << 33) |
         (std::uint64_t{ViewNavigationState.ShowViewControls} << 34));
  f.Word(static_cast<std::uint32_t>(s.LabelCaptionSpacing) |
         (std::uint64_t{static_cast<std::uint32_t>(s.LabelLineSpacing)} << 32));
  f.Number(ScreenElementsState.CustomLogoPos.X);
  f.Number(ScreenElementsState.CustomLogoPos.Y);
  f.Word(ScreenElementsState.CustomLogoTexture.Name());
  f.Text(ScreenElementsState.InfoBarText);
  for (const TLayerMapLabel& label : ScreenElementsState.LayerMapLabels) {
    f.Word(static_cast<std::uint32_t>(label.Category) |
           (std::uint64_t{static_cast<std::uint32_t>(label.Item)} << 32));
    f.Word(static_cast<std::uint32_t>(label.Font) | (std::uint64_t{label.Color} << 32));
    f.Word(label.CustomPos | (label.CustomFont << 1));
    f.Text(label.Text);
    f.Number(label.PosX);
    f.Number(label.PosY);
    TLabelItemState item;
    if (ScreenElementsState.ScreenElementSources.LabelItem &&
        ScreenElementsState.ScreenElementSources.LabelItem(label.Category, label.Item, item)) {
      f.Word(item.Busy | (item.LayerVisible << 1) | (item.TimeStamped << 2));
      f.Number(item.LabelTime);
      f.Text(item.Caption);
      f.Text(item.Status);
    }
  }
  f.Word(LegendState.LegendEntries.size());
  for (const TQZLegendEntry& entry : LegendState.LegendEntries) {
    f.Pointer(entry.Texture.get());
    f.Word(entry.MakeTexture);
  }
  if (ScreenElementsState.ScreenElementSources.LegendTextures)
    for (const gfx::Texture* texture : ScreenElementsState.ScreenElementSources.LegendTextures())
      f.Pointer(texture);
  if (ScreenElementsState.ScreenElementSources.HomeConditions)
    f.Text(ScreenElementsState.ScreenElementSources.HomeConditions());
  if (ScreenElementsState.ScreenElementSources.MouseButtonDown)
    f.Word(ScreenElementsState.ScreenElementSources.MouseButtonDown());
  if (ScreenElementsState.ScreenElementSources.MouseDownButton)
    f.Word(static_cast<std::uint32_t>(ScreenElementsState.ScreenElementSources.MouseDownButton()));
  f.Word(ViewNavigationState.PanButtonHeld | (ViewNavigationState.DragPanning << 1));
  if (!s.ShowInfoBar)
    return;
  if (ScreenElementsState.InfoBarItems & kInfoFrameRate)
    f.Word(static_cast<std::uint32_t>(FrameState.FramesPerSecond));
  if ((ScreenElementsState.InfoBarItems & kInfoTextureMemory) && RenderState.MapDevice)
    f.Word(static_cast<std::uint64_t>(
        RenderState.MapDevice->AvailableTextureMemoryMiB().value_or(-1)));
  if (ScreenElementsState.InfoBarItems & kInfoTime)  // the clock shows seconds
    f.Word(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count()));
}

}  // namespace

void MarkFrameDirty() { dirty = true; }

std::uint64_t FrameInputsFingerprint() {
  TFingerprint f;
  AddView(f);
  f.Word(RenderState.RenderLock | (RenderState.EngineReady << 1) |
         (FrameState.MainWindowReady << 2));
  if (WeatherMap) {
    f.Word(WeatherMap->Layers.size());
    for (const TMapLayer* layer : WeatherMap->Layers)
      AddLayer(f, layer);
  }
  AddOverlays(f);
  AddScreenElements(f);
  if (FrameDemandSources.Fingerprint)
    f.Word(FrameDemandSources.Fingerprint());
  return f.Value();
}

bool FrameAnimating() {
  if (RenderState.ScreenFlashActive || RenderState.TitleOverlayActive ||
      MapOverlayState.RadarSweepOn)
    return true;
  for (const TCameraFlight& flight : CameraFlightsState.CameraFlights)
    if (flight.Active)
      return true;
  for (const TMapCountyPulseAnimation* pulse : CountyPulseAnimations)
    if (pulse && pulse->State == TMapAnimation::Running)
      return true;
  // A held navigator button zooms or pans every frame.
  if (ViewNavigationState.PanButtonHeld ||
      (ScreenElementsState.ScreenElementSources.MouseDownButton &&
       !ViewNavigationState.DragPanning &&
       ScreenElementsState.ScreenElementSources.MouseDownButton() == 0))
    return true;
  if (WeatherMap)
    for (const TMapLayer* layer : WeatherMap->Layers)
      if (IsLayerDrawn(layer) && layer->PreDraw)  // time-dependent content
        return true;
  return FrameDemandSources.Animating && FrameDemandSources.Animating();
}

bool FrameNeeded() {
  return dirty || FrameAnimating() || FrameInputsFingerprint() != drawnFingerprint;
}

void NoteFrameDrawing() {
  dirty = false;
  drawnFingerprint = FrameInputsFingerprint();
  ++framesDrawn;
}

std::uint64_t FramesDrawn() { return framesDrawn; }

}  // namespace sq
