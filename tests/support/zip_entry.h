#pragma once
// Rewrites one entry of a zip archive in place, for tests that serve an archive whose entry a
// product cannot read.

#include <filesystem>
#include <string>

#include <zip.h>

namespace sqtest {

// Gives Archive's entry Name the bytes Bytes; false when the archive or the entry is missing or
// cannot be written.
inline bool ReplaceZipEntry(const std::filesystem::path& Archive, const std::string& Name,
                            const std::string& Bytes) {
  int error = 0;
  zip_t* zip = zip_open(Archive.c_str(), 0, &error);
  if (!zip)
    return false;
  const zip_int64_t entry = zip_name_locate(zip, Name.c_str(), 0);
  zip_source_t* source = zip_source_buffer(zip, Bytes.data(), Bytes.size(), 0);
  if (entry < 0 || !source || zip_file_replace(zip, zip_uint64_t(entry), source, 0) < 0) {
    zip_source_free(source);
    zip_discard(zip);
    return false;
  }
  return zip_close(zip) == 0;
}

}  // namespace sqtest
