#include "tools/mpeg/mpeg.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tools/mpeg/mpegclones.h"
#include "tools/mpeg/mpegdat.h"
#include "tools/mpeg/mpegrecon.h"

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
// The longest vector component with forward f code 1, and the spacing of the coarse grid the
// wider search starts from.
constexpr int MaxVector = 15;
constexpr int CoarseStep = 4;
// Above the cost of any vector: the motion search starts from it.
constexpr std::int64_t OutsideCost = 999888777;
// Macroblocks one escape and the following address increment move ahead: 33 skipped + 1.
constexpr int EscapeStride = 34;
// The macroblock escape "00000001000": 33 more to the address increment that follows.
constexpr TMpegCode MacroblockEscape{0x8, 11};

// The sequence header's bit rate field in units of 400 bits per second, and its buffer size
// in units of 16,384 bits.
constexpr std::uint32_t VariableBitRate = 0x3FFFF;
constexpr std::uint32_t MaxBitRate = 0x3FFFE;
constexpr std::uint32_t MaxBufferSize = 1023;
constexpr std::uint32_t BitRateUnit = 400;
constexpr std::uint32_t BufferSizeUnit = 16384;
// Where the word of bit rate, marker, buffer size and the three flags lies in the sequence
// header: after the start code, the sizes, the aspect ratio and the picture rate.
constexpr std::uint64_t BitRateWordOffset = 8;

// Bit rate 18 bits, marker bit, VBV buffer size 10 bits, then constrained parameters, load intra
// matrix and load non-intra matrix, all 0.
std::uint32_t BitRateWord(std::uint32_t BitRate, std::uint32_t BufferSize) {
  return BitRate << 14 | 1u << 13 | BufferSize << 3;
}

const char* const InitFailed = "Reelwright initialization failed.\rCheck the input parameters.";

// One pass of the 8-point forward DCT on eight lines at once: In[8 i + l] is sample i of line l,
// Out[8 k + l] its output k; ÷ 8192 and ÷ 4096 truncate toward zero. The lines are independent,
// so the compiler runs them side by side in vector registers.
[[gnu::always_inline]] inline void TransformLines(const TMpegBlock& In, TMpegBlock& Out) {
  for (int l = 0; l < 8; ++l) {
    const int s0 = In[l], s1 = In[8 + l], s2 = In[16 + l], s3 = In[24 + l], s4 = In[32 + l],
              s5 = In[40 + l], s6 = In[48 + l], s7 = In[56 + l];
    const int a0 = s0 + s7, a1 = s1 + s6, a2 = s2 + s5, a3 = s3 + s4;
    const int d0 = s0 - s7, d1 = s1 - s6, d2 = s2 - s5, d3 = s3 - s4;
    const int b0 = a0 + a3, b1 = a1 + a2, b2 = a1 - a2, b3 = a0 - a3;
    Out[l] = (b0 + b1) * MpegC4 / 8192;
    Out[32 + l] = (b0 - b1) * MpegC4 / 8192;
    Out[16 + l] = (b3 * MpegC2 + b2 * MpegC6) / 8192;
    Out[48 + l] = (b3 * MpegC6 - b2 * MpegC2) / 8192;
    const int e1 = (d1 + d2) * MpegC4 / 4096, e2 = (d1 - d2) * MpegC4 / 4096;
    const int p = d0 + e1, q = d3 + e2, r = d0 - e1, t = d3 - e2;
    Out[8 + l] = (MpegC1 * p + MpegC7 * q) / 8192;
    Out[56 + l] = (MpegC7 * p - MpegC1 * q) / 8192;
    Out[40 + l] = (MpegC5 * r + MpegC3 * t) / 8192;
    Out[24 + l] = (MpegC3 * r - MpegC5 * t) / 8192;
  }
}

[[gnu::always_inline]] inline void Transpose(const TMpegBlock& In, TMpegBlock& Out) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      Out[c * 8 + r] = In[r * 8 + c];
}

// The transform of each row written as a column of a temporary block, then the transform of each
// of its rows written as a column back into Block: the coefficients end up in natural order.
// Lines holds the rows as its columns (row r at Lines[8 i + r]) and is overwritten.
[[gnu::always_inline]] inline void TransformRowsThenColumns(TMpegBlock& Lines, TMpegBlock& Block) {
  TMpegBlock temporary;
  TransformLines(Lines, temporary);
  Transpose(temporary, Lines);
  TransformLines(Lines, Block);
}

// The forward DCT of Block, in place.
SQ_MPEG_VECTOR_CLONES void ForwardDCT(TMpegBlock& Block) {
  TMpegBlock lines;
  Transpose(Block, lines);
  TransformRowsThenColumns(lines, Block);
}

// The forward DCT of the 8 × 8 block at (X, Y) of Plane, read straight into the layout the first
// pass wants.
SQ_MPEG_VECTOR_CLONES void ForwardDCT(const TImageBW& Plane, int X, int Y, TMpegBlock& Block) {
  TMpegBlock lines;
  for (int r = 0; r < 8; ++r) {
    const std::uint8_t* row = Plane.Row(Y + r) + X;
    for (int i = 0; i < 8; ++i)
      lines[i * 8 + r] = row[i];
  }
  TransformRowsThenColumns(lines, Block);
}

// Quantisation divides whole numbers below 2^15 by divisors below 2^12 and truncates. In single
// precision the quotient (below 2^11) is off by less than 2^-13, while a quotient that is not a
// whole number lies at least 1 / divisor (above 2^-12) from the next one: the float quotient
// truncates to the same level, and it runs eight coefficients at a time.
struct TQuantiserSteps {
  std::array<float, 64> Divisor{};
  std::array<int, 64> Half{};
};

// The intra divisors of every quantiser scale 1 … 31: 64 for the DC coefficient, Q × W[i]
// otherwise.
constexpr std::array<TQuantiserSteps, 32> MakeQuantiserSteps() {
  std::array<TQuantiserSteps, 32> steps{};
  for (int q = 1; q < 32; ++q)
    for (int i = 0; i < 64; ++i) {
      const int divisor = i == 0 ? 64 : q * MpegIntraMatrix[i];
      steps[q].Divisor[i] = static_cast<float>(divisor);
      steps[q].Half[i] = divisor / 2;
    }
  return steps;
}

// Intra quantisation, level = (8 F ± divisor / 2) / divisor: rounding half away from zero, levels
// limited to ±255. |F| stays below 2,048 for samples 0 … 255, so 8 |F| + divisor / 2 < 2^15.
SQ_MPEG_VECTOR_CLONES void Quantise(TMpegBlock& Block, int QuantizerScale) {
  static constexpr std::array<TQuantiserSteps, 32> Steps = MakeQuantiserSteps();
  const TQuantiserSteps& steps = Steps[static_cast<std::size_t>(QuantizerScale)];
  for (int i = 0; i < 64; ++i) {
    const int value = Block[i];
    const int magnitude = 8 * (value < 0 ? -value : value) + steps.Half[i];
    const int level =
        std::min(255, static_cast<int>(static_cast<float>(magnitude) / steps.Divisor[i]));
    Block[i] = value < 0 ? -level : level;
  }
}

// The sum of the squared differences of the 16 × 16 blocks at A and B, whose rows are Stride
// apart; once the rows so far (checked every four) sum to more than Limit, that partial sum.
SQ_MPEG_VECTOR_CLONES int MacroblockSquaredError(const std::uint8_t* A, const std::uint8_t* B,
                                                 int Stride, int Limit) {
  int sum = 0;
  for (int r = 0; r < 16; r += 4) {
    for (int row = r; row < r + 4; ++row)
      for (int c = 0; c < 16; ++c) {
        // 16-bit differences: the compiler multiplies and adds them in pairs.
        const auto d = static_cast<std::int16_t>(A[row * Stride + c] - B[row * Stride + c]);
        sum += d * d;
      }
    if (sum > Limit)
      break;
  }
  return sum;
}

// Non-intra quantisation against the flat matrix: a coefficient F stands for (2 level ± 1) × Q,
// so level = (|F| + Rounding) ÷ 2Q, its sign kept, limited to ±255. Rounding 0 leaves a zero zone
// twice as wide as plain rounding's: small residual coefficients cost more bits than they
// restore. Returns whether any level is not zero.
bool QuantiseNonIntra(TMpegBlock& Block, int QuantizerScale, int Rounding) {
  // As for intra blocks, the float quotient truncates to the integer one: |F| + Rounding < 2^13.
  const float divisor = static_cast<float>(2 * QuantizerScale);
  int any = 0;
  for (int& value : Block) {
    const int magnitude = value < 0 ? -value : value;
    const int level =
        std::min(255, static_cast<int>(static_cast<float>(magnitude + Rounding) / divisor));
    value = value < 0 ? -level : level;
    any |= level;
  }
  return any != 0;
}

// Bit k set where Block[k] is not 0. The flags are bytes, eight of which one multiplication
// gathers into eight bits: byte j (0 or 1, at bit 8j of a little-endian word) times
// 0x0102040810204080 lands on bit 56 + j alone.
SQ_MPEG_VECTOR_CLONES std::uint64_t NonZeroPositions(const TMpegBlock& Block) {
  static_assert(std::endian::native == std::endian::little);
  std::array<std::uint8_t, 64> flags;
  for (int k = 0; k < 64; ++k)
    flags[k] = Block[k] != 0;
  std::uint64_t positions = 0;
  for (int group = 0; group < 8; ++group) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, flags.data() + 8 * group, sizeof bytes);
    positions |= (bytes * 0x0102040810204080u) >> 56 << (8 * group);
  }
  return positions;
}

// The zigzag scan position of each natural position.
constexpr std::array<int, 64> ZigzagPositions = [] {
  std::array<int, 64> positions{};
  for (int k = 0; k < 64; ++k)
    positions[static_cast<std::size_t>(MpegZigzag[static_cast<std::size_t>(k)])] = k;
  return positions;
}();

// Bit k set where the level at zigzag position k is not 0: the few levels that are not are
// found in natural order and moved to their scan positions.
std::uint64_t NonZeroScanPositions(const TMpegBlock& Levels) {
  std::uint64_t scan = 0;
  for (std::uint64_t natural = NonZeroPositions(Levels); natural != 0; natural &= natural - 1)
    scan |=
        std::uint64_t{1} << ZigzagPositions[static_cast<std::size_t>(std::countr_zero(natural))];
  return scan;
}

std::uint8_t ClampSample(int Value) { return static_cast<std::uint8_t>(std::clamp(Value, 0, 255)); }

// Source minus prediction over 8 × 8 samples whose rows are SourceStride and PredictionStride
// apart. Returns the sum of the squared differences (at most 64 × 255²). The pointers do not
// overlap, which lets the compiler run whole rows as vectors.
SQ_MPEG_VECTOR_CLONES int BlockDifference(const std::uint8_t* __restrict Source, int SourceStride,
                                          const std::uint8_t* __restrict Prediction,
                                          int PredictionStride, int* __restrict Difference) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      Difference[r * 8 + c] = Source[r * SourceStride + c] - Prediction[r * PredictionStride + c];
  int squares = 0;
  for (int i = 0; i < 64; ++i)
    squares += Difference[i] * Difference[i];
  return squares;
}

// The same for the 8 × 8 block at (X, Y) of Plane.
int BlockDifference(const TImageBW& Plane, int X, int Y, const std::uint8_t* Prediction,
                    int PredictionStride, TMpegBlock& Difference) {
  return BlockDifference(Plane.Row(Y) + X, Plane.PaddedWidth(), Prediction, PredictionStride,
                         Difference.data());
}

// Prediction plus Difference into the 8 × 8 block at (X, Y) of Plane, limited to 0 … 255.
void StoreSum(TImageBW& Plane, int X, int Y, const std::uint8_t* Prediction, int PredictionStride,
              const TMpegBlock& Difference) {
  for (int r = 0; r < 8; ++r) {
    std::uint8_t* row = Plane.Row(Y + r) + X;
    for (int c = 0; c < 8; ++c)
      row[c] = ClampSample(Prediction[r * PredictionStride + c] + Difference[r * 8 + c]);
  }
}

}  // namespace

TMpeg::TMpeg() = default;

int TMpeg::PictureRate() const { return MpegPictureRates[static_cast<std::size_t>(RateIndex_)]; }

void TMpeg::Init(int Width, int Height, int Quantizer, int MotionTolerance, int RateIndex,
                 std::ostream& Stream) {
  // The rate index is checked too: it picks a table entry.
  if (Width < 1 || Width > MaxSize || Height < 1 || Height > MaxSize || Quantizer < 1 ||
      Quantizer > 31 || RateIndex < 0 || RateIndex >= static_cast<int>(MpegPictureRates.size()) ||
      Initialized_)
    throw EMpegError(InitFailed);
  Current_.SetSize(Width, Height);
  Reference_.SetSize(Width, Height);
  Reconstruction_.SetSize(Width, Height);
  MacroblockVectors_.assign(
      static_cast<std::size_t>(Current_.Y.PaddedWidth() / 16 * (Current_.Y.PaddedHeight() / 16)),
      TVector{});
  Stream_.Bind(Stream);
  Width_ = Width;
  Height_ = Height;
  Quantizer_ = Quantizer;
  MotionTolerance_ = MotionTolerance;
  RateIndex_ = RateIndex;
  PictureCount_ = 0;
  LargestPicture_ = 0;
  WriteSequenceHeader(Width, Height, RateIndex);
  WriteGroupOfPicturesHeader();
  HasPicture_ = false;
  ReferencePending_ = false;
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
  if (PictureCount_ > PictureRate())
    WriteGroupOfPicturesHeader();
  WritePictureHeader(IntraCodingType);
  WriteSliceHeader(Quantizer_);
  for (int y = 0; y < Current_.Y.PaddedHeight(); y += 16)
    for (int x = 0; x < Current_.Y.PaddedWidth(); x += 16) {
      WriteAddressIncrement();
      Stream_.WriteBits(1, 1);  // intra
      CodeIntraMacroblock(x, y, nullptr);
    }
  EndPicture();
  HasPicture_ = true;
  ReferencePending_ = true;
}

// The reference of a P picture that follows an I picture: what the decoder makes of the I
// picture, its blocks transformed and quantised again from the source, which is still in
// Current_. An I picture that no P picture follows (most of a rendered video's) is never
// reconstructed.
void TMpeg::ReconstructIntraPicture() {
  for (int y = 0; y < Current_.Y.PaddedHeight(); y += 16)
    for (int x = 0; x < Current_.Y.PaddedWidth(); x += 16)
      for (const TBlockPlace& place : MacroblockBlocks(x, y)) {
        TMpegBlock levels;
        IntraLevels(Current_.*place.Plane, place.X, place.Y, levels);
        ReconstructIntraBlock(levels, Reference_.*place.Plane, place.X, place.Y);
      }
  ReferencePending_ = false;
}

void TMpeg::AddPPicture(const TMpegBitmap& Bitmap) {
  CheckBitmap(Bitmap);
  CheckReference();
  if (ReferencePending_)
    ReconstructIntraPicture();
  Current_.Assign(Bitmap);
  WritePictureHeader(PredictedCodingType);
  WriteSliceHeader(Quantizer_);
  TVector vector;
  const int width = Current_.Y.PaddedWidth(), height = Current_.Y.PaddedHeight();
  for (int y = 0; y < height; y += 16)
    for (int x = 0; x < width; x += 16) {
      const bool first = x == 0 && y == 0, last = x + 16 == width && y + 16 == height;
      CodePredictedMacroblock(x, y, vector, !first && !last);
    }
  std::swap(Reference_, Reconstruction_);
  EndPicture();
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
        Stream_.WriteBits(MacroblockEscape.Bits, MacroblockEscape.Length);
        remaining -= EscapeStride;
      } else {
        remaining -= 1;
      }
    }
    EndPicture();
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
  RewriteBitRateAndBufferSize();
}

// A header that says "variable bit rate" leaves players to guess the duration from the file size
// and the largest bit rate there is (a tenth of a second or so for any video), so once the whole
// sequence is written its mean bit rate goes into the header: size ÷ bit rate is then the real
// duration.
void TMpeg::RewriteBitRateAndBufferSize() {
  const TMpegPictureRate rate = MpegExactPictureRates[static_cast<std::size_t>(RateIndex_)];
  const std::uint64_t per = static_cast<std::uint64_t>(PictureCount_) *
                            static_cast<std::uint64_t>(rate.Seconds) * BitRateUnit;
  const std::uint64_t bitRate =
      (Stream_.BitsWritten() * static_cast<std::uint64_t>(rate.Pictures) + per / 2) / per;
  const std::uint64_t bufferSize = (LargestPicture_ + BufferSizeUnit - 1) / BufferSizeUnit;
  const std::uint32_t word = BitRateWord(
      static_cast<std::uint32_t>(std::clamp<std::uint64_t>(bitRate, 1, MaxBitRate)),
      static_cast<std::uint32_t>(std::clamp<std::uint64_t>(bufferSize, 1, MaxBufferSize)));
  const std::array<std::uint8_t, 4> bytes{
      static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
      static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
  Stream_.Rewrite(BitRateWordOffset, bytes.data(), bytes.size());
}

// Counts the picture just written toward the largest one.
void TMpeg::EndPicture() {
  LargestPicture_ = std::max(LargestPicture_, Stream_.BitsWritten() - PictureStart_);
  ++PictureCount_;
}

void TMpeg::WriteSequenceHeader(int Width, int Height, int RateIndex) {
  Stream_.WriteBits(SequenceHeaderCode, 32);
  Stream_.WriteBits(static_cast<std::uint32_t>(Width), 12);
  Stream_.WriteBits(static_cast<std::uint32_t>(Height), 12);
  Stream_.WriteBits(1, 4);                                          // pel aspect ratio 1:1
  Stream_.WriteBits(static_cast<std::uint32_t>(RateIndex + 1), 4);  // picture rate code
  // Variable until Finish knows the mean.
  Stream_.WriteBits(BitRateWord(VariableBitRate, 32), 32);
}

void TMpeg::WriteGroupOfPicturesHeader() {
  const int n = PictureCount_, rate = PictureRate();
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
  PictureStart_ = Stream_.BitsWritten();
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

// The six blocks of the macroblock at (X, Y): four of luminance, then Cb and Cr.
std::array<TMpeg::TBlockPlace, 6> TMpeg::MacroblockBlocks(int X, int Y) {
  constexpr auto Luminance = TMpegComponent::Luminance;
  return {{{&TMpegImage::Y, X, Y, Luminance},
           {&TMpegImage::Y, X + 8, Y, Luminance},
           {&TMpegImage::Y, X, Y + 8, Luminance},
           {&TMpegImage::Y, X + 8, Y + 8, Luminance},
           {&TMpegImage::Cb, X / 2, Y / 2, TMpegComponent::Cb},
           {&TMpegImage::Cr, X / 2, Y / 2, TMpegComponent::Cr}}};
}

void TMpeg::CodeIntraMacroblock(int X, int Y, TMpegImage* Reconstructed) {
  for (const TBlockPlace& place : MacroblockBlocks(X, Y)) {
    Stream_.ResetMotionPredictor();
    TMpegBlock levels;
    IntraLevels(Current_.*place.Plane, place.X, place.Y, levels);
    WriteIntraBlock(levels, place.Component);
    if (Reconstructed)
      ReconstructIntraBlock(levels, Reconstructed->*place.Plane, place.X, place.Y);
  }
}

void TMpeg::IntraLevels(const TImageBW& Plane, int X, int Y, TMpegBlock& Levels) const {
  ForwardDCT(Plane, X, Y, Levels);
  Quantise(Levels, Quantizer_);
}

void TMpeg::ReconstructIntraBlock(TMpegBlock& Levels, TImageBW& Target, int X, int Y) const {
  DequantiseIntra(Levels, Quantizer_);
  InverseDCT(Levels);
  for (int r = 0; r < 8; ++r) {
    std::uint8_t* row = Target.Row(Y + r) + X;
    for (int c = 0; c < 8; ++c)
      row[c] = ClampSample(Levels[r * 8 + c]);
  }
}

void TMpeg::WriteIntraBlock(const TMpegBlock& Levels, TMpegComponent Component) {
  int& predictor = Stream_.DCPredictor(Component);
  const int difference = Levels[0] - predictor;
  predictor = Levels[0];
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
  WriteCoefficients(Levels, 1);
}

// The levels from zigzag position First on as run-level pairs, then end of block. A predicted
// block (First 0) always holds a pair, so its first pair cannot be end of block and (0, ±1) there
// has the shorter code "1" and the sign.
void TMpeg::WriteCoefficients(const TMpegBlock& Levels, int First) {
  // Only the levels that are not zero are visited, in scan order.
  std::uint64_t present = NonZeroScanPositions(Levels) >> First << First;
  for (int next = First; present != 0; present &= present - 1) {
    const int k = std::countr_zero(present);
    const int run = k - next, level = Levels[MpegZigzag[k]];
    next = k + 1;
    const int absLevel = std::abs(level);
    const std::uint32_t sign = level < 0 ? 1 : 0;
    if (k == 0 && absLevel == 1) {
      Stream_.WriteBits(0x2 | sign, 2);  // "1" and the sign
    } else if (const TMpegCode* code = MpegACCode(run, absLevel)) {
      Stream_.WriteBits(static_cast<std::uint32_t>(code->Bits) << 1 | sign, code->Length + 1);
    } else {
      if (absLevel > 255)
        throw EMpegError("Escape level");
      // Escape "000001", the run in 6 bits, then the level in 8 bits, or in 16 from 128 on.
      const std::uint32_t escape = 0x1u << 6 | static_cast<std::uint32_t>(run);
      if (absLevel < 128)
        Stream_.WriteBits(escape << 8 | (static_cast<std::uint32_t>(level) & 0xFF), 20);
      else if (level > 0)
        Stream_.WriteBits(escape << 16 | static_cast<std::uint32_t>(level), 28);  // 0x00, level
      else
        Stream_.WriteBits(escape << 16 | 0x8000u | static_cast<std::uint32_t>(256 - absLevel), 28);
    }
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

void TMpeg::WriteMotionVector(int VectorX, int VectorY) {
  WriteMotionCode(VectorX - Stream_.MotionPredictorX);
  WriteMotionCode(VectorY - Stream_.MotionPredictorY);
  Stream_.MotionPredictorX = VectorX;
  Stream_.MotionPredictorY = VectorY;
}

void TMpeg::CodeMotionCompensatedMacroblock(int VectorX, int VectorY) {
  Stream_.ResetDCPredictors();
  WriteAddressIncrement();
  Stream_.WriteBits(1, 3);  // motion compensated, not coded: "001"
  WriteMotionVector(VectorX, VectorY);
}

// A macroblock of a P picture takes the cheapest of three forms. Predicted from the reference
// (the picture the decoder holds) by the best vector, it stands uncoded when the sum of squared
// differences from the source is within the motion tolerance for its luminance and within a
// quarter of it for its chroma (half as many samples, each held to half the error: colour drift
// shows sooner); otherwise its prediction errors are coded as residual blocks, unless the source
// block varies around its own mean less than 1.5 times as much as it differs from the
// prediction, when coding it afresh (intra) is cheaper.
void TMpeg::CodePredictedMacroblock(int X, int Y, TVector& Vector, bool Skippable) {
  const int columns = Current_.Y.PaddedWidth() / 16;
  TVector& stored = MacroblockVectors_[static_cast<std::size_t>((Y / 16) * columns + X / 16)];
  FindMotionVector(X, Y, Vector, Y > 0 ? &stored - columns : nullptr, stored);
  stored = Vector;
  const int VectorX = Vector.X, VectorY = Vector.Y;
  TMpegPrediction prediction;
  PredictMacroblock(Reference_, X, Y, VectorX, VectorY, prediction);
  std::array<TMpegBlock, 6> blocks;
  std::int64_t lumaError = 0;
  for (int b = 0; b < 4; ++b)
    lumaError += BlockDifference(Current_.Y, X + 8 * (b & 1), Y + 4 * (b & 2),
                                 prediction.Y.data() + 8 * (b & 1) + 64 * (b & 2), 16, blocks[b]);
  const std::int64_t chromaError =
      BlockDifference(Current_.Cb, X / 2, Y / 2, prediction.Cb.data(), 8, blocks[4]) +
      BlockDifference(Current_.Cr, X / 2, Y / 2, prediction.Cr.data(), 8, blocks[5]);

  const std::int64_t tolerance = MotionTolerance_;
  if (lumaError <= tolerance / 4 && chromaError <= tolerance / 8) {
    CodeUncodedMacroblock(X, Y, Vector, prediction, Skippable);
    return;
  }
  if (2 * SpreadAroundMean(X, Y) < 3 * (lumaError + chromaError)) {
    WriteAddressIncrement();
    Stream_.WriteBits(0x3, 5);  // intra, "00011"
    CodeIntraMacroblock(X, Y, &Reconstruction_);
    return;
  }
  // A chroma prediction between samples averages them and so loses a little detail with every
  // picture; its residual is rounded more finely, so that what it loses is put back instead of
  // building up over the group.
  const int chromaRounding = (VectorX | VectorY) & 1 ? Quantizer_ : 0;
  int pattern = 0;
  for (int b = 0; b < 6; ++b) {
    ForwardDCT(blocks[b]);
    if (QuantiseNonIntra(blocks[b], Quantizer_, b < 4 ? 0 : chromaRounding))
      pattern |= 32 >> b;
  }
  if (pattern == 0) {
    CodeUncodedMacroblock(X, Y, Vector, prediction, Skippable);
    return;
  }
  Stream_.ResetDCPredictors();
  WriteAddressIncrement();
  Stream_.WriteBits(1, 1);  // motion compensated, coded: "1"
  WriteMotionVector(VectorX, VectorY);
  const TMpegCode& patternCode = MpegCodedBlockPatternCodes[static_cast<std::size_t>(pattern)];
  Stream_.WriteBits(patternCode.Bits, patternCode.Length);
  for (int b = 0; b < 6; ++b) {
    if ((pattern & (32 >> b)) == 0) {
      blocks[b].fill(0);
      continue;
    }
    WriteCoefficients(blocks[b], 0);
    DequantiseNonIntra(blocks[b], Quantizer_);
    InverseDCT(blocks[b]);
  }
  for (int b = 0; b < 4; ++b)
    StoreSum(Reconstruction_.Y, X + 8 * (b & 1), Y + 4 * (b & 2),
             prediction.Y.data() + 8 * (b & 1) + 64 * (b & 2), 16, blocks[b]);
  StoreSum(Reconstruction_.Cb, X / 2, Y / 2, prediction.Cb.data(), 8, blocks[4]);
  StoreSum(Reconstruction_.Cr, X / 2, Y / 2, prediction.Cr.data(), 8, blocks[5]);
}

// A macroblock that repeats its prediction. With the zero vector it is skipped (left out of the
// stream; the next coded macroblock's address increment counts it) unless it is the first or the
// last of the slice, which are always coded.
void TMpeg::CodeUncodedMacroblock(int X, int Y, TVector Vector, const TMpegPrediction& Prediction,
                                  bool Skippable) {
  StorePrediction(X, Y, Prediction);
  if (!Skippable || Vector.X != 0 || Vector.Y != 0) {
    CodeMotionCompensatedMacroblock(Vector.X, Vector.Y);
    return;
  }
  // A skipped macroblock resets the predictors as a non-intra one does.
  Stream_.ResetDCPredictors();
  Stream_.ResetMotionPredictor();
  ++SkippedMacroblocks_;
}

// The address increment of the next coded macroblock: one more than the macroblocks skipped
// before it, each escape standing for 33 of them.
void TMpeg::WriteAddressIncrement() {
  int increment = SkippedMacroblocks_ + 1;
  SkippedMacroblocks_ = 0;
  for (; increment > 33; increment -= 33)
    Stream_.WriteBits(MacroblockEscape.Bits, MacroblockEscape.Length);
  const TMpegCode& code = MpegAddressIncrementCodes[static_cast<std::size_t>(increment)];
  Stream_.WriteBits(code.Bits, code.Length);
}

void TMpeg::StorePrediction(int X, int Y, const TMpegPrediction& Prediction) {
  const auto store = [](TImageBW& Plane, int Left, int Top, const std::uint8_t* Samples, int Size) {
    for (int r = 0; r < Size; ++r)
      std::copy(Samples + r * Size, Samples + (r + 1) * Size, Plane.Row(Top + r) + Left);
  };
  store(Reconstruction_.Y, X, Y, Prediction.Y.data(), 16);
  store(Reconstruction_.Cb, X / 2, Y / 2, Prediction.Cb.data(), 8);
  store(Reconstruction_.Cr, X / 2, Y / 2, Prediction.Cr.data(), 8);
}

// Σ (sample − mean)² of the source macroblock's luminance and chroma: what an intra macroblock's
// bits grow with, as a residual's grow with the prediction error.
std::int64_t TMpeg::SpreadAroundMean(int X, int Y) const {
  const auto spread = [](const TImageBW& Plane, int Left, int Top, int Size) {
    std::int64_t sum = 0, squares = 0;
    for (int r = 0; r < Size; ++r)
      for (int c = 0; c < Size; ++c) {
        const int sample = Plane.Row(Top + r)[Left + c];
        sum += sample;
        squares += sample * sample;
      }
    return squares - sum * sum / (Size * Size);
  };
  return spread(Current_.Y, X, Y, 16) + spread(Current_.Cb, X / 2, Y / 2, 8) +
         spread(Current_.Cr, X / 2, Y / 2, 8);
}

// Whether a vector takes the macroblock's whole prediction from inside the picture: its
// luminance block and the chroma samples it averages. The zero vector always may, so that a
// macroblock over the picture's edge can still repeat the reference, whose visible samples then
// predict the visible ones.
bool TMpeg::VectorInsidePicture(int X, int Y, int Dx, int Dy) const {
  if (Dx == 0 && Dy == 0)
    return true;
  const int px = X + Dx, py = Y + Dy;
  if (px < 0 || py < 0 || px + 15 >= Width_ || py + 15 >= Height_)
    return false;
  const int chromaRight = X / 2 + (Dx >> 1) + 7 + (Dx & 1);
  const int chromaBottom = Y / 2 + (Dy >> 1) + 7 + (Dy & 1);
  return chromaRight < Current_.Cb.Width() && chromaBottom < Current_.Cb.Height();
}

// The vector of least cost over the reference's luminance: the sum of squared differences plus
// 16 per sample of vector length; of equal costs the first in scan order (rows of dy, then dx)
// wins. First a full search of ±4 samples, Vector coming in as a hint (the previous macroblock's
// vector) tried first, so that most other offsets can be abandoned part-way. When even the best
// of those stays outside the motion tolerance (faster motion), the search goes on up to ±15: the
// vectors of the macroblock above and of this macroblock in the last predicted picture, a grid
// of every fourth vector, then steps of two and of one sample from the best while they lower
// the cost.
void TMpeg::FindMotionVector(int X, int Y, TVector& Vector, const TVector* Above,
                             TVector Earlier) const {
  const TImageBW& current = Current_.Y;
  const TImageBW& reference = Reference_.Y;
  struct {
    std::int64_t Cost = OutsideCost;
    int Index = -1;  // position in scan order
    TVector Vector;
  } best;
  const auto consider = [&](TVector Candidate) {
    const int dx = Candidate.X, dy = Candidate.Y;
    // The vector's length alone rules out most candidates once a good one is found: it is
    // checked first.
    const std::int64_t length = 16 * (std::abs(dx) + std::abs(dy));
    if (length > best.Cost || std::abs(dx) > MaxVector || std::abs(dy) > MaxVector ||
        !VectorInsidePicture(X, Y, dx, dy))
      return;
    const int px = X + dx, py = Y + dy;
    const int index = (dy + MaxVector) * (2 * MaxVector + 1) + dx + MaxVector;
    // A partial sum beyond the best cost already loses: the search stops summing there.
    const std::int64_t cost =
        length + MacroblockSquaredError(
                     current.Row(Y) + X, reference.Row(py) + px, current.PaddedWidth(),
                     static_cast<int>(std::min<std::int64_t>(best.Cost - length, OutsideCost)));
    if (cost > best.Cost || (cost == best.Cost && index >= best.Index))
      return;
    best = {cost, index, Candidate};
  };
  consider(Vector);
  for (int dy = -SearchRange; dy <= SearchRange; ++dy) {
    // Vectors longer than the best cost so far cannot win: only the shorter ones of a row are
    // tried (the cost only falls during the row, so this skips no vector that could win).
    const std::int64_t reach =
        std::min<std::int64_t>(SearchRange, (best.Cost - 16 * std::abs(dy)) / 16);
    for (int dx = static_cast<int>(-reach); dx <= reach; ++dx)
      consider({dx, dy});
  }
  if (best.Cost > MotionTolerance_) {
    if (Above)
      consider(*Above);
    consider(Earlier);
    for (int dy = -3 * CoarseStep; dy <= 3 * CoarseStep; dy += CoarseStep)
      for (int dx = -3 * CoarseStep; dx <= 3 * CoarseStep; dx += CoarseStep)
        consider({dx, dy});
    for (const int step : {2, 1})
      for (int from = -1; from != best.Index;) {
        from = best.Index;
        const TVector centre = best.Vector;
        for (int dy = -step; dy <= step; dy += step)
          for (int dx = -step; dx <= step; dx += step)
            consider({centre.X + dx, centre.Y + dy});
      }
  }
  Vector = best.Vector;
}

}  // namespace sq
