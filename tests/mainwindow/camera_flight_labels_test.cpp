// A double click on the running program's map flies the view to the pointer; when the flight
// lands, the view is committed there and the city names are chosen again for the new view.

#include "engine/camera_flights.h"
#include "engine/labels.h"
#include "engine/map_overlays.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/view_navigation.h"
#include "foundations/coordinates.h"
#include "mainwindow/map.h"
#include "models/program_settings.h"

#include "program_run.h"

#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sq {
namespace {

std::vector<std::string> Names(const std::vector<TMapLabel>& Labels) {
  std::vector<std::string> names;
  for (const TMapLabel& label : Labels)
    names.push_back(label.Text + (label.Visible ? "" : " (hidden)"));
  return names;
}

// The labels a labeler run makes of the view as it is now.
std::vector<TMapLabel> LabelsOfTheViewNow() {
  TMapLabeler labeler(TLabelerView::Current(), ProgramSettings.CityLabelSelectivity,
                      ProgramSettings.CityLabelMaxCount);
  labeler.Execute();
  return labeler.Labels;
}

TEST(CameraFlightLabels, ADoubleClickFliesToThePointerAndNamesTheCitiesThere) {
  sqtest::ProgramRun* run = sqtest::ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
  ASSERT_NE(panel, nullptr);
  const bool showLabels = ProgramSettings.ShowCityLabels;
  ProgramSettings.ShowCityLabels = true;
  const sqtest::KeptView keptView;

  // About 20 degrees across over the central United States, showing its names.
  const TMapPoint start = GeoToMap(-95, 38);
  MapView.MapScale = 0.3;
  MapView.ViewCenterX = start.X;
  MapView.ViewCenterY = -start.Y;
  RenderMapFrame(true, false, false);
  MapOverlayState.MapLabels = LabelsOfTheViewNow();
  const std::vector<std::string> before = Names(MapOverlayState.MapLabels);
  ASSERT_FALSE(before.empty());

  // Towards the upper right quarter of the panel, zooming in.
  const TViewSnapshot view = CurrentViewSnapshot();
  const int x = view.PanelWidth * 3 / 4, y = view.PanelHeight / 4;
  const TMapPoint target = ScreenToMap(x, y, 0, false);
  const double targetScale = ClampZoom(ZoomStep(false, 2.4));
  const std::size_t flights = CameraFlightsState.CameraFlights.size();
  QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(x, y));
  ASSERT_GT(CameraFlightsState.CameraFlights.size(), flights);
  EXPECT_EQ(CameraFlightsState.CameraFlights.back().Duration, 200);
  EXPECT_TRUE(sqtest::WaitFor([] { return !CameraFlightsState.CameraFlights.back().Active; }));

  EXPECT_DOUBLE_EQ(MapView.MapScale, targetScale);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterX, target.X);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterY, target.Y);
  EXPECT_DOUBLE_EQ(ViewNavigationState.SavedCenterX, target.X);
  EXPECT_DOUBLE_EQ(ViewNavigationState.SavedCenterY, target.Y);
  const std::vector<std::string> after = Names(LabelsOfTheViewNow());
  EXPECT_NE(after, before);
  EXPECT_TRUE(sqtest::WaitFor([&] { return Names(MapOverlayState.MapLabels) == after; }))
      << "the names of the view before the flight stay";

  ProgramSettings.ShowCityLabels = showLabels;
}

}  // namespace
}  // namespace sq
