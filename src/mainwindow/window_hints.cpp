#include "mainwindow/window_hints.h"

#include <QWidget>
#include <QWindow>

namespace sq {

// The widget's flags are changed without telling the window system, and then its native window
// is told, which applies the hint to the window as it stands.
void SetWindowHint(QWidget& Window, Qt::WindowType Hint, bool On) {
  Qt::WindowFlags flags = Window.windowFlags();
  flags.setFlag(Hint, On);
  Window.overrideWindowFlags(flags);
  if (QWindow* native = Window.windowHandle())
    native->setFlags(flags);
}

}  // namespace sq
