#pragma once
// Camera flights: smooth moves of the view to a target centre and scale over a given time, played
// by the frames. The frame advances every active flight before it sets up its camera and, when a
// flight ends, commits the view as a user move would (labels, outline layers, sequence event).
// Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "foundations/coordinates.h"

namespace sq {

struct TCameraFlight {
  TMapPoint FromCenter;  // view centre when queued, world units
  TMapPoint ToCenter;    // target centre, world units
  double FromScale = 0;
  double ToScale = 0;
  std::uint32_t StartTick = 0;  // VideoTickCount when queued
  std::int32_t Duration = 0;    // milliseconds
  bool Active = false;
  bool ZoomOutIn = false;  // zoom out first, then in
};

struct TCameraFlightsState {
  // In the order queued; ended flights stay, inactive.
  std::vector<TCameraFlight> CameraFlights;
  // Called when a flight ends: the main window restarts the city labels, updates the outline
  // layers and records the camera event.
  std::function<void()> CameraFlightEnded;
};
extern TCameraFlightsState CameraFlightsState;
// Back to the state of a fresh start: no flights, no end handler.
void ResetCameraFlightsState();

// Queues a flight to Target (X a base-image column, Y a row) reaching TargetScale after Duration
// milliseconds. Draws nothing; the next frames do.
void QueueCameraFlight(const TMapPoint& Target, std::int32_t Duration, bool ZoomOutIn,
                       double TargetScale);

// The scale of a flight at fraction F (0 ≤ F < 1) of its time: linear, or, for a zoom-out-then-in
// flight from a scale below 1 while no video is rendered, out to twice the start at half time and
// then in to the target.
double FlightScale(const TCameraFlight& Flight, double F, bool RenderingVideo);

// Advances every active flight to the frame's clock FrameStart, each writing the whole view in
// turn. True when a flight ended (the frame then refreshes its cache).
bool AdvanceCameraFlights(std::uint32_t FrameStart);

// Ends every active flight at once, in the order queued, with the view at its target.
void FinishCameraFlights();

}  // namespace sq
