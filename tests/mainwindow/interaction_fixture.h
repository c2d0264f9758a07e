#pragma once
// A flat map view on an 800 x 600 panel without a device, and a main window stand-in that
// records what the map's handlers ask of it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera_flights.h"
#include "engine/frame.h"
#include "engine/hit_tests.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/view_navigation.h"
#include "mainwindow/map.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/navigation.h"
#include "mainwindow/program_state.h"
#include "models/program_settings.h"
#include "support/flat_view.h"

namespace sq {

class RecordingHost : public TMapInteractionHost {
public:
  void DrawFrame(bool, bool) override { Calls.push_back("frame"); }
  void SetRenderTimerInterval(int Ms) override { Calls.push_back("timer " + std::to_string(Ms)); }
  void StartLabeler(bool) override { Calls.push_back("labels"); }
  void RecordCameraEvent() override { Calls.push_back("camera"); }
  void EnableScrollStop() override { Calls.push_back("scrollstop"); }

  int Count(const std::string& Call) const {
    int n = 0;
    for (const std::string& c : Calls)
      n += c == Call;
    return n;
  }

  std::vector<std::string> Calls;
};

// A press of one button at (X, Y), that button alone held.
inline TPointerPress PressAt(int X, int Y, int Button) {
  TPointerPress press;
  press.X = X;
  press.Y = Y;
  press.Button = Button;
  press.LeftDown = Button == MouseLeft;
  press.RightDown = Button == MouseRight;
  return press;
}

class InteractionFixture : public testing::Test {
protected:
  static constexpr int kWidth = 800, kHeight = 600;

  void SetUp() override {
    MapView.MapScale = 1;
    MapView.ViewCenterX = ViewNavigationState.SavedCenterX = 400;
    MapView.ViewCenterY = ViewNavigationState.SavedCenterY = -300;
    Publish();
    SetActiveWorldFile(&world_, kWidth, kHeight);
    InstallInteractionHost(&host_);
    MapState.MouseDownButton = 3;
  }
  void TearDown() override { ResetProgramState(); }

  // Publishes the view for the screen conversions; at scale 1 centred on (400, -300) the map
  // point (x, y) shows at screen (x, y).
  void Publish() {
    PublishViewSnapshot(sqtest::FlatView(MapView.MapScale, MapView.ViewCenterX, MapView.ViewCenterY,
                                         kWidth, kHeight));
  }

  // One degree per pixel from (0 E, 0 N): longitude x and latitude -y sit at map (x, y).
  TWorldFile world_{0, 0, 1, -1};
  RecordingHost host_;
};

}  // namespace sq
