#pragma once
// Whole-file reading and safe rewriting of the program's own files, and little-endian field
// access for their fixed-size binary records.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundations/globals.h"
#include "foundations/output_file.h"  // ReplaceFile, the program's one way to store a file

namespace sq {

// Largest file any reader here takes whole; the program's own files are far smaller.
inline constexpr std::uintmax_t MaxOwnFileBytes = 64u << 20;

// The bytes of the file, or nothing when it does not exist. Raises EInOutError when it cannot be
// read or is larger than MaxBytes.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& FileName,
                                         std::uintmax_t MaxBytes = MaxOwnFileBytes);

// A file's bytes mapped read-only: the kernel reads its pages when they are first touched, and
// nothing is copied. Unmapped when destroyed; movable, not copyable.
class TMappedFile {
public:
  TMappedFile() = default;
  TMappedFile(TMappedFile&& Other) noexcept;
  TMappedFile& operator=(TMappedFile&& Other) noexcept;
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;
  ~TMappedFile();

  std::string_view Bytes() const { return bytes_; }

private:
  friend std::optional<TMappedFile> MapWholeFile(const std::filesystem::path&, std::uintmax_t);
  explicit TMappedFile(std::string_view Bytes) : bytes_(Bytes) {}
  void Unmap();

  std::string_view bytes_;
};

// As ReadWholeFile, with the same errors, but the bytes mapped rather than read: only the pages
// a reader touches are ever loaded.
std::optional<TMappedFile> MapWholeFile(const std::filesystem::path& FileName,
                                        std::uintmax_t MaxBytes = MaxOwnFileBytes);

// At most Count bytes from the start of the file, or nothing when it does not exist. Raises
// EInOutError when it cannot be read.
std::optional<std::string> ReadFileHead(const std::filesystem::path& FileName, std::size_t Count);

// Reads fields at fixed offsets of a record; reads past the end raise std::out_of_range.
class TRecordReader {
public:
  explicit TRecordReader(std::string_view Bytes) : bytes_(Bytes) {}

  std::uint8_t U8(std::size_t Offset) const;
  bool Boolean(std::size_t Offset) const { return U8(Offset) != 0; }
  std::int32_t I32(std::size_t Offset) const;
  std::uint32_t U32(std::size_t Offset) const;
  float F32(std::size_t Offset) const;
  double F64(std::size_t Offset) const;
  // A zero-filled character array of Size bytes: its text up to the first zero byte.
  std::string Chars(std::size_t Offset, std::size_t Size) const;
  // A length byte and Capacity character bytes; a length above Capacity is cut to it.
  std::string ShortString(std::size_t Offset, std::size_t Capacity) const;

private:
  std::string_view Field(std::size_t Offset, std::size_t Size) const;
  std::string_view bytes_;
};

// Builds a zero-filled record of a fixed size field by field.
class TRecordWriter {
public:
  explicit TRecordWriter(std::size_t Size) : bytes_(Size, '\0') {}

  void U8(std::size_t Offset, std::uint8_t Value);
  void Boolean(std::size_t Offset, bool Value) { U8(Offset, Value ? 1 : 0); }
  void I32(std::size_t Offset, std::int32_t Value);
  void U32(std::size_t Offset, std::uint32_t Value);
  void F32(std::size_t Offset, float Value);
  void F64(std::size_t Offset, double Value);
  // Text cut to Size bytes, zero-filled after it.
  void Chars(std::size_t Offset, std::size_t Size, std::string_view Text);
  // Text cut to Capacity, after its length byte.
  void ShortString(std::size_t Offset, std::size_t Capacity, std::string_view Text);

  const std::string& Bytes() const { return bytes_; }

private:
  char* Field(std::size_t Offset, std::size_t Size);
  std::string bytes_;
};

}  // namespace sq
