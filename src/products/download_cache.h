#pragma once
// The downloaded cache: the files the download service has stored under the cache folder, listed
// in a record there so that later runs know them too. Together they hold at most a total size:
// once a download makes them larger, the oldest go first. Only listed downloads are ever removed;
// what the program derives or rewrites in the folder, and every file in a kept folder (the model
// cache), stays.

#include <cstdint>
#include <string>
#include <vector>

namespace sq {

// Enough for every product shown at once, loops included.
inline constexpr std::int64_t DefaultDownloadCacheBytes = std::int64_t(768) << 20;

struct TDownloadCache {
  std::string Folder;                    // the cache folder, ending in "/"
  std::vector<std::string> KeptFolders;  // folders inside it whose files are never listed
  std::int64_t MaxBytes = DefaultDownloadCacheBytes;
};

// The name of the record of downloads in the cache folder.
inline constexpr const char* DownloadListName = "downloads.lst";
// The name of the record, beside it, of which listed archive each listed unpacked file came from:
// a line per file, the archive's name and the file's name separated by a tab.
inline constexpr const char* UnpackedListName = "unpacked.lst";

// Takes the cache folder and reads its records. Until this is called (and with an empty Folder)
// nothing is listed or removed. A record line that names no listed download is passed over.
void SetDownloadCache(TDownloadCache Cache);

// Lists a file the download service has just stored; nothing for a file outside the cache folder
// or inside a kept folder. Any thread.
void RecordDownloadedFile(const std::string& File);

// Removes the oldest listed downloads (by the time they were written, then the order they were
// listed in) until the rest fit the bound. Any thread.
void BoundDownloadCache();

// Extracts the entries of a downloaded Archive that match Masks into Folder, within the limits of
// a product archive (as UnzipFiles does), and lists the files written as downloads unpacked from
// Archive: they count toward the total at once, and leave with Archive when its product does not
// build.
// Gives the archive's first entry name when it holds several entries, else "".
std::string UnpackDownload(const std::string& Archive, const std::string& Folder,
                           const std::string& Masks, bool WipeFirst);

// Removes a listed download that proved unusable (its product failed to build), with the listed
// files unpacked from it. Gives whether the download was removed; a file that is not a listed
// download stays.
bool RemoveDownloadedFile(const std::string& File);

}  // namespace sq
