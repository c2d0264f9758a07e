#pragma once
// The view the map panel shows: the world point at its centre and the scale, kept by navigation
// and read by the camera and every conversion between screen and map. Main thread only: other
// threads read the copy each frame publishes (PublishRenderView).

#include <cstdint>

namespace sq {

struct TMapView {
  double MapScale = 3.5;                    // map units of one screen pixel
  double ViewCenterX = 0, ViewCenterY = 0;  // world coordinates of the panel's centre
  std::uint32_t ViewChangeTick = 0;         // EngineTickCount when the view last moved
};
extern TMapView MapView;
// Back to the view of a fresh start.
void ResetMapView();

}  // namespace sq
