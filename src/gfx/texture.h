#pragma once
// A texture with one level. The object is the stable handle that draw commands refer to; its GL
// texture can be released (emptied) and created again while the handle stays where it is.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace sq::gfx {

// Counts creations and releases of GL textures: a released name may come back for another
// texture, so whoever remembers which names are bound forgets them when this changes.
std::uint64_t TextureNamesGeneration();

class Texture {
public:
  Texture();
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // An RGBA texture of that size; contents undefined until filled. False when out of memory.
  bool Create(int Width, int Height);
  // A texture that is also a render target of the device.
  bool CreateRenderTarget(int Width, int Height);
  // An opaque texture of DXT1 (BC1) blocks, kept compressed: size bytes, 8 per 4 x 4 texels,
  // rows of blocks top first. False when the device lacks the format or out of memory.
  bool CreateCompressed(int Width, int Height, const std::uint8_t* Blocks, std::size_t Size);
  // A coverage mask sampled as white with the mask as alpha (glyph atlases).
  bool CreateMask(int Width, int Height, const std::uint8_t* Coverage);
  // Fills the whole texture from rows of device colours (B, G, R, A bytes), top row first,
  // pitch bytes apart. False when the texture is empty.
  bool Fill(const std::uint8_t* Bgra, int Pitch);
  // Releases the GL texture; the handle stays valid and empty.
  void Release();
  // The context that held the GL texture is gone, and its storage with it: forgets the names
  // without a GL call, so that the handle can be freed. The handle stays valid and empty.
  void Abandon();

  // Texture handles alive in the process (tests check that none leak).
  static int LiveCount();

  bool Empty() const { return name_ == 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  unsigned Name() const { return name_; }
  unsigned Framebuffer() const { return framebuffer_; }

private:
  // A new one-level texture whose level specifyLevel gives to GL; false (and empty) on a GL error.
  bool Allocate(int Width, int Height, const std::function<void()>& SpecifyLevel);
  bool Allocate(int Width, int Height, int InternalFormat, unsigned Format, const void* Pixels);
  unsigned name_ = 0;
  unsigned framebuffer_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace sq::gfx
