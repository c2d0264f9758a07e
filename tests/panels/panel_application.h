#pragma once
// The test program's QApplication for the panel windows, on Qt's off-screen platform: the
// panels need no real display, and hundreds of test processes started at once can be refused by
// a shared X server. Also a pump for the download threads' hand-overs.

#include <QApplication>
#include <QMouseEvent>

#include <chrono>
#include <functional>
#include <thread>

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

// Processes events until done() holds; false after a generous guard.
inline bool PumpUntil(const std::function<bool()>& done) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > guard)
      return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  QApplication::processEvents();
  return true;
}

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
