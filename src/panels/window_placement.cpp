/*
 * Centres side windows on a screen or on their owner, and brings them to the front.
 */
#include "panels/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace sq {

void CentreOnScreen(QWidget& Window) {
  const QScreen* screen = Window.screen() ? Window.screen() : QGuiApplication::primaryScreen();
  // A 600 x 200 window in a work area centred at (960, 520) goes to (661, 421).
  if (screen)
    Window.move(screen->availableGeometry().center() - Window.rect().center());
}

void CentreOnOwner(QWidget& Window) {
  if (const QWidget* owner = Window.parentWidget())
    Window.move(owner->geometry().center() - Window.rect().center());
}

void ShowInFront(QWidget& Window) {
  Window.show();
  Window.raise();
  Window.activateWindow();
}

}  // namespace sq
