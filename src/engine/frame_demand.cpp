/*
 * Decides how much of the next frame has to be drawn by comparing fingerprints of everything a
 * frame shows with those noted when the last one was drawn. The inputs fall into three groups, the
 * map, the screen elements and the info bar's texts, and FrameNeed tests them from the widest
 * redraw to the narrowest. Movement that changes no input is caught by FrameAnimating, and other
 * changes by the dirty mark. The renderer must call NoteFrameDrawing for each frame it really
 * draws, before drawing starts, or the comparison runs against the wrong frame.
 */
#include "engine/frame_demand.h"

#include <ctime>

#include "engine/background.h"
#include "engine/camera_flights.h"
#include "engine/fingerprint.h"
#include "engine/frame.h"
#include "engine/hit_tests.h"
#include "engine/legend.h"
#include "engine/map_overlays.h"
#include "engine/map_types.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/screen_effects.h"
#include "engine/screen_elements.h"
#include "engine/view_navigation.h"

namespace sq {

TFrameDemandState FrameDemandState;

void ResetFrameDemandState() { FrameDemandState = {}; }

namespace {

// Bits of InfoBarItems. The whole mask also goes into the screen fingerprint, so switching an item
// on asks for a Screen frame, while a change of its text asks only for the band.
constexpr std::uint8_t kInfoTextureMemory = 1, kInfoFrameRate = 2, kInfoHomeConditions = 8,
                       kInfoTime = 16;

// Coordinates enter by their bit patterns: the smallest move counts, and 0.0 and -0.0 count as
// different.
void AddPoint(TFingerprint& F, const TMapPoint& P) {
  F.Number(P.X);
  F.Number(P.Y);
}

void AddView(TFingerprint& F) {
  F.Number(MapView.ViewCenterX);
  F.Number(MapView.ViewCenterY);
  F.Number(MapView.MapScale);
  // The casts to 32 bits come before the widening, so a negative coordinate cannot spread its sign
  // over the other half: (-1, 5) gives 0xFFFFFFFF00000005. As the pointer is a map input, moving
  // it asks for a whole frame.
  F.Word((std::uint64_t{static_cast<std::uint32_t>(FrameState.CursorPos.X)} << 32) |
         static_cast<std::uint32_t>(FrameState.CursorPos.Y));
  if (MapPanel())
    F.Word((std::uint64_t{static_cast<std::uint32_t>(MapPanel()->Width())} << 32) |
           static_cast<std::uint32_t>(MapPanel()->Height()));
  if (MapCamera()) {
    F.Word(MapCamera()->Is3D);
    F.Number(MapCamera()->Yaw);
    F.Number(MapCamera()->Pitch);
    F.Number(MapCamera()->Roll);
  }
  TColorTriple background;
  GetBackgroundColor(background);
  F.Word(background.R | (background.G << 8) | (background.B << 16));
  F.Word(FrameState.CachedFrameMode);
}

void AddLayer(TFingerprint& F, const TMapLayer* Layer) {
  // The address goes in even when null, so emptying a slot changes the fingerprint, and so does a
  // replacement layer at another address with equal content.
  F.Pointer(Layer);
  if (!Layer)
    return;
  F.Word(static_cast<std::uint32_t>(Layer->Fade) |
         (std::uint64_t{static_cast<std::uint32_t>(Layer->Opacity)} << 32));
  // ZIndex fills the low 32 bits and the flags sit above it. Of PreDraw only its presence counts,
  // not what it would do.
  F.Word(static_cast<std::uint32_t>(Layer->ZIndex) | (std::uint64_t{Layer->Visible} << 32) |
         (std::uint64_t{Layer->Drawable} << 33) | (std::uint64_t{bool(Layer->PreDraw)} << 34));
  Layer->AddContentFingerprint(F);
}

void AddOverlays(TFingerprint& F) {
  const TMapOverlayState& s = MapOverlayState;
  F.Word(s.MapLabels.size());
  for (const TMapLabel& label : s.MapLabels) {
    F.Text(label.Text);
    AddPoint(F, label.Position);
    F.Word(label.Visible);
  }
  // Each value must stay within its gap or it mixes with its neighbour: CityLabelShadow has bits 1
  // to 3 (0 to 7) and CityPointStyle bits 4 to 7 (0 to 15).
  F.Word(s.ShowCityLabels | (s.CityLabelShadow << 1) | (s.CityPointStyle << 4) |
         (std::uint64_t{s.ShowGpsTrack} << 8) | (std::uint64_t{s.LabelPlacementActive} << 9) |
         (std::uint64_t{s.MarkersVisible} << 10) | (std::uint64_t{s.ShowHome} << 11) |
         (std::uint64_t{s.HomeDefined} << 12) | (std::uint64_t{s.RulerWindowVisible} << 13));
  F.Pointer(s.OverlayLayer);
  if (s.OverlayLayer)
    AddLayer(F, s.OverlayLayer);
  // Only the length and the last point are read, so the cost stays the same however long the track
  // grows. This relies on the track changing at its end.
  F.Word(s.GpsTrack.size());
  if (!s.GpsTrack.empty())
    AddPoint(F, s.GpsTrack.back());
  // The anchor counts even while the pick is inactive; moving it then costs one redraw that shows
  // nothing new.
  for (const TRegionPick* pick : {&s.ModelRegion, &s.SatelliteRange, &s.Selection}) {
    F.Word(pick->Active);
    AddPoint(F, pick->Anchor);
  }
  F.Word(s.Markers.size());
  for (const TOverlayMarker& marker : s.Markers) {
    AddPoint(F, marker.Position);
    F.Text(marker.Name);
  }
  AddPoint(F, s.HomePosition);
  F.Word(static_cast<std::uint32_t>(s.HomeTexture) |
         (std::uint64_t{static_cast<std::uint32_t>(s.RulerTab)} << 32));
  F.Word(static_cast<std::uint32_t>(s.LabelPlacementCategory) |
         (std::uint64_t{static_cast<std::uint32_t>(s.LabelPlacementItem)} << 32));
  F.Word(s.SweepSiteIndex);
  for (const TRulerPoint& p : HitTestsState.RulerPathPoints) {
    AddPoint(F, p.Position);
    F.Word(p.Hot);
  }
  for (const TRulerPoint& p : HitTestsState.RulerLinePoints) {
    AddPoint(F, p.Position);
    F.Word(p.Hot);
  }
  AddPoint(F, HitTestsState.RulerCircleCenter);
  F.Number(HitTestsState.RulerCircleRadius);
  F.Word(HitTestsState.RulerCenterHot | (HitTestsState.RulerRadiusHot << 1));
  F.Word(ViewNavigationState.DragBoxActive);
  F.Number(ViewNavigationState.DragBox.Left);
  F.Number(ViewNavigationState.DragBox.Top);
  F.Number(ViewNavigationState.DragBox.Right);
  F.Number(ViewNavigationState.DragBox.Bottom);
}

// A change here leaves the kept map image usable. The installed sources are called on each check
// that gets this far and again for each drawn frame, so they should be quick and leave the hashed
// inputs alone.
void AddScreenElements(TFingerprint& F) {
  const TScreenElementSettings& s = ScreenElementsState.ScreenElementSettings;
  // LogoAlpha, LegendAlpha and InfoBarItems have eight bits each, from bits 8, 16 and 24; a wider
  // value would run into the next one.
  F.Word(s.ShowLogo | (s.ShowLayerLabels << 1) | (s.LayerButtonsInLabels << 2) |
         (s.OmitStatusInCustomLabels << 3) | (s.ShowLegends << 4) | (s.LegendsVertical << 5) |
         (s.ShowInfoBar << 6) | (std::uint64_t{s.LogoAlpha} << 8) |
         (std::uint64_t{s.LegendAlpha} << 16) |
         (std::uint64_t{ScreenElementsState.InfoBarItems} << 24) |
         (std::uint64_t{ScreenElementsState.NightMode} << 32) |
         (std::uint64_t{ScreenElementsState.UseBuiltInLogo} << 33) |
         (std::uint64_t{ViewNavigationState.ShowViewControls} << 34));
  F.Word(static_cast<std::uint32_t>(s.LabelCaptionSpacing) |
         (std::uint64_t{static_cast<std::uint32_t>(s.LabelLineSpacing)} << 32));
  F.Number(ScreenElementsState.CustomLogoPos.X);
  F.Number(ScreenElementsState.CustomLogoPos.Y);
  F.Word(ScreenElementsState.CustomLogoTexture.Name());
  for (const TLayerMapLabel& label : ScreenElementsState.LayerMapLabels) {
    F.Word(static_cast<std::uint32_t>(label.Category) |
           (std::uint64_t{static_cast<std::uint32_t>(label.Item)} << 32));
    F.Word(static_cast<std::uint32_t>(label.Font) | (std::uint64_t{label.Color} << 32));
    F.Word(label.CustomPos | (label.CustomFont << 1));
    F.Text(label.Text);
    F.Number(label.PosX);
    F.Number(label.PosY);
    TLabelItemState item;
    // When the source knows no such item nothing is added, so an item that appears or goes away
    // also changes the fingerprint.
    if (ScreenElementsState.ScreenElementSources.LabelItem &&
        ScreenElementsState.ScreenElementSources.LabelItem(label.Category, label.Item, item)) {
      F.Word(item.Busy | (item.LayerVisible << 1) | (item.TimeStamped << 2));
      F.Number(item.LabelTime);
      F.Text(item.Caption);
      F.Text(item.Status);
    }
  }
  F.Word(LegendState.LegendEntries.size());
  for (const TQZLegendEntry& entry : LegendState.LegendEntries) {
    F.Pointer(entry.Texture.get());
    F.Word(entry.MakeTexture);
  }
  if (ScreenElementsState.ScreenElementSources.LegendTextures)
    for (const gfx::Texture* texture : ScreenElementsState.ScreenElementSources.LegendTextures())
      F.Pointer(texture);
  if (ScreenElementsState.ScreenElementSources.MouseButtonDown)
    F.Word(ScreenElementsState.ScreenElementSources.MouseButtonDown());
  if (ScreenElementsState.ScreenElementSources.MouseDownButton)
    F.Word(static_cast<std::uint32_t>(ScreenElementsState.ScreenElementSources.MouseDownButton()));
  F.Word(ViewNavigationState.PanButtonHeld | (ViewNavigationState.DragPanning << 1));
}

// What the info bar's texts show; whether and which items it shows are screen elements.
void AddInfoBar(TFingerprint& F) {
  // With the bar hidden the fingerprint is the same on every call, so the clock asks for no
  // frames.
  if (!ScreenElementsState.ScreenElementSettings.ShowInfoBar)
    return;
  F.Text(ScreenElementsState.InfoBarText);
  if ((ScreenElementsState.InfoBarItems & kInfoHomeConditions) &&
      ScreenElementsState.ScreenElementSources.HomeConditions)
    F.Text(ScreenElementsState.ScreenElementSources.HomeConditions());
  // The rate is renewed once per 50 frames, so showing it does not make each frame call for
  // another.
  if (ScreenElementsState.InfoBarItems & kInfoFrameRate)
    F.Word(static_cast<std::uint32_t>(FrameState.FramesPerSecond));
  // An unknown amount becomes -1, a constant word that causes no redraws.
  if ((ScreenElementsState.InfoBarItems & kInfoTextureMemory) && MapDevice())
    F.Word(static_cast<std::uint64_t>(MapDevice()->AvailableTextureMemoryMiB().value_or(-1)));
  // The clock shows the seconds of std::time, which may turn a tick later than those of the
  // precise system clock: read from that one, a frame would still draw the second before.
  if (ScreenElementsState.InfoBarItems & kInfoTime)
    F.Word(static_cast<std::uint64_t>(std::time(nullptr)));
}

}  // namespace

// For changes the fingerprints cannot see, such as a refreshed cache that is not on screen yet.
// The mark lasts until a whole frame is noted; Screen and InfoBar frames leave it set.
void MarkFrameDirty() { FrameDemandState.Dirty = true; }

std::uint64_t MapInputsFingerprint() {
  TFingerprint f;
  AddView(f);
  // While the render lock is held this differs from the drawn value, so FrameNeed answers Whole on
  // every tick and the renderer's closed gate turns the frame away without noting it. After
  // unlocking, the old value matches again if nothing else changed.
  f.Word(FrameState.RenderLock | (MapEngineReady() << 1) | (FrameState.MainWindowReady << 2));
  if (WeatherMap) {
    // Slots are hashed in order, so two layers changing places count as a change.
    f.Word(static_cast<std::uint64_t>(WeatherMap->Count()));
    for (std::int32_t slot = 0; slot < WeatherMap->Count(); ++slot)
      AddLayer(f, WeatherMap->Layer(slot).get());
  }
  AddOverlays(f);
  return f.Value();
}

std::uint64_t ScreenInputsFingerprint() {
  TFingerprint f;
  AddScreenElements(f);
  return f.Value();
}

std::uint64_t InfoBarInputsFingerprint() {
  TFingerprint f;
  AddInfoBar(f);
  return f.Value();
}

// While this is true every tick needs a whole frame, and RenderNeededFrame does not keep the map
// image, since it would be out of date by the next tick.
bool FrameAnimating() {
  if (ScreenEffectsState.ScreenFlashActive || ScreenEffectsState.TitleOverlayActive ||
      MapOverlayState.RadarSweepOn)
    return true;
  for (const TCameraFlight& flight : CameraFlightsState.CameraFlights)
    if (flight.Active)
      return true;
  // A held navigator button zooms or pans every frame.
  if (ViewNavigationState.PanButtonHeld ||
      (ScreenElementsState.ScreenElementSources.MouseDownButton &&
       !ViewNavigationState.DragPanning &&
       ScreenElementsState.ScreenElementSources.MouseDownButton() == 0))
    return true;
  // A hidden layer does not keep frames coming, even if it is animating.
  if (WeatherMap)
    for (std::int32_t slot = 0; slot < WeatherMap->Count(); ++slot)
      if (const std::shared_ptr<TMapLayer> layer = WeatherMap->Layer(slot);
          IsLayerDrawn(layer.get()) && layer->Animating && layer->Animating())
        return true;
  // Imagery tiles arrive from their threads while the map rests; the slow mode's replayed cache
  // shows none of them until it is refreshed.
  const TTileManager* tiles = BackgroundState.TileManager.get();
  return tiles && tiles->DrawChanged() && BackgroundState.ImageryChoice.Display &&
         !FrameState.CachedFrameMode;
}

// The widest need wins because it covers the narrower ones: if the clock ticks and the logo's
// alpha changes together, the answer is Screen, whose frame redraws the bar as well. The dirty
// mark and animation come first, which spares hashing the layers. RenderNeededFrame may still
// widen the answer to a whole frame when it has no current map image.
TFrameNeed FrameNeed() {
  if (FrameDemandState.Dirty || FrameAnimating() ||
      MapInputsFingerprint() != FrameDemandState.DrawnMapFingerprint)
    return TFrameNeed::Whole;
  if (ScreenInputsFingerprint() != FrameDemandState.DrawnScreenFingerprint)
    return TFrameNeed::Screen;
  return InfoBarInputsFingerprint() != FrameDemandState.DrawnInfoBarFingerprint
             ? TFrameNeed::InfoBar
             : TFrameNeed::None;
}

bool FrameNeeded() { return FrameNeed() != TFrameNeed::None; }

// Called before the drawing, so an input that changes while the frame draws, say in a pre-draw
// procedure, differs from the noted value and brings another frame.
void NoteFrameDrawing(TFrameNeed Drawn) {
  ++FrameDemandState.FramesDrawn;
  FrameDemandState.DrawnScreenFingerprint = ScreenInputsFingerprint();
  FrameDemandState.DrawnInfoBarFingerprint = InfoBarInputsFingerprint();
  // A partial frame did not redraw the map, so the dirty mark and the map fingerprint must stay as
  // they are, or a pending map change would be lost.
  if (Drawn != TFrameNeed::Whole)
    return;
  // Cleared before the drawing so that a mark set during it, as at the end of a cache refresh,
  // survives to the next tick.
  FrameDemandState.Dirty = false;
  FrameDemandState.DrawnMapFingerprint = MapInputsFingerprint();
  ++FrameDemandState.MapFramesDrawn;
}

// Counts partial frames too; zero tells RenderExposedFrame that there is no earlier frame to
// present again.
std::uint64_t FramesDrawn() { return FrameDemandState.FramesDrawn; }
std::uint64_t MapFramesDrawn() { return FrameDemandState.MapFramesDrawn; }

}  // namespace sq
