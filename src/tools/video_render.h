#pragma once
// Rendering the map to files: the image export of captures, AutoCapture and command-line jobs.

#include <string>

namespace sq {

// Draws one frame (Flag set: without the navigator, refreshing the cached frame) and saves the
// presented part of the back buffer as an image file in format Format (0 .bmp, 1 .jpg, 2 .tga,
// 3 .png, 4 .dds, 5 .ppm, 6 .dib, 7 .hdr, 8 .pfm). False, with the reason in error and no file
// written, when there is no device or the file cannot be written. A frame is drawn again after
// the save either way.
bool SaveMapImage(bool Flag, int Format, const std::string& FileName, std::string& error);

}  // namespace sq
