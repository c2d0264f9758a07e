#pragma once
// Drawing a placefile layer: its commands walked once per frame in file order, with display
// thresholds, object-relative positions and the hover text of the first command under the
// pointer. Main thread, inside a frame.

#include <cstdint>
#include <string>

#include "engine/frame.h"
#include "engine/placefile.h"

namespace sq {

// The settings' PlacefileViewThreshold: thresholds are honoured only while it is set.
extern bool PlacefileViewThreshold;
// The sprite handle of "data/map_art/point.bmp" and the font handle "Arial" -13 weight 900 that
// the main window creates for place markers and their labels; -1 until then.
extern std::int32_t PointTexture;
extern std::int32_t PlacefileFont;

// Draws the layer with Alpha 0..1000; sets Context.CursorMapPoint first.
void DrawPlacefileLayer(const TMapPlacefileLayer& Layer, std::int32_t Alpha,
                        TFrameContext& Context);

// The map position of an icon or text: Position itself, or inside an object the stored numbers
// as pixel offsets from Anchor (right by Position.Y, up by Position.X), PixelSpan map units each.
TMapPoint ResolvePlacefilePosition(const TMapPoint& Position, bool InObject,
                                   const TMapPoint& Anchor, double PixelSpan);

}  // namespace sq
