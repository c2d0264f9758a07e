#pragma once
// The LZW decoder of TIFF strips: codes of 9 to 12 bits, most significant bit first, Clear 256,
// End of information 257, the code width growing one code early as TIFF writers do.

#include <array>
#include <cstdint>
#include <span>

namespace sq {

class TLZW {
public:
  // Decodes one strip into Output. Stops at End of information, at a code that is not yet
  // possible (a corrupt strip), when the strip runs out or once Output is full (the rest of the
  // string that filled it is dropped).
  // Gives the number of bytes written.
  std::size_t Decode(std::span<const std::uint8_t> Strip, std::span<std::uint8_t> Output);

private:
  struct TEntry {
    std::uint16_t Prefix = NoPrefix;
    std::uint8_t Last = 0;
    std::uint8_t First = 0;
    std::uint16_t Length = 0;
  };
  static constexpr std::uint16_t ClearCode = 256;
  static constexpr std::uint16_t EndCode = 257;
  static constexpr std::uint16_t NoPrefix = 256;
  static constexpr int TableSize = 4096;

  void Initialize();
  int ReadCode();
  void WriteString(std::uint16_t Code);
  void AddEntry(std::uint16_t Prefix, std::uint8_t Last);

  std::array<TEntry, TableSize> Table_;
  std::span<const std::uint8_t> Input_;
  std::size_t BitPosition_ = 0;
  int Width_ = 9;
  int LastAssigned_ = 257;
  std::span<std::uint8_t> Output_;
  std::size_t Written_ = 0;
};

}  // namespace sq
