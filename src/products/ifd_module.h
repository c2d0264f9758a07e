#pragma once
// The first image file directory of a little-endian TIFF file held in memory: image size,
// sample layout, compression, strips and colour map. Every position read is checked against
// the buffer; a directory that points outside it reads as zero.

#include <cstdint>
#include <span>
#include <vector>

namespace sq {

class TIFD {
public:
  struct TEntry {
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    std::uint32_t ValueOrOffset = 0;
  };

  // Parses the directory at Offset of FileBuffer, which must outlive the directory.
  TIFD(std::span<const std::uint8_t> FileBuffer, std::uint32_t Offset);

  // The index of the entry with Tag, or the entry count when there is none.
  std::size_t FindEntry(std::uint16_t Tag) const;
  // The entry's value: with a count above 1 the word at its offset; BYTE values keep 8 bits,
  // SHORT values 16.
  std::uint32_t EntryValue(std::size_t Index) const;
  // Channel (0 red, 1 green, 2 blue) of palette index Index as an 8-bit value: the colour map's
  // 16-bit values scaled down, or taken as they are when the whole map holds 8-bit values. The
  // map holds all red values, then all green, then all blue, one per index the image's depth can
  // name (2, 16 or 256); an index beyond the map reads as 0.
  std::uint8_t ColorMapValue(std::size_t Index, int Channel) const;

  std::uint32_t ImageWidth = 0;
  std::uint32_t ImageLength = 0;
  std::uint32_t BitsPerSample = 0;
  std::uint32_t Compression = 0;
  std::uint32_t Photometric = 0;
  std::uint32_t FillOrder = 1;
  std::uint32_t StripOffsets = 0;  // the first strip's offset
  std::uint32_t Orientation = 1;
  std::uint32_t SamplesPerPixel = 1;
  std::uint32_t RowsPerStrip = 0;
  std::uint32_t StripByteCounts = 0;  // the first strip's byte count
  std::uint32_t PlanarConfiguration = 1;
  bool Predictor = false;  // horizontal differencing
  bool HasColorMap = false;
  std::uint32_t BitsPerPixel = 0;
  std::uint32_t StripCount = 0;
  std::vector<std::uint32_t> StripOffsetTable;
  std::vector<std::uint32_t> StripByteCountTable;
  std::uint32_t NextIFD = 0;
  std::uint32_t RowBitRemainder = 0;

private:
  std::uint32_t Word(std::size_t At) const;
  std::uint16_t Half(std::size_t At) const;
  std::vector<std::uint32_t> ReadTable(const TEntry& Entry) const;
  void Parse(std::uint32_t Offset);

  std::span<const std::uint8_t> File_;
  std::vector<TEntry> Entries_;
  std::uint32_t ColorMapOffset_ = 0;
  std::size_t ColorMapEntries_ = 0;  // values per channel
  bool ColorMapIs8Bit_ = false;
};

}  // namespace sq
