#pragma once
// The timed full-panel effects drawn at the very end of a frame: the white screen flash with its
// hidden message, and the title overlay (black bars growing from the top and bottom with a large
// title fading in and out). The flash and the title are started through StartScreenFlash and
// ShowTitleOverlay of the render unit; this unit draws them and ends them by the clock.

#include <cstdint>
#include <string>

#include "engine/frame.h"

namespace sq {

// What the screen effects keep from frame to frame.
struct TScreenEffectsState {
  // The whole frame is shown in inverted colours (the program's "-invert").
  bool InvertFrameColors = false;
  // Which hidden message the next flash shows (set together with the flash by the key handler).
  int HiddenMessageIndex = 0;
  bool ScreenFlashActive = false;
  std::uint32_t ScreenFlashStart = 0;  // engine ticks
  bool TitleOverlayActive = false;
  std::uint8_t TitleOverlayMode = 0;
  std::string TitleOverlayText;
  std::uint32_t TitleOverlayStart = 0;  // engine ticks
  // Font handle of the title (the main window's "AdobeHeitiStd-Regular" 42); −1: no title text.
  int TitleOverlayFont = -1;
};
extern TScreenEffectsState ScreenEffectsState;
// Back to the state of a fresh start.
void ResetScreenEffectsState();

// The flash's alpha E milliseconds after it started: fading in over 255 ms, opaque to 2300 ms,
// fading out over 350 ms, then 0.
std::uint8_t ScreenFlashAlpha(std::uint32_t E);
// Whether the hidden message shows E milliseconds into the flash (256 to 2300 ms).
bool HiddenMessageShown(std::uint32_t E);
std::string HiddenMessageText(int Index);

// The height of each title bar E milliseconds into the title, as a fraction of the half panel
// height (0 before 500 ms, growing to 0.35 by 1800 ms, shrinking from 7100 ms to 0 at 8400 ms).
double TitleBarHeight(std::uint32_t E);
// The title text's alpha E milliseconds into the title, −1 while it is not drawn.
int TitleTextAlpha(std::uint32_t E);

// Screen units for the drawers that follow: X −1..1 over the panel's width, Y −1 (top) .. 1.
void SetScreenTransforms(const TFrameContext& Context);

// The frame stage: draws the flash, the hidden message and the title overlay, ending the flash
// by the clock; then inverts the frame's colours when asked to.
void DrawScreenEffects(TFrameContext& Context);

}  // namespace sq
