/*
 * Decodes one TIFF directory into plain fields and strip tables. The constructor runs Parse, which
 * loads the raw entries, picks out the known tags and then derives the values that depend on
 * several of them. The raw entries are held only while Parse runs, whereas the colour map is read
 * from the caller's buffer at each lookup.
 */
#include "products/ifd_module.h"

#include <algorithm>

namespace sq {

namespace {
constexpr std::uint16_t TypeByte = 1;
constexpr std::uint16_t TypeShort = 3;
}  // namespace

TIFD::TIFD(std::span<const std::uint8_t> FileBuffer, std::uint32_t Offset) : File_(FileBuffer) {
  Parse(Offset);
}

std::uint32_t TIFD::Word(std::size_t At) const {
  // Testing At against the size first keeps the unsigned subtraction from wrapping.
  if (At > File_.size() || File_.size() - At < 4)
    return 0;
  return std::uint32_t(File_[At]) | std::uint32_t(File_[At + 1]) << 8 |
         std::uint32_t(File_[At + 2]) << 16 | std::uint32_t(File_[At + 3]) << 24;
}

std::uint16_t TIFD::Half(std::size_t At) const {
  if (At > File_.size() || File_.size() - At < 2)
    return 0;
  return std::uint16_t(File_[At] | File_[At + 1] << 8);
}

std::size_t TIFD::FindEntry(std::uint16_t Tag) const {
  const auto found = std::find_if(Entries_.begin(), Entries_.end(),
                                  [Tag](const TEntry& E) { return E.Tag == Tag; });
  return std::size_t(found - Entries_.begin());
}

std::uint32_t TIFD::EntryValue(std::size_t Index) const {
  if (Index >= Entries_.size())
    return 0;
  const TEntry& entry = Entries_[Index];
  // For three SHORT samples of 8 bits the word at the offset is 0x00080008, and the mask below
  // leaves the first sample, 8.
  const std::uint32_t value = entry.Count > 1 ? Word(entry.ValueOrOffset) : entry.ValueOrOffset;
  if (entry.Type == TypeByte)
    return value & 0xFF;
  if (entry.Type == TypeShort)
    return value & 0xFFFF;
  return value;
}

std::uint8_t TIFD::ColorMapValue(std::size_t Index, int Channel) const {
  if (Index >= ColorMapEntries_)
    return 0;
  // With 256 entries, green of index 5 lies (256 + 5) * 2 = 522 bytes into the map.
  const std::uint16_t v =
      Half(ColorMapOffset_ + (std::size_t(Channel) * ColorMapEntries_ + Index) * 2);
  return ColorMapIs8Bit_ ? std::uint8_t(v) : std::uint8_t(v >> 8);
}

// A strip table of Count values stored as SHORT or LONG; a single value sits in the entry.
std::vector<std::uint32_t> TIFD::ReadTable(const TEntry& Entry) const {
  if (Entry.Count < 2)
    return {Entry.ValueOrOffset};
  const std::size_t size = Entry.Type == TypeShort ? 2 : 4;
  const std::size_t available =
      Entry.ValueOrOffset < File_.size() ? (File_.size() - Entry.ValueOrOffset) / size : 0;
  // The length is cut to what the buffer can hold, so a corrupt count cannot demand a huge
  // allocation.
  std::vector<std::uint32_t> table(std::min<std::size_t>(Entry.Count, available));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::size_t at = Entry.ValueOrOffset + i * size;
    table[i] = size == 2 ? Half(at) : Word(at);
  }
  return table;
}

void TIFD::Parse(std::uint32_t Offset) {
  const std::uint16_t count = Half(Offset);
  const std::size_t available =
      std::size_t(Offset) + 2 <= File_.size() ? (File_.size() - Offset - 2) / 12 : 0;
  // Each entry takes 12 bytes after the 2-byte count; entries that would run past the buffer are
  // left out.
  Entries_.resize(std::min<std::size_t>(count, available));
  for (std::size_t i = 0; i < Entries_.size(); ++i) {
    const std::size_t at = Offset + 2 + i * 12;
    Entries_[i] = {Half(at), Half(at + 2), Word(at + 4), Word(at + 8)};
  }
  // The strip entries are only noted here and read after the loop, so their order in the directory
  // does not matter. The pointers hold because Entries_ keeps its size until the end of Parse.
  const TEntry* offsets = nullptr;
  const TEntry* counts = nullptr;
  for (std::size_t i = 0; i < Entries_.size(); ++i) {
    const TEntry& entry = Entries_[i];
    switch (entry.Tag) {
      case 256: ImageWidth = EntryValue(i); break;
      case 257: ImageLength = EntryValue(i); break;
      case 258: BitsPerSample = EntryValue(i); break;
      case 259: Compression = EntryValue(i); break;
      case 262: Photometric = EntryValue(i); break;
      case 266: FillOrder = EntryValue(i); break;
      case 273: offsets = &entry; break;
      case 274: Orientation = EntryValue(i); break;
      case 277: SamplesPerPixel = EntryValue(i); break;
      case 278: RowsPerStrip = EntryValue(i); break;
      case 279: counts = &entry; break;
      case 284: PlanarConfiguration = EntryValue(i); break;
      case 317: Predictor = EntryValue(i) == 2; break;
      case 320:
        HasColorMap = true;
        ColorMapOffset_ = entry.ValueOrOffset;
        // No depth this reader draws names more than 65536 colours.
        ColorMapEntries_ = std::min<std::size_t>(entry.Count / 3, 65536);
        break;
      default: break;
    }
  }
  // The link follows the stated number of entries, not the number kept; when that count overruns
  // the buffer, so does this position, and the link reads as 0.
  NextIFD = Word(Offset + 2 + std::size_t(count) * 12);
  if (Orientation == 0)
    Orientation = 1;
  if (FillOrder == 0)
    FillOrder = 1;
  BitsPerPixel = SamplesPerPixel * BitsPerSample;
  if (offsets) {
    StripOffsetTable = ReadTable(*offsets);
    StripByteCountTable = counts ? ReadTable(*counts) : std::vector<std::uint32_t>{};
    // Both tables get the same length, so one strip index serves both; a missing byte count reads
    // as 0.
    StripByteCountTable.resize(StripOffsetTable.size(), 0);
    StripCount = std::uint32_t(StripOffsetTable.size());
    StripOffsets = StripOffsetTable.front();
    StripByteCounts = StripByteCountTable.front();
  }
  // The bits of one sample row that spill into a last partial byte: 13 pixels of 1 bit leave 5.
  RowBitRemainder = (ImageWidth * BitsPerSample) & 7;
  if (HasColorMap) {
    // A single value of 256 or more marks the whole map as 16-bit, and ColorMapValue then takes
    // the high byte.
    ColorMapIs8Bit_ = true;
    for (std::size_t i = 0; i < 3 * ColorMapEntries_; ++i)
      ColorMapIs8Bit_ = ColorMapIs8Bit_ && Half(ColorMapOffset_ + i * 2) < 256;
  }
  Entries_.clear();
}

}  // namespace sq
