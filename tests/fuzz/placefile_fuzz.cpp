// Feeds arbitrary placefile text to the placefile parser, in small pieces so that lines also
// cross the reader's piece boundaries, and then, when the text asks for icon or image files, to
// a layer without a device (nothing is drawn): two small images beside the input let ICONFILE
// and IMAGE statements reach the image readers.

#include <QImage>

#include <cstdint>
#include <string_view>

#include "engine/placefile.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const sq::TWorldFile world = sq::BuiltInWorldFile();
  static const bool ready = [] {
    sq::SetActiveWorldFile(&world, sq::BuiltInWorldImageWidth, sq::BuiltInWorldImageHeight);
    sq::PlacefileState.PlacefileCacheFolder = (sqfuzz::Folder() / "cache").string() + "/";
    QImage sheet(60, 30, QImage::Format_ARGB32);
    sheet.fill(qRgba(200, 0, 0, 128));
    sheet.save(QString::fromStdString((sqfuzz::Folder() / "icons.png").string()));
    sheet.save(QString::fromStdString((sqfuzz::Folder() / "image.bmp").string()));
    return true;
  }();
  (void)ready;
  sq::TPlacefileParseOptions options;
  options.Limits.ChunkBytes = 7;
  options.Limits.LineLength = 4096;
  const sq::TPlacefileParseOutput output =
      sq::ParsePlacefile(std::string_view(reinterpret_cast<const char*>(Data), Size), options);
  if (output.Files.empty())
    return 0;
  const std::string file = (sqfuzz::Folder() / "in.txt").string();
  sqfuzz::WriteFile(file, Data, Size);
  sq::TMapPlacefileLayer layer(file);
  layer.Parse(file);
  return 0;
}
