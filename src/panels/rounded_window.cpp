/*
 * Clips a window to a rounded outline by turning a path into its mask.
 */
#include "panels/rounded_window.h"

#include <QPainterPath>
#include <QRegion>

namespace sq {

void CutToRoundedRect(QWidget& Window, int Radius) {
  QPainterPath outline;
  outline.addRoundedRect(Window.rect(), Radius, Radius);
  Window.setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

}  // namespace sq
