/*
 * Records vertices into one client-side array per format, turns each batch into a command holding
 * its vertex range and the draw state current at its end, and replays the commands on Flush.
 * Textures, filters and shader must therefore be set before EndBatch, while the colour is stored
 * in each vertex as it is added. An immediate processor empties itself at each flush; a kept one
 * uploads once and redraws the same commands. The static processor chains kept processors into
 * blocks and opens a new block when the current one is full.
 */
#include "engine/vertex_processor.h"

#include <cmath>
#include <stdexcept>

#include "engine/render.h"

namespace sq {
namespace {

constexpr std::size_t kMaxConstantName = 255;

int FormatIndex(gfx::VertexFormat Format) { return static_cast<int>(Format); }

// Integer division drops leftover vertices of a list: 7 vertices make 2 triangles as a list but 5
// as a strip or fan.
int PrimitivesFor(gfx::PrimitiveType Type, int Vertices) {
  switch (Type) {
    case gfx::PrimitiveType::PointList: return Vertices;
    case gfx::PrimitiveType::LineList: return Vertices / 2;
    case gfx::PrimitiveType::LineStrip: return Vertices - 1;
    case gfx::PrimitiveType::TriangleList: return Vertices / 3;
    case gfx::PrimitiveType::TriangleStrip:
    case gfx::PrimitiveType::TriangleFan: return Vertices - 2;
  }
  return 0;
}

float Single(double Value) { return static_cast<float>(Value); }

// List primitives stand alone, so neighbouring ranges can be joined without changing what is
// drawn; joining strips or fans would add primitives across the seam.
bool IsList(gfx::PrimitiveType Type) {
  return Type == gfx::PrimitiveType::PointList || Type == gfx::PrimitiveType::LineList ||
         Type == gfx::PrimitiveType::TriangleList;
}

// Two recorded batches that differ only in their vertices.
bool DrawsAlike(const TVertexProcessor::TIndexedCommand& A,
                const TVertexProcessor::TIndexedCommand& B) {
  // Every state field of a command has to be compared here, because Flush applies only the first
  // command of a group; a new field left out would be drawn with that first command's value.
  return A.VertexFormat == B.VertexFormat && A.PrimitiveType == B.PrimitiveType &&
         A.Textures == B.Textures && A.PixelShader == B.PixelShader && A.MinFilter == B.MinFilter &&
         A.MagFilter == B.MagFilter && A.ConstantName1 == B.ConstantName1 &&
         A.ConstantName2 == B.ConstantName2 && A.ConstantValue1 == B.ConstantValue1 &&
         A.ConstantValue2 == B.ConstantValue2;
}

}  // namespace

TVertexProcessor::TVertexProcessor(const std::unique_ptr<gfx::Device>* DeviceRef,
                                   bool DiscardFlushed)
    : DiscardAfterFlush(DiscardFlushed) {
  if (!DeviceRef)
    throw std::invalid_argument("VertexProcessor Error #1: Device is nil.");
  // The pointer is read once here, so a device put into the variable later is not noticed. A null
  // one makes Flush skip all drawing.
  device_ = DeviceRef->get();
}

void TVertexProcessor::BeginBatch(gfx::PrimitiveType Type, gfx::VertexFormat Format) {
  currentType_ = Type;
  currentFormat_ = Format;
  batchStart_ = counts_;
}

void TVertexProcessor::BeginBatchReserve(gfx::PrimitiveType Type, int Count,
                                         gfx::VertexFormat Format) {
  const int f = FormatIndex(Format);
  // Reserved slots must fit below the array limit: an immediate processor first draws what it
  // holds; a longer reservation is split at the limit as the vertices arrive.
  if (DiscardAfterFlush && Count > 0 && counts_[f] + Count > MaxVertices && counts_[f] > 0)
    Flush();
  BeginBatch(Type, Format);
  // Only the array grows here; counts_ stays put, so the following vertices overwrite the reserved
  // slots. A kept processor holding 32000 vertices and asked for 1000 more reserves up to 32767,
  // not 33000.
  const std::size_t length =
      static_cast<std::size_t>(counts_[f]) + std::min(std::max(Count, 0), MaxVertices - counts_[f]);
  switch (Format) {
    case gfx::VertexFormat::Textured: textured_.resize(std::max(textured_.size(), length)); break;
    case gfx::VertexFormat::Colored: colored_.resize(std::max(colored_.size(), length)); break;
    case gfx::VertexFormat::DualTextured:
      dualTextured_.resize(std::max(dualTextured_.size(), length));
      break;
  }
}

// The order matters: EndBatch records the vertices so far, Flush draws them and zeroes the counts,
// and BeginBatch then takes 0 as the new start. Without the last step batchStart_ would keep the
// old position and EndBatch would work out a wrong vertex count.
void TVertexProcessor::SplitOpenBatch() {
  const gfx::PrimitiveType type = currentType_;
  const gfx::VertexFormat format = currentFormat_;
  EndBatch();
  Flush();
  BeginBatch(type, format);
}

template <class Vertex>
void TVertexProcessor::AddVertex(std::vector<Vertex>& Array, gfx::VertexFormat Format,
                                 const Vertex& Item) {
  const int f = FormatIndex(Format);
  if (counts_[f] >= MaxVertices) {
    // A kept processor is never emptied, so it has no room left: the Item is dropped.
    if (!DiscardAfterFlush)
      return;
    SplitOpenBatch();
  }
  // Grows the array by one only when the slot was not reserved.
  if (Array.size() <= static_cast<std::size_t>(counts_[f]))
    Array.resize(counts_[f] + 1);
  Array[counts_[f]] = Item;
  ++counts_[f];
}

void TVertexProcessor::AddTexturedVertex(double X, double Y, double U, double V, double Z) {
  AddVertex(textured_, gfx::VertexFormat::Textured,
            {Single(X), Single(Y), Single(Z), CurrentColor, Single(U), Single(V)});
}

void TVertexProcessor::AddColoredVertex(double X, double Y, double Z) {
  AddVertex(colored_, gfx::VertexFormat::Colored, {Single(X), Single(Y), Single(Z), CurrentColor});
}

void TVertexProcessor::AddDualTexturedVertex(double X, double Y, double U1, double V1, double U2,
                                             double V2, double Z) {
  AddVertex(dualTextured_, gfx::VertexFormat::DualTextured,
            {Single(X), Single(Y), Single(Z), CurrentColor, Single(U1), Single(V1), Single(U2),
             Single(V2)});
}

void TVertexProcessor::SetTexture(int Stage, const gfx::Texture* Texture,
                                  gfx::TextureFilter MagFilter, gfx::TextureFilter MinFilter) {
  textures_[Stage == 0 || Stage == 1 ? Stage : 2] = Texture;
  magFilter_ = MagFilter;
  minFilter_ = MinFilter;
}

void TVertexProcessor::SetShader(std::shared_ptr<const gfx::Program> Program,
                                 const std::string& Name1, float Value1, const std::string& Name2,
                                 double Value2) {
  shader_ = std::move(Program);
  constantName1_ = Name1.substr(0, kMaxConstantName);
  constantValue1_ = Value1;
  constantName2_ = Name2.substr(0, kMaxConstantName);
  constantValue2_ = Value2;
}

void TVertexProcessor::EndBatch() {
  const int f = FormatIndex(currentFormat_);
  // Slots reserved by BeginBatchReserve belong to the coloured batch even when left unwritten.
  if (currentFormat_ == gfx::VertexFormat::Colored)
    counts_[f] = std::max(counts_[f], static_cast<int>(colored_.size()));
  const int vertices = counts_[f] - batchStart_[f];
  // No command is recorded, yet a single vertex keeps its slot, so the next batch starts behind
  // it.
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

// Returns false only when a discarding processor fails to upload, and Flush then draws nothing. A
// kept processor skips a buffer it already has, so vertices added after a successful upload do not
// reach that buffer.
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

void TVertexProcessor::ApplyCommand(const TIndexedCommand& Command) {
  for (int stage = 0; stage < 3; ++stage)
    device_->SetTexture(stage, Command.Textures[stage]);
  if (SmoothingShaderReady()) {
    if (const gfx::Program* program = Command.PixelShader.get()) {
      // In this case both constants are integers, rounded to the nearest, and the tests for an
      // empty name or a value of -1 are not applied.
      if (ContourShaderReady() && Command.ConstantName1 == "texW") {
        program->SetInt(Command.ConstantName1,
                        static_cast<int>(std::lrint(Command.ConstantValue1)));
        program->SetInt(Command.ConstantName2,
                        static_cast<int>(std::lrint(Command.ConstantValue2)));
      } else {
        if (!Command.ConstantName1.empty() && Command.ConstantValue1 > -1)
          program->SetFloat(Command.ConstantName1, Command.ConstantValue1);
        if (!Command.ConstantName2.empty() && Command.ConstantValue2 > -1)
          program->SetFloat(Command.ConstantName2, static_cast<float>(Command.ConstantValue2));
      }
    }
    device_->SetProgram(Command.PixelShader.get());
  }
  device_->SetSamplerFilters(0, Command.MagFilter, Command.MinFilter);
  device_->SetSamplerFilters(2, Command.MagFilter, Command.MinFilter);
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
        // Adjacent list ranges merge: start 0 with 6 vertices followed by start 6 with 3 becomes
        // one range of 9. A gap between them opens a new range.
        if (IsList(command.PrimitiveType) && !firsts.empty() &&
            firsts.back() + counts.back() == commands_[i].StartVertex) {
          counts.back() += count;
        } else {
          firsts.push_back(commands_[i].StartVertex);
          counts.push_back(count);
        }
      }
      // A kept processor may have failed to upload this format. Its group is skipped for now, i
      // already being past it, and gets another try at the next flush.
      const auto& buffer = buffers_[FormatIndex(command.VertexFormat)];
      if (!buffer)
        continue;
      ApplyCommand(command);
      device_->DrawRanges(*buffer, command.PrimitiveType, firsts, counts);
    }
  }
  if (!DiscardAfterFlush)
    return;
  // Reached even when there was no device or the upload failed, so those batches are lost rather
  // than drawn later. The counts must return to 0 together with the arrays they index.
  commands_.clear();
  textured_.clear();
  colored_.clear();
  dualTextured_.clear();
  counts_ = {};
}

TStaticVertexProcessor::TStaticVertexProcessor(const std::unique_ptr<gfx::Device>* DeviceRef)
    : deviceRef_(DeviceRef) {
  Blocks.push_back(std::make_unique<TVertexProcessor>(DeviceRef, false));
}

void TStaticVertexProcessor::BeginBatch(gfx::PrimitiveType Type, gfx::VertexFormat Format) {
  if (CurrentBlock >= 0)
    Blocks[CurrentBlock]->BeginBatch(Type, Format);
}

void TStaticVertexProcessor::SetColor(gfx::DeviceColor Color) {
  if (CurrentBlock >= 0)
    Blocks[CurrentBlock]->SetColor(Color);
}

void TStaticVertexProcessor::EndBatch() {
  if (CurrentBlock >= 0)
    Blocks[CurrentBlock]->EndBatch();
}

void TStaticVertexProcessor::AddVertex(double X, double Y, double Z) {
  if (CurrentBlock < 0)
    return;
  // The count runs over all batches of the block, so the 32768th vertex ends the open batch and
  // becomes the first vertex of a new block. Switching here keeps the block's own AddVertex from
  // dropping it.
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
  Blocks[CurrentBlock]->AddColoredVertex(X, Y, Z);
}

// Blocks keep their commands after a flush, so each call replays them in the order they were
// filled.
void TStaticVertexProcessor::Draw() {
  for (auto& block : Blocks)
    block->Flush();
}

void TStaticVertexProcessor::Clear() {
  Blocks.clear();
  // With no block left to index, -1 turns the recording calls into no-ops.
  CurrentBlock = -1;
}

}  // namespace sq
