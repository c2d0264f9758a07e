/*
 * Runs placefile parses on background threads and hands each finished result to at most one
 * caller. A shared list, guarded by one mutex, holds the begun parses, at most one per file name.
 * Beginning a parse adds an entry and starts its thread; taking or dropping removes the entry
 * first and joins the thread after the mutex is released, so a long parse doesn't block other
 * callers. The join also makes the result, written without a lock, readable.
 */
#include "engine/placefile_preparse.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundations/globals.h"
#include "foundations/termination.h"

namespace sq {

namespace {

// What tells a file apart from a replaced or rewritten one.
struct TFileStamp {
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  std::int64_t ModifiedSeconds = 0;
  // Tells apart two writes of the same size within one second.
  std::int64_t ModifiedNanoseconds = 0;
  friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The stamp of a regular file; empty when there is none by that name.
std::optional<TFileStamp> StampOf(const std::string& FileName) {
  struct stat status {};
  // A folder or pipe gives no stamp; a symbolic link gives that of its target.
  if (::stat(FileName.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  return TFileStamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                    status.st_mtim.tv_nsec};
}

struct TBegunParse {
  std::string FileName;
  TFileStamp Stamp;  // taken before the file was opened
  TWorldFile World;
  TPlacefileLimits Limits;
  // Atomic because the parse's threads read it while another thread sets it.
  std::atomic<bool> Dropped = false;
  std::optional<TBegunPlacefileParse> Result;  // empty when the file could not be opened
  std::thread Thread;

  void Run() {
    std::ifstream in(FileName, std::ios::binary);
    if (!in)
      return;
    const auto cancelled = [this] { return Dropped.load() || TerminationRequested(); };
    const TPlacefileParseOptions options{Limits, cancelled, &World};
    Result.emplace().Output = ParsePlacefile(in, options);
    // Asked again because a drop may come after the last piece was parsed; the plan would then be
    // wasted work.
    if (Result->Output.End == TPlacefileParseEnd::Complete && !cancelled())
      Result->Plan =
          std::make_unique<TPlacefileDrawingPlan>(Result->Output.Commands, PlacefileLayerAlpha);
  }

  // The flag must be set before the join, which would otherwise wait for the whole parse.
  void Stop() {
    Dropped = true;
    Thread.join();
  }
};

struct TBegunParses {
  std::mutex Mutex;
  std::vector<std::unique_ptr<TBegunParse>> Parses;
  std::atomic<std::size_t> Taken = 0;
};

// Never destroyed, so that a parse still running when the program exits finds it.
TBegunParses& BegunParses() {
  static auto* parses = new TBegunParses;
  return *parses;
}

// Takes the parse begun for FileName out of the list; null when there is none.
std::unique_ptr<TBegunParse> Remove(const std::string& FileName) {
  TBegunParses& begun = BegunParses();
  std::lock_guard lock(begun.Mutex);
  const auto found = std::find_if(begun.Parses.begin(), begun.Parses.end(),
                                  [&](const auto& Parse) { return Parse->FileName == FileName; });
  if (found == begun.Parses.end())
    return nullptr;
  std::unique_ptr<TBegunParse> parse = std::move(*found);
  begun.Parses.erase(found);
  return parse;
}

}  // namespace

void BeginPlacefileParse(const std::string& FileName, const TWorldFile& World,
                         const TPlacefileLimits& Limits) {
  if (IsUrl(FileName))
    return;
  const std::optional<TFileStamp> stamp = StampOf(FileName);
  if (!stamp)
    return;
  TBegunParses& begun = BegunParses();
  std::lock_guard lock(begun.Mutex);
  // The mutex stays held from this check to the insertion, so two callers can't both begin one
  // file.
  if (std::any_of(begun.Parses.begin(), begun.Parses.end(),
                  [&](const auto& Parse) { return Parse->FileName == FileName; }))
    return;
  auto parse = std::make_unique<TBegunParse>();
  parse->FileName = FileName;
  parse->Stamp = *stamp;
  parse->World = World;
  parse->Limits = Limits;
  // Started last, since Run reads the fields set above; the pointer stays valid as the list moves
  // only the owner.
  parse->Thread = std::thread([at = parse.get()] { at->Run(); });
  begun.Parses.push_back(std::move(parse));
}

std::optional<TBegunPlacefileParse> TakeBegunPlacefileParse(const std::string& FileName,
                                                            const TWorldFile* World,
                                                            const TPlacefileLimits& Limits) {
  const std::unique_ptr<TBegunParse> parse = Remove(FileName);
  if (!parse)
    return std::nullopt;
  if (!World || !(*World == parse->World) || !(Limits == parse->Limits)) {
    parse->Stop();
    return std::nullopt;
  }
  parse->Thread.join();
  // Stamped again after the join, so a rewrite during reading counts too: 500 bytes at the start
  // and 620 now differ, as does a deleted file's empty stamp. Fatal and FormatError results are
  // still handed over, without a plan.
  if (!parse->Result || parse->Result->Output.End == TPlacefileParseEnd::Cancelled ||
      StampOf(FileName) != parse->Stamp)
    return std::nullopt;
  ++BegunParses().Taken;
  return std::move(parse->Result);
}

void DropBegunPlacefileParses() {
  std::vector<std::unique_ptr<TBegunParse>> dropped;
  {
    TBegunParses& begun = BegunParses();
    std::lock_guard lock(begun.Mutex);
    dropped.swap(begun.Parses);
  }
  // Each thread is joined before its entry is destroyed, because destroying a joinable std::thread
  // ends the program.
  for (const auto& parse : dropped)
    parse->Stop();
}

std::size_t BegunPlacefileParsesTaken() { return BegunParses().Taken; }

}  // namespace sq
