/*
 * Reads whole files, file heads and mappings after a shared size check, and moves typed values in
 * and out of byte records. ReadUpTo serves both the whole-file and the head reader, while
 * MapWholeFile measures the file again on its open descriptor. In the records, every access goes
 * through a Field method that checks the range before a byte is touched, so the typed methods need
 * no checks of their own.
 */
#include "foundations/record_files.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sq {

namespace fs = std::filesystem;

namespace {

// Takes its reason from errno, so call it directly after the step that failed, before another call
// can change it.
[[noreturn]] void RaiseFileError(const std::string& What, const fs::path& FileName) {
  throw EInOutError(What + " " + FileName.string() + ": " + std::strerror(errno));
}

// The file's size, or nothing when it does not exist; raises EInOutError as ReadWholeFile does
// when it cannot be read or, with WholeOnly, is larger than Count.
std::optional<std::uintmax_t> SizeToRead(const fs::path& FileName, std::uintmax_t Count,
                                         bool WholeOnly) {
  std::error_code error;
  if (!fs::exists(FileName, error))
    return std::nullopt;
  const std::uintmax_t size = fs::file_size(FileName, error);
  if (error)
    throw EInOutError("cannot read " + FileName.string() + ": " + error.message());
  if (WholeOnly && size > Count)
    throw EInOutError(FileName.string() + " is too large");
  return size;
}

std::optional<std::string> ReadUpTo(const fs::path& FileName, std::uintmax_t Count,
                                    bool WholeOnly) {
  const std::optional<std::uintmax_t> size = SizeToRead(FileName, Count, WholeOnly);
  if (!size)
    return std::nullopt;
  std::ifstream in(FileName, std::ios::binary);
  if (!in)
    RaiseFileError("cannot open", FileName);
  // The smaller of file size and limit: with Count 4 a 10-byte file gives 4 bytes, with Count 100
  // it gives 10.
  std::string bytes(std::size_t(std::min(*size, Count)), '\0');
  in.read(bytes.data(), std::streamsize(bytes.size()));
  // The file may have shrunk since it was measured; this cuts off the zero bytes that were never
  // filled. Such a short read sets eofbit and failbit but not badbit, so it is no error below.
  bytes.resize(std::size_t(in.gcount()));
  if (in.bad())
    RaiseFileError("cannot read", FileName);
  return bytes;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const fs::path& FileName, std::uintmax_t MaxBytes) {
  return ReadUpTo(FileName, MaxBytes, true);
}

// The exchange leaves Other with an empty view, so its destructor unmaps nothing and the pages
// keep a single owner.
TMappedFile::TMappedFile(TMappedFile&& Other) noexcept : bytes_(std::exchange(Other.bytes_, {})) {}

TMappedFile& TMappedFile::operator=(TMappedFile&& Other) noexcept {
  // A self-move must not reach Unmap, which would drop the pages being kept.
  if (this != &Other) {
    Unmap();
    bytes_ = std::exchange(Other.bytes_, {});
  }
  return *this;
}

TMappedFile::~TMappedFile() { Unmap(); }

void TMappedFile::Unmap() {
  // An empty view means there is no mapping, as after a move or for an empty file.
  if (!bytes_.empty())
    munmap(const_cast<char*>(bytes_.data()), bytes_.size());
  bytes_ = {};
}

std::optional<TMappedFile> MapWholeFile(const fs::path& FileName, std::uintmax_t MaxBytes) {
  // Settles a missing file and the early errors only; the size to map comes from fstat below,
  // because the file can change before it is opened.
  if (!SizeToRead(FileName, MaxBytes, true))
    return std::nullopt;
  const int descriptor = open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    RaiseFileError("cannot open", FileName);
  // The mapping keeps the file's pages; the descriptor is not needed beyond this function.
  struct Closer {
    int Descriptor;
    // Runs on the throws below as well as on the returns.
    ~Closer() { close(Descriptor); }
  } closer{descriptor};
  struct stat status {};
  if (fstat(descriptor, &status) != 0)
    RaiseFileError("cannot read", FileName);
  const auto size = std::uintmax_t(status.st_size);
  if (size > MaxBytes)
    throw EInOutError(FileName.string() + " is too large");
  if (size == 0)
    return TMappedFile();  // nothing to map: an empty mapping is an error to the kernel
  void* pages = mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE, descriptor, 0);
  if (pages == MAP_FAILED)
    RaiseFileError("cannot read", FileName);
  return TMappedFile(std::string_view(static_cast<const char*>(pages), std::size_t(size)));
}

std::optional<std::string> ReadFileHead(const fs::path& FileName, std::size_t Count) {
  return ReadUpTo(FileName, Count, false);
}

std::string_view TRecordReader::Field(std::size_t Offset, std::size_t Size) const {
  // Comparing Size with the bytes left avoids an overflow in Offset + Size, and the first test
  // keeps the subtraction from wrapping. In a 10-byte record, offset 8 with size 4 raises because
  // 4 > 2.
  if (Offset > bytes_.size() || Size > bytes_.size() - Offset)
    throw std::out_of_range("record field beyond the record");
  return bytes_.substr(Offset, Size);
}

namespace {

template <typename T>
T LoadLittleEndian(std::string_view Field) {
  static_assert(std::endian::native == std::endian::little, "little-endian host assumed");
  T value;
  // Copied bytewise because a field may start at an offset that is not aligned for T.
  std::memcpy(&value, Field.data(), sizeof value);
  return value;
}

template <typename T>
void StoreLittleEndian(char* Field, T Value) {
  static_assert(std::endian::native == std::endian::little, "little-endian host assumed");
  std::memcpy(Field, &Value, sizeof Value);
}

}  // namespace

std::uint8_t TRecordReader::U8(std::size_t Offset) const {
  return std::uint8_t(Field(Offset, 1)[0]);
}

std::int32_t TRecordReader::I32(std::size_t Offset) const {
  return LoadLittleEndian<std::int32_t>(Field(Offset, 4));
}

std::uint32_t TRecordReader::U32(std::size_t Offset) const {
  return LoadLittleEndian<std::uint32_t>(Field(Offset, 4));
}

float TRecordReader::F32(std::size_t Offset) const {
  return LoadLittleEndian<float>(Field(Offset, 4));
}

double TRecordReader::F64(std::size_t Offset) const {
  return LoadLittleEndian<double>(Field(Offset, 8));
}

std::string TRecordReader::Chars(std::size_t Offset, std::size_t Size) const {
  std::string_view field = Field(Offset, Size);
  // Without a zero byte, find gives npos and the whole field is kept.
  return std::string(field.substr(0, field.find('\0')));
}

std::string TRecordReader::ShortString(std::size_t Offset, std::size_t Capacity) const {
  std::string_view field = Field(Offset, Capacity + 1);
  // The length byte is read as unsigned, so 200 stays 200 and is then cut to a Capacity of, say,
  // 10.
  return std::string(field.substr(1, std::min<std::size_t>(std::uint8_t(field[0]), Capacity)));
}

char* TRecordWriter::Field(std::size_t Offset, std::size_t Size) {
  if (Offset > bytes_.size() || Size > bytes_.size() - Offset)
    throw std::out_of_range("record field beyond the record");
  return bytes_.data() + Offset;
}

void TRecordWriter::U8(std::size_t Offset, std::uint8_t Value) { *Field(Offset, 1) = char(Value); }

void TRecordWriter::I32(std::size_t Offset, std::int32_t Value) {
  StoreLittleEndian(Field(Offset, 4), Value);
}

void TRecordWriter::U32(std::size_t Offset, std::uint32_t Value) {
  StoreLittleEndian(Field(Offset, 4), Value);
}

void TRecordWriter::F32(std::size_t Offset, float Value) {
  StoreLittleEndian(Field(Offset, 4), Value);
}

void TRecordWriter::F64(std::size_t Offset, double Value) {
  StoreLittleEndian(Field(Offset, 8), Value);
}

void TRecordWriter::Chars(std::size_t Offset, std::size_t Size, std::string_view Text) {
  char* field = Field(Offset, Size);
  // Clearing first removes an earlier, longer text: "AB" written over "HELLO" leaves no "LLO"
  // behind.
  std::memset(field, 0, Size);
  std::memcpy(field, Text.data(), std::min(Size, Text.size()));
}

void TRecordWriter::ShortString(std::size_t Offset, std::size_t Capacity, std::string_view Text) {
  std::size_t length = std::min(Capacity, Text.size());
  U8(Offset, std::uint8_t(length));
  // Chars also zeroes the unused rest: "AB" with Capacity 5 is stored as 2, 'A', 'B' and three
  // zero bytes.
  Chars(Offset + 1, Capacity, Text.substr(0, length));
}

}  // namespace sq
