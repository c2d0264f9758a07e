/*
 * Finds a caption's size by measuring its text at each pixel size from the largest down; Smallest
 * is returned without being measured.
 */
#include "panels/fitted_font.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace sq {

int FittingPixelSize(const QFont& Font, const QString& Text, int Width, int Largest, int Smallest) {
  QFont font(Font);
  for (int size = Largest; size > Smallest; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).horizontalAdvance(Text) <= Width)
      return size;
  }
  return Smallest;
}

}  // namespace sq
