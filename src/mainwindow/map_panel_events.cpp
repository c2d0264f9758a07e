/*
 * Sorts each event into one kind, hands it to the map's handlers and answers whether it was
 * consumed. The wheel comes first because it needs neither position nor button; anything else that
 * is not a mouse event is declined. For mouse events the pixel position and the held buttons are
 * worked out once, then shared by the move, release and press branches.
 */
#include "mainwindow/map_panel_events.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

#include "mainwindow/map_clicks.h"
#include "mainwindow/pointer_tracking.h"

namespace sq {

namespace {

// The press record's number of a button; MouseNone for the extra buttons.
int PressButtonOf(Qt::MouseButton Button) {
  switch (Button) {
    case Qt::LeftButton: return MouseLeft;
    case Qt::RightButton: return MouseRight;
    case Qt::MiddleButton: return MouseMiddle;
    default: return MouseNone;
  }
}

// The mouse's back and forward buttons alone, no key held, stand in for the application
// commands of the same name.
bool IsBackForward(const QMouseEvent& Event) {
  const Qt::MouseButton button = Event.button();
  // On a press Qt already counts the pressed button in buttons(), so equality means that no other
  // button is held.
  return (button == Qt::BackButton || button == Qt::ForwardButton) && Event.buttons() == button &&
         Event.modifiers() == Qt::NoModifier;
}

}  // namespace

bool TMapPanelEvents::Handle(QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (type == QEvent::Wheel) {
    MapWheel(wheel_.Add(static_cast<QWheelEvent*>(Event)->angleDelta().y()));
    return true;
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
    return false;
  const auto& mouse = *static_cast<QMouseEvent*>(Event);
  const double ratio = panel_.devicePixelRatio();
  // Qt reports logical positions: at a ratio of 1.5, an x of 100.5 becomes 150.75 and rounds to
  // pixel 151.
  const int x = int(std::lround(mouse.position().x() * ratio));
  const int y = int(std::lround(mouse.position().y() * ratio));
  const bool left = mouse.buttons() & Qt::LeftButton;
  const bool right = mouse.buttons() & Qt::RightButton;
  if (type == QEvent::MouseMove) {
    DrawPanelMouseMove(x, y, left, right);
    return true;
  }
  if (type == QEvent::MouseButtonPress && IsBackForward(mouse)) {
    MapBackForward(mouse.button() == Qt::ForwardButton);
    return true;
  }
  const int button = PressButtonOf(mouse.button());
  // Extra buttons are consumed without action, including back or forward pressed together with a
  // key or another button.
  if (button == MouseNone)
    return true;
  if (type == QEvent::MouseButtonRelease) {
    DrawPanelMouseUp(x, y, button);
    if (button == MouseLeft)
      DrawPanelClick();
    return true;
  }
  const bool doubleClick = type == QEvent::MouseButtonDblClick;
  // A left double click runs its own handler first, then still goes on to MapPanelMouseDown with
  // doubleClick set.
  if (doubleClick && button == MouseLeft)
    DrawPanelDblClick();
  MapPanelMouseDown(
      {x, y, button, doubleClick, left, right, bool(mouse.modifiers() & Qt::ControlModifier)});
  return true;
}

}  // namespace sq
