#pragma once
// Where the side windows open: centred on the screen that holds them, or on their owner; and
// how they come to the front.

class QWidget;

namespace sq {

// Centres Window in the work area of the screen it is on (the primary screen before it is shown).
void CentreOnScreen(QWidget& Window);
// Centres Window on its parent widget; a window without one stays where it is.
void CentreOnOwner(QWidget& Window);
// Shows Window above the program's other windows and gives it the keyboard, so that the keys
// the user presses next (Escape, Enter) reach it rather than the window it was opened from.
void ShowInFront(QWidget& Window);

}  // namespace sq
