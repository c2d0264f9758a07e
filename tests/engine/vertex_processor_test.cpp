/*
 * Checks how batches of vertices become draw commands, first by reading the recorded commands
 * without a device and then by looking at drawn pixels. State such as colour, texture or shader is
 * set before BeginBatch; vertices follow, EndBatch records the command and Flush draws it. Static
 * geometry instead keeps its blocks and draws them on each Draw until Clear. The drawing tests
 * work on the shared processor in RenderState, so a shader or texture set there stays in force
 * until it is replaced.
 */
#include "engine/vertex_processor.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace sq {
namespace {

using gfx::PrimitiveType;
using gfx::VertexFormat;

struct CountCase {
  PrimitiveType type;
  int vertices;
  int commands;
  int primitives;
};

class PrimitiveCounts : public testing::TestWithParam<CountCase> {};

TEST_P(PrimitiveCounts, BatchesRecordTheirPrimitiveCount) {
  const CountCase c = GetParam();
  // The processor takes the address of the device holder, and the holder may be empty: recording
  // and counting need no device.
  std::unique_ptr<gfx::Device> noDevice;
  TVertexProcessor processor(&noDevice, true);
  processor.BeginBatch(c.type, VertexFormat::Colored);
  for (int i = 0; i < c.vertices; ++i)
    processor.AddColoredVertex(i, i, 0);
  processor.EndBatch();
  ASSERT_EQ(static_cast<int>(processor.Commands().size()), c.commands);
  // Rows that expect no command have no first element to read.
  if (c.commands) {
    EXPECT_EQ(processor.Commands()[0].PrimitiveCount, c.primitives);
  }
}

// Vertices left over after the last whole primitive do not count: 7 vertices make 3 separate lines
// and 10 make 3 separate triangles. Strips and fans share vertices, so 4 give 3 lines and 10 give
// 8 triangles. A single point records no command at all.
INSTANTIATE_TEST_SUITE_P(Table, PrimitiveCounts,
                         testing::Values(CountCase{PrimitiveType::PointList, 0, 0, 0},
                                         CountCase{PrimitiveType::PointList, 1, 0, 0},
                                         CountCase{PrimitiveType::PointList, 5, 1, 5},
                                         CountCase{PrimitiveType::LineList, 6, 1, 3},
                                         CountCase{PrimitiveType::LineList, 7, 1, 3},
                                         CountCase{PrimitiveType::LineStrip, 4, 1, 3},
                                         CountCase{PrimitiveType::TriangleFan, 10, 1, 8},
                                         CountCase{PrimitiveType::TriangleStrip, 10, 1, 8},
                                         CountCase{PrimitiveType::TriangleList, 10, 1, 3}));

TEST(VertexProcessorTest, CreatingWithoutADeviceReferenceRaises) {
  try {
    TVertexProcessor processor(nullptr, true);
    // FAIL returns from the test and does not throw, so the catch below cannot swallow it.
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "VertexProcessor Error #1: Device is nil.");
  }
}

TEST(VertexProcessorTest, ReservedSlotsBelongToTheColouredBatch) {
  std::unique_ptr<gfx::Device> noDevice;
  TVertexProcessor processor(&noDevice, true);
  processor.BeginBatchReserve(PrimitiveType::LineStrip, 4, VertexFormat::Colored);
  processor.AddColoredVertex(0, 0, 0);
  processor.AddColoredVertex(1, 1, 0);
  processor.EndBatch();
  ASSERT_EQ(processor.Commands().size(), 1u);
  // A strip of four vertices has three segments, so the count follows the four reserved slots
  // although only two vertices were added.
  EXPECT_EQ(processor.Commands()[0].PrimitiveCount, 3);
}

class VertexProcessorDrawTest : public EngineFixture {
protected:
  void SetUp() override {
    EngineFixture::SetUp();
    StartPixelEngine();
  }

  // A strip of count vertices: all at (10, -10) up to vertex split - 1, the rest at (60, -10).
  // Its only visible segment joins vertices split - 1 and split.
  template <class Processor>
  void AddTwoPointStrip(Processor& processor, int count, int split) {
    // Repeated points make segments without length, which leaves the one from x = 10 to x = 60 as
    // the only thing to see. The tests look at its middle, pixel (35, 10); map y = -10 is pixel
    // row 10.
    for (int i = 0; i < count; ++i) {
      const double x = i < split ? 10 : 60;
      // The two processors name the method differently, so the choice must be made at compile
      // time; an ordinary if would not compile for either type.
      if constexpr (std::is_same_v<Processor, TVertexProcessor>)
        processor.AddColoredVertex(x, -10, 0);
      else
        processor.AddVertex(x, -10, 0);
    }
  }
};

TEST_F(VertexProcessorDrawTest, AStripCrossingTheLimitIsSplitThere) {
  // With a limit of 32767 the first piece holds vertices 0 to 32766. The three splits put the
  // visible segment between vertices 32765 and 32766, 32766 and 32767, and 32767 and 32768. The
  // pieces share no vertex, so the middle case draws nothing.
  struct Case {
    int count, split;
    gfx::DeviceColor middle;
  } cases[] = {
      {40000, TVertexProcessor::MaxVertices - 1, kOpaqueRed},  // segment inside the first piece
      {40000, TVertexProcessor::MaxVertices, kOpaqueBlack},    // the segment across the split
      {40000, TVertexProcessor::MaxVertices + 1, kOpaqueRed},  // segment inside the second piece
  };
  for (const Case& c : cases) {
    BeginFrame();
    RenderState.VertexProcessor->SetColor(kOpaqueRed);
    RenderState.VertexProcessor->BeginBatch(PrimitiveType::LineStrip, VertexFormat::Colored);
    AddTwoPointStrip(*RenderState.VertexProcessor, c.count, c.split);
    RenderState.VertexProcessor->EndBatch();
    // The first piece was flushed when the array filled; the second is still recorded.
    ASSERT_EQ(RenderState.VertexProcessor->Commands().size(), 1u);
    // The second piece has 40000 - 32767 = 7233 vertices and so 7232 segments.
    EXPECT_EQ(RenderState.VertexProcessor->Commands()[0].PrimitiveCount, 40000 - 32767 - 1);
    RenderState.VertexProcessor->Flush();
    EXPECT_EQ(Pixel(35, 10), c.middle) << c.split;
  }
}

TEST_F(VertexProcessorDrawTest, StaticGeometryIsKeptInBlocksAndDrawnEveryFrame) {
  TStaticVertexProcessor geometry(&RenderState.MapDevice);
  geometry.SetColor(kOpaqueRed);
  geometry.BeginBatch(PrimitiveType::LineStrip, VertexFormat::Colored);
  // The visible segment joins vertices 65534 and 65535, the first two of the third block, so it is
  // not lost between blocks.
  AddTwoPointStrip(geometry, 70000, 2 * TVertexProcessor::MaxVertices + 1);
  geometry.EndBatch();
  ASSERT_EQ(geometry.BlockCount(), 3);
  EXPECT_EQ(geometry.Blocks[0]->Commands()[0].PrimitiveCount, 32766);
  EXPECT_EQ(geometry.Blocks[1]->Commands()[0].PrimitiveCount, 32766);
  // Two full blocks take 65534 vertices; the remaining 4466 make 4465 segments.
  EXPECT_EQ(geometry.Blocks[2]->Commands()[0].PrimitiveCount, 4465);
  // The geometry is recorded once and drawn in two frames, so Draw must not use up the blocks.
  for (int frame = 0; frame < 2; ++frame) {
    BeginFrame();
    geometry.Draw();
    EXPECT_EQ(Pixel(35, 10), kOpaqueRed) << frame;
  }
  geometry.Clear();
  EXPECT_EQ(geometry.CurrentBlock, -1);
  BeginFrame();
  geometry.Draw();
  EXPECT_EQ(Pixel(35, 10), kOpaqueBlack);
}

TEST_F(VertexProcessorDrawTest, ATextureEmptiedAfterRecordingDrawsWithoutIt) {
  gfx::Texture texture;
  ASSERT_TRUE(texture.Create(1, 1));
  const gfx::DeviceColor green = gfx::MakeDeviceColor(255, 0, 255, 0);
  ASSERT_TRUE(texture.Fill(reinterpret_cast<const std::uint8_t*>(&green), 4));
  // The plain case has to come first, because the second pass releases the texture and nothing
  // fills it again.
  for (bool emptied : {false, true}) {
    BeginFrame();
    // White vertices leave the texture's green unchanged and show as white when no texture is
    // applied, so the pixel tells the two cases apart.
    RenderState.VertexProcessor->SetColor(0xFFFFFFFF);
    RenderState.VertexProcessor->SetTexture(0, &texture, gfx::TextureFilter::Point,
                                            gfx::TextureFilter::Point);
    RenderState.VertexProcessor->BeginBatch(PrimitiveType::TriangleStrip, VertexFormat::Textured);
    RenderState.VertexProcessor->AddTexturedVertex(0, 0, 0, 0, 0);
    RenderState.VertexProcessor->AddTexturedVertex(50, 0, 1, 0, 0);
    RenderState.VertexProcessor->AddTexturedVertex(0, -50, 0, 1, 0);
    RenderState.VertexProcessor->AddTexturedVertex(50, -50, 1, 1, 0);
    RenderState.VertexProcessor->EndBatch();
    // Resetting the current texture after EndBatch must not reach the batch already recorded,
    // which still draws green in the first pass.
    RenderState.VertexProcessor->SetTexture(0, nullptr, gfx::TextureFilter::Point,
                                            gfx::TextureFilter::Point);
    // The release falls between recording and drawing, so Flush meets a command whose texture
    // object still exists but has no content.
    if (emptied)
      texture.Release();
    RenderState.VertexProcessor->Flush();
    EXPECT_EQ(Pixel(20, 20), emptied ? 0xFFFFFFFF : green);
  }
}

TEST_F(VertexProcessorDrawTest, ShaderConstantsReachTheProgramUnlessMarkedUnset) {
  std::string log;
  std::shared_ptr<gfx::Program> shader = gfx::Program::Compile(
      "#version 330 core\nuniform float maxVal;\nout vec4 FragColor;\n"
      "void main() { FragColor = vec4(maxVal / 255.0, 0.0, 0.0, 1.0); }\n",
      log);
  ASSERT_TRUE(shader) << log;
  auto drawQuad = [&](float maxVal) {
    // An empty name with -1 leaves the second constant unused.
    RenderState.VertexProcessor->SetShader(shader, "maxVal", maxVal, "", -1);
    RenderState.VertexProcessor->BeginBatch(PrimitiveType::TriangleStrip, VertexFormat::Colored);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {50, 0}, {0, -50}, {50, -50}})
      RenderState.VertexProcessor->AddColoredVertex(x, y, 0);
    RenderState.VertexProcessor->EndBatch();
    RenderState.VertexProcessor->Flush();
  };
  drawQuad(200);
  EXPECT_EQ(Pixel(20, 20), gfx::MakeDeviceColor(255, 200, 0, 0));
  // A uniform keeps its value in the program between draws, so red stays at 200; sending -1 would
  // give a negative red, which is clamped to 0.
  drawQuad(-1);  // leaves the constant as it was
  EXPECT_EQ(Pixel(20, 20), gfx::MakeDeviceColor(255, 200, 0, 0));
  // Takes the test's shader off the shared processor so that later batches draw without it.
  RenderState.VertexProcessor->SetShader(nullptr, "", -1, "", -1);
}

}  // namespace
}  // namespace sq
