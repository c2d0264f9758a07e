#include "gfx/image_texture.h"

#include <QImage>
#include <QString>

namespace sq::gfx {

bool LoadTextureFromFile(Texture& texture, const std::string& fileName, DeviceColor colorKey,
                         int& width, int& height) {
  texture.Release();
  QImage image(QString::fromStdString(fileName));
  if (image.isNull()) return false;
  image = image.convertToFormat(QImage::Format_ARGB32);
  if (colorKey != 0) {
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<DeviceColor*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (row[x] == colorKey) row[x] = 0;
    }
  }
  width = image.width();
  height = image.height();
  // ARGB32 words are device colours: in memory blue, green, red, alpha.
  if (!texture.Create(width, height) ||
      !texture.Fill(image.constBits(), static_cast<int>(image.bytesPerLine()))) {
    texture.Release();
    return false;
  }
  return true;
}

}  // namespace sq::gfx
