/*
 * Draws small shapes on an offscreen device and reads single pixels back to check projection,
 * culling, texturing, blending, render targets, clipping and shader compilation. The fixture's
 * device starts out opaque black, with a projection under which world units are pixels. The
 * present tests instead build a rig of a context, a recording window and a device, paint the
 * window's framebuffer blue, present a back buffer into it and read that framebuffer back. Reads
 * come from whichever target is bound, so the tests switch the render target before they look at
 * the window.
 */
#include "gfx/device.h"

#include <gtest/gtest.h>

#include "headless_device.h"

#include <optional>
#include <vector>

namespace sq::gfx {
namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr DeviceColor kDeviceRed = MakeDeviceColor(255, 255, 0, 0);
constexpr DeviceColor kBlack = kOpaqueBlack;

// A headless device whose projection maps world units onto back-buffer pixels, y up as in the
// map's world space: world (x, y) lands on pixel (x, -y).
class DeviceTest : public HeadlessDeviceTest {
protected:
  // World x runs from 0 to 64 and y from -48 at the bottom to 0 at the top, so one unit is one
  // pixel. Depth runs from -1 to 1, which puts the vertices' z of 0 in the middle, away from both
  // clipping planes.
  void SetUp() override {
    StartDevice(kWidth, kHeight);
    device_->SetTransforms(Matrix::Identity(), Matrix::Identity(),
                           OrthoOffCenterLH(0, kWidth, -kHeight, 0, -1, 1));
  }

  // The last argument counts primitives, not vertices: a strip of four vertices is 2. A failed
  // upload ends this helper only, as the ASSERT returns from it, and the calling test goes on with
  // nothing drawn.
  template <class V>
  void DrawVertices(VertexFormat format, PrimitiveType type, const std::vector<V>& vertices,
                    int primitives) {
    VertexBuffer buffer(format);
    ASSERT_TRUE(buffer.Upload(vertices.data(), vertices.size()));
    device_->Draw(buffer, type, 0, primitives);
  }
};

struct PrimitiveCase {
  PrimitiveType type;
  std::vector<std::pair<float, float>> points;  // world coordinates
  int primitives;
  std::pair<int, int> lit;  // a pixel the primitive covers
};

// Where a case draws two primitives, the pixel to check belongs to the second, so a count that is
// one short fails. In the triangle strip the shared edge is x + y = 70, and (45, 35) sums to 80,
// inside the second triangle.
std::vector<PrimitiveCase> Cases() {
  return {
      {PrimitiveType::PointList, {{10, -12}, {30, -20}}, 2, {30, 20}},
      {PrimitiveType::LineList, {{4, -5}, {40, -5}}, 1, {20, 5}},
      {PrimitiveType::LineStrip, {{5, -30}, {5, -10}, {25, -10}}, 2, {15, 10}},
      // Clockwise on the screen: kept by the counter-clockwise culling rule.
      {PrimitiveType::TriangleList, {{10, -10}, {40, -10}, {10, -40}}, 1, {15, 15}},
      {PrimitiveType::TriangleStrip, {{30, -20}, {50, -20}, {30, -40}, {50, -40}}, 2, {45, 35}},
      {PrimitiveType::TriangleFan, {{20, -20}, {40, -20}, {40, -40}, {20, -40}}, 2, {25, 35}},
  };
}

TEST_F(DeviceTest, EveryPrimitiveInEveryFormatLandsWhereTheProjectionSays) {
  for (const auto& c : Cases()) {
    for (VertexFormat format :
         {VertexFormat::Textured, VertexFormat::Colored, VertexFormat::DualTextured}) {
      device_->Clear(kBlack);
      std::vector<TexturedVertex> textured;
      std::vector<ColoredVertex> colored;
      std::vector<DualTexturedVertex> dual;
      for (auto [x, y] : c.points) {
        textured.push_back({x, y, 0, kDeviceRed, 0, 0});
        colored.push_back({x, y, 0, kDeviceRed});
        dual.push_back({x, y, 0, kDeviceRed, 0, 0, 0, 0});
      }
      if (format == VertexFormat::Textured)
        DrawVertices(format, c.type, textured, c.primitives);
      if (format == VertexFormat::Colored)
        DrawVertices(format, c.type, colored, c.primitives);
      if (format == VertexFormat::DualTextured)
        DrawVertices(format, c.type, dual, c.primitives);
      SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << " format "
                                      << static_cast<int>(format));
      EXPECT_EQ(Pixel(c.lit.first, c.lit.second), kDeviceRed);
      EXPECT_EQ(Pixel(62, 46), kBlack);
    }
  }
}

TEST_F(DeviceTest, CounterClockwiseTrianglesAreCulled) {
  DrawVertices(VertexFormat::Colored, PrimitiveType::TriangleList,
               std::vector<ColoredVertex>{
                   {10, -10, 0, kDeviceRed}, {10, -40, 0, kDeviceRed}, {40, -10, 0, kDeviceRed}},
               1);
  EXPECT_EQ(Pixel(15, 15), kBlack);
}

TEST_F(DeviceTest, TexturedQuadModulatesTheVertexColour) {
  Texture texture;
  ASSERT_TRUE(texture.Create(2, 2));
  const DeviceColor texels[4] = {MakeDeviceColor(255, 255, 255, 255),
                                 MakeDeviceColor(255, 255, 255, 255),
                                 MakeDeviceColor(255, 0, 255, 0), MakeDeviceColor(255, 0, 255, 0)};
  // The pitch is 8 bytes: two texels of four bytes. The first two texels form the top row, so
  // white lies towards v = 0 and green towards v = 1.
  ASSERT_TRUE(texture.Fill(reinterpret_cast<const std::uint8_t*>(texels), 8));
  device_->SetTexture(0, &texture);
  const DeviceColor halfBlue = MakeDeviceColor(255, 255, 0, 255);
  std::vector<TexturedVertex> quad{{0, 0, 0, halfBlue, 0, 0},
                                   {32, 0, 0, halfBlue, 1, 0},
                                   {0, -32, 0, halfBlue, 0, 1},
                                   {32, -32, 0, halfBlue, 1, 1}};
  DrawVertices(VertexFormat::Textured, PrimitiveType::TriangleStrip, quad, 2);
  // The quad is 32 pixels high, so row 4 samples at v = 4.5 / 32 = 0.14 in the white row and row
  // 28 at 28.5 / 32 = 0.89 in the green one. Green (0, 255, 0) times (255, 0, 255) leaves zero in
  // all three colour channels.
  EXPECT_EQ(Pixel(8, 4), MakeDeviceColor(255, 255, 0, 255));  // white texel: the vertex colour
  EXPECT_EQ(Pixel(8, 28), kBlack);                            // green texel times magenta
  texture.Release();                                          // an emptied handle: no texture
  device_->Clear(kBlack);
  // Stage 0 still refers to the released texture, because nothing else was bound in between; the
  // draw has to fall back to the plain vertex colour.
  DrawVertices(VertexFormat::Textured, PrimitiveType::TriangleStrip, quad, 2);
  EXPECT_EQ(Pixel(8, 28), halfBlue);
}

// Without a program set, a draw is the vertex colour times the texture of stage 0: as in
// Direct3D's fixed stages, where stage 1 keeps its default (disabled) and so ends the cascade,
// a texture bound to stage 2 changes nothing, whichever coordinates the vertices carry.
TEST_F(DeviceTest, WithoutAProgramOnlyStageZerosTextureReachesThePixels) {
  const auto solid = [](Texture& texture, std::vector<DeviceColor> texels) {
    ASSERT_TRUE(texture.Create(static_cast<int>(texels.size()), 1));
    ASSERT_TRUE(texture.Fill(reinterpret_cast<const std::uint8_t*>(texels.data()),
                             static_cast<int>(texels.size()) * 4));
  };
  const DeviceColor white = 0xFFFFFFFF, yellow = 0xFFFFFF00, magenta = 0xFFFF00FF,
                    cyan = 0xFF00FFFF;
  Texture stage0, stage2;
  // Both texels are yellow, so stage 0 gives the same result whichever coordinates are used, and
  // the cases differ only in what is bound.
  solid(stage0, {yellow, yellow});
  solid(stage2, {magenta, cyan});  // first coordinates read the left texel, second the right
  struct Case {
    bool stage0, stage2, dual;
    DeviceColor expected;
  };
  const Case cases[] = {
      {false, false, false, white}, {true, false, false, yellow}, {false, true, false, white},
      {true, true, false, yellow},  {false, true, true, white},   {true, true, true, yellow},
      {true, false, true, yellow},  {false, false, true, white},
  };
  for (const Case& c : cases) {
    device_->Clear(kBlack);
    device_->SetTexture(0, c.stage0 ? &stage0 : nullptr);
    device_->SetTexture(2, c.stage2 ? &stage2 : nullptr);
    const std::vector<std::pair<float, float>> corners = {{0, 0}, {64, 0}, {0, -48}, {64, -48}};
    if (c.dual) {
      std::vector<DualTexturedVertex> quad;
      for (auto [x, y] : corners)
        quad.push_back({x, y, 0, white, 0.25f, 0.5f, 0.75f, 0.5f});
      DrawVertices(VertexFormat::DualTextured, PrimitiveType::TriangleStrip, quad, 2);
    } else {
      std::vector<TexturedVertex> quad;
      for (auto [x, y] : corners)
        quad.push_back({x, y, 0, white, 0.25f, 0.5f});
      DrawVertices(VertexFormat::Textured, PrimitiveType::TriangleStrip, quad, 2);
    }
    EXPECT_EQ(Pixel(20, 20), c.expected)
        << "stage 0 " << c.stage0 << ", stage 2 " << c.stage2 << ", dual " << c.dual;
  }
}

TEST_F(DeviceTest, AlphaBlendsSourceOverDestination) {
  device_->Clear(MakeDeviceColor(255, 0, 0, 200));
  const DeviceColor halfRed = MakeDeviceColor(128, 255, 0, 0);
  DrawVertices(
      VertexFormat::Colored, PrimitiveType::TriangleStrip,
      std::vector<ColoredVertex>{
          {0, 0, 0, halfRed}, {64, 0, 0, halfRed}, {0, -48, 0, halfRed}, {64, -48, 0, halfRed}},
      2);
  const DeviceColor p = Pixel(10, 10);
  // Red is 255 x 128 / 255 = 128 and blue is 200 x 127 / 255 = 99.6; the tolerance of 1 leaves
  // room for rounding.
  EXPECT_NEAR((p >> 16) & 0xFF, 128, 1);
  EXPECT_NEAR(p & 0xFF, 100, 1);
}

TEST_F(DeviceTest, RenderTargetTextureReceivesDrawsAndBackBufferKeepsItsContents) {
  Texture target;
  ASSERT_TRUE(target.CreateRenderTarget(16, 16));
  device_->SetRenderTarget(&target);
  EXPECT_EQ(device_->GetViewport().width, 16);
  device_->Clear(kDeviceRed);
  EXPECT_EQ(Pixel(3, 3), kDeviceRed);
  // Null selects the back buffer again, which still holds the black of the start-up clear: the red
  // clear went to the texture alone.
  device_->SetRenderTarget(nullptr);
  EXPECT_EQ(Pixel(3, 3), kBlack);
}

TEST_F(DeviceTest, AClipLimitsClearsDrawsAndCopiesIntoTheBackBufferButNoRenderTarget) {
  Texture target;
  ASSERT_TRUE(target.CreateRenderTarget(kWidth, kHeight));
  device_->SetBackBufferClip(PixelRect{8, 4, 24, 12});
  device_->Clear(kDeviceRed);
  const DeviceColor green = MakeDeviceColor(255, 0, 255, 0);
  DrawVertices(VertexFormat::Colored, PrimitiveType::TriangleStrip,
               std::vector<ColoredVertex>{
                   {0, 0, 0, green}, {64, 0, 0, green}, {0, -48, 0, green}, {64, -48, 0, green}},
               2);
  // Render targets and copies into them are whole while the back buffer is clipped.
  device_->SetRenderTarget(&target);
  device_->Clear(kDeviceRed);
  EXPECT_EQ(Pixel(40, 40), kDeviceRed);
  // The source comes first and the destination second, and null is the back buffer. The copy
  // overwrites the target's red everywhere, with black from outside the clip and green from inside
  // it.
  device_->CopyRenderTarget(nullptr, &target);
  EXPECT_EQ(Pixel(40, 40), kBlack);
  EXPECT_EQ(Pixel(10, 5), green);
  device_->Clear(kDeviceRed);
  device_->SetRenderTarget(nullptr);
  device_->CopyRenderTarget(&target, nullptr);
  EXPECT_EQ(Pixel(8, 4), kDeviceRed) << "the clip's first pixel";
  EXPECT_EQ(Pixel(23, 11), kDeviceRed) << "the clip's last pixel";
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{7, 4}, {24, 11}, {8, 3}, {23, 12}})
    EXPECT_EQ(Pixel(x, y), kBlack) << x << ", " << y;

  device_->SetBackBufferClip(std::nullopt);
  device_->Clear(green);
  EXPECT_EQ(Pixel(40, 40), green);
}

// A scissor set inside the back buffer's clip limits draws to the part of it within the clip,
// and clearing the scissor leaves the clip in force.
TEST_F(DeviceTest, AScissorInsideTheBackBufferClipKeepsTheClip) {
  device_->SetBackBufferClip(PixelRect{8, 4, 24, 12});
  device_->SetScissor(16, 0, 40, 40);
  // The scissor starts at column 16 and row 0, the clip at 8 and 4, and the clip ends first, so
  // the clear covers columns 16 to 23 and rows 4 to 11.
  device_->Clear(kDeviceRed);
  EXPECT_EQ(Pixel(16, 4), kDeviceRed);
  EXPECT_EQ(Pixel(23, 11), kDeviceRed);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{15, 8}, {24, 8}, {20, 3}, {20, 12}})
    EXPECT_EQ(Pixel(x, y), kBlack) << x << ", " << y;

  device_->ClearScissor();
  const DeviceColor green = MakeDeviceColor(255, 0, 255, 0);
  device_->Clear(green);
  EXPECT_EQ(Pixel(8, 4), green);
  EXPECT_EQ(Pixel(40, 40), kBlack) << "the clip still holds";
  device_->SetBackBufferClip(std::nullopt);
}

// A window over a headless context: its framebuffer is a render target, which holds rows bottom
// first as a window's does, and it notes how frames were shown.
class RecordingWindow final : public RenderSurface {
public:
  // Context is kept by reference and must outlive the window. Width and Height are the window's
  // own size, while the screen size and the current context come from Context.
  RecordingWindow(HeadlessSurface& Context, int Width, int Height, bool ShowsRegions)
      : context_(Context), width_(Width), height_(Height), showsRegions_(ShowsRegions) {}
  bool MakeCurrent() override { return context_.MakeCurrent(); }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int ScreenWidth() const override { return context_.ScreenWidth(); }
  int ScreenHeight() const override { return context_.ScreenHeight(); }
  bool HasWindow() const override { return true; }
  unsigned DefaultFramebuffer() const override { return Framebuffer.Framebuffer(); }
  void SwapBuffers() override { ++Swaps; }
  // Records the area as edges instead of a width and height. Returning false refuses the partial
  // show, and the region test then expects a full swap in its place.
  bool SwapRegion(int X, int Y, int Width, int Height) override {
    if (showsRegions_)
      Regions.push_back({X, Y, X + Width, Y + Height});
    return showsRegions_;
  }

  Texture Framebuffer;
  int Swaps = 0;
  std::vector<PixelRect> Regions;

private:
  HeadlessSurface& context_;
  int width_, height_;
  bool showsRegions_;
};

// A 64 x 48 device presenting to a 40 x 30 window whose framebuffer is cleared blue.
constexpr DeviceColor kWindowBlue = MakeDeviceColor(255, 0, 0, 255);
// Members are destroyed in reverse order, the device first and the context last, so neither the
// device nor the window outlives what it was built on.
struct PresentRig {
  std::unique_ptr<HeadlessSurface> context;
  std::unique_ptr<RecordingWindow> window;
  std::unique_ptr<Device> device;
};

// The window needs the context and the device needs the window, which fixes the order. The
// framebuffer texture is larger than the 40 x 30 window so that pixels beside and above it can be
// checked for stray writes. It stays bound as the render target, and callers select the back
// buffer themselves. A failed ASSERT ends only this function, hence the ASSERT_NO_FATAL_FAILURE
// around the calls.
void StartPresentRig(PresentRig& Rig, bool ShowsRegions) {
  std::string error;
  Rig.context = HeadlessSurface::Create(64, 48, error);
  ASSERT_TRUE(Rig.context) << error;
  Rig.window = std::make_unique<RecordingWindow>(*Rig.context, 40, 30, ShowsRegions);
  Rig.device = Device::Create(*Rig.window, 64, 48, error);
  ASSERT_TRUE(Rig.device) << error;
  ASSERT_TRUE(Rig.window->Framebuffer.CreateRenderTarget(64, 48));
  Rig.device->SetRenderTarget(&Rig.window->Framebuffer);
  Rig.device->Clear(kWindowBlue);
}

struct RegionPresentCase {
  bool showsRegions;
  std::vector<PixelRect> regions;  // shown, window rows bottom first
  int swaps;
  int firstRedRow, lastRedRow;  // of the window's framebuffer, bottom first
};

// The panel is 40 x 30 pixels of a 64 x 48 screen; its bottom 10 rows change.
TEST(RegionPresentTest, OnlyTheChangedRowsReachTheWindowWhereItShowsRegionsAndAllElsewhere) {
  // Back-buffer rows count from the top and the window's from the bottom. Rows 20 to 29 of the
  // 30-row panel therefore start at window row 30 - 30 = 0 and end before 30 - 20 = 10, which is
  // {0, 0, 40, 10} in the first case. A window that cannot show regions gets all 30 rows and one
  // swap.
  const PixelRect band{0, 20, 40, 30};
  for (const RegionPresentCase& c : std::vector<RegionPresentCase>{
           {true, {{0, 0, 40, 10}}, 0, 0, 9},
           {false, {}, 1, 0, 29},
       }) {
    SCOPED_TRACE(c.showsRegions);
    PresentRig rig;
    ASSERT_NO_FATAL_FAILURE(StartPresentRig(rig, c.showsRegions));
    RecordingWindow& window = *rig.window;
    const std::unique_ptr<Device>& device = rig.device;
    device->SetRenderTarget(nullptr);
    device->Clear(kDeviceRed);

    device->PresentRegion(40, 30, band);
    EXPECT_EQ(window.Regions, c.regions);
    EXPECT_EQ(window.Swaps, c.swaps);
    device->SetRenderTarget(&window.Framebuffer);
    const auto at = [&device](int x, int y) { return device->ReadPixels(x, y, 1, 1)[0]; };
    EXPECT_EQ(at(0, c.firstRedRow), kDeviceRed);
    EXPECT_EQ(at(39, c.lastRedRow), kDeviceRed);
    // The first row past the shown area stays blue: row 10 after a partial show, row 30 after a
    // whole one, which exists because the texture has 48 rows.
    EXPECT_EQ(at(39, c.lastRedRow + 1), kWindowBlue);
    EXPECT_EQ(at(40, c.firstRedRow), kWindowBlue) << "right of the panel";
    device->SetRenderTarget(nullptr);
    // Freed here while the rig's device still exists; the rig would otherwise destroy the texture
    // with the window, after the device.
    window.Framebuffer.Release();
  }
}

struct ExactPresentCase {
  bool showsRegions;
  std::optional<PixelRect> region;  // back-buffer pixels; none: a whole present
  PixelRect shown;                  // back-buffer pixels that reach the window
};

// Every byte of every shown pixel, alpha included, reaches the window's framebuffer turned
// upright; the window's pixels around them stay, and so does the caller's drawing state.
TEST(RegionPresentTest, ShownPixelsReachTheWindowByteForByte) {
  for (const ExactPresentCase& c : std::vector<ExactPresentCase>{
           {false, std::nullopt, {0, 0, 40, 30}},
           {true, PixelRect{5, 7, 33, 21}, {5, 7, 33, 21}},
       }) {
    SCOPED_TRACE(c.showsRegions);
    PresentRig rig;
    ASSERT_NO_FATAL_FAILURE(StartPresentRig(rig, c.showsRegions));
    RecordingWindow& window = *rig.window;
    const std::unique_ptr<Device>& device = rig.device;
    std::vector<std::uint8_t> noise(64 * 48 * 4);
    std::uint32_t seed = 12345;
    for (std::uint8_t& byte : noise) {
      seed = seed * 1664525u + 1013904223u;
      byte = static_cast<std::uint8_t>(seed >> 24);
    }
    Texture noisy;
    ASSERT_TRUE(noisy.CreateRenderTarget(64, 48));
    ASSERT_TRUE(noisy.Fill(noise.data(), 64 * 4));
    device->CopyRenderTarget(&noisy, nullptr);
    device->SetRenderTarget(nullptr);
    // The comparison uses what the back buffer really holds rather than the noise array, so it
    // does not depend on how the upload orders rows.
    const std::vector<DeviceColor> frame = device->ReadPixels(0, 0, 64, 48);
    const Matrix projection = ScreenPixelProjection(device->GetViewport(), false);
    device->SetTransforms(Matrix::Identity(), Matrix::Identity(), projection);

    if (c.region)
      device->PresentRegion(40, 30, *c.region);
    else
      device->Present(40, 30);
    EXPECT_EQ(device->Projection(), projection);
    EXPECT_EQ(device->GetViewport().width, 64);
    device->SetRenderTarget(&window.Framebuffer);
    const std::vector<DeviceColor> shown = device->ReadPixels(0, 0, 64, 48);
    // The window's 30 rows are stored bottom first: its row r shows back-buffer row 29 - r.
    int wrong = 0;
    for (int row = 0; row < 48; ++row)
      for (int x = 0; x < 64; ++x) {
        // Row 0 gives y = 29 and row 29 gives y = 0. From row 30 on y is negative, which fails the
        // test against shown.top, so frame is not indexed with it and blue is expected.
        const int y = 30 - 1 - row;
        const bool inside =
            x >= c.shown.left && x < c.shown.right && y >= c.shown.top && y < c.shown.bottom;
        if (shown[row * 64 + x] != (inside ? frame[y * 64 + x] : kWindowBlue))
          ++wrong;
      }
    EXPECT_EQ(wrong, 0);
    device->SetRenderTarget(nullptr);
    window.Framebuffer.Release();
  }
}

TEST_F(HeadlessDeviceTest, BadProgramSourceKeepsTheCompilerLog) {
  StartDevice(8, 8);
  std::string log;
  EXPECT_FALSE(Program::Compile("#version 330 core\nvoid main() { undefined_call(); }", log));
  EXPECT_NE(log.find("undefined_call"), std::string::npos) << log;
  // maxVal feeds the output colour, since a linker may drop a uniform that has no effect and
  // SetFloat would then not find it.
  auto good = Program::Compile(
      "#version 330 core\nuniform float maxVal;\nout vec4 FragColor;\n"
      "void main() { FragColor = vec4(maxVal); }",
      log);
  ASSERT_TRUE(good) << log;
  EXPECT_TRUE(good->SetFloat("maxVal", 3));
  EXPECT_FALSE(good->SetFloat("missing", 3));
}

}  // namespace
}  // namespace sq::gfx
