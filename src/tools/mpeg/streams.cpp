/*
 * Packs bit fields into bytes and passes them through a fixed buffer to a bound output stream.
 * WriteBits gathers bits in an accumulator, PutByte moves whole bytes into the buffer, and
 * WriteBuffer empties it and counts what went out. That count feeds BitsWritten and tells Rewrite
 * which bytes it may replace. Bind has to come before the first buffer write, as WriteBuffer
 * throws without an output.
 */
#include "tools/mpeg/streams.h"

namespace sq {

void TMpegStream::Bind(std::ostream& Output) {
  Output_ = &Output;
  Origin_ = Output.tellp();
  FlushedBytes_ = 0;
  Discard();
}

// A whole byte into the buffer; a full buffer goes to the output first.
void TMpegStream::PutByte(std::uint8_t Byte) {
  if (ByteIndex_ == BufferSize) {
    WriteBuffer(BufferSize);
    ByteIndex_ = 0;
  }
  Buffer_[static_cast<std::size_t>(ByteIndex_++)] = Byte;
}

void TMpegStream::WriteBits(std::uint32_t Value, int Count) {
  // At most 7 pending bits and 32 new ones: they fit the 64-bit accumulator.
  Pending_ =
      Pending_ << Count | (Value & static_cast<std::uint32_t>((std::uint64_t{1} << Count) - 1));
  PendingBits_ += Count;
  while (PendingBits_ >= 8) {
    PendingBits_ -= 8;
    // Bits already written stay above the pending ones in the accumulator; the cast drops them, so
    // they need no clearing.
    PutByte(static_cast<std::uint8_t>(Pending_ >> PendingBits_));
  }
}

void TMpegStream::Align() {
  if (PendingBits_ != 0)
    WriteBits(0, 8 - PendingBits_);
}

void TMpegStream::Flush() {
  Align();
  if (ByteIndex_ == 0)
    return;
  WriteBuffer(static_cast<std::size_t>(ByteIndex_));
  Discard();
}

void TMpegStream::Discard() {
  ByteIndex_ = 0;
  Pending_ = 0;
  PendingBits_ = 0;
}

std::uint64_t TMpegStream::BitsWritten() const {
  // With 4096 bytes flushed, 10 in the buffer and 3 bits pending this gives 4106 * 8 + 3 = 32851.
  return (FlushedBytes_ + static_cast<std::uint64_t>(ByteIndex_)) * 8 +
         static_cast<std::uint64_t>(PendingBits_);
}

bool TMpegStream::Rewrite(std::uint64_t ByteOffset, const std::uint8_t* Bytes, std::size_t Count) {
  if (!Output_ || Origin_ == std::streampos(-1) || ByteOffset + Count > FlushedBytes_)
    return false;
  const std::streampos end = Output_->tellp();
  if (end == std::streampos(-1) ||
      !Output_->seekp(Origin_ + static_cast<std::streamoff>(ByteOffset))) {
    // A failed seek leaves the stream in an error state, which would make the next WriteBuffer
    // throw.
    Output_->clear();
    return false;
  }
  Output_->write(reinterpret_cast<const char*>(Bytes), static_cast<std::streamsize>(Count));
  Output_->seekp(end);
  if (!*Output_)
    throw EMpegError("Reelwright: writing the video stream failed");
  return true;
}

void TMpegStream::WriteBuffer(std::size_t Count) {
  if (!Output_)
    throw EMpegError("Reelwright not initialized");
  Output_->write(reinterpret_cast<const char*>(Buffer_.data()),
                 static_cast<std::streamsize>(Count));
  if (!*Output_)
    throw EMpegError("Reelwright: writing the video stream failed");
  FlushedBytes_ += Count;
}

}  // namespace sq
