// Feeds arbitrary placefile text to the placefile parser (no device: nothing is drawn). Two
// small images beside the input let ICONFILE and IMAGE statements reach the image readers.

#include <QImage>

#include <cstdint>

#include "engine/placefile.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const sq::TWorldFile world = sq::BuiltInWorldFile();
  static const bool ready = [] {
    sq::SetActiveWorldFile(&world, sq::BuiltInWorldImageWidth, sq::BuiltInWorldImageHeight);
    sq::PlacefileCacheFolder = (sqfuzz::Folder() / "cache").string() + "/";
    QImage sheet(60, 30, QImage::Format_ARGB32);
    sheet.fill(qRgba(200, 0, 0, 128));
    sheet.save(QString::fromStdString((sqfuzz::Folder() / "icons.png").string()));
    sheet.save(QString::fromStdString((sqfuzz::Folder() / "image.bmp").string()));
    return true;
  }();
  (void)ready;
  const std::string file = (sqfuzz::Folder() / "in.txt").string();
  sqfuzz::WriteFile(file, Data, Size);
  sq::TMapPlacefileLayer layer(file);
  layer.Parse(file);
  return 0;
}
