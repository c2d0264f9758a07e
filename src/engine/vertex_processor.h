#pragma once
// Vertex batching: a recorder of draw commands over three client-side vertex arrays, replayed by
// Flush from one vertex buffer per format with each batch's textures, program, program constants
// and sampler filters.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/device.h"

namespace sq {

class TVertexProcessor {
public:
  // Vertices an array may hold between two flushes: its length never reaches 32768.
  static constexpr int MaxVertices = 32767;

  struct TIndexedCommand {
    int StartVertex = 0;
    int PrimitiveCount = 0;
    gfx::PrimitiveType PrimitiveType = gfx::PrimitiveType::PointList;
    std::array<const gfx::Texture*, 3> Textures{};
    std::shared_ptr<const gfx::Program> PixelShader;
    std::string ConstantName1, ConstantName2;
    float ConstantValue1 = -1;
    double ConstantValue2 = -1;
    gfx::TextureFilter MinFilter = gfx::TextureFilter::Point;
    gfx::TextureFilter MagFilter = gfx::TextureFilter::Point;
    gfx::VertexFormat VertexFormat = gfx::VertexFormat::Colored;
  };

  // deviceRef refers to the variable holding the device; the device found there is kept and may
  // be empty, in which case nothing is drawn. A null reference throws.
  TVertexProcessor(const std::unique_ptr<gfx::Device>* deviceRef, bool discardAfterFlush);
  TVertexProcessor(const TVertexProcessor&) = delete;
  TVertexProcessor& operator=(const TVertexProcessor&) = delete;

  void BeginBatch(gfx::PrimitiveType type, gfx::VertexFormat format);
  // BeginBatch, and room for the next count vertices of the format.
  void BeginBatchReserve(gfx::PrimitiveType type, int count, gfx::VertexFormat format);
  void AddTexturedVertex(double x, double y, double u, double v, double z);
  void AddColoredVertex(double x, double y, double z);
  void AddDualTexturedVertex(double x, double y, double u1, double v1, double u2, double v2,
                             double z);
  void SetColor(gfx::DeviceColor color) { CurrentColor = color; }
  // Stage 0, 1, or any other value meaning 2. The texture is held by its handle: whatever the
  // handle holds when the batch is drawn is used.
  void SetTexture(int stage, const gfx::Texture* texture, gfx::TextureFilter magFilter,
                  gfx::TextureFilter minFilter);
  // Program and up to two named constants for the next batches; an empty name or a value of -1
  // or less leaves that constant unset.
  void SetShader(std::shared_ptr<const gfx::Program> program, const std::string& name1,
                 float value1, const std::string& name2, double value2);
  void EndBatch();
  void Flush();

  gfx::PrimitiveType CurrentPrimitiveType() const { return currentType_; }
  gfx::VertexFormat CurrentVertexFormat() const { return currentFormat_; }
  const std::vector<TIndexedCommand>& Commands() const { return commands_; }
  // The coloured vertices recorded (a kept processor keeps them after its flushes).
  const std::vector<gfx::ColoredVertex>& ColoredVertices() const { return colored_; }

  const bool DiscardAfterFlush;
  gfx::DeviceColor CurrentColor = 0;

private:
  static constexpr int kFormats = 3;
  // Stores one vertex of the format, splitting the open batch when its array is full.
  template <class Vertex>
  void AddVertex(std::vector<Vertex>& array, gfx::VertexFormat format, const Vertex& vertex);
  void SplitOpenBatch();
  bool UploadBuffers();
  void ApplyCommand(const TIndexedCommand& command);

  gfx::Device* device_;
  std::array<std::unique_ptr<gfx::VertexBuffer>, kFormats> buffers_;
  std::vector<gfx::TexturedVertex> textured_;
  std::vector<gfx::ColoredVertex> colored_;
  std::vector<gfx::DualTexturedVertex> dualTextured_;
  std::array<int, kFormats> counts_{};
  std::array<int, kFormats> batchStart_{};
  std::vector<TIndexedCommand> commands_;
  gfx::PrimitiveType currentType_ = gfx::PrimitiveType::PointList;
  gfx::VertexFormat currentFormat_ = gfx::VertexFormat::Colored;
  std::array<const gfx::Texture*, 3> textures_{};
  gfx::TextureFilter magFilter_ = gfx::TextureFilter::Point;
  gfx::TextureFilter minFilter_ = gfx::TextureFilter::Point;
  std::shared_ptr<const gfx::Program> shader_;
  std::string constantName1_, constantName2_;
  float constantValue1_ = -1;
  double constantValue2_ = -1;
};

// Geometry that stays the same between frames: keep-mode processors of at most 32767 vertices
// each, uploaded once and drawn by every Draw.
class TStaticVertexProcessor {
public:
  explicit TStaticVertexProcessor(const std::unique_ptr<gfx::Device>* deviceRef);

  void BeginBatch(gfx::PrimitiveType type, gfx::VertexFormat format);
  void SetColor(gfx::DeviceColor color);
  void EndBatch();
  void AddVertex(double x, double y, double z);  // a coloured vertex
  void Draw();
  void Clear();

  int BlockCount() const { return static_cast<int>(Blocks.size()); }

  std::vector<std::unique_ptr<TVertexProcessor>> Blocks;
  int CurrentBlock = 0;
  int BlockVertexCount = 0;

private:
  const std::unique_ptr<gfx::Device>* deviceRef_;
};

}  // namespace sq
