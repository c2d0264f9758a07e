#pragma once
// A PNG file of one colour, as a server would send it.

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <string>

namespace sqtest {

inline std::string PngBytes(QColor Colour, int Width, int Height) {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

}  // namespace sqtest
