#pragma once
// A running 64-bit fingerprint of values, for noticing that something changed between frames.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace sq {

class TFingerprint {
public:
  void Word(std::uint64_t word) {
    hash_ = (hash_ ^ (word + 0x9E3779B97F4A7C15ull + (hash_ << 6) + (hash_ >> 2))) *
            0xFF51AFD7ED558CCDull;
    hash_ ^= hash_ >> 31;
  }
  void Bytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      Word(word);
    }
    std::uint64_t tail = size;
    if (size > i)  // an empty range may come with a null pointer, which memcpy must not get
      std::memcpy(&tail, bytes + i, size - i);
    Word(tail);
  }
  void Number(double value) { Bytes(&value, sizeof value); }
  void Text(std::string_view text) { Bytes(text.data(), text.size()); }
  void Pointer(const void* pointer) { Word(reinterpret_cast<std::uintptr_t>(pointer)); }
  std::uint64_t Value() const { return hash_; }

private:
  std::uint64_t hash_ = 0x84222325CBF29CE4ull;
};

}  // namespace sq
