/*
 * Moves the map view by interpolating its centre and scale against the video clock. Queueing
 * records the current view as the start, each advance turns elapsed time into a fraction and
 * writes the view, and landing sets the exact target before calling the end handler. Finishing
 * early takes the same landing path.
 */
#include "engine/camera_flights.h"

#include "engine/map_view.h"
#include "engine/video_clock.h"
#include "engine/view_navigation.h"

namespace sq {

TCameraFlightsState CameraFlightsState;

void ResetCameraFlightsState() { CameraFlightsState = {}; }

namespace {

void SetViewCentre(double X, double Y) {
  MapView.ViewCenterX = X;
  MapView.ViewCenterY = Y;
  ViewNavigationState.SavedCenterX = X;
  ViewNavigationState.SavedCenterY = Y;
}

// The flight's last step: the view at its target, and the window told as for a user move.
void LandFlight(TCameraFlight& Flight) {
  MapView.MapScale = Flight.ToScale;
  SetViewCentre(Flight.ToCenter.X, Flight.ToCenter.Y);
  // Cleared before the handler runs, so a handler that finishes flights does not land this one
  // again.
  Flight.Active = false;
  if (CameraFlightsState.CameraFlightEnded)
    CameraFlightsState.CameraFlightEnded();
}

}  // namespace

void QueueCameraFlight(const TMapPoint& Target, std::int32_t Duration, bool ZoomOutIn,
                       double TargetScale) {
  TCameraFlight flight;
  flight.FromCenter = {MapView.ViewCenterX, MapView.ViewCenterY, 0};
  // Rows grow downwards but the view's Y grows upwards, so row 300 becomes -300.
  flight.ToCenter = {Target.X, -Target.Y, Target.Z};
  flight.FromScale = MapView.MapScale;
  flight.ToScale = TargetScale;
  flight.StartTick = VideoTickCount();
  flight.Duration = Duration;
  flight.Active = true;
  flight.ZoomOutIn = ZoomOutIn;
  CameraFlightsState.CameraFlights.push_back(flight);
}

double FlightScale(const TCameraFlight& Flight, double F, bool RenderingVideo) {
  const double from = Flight.FromScale, to = Flight.ToScale;
  if (from >= 1.0 || !Flight.ZoomOutIn || RenderingVideo)
    return from + (to - from) * F;
  // From 0.4 to 0.6, the scale is 0.6 at F = 0.25, 0.8 at 0.5 and 0.7 at 0.75.
  if (F < 0.5)
    return from + from * (F / 0.5);
  return 2 * from + (to - 2 * from) * ((F - 0.5) / 0.5);
}

bool AdvanceCameraFlights(std::uint32_t FrameStart) {
  bool ended = false;
  for (TCameraFlight& flight : CameraFlightsState.CameraFlights) {
    if (!flight.Active)
      continue;
    // The unsigned difference survives the tick counter's wrap, and the signed cast makes a start
    // 5 ms after FrameStart read as -5.
    const std::int64_t elapsed = std::int32_t(FrameStart - flight.StartTick);
    if (elapsed >= flight.Duration) {
      LandFlight(flight);
      ended = true;
      continue;
    }
    // A flight queued after this frame's clock was read starts from its beginning.
    const double f = elapsed > 0 ? double(elapsed) / flight.Duration : 0;
    SetViewCentre(flight.FromCenter.X + (flight.ToCenter.X - flight.FromCenter.X) * f,
                  flight.FromCenter.Y + (flight.ToCenter.Y - flight.FromCenter.Y) * f);
    MapView.MapScale = FlightScale(flight, f, IsRenderingVideo());
  }
  return ended;
}

void FinishCameraFlights() {
  for (TCameraFlight& flight : CameraFlightsState.CameraFlights)
    if (flight.Active)
      LandFlight(flight);
}

}  // namespace sq
