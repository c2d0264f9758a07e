#pragma once
// Turns the map panel's pointer events into the map's handlers: presses, double clicks, moves,
// releases with the click that follows a left release, the wheel (touchpad fractions summed to
// whole notches) and the mouse's back and forward buttons, which zoom. Positions are panel pixels
// (device pixels, as the frame draws). Keys are not handled here but by TMapKeyFilter.

#include <QEvent>

#include "mainwindow/navigation.h"

class QWindow;

namespace sq {

class TMapPanelEvents {
public:
  // The map panel window whose pixel ratio positions are scaled by.
  explicit TMapPanelEvents(const QWindow& Panel) : panel_(Panel) {}

  // For MapPanelWindow::SetEventHandler: true when the event was a pointer event of the map.
  bool Handle(QEvent* Event);

private:
  const QWindow& panel_;
  TWheelAccumulator wheel_;
};

}  // namespace sq
