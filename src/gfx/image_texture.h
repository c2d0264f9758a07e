#pragma once
// Textures from image files (PNG, BMP, JPEG and the other formats Qt reads), and DDS files of
// DXT1 blocks, which stay compressed on the device.

#include <string>

#include "gfx/device_types.h"
#include "gfx/texture.h"

namespace sq::gfx {

// Loads the file into texture at the file's size. Pixels equal to colorKey (compared with their
// alpha; 0 = no key) become transparent black; a DXT1 file with no key is uploaded as stored.
// Width and height receive the file's size. False, with the texture empty, when the file cannot
// be read or the texture cannot be made.
bool LoadTextureFromFile(Texture& Texture, const std::string& FileName, DeviceColor ColorKey,
                         int& Width, int& Height);
// The size of an image file that LoadTextureFromFile reads, from its header where the format
// states it there, without decoding its pixels. False when the file is no image it reads.
bool ReadImageFileSize(const std::string& FileName, int& Width, int& Height);

}  // namespace sq::gfx
