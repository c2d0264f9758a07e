#pragma once
// Whether a text box has the keyboard focus: meanwhile the map's one-key shortcuts are off. The
// main window's boxes and the side windows' boxes set it; the keys read it. Main thread only.

namespace sq {

struct TTextEditingState {
  bool EditingText = false;
};
extern TTextEditingState TextEditingState;
// Back to the state of a fresh start.
void ResetTextEditingState();

}  // namespace sq
