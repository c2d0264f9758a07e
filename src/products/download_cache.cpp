#include "products/download_cache.h"

#include "foundations/globals.h"
#include "foundations/output_file.h"
#include "foundations/record_files.h"
#include "foundations/text_fields.h"
#include "products/archive_limits.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace sq {

namespace fs = std::filesystem;

namespace {

// The cache and its listed downloads (paths relative to the folder), with the listed files
// unpacked from each listed archive.
struct TCacheState {
  TDownloadCache Cache;
  std::set<std::string> Listed;
  std::map<std::string, std::set<std::string>> Unpacked;
};

std::mutex CacheLock;  // guards State and the record file
TCacheState State;

fs::path RecordFile() { return fs::path(State.Cache.Folder) / DownloadListName; }
fs::path UnpackedRecordFile() { return fs::path(State.Cache.Folder) / UnpackedListName; }

constexpr char UnpackedSeparator = '\t';

// Name in its plain form, without a trailing "/".
fs::path Normal(const std::string& Name) {
  fs::path normal = fs::path(Name).lexically_normal();
  return normal.has_filename() ? normal : normal.parent_path();
}

// File relative to the cache folder, or "" when it lies outside or in a kept folder.
std::string ListedName(const std::string& File) {
  if (State.Cache.Folder.empty() || File.empty())
    return {};
  const fs::path folder = Normal(State.Cache.Folder);
  const std::string relative = Normal(File).lexically_relative(folder).string();
  if (relative.empty() || relative == "." || relative.starts_with(".."))
    return {};
  for (const std::string& kept : State.Cache.KeptFolders) {
    const std::string keptName = Normal(kept).lexically_relative(folder).string();
    if (keptName.empty() || keptName.starts_with(".."))
      continue;
    if (keptName == "." || relative == keptName || relative.starts_with(keptName + "/"))
      return {};
  }
  return relative;
}

bool IsListed(const std::string& Name) { return State.Listed.contains(Name); }

// Lists File unless it is listed already or not a download; gives its listed name, or "".
std::string ListFile(const std::string& File) {
  const std::string name = ListedName(File);
  if (name.empty() || IsListed(name))
    return name;
  State.Listed.insert(name);
  std::ofstream(RecordFile(), std::ios::binary | std::ios::app) << name << "\r\n";
  return name;
}

// Takes the listed Name off the list and the disk; gives whether the file was removed.
bool Unlist(const std::string& Name) {
  if (State.Listed.erase(Name) == 0)
    return false;
  std::error_code error;
  return fs::remove(fs::path(State.Cache.Folder) / Name, error);
}

// Links the listed File to the listed Archive it was unpacked from, in memory and on disk.
void LinkUnpacked(const std::string& Archive, const std::string& File) {
  if (State.Unpacked[Archive].insert(File).second)
    std::ofstream(UnpackedRecordFile(), std::ios::binary | std::ios::app)
        << Archive << UnpackedSeparator << File << "\r\n";
}

// Keeps only the links between files still listed.
void ForgetUnlistedLinks() {
  for (auto archive = State.Unpacked.begin(); archive != State.Unpacked.end();) {
    std::erase_if(archive->second, [](const std::string& File) { return !IsListed(File); });
    if (!IsListed(archive->first) || archive->second.empty())
      archive = State.Unpacked.erase(archive);
    else
      ++archive;
  }
}

void WriteRecord() {
  ForgetUnlistedLinks();
  std::string listed, unpacked;
  for (const std::string& name : State.Listed)
    listed += name + "\r\n";
  for (const auto& [archive, files] : State.Unpacked)
    for (const std::string& file : files)
      unpacked += archive + UnpackedSeparator + file + "\r\n";
  try {
    ReplaceFile(RecordFile(), listed);
    // A cache without unpacked files keeps no record of them.
    std::error_code error;
    if (unpacked.empty())
      fs::remove(UnpackedRecordFile(), error);
    else
      ReplaceFile(UnpackedRecordFile(), unpacked);
  } catch (const EInOutError&) {
    LogCaughtException("Writing the list of downloads");
  }
}

// The listed name of a name as a record holds it, or "" when it is no listed download.
std::string RecordedName(std::string_view Name) {
  const std::string name = ListedName(State.Cache.Folder + std::string(Name));
  return IsListed(name) ? name : std::string();
}

// Reads the links of the record of unpacked files between files that are listed.
void ReadUnpackedRecord() {
  const std::optional<std::string> bytes = ReadWholeFile(UnpackedRecordFile());
  if (!bytes)
    return;
  for (const std::string& line : TextLines(*bytes)) {
    const std::size_t separator = line.find(UnpackedSeparator);
    if (separator == std::string::npos)
      continue;
    const std::string archive = RecordedName(std::string_view(line).substr(0, separator));
    const std::string file = RecordedName(std::string_view(line).substr(separator + 1));
    if (!archive.empty() && !file.empty() && archive != file)
      State.Unpacked[archive].insert(file);
  }
}

struct TListedFile {
  std::string Name;
  fs::file_time_type Written;
  std::int64_t Bytes;
};

// The listed downloads still present.
std::vector<TListedFile> PresentDownloads() {
  std::vector<TListedFile> present;
  for (const std::string& name : State.Listed) {
    const fs::path file = fs::path(State.Cache.Folder) / name;
    std::error_code error;
    const auto bytes = fs::file_size(file, error);
    const auto written = error ? fs::file_time_type() : fs::last_write_time(file, error);
    if (!error)
      present.push_back({name, written, std::int64_t(bytes)});
  }
  return present;
}

}  // namespace

void SetDownloadCache(TDownloadCache Cache) {
  std::lock_guard lock(CacheLock);
  State = {std::move(Cache), {}, {}};
  if (State.Cache.Folder.empty())
    return;
  try {
    if (const std::optional<std::string> bytes = ReadWholeFile(RecordFile()))
      for (const std::string& line : TextLines(*bytes))
        if (const std::string name = ListedName(State.Cache.Folder + line); !name.empty())
          State.Listed.insert(name);
    ReadUnpackedRecord();
  } catch (const EInOutError&) {
    LogCaughtException("Reading the list of downloads");
  }
}

void RecordDownloadedFile(const std::string& File) {
  std::lock_guard lock(CacheLock);
  ListFile(File);
}

std::string UnpackDownload(const std::string& Archive, const std::string& Folder,
                           const std::string& Masks, bool WipeFirst) {
  std::string first;
  const std::vector<std::string> written =
      UnzipFiles(Archive, Folder, Masks, first, WipeFirst, ProductArchiveLimits);
  {
    std::lock_guard lock(CacheLock);
    const std::string archive = ListedName(Archive);
    for (const std::string& file : written)
      if (const std::string name = ListFile(file); !name.empty() && IsListed(archive))
        LinkUnpacked(archive, name);
  }
  // An archive that expands to many times its size must not hold the cache over its total until
  // the next download.
  BoundDownloadCache();
  return first;
}

void BoundDownloadCache() {
  std::lock_guard lock(CacheLock);
  if (State.Cache.Folder.empty())
    return;
  std::vector<TListedFile> present = PresentDownloads();
  std::int64_t total = 0;
  for (const TListedFile& file : present)
    total += file.Bytes;
  const bool forgotten = present.size() != State.Listed.size();
  if (total <= State.Cache.MaxBytes && !forgotten)
    return;
  std::stable_sort(present.begin(), present.end(), [](const TListedFile& A, const TListedFile& B) {
    return A.Written < B.Written;
  });
  std::size_t removed = 0;
  for (; removed < present.size() && total > State.Cache.MaxBytes; ++removed) {
    std::error_code error;
    fs::remove(fs::path(State.Cache.Folder) / present[removed].Name, error);
    total -= present[removed].Bytes;
  }
  State.Listed.clear();
  for (std::size_t i = removed; i < present.size(); ++i)
    State.Listed.insert(present[i].Name);
  WriteRecord();
}

bool RemoveDownloadedFile(const std::string& File) {
  std::lock_guard lock(CacheLock);
  const std::string name = ListedName(File);
  if (!IsListed(name))
    return false;
  if (const auto unpacked = State.Unpacked.find(name); unpacked != State.Unpacked.end()) {
    for (const std::string& file : unpacked->second)
      Unlist(file);
    State.Unpacked.erase(unpacked);
  }
  const bool removed = Unlist(name);
  WriteRecord();
  return removed;
}

}  // namespace sq
