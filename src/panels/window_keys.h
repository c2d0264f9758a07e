#pragma once
// The keys of the side windows that are plain widgets, where Qt gives Escape and a default button
// no meaning: Escape closes the window, as its title bar's close button does, and Enter presses
// its default button wherever the focus is in it.

class QAbstractButton;
class QWidget;

namespace sq {

void CloseOnEscape(QWidget& Window);
void PressOnEnter(QWidget& Window, QAbstractButton& Button);

}  // namespace sq
