/*
 * Links the map interaction to whichever window is installed as its host, and to the frame loop.
 * Host methods with a common answer get it here from shared engine state; the others are left to
 * the window's own host. The installed stages and callbacks ask for the current host when they
 * run, so they may be set up before a host is.
 */
#include "mainwindow/map_interaction.h"

#include <QGuiApplication>

#include <random>

#include "engine/camera_flights.h"
#include "engine/frame.h"
#include "engine/map_overlays.h"
#include "engine/map_types.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/screen_effects.h"
#include "engine/screen_elements.h"
#include "engine/view_navigation.h"
#include "mainwindow/base_layers.h"
#include "models/product_catalogue.h"
#include "products/product_assembly.h"

namespace sq {

namespace {

// Serves while no window is installed, so InteractionHost() has an object to return and callers
// need no null check.
TMapInteractionHost IdleHost;
TMapInteractionHost* CurrentHost = &IdleHost;

}  // namespace

TMapShapeLayer* TMapInteractionHost::RadarSitesLayer() {
  return sq::BaseLayersState.RadarSitesLayer.get();
}
TMapShapeLayer* TMapInteractionHost::StationsLayer() {
  return sq::BaseLayersState.StationsLayer.get();
}
TMapShapeLayer* TMapInteractionHost::BuoysLayer() { return sq::BaseLayersState.BuoysLayer.get(); }
TMapShapeLayer* TMapInteractionHost::OverlayLayer() { return MapOverlayState.OverlayLayer; }

void TMapInteractionHost::DrawFrame(bool DrawNavigator, bool RefreshCache) {
  RenderMapFrame(DrawNavigator, RefreshCache, false);
}

void TMapInteractionHost::SetRenderTimerInterval(int Milliseconds) {
  if (EngineHooks.SetRenderTimerInterval)
    EngineHooks.SetRenderTimerInterval(Milliseconds);
}

void TMapInteractionHost::UpdateShapeLayers() { sq::UpdateShapeLayers(); }

void TMapInteractionHost::ShowMessage(const std::string& Text) { sq::ShowMessage(Text); }

int TMapInteractionHost::RulerTool() {
  return MapOverlayState.RulerWindowVisible ? MapOverlayState.RulerTab : -1;
}

TMapInteractionHost& InteractionHost() { return *CurrentHost; }

// Null brings the idle host back. The host is not owned: it must be replaced here before it is
// destroyed.
void InstallInteractionHost(TMapInteractionHost* Host) { CurrentHost = Host ? Host : &IdleHost; }

// Null when the item does not exist, has no shape layer, or has a hidden one and VisibleOnly is
// set.
TMapShapeLayer* CatalogueShapeLayer(int Category, int Item, bool VisibleOnly) {
  TWeatherProductCategoryItem* item = CatalogueItem(Category, Item);
  TMapShapeLayer* layer = item ? ItemShapeLayer(*item) : nullptr;
  return layer && (layer->Visible || !VisibleOnly) ? layer : nullptr;
}

// Range must be at least 1; 6 gives 0 to 5. The calls share one generator, seeded at the first
// call.
int RandomBelow(int Range) {
  static std::minstd_rand generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, Range - 1)(generator);
}

void InstallMapInteractionStages() {
  FrameState.FrameStages.CameraFlights = [](TFrameContext& Context) {
    return AdvanceCameraFlights(Context.FrameStart);
  };
  FrameState.FrameStages.ScreenEffects = DrawScreenEffects;
  CameraFlightsState.CameraFlightEnded = [] {
    TMapInteractionHost& host = InteractionHost();
    host.StartLabeler(false);  // it publishes the landed view before it copies it
    host.UpdateShapeLayers();
    host.RecordCameraEvent();
  };
  ScreenElementsState.ScreenElementSources.NavigatorZoom = [](bool Outward) {
    // One zoom step, held within the limits; overlaps are resolved afterwards because they must
    // see the new scale.
    MapView.MapScale = ClampZoom(ZoomStep(Outward, 1));
    InteractionHost().ResolveStormAttributeOverlaps();
  };
  ScreenElementsState.ScreenElementSources.MouseButtonDown = [] {
    return bool(QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton));
  };
}

}  // namespace sq
