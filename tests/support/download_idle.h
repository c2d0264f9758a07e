#pragma once
// Whether the program's asynchronous downloads have all ended.

#include "products/download.h"

#include <algorithm>
#include <mutex>

namespace sqtest {

// True once no download batch of the program runs any more: the arrival (or failure) handlers
// of the batches started before have run to their end.
inline bool NoDownloadRunning() {
  const std::lock_guard lock(sq::DownloadLock);
  return std::ranges::all_of(sq::DownloadState.AsyncDownloads,
                             [](const auto& Batch) { return Batch == nullptr; });
}

}  // namespace sqtest
