#pragma once
// The test program's QApplication for the panel windows, on Qt's off-screen platform: the
// panels need no real display, and hundreds of test processes started at once can be refused by
// a shared X server. The pump for the download threads' hand-overs is the one of every test
// program.

#include "support/event_pump.h"

#include <QApplication>
#include <QMouseEvent>

namespace sqtest {

inline QApplication& PanelApplication() {
  static int argc = 1;
  static char name[] = "panels_test";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: Qt's input devices outlive a static application at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A first base (or member) of a fixture whose members are widgets.
struct WithPanelApplication {
  WithPanelApplication() { PanelApplication(); }
};

// Delivers a mouse event straight to the widget (no window manager in between).
inline void SendMouse(QWidget& Widget, QEvent::Type Type, const QPoint& At,
                      Qt::MouseButton Button = Qt::LeftButton) {
  const Qt::MouseButtons held =
      Type == QEvent::MouseButtonPress ? Qt::MouseButtons(Button) : Qt::MouseButtons(Qt::NoButton);
  QMouseEvent event(Type, QPointF(At), QPointF(Widget.mapToGlobal(At)),
                    Type == QEvent::MouseMove ? Qt::NoButton : Button, held, Qt::NoModifier);
  QApplication::sendEvent(&Widget, &event);
}

inline void Click(QWidget& Widget, const QPoint& At) {
  SendMouse(Widget, QEvent::MouseButtonPress, At);
  SendMouse(Widget, QEvent::MouseButtonRelease, At);
}

}  // namespace sqtest
