#pragma once
// Where a device presents its frames: the map panel's window or a headless context.

#include <memory>
#include <string>

namespace sq::gfx {

// An OpenGL 3.3 core context together with the surface the device presents to.
class RenderSurface {
public:
  virtual ~RenderSurface() = default;
  // Makes the context current on the calling thread; false when that fails.
  virtual bool MakeCurrent() = 0;
  // Size of the presented area in device pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Size of the screen the surface is on, in device pixels: the size of the back buffer.
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  // True when there is a window to present to; a headless surface keeps its frames in the
  // back buffer, where they are read back.
  virtual bool HasWindow() const = 0;
  // The framebuffer of the window, where Present copies the panel's rectangle.
  virtual unsigned DefaultFramebuffer() const { return 0; }
  // Shows what was drawn into the window's default framebuffer.
  virtual void SwapBuffers() = 0;
  // Shows only the rectangle X, Y, Width x Height (window pixels, rows counted from the bottom)
  // of what was drawn into the window's default framebuffer; the rest of the window stays as the
  // last swap showed it. False, with nothing shown, where the window system offers no such copy.
  virtual bool SwapRegion(int /*X*/, int /*Y*/, int /*Width*/, int /*Height*/) { return false; }
};

// A context on Mesa's surfaceless EGL platform: renders with no display at all. Its "screen" has
// the size given at creation; its presented area starts at that size and stands in for the
// panel's size, which the owner can change.
class HeadlessSurface final : public RenderSurface {
public:
  // Null, with the reason in error, when no such context can be made.
  static std::unique_ptr<HeadlessSurface> Create(int ScreenWidth, int ScreenHeight,
                                                 std::string& Error);
  ~HeadlessSurface() override;
  HeadlessSurface(const HeadlessSurface&) = delete;
  HeadlessSurface& operator=(const HeadlessSurface&) = delete;

  bool MakeCurrent() override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int ScreenWidth() const override { return screenWidth_; }
  int ScreenHeight() const override { return screenHeight_; }
  bool HasWindow() const override { return false; }
  void SwapBuffers() override {}
  void Resize(int Width, int Height);

private:
  HeadlessSurface() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
  int width_ = 0, height_ = 0;
  int screenWidth_ = 0, screenHeight_ = 0;
};

}  // namespace sq::gfx
