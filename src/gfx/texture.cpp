/*
 * Creates, fills and frees the GL texture behind a handle. The Create methods all go through
 * Allocate, which first releases what the handle held, then lets a callback specify level 0 and
 * empties the handle again if GL reports an error. Width, height and name are thus either all set
 * or all zero once a call returns. These calls need the GL context to be current, except Abandon,
 * which makes no GL call.
 */
#include "gfx/texture.h"

#include <epoxy/gl.h>

#include <atomic>

namespace sq::gfx {
namespace {

std::uint64_t namesGeneration = 0;

// Uploads bind on a unit that draws never use, so the bindings of the drawing stages stay put.
constexpr GLenum kUploadUnit = GL_TEXTURE3;

}  // namespace

std::uint64_t TextureNamesGeneration() { return namesGeneration; }

namespace {
std::atomic<int> liveTextures{0};
}  // namespace

// Counts handles, not GL textures: Release and Abandon leave the number as it is.
Texture::Texture() { ++liveTextures; }

Texture::~Texture() {
  Release();
  --liveTextures;
}

int Texture::LiveCount() { return liveTextures; }

bool Texture::Allocate(int Width, int Height, const std::function<void()>& SpecifyLevel) {
  Release();
  if (Width <= 0 || Height <= 0)
    return false;
  // Clears errors left by earlier calls, so that the check below speaks for this allocation.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &name_);
  ++namesGeneration;
  glActiveTexture(kUploadUnit);
  glBindTexture(GL_TEXTURE_2D, name_);
  // Rows are taken as tightly packed: a mask 5 texels wide has rows 5 bytes apart, where GL's
  // default alignment of 4 would step 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // With a single level, GL's default maximum level would leave the texture incomplete under a
  // mipmap filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  SpecifyLevel();
  if (glGetError() != GL_NO_ERROR) {
    Release();
    return false;
  }
  width_ = Width;
  height_ = Height;
  return true;
}

bool Texture::Allocate(int width, int height, int InternalFormat, unsigned format,
                       const void* pixels) {
  return Allocate(width, height, [&] {
    glTexImage2D(GL_TEXTURE_2D, 0, InternalFormat, width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
  });
}

bool Texture::Create(int Width, int Height) {
  return Allocate(Width, Height, GL_RGBA8, GL_BGRA, nullptr);
}

bool Texture::CreateCompressed(int width, int Height, const std::uint8_t* blocks,
                               std::size_t size) {
  if (!epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc")) {
    // Leaves the handle empty here too, as a failure inside Allocate does.
    Release();
    return false;
  }
  return Allocate(width, Height, [&] {
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, width, Height, 0,
                           static_cast<GLsizei>(size), blocks);
  });
}

bool Texture::CreateRenderTarget(int Width, int Height) {
  if (!Create(Width, Height))
    return false;
  glGenFramebuffers(1, &framebuffer_);
  GLint previous = 0;
  // The caller's draw framebuffer is put back before the result is acted on, so creating a target
  // in the middle of drawing does not redirect later draws.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, 0);
  const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, previous);
  if (!complete)
    Release();
  return complete;
}

bool Texture::CreateMask(int Width, int Height, const std::uint8_t* Coverage) {
  if (!Allocate(Width, Height, GL_R8, GL_RED, Coverage))
    return false;
  // One byte per texel is stored in red; sampling returns (1, 1, 1, red), so a vertex colour tints
  // the mask.
  const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  return true;
}

bool Texture::Fill(const std::uint8_t* Bgra, int Pitch) {
  if (Empty())
    return false;
  glActiveTexture(kUploadUnit);
  glBindTexture(GL_TEXTURE_2D, name_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // GL counts the row length in texels of 4 bytes, so Pitch must be a multiple of 4: 1024 bytes
  // are 256 texels, even when the texture is narrower.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, Pitch / 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                  Bgra);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return glGetError() == GL_NO_ERROR;
}

void Texture::Abandon() {
  framebuffer_ = name_ = 0;
  width_ = height_ = 0;
}

void Texture::Release() {
  if (framebuffer_)
    glDeleteFramebuffers(1, &framebuffer_);
  if (name_) {
    glDeleteTextures(1, &name_);
    ++namesGeneration;
  }
  framebuffer_ = name_ = 0;
  width_ = height_ = 0;
}

}  // namespace sq::gfx
