#include "mainwindow/map_interaction.h"

#include <QGuiApplication>

#include "engine/camera_flights.h"
#include "engine/frame.h"
#include "engine/render.h"
#include "engine/screen_effects.h"
#include "engine/screen_elements.h"
#include "engine/view_navigation.h"

namespace sq {

namespace {

TMapInteractionHost IdleHost;
TMapInteractionHost* CurrentHost = &IdleHost;

}  // namespace

TMapInteractionHost& InteractionHost() { return *CurrentHost; }

void InstallInteractionHost(TMapInteractionHost* Host) { CurrentHost = Host ? Host : &IdleHost; }

void InstallMapInteractionStages() {
  FrameStages.CameraFlights = [](TFrameContext& Context) {
    return AdvanceCameraFlights(Context.FrameStart);
  };
  FrameStages.ScreenEffects = DrawScreenEffects;
  CameraFlightEnded = [] {
    TMapInteractionHost& host = InteractionHost();
    host.StartLabeler(false);
    host.UpdateShapeLayers();
    host.RecordCameraEvent();
  };
  ScreenElementSources.NavigatorZoom = [](bool Outward) {
    MapScale = ClampZoom(ZoomStep(Outward, 1));
    InteractionHost().ResolveStormAttributeOverlaps();
  };
  ScreenElementSources.MouseButtonDown = [] {
    return bool(QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton));
  };
}

}  // namespace sq
