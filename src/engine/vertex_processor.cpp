#include "engine/vertex_processor.h"

#include <cmath>
#include <stdexcept>

#include "engine/render.h"

namespace sq {
namespace {

constexpr std::size_t kMaxConstantName = 255;

int FormatIndex(gfx::VertexFormat format) { return static_cast<int>(format); }

int PrimitivesFor(gfx::PrimitiveType type, int vertices) {
  switch (type) {
    case gfx::PrimitiveType::PointList: return vertices;
    case gfx::PrimitiveType::LineList: return vertices / 2;
    case gfx::PrimitiveType::LineStrip: return vertices - 1;
    case gfx::PrimitiveType::TriangleList: return vertices / 3;
    case gfx::PrimitiveType::TriangleStrip:
    case gfx::PrimitiveType::TriangleFan: return vertices - 2;
  }
  return 0;
}

float Single(double value) { return static_cast<float>(value); }

bool IsList(gfx::PrimitiveType type) {
  return type == gfx::PrimitiveType::PointList || type == gfx::PrimitiveType::LineList ||
         type == gfx::PrimitiveType::TriangleList;
}

// Two recorded batches that differ only in their vertices.
bool DrawsAlike(const TVertexProcessor::TIndexedCommand& a,
                const TVertexProcessor::TIndexedCommand& b) {
  return a.VertexFormat == b.VertexFormat && a.PrimitiveType == b.PrimitiveType &&
         a.Textures == b.Textures && a.PixelShader == b.PixelShader && a.MinFilter == b.MinFilter &&
         a.MagFilter == b.MagFilter && a.ConstantName1 == b.ConstantName1 &&
         a.ConstantName2 == b.ConstantName2 && a.ConstantValue1 == b.ConstantValue1 &&
         a.ConstantValue2 == b.ConstantValue2;
}

}  // namespace

TVertexProcessor::TVertexProcessor(const std::unique_ptr<gfx::Device>* deviceRef,
                                   bool discardAfterFlush)
    : DiscardAfterFlush(discardAfterFlush) {
  if (!deviceRef)
    throw std::invalid_argument("VertexProcessor Error #1: Device is nil.");
  device_ = deviceRef->get();
}

void TVertexProcessor::BeginBatch(gfx::PrimitiveType type, gfx::VertexFormat format) {
  currentType_ = type;
  currentFormat_ = format;
  batchStart_ = counts_;
}

void TVertexProcessor::BeginBatchReserve(gfx::PrimitiveType type, int count,
                                         gfx::VertexFormat format) {
  const int f = FormatIndex(format);
  // Reserved slots must fit below the array limit: an immediate processor first draws what it
  // holds; a longer reservation is split at the limit as the vertices arrive.
  if (DiscardAfterFlush && count > 0 && counts_[f] + count > MaxVertices && counts_[f] > 0)
    Flush();
  BeginBatch(type, format);
  const std::size_t length =
      static_cast<std::size_t>(counts_[f]) + std::min(std::max(count, 0), MaxVertices - counts_[f]);
  switch (format) {
    case gfx::VertexFormat::Textured: textured_.resize(std::max(textured_.size(), length)); break;
    case gfx::VertexFormat::Colored: colored_.resize(std::max(colored_.size(), length)); break;
    case gfx::VertexFormat::DualTextured:
      dualTextured_.resize(std::max(dualTextured_.size(), length));
      break;
  }
}

void TVertexProcessor::SplitOpenBatch() {
  const gfx::PrimitiveType type = currentType_;
  const gfx::VertexFormat format = currentFormat_;
  EndBatch();
  Flush();
  BeginBatch(type, format);
}

template <class Vertex>
void TVertexProcessor::AddVertex(std::vector<Vertex>& array, gfx::VertexFormat format,
                                 const Vertex& vertex) {
  const int f = FormatIndex(format);
  if (counts_[f] >= MaxVertices) {
    // A kept processor is never emptied, so it has no room left: the vertex is dropped.
    if (!DiscardAfterFlush)
      return;
    SplitOpenBatch();
  }
  if (array.size() <= static_cast<std::size_t>(counts_[f]))
    array.resize(counts_[f] + 1);
  array[counts_[f]] = vertex;
  ++counts_[f];
}

void TVertexProcessor::AddTexturedVertex(double x, double y, double u, double v, double z) {
  AddVertex(textured_, gfx::VertexFormat::Textured,
            {Single(x), Single(y), Single(z), CurrentColor, Single(u), Single(v)});
}

void TVertexProcessor::AddColoredVertex(double x, double y, double z) {
  AddVertex(colored_, gfx::VertexFormat::Colored, {Single(x), Single(y), Single(z), CurrentColor});
}

void TVertexProcessor::AddDualTexturedVertex(double x, double y, double u1, double v1, double u2,
                                             double v2, double z) {
  AddVertex(dualTextured_, gfx::VertexFormat::DualTextured,
            {Single(x), Single(y), Single(z), CurrentColor, Single(u1), Single(v1), Single(u2),
             Single(v2)});
}

void TVertexProcessor::SetTexture(int stage, const gfx::Texture* texture,
                                  gfx::TextureFilter magFilter, gfx::TextureFilter minFilter) {
  textures_[stage == 0 || stage == 1 ? stage : 2] = texture;
  magFilter_ = magFilter;
  minFilter_ = minFilter;
}

void TVertexProcessor::SetShader(std::shared_ptr<const gfx::Program> program,
                                 const std::string& name1, float value1, const std::string& name2,
                                 double value2) {
  shader_ = std::move(program);
  constantName1_ = name1.substr(0, kMaxConstantName);
  constantValue1_ = value1;
  constantName2_ = name2.substr(0, kMaxConstantName);
  constantValue2_ = value2;
}

void TVertexProcessor::EndBatch() {
  const int f = FormatIndex(currentFormat_);
  // Slots reserved by BeginBatchReserve belong to the coloured batch even when left unwritten.
  if (currentFormat_ == gfx::VertexFormat::Colored)
    counts_[f] = std::max(counts_[f], static_cast<int>(colored_.size()));
  const int vertices = counts_[f] - batchStart_[f];
  if (vertices < 2)
    return;
  TIndexedCommand command;
  command.StartVertex = batchStart_[f];
  command.PrimitiveCount = PrimitivesFor(currentType_, vertices);
  command.PrimitiveType = currentType_;
  command.Textures = textures_;
  command.PixelShader = shader_;
  command.ConstantName1 = constantName1_;
  command.ConstantName2 = constantName2_;
  command.ConstantValue1 = constantValue1_;
  command.ConstantValue2 = constantValue2_;
  command.MinFilter = minFilter_;
  command.MagFilter = magFilter_;
  command.VertexFormat = currentFormat_;
  commands_.push_back(std::move(command));
}

bool TVertexProcessor::UploadBuffers() {
  const void* data[kFormats] = {textured_.data(), colored_.data(), dualTextured_.data()};
  const std::size_t sizes[kFormats] = {textured_.size(), colored_.size(), dualTextured_.size()};
  for (int f = 0; f < kFormats; ++f) {
    if (sizes[f] == 0 || (!DiscardAfterFlush && buffers_[f]))
      continue;
    if (!buffers_[f])
      buffers_[f] = std::make_unique<gfx::VertexBuffer>(static_cast<gfx::VertexFormat>(f));
    if (buffers_[f]->Upload(data[f], sizes[f]))
      continue;
    if (DiscardAfterFlush)
      return false;
    buffers_[f].reset();  // a kept processor tries again at the next flush
  }
  return true;
}

void TVertexProcessor::ApplyCommand(const TIndexedCommand& command) {
  for (int stage = 0; stage < 3; ++stage)
    device_->SetTexture(stage, command.Textures[stage]);
  if (RenderState.SmoothingShaderReady) {
    if (const gfx::Program* program = command.PixelShader.get()) {
      if (RenderState.ContourShaderReady && command.ConstantName1 == "texW") {
        program->SetInt(command.ConstantName1,
                        static_cast<int>(std::lrint(command.ConstantValue1)));
        program->SetInt(command.ConstantName2,
                        static_cast<int>(std::lrint(command.ConstantValue2)));
      } else {
        if (!command.ConstantName1.empty() && command.ConstantValue1 > -1)
          program->SetFloat(command.ConstantName1, command.ConstantValue1);
        if (!command.ConstantName2.empty() && command.ConstantValue2 > -1)
          program->SetFloat(command.ConstantName2, static_cast<float>(command.ConstantValue2));
      }
    }
    device_->SetProgram(command.PixelShader.get());
  }
  device_->SetSamplerFilters(0, command.MagFilter, command.MinFilter);
  device_->SetSamplerFilters(2, command.MagFilter, command.MinFilter);
}

void TVertexProcessor::Flush() {
  if (device_ && UploadBuffers()) {
    // Consecutive commands that draw alike go out as one call of several ranges.
    std::vector<int> firsts, counts;
    for (std::size_t i = 0; i < commands_.size();) {
      const TIndexedCommand& command = commands_[i];
      firsts.clear();
      counts.clear();
      for (; i < commands_.size() && DrawsAlike(commands_[i], command); ++i) {
        const int count =
            gfx::VerticesForPrimitives(commands_[i].PrimitiveType, commands_[i].PrimitiveCount);
        if (IsList(command.PrimitiveType) && !firsts.empty() &&
            firsts.back() + counts.back() == commands_[i].StartVertex) {
          counts.back() += count;
        } else {
          firsts.push_back(commands_[i].StartVertex);
          counts.push_back(count);
        }
      }
      const auto& buffer = buffers_[FormatIndex(command.VertexFormat)];
      if (!buffer)
        continue;
      ApplyCommand(command);
      device_->DrawRanges(*buffer, command.PrimitiveType, firsts, counts);
    }
  }
  if (!DiscardAfterFlush)
    return;
  commands_.clear();
  textured_.clear();
  colored_.clear();
  dualTextured_.clear();
  counts_ = {};
}

TStaticVertexProcessor::TStaticVertexProcessor(const std::unique_ptr<gfx::Device>* deviceRef)
    : deviceRef_(deviceRef) {
  Blocks.push_back(std::make_unique<TVertexProcessor>(deviceRef, false));
}

void TStaticVertexProcessor::BeginBatch(gfx::PrimitiveType type, gfx::VertexFormat format) {
  if (CurrentBlock >= 0)
    Blocks[CurrentBlock]->BeginBatch(type, format);
}

void TStaticVertexProcessor::SetColor(gfx::DeviceColor color) {
  if (CurrentBlock >= 0)
    Blocks[CurrentBlock]->SetColor(color);
}

void TStaticVertexProcessor::EndBatch() {
  if (CurrentBlock >= 0)
    Blocks[CurrentBlock]->EndBatch();
}

void TStaticVertexProcessor::AddVertex(double x, double y, double z) {
  if (CurrentBlock < 0)
    return;
  if (BlockVertexCount == TVertexProcessor::MaxVertices) {
    TVertexProcessor& full = *Blocks[CurrentBlock];
    full.EndBatch();
    auto next = std::make_unique<TVertexProcessor>(deviceRef_, false);
    // The colour carries over, so a primitive split at the boundary keeps its colour.
    next->SetColor(full.CurrentColor);
    next->BeginBatch(full.CurrentPrimitiveType(), full.CurrentVertexFormat());
    Blocks.push_back(std::move(next));
    CurrentBlock = static_cast<int>(Blocks.size()) - 1;
    BlockVertexCount = 0;
  }
  ++BlockVertexCount;
  Blocks[CurrentBlock]->AddColoredVertex(x, y, z);
}

void TStaticVertexProcessor::Draw() {
  for (auto& block : Blocks)
    block->Flush();
}

void TStaticVertexProcessor::Clear() {
  Blocks.clear();
  CurrentBlock = -1;
}

}  // namespace sq
