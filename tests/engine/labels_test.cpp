// The city labeler on the built-in city tables, with views published the way the renderer
// publishes them.

#include "engine/labels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "foundations/map_data.h"

namespace sq {
namespace {

const TWorldFile kWorld = BuiltInWorldFile();

class LabelerTest : public testing::Test {
protected:
  void SetUp() override {
    previousWorld_ = ActiveWorldFile();
    previousView_ = CurrentViewSnapshot();
    SetActiveWorldFile(&kWorld, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
  }
  void TearDown() override {
    SetActiveWorldFile(previousWorld_, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
    PublishViewSnapshot(previousView_);
  }

  // Publishes a 1000 x 600 pixel view centred on a geographic point.
  static void PublishView(double lon, double lat, double mapScale) {
    const TMapPoint centre = GeoToMap(lon, lat);
    TViewSnapshot view;
    view.MapScale = mapScale;
    view.ViewCenterX = centre.X;
    view.ViewCenterY = -centre.Y;
    view.BackBufferWidth = view.PanelWidth = 1000;
    view.BackBufferHeight = view.PanelHeight = 600;
    PublishViewSnapshot(view);
  }

  static std::vector<TMapLabel> Run(std::uint8_t selectivity = 0, std::uint8_t maxCount = 0) {
    TMapLabeler labeler(TLabelerView::Current(), selectivity, maxCount);
    labeler.Execute();
    return labeler.Labels;
  }

  // Indexes of the cities inside the published view's geographic extents.
  static std::vector<std::size_t> CitiesInView() {
    const TMapExtents geo = TLabelerView::Current().GeoExtents;
    std::vector<std::size_t> cities;
    for (std::size_t c = 0; c < CityNames.size(); ++c)
      if (CityLongitudes[c] >= geo.Left && CityLongitudes[c] <= geo.Right &&
          CityLatitudes[c] >= geo.Bottom && CityLatitudes[c] <= geo.Top)
        cities.push_back(c);
    return cities;
  }

  // Centres the view on the most populous city whose surroundings hold 2 to 14 places, fewer
  // than the qualifying minimum; gives that city's index.
  static std::size_t PublishSparseView() {
    for (std::size_t c = 0; c < CityNames.size(); ++c) {
      PublishView(CityLongitudes[c], CityLatitudes[c], 0.05);
      const std::size_t count = CitiesInView().size();
      if (count >= 2 && count <= 14)
        return c;
    }
    ADD_FAILURE() << "no sparse view";
    return 0;
  }

  const TWorldFile* previousWorld_ = nullptr;
  TViewSnapshot previousView_;
};

TEST_F(LabelerTest, EmptyViewGivesNoLabels) {
  PublishView(-140, -40, 0.1);  // open South Pacific
  EXPECT_TRUE(CitiesInView().empty());
  EXPECT_TRUE(Run().empty());
}

TEST_F(LabelerTest, FewPlacesAreAllLabelledMostPopulousFirst) {
  const std::size_t centre = PublishSparseView();
  const auto cities = CitiesInView();
  const auto labels = Run(0, 100);
  ASSERT_EQ(labels.size(), cities.size());
  for (std::size_t i = 1; i < labels.size(); ++i)
    EXPECT_GE(labels[i - 1].Population, labels[i].Population);
  EXPECT_EQ(labels[0].CityIndex, static_cast<std::int32_t>(centre));
  EXPECT_EQ(labels[0].Text, CityNames[centre]);
  EXPECT_EQ(labels[0].Position, GeoToMap(CityLongitudes[centre], CityLatitudes[centre]));

  EXPECT_EQ(Run(0, 1).size(), 1u);  // the maximum count caps the fallback
}

TEST_F(LabelerTest, NationalViewLabelsPlacesAboveSixTimesTheAverageInTableOrder) {
  PublishView(-96, 38, 7);
  const auto cities = CitiesInView();
  double sum = 0;
  for (std::size_t c : cities)
    sum += CityPopulations[c];
  const double threshold = sum / static_cast<double>(cities.size()) * 6;
  std::size_t qualifying = 0;
  for (std::size_t c : cities)
    qualifying += CityPopulations[c] > threshold ? 1 : 0;
  ASSERT_GE(qualifying, 15u);

  const auto labels = Run();
  ASSERT_EQ(labels.size(), qualifying);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_GT(labels[i].Population, threshold);
    if (i > 0) {
      EXPECT_LT(labels[i - 1].CityIndex, labels[i].CityIndex);
    }
  }
  EXPECT_LT(Run(12).size(), labels.size());  // a higher selectivity keeps fewer
}

TEST_F(LabelerTest, OverlappingNamesKeepTheMorePopulous) {
  PublishSparseView();
  TLabelerView view = TLabelerView::Current();
  const std::size_t count = CitiesInView().size();
  // Seen from very far out every place of the view falls on almost the same pixel.
  view.WorldExtents = {-1e7, 1e7, 1e7, -1e7};
  TMapLabeler far(view, 0, 100);
  far.Execute();
  ASSERT_EQ(far.Labels.size(), count);
  std::size_t visible = 0;
  for (const TMapLabel& label : far.Labels)
    visible += label.Visible ? 1 : 0;
  EXPECT_EQ(visible, 1u);
  EXPECT_TRUE(far.Labels[0].Visible);

  // Seen from very close none overlaps.
  view.WorldExtents = {view.Snapshot.ViewCenterX - 0.01, view.Snapshot.ViewCenterY + 0.01,
                       view.Snapshot.ViewCenterX + 0.01, view.Snapshot.ViewCenterY - 0.01};
  TMapLabeler close(view, 0, 100);
  close.Execute();
  for (const TMapLabel& label : close.Labels)
    EXPECT_TRUE(label.Visible) << label.Text;
}

TEST(SortCitiesByPopulation, AscendingWithRepeatsAndSortedInput) {
  std::vector<TCityPopulationPair> pairs;
  for (int i = 0; i < 2000; ++i)
    pairs.push_back({i, i % 7 == 0 ? 5 : i});  // sorted runs and many equal keys
  SortCitiesByPopulation(pairs, 0, static_cast<std::int32_t>(pairs.size()) - 1);
  for (std::size_t i = 1; i < pairs.size(); ++i)
    ASSERT_LE(pairs[i - 1].Population, pairs[i].Population) << i;
  std::vector<TCityPopulationPair> empty;
  SortCitiesByPopulation(empty, 0, -1);
}

TEST_F(LabelerTest, OnlyTheNewestRunIsHandedOver) {
  TCityLabelerRuns runs;
  std::mutex mutex;
  std::condition_variable done;
  int finished = 0;
  runs.Finished = [&] {
    std::lock_guard lock(mutex);
    ++finished;
    done.notify_all();
  };
  std::vector<TMapLabel> labels;
  EXPECT_FALSE(runs.TakeResult(labels));

  PublishView(-96, 38, 7);  // national
  runs.Start(0, 0, false);
  PublishView(-140, -40, 0.1);  // then the empty ocean
  runs.Start(0, 0, false);
  labels = {TMapLabel{}};
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30),
                              [&] { return finished > 0 && runs.TakeResult(labels); }));
  }
  EXPECT_TRUE(labels.empty());  // the national result, if computed, was dropped
  EXPECT_FALSE(runs.TakeResult(labels));

  PublishView(-96, 38, 7);
  runs.Start(0, 0, true);  // a synchronous run is ready at once
  ASSERT_TRUE(runs.TakeResult(labels));
  EXPECT_GE(labels.size(), 15u);
}

TEST_F(LabelerTest, StopWaitsForTheRunInProgress) {
  TCityLabelerRuns runs;
  std::atomic<int> finished = 0;
  runs.Finished = [&] { ++finished; };
  PublishView(-96, 38, 7);
  runs.Start(0, 0, false);
  runs.Stop();
  // The worker has ended: a run it had begun has handed its labels over, and the callback can
  // be replaced without racing it (the window does this when it closes).
  runs.Finished = nullptr;
  std::vector<TMapLabel> labels;
  EXPECT_EQ(runs.TakeResult(labels), finished == 1);
}

}  // namespace
}  // namespace sq
