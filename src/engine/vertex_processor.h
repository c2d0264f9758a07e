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
  TVertexProcessor(const std::unique_ptr<gfx::Device>* DeviceRef, bool DiscardFlushed);
  TVertexProcessor(const TVertexProcessor&) = delete;
  TVertexProcessor& operator=(const TVertexProcessor&) = delete;

  void BeginBatch(gfx::PrimitiveType Type, gfx::VertexFormat Format);
  // BeginBatch, and room for the next count vertices of the format.
  void BeginBatchReserve(gfx::PrimitiveType Type, int Count, gfx::VertexFormat Format);
  void AddTexturedVertex(double X, double Y, double U, double V, double Z);
  void AddColoredVertex(double X, double Y, double Z);
  void AddDualTexturedVertex(double X, double Y, double U1, double V1, double U2, double V2,
                             double Z);
  void SetColor(gfx::DeviceColor Color) { CurrentColor = Color; }
  // Stage 0, 1, or any other value meaning 2. The texture is held by its handle: whatever the
  // handle holds when the batch is drawn is used.
  void SetTexture(int Stage, const gfx::Texture* Texture, gfx::TextureFilter MagFilter,
                  gfx::TextureFilter MinFilter);
  // Program and up to two named constants for the next batches; an empty name or a value of -1
  // or less leaves that constant unset.
  void SetShader(std::shared_ptr<const gfx::Program> Program, const std::string& Name1,
                 float Value1, const std::string& Name2, double Value2);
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
  void AddVertex(std::vector<Vertex>& Array, gfx::VertexFormat Format, const Vertex& Item);
  void SplitOpenBatch();
  bool UploadBuffers();
  void ApplyCommand(const TIndexedCommand& Command);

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
  explicit TStaticVertexProcessor(const std::unique_ptr<gfx::Device>* DeviceRef);

  void BeginBatch(gfx::PrimitiveType Type, gfx::VertexFormat Format);
  void SetColor(gfx::DeviceColor Color);
  void EndBatch();
  void AddVertex(double X, double Y, double Z);  // a coloured vertex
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
