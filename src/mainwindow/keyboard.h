#pragma once
// Keyboard commands of the main window: the one-key map commands and, while the window runs
// without its menu bar, the menu's Ctrl shortcuts (the shortcut event); the hidden typed key
// sequences (key down); the arrow-key pan (key up). One-key commands belong to the map's windows
// and are off while any text box has the focus. Keys are Qt key codes, whose letters and digits are
// their upper-case characters.

#include <QObject>

#include <string>

class QKeyEvent;

namespace sq {

struct TKeyPress {
  int Key = 0;
  bool Ctrl = false, Alt = false;
};

TKeyPress KeyPressOf(const QKeyEvent& Event);

struct TKeyboardState {
  // The last keys typed on the main window outside the find box, one character each (the low
  // byte of the key code); only as many as the longest hidden sequence.
  std::string TypedKeys;
};
extern TKeyboardState KeyboardState;
// Back to the state of a fresh start.
void ResetKeyboardState();

// True while the find box, a side window's entry box, any box that set EditingText or any other
// text box has the focus.
bool TextBoxHasFocus();
// Marks (as a true property) a list box that takes typed keys as a search, as a text box does.
inline constexpr const char* TypedIntoProperty = "typedInto";

// ApplicationEvents1ShortCut: the menu shortcuts without a menu bar, then the map commands; then
// a frame and the panels' arrangement. Nothing while a text box has the focus.
void ApplicationShortCut(const TKeyPress& Key);
// FormKeyDown: records the key and answers the hidden sequences; not while the find box has the
// focus.
void FormKeyDown(const TKeyPress& Key);
// FormKeyUp: the arrow keys pan; every key draws a frame.
void FormKeyUp(const TKeyPress& Key);

// Installed on the application: hands every key typed on the map's windows (Window, its children,
// the map panel and the frameless panels Window floats over the map), once, to the shortcut
// handler, and the keys typed into the main window (Window and its children, the map panel
// included) to the key-down and key-up handlers; it never consumes a key, so the focused control
// still gets it. Keys typed into dialogs and side windows are theirs alone.
class TMapKeyFilter final : public QObject {
public:
  TMapKeyFilter(QObject* Window, QObject* Panel);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  bool FirstDelivery(QObject* Watched) const;
  bool InMainWindow(QObject* Watched) const;
  bool OnMap(QObject* Watched) const;

  QObject* window_;
  QObject* mapPanel_;
};

}  // namespace sq
