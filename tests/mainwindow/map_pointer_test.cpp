// The pointer over the map of the running program: moves sent to the embedded map window, as X
// delivers them, change the pointer that X shows over that window.

#include <QWindow>
#include <gtest/gtest.h>

#include "engine/map_view.h"
#include "engine/render.h"
#include "foundations/map_data.h"
#include "mainwindow/base_layers.h"
#include "mainwindow/map.h"
#include "mainwindow/program_run.h"

namespace sq {
namespace {

using MapPointerTest = sqtest::MainWindowFixture;

TEST_F(MapPointerTest, TheMapWindowShowsTheHandOverARadarSiteLabel) {
  ASSERT_NE(window->MapWindow, nullptr);
  TMapShapeLayer& sites = *BaseLayersState.RadarSitesLayer;
  const bool wasShown = sites.Visible;
  sites.Visible = true;
  // A hundred pixels per degree: the site at the panel's centre has its label box to itself.
  const TMapPoint centre = GeoPointToMap(MapDataState.RadarSites[5].Position, false);
  MapView.MapScale = 0.01;
  MapView.ViewCenterX = centre.X;
  MapView.ViewCenterY = -centre.Y;
  sqtest::ProgramRun::Frame();
  const int x = window->DrawPanel->width() / 2, y = window->DrawPanel->height() / 2;

  MoveTo(x + 10, y + 5);  // on the site's label
  EXPECT_EQ(window->MapWindow->cursor().shape(), Qt::PointingHandCursor);
  MoveTo(x + 60, y + 40);
  EXPECT_EQ(window->MapWindow->cursor().shape(), Qt::ArrowCursor);
  sites.Visible = wasShown;
}

}  // namespace
}  // namespace sq
