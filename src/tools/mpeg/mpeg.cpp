#include "tools/mpeg/mpeg.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "tools/mpeg/mpegdat.h"

namespace sq {

namespace {

constexpr std::uint32_t PictureStartCode = 0x00000100;
constexpr std::uint32_t FirstSliceStartCode = 0x00000101;
constexpr std::uint32_t SequenceHeaderCode = 0x000001B3;
constexpr std::uint32_t GroupStartCode = 0x000001B8;
constexpr std::uint32_t SequenceEndCode = 0x000001B7;

constexpr int IntraCodingType = 1;
constexpr int PredictedCodingType = 2;

constexpr int MaxSize = 4095;
constexpr int SearchRange = 4;
// The cost of a motion vector whose block leaves the picture: never chosen over a real one.
constexpr std::int64_t OutsideCost = 999888777;
// Macroblocks one escape and the following address increment move ahead: 33 skipped + 1.
constexpr int EscapeStride = 34;

const char* const InitFailed = "Reelwright initialization failed.\rCheck the input parameters.";

// One pass of the 8-point forward DCT on s[0 … 7], writing output k to out[k × OutStride].
void TransformRow(const int* S, int* Out, int OutStride) {
  const int a0 = S[0] + S[7], a1 = S[1] + S[6], a2 = S[2] + S[5], a3 = S[3] + S[4];
  const int d0 = S[0] - S[7], d1 = S[1] - S[6], d2 = S[2] - S[5], d3 = S[3] - S[4];
  const int b0 = a0 + a3, b1 = a1 + a2, b2 = a1 - a2, b3 = a0 - a3;
  Out[0] = (b0 + b1) * MpegC4 / 8192;
  Out[4 * OutStride] = (b0 - b1) * MpegC4 / 8192;
  Out[2 * OutStride] = (b3 * MpegC2 + b2 * MpegC6) / 8192;
  Out[6 * OutStride] = (b3 * MpegC6 - b2 * MpegC2) / 8192;
  const int e1 = (d1 + d2) * MpegC4 / 4096, e2 = (d1 - d2) * MpegC4 / 4096;
  const int p = d0 + e1, q = d3 + e2, r = d0 - e1, t = d3 - e2;
  Out[1 * OutStride] = (MpegC1 * p + MpegC7 * q) / 8192;
  Out[7 * OutStride] = (MpegC7 * p - MpegC1 * q) / 8192;
  Out[5 * OutStride] = (MpegC5 * r + MpegC3 * t) / 8192;
  Out[3 * OutStride] = (MpegC3 * r - MpegC5 * t) / 8192;
}

// Rows into the columns of a temporary block, its rows back into the columns of Block: the
// coefficients end up in natural order.
void ForwardDCT(std::array<int, 64>& Block) {
  std::array<int, 64> columns;
  for (int r = 0; r < 8; ++r)
    TransformRow(Block.data() + r * 8, columns.data() + r, 8);
  for (int r = 0; r < 8; ++r)
    TransformRow(columns.data() + r * 8, Block.data() + r, 8);
}

// Dividing by a quantiser divisor d as a multiplication: with l = ceil(log2 d) and
// m = ceil(2^(17 + l) / d), (x m) >> (17 + l) equals x / d for every x below 2^17 (the round-up
// method of Granlund and Montgomery). Dividends stay below 2^16: |F| ≤ 64 × 255 / 4.
struct TDivisor {
  int Half = 0;
  std::uint64_t Multiplier = 0;
  int Shift = 0;
};

constexpr TDivisor MakeDivisor(int Divisor) {
  int l = 0;
  while ((1 << l) < Divisor)
    ++l;
  const std::uint64_t power = std::uint64_t{1} << (17 + l);
  return {Divisor / 2,
          (power + static_cast<std::uint64_t>(Divisor) - 1) / static_cast<std::uint64_t>(Divisor),
          17 + l};
}

using TQuantiserSteps = std::array<std::array<TDivisor, 64>, 32>;

// The divisors of every quantiser scale 1 … 31: 64 for the DC coefficient, Q × W[i] otherwise.
constexpr TQuantiserSteps MakeQuantiserSteps() {
  TQuantiserSteps steps{};
  for (int q = 1; q < 32; ++q)
    for (int i = 0; i < 64; ++i)
      steps[q][i] = MakeDivisor(i == 0 ? 64 : q * MpegIntraMatrix[i]);
  return steps;
}

// Intra quantisation, level = (8 F ± divisor / 2) / divisor: rounding half away from zero, levels
// limited to ±255.
void Quantise(std::array<int, 64>& Block, int QuantizerScale) {
  static constexpr TQuantiserSteps Steps = MakeQuantiserSteps();
  const std::array<TDivisor, 64>& steps = Steps[QuantizerScale];
  for (int i = 0; i < 64; ++i) {
    const int value = Block[i];
    const auto magnitude =
        static_cast<std::uint64_t>(8 * (value < 0 ? -value : value) + steps[i].Half);
    int level = static_cast<int>((magnitude * steps[i].Multiplier) >> steps[i].Shift);
    level = level > 255 ? 255 : level;
    Block[i] = value < 0 ? -level : level;
  }
}

// Sum of the squared differences of 16 samples (a loop the compiler vectorises).
int RowSquaredError(const std::uint8_t* A, const std::uint8_t* B) {
  int sum = 0;
  for (int c = 0; c < 16; ++c) {
    const int d = A[c] - B[c];
    sum += d * d;
  }
  return sum;
}

}  // namespace

TMpeg::TMpeg() = default;

void TMpeg::Init(int Width, int Height, int Quantizer, int MotionTolerance, int RateIndex,
                 std::ostream& Stream) {
  // The rate index is checked too: it picks a table entry.
  if (Width < 1 || Width > MaxSize || Height < 1 || Height > MaxSize || Quantizer < 1 ||
      Quantizer > 31 || RateIndex < 0 || RateIndex >= static_cast<int>(MpegPictureRates.size()) ||
      Initialized_)
    throw EMpegError(InitFailed);
  Current_.SetSize(Width, Height);
  Previous_.SetSize(Width, Height);
  Stream_.Bind(Stream);
  Width_ = Width;
  Height_ = Height;
  Quantizer_ = Quantizer;
  MotionTolerance_ = MotionTolerance;
  PictureRate_ = MpegPictureRates[RateIndex];
  PictureCount_ = 0;
  WriteSequenceHeader(Width, Height, RateIndex);
  WriteGroupOfPicturesHeader();
  HasPicture_ = false;
  Initialized_ = true;
}

void TMpeg::CheckBitmap(const TMpegBitmap& Bitmap) const {
  if (!Initialized_)
    throw EMpegError("Reelwright not initialized");
  if (Bitmap.Width != Width_ || Bitmap.Height != Height_)
    throw EMpegError("Reelwright: Bitmap has different size");
  if (Bitmap.BitsPerPixel != 24 && Bitmap.BitsPerPixel != 32)
    throw EMpegError("Reelwright: Bitmap must be 24 or 32 bit");
  const std::ptrdiff_t rowBytes =
      static_cast<std::ptrdiff_t>(Bitmap.Width) * (Bitmap.BitsPerPixel / 8);
  if (!Bitmap.Pixels || std::abs(Bitmap.Stride) < rowBytes)
    throw EMpegError("Reelwright: Bitmap has no pixel rows");
}

// A predicted or repeated picture needs an earlier picture of the same sequence; without one the
// decoder would have nothing to predict from.
void TMpeg::CheckReference() const {
  if (!HasPicture_)
    throw EMpegError("Reelwright: the first picture must be an I picture");
}

void TMpeg::AddIPicture(const TMpegBitmap& Bitmap) {
  CheckBitmap(Bitmap);
  Current_.Assign(Bitmap);
  if (PictureCount_ > PictureRate_)
    WriteGroupOfPicturesHeader();
  WritePictureHeader(IntraCodingType);
  WriteSliceHeader(Quantizer_);
  for (int y = 0; y < Current_.Y.PaddedHeight(); y += 16)
    for (int x = 0; x < Current_.Y.PaddedWidth(); x += 16) {
      Stream_.WriteBits(1, 1);  // address increment 1
      Stream_.WriteBits(1, 1);  // intra
      CodeIntraMacroblock(x, y);
    }
  ++PictureCount_;
  HasPicture_ = true;
}

void TMpeg::AddPPicture(const TMpegBitmap& Bitmap) {
  CheckBitmap(Bitmap);
  CheckReference();
  std::swap(Current_, Previous_);
  Current_.Assign(Bitmap);
  WritePictureHeader(PredictedCodingType);
  WriteSliceHeader(Quantizer_);
  int vectorX = 0, vectorY = 0;
  for (int y = 0; y < Current_.Y.PaddedHeight(); y += 16)
    for (int x = 0; x < Current_.Y.PaddedWidth(); x += 16) {
      if (PredictsWell(x, y, vectorX, vectorY)) {
        CodeMotionCompensatedMacroblock(vectorX, vectorY);
        continue;
      }
      Stream_.WriteBits(1, 1);    // address increment 1
      Stream_.WriteBits(0x3, 5);  // intra, "00011"
      CodeIntraMacroblock(x, y);
    }
  ++PictureCount_;
}

void TMpeg::AddSkippedPictures(int Count) {
  if (!Initialized_)
    throw EMpegError("Reelwright not initialized");
  if (Count <= 0)
    return;
  CheckReference();
  const int macroblocks = (Current_.Y.PaddedWidth() / 16) * (Current_.Y.PaddedHeight() / 16);
  for (int n = 0; n < Count; ++n) {
    WritePictureHeader(PredictedCodingType);
    WriteSliceHeader(1);
    // The first and the last macroblock of a slice must be coded; between coded ones an escape
    // skips 33 at a time.
    for (int remaining = macroblocks; remaining > 0;) {
      CodeMotionCompensatedMacroblock(0, 0);
      if (remaining - 1 > EscapeStride) {
        Stream_.WriteBits(0x8, 11);  // macroblock escape "00000001000"
        remaining -= EscapeStride;
      } else {
        remaining -= 1;
      }
    }
    ++PictureCount_;
  }
}

void TMpeg::Finish() {
  if (!Initialized_)
    return;
  Initialized_ = false;
  // A sequence needs at least one picture: without any, the headers still in the buffer are
  // dropped and the output stays empty rather than holding a stream no decoder accepts.
  if (PictureCount_ == 0) {
    Stream_.Discard();
    return;
  }
  Stream_.WriteBits(0, 32);
  Stream_.Align();
  Stream_.WriteBits(SequenceEndCode, 32);
  Stream_.Flush();
}

void TMpeg::WriteSequenceHeader(int Width, int Height, int RateIndex) {
  Stream_.WriteBits(SequenceHeaderCode, 32);
  Stream_.WriteBits(static_cast<std::uint32_t>(Width), 12);
  Stream_.WriteBits(static_cast<std::uint32_t>(Height), 12);
  Stream_.WriteBits(1, 4);                                          // pel aspect ratio 1:1
  Stream_.WriteBits(static_cast<std::uint32_t>(RateIndex + 1), 4);  // picture rate code
  Stream_.WriteBits(0x3FFFF, 18);                                   // variable bit rate
  Stream_.WriteBits(1, 1);                                          // marker
  Stream_.WriteBits(32, 10);                                        // VBV buffer size
  Stream_.WriteBits(0, 1);                                          // constrained parameters
  Stream_.WriteBits(0, 1);                                          // no intra matrix
  Stream_.WriteBits(0, 1);                                          // no non-intra matrix
}

void TMpeg::WriteGroupOfPicturesHeader() {
  const int n = PictureCount_, rate = PictureRate_;
  Stream_.Align();
  Stream_.WriteBits(GroupStartCode, 32);
  Stream_.WriteBits(0, 1);  // drop frame
  Stream_.WriteBits(static_cast<std::uint32_t>(n / (3600 * rate)), 5);
  Stream_.WriteBits(static_cast<std::uint32_t>(n / (60 * rate) % 60), 6);
  Stream_.WriteBits(1, 1);  // marker
  Stream_.WriteBits(static_cast<std::uint32_t>(n / rate % 60), 6);
  Stream_.WriteBits(static_cast<std::uint32_t>(n % rate), 6);
  Stream_.WriteBits(1, 1);  // closed GOP
  Stream_.WriteBits(0, 1);  // broken link
  Stream_.WriteBits(0, 5);
  Stream_.TemporalReference = 0;
}

void TMpeg::WritePictureHeader(int CodingType) {
  Stream_.ResetDCPredictors();
  Stream_.ResetMotionPredictor();
  Stream_.Align();
  Stream_.WriteBits(PictureStartCode, 32);
  Stream_.WriteBits(static_cast<std::uint32_t>(Stream_.TemporalReference) & 0x3FF, 10);
  ++Stream_.TemporalReference;
  Stream_.WriteBits(static_cast<std::uint32_t>(CodingType), 3);
  Stream_.WriteBits(0xFFFF, 16);  // VBV delay
  if (CodingType == IntraCodingType) {
    Stream_.WriteBits(0, 3);  // extra bit 0 and padding to the byte
    return;
  }
  Stream_.WriteBits(1, 1);  // full-pel forward vectors
  Stream_.WriteBits(1, 3);  // forward f code
  Stream_.WriteBits(0, 7);  // extra bit 0 and padding to the byte
}

void TMpeg::WriteSliceHeader(int QuantizerScale) {
  Stream_.WriteBits(FirstSliceStartCode, 32);
  Stream_.WriteBits(static_cast<std::uint32_t>(QuantizerScale), 5);
  Stream_.WriteBits(0, 1);  // extra bit
}

void TMpeg::CodeIntraMacroblock(int X, int Y) {
  CodeBlock(Current_.Y, X, Y, TMpegComponent::Luminance);
  CodeBlock(Current_.Y, X + 8, Y, TMpegComponent::Luminance);
  CodeBlock(Current_.Y, X, Y + 8, TMpegComponent::Luminance);
  CodeBlock(Current_.Y, X + 8, Y + 8, TMpegComponent::Luminance);
  CodeBlock(Current_.Cb, X / 2, Y / 2, TMpegComponent::Cb);
  CodeBlock(Current_.Cr, X / 2, Y / 2, TMpegComponent::Cr);
}

void TMpeg::CodeBlock(const TImageBW& Plane, int X, int Y, TMpegComponent Component) {
  Stream_.ResetMotionPredictor();
  std::array<int, 64> block;
  Plane.ReadBlock(X, Y, block);
  ForwardDCT(block);
  Quantise(block, Quantizer_);

  int& predictor = Stream_.DCPredictor(Component);
  const int difference = block[0] - predictor;
  predictor = block[0];
  const unsigned magnitude = static_cast<unsigned>(std::abs(difference));
  if (magnitude > 255)
    throw EMpegError("Invalid DC difference");
  const int size = std::bit_width(magnitude);
  const TMpegCode& sizeCode = Component == TMpegComponent::Luminance ? MpegDCLuminanceCodes[size]
                                                                     : MpegDCChrominanceCodes[size];
  Stream_.WriteBits(sizeCode.Bits, sizeCode.Length);
  if (difference > 0)
    Stream_.WriteBits(magnitude, size);
  else if (difference < 0)
    Stream_.WriteBits(~magnitude & ((1u << size) - 1), size);  // ones' complement

  int run = 0;
  for (int k = 1; k < 64; ++k) {
    const int level = block[MpegZigzag[k]];
    if (level == 0) {
      ++run;
      continue;
    }
    const int absLevel = std::abs(level);
    if (const TMpegCode* code = MpegACCode(run, absLevel)) {
      Stream_.WriteBits(code->Bits, code->Length);
      Stream_.WriteBits(level < 0 ? 1 : 0, 1);
    } else {
      if (absLevel > 255)
        throw EMpegError("Escape level");
      Stream_.WriteBits(0x1, 6);  // escape "000001"
      Stream_.WriteBits(static_cast<std::uint32_t>(run), 6);
      if (absLevel < 128)
        Stream_.WriteBits(static_cast<std::uint32_t>(level) & 0xFF, 8);
      else if (level > 0)
        Stream_.WriteBits(static_cast<std::uint32_t>(level), 16);  // 0x00, then the level
      else
        Stream_.WriteBits(0x8000u | static_cast<std::uint32_t>(256 - absLevel), 16);
    }
    run = 0;
  }
  Stream_.WriteBits(0x2, 2);  // end of block "10"
}

void TMpeg::WriteMotionCode(int Difference) {
  if (Difference < -16)
    Difference += 32;
  else if (Difference > 16)
    Difference -= 32;
  const TMpegCode& code = MpegMotionCodes[static_cast<std::size_t>(std::abs(Difference))];
  Stream_.WriteBits(code.Bits, code.Length);
  if (Difference != 0)
    Stream_.WriteBits(Difference < 0 ? 1 : 0, 1);
}

void TMpeg::CodeMotionCompensatedMacroblock(int VectorX, int VectorY) {
  Stream_.ResetDCPredictors();
  Stream_.WriteBits(1, 1);  // address increment 1
  Stream_.WriteBits(1, 3);  // motion compensated, not coded: "001"
  WriteMotionCode(VectorX - Stream_.MotionPredictorX);
  WriteMotionCode(VectorY - Stream_.MotionPredictorY);
  Stream_.MotionPredictorX = VectorX;
  Stream_.MotionPredictorY = VectorY;
}

// Full search of ±4 samples over the previous luminance: the macroblock at (X, Y) is predicted
// when the best offset's cost is within the motion tolerance, or within four times it for a
// busy block (variance above 64), where small differences show less. The best offset is the
// first one in scan order (rows of dy, then dx) with the smallest cost; VectorX and VectorY come
// in as a hint (the previous macroblock's vector), tried first so that most other offsets can be
// abandoned part-way, which leaves the choice unchanged.
bool TMpeg::PredictsWell(int X, int Y, int& VectorX, int& VectorY) const {
  const TImageBW& current = Current_.Y;
  const TImageBW& previous = Previous_.Y;
  struct {
    std::int64_t Cost = OutsideCost;
    int Index = -1;  // position in scan order
    int X = 0, Y = 0;
  } best;
  const auto consider = [&](int Dx, int Dy) {
    const int px = X + Dx, py = Y + Dy;
    if (px < 0 || py < 0 || px + 15 >= Width_ || py + 15 >= Height_)
      return;
    const int index = (Dy + SearchRange) * (2 * SearchRange + 1) + Dx + SearchRange;
    std::int64_t cost = 16 * (std::abs(Dx) + std::abs(Dy));
    // The current block lies in the padded buffer, whose padding repeats the edge samples,
    // so reading it directly equals reading it with clamping.
    for (int r = 0; r < 16; ++r) {
      cost += RowSquaredError(current.Row(Y + r) + X, previous.Row(py + r) + px);
      if (cost > best.Cost || (cost == best.Cost && index > best.Index))
        return;
    }
    best = {cost, index, Dx, Dy};
  };
  const int hintX = VectorX, hintY = VectorY;
  consider(hintX, hintY);
  for (int dy = -SearchRange; dy <= SearchRange; ++dy)
    for (int dx = -SearchRange; dx <= SearchRange; ++dx)
      if (dx != hintX || dy != hintY)
        consider(dx, dy);
  VectorX = best.X;
  VectorY = best.Y;

  const std::int64_t tolerance = MotionTolerance_;
  if (tolerance >= best.Cost)
    return true;
  if (4 * tolerance < best.Cost || X + 15 >= Width_ || Y + 15 >= Height_)
    return false;  // a block that leaves the picture counts as variance 0
  int sum = 0;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      sum += current.Row(Y + r)[X + c];
  const int mean = sum / 256;
  int squares = 0;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      const int d = current.Row(Y + r)[X + c] - mean;
      squares += d * d;
    }
  return squares / 256 > 64;
}

}  // namespace sq
