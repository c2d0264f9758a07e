#include "gfx/device.h"

#include <epoxy/gl.h>

#include "gfx/glx_memory.h"

#include <algorithm>

namespace sq::gfx {
namespace {

// The built-in stage: the colour, times the texture of stage 0 when one is bound. Each is a
// program of its own, so that no fragment pays for a look-up it does not use.
std::string BuiltInFragment(bool Stage0) {
  std::string source = R"(#version 330 core
in vec4 vColor;
in vec2 vTex0;
uniform sampler2D Stage0;
out vec4 FragColor;
void main() {
  vec4 c = vColor;
)";
  if (Stage0)
    source += "  c *= texture(Stage0, vTex0);\n";
  return source + "  FragColor = c;\n}\n";
}

GLenum GlPrimitive(PrimitiveType Type) {
  switch (Type) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
  }
  return GL_POINTS;
}

GLint GlFilter(TextureFilter Filter) {
  return Filter == TextureFilter::None || Filter == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
}

bool TextureUsable(const Texture* Texture) { return Texture && !Texture->Empty(); }

}  // namespace

bool OpenGLAvailable(RenderSurface& Surface) {
  return Surface.MakeCurrent() && epoxy_gl_version() >= 33;
}

std::unique_ptr<Device> Device::Create(RenderSurface& Surface, int Width, int Height,
                                       std::string& Error) {
  if (!Surface.MakeCurrent()) {
    Error = "cannot make the OpenGL context current";
    return nullptr;
  }
  if (epoxy_gl_version() < 33) {
    Error = "OpenGL 3.3 is not available";
    return nullptr;
  }
  std::unique_ptr<Device> device(new Device(Surface));
  if (!device->Initialise(Width, Height, Error))
    return nullptr;
  return device;
}

bool Device::Initialise(int Width, int Height, std::string& Error) {
  if (!backBuffer_.CreateRenderTarget(Width, Height)) {
    Error = "cannot create the back buffer";
    return false;
  }
  // The plain-colour program shows that the context builds programs; the textured one is made
  // when a draw first needs it, so that a process that draws no texture never compiles it.
  if (!BuiltIn(0, Error))
    return false;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info"))
    memoryReport_ = MemoryReport::NvidiaFree;
  else if (epoxy_has_gl_extension("GL_ATI_meminfo"))
    memoryReport_ = MemoryReport::AmdFree;
  else
    glxVideoMemoryMiB_ = GlxVideoMemoryMiB();
  glGenSamplers(kTextureStages, samplers_);
  for (int stage = 0; stage < kTextureStages; ++stage) {
    glSamplerParameteri(samplers_[stage], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(samplers_[stage], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(samplers_[stage], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(samplers_[stage], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindSampler(stage, samplers_[stage]);
  }
  applied_.textureNames = TextureNamesGeneration();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Rows are stored top first, so window coordinates run as Direct3D's screen coordinates:
  // a triangle clockwise on the screen is GL's counter-clockwise front face, and Direct3D's
  // rule of culling counter-clockwise triangles culls GL's back faces.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glDisable(GL_DEPTH_TEST);
  glPointSize(1);
  SetRenderTarget(nullptr);
  SetProgram(nullptr);
  return true;
}

Device::~Device() {
  surface_.MakeCurrent();
  glDeleteSamplers(kTextureStages, samplers_);
}

void Device::BindTarget() {
  const Texture& target = renderTarget_ ? *renderTarget_ : backBuffer_;
  glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
  viewport_ = {0, 0, target.Width(), target.Height(), 0, 1};
  glViewport(0, 0, target.Width(), target.Height());
  ApplyClip(!renderTarget_);
}

void Device::ApplyClip(bool IntoBackBuffer) {
  if (!IntoBackBuffer || !backBufferClip_) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  ApplyScissor(*backBufferClip_);
}

void Device::ApplyScissor(const PixelRect& Rect) {
  glEnable(GL_SCISSOR_TEST);
  // Rows are stored top first, as the rectangle counts them.
  glScissor(Rect.left, Rect.top, std::max(Rect.right - Rect.left, 0),
            std::max(Rect.bottom - Rect.top, 0));
}

void Device::SetBackBufferClip(std::optional<PixelRect> Clip) {
  backBufferClip_ = Clip;
  ApplyClip(!renderTarget_);
}

void Device::SetRenderTarget(const Texture* Target) {
  renderTarget_ = Target && Target->Framebuffer() ? Target : nullptr;
  BindTarget();
  ++transformsSerial_;  // the pixel size follows the viewport
}

void Device::Clear(DeviceColor Color) {
  glClearColor(((Color >> 16) & 0xFF) / 255.0f, ((Color >> 8) & 0xFF) / 255.0f,
               (Color & 0xFF) / 255.0f, ((Color >> 24) & 0xFF) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void Device::SetTransforms(const Matrix& World, const Matrix& View, const Matrix& Projection) {
  if (World == world_ && View == view_ && Projection == projection_)
    return;
  ++transformsSerial_;
  world_ = World;
  view_ = View;
  projection_ = Projection;
}

void Device::SetTexture(int Stage, const Texture* Texture) {
  if (Stage >= 0 && Stage < kTextureStages)
    textures_[Stage] = Texture;
}

void Device::SetSamplerFilters(int Stage, TextureFilter Mag, TextureFilter Min) {
  if (Stage >= 0 && Stage < kTextureStages)
    filters_[Stage] = {Mag, Min};
}

void Device::SetProgram(const Program* Program) { program_ = Program; }

const Program* Device::BuiltIn(int Variant, std::string& Error) {
  std::unique_ptr<Program>& program = builtIns_[Variant];
  if (!program)
    program = Program::Compile(BuiltInFragment(Variant == 1), Error);
  return program.get();
}

const Program* Device::DrawingProgram() {
  if (program_)
    return program_;
  // The built-in sources are fixed and the plain one compiled with the device: the textured one
  // builds wherever it did, so its messages have no reader here.
  std::string unused;
  return BuiltIn(TextureUsable(textures_[0]) ? 1 : 0, unused);
}

void Device::ApplyTransforms(const Program& Program) {
  ProgramTransforms& sent = programTransforms_[Program.Id()];
  if (sent.sent == transformsSerial_)
    return;
  if (sent.sent == 0) {
    sent.transform = Program.Location("Transform");
    sent.pixelSize = Program.Location("PixelSize");
  }
  const Matrix transform = world_ * view_ * projection_;
  glUniformMatrix4fv(sent.transform, 1, GL_FALSE, &transform.m[0][0]);
  glUniform2f(sent.pixelSize, 1.0f / viewport_.width, 1.0f / viewport_.height);
  sent.sent = transformsSerial_;
}

bool Device::ApplyState(const VertexBuffer& Buffer) {
  const Program* drawing = DrawingProgram();
  if (!drawing)
    return false;
  const Program& program = *drawing;
  if (applied_.program != program.Id()) {
    applied_.program = program.Id();
    glUseProgram(program.Name());
  }
  ApplyTransforms(program);
  if (applied_.textureNames != TextureNamesGeneration()) {
    // A name bound before may have been deleted (unbinding it) and handed out again.
    applied_.textures.fill(~0u);
    applied_.textureNames = TextureNamesGeneration();
  }
  for (int stage = 0; stage < kTextureStages; ++stage) {
    const GLuint name = TextureUsable(textures_[stage]) ? textures_[stage]->Name() : 0;
    if (applied_.textures[stage] != name) {
      glActiveTexture(GL_TEXTURE0 + stage);
      glBindTexture(GL_TEXTURE_2D, name);
      applied_.textures[stage] = name;
    }
    if (!(applied_.filters[stage] == filters_[stage])) {
      glSamplerParameteri(samplers_[stage], GL_TEXTURE_MAG_FILTER, GlFilter(filters_[stage].mag));
      glSamplerParameteri(samplers_[stage], GL_TEXTURE_MIN_FILTER, GlFilter(filters_[stage].min));
      applied_.filters[stage] = filters_[stage];
    }
  }
  glBindVertexArray(Buffer.VertexArray());
  return true;
}

void Device::Draw(const VertexBuffer& Buffer, PrimitiveType Type, int StartVertex,
                  int PrimitiveCount) {
  const int count = VerticesForPrimitives(Type, PrimitiveCount);
  if (count <= 0 || StartVertex < 0 || static_cast<size_t>(StartVertex + count) > Buffer.Count())
    return;
  if (!ApplyState(Buffer))
    return;
  glDrawArrays(GlPrimitive(Type), StartVertex, count);
  ++drawCalls_;
}

void Device::DrawRanges(const VertexBuffer& Buffer, PrimitiveType Type,
                        const std::vector<int>& Firsts, const std::vector<int>& Counts) {
  // Ranges that do not lie in the buffer are left out.
  std::vector<GLint> first;
  std::vector<GLsizei> count;
  for (std::size_t i = 0; i < std::min(Firsts.size(), Counts.size()); ++i) {
    if (Firsts[i] < 0 || Counts[i] <= 0 ||
        static_cast<std::size_t>(Firsts[i]) + static_cast<std::size_t>(Counts[i]) > Buffer.Count())
      continue;
    first.push_back(Firsts[i]);
    count.push_back(Counts[i]);
  }
  if (first.empty())
    return;
  if (!ApplyState(Buffer))
    return;
  if (first.size() == 1)
    glDrawArrays(GlPrimitive(Type), first[0], count[0]);
  else
    glMultiDrawArrays(GlPrimitive(Type), first.data(), count.data(),
                      static_cast<GLsizei>(first.size()));
  ++drawCalls_;
}

void Device::CopyRenderTarget(const Texture* Source, const Texture* Destination) {
  const Texture& from = Source ? *Source : backBuffer_;
  const Texture& to = Destination ? *Destination : backBuffer_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from.Framebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.Framebuffer());
  ApplyClip(!Destination);
  const int width = std::min(from.Width(), to.Width()),
            height = std::min(from.Height(), to.Height());
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  BindTarget();
}

void Device::Submit() { glFlush(); }

void Device::DrawToWindow(PixelRect Rect, int WindowWidth, int WindowHeight) {
  // Drawn as a textured quad rather than copied with glBlitFramebuffer: Mesa's software driver
  // builds its blit shaders afresh in every process, while the built-in program's are kept in
  // its shader cache. One texel per pixel, point sampled and unblended: the same bytes as a copy.
  glBindFramebuffer(GL_FRAMEBUFFER, surface_.DefaultFramebuffer());
  ApplyClip(false);
  viewport_ = {0, 0, WindowWidth, WindowHeight, 0, 1};
  glViewport(0, 0, WindowWidth, WindowHeight);
  ++transformsSerial_;
  const float w = static_cast<float>(backBuffer_.Width()),
              h = static_cast<float>(backBuffer_.Height());
  // The back buffer holds rows top first and the vertex stage keeps them so, while the window's
  // framebuffer holds them bottom first: back-buffer row y goes to window row WindowHeight-1-y,
  // which mirrors the quad, so its corners go the other way round to stay clear of culling.
  const auto corner = [&](int X, int Y) {
    return TexturedVertex{
        static_cast<float>(X), static_cast<float>(WindowHeight - Y), 0, 0xFFFFFFFFu, X / w, Y / h};
  };
  const TexturedVertex a = corner(Rect.left, Rect.top), b = corner(Rect.right, Rect.top),
                       c = corner(Rect.left, Rect.bottom), d = corner(Rect.right, Rect.bottom);
  const TexturedVertex quad[6] = {a, c, b, b, c, d};
  if (!presentQuad_)
    presentQuad_ = std::make_unique<VertexBuffer>(VertexFormat::Textured);
  if (!presentQuad_->Upload(quad, 6))
    return;
  const SamplerFilters stage0Filters = filters_[0];
  {
    ScopedDeviceState saved(*this);
    SetProgram(nullptr);
    SetTexture(0, &backBuffer_);
    SetTexture(1, nullptr);
    SetTexture(2, nullptr);
    SetSamplerFilters(0, TextureFilter::Point, TextureFilter::Point);
    SetTransforms(Matrix::Identity(), Matrix::Identity(), ScreenPixelProjection(viewport_, true));
    glDisable(GL_BLEND);
    if (ApplyState(*presentQuad_))
      glDrawArrays(GL_TRIANGLES, 0, 6);
    glEnable(GL_BLEND);
  }
  filters_[0] = stage0Filters;
  ++transformsSerial_;  // the caller binds its target again, with its own viewport
}

void Device::Present(int Width, int Height) {
  if (!surface_.HasWindow()) {
    glFinish();
    return;
  }
  // A panel larger than the screen shows the back buffer's size; the rest stays as it was.
  Width = std::min(Width, backBuffer_.Width());
  Height = std::min(Height, backBuffer_.Height());
  DrawToWindow({0, 0, Width, Height}, std::max(surface_.Width(), Width),
               std::max(surface_.Height(), Height));
  surface_.SwapBuffers();
  glFinish();
  BindTarget();
}

void Device::PresentRegion(int Width, int Height, PixelRect Region) {
  if (!surface_.HasWindow()) {
    glFinish();
    return;
  }
  Width = std::min(Width, backBuffer_.Width());
  Height = std::min(Height, backBuffer_.Height());
  const int left = std::clamp(Region.left, 0, Width), top = std::clamp(Region.top, 0, Height);
  const PixelRect shown{left, top, std::clamp(Region.right, left, Width),
                        std::clamp(Region.bottom, top, Height)};
  const int windowHeight = std::max(surface_.Height(), Height);
  DrawToWindow(shown, std::max(surface_.Width(), Width), windowHeight);
  if (!surface_.SwapRegion(shown.left, windowHeight - shown.bottom, shown.right - shown.left,
                           shown.bottom - shown.top)) {
    Present(Width, Height);
    return;
  }
  glFinish();
  BindTarget();
}

std::optional<std::int64_t> Device::AvailableTextureMemoryMiB() const {
  GLint kib[4] = {};
  switch (memoryReport_) {
    case MemoryReport::NvidiaFree:
      glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, kib);
      return kib[0] / 1024;
    case MemoryReport::AmdFree:
      glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, kib);
      return kib[0] / 1024;
    case MemoryReport::GlxVideoMemory: break;
  }
  return glxVideoMemoryMiB_;
}

void Device::SetBlendMode(BlendMode Mode) {
  if (Mode == BlendMode::Invert)
    glBlendFuncSeparate(GL_ONE_MINUS_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
  else
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void Device::SetScissor(int Left, int Top, int Right, int Bottom) {
  PixelRect rect{Left, Top, Right, Bottom};
  // Inside the back buffer's clip, the scissor is the part of the rectangle within it.
  if (!renderTarget_ && backBufferClip_) {
    const PixelRect& clip = *backBufferClip_;
    rect = {std::max(rect.left, clip.left), std::max(rect.top, clip.top),
            std::min(rect.right, clip.right), std::min(rect.bottom, clip.bottom)};
  }
  ApplyScissor(rect);
}

void Device::ClearScissor() { ApplyClip(!renderTarget_); }

std::vector<DeviceColor> Device::ReadPixels(int X, int Y, int Width, int Height) const {
  if (Width <= 0 || Height <= 0)
    return {};
  std::vector<DeviceColor> pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER,
                    (renderTarget_ ? *renderTarget_ : backBuffer_).Framebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(X, Y, Width, Height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
  return pixels;
}

ScopedDeviceState::ScopedDeviceState(Device& Device)
    : device_(Device),
      world_(Device.World()),
      view_(Device.View()),
      projection_(Device.Projection()),
      program_(Device.GetProgram()) {
  for (int stage = 0; stage < kTextureStages; ++stage)
    textures_[stage] = Device.GetTexture(stage);
}

ScopedDeviceState::~ScopedDeviceState() {
  device_.SetTransforms(world_, view_, projection_);
  for (int stage = 0; stage < kTextureStages; ++stage)
    device_.SetTexture(stage, textures_[stage]);
  device_.SetProgram(program_);
}

Matrix ScreenPixelProjection(const Viewport& Viewport, bool PixelEdges) {
  // The vertex stage moves everything half a pixel to put pixel centres on whole coordinates;
  // images start half a pixel earlier to cover whole pixels.
  const float shift = PixelEdges ? 0.5f : 0.0f;
  return OrthoOffCenterLH(shift, Viewport.width + shift, Viewport.height + shift, shift, -1, 1);
}

}  // namespace sq::gfx
