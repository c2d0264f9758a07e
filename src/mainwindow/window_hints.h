#pragma once
// Changing a shown window's hints (stay on top, frameless) in place. QWidget::setWindowFlag
// re-creates the native window, and the map's embedded native window does not survive that.

#include <Qt>

class QWidget;

namespace sq {

void SetWindowHint(QWidget& Window, Qt::WindowType Hint, bool On);

}  // namespace sq
