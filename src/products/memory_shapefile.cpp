/*
 * Lets shapelib read a shapefile from bytes in memory by replacing its file hooks. The constructor
 * encodes the address of the TShapefileBytes in a base name, shapelib adds an extension, and the
 * open hook turns that name back into a view of one part. Every opened part then has its own
 * TMemoryFile, which the read, seek and tell hooks share through the SAFile handle until the close
 * hook deletes it.
 */
#include "products/memory_shapefile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace sq {

namespace {

// shapelib's file hooks carry no context: it opens "<base>.shp", "<base>.shx" and "<base>.dbf"
// by name. The base name therefore holds the address of the TShapefileBytes being read, and the
// extension picks the part.
constexpr std::string_view BasePrefix = "memory-";

std::string BaseName(const TShapefileBytes& Bytes) {
  return std::string(BasePrefix) + std::to_string(reinterpret_cast<std::uintptr_t>(&Bytes));
}

// One open part: a view of bytes owned elsewhere and its own read position, counted in bytes from
// the start.
struct TMemoryFile {
  std::string_view Bytes;
  SAOffset Position = 0;
};

TMemoryFile* FileOf(SAFile File) { return reinterpret_cast<TMemoryFile*>(File); }

// The part named Name, or an empty view when Name is none of ours.
std::string_view PartNamed(std::string_view Name) {
  // The four extra characters are the extension; without them the lengths computed below would
  // wrap round.
  if (!Name.starts_with(BasePrefix) || Name.size() < BasePrefix.size() + 4)
    return {};
  const std::string_view address =
      Name.substr(BasePrefix.size(), Name.size() - BasePrefix.size() - 4);
  std::uintptr_t value = 0;
  const auto [end, error] = std::from_chars(address.data(), address.data() + address.size(), value);
  // The digits must fill the whole gap between prefix and extension, so "memory-12x.shp" is turned
  // away before its number is used as an address.
  if (error != std::errc() || end != address.data() + address.size())
    return {};
  const auto* bytes = reinterpret_cast<const TShapefileBytes*>(value);
  const std::string_view extension = Name.substr(Name.size() - 4);
  return extension == ".shp"   ? bytes->Shapes
         : extension == ".shx" ? bytes->Index
         : extension == ".dbf" ? bytes->Table
                               : std::string_view();
}

// An empty part is reported as a file that cannot be opened. Modes that could write, such as
// "r+b", are refused too.
SAFile OpenPart(const char* Name, const char* Access) {
  const std::string_view part = PartNamed(Name);
  if (part.empty() || std::strchr(Access, 'r') == nullptr || std::strchr(Access, '+') != nullptr)
    return nullptr;
  // The handle owns this object until ClosePart deletes it.
  return reinterpret_cast<SAFile>(new TMemoryFile{part});
}

SAOffset ReadPart(void* Buffer, SAOffset Size, SAOffset Count, SAFile File) {
  TMemoryFile& file = *FileOf(File);
  if (Size == 0 || file.Position >= file.Bytes.size())
    return 0;
  // Counts whole items, as fread does: with 250 bytes left, Size 100 and Count 3 give 2 items and
  // move the position by 200. Dividing the rest by Size avoids multiplying Size by an unchecked
  // Count.
  const SAOffset whole = std::min<SAOffset>(Count, (file.Bytes.size() - file.Position) / Size);
  std::memcpy(Buffer, file.Bytes.data() + file.Position, whole * Size);
  file.Position += whole * Size;
  return whole;
}

SAOffset WritePart(void*, SAOffset, SAOffset, SAFile) { return 0; }

SAOffset SeekPart(SAFile File, SAOffset Offset, int Whence) {
  TMemoryFile& file = *FileOf(File);
  // A negative offset arrives wrapped round; unsigned addition undoes that.
  const SAOffset origin = Whence == SEEK_CUR   ? file.Position
                          : Whence == SEEK_END ? SAOffset(file.Bytes.size())
                                               : 0;
  // The position may land past the end; ReadPart then returns 0.
  file.Position = origin + Offset;
  return 0;
}

SAOffset TellPart(SAFile File) { return FileOf(File)->Position; }

int FlushPart(SAFile) { return 0; }

int ClosePart(SAFile File) {
  delete FileOf(File);
  return 0;
}

int RemovePart(const char*) { return -1; }

SAHooks MemoryHooks() {
  SAHooks hooks;
  // Fills the hooks that are not replaced below, so it has to come first.
  SASetupDefaultHooks(&hooks);
  hooks.FOpen = OpenPart;
  hooks.FRead = ReadPart;
  hooks.FWrite = WritePart;
  hooks.FSeek = SeekPart;
  hooks.FTell = TellPart;
  hooks.FFlush = FlushPart;
  hooks.FClose = ClosePart;
  hooks.Remove = RemovePart;
  return hooks;
}

}  // namespace

TMemoryShapefile::TMemoryShapefile(const TShapefileBytes& Bytes) {
  SAHooks hooks = MemoryHooks();
  const std::string base = BaseName(Bytes);
  shapes_ = SHPOpenLL(base.c_str(), "rb", &hooks);
  table_ = DBFOpenLL(base.c_str(), "rb", &hooks);
}

TMemoryShapefile::~TMemoryShapefile() {
  if (shapes_)
    SHPClose(shapes_);
  if (table_)
    DBFClose(table_);
}

}  // namespace sq
