#pragma once
// The program's own TIFF reader: the first image of a little-endian TIFF file, uncompressed or
// LZW-compressed (with or without horizontal differencing), of 1, 4, 8 (grey or palette), 24 or
// 32 bits per pixel, into a 24-bit image. The fallback when libtiff cannot open a file, and the
// reader behind the TIFF-to-BMP conversion of placefile images.

#include <functional>
#include <string>

#include <QImage>

namespace sq {

// Set by the user interface: sounds the desktop's alert for a file the reader cannot open.
// Without it nothing sounds.
struct TTiffReaderState {
  std::function<void()> BeepHook;
};
extern TTiffReaderState TiffReaderState;

class TTIFFBitMap {
public:
  // Reads the file into Image. An unreadable file leaves a 1 x 1 image and only beeps; a file
  // shorter than it says, an image beyond the size limit, an unsupported layout or a corrupt
  // strip show their message (the reading goes on where it can). True when every row was read.
  bool LoadFromFile(const std::string& FileName);

  QImage Image{1, 1, QImage::Format_BGR888};
};

}  // namespace sq
