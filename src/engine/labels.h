#pragma once
// The city labeler: picks the city names worth showing in the current view (more populous than
// a multiple of the view's average, else the most populous few) and thins names that would
// overlap on the screen, keeping the more populous. It runs on its own thread, one run per view
// change, on a copy of the view taken when the run starts; a run that a newer one has replaced
// delivers nothing.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundations/coordinates.h"

namespace sq {

struct TMapLabel {
  std::string Text;
  TMapPoint Position;  // map column and row
  std::int32_t Population = 0;
  std::int32_t CityIndex = 0;
  bool Visible = false;
};

// (city index, population).
struct TCityPopulationPair {
  std::int32_t CityIndex = 0;
  std::int32_t Population = 0;
};

// Quicksort of Pairs[Low..High] by population, ascending; the pivot is the first of the range.
void SortCitiesByPopulation(std::vector<TCityPopulationPair>& Pairs, std::int32_t Low,
                            std::int32_t High);

// What one labeler run sees of the view: its geographic extents and the screen position of a
// map point, both fixed when the run is made.
struct TLabelerView {
  TMapExtents GeoExtents;  // Left and Right longitudes, Top and Bottom latitudes
  TViewSnapshot Snapshot;
  TMapExtents WorldExtents;  // the view rectangle, world units

  // The view as it is published now.
  static TLabelerView Current();
  TPoint MapToScreen(double X, double Row) const;
};

class TMapLabeler {
public:
  // Selectivity 0 counts as 6, MaxCount 0 as 20.
  TMapLabeler(TLabelerView View, std::uint8_t Selectivity, std::uint8_t MaxCount);

  // Computes Labels from the built-in city tables.
  void Execute();

  std::vector<TMapLabel> Labels;

private:
  TLabelerView view_;
  double selectivity_;
  std::size_t maxCount_;
};

// Starts labeler runs on their own threads and hands over the result of the newest run only.
// Finished is called on the labeler thread when a run ends; the owner then calls TakeResult on
// its main thread. Destruction waits for a running labeler.
class TCityLabelerRuns {
public:
  TCityLabelerRuns() = default;
  ~TCityLabelerRuns();
  TCityLabelerRuns(const TCityLabelerRuns&) = delete;
  TCityLabelerRuns& operator=(const TCityLabelerRuns&) = delete;

  // Starts a run on the view as it is now; with Synchronous the run happens before this returns.
  void Start(std::uint8_t Selectivity, std::uint8_t MaxCount, bool Synchronous);
  // Moves the labels of the newest finished run into Labels; false (Labels unchanged) when no
  // run has finished since the last call or the finished run was replaced by a newer one.
  bool TakeResult(std::vector<TMapLabel>& Labels);
  // Ends the worker thread, waiting for a run in progress: Finished is not called after this
  // returns, and later starts are ignored.
  void Stop();

  // Called on the worker thread when a run's labels are ready.
  std::function<void()> Finished;

private:
  void RunWorker();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread worker_;
  bool stop_ = false;
  std::uint64_t requested_ = 0;  // generation of the newest request
  std::uint64_t started_ = 0;    // generation the worker last began
  std::uint64_t finished_ = 0;   // generation of result_
  bool resultReady_ = false;
  TLabelerView pendingView_;
  std::uint8_t pendingSelectivity_ = 0, pendingMaxCount_ = 0;
  std::vector<TMapLabel> result_;
};

}  // namespace sq
