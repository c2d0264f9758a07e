#pragma once
// The bit writer of an MPEG-1 video stream and the coding state that travels with it.

#include <array>
#include <cstdint>
#include <ostream>
#include <stdexcept>

namespace sq {

// Every failure of the MPEG-1 encoder; the texts begin with the encoder's name "Reelwright".
class EMpegError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The three sample planes, in the order the DC predictors are kept.
enum class TMpegComponent { Luminance = 0, Cr = 1, Cb = 2 };

// Writes bits most significant first into a 4,096-byte buffer that goes to the output stream
// whenever it is full, and keeps the predictors of the picture being coded.
class TMpegStream {
public:
  static constexpr int BufferSize = 4096;

  // Clears the buffer and starts writing to Output (not owned).
  void Bind(std::ostream& Output);
  // Writes the Count low bits of Value, highest first (Count 0 … 32).
  void WriteBits(std::uint32_t Value, int Count);
  // Writes 0 bits up to the next byte boundary.
  void Align();
  // Hands the bytes written since the last flush to the output stream; throws EMpegError when
  // the stream fails.
  void Flush();
  // Drops the bytes written since the last flush.
  void Discard();
  // Bits written since Bind, flushed or not.
  std::uint64_t BitsWritten() const;
  // Replaces Count bytes at ByteOffset from where Bind found the output, once they have been
  // flushed, and returns to the end; false, with nothing changed, when the output cannot seek
  // (a pipe, a socket).
  bool Rewrite(std::uint64_t ByteOffset, const std::uint8_t* Bytes, std::size_t Count);

  void ResetDCPredictors() { DCPredictors.fill(128); }
  void ResetMotionPredictor() { MotionPredictorX = MotionPredictorY = 0; }
  int& DCPredictor(TMpegComponent Component) { return DCPredictors[static_cast<int>(Component)]; }

  int TemporalReference = 0;
  std::array<int, 3> DCPredictors{128, 128, 128};
  int MotionPredictorX = 0;
  int MotionPredictorY = 0;

private:
  void PutByte(std::uint8_t Byte);
  void WriteBuffer(std::size_t Count);

  std::array<std::uint8_t, BufferSize> Buffer_{};
  int ByteIndex_ = 0;          // whole bytes in the buffer
  std::uint64_t Pending_ = 0;  // bits not yet making a whole byte, the last in the lowest bit
  int PendingBits_ = 0;        // 0 … 7
  std::ostream* Output_ = nullptr;
  std::streampos Origin_ = -1;  // the output's position at Bind; -1 when it cannot seek
  std::uint64_t FlushedBytes_ = 0;
};

}  // namespace sq
