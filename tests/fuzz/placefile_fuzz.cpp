// Feeds arbitrary placefile text to the placefile parser, in small pieces so that lines also
// cross the reader's piece boundaries, in one pass and in stretches (the two must agree), and then,
// when the text asks for icon or image files, to a layer without a device (nothing is drawn): two
// small images beside the input let ICONFILE and IMAGE statements reach the image readers.

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/placefile.h"
#include "fuzz_input.h"

namespace {

// The outline of a parse: how it ended, its commands' kinds, its messages and requests by line.
std::string Summary(const sq::TPlacefileParseOutput& Output) {
  std::string summary = std::to_string(int(Output.End)) + " " +
                        std::to_string(Output.MessageCount) + " " + Output.Title.value_or("-");
  for (const sq::TMapPlacefileDrawingCommand* command : Output.Commands)
    summary += char('a' + int(command->Kind()));
  for (const sq::TPlacefileMessage& message : Output.Messages)
    summary += "\n" + message.Text + " " + std::to_string(message.Line);
  for (const sq::TPlacefileFontRequest& font : Output.Fonts)
    summary += "\nfont " + std::to_string(font.Line);
  for (const sq::TPlacefileFileRequest& file : Output.Files)
    summary += "\nfile " + std::to_string(file.Line) + " " + file.Name;
  return summary;
}

}  // namespace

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
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  options.Threads = 1;
  const sq::TPlacefileParseOutput output = sq::ParsePlacefile(text, options);
  // Parsed in stretches of a few bytes on several threads, the text gives what one pass gives.
  options.Threads = 3;
  options.StretchBytes = 16;
  const sq::TPlacefileParseOutput stretches = sq::ParsePlacefile(text, options);
  if (Summary(stretches) != Summary(output))
    std::abort();
  if (output.Files.empty())
    return 0;
  const std::string file = (sqfuzz::Folder() / "in.txt").string();
  sqfuzz::WriteFile(file, Data, Size);
  sq::TMapPlacefileLayer layer(file);
  layer.Parse(file);
  return 0;
}
