#pragma once
// View navigation of the map panel: the press that starts a drag, a drag box or a navigator hold;
// the drag itself (pan, camera turn, drag zoom); the release that commits the view; the wheel,
// the mouse's back and forward buttons, the zoom keys and the arrow keys; and the rule for
// restarting the city labels after the view changed. Every handler does nothing while a video is
// rendered. Main thread only.

#include <cstdint>

namespace sq {

// Mouse buttons as the press record numbers them.
enum TMouseButton : int { MouseLeft = 0, MouseRight = 1, MouseMiddle = 2, MouseNone = 3 };

// One press as the panel reports it.
struct TPointerPress {
  int X = 0, Y = 0;  // panel pixels
  int Button = MouseLeft;
  bool DoubleClick = false;                  // the second press of a double click
  bool LeftDown = false, RightDown = false;  // the buttons held now, this one included
  bool Ctrl = false;
};

enum class TArrowKey { Left, Right, Up, Down };

// Touchpads report the wheel in fractions of a notch (120): the fractions are summed so that a
// full notch is one zoom step.
class TWheelAccumulator {
public:
  // Adds one wheel event's delta; gives the whole notches it completes (sign: direction).
  int Add(int Delta);

private:
  int remainder_ = 0;
};

// The press (DrawPanelMouseDown).
void MapPanelMouseDown(const TPointerPress& Press);
// The drag update of the move handler while DragPanning: pan, camera turn or drag zoom.
void ApplyDragUpdate(int X, int Y);
// The drag box follows the pointer while both buttons are held.
void UpdateDragBox(int X, int Y);
// On a release while DragBoxActive: zooms to the box (a flight with SmoothCamera) and ends it.
void FinishDragBox(int X, int Y);
// The release steps that end a gesture: the pan button, a quick click on a zoom button, the
// committed centre, the labels, the press record.
void NavigationReleaseSteps();

// WMMouseWheel: Notches whole notches (negative: towards the user, zoom out). Every event draws
// a frame and records a camera event, one without a whole notch too.
void MapWheel(int Notches);
// WMAppCommand: the mouse's forward button zooms in one step, the back button out.
void MapBackForward(bool Forward);
// The zoom keys.
void KeyZoom(bool Outward);
// Key release of an arrow key: pans 15 × MapScale map units, not during a drag.
void ArrowKeyPan(TArrowKey Key);

}  // namespace sq
