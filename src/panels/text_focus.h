#pragma once
// The program-wide EditingText flag of the side windows' text boxes: set while such a box has
// the keyboard focus, so the map's one-key shortcuts stay off while the user types.

class QWidget;

namespace sq {

// EditingText follows Box's focus from now on.
void TrackEditingText(QWidget* Box);
// The same for every text and number box of Window.
void TrackEditingTextIn(QWidget& Window);

}  // namespace sq
