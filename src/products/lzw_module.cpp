#include "products/lzw_module.h"

namespace sq {

void TLZW::Initialize() {
  for (int code = 0; code < TableSize; ++code)
    Table_[std::size_t(code)] =
        code < 256 ? TEntry{NoPrefix, std::uint8_t(code), std::uint8_t(code), 1} : TEntry{};
  LastAssigned_ = EndCode;
  Width_ = 9;
}

int TLZW::ReadCode() {
  if (BitPosition_ + std::size_t(Width_) > Input_.size() * 8)
    return -1;
  int code = 0;
  for (int i = 0; i < Width_; ++i, ++BitPosition_) {
    const std::uint8_t byte = Input_[BitPosition_ / 8];
    code = (code << 1) | ((byte >> (7 - BitPosition_ % 8)) & 1);
  }
  return code;
}

// Writes the string of Code, walking its prefixes from the last byte back to the first.
void TLZW::WriteString(std::uint16_t Code) {
  const std::size_t length = Table_[Code].Length;
  const std::size_t start = Written_;
  Written_ += length;
  std::size_t at = start + length;
  for (std::uint16_t code = Code; code != NoPrefix; code = Table_[code].Prefix) {
    --at;
    if (at < Output_.size())
      Output_[at] = Table_[code].Last;
  }
}

void TLZW::AddEntry(std::uint16_t Prefix, std::uint8_t Last) {
  if (LastAssigned_ + 1 >= TableSize)
    return;
  const int code = ++LastAssigned_;
  const TEntry& prefix = Table_[Prefix];
  Table_[std::size_t(code)] = {Prefix, Last, prefix.First, std::uint16_t(prefix.Length + 1)};
  if (code == 510 || code == 1022 || code == 2046)
    ++Width_;
  else if (code == 4093)
    Width_ = 9;
}

std::size_t TLZW::Decode(std::span<const std::uint8_t> Strip, std::span<std::uint8_t> Output) {
  Input_ = Strip;
  Output_ = Output;
  BitPosition_ = 0;
  Written_ = 0;
  Initialize();
  int previous = NoPrefix;
  // Output beyond the buffer is dropped, so decoding stops once the buffer is full.
  for (int code = ReadCode(); code >= 0 && code != EndCode && Written_ < Output.size();
       code = ReadCode()) {
    if (code == ClearCode) {
      Initialize();
      previous = NoPrefix;
      continue;
    }
    if (code > LastAssigned_ + 1 || (previous == NoPrefix && code > EndCode))
      break;
    if (code == LastAssigned_ + 1) {
      // Not yet in the table: the previous string followed by its own first byte.
      AddEntry(std::uint16_t(previous), Table_[std::size_t(previous)].First);
      WriteString(std::uint16_t(code));
    } else {
      WriteString(std::uint16_t(code));
      if (previous != NoPrefix)
        AddEntry(std::uint16_t(previous), Table_[std::size_t(code)].First);
    }
    previous = code;
  }
  return std::min(Written_, Output.size());
}

}  // namespace sq
