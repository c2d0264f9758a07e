#include "tools/mpeg/streams.h"

#include <bit>

namespace sq {

void TMpegStream::Bind(std::ostream& Output) {
  Output_ = &Output;
  Discard();
}

void TMpegStream::NextByte() {
  Mask_ = 128;
  if (ByteIndex_ < BufferSize - 1) {
    ++ByteIndex_;
    return;
  }
  WriteBuffer(BufferSize);
  Discard();
}

void TMpegStream::WriteBits(std::uint32_t Value, int Count) {
  while (Count > 0) {
    if (Mask_ == 0)
      NextByte();
    const int free = std::bit_width(Mask_);  // bits still open in the current byte
    const int take = Count < free ? Count : free;
    const std::uint32_t bits = (Value >> (Count - take)) & ((1u << take) - 1);
    Buffer_[ByteIndex_] |= static_cast<std::uint8_t>(bits << (free - take));
    Mask_ >>= take;
    Count -= take;
  }
}

void TMpegStream::Align() {
  // A fresh byte (mask 128) or a full one (mask 0) is already on the boundary.
  while (Mask_ != 128 && Mask_ != 0)
    WriteBits(0, 1);
}

void TMpegStream::Flush() {
  if (ByteIndex_ == 0 && Mask_ == 128)
    return;
  WriteBuffer(static_cast<std::size_t>(ByteIndex_) + 1);
  Discard();
}

void TMpegStream::Discard() {
  Buffer_.fill(0);
  ByteIndex_ = 0;
  Mask_ = 128;
}

void TMpegStream::WriteBuffer(std::size_t Count) {
  if (!Output_)
    throw EMpegError("Reelwright not initialized");
  Output_->write(reinterpret_cast<const char*>(Buffer_.data()),
                 static_cast<std::streamsize>(Count));
  if (!*Output_)
    throw EMpegError("Reelwright: writing the video stream failed");
}

}  // namespace sq
