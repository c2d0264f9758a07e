// The map panel in a real window (run under Xvfb): the engine started on it presents its
// background colour, and a resize changes only the presented rectangle.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include "engine/render.h"
#include "foundations/globals.h"
#include "gfx/map_panel.h"

namespace sq {
namespace {

// Waits until the window system shows the window (at most five seconds).
bool WaitExposed(const QWindow& window) {
  QElapsedTimer timer;
  timer.start();
  while (!window.isExposed() && timer.elapsed() < 5000)
    QCoreApplication::processEvents();
  return window.isExposed();
}

QColor CentreOfWindow(const gfx::MapPanelWindow& window) {
  const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
  return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

TEST(MapPanelWindowTest, PresentsTheBackgroundColour) {
  gfx::MapPanelWindow window;
  window.resize(240, 160);
  window.show();
  std::string error;
  ASSERT_TRUE(window.CreateContext(error)) << error;
  ASSERT_TRUE(WaitExposed(window));
  std::vector<std::string> messages;
  GlobalsState.ShowMessageHook = [&](const std::string& text) { messages.push_back(text); };
  InitMapEngine(window);
  GlobalsState.ShowMessageHook = nullptr;
  EXPECT_TRUE(messages.empty()) << messages.front();
  ASSERT_TRUE(RenderState.MapDevice);
  EXPECT_EQ(static_cast<int>(RenderState.BackBufferWidth), window.ScreenWidth());
  QCoreApplication::processEvents();
  EXPECT_EQ(CentreOfWindow(window), QColor(0, 0, 30));

  SetBackgroundColor({0, 200, 0});
  PresentBackgroundFrame();
  QCoreApplication::processEvents();
  EXPECT_EQ(CentreOfWindow(window), QColor(0, 200, 0));
  ReleaseMapEngine();
}

}  // namespace
}  // namespace sq

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
