#pragma once
// A running 64-bit fingerprint of values, for noticing that something changed between frames.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace sq {

class TFingerprint {
public:
  void Word(std::uint64_t Word) {
    hash_ = (hash_ ^ (Word + 0x9E3779B97F4A7C15ull + (hash_ << 6) + (hash_ >> 2))) *
            0xFF51AFD7ED558CCDull;
    hash_ ^= hash_ >> 31;
  }
  void Bytes(const void* Data, std::size_t Size) {
    const auto* bytes = static_cast<const unsigned char*>(Data);
    std::size_t i = 0;
    for (; i + 8 <= Size; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      Word(word);
    }
    std::uint64_t tail = Size;
    if (Size > i)  // an empty range may come with a null pointer, which memcpy must not get
      std::memcpy(&tail, bytes + i, Size - i);
    Word(tail);
  }
  void Number(double Value) { Bytes(&Value, sizeof Value); }
  void Text(std::string_view Text) { Bytes(Text.data(), Text.size()); }
  void Pointer(const void* Pointer) { Word(reinterpret_cast<std::uintptr_t>(Pointer)); }
  std::uint64_t Value() const { return hash_; }

private:
  std::uint64_t hash_ = 0x84222325CBF29CE4ull;
};

}  // namespace sq
