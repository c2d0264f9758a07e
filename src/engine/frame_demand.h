#pragma once
// When the map needs a new frame. At rest the render timer draws nothing: its tick draws only
// when something that shows has changed since the last drawn frame, or while something on the
// map moves by itself (a loop, a fade, a flight, a flash or title, the radar sweep, a pulse, a
// held navigator button). Changes are found two ways: a fingerprint of what the frame reads (the
// view and pointer, the layer list and the layers' contents, the overlays, the screen elements),
// compared at each tick, and MarkFrameDirty from code whose change the fingerprint cannot see.
// Main thread only.

#include <cstdint>
#include <functional>

namespace sq {

// What the engine cannot see by itself, installed by the main window: a fingerprint of its own
// state that shows on the map, and whether something it drives moves by itself.
struct TFrameDemandSources {
  std::function<std::uint64_t()> Fingerprint;
  std::function<bool()> Animating;
};
extern TFrameDemandSources FrameDemandSources;

// The next render timer tick draws a frame.
void MarkFrameDirty();
// True when the render timer's tick should draw a frame.
bool FrameNeeded();
// Called by the frame renderer as it starts drawing: what it draws is then on screen.
void NoteFrameDrawing();
// Frames drawn (not counting calls that a closed gate turned away).
std::uint64_t FramesDrawn();

// The fingerprint of everything the frame reads, and whether something moves by itself.
std::uint64_t FrameInputsFingerprint();
bool FrameAnimating();

}  // namespace sq
