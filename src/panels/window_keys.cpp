/*
 * Gives plain windows their Escape and Enter keys through shortcuts that the window owns.
 */
#include "panels/window_keys.h"

#include <QAbstractButton>
#include <QShortcut>
#include <QWidget>

namespace sq {

void CloseOnEscape(QWidget& Window) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &Window);
  QObject::connect(escape, &QShortcut::activated, &Window, &QWidget::close);
}

void PressOnEnter(QWidget& Window, QAbstractButton& Button) {
  // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so each needs a shortcut.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* enter = new QShortcut(QKeySequence(key), &Window);
    QObject::connect(enter, &QShortcut::activated, &Button, &QAbstractButton::click);
  }
}

}  // namespace sq
