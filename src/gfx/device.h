#pragma once
// The device: one OpenGL context's drawing state in the shape the map engine asks of a Direct3D 9
// device. It draws into a screen-sized back buffer and presents the panel's rectangle of it.
// Render states are fixed at creation: alpha blending (source alpha, inverse source alpha),
// Direct3D's counter-clockwise culling, no depth test, points of one pixel. What a draw binds
// (program, transforms, textures, sampler filters) is stated by the setters and applied at the
// draw, only where it differs from what the context already holds.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/device_types.h"
#include "foundations/matrix.h"
#include "gfx/program.h"
#include "gfx/render_surface.h"
#include "gfx/texture.h"
#include "gfx/vertex_buffer.h"

namespace sq::gfx {

constexpr int kTextureStages = 3;
// The built-in programs: the plain colour (0) and the colour times stage 0's texture (1).
constexpr int kBuiltInVariants = 2;

// True when the surface's context can be made current and offers OpenGL 3.3.
bool OpenGLAvailable(RenderSurface& Surface);

class Device {
public:
  // Creates the device on the surface (its context made current) with a back buffer of that
  // size. Null, with the reason in error, when the context lacks OpenGL 3.3 or the back buffer
  // cannot be made.
  static std::unique_ptr<Device> Create(RenderSurface& Surface, int BackBufferWidth,
                                        int BackBufferHeight, std::string& Error);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  RenderSurface& Surface() const { return surface_; }
  int BackBufferWidth() const { return backBuffer_.Width(); }
  int BackBufferHeight() const { return backBuffer_.Height(); }
  int MaxTextureSize() const { return maxTextureSize_; }
  // The pyramidal-quad and gaussian-quad filters do not exist in OpenGL.
  bool QuadFiltersSupported() const { return false; }

  // Draws into target from now on (null: the back buffer); the viewport becomes the target.
  void SetRenderTarget(const Texture* Target);
  const Texture* RenderTarget() const { return renderTarget_; }
  const Viewport& GetViewport() const { return viewport_; }

  void Clear(DeviceColor Color);
  void SetTransforms(const Matrix& World, const Matrix& View, const Matrix& Projection);
  const Matrix& World() const { return world_; }
  const Matrix& View() const { return view_; }
  const Matrix& Projection() const { return projection_; }

  // Texture for a stage (0 to 2); null or an empty texture draws without one.
  void SetTexture(int Stage, const Texture* Texture);
  void SetSamplerFilters(int Stage, TextureFilter Mag, TextureFilter Min);
  // The program of the next draws; null selects the built-in stage: colour times the texture of
  // stage 0, in a program made for whether one is bound at the draw. As in Direct3D's fixed
  // stages, where stage 1 stays disabled and so ends the cascade, the textures of stages 1 and 2
  // reach only the programs set here.
  void SetProgram(const Program* Program);
  void SetBlendMode(BlendMode Mode);
  // Draws change only the pixels of columns Left to Right and rows Top to Bottom (the ends
  // excluded, rows top first) of the render target, until ClearScissor; clears and copies too.
  // In the back buffer, the back buffer's clip still holds as well.
  void SetScissor(int Left, int Top, int Right, int Bottom);
  void ClearScissor();
  const Texture* GetTexture(int Stage) const { return textures_[Stage]; }
  const Program* GetProgram() const { return program_; }

  // Draws primitiveCount primitives from the buffer starting at startVertex.
  void Draw(const VertexBuffer& Buffer, PrimitiveType Type, int StartVertex, int PrimitiveCount);
  // Draws the vertex ranges (first vertex, vertex count) of the buffer as separate primitives
  // of that type in one call.
  void DrawRanges(const VertexBuffer& Buffer, PrimitiveType Type, const std::vector<int>& Firsts,
                  const std::vector<int>& Counts);
  // Hands the draws made so far to the driver without waiting for them: a software rasteriser
  // fills their pixels on its threads while the calling thread goes on preparing the next ones.
  void Submit();
  // Draw calls made since the device was created.
  std::uint64_t DrawCalls() const { return drawCalls_; }

  // Copies one render target's pixels into another of the same size, exactly (null: the back
  // buffer); the current render target stays.
  void CopyRenderTarget(const Texture* Source, const Texture* Destination);
  // Copies the back buffer's top-left width x height pixels to the window and shows them; done
  // when it returns. Headless surfaces keep the frame in the back buffer.
  void Present(int Width, int Height);
  // The same where only Region (back-buffer pixels, rows top first) changed since the last
  // present: only that part is copied and shown where the window system can show part of a
  // window, otherwise the whole width x height as Present does.
  void PresentRegion(int Width, int Height, PixelRect Region);
  // Limits draws, clears and copies into the back buffer to the rectangle (pixels, rows top
  // first) until it is set to none; render targets and presents are never limited.
  void SetBackBufferClip(std::optional<PixelRect> Clip);
  // Device colours of a rectangle of the current render target, rows top first.
  std::vector<DeviceColor> ReadPixels(int X, int Y, int Width, int Height) const;
  // Texture memory in MiB where the driver tells: the free memory of the NVIDIA and AMD
  // extensions, or the video memory Mesa reported for the device's GLX context when it was made;
  // nothing where none does.
  std::optional<std::int64_t> AvailableTextureMemoryMiB() const;

private:
  // What the context holds, so that a draw sends only what changed.
  struct Applied {
    std::uint64_t program = 0;  // Program::Id
    std::array<unsigned, kTextureStages> textures{};
    std::array<SamplerFilters, kTextureStages> filters{};
    std::uint64_t textureNames = 0;  // TextureNamesGeneration when the textures were bound
  };
  // Locations of the vertex stage's uniforms and the transforms last sent to one program.
  struct ProgramTransforms {
    int transform = -1, pixelSize = -1;
    std::uint64_t sent = 0;  // transformsSerial_ of the values it holds; 0: none yet
  };
  explicit Device(RenderSurface& Surface) : surface_(Surface) {}
  bool Initialise(int Width, int Height, std::string& Error);
  void BindTarget();
  // Turns the back buffer's clip on for operations drawing into the back buffer, off otherwise.
  void ApplyClip(bool IntoBackBuffer);
  void ApplyScissor(const PixelRect& Rect);
  // Copies the back buffer's rectangle to the window's framebuffer, turned upright; the
  // window's framebuffer stays bound.
  void DrawToWindow(PixelRect Rect, int WindowWidth, int WindowHeight);
  // Binds the program, transforms, textures and filters for a draw from buffer; false (nothing
  // bound) when the built-in program it needs cannot be built.
  bool ApplyState(const VertexBuffer& Buffer);
  // The built-in program of the variant, compiled when first asked for; null, with the
  // compiler's messages in error, when it fails.
  const Program* BuiltIn(int Variant, std::string& Error);
  // The program set, or the built-in one for stage 0's texture.
  const Program* DrawingProgram();
  void ApplyTransforms(const Program& Program);

  RenderSurface& surface_;
  Texture backBuffer_;
  const Texture* renderTarget_ = nullptr;
  std::optional<PixelRect> backBufferClip_;
  Viewport viewport_;
  Matrix world_ = Matrix::Identity(), view_ = Matrix::Identity(), projection_ = Matrix::Identity();
  std::array<std::unique_ptr<Program>, kBuiltInVariants> builtIns_;
  const Program* program_ = nullptr;
  const Texture* textures_[kTextureStages] = {};
  std::array<SamplerFilters, kTextureStages> filters_{};
  unsigned samplers_[kTextureStages] = {};
  int maxTextureSize_ = 0;
  Applied applied_;
  std::uint64_t transformsSerial_ = 1;  // grows whenever the transforms or the viewport change
  std::unordered_map<std::uint64_t, ProgramTransforms> programTransforms_;  // by Program::Id
  std::uint64_t drawCalls_ = 0;
  std::unique_ptr<VertexBuffer> presentQuad_;  // made at the first present to a window
  // Which report of texture memory the context offers; its extensions are fixed for its life,
  // and looking them up by name walks the whole extension list.
  enum class MemoryReport {
    NvidiaFree,
    AmdFree,
    GlxVideoMemory
  } memoryReport_ = MemoryReport::GlxVideoMemory;
  // Mesa's figure is the renderer's whole video memory, fixed for the context's life; asking for
  // it walks the extension list and the system's memory counts, which the render timer's ticks
  // would do 20 times a second while the info bar shows it.
  std::optional<std::int64_t> glxVideoMemoryMiB_;
};

// Keeps the device's transforms, textures and program and puts them back when it goes: the
// sprite and line drawers draw in screen pixels without disturbing the caller's state.
class ScopedDeviceState {
public:
  explicit ScopedDeviceState(Device& Device);
  ~ScopedDeviceState();
  ScopedDeviceState(const ScopedDeviceState&) = delete;
  ScopedDeviceState& operator=(const ScopedDeviceState&) = delete;

private:
  Device& device_;
  Matrix world_, view_, projection_;
  const Texture* textures_[kTextureStages];
  const Program* program_;
};

// A projection that maps screen pixels of the current viewport; with edges set, coordinate x is
// the left edge of pixel x (for images), otherwise its centre (for lines and points).
Matrix ScreenPixelProjection(const Viewport& Viewport, bool PixelEdges);

}  // namespace sq::gfx
