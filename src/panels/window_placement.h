#pragma once
// Where the side windows open: centred on the screen that holds them, or on their owner.

class QWidget;

namespace sq {

// Centres Window in the work area of the screen it is on (the primary screen before it is shown).
void CentreOnScreen(QWidget& Window);
// Centres Window on its parent widget; a window without one stays where it is.
void CentreOnOwner(QWidget& Window);

}  // namespace sq
