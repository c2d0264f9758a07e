#pragma once
// One picture of a video as ffmpeg decodes it, and a count of its pixels of one kind: how a test
// sees what a finished video shows.

#include <QImage>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <string>

namespace sqtest {

// The first picture ffmpeg decodes from Video, from where the input options Seek place it, written
// to Still and read back; a null image when ffmpeg wrote none.
inline QImage DecodedPicture(const std::string& Video, const std::string& Still,
                             const QStringList& Seek = {}) {
  QProcess decode;
  decode.start("ffmpeg", QStringList{"-v", "error"} + Seek +
                             QStringList{"-i", QString::fromStdString(Video), "-frames:v", "1",
                                         QString::fromStdString(Still)});
  decode.waitForFinished(60000);
  return QImage(QString::fromStdString(Still));
}

inline int PixelsWhere(const QImage& Image, const std::function<bool(QRgb)>& OfTheKind) {
  int count = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      count += OfTheKind(Image.pixel(x, y));
  return count;
}

}  // namespace sqtest
