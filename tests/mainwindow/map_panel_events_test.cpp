/*
 * Feeds hand-made Qt wheel and mouse events to the map panel's event handler and checks the zoom
 * and centre they leave in MapView. The handler has to accept each event, which the two helpers
 * check. The fixture's host counts the frames and label updates that follow, and a drag also
 * leaves its state in ViewNavigationState.
 */
#include "engine/map_view.h"
#include "mainwindow/map_panel_events.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include "gui_application.h"
#include "interaction_fixture.h"

namespace sq {
namespace {

class MapPanelEventsTest : public sqtest::WithGuiApplication, public InteractionFixture {
protected:
  // Qt counts 120 for one notch of a common wheel. A negative Delta zooms out, which raises
  // MapScale.
  void Wheel(int Delta) {
    QWheelEvent event({10, 10}, {10, 10}, {}, {0, Delta}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    EXPECT_TRUE(events_.Handle(&event));
  }
  void Mouse(QEvent::Type Type, QPointF At, Qt::MouseButton Button, Qt::MouseButtons Held) {
    QMouseEvent event(Type, At, At, Button, Held, Qt::NoModifier);
    EXPECT_TRUE(events_.Handle(&event));
  }

  QWindow window_;
  TMapPanelEvents events_{window_};
};

TEST_F(MapPanelEventsTest, TouchpadFractionsMakeOneStepPerNotch) {
  MapView.MapScale = 3.5;
  Wheel(-60);
  EXPECT_EQ(MapView.MapScale, 3.5);
  EXPECT_EQ(host_.Count("frame"), 1);  // drawn all the same
  // The two halves add up to -120, one notch, and the scale goes from 3.5 to 3.7.
  Wheel(-60);
  EXPECT_NEAR(MapView.MapScale, 3.7, 1e-12);
  Wheel(120);  // above 3.5 a step is 0.5
  EXPECT_NEAR(MapView.MapScale, 3.2, 1e-12);
}

TEST_F(MapPanelEventsTest, BackAndForwardButtonsZoom) {
  MapView.MapScale = 1;
  Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::ForwardButton, Qt::ForwardButton);
  EXPECT_NEAR(MapView.MapScale, 0.8, 1e-12);
  Mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::ForwardButton, Qt::NoButton);
  Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::BackButton, Qt::BackButton);
  EXPECT_NEAR(MapView.MapScale, 1.0, 1e-12);
  EXPECT_EQ(host_.Count("labels"), 2);  // the releases did nothing
}

TEST_F(MapPanelEventsTest, ALeftDragPansTheMap) {
  MapView.MapScale = 2;
  Mouse(QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {320, 230}, Qt::NoButton, Qt::LeftButton);
  // The drag of 20 and 30 pixels is multiplied by the scale of 2, moving the centre from (400,
  // -300) to (360, -240).
  EXPECT_DOUBLE_EQ(MapView.ViewCenterX, 400 - 20 * 2);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterY, -300 + 30 * 2);
  Mouse(QEvent::MouseButtonRelease, {320, 230}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(ViewNavigationState.DragPanning);
  EXPECT_EQ(ViewNavigationState.SavedCenterX, MapView.ViewCenterX);
  EXPECT_EQ(FrameState.CursorPos, (TPoint{320, 230}));
}

}  // namespace
}  // namespace sq
