/*
 * Picks the cities to label in a view and hides labels that would crowd a bigger neighbour on
 * screen. TMapLabeler needs only the city tables and a TLabelerView captured beforehand, so it can
 * run off the calling thread. TCityLabelerRuns keeps one worker for it, numbers the requests and
 * hands out only the newest run's labels; the counters, the pending request and the result are
 * guarded by mutex_. Callers use Start, then TakeResult until it returns true.
 */
#include "engine/labels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundations/colors.h"
#include "foundations/map_data.h"

namespace sq {

namespace {

constexpr std::size_t kMinimumQualified = 15;

// A screen coordinate as an integer; positions far off the screen are held at a bound that
// keeps them far from every other.
int ScreenCoordinate(double Value) {
  // The bound fits an int, and so does the 2e9 gap between its two ends, so coordinates can be
  // subtracted without overflow.
  constexpr double kLimit = 1e9;
  return std::isfinite(Value) ? static_cast<int>(std::nearbyint(std::clamp(Value, -kLimit, kLimit)))
                              : static_cast<int>(kLimit);
}

// Takes the bounds in either order, whichever way the axis runs.
bool Between(double Value, double A, double B) {
  return std::min(A, B) <= Value && Value <= std::max(A, B);
}

TMapLabel MakeLabel(std::size_t City) {
  TMapLabel label;
  label.Text = std::string(CityNames[City]);
  label.Position = GeoToMap(CityLongitudes[City], CityLatitudes[City]);
  label.Population = CityPopulations[City];
  label.CityIndex = static_cast<std::int32_t>(City);
  label.Visible = true;
  return label;
}

}  // namespace

void SortCitiesByPopulation(std::vector<TCityPopulationPair>& Pairs, std::int32_t Low,
                            std::int32_t High) {
  // Recursion only into the smaller side keeps the depth logarithmic on sorted input.
  while (Low < High) {
    // The scans stop at values equal to the pivot, which keeps them inside the range without
    // bounds checks. For 5, 3, 8 the pivot is 5; one swap gives 3, 5, 8 with i = 1 and j = 0.
    const std::int32_t pivot = Pairs[static_cast<std::size_t>(Low)].Population;
    std::int32_t i = Low, j = High;
    while (i <= j) {
      while (Pairs[static_cast<std::size_t>(i)].Population < pivot)
        ++i;
      while (Pairs[static_cast<std::size_t>(j)].Population > pivot)
        --j;
      if (i <= j)
        std::swap(Pairs[static_cast<std::size_t>(i++)], Pairs[static_cast<std::size_t>(j--)]);
    }
    if (j - Low < High - i) {
      SortCitiesByPopulation(Pairs, Low, j);
      Low = i;
    } else {
      SortCitiesByPopulation(Pairs, i, High);
      High = j;
    }
  }
}

TLabelerView TLabelerView::Current() {
  TLabelerView view;
  view.Snapshot = CurrentViewSnapshot();
  view.GeoExtents = MapRectToGeo(GetViewRect(), true);
  view.WorldExtents = GetViewExtents();
  return view;
}

TPoint TLabelerView::MapToScreen(double X, double Row) const {
  if (Snapshot.HasDevice) {
    const TMapPoint p = ProjectPoint({X, -Row, 0}, Snapshot);
    return {ScreenCoordinate(p.X), ScreenCoordinate(p.Y)};
  }
  // Without a device the extents are stretched linearly over the back buffer: X = 50 in extents 0
  // to 200 on a width of 1000 gives 250.
  const TMapExtents& e = WorldExtents;
  return {ScreenCoordinate((X - e.Left) * Snapshot.BackBufferWidth / (e.Right - e.Left)),
          ScreenCoordinate((-Row - e.Top) * Snapshot.BackBufferHeight / (e.Bottom - e.Top))};
}

TMapLabeler::TMapLabeler(TLabelerView View, std::uint8_t Selectivity, std::uint8_t MaxCount)
    : view_(std::move(View)),
      selectivity_(Selectivity == 0 ? 6 : Selectivity),
      maxCount_(MaxCount == 0 ? 20 : MaxCount) {}

void TMapLabeler::Execute() {
  Labels.clear();
  const TMapExtents& geo = view_.GeoExtents;
  std::vector<TCityPopulationPair> inView;
  double sum = 0;
  for (std::size_t c = 0; c < CityNames.size(); ++c)
    if (Between(CityLongitudes[c], geo.Left, geo.Right) &&
        Between(CityLatitudes[c], geo.Bottom, geo.Top)) {
      inView.push_back({static_cast<std::int32_t>(c), CityPopulations[c]});
      sum += CityPopulations[c];
    }
  if (inView.empty())
    return;

  // The bar is a multiple of the mean population in view: a mean of 50,000 with selectivity 6
  // admits only cities above 300,000.
  const double threshold = sum / static_cast<double>(inView.size()) * selectivity_;
  for (const TCityPopulationPair& city : inView)
    if (city.Population > threshold)
      Labels.push_back(MakeLabel(static_cast<std::size_t>(city.CityIndex)));
  // Too few cities passed, so the most populous ones are taken instead, from the end of the
  // ascending sort. maxCount_ limits only this path.
  if (Labels.size() < kMinimumQualified) {
    Labels.clear();
    SortCitiesByPopulation(inView, 0, static_cast<std::int32_t>(inView.size()) - 1);
    const std::size_t take = std::min(maxCount_, inView.size());
    for (std::size_t k = 0; k < take; ++k)
      Labels.push_back(
          MakeLabel(static_cast<std::size_t>(inView[inView.size() - 1 - k].CityIndex)));
  }

  std::vector<TPoint> screen;
  screen.reserve(Labels.size());
  for (const TMapLabel& label : Labels)
    screen.push_back(view_.MapToScreen(label.Position.X, label.Position.Y));
  for (std::size_t i = 0; i < Labels.size(); ++i)
    for (std::size_t j = 0; j < Labels.size(); ++j) {
      if (i == j)
        continue;
      // The width comes from label j's text alone (7 bytes give 126), so each pair is tested in
      // both orders. Visible is not consulted: a hidden label still hides smaller neighbours, and
      // the outcome does not depend on the order of the pairs.
      const auto width = static_cast<std::int32_t>(std::min<std::size_t>(
          Labels[j].Text.size() * 18, std::numeric_limits<std::int32_t>::max()));
      if (!WithinTolerance(screen[j].Y, screen[i].Y, 40) ||
          !WithinTolerance(screen[j].X, screen[i].X, width))
        continue;
      if (Labels[j].Population < Labels[i].Population)
        Labels[j].Visible = false;
      else
        Labels[i].Visible = false;
    }
}

TCityLabelerRuns::~TCityLabelerRuns() { Stop(); }

void TCityLabelerRuns::Stop() {
  {
    // Setting stop_ under the lock keeps the worker from missing the wake between testing its
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // Waits for a run in progress to end. Finished is called on the worker, so it must not call
  // Stop: the thread would join itself.
  if (worker_.joinable())
    worker_.join();
}

void TCityLabelerRuns::Start(std::uint8_t Selectivity, std::uint8_t MaxCount, bool Synchronous) {
  // The live view is read here, on the caller's thread; the worker sees only this copy.
  TLabelerView view = TLabelerView::Current();
  if (Synchronous) {
    TMapLabeler labeler(std::move(view), Selectivity, MaxCount);
    labeler.Execute();
    std::lock_guard lock(mutex_);
    // An earlier run still on the thread is stale now and is not started again.
    finished_ = started_ = ++requested_;
    result_ = std::move(labeler.Labels);
    resultReady_ = true;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Only the latest request is kept: if 4 and 5 arrive while 3 is computing, 3 is dropped and 4
    // never runs.
    ++requested_;
    pendingView_ = std::move(view);
    pendingSelectivity_ = Selectivity;
    pendingMaxCount_ = MaxCount;
    if (!worker_.joinable())
      worker_ = std::thread([this] { RunWorker(); });
  }
  wake_.notify_all();
}

bool TCityLabelerRuns::TakeResult(std::vector<TMapLabel>& Labels) {
  std::lock_guard lock(mutex_);
  // A result that a newer request has overtaken is withheld, and Labels stays untouched.
  if (!resultReady_ || finished_ != requested_)
    return false;
  Labels = std::move(result_);
  result_.clear();
  resultReady_ = false;
  return true;
}

void TCityLabelerRuns::RunWorker() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || started_ != requested_; });
    if (stop_)
      return;
    const std::uint64_t generation = started_ = requested_;
    // The labeler copies the pending view, so Start may overwrite it while Execute runs unlocked.
    TMapLabeler labeler(pendingView_, pendingSelectivity_, pendingMaxCount_);
    lock.unlock();
    labeler.Execute();
    lock.lock();
    // A newer request makes this result stale: it is dropped, the newer run follows.
    if (generation == requested_) {
      finished_ = generation;
      result_ = std::move(labeler.Labels);
      resultReady_ = true;
      if (Finished) {
        // Released so that the callback can call TakeResult or Start, which take the same mutex.
        lock.unlock();
        Finished();
        lock.lock();
      }
    }
  }
}

}  // namespace sq
