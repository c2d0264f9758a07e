#pragma once
// When the map needs a new frame. At rest the render timer draws nothing: its tick draws only
// when something that shows has changed since the last drawn frame, or while something on the
// map moves by itself (a loop, a fade, a flight, a flash or title, the radar sweep, a held
// navigator button, a layer whose Animating says its content changes with time). Changes are found
// two ways: fingerprints of what the frame reads (the map's: the view and pointer, the layer list
// and the layers' contents, the overlays; the screen elements'), compared at each tick, and
// MarkFrameDirty from code whose change the fingerprints cannot see. When only the screen elements
// changed, the screen stage alone is drawn again, over the map image kept from the last frame;
// when only the info bar's texts changed (its clock), only the info bar's band of the panel is
// drawn and shown again. Main thread only.

#include <cstdint>

namespace sq {

enum class TFrameNeed {
  None,     // nothing that shows changed
  InfoBar,  // only the info bar's texts changed: the rest of the last frame still holds
  Screen,   // only the screen elements changed: the map of the last frame still holds
  Whole     // the map changed or moves
};

struct TFrameDemandState {
  bool Dirty = true;  // set by MarkFrameDirty, cleared when a whole frame is drawn
  std::uint64_t DrawnMapFingerprint = 0, DrawnScreenFingerprint = 0, DrawnInfoBarFingerprint = 0;
  std::uint64_t FramesDrawn = 0, MapFramesDrawn = 0;
};
extern TFrameDemandState FrameDemandState;
void ResetFrameDemandState();

// The next render timer tick draws a whole frame.
void MarkFrameDirty();
// What the render timer's tick should draw.
TFrameNeed FrameNeed();
bool FrameNeeded();
// Called by the frame renderer as it starts drawing: what it draws is then on screen. Screen:
// the frame draws only the screen stage over the kept map image; InfoBar: only the info bar's
// band of it.
void NoteFrameDrawing(TFrameNeed Drawn);
// Frames drawn (not counting calls that a closed gate turned away), and of them those that drew
// the map.
std::uint64_t FramesDrawn();
std::uint64_t MapFramesDrawn();

// The fingerprints of everything the map and the screen stage read (the info bar's texts apart
// from the rest of the screen elements), and whether something moves by itself.
std::uint64_t MapInputsFingerprint();
std::uint64_t ScreenInputsFingerprint();
std::uint64_t InfoBarInputsFingerprint();
bool FrameAnimating();

}  // namespace sq
