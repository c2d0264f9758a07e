// Geometry kept in static buffers and drawn a part per call, and the device's state applied only
// where it changed, which must never leave a stale binding behind.
#include "gfx/retained_mesh.h"

#include <gtest/gtest.h>

#include "headless_device.h"

namespace sq::gfx {
namespace {

constexpr int kMeshWidth = 64, kMeshHeight = 48;
constexpr DeviceColor kMeshRed = MakeDeviceColor(255, 255, 0, 0);
constexpr DeviceColor kGreen = MakeDeviceColor(255, 0, 255, 0);
constexpr DeviceColor kMeshBlack = kOpaqueBlack;

class RetainedMeshTest : public HeadlessDeviceTest {
protected:
  void SetUp() override {
    StartDevice(kMeshWidth, kMeshHeight);
    device_->SetTransforms(Matrix::Identity(), Matrix::Identity(),
                           OrthoOffCenterLH(0, kMeshWidth, -kMeshHeight, 0, -1, 1));
    device_->Clear(kMeshBlack);
  }
  // A clockwise square of side 8 with its top-left corner at pixel (x, y).
  static std::vector<ColoredVertex> Square(float x, float y, DeviceColor color) {
    return {{x, -y, 0, color},     {x + 8, -y, 0, color},     {x, -y - 8, 0, color},
            {x + 8, -y, 0, color}, {x + 8, -y - 8, 0, color}, {x, -y - 8, 0, color}};
  }
  static Bounds BoxOf(const std::vector<ColoredVertex>& vertices) {
    Bounds box;
    for (const auto& v : vertices)
      box.Include(v.x, v.y);
    return box;
  }
};

TEST(AppendAsTriangleList, StripsAndFansKeepTheirOrderAndWinding) {
  const std::vector<int> four = {0, 1, 2, 3};
  const std::pair<PrimitiveType, std::vector<int>> cases[] = {
      {PrimitiveType::TriangleList, {0, 1, 2}},  // the odd vertex is left out
      {PrimitiveType::TriangleStrip, {0, 1, 2, 2, 1, 3}},
      {PrimitiveType::TriangleFan, {0, 1, 2, 0, 2, 3}}};
  for (const auto& [type, expected] : cases) {
    std::vector<int> out;
    AppendAsTriangleList(type, four, out);
    EXPECT_EQ(out, expected) << static_cast<int>(type);
  }
}

TEST_F(RetainedMeshTest, PartsDrawInOneCallEachAndLeaveOutRangesOffTheArea) {
  RetainedMesh mesh;
  mesh.Begin({VertexFormat::Colored, PrimitiveType::TriangleList});
  const auto a = Square(4, 4, kMeshRed), b = Square(20, 4, kGreen), c = Square(36, 4, kMeshRed);
  mesh.AddRange(a, BoxOf(a), 0);
  mesh.AddRange(b, BoxOf(b), 1);
  mesh.AddRange(c, BoxOf(c), 2);
  mesh.Begin({VertexFormat::Colored, PrimitiveType::LineStrip});
  const std::vector<ColoredVertex> line = {{2, -30, 0, kGreen}, {60, -30, 0, kGreen}};
  mesh.AddRange(line, BoxOf(line), 3);
  ASSERT_TRUE(mesh.Upload());
  EXPECT_EQ(mesh.Parts().size(), 2u);

  const std::uint64_t before = device_->DrawCalls();
  mesh.Draw(*device_, Bounds::Everything(),
            [](const RetainedMesh::Range& r) { return r.tag != 1; });
  EXPECT_EQ(device_->DrawCalls() - before, 2u);
  EXPECT_EQ(Pixel(8, 8), kMeshRed);
  EXPECT_EQ(Pixel(24, 8), kMeshBlack);  // left out by the caller
  EXPECT_EQ(Pixel(40, 8), kMeshRed);
  EXPECT_EQ(Pixel(30, 30), kGreen);

  device_->Clear(kMeshBlack);
  Bounds left;  // only the first square's columns
  left.Include(0, 0);
  left.Include(12, -48);
  mesh.Draw(*device_, left, [](const RetainedMesh::Range&) { return true; });
  EXPECT_EQ(Pixel(8, 8), kMeshRed);
  EXPECT_EQ(Pixel(40, 8), kMeshBlack);
  EXPECT_EQ(Pixel(30, 30), kGreen);  // the line reaches into the area
}

TEST_F(RetainedMeshTest, ATextureReleasedAndMadeAgainIsBoundAgain) {
  auto solid = [](Texture& texture, DeviceColor color) {
    const DeviceColor texels[4] = {color, color, color, color};
    ASSERT_TRUE(texture.Create(2, 2));
    ASSERT_TRUE(texture.Fill(reinterpret_cast<const std::uint8_t*>(texels), 8));
  };
  const DeviceColor white = MakeDeviceColor(255, 255, 255, 255);
  const std::vector<TexturedVertex> quad{{0, 0, 0, white, 0, 0},
                                         {16, 0, 0, white, 1, 0},
                                         {0, -16, 0, white, 0, 1},
                                         {16, -16, 0, white, 1, 1}};
  VertexBuffer buffer(VertexFormat::Textured);
  ASSERT_TRUE(buffer.Upload(quad.data(), quad.size()));
  Texture first;
  solid(first, kMeshRed);
  device_->SetTexture(0, &first);
  device_->Draw(buffer, PrimitiveType::TriangleStrip, 0, 2);
  EXPECT_EQ(Pixel(8, 8), kMeshRed);
  first.Release();
  Texture second;  // very likely the same GL name as the first
  solid(second, kGreen);
  device_->SetTexture(0, &second);
  device_->Draw(buffer, PrimitiveType::TriangleStrip, 0, 2);
  EXPECT_EQ(Pixel(8, 8), kGreen);
  // Filters and transforms changed between draws reach the next draw.
  device_->SetTransforms(Matrix::Identity(), Matrix::Identity(),
                         OrthoOffCenterLH(-16, kMeshWidth - 16, -kMeshHeight, 0, -1, 1));
  device_->Clear(kMeshBlack);
  device_->Draw(buffer, PrimitiveType::TriangleStrip, 0, 2);
  EXPECT_EQ(Pixel(8, 8), kMeshBlack);
  EXPECT_EQ(Pixel(24, 8), kGreen);
}

// Translucent squares and lines alternating, many overlapping: drawn in batches, each range
// joining the first batch of its kind after those of the earlier ranges near it, they give the
// picture of the parts drawn one by one, in far fewer calls.
TEST_F(RetainedMeshTest, BatchedDrawingKeepsTheOrderWhereRangesMeetInFewerCalls) {
  RetainedMesh mesh;
  std::uint32_t seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 16) % static_cast<std::uint32_t>(range));
  };
  for (int i = 0; i < 60; ++i) {
    const float x = next(kMeshWidth - 8), y = next(kMeshHeight - 8);
    const DeviceColor fill = MakeDeviceColor(96, static_cast<std::uint8_t>(next(256)), 40, 200);
    const auto square = Square(x, y, fill);
    mesh.Begin({VertexFormat::Colored, PrimitiveType::TriangleList});
    mesh.AddRange(square, BoxOf(square), i);
    const DeviceColor ink = MakeDeviceColor(160, 250, static_cast<std::uint8_t>(next(256)), 0);
    const std::vector<ColoredVertex> line = {
        {x - 2, -y - 4, 0, ink}, {x + 10, -y - 3, 0, ink}, {x + 3, -y - 11, 0, ink}};
    mesh.Begin({VertexFormat::Colored, PrimitiveType::LineStrip});
    mesh.AddRange(line, BoxOf(line), i);
  }
  ASSERT_TRUE(mesh.Upload());
  ASSERT_EQ(mesh.Parts().size(), 120u);
  Bounds area;
  area.Include(0, 0);
  area.Include(kMeshWidth, -kMeshHeight);
  auto all = [](const RetainedMesh::Range&) { return true; };
  std::uint64_t calls = device_->DrawCalls();
  mesh.Draw(*device_, area, all);
  const std::uint64_t oneByOneCalls = device_->DrawCalls() - calls;
  const auto oneByOne = device_->ReadPixels(0, 0, kMeshWidth, kMeshHeight);
  device_->Clear(kMeshBlack);
  calls = device_->DrawCalls();
  mesh.DrawBatched(*device_, area, 2, all);
  const std::uint64_t batchedCalls = device_->DrawCalls() - calls;
  EXPECT_TRUE(device_->ReadPixels(0, 0, kMeshWidth, kMeshHeight) == oneByOne);
  EXPECT_EQ(oneByOneCalls, 120u);
  EXPECT_LT(batchedCalls, 60u);
  // Without bounds (a 3D view) the parts go one by one.
  device_->Clear(kMeshBlack);
  calls = device_->DrawCalls();
  mesh.DrawBatched(*device_, Bounds::Everything(), 2, all);
  EXPECT_EQ(device_->DrawCalls() - calls, 120u);
  EXPECT_TRUE(device_->ReadPixels(0, 0, kMeshWidth, kMeshHeight) == oneByOne);
}

}  // namespace
}  // namespace sq::gfx
