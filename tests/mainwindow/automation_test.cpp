// Presentation sequences in the real main window: what a recording holds, and playback stepped
// by clicks on the map until a click after the last event ends it.

#include "mainwindow/automation.h"

#include "engine/camera_flights.h"
#include "engine/render.h"
#include "mainwindow/program_run.h"
#include "panels/products.h"
#include "tools/presentation_sequence.h"

#include <QMenuBar>
#include <QMouseEvent>

#include <fstream>

namespace {

using sqtest::ProgramRun;

void ClickMap() {
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  EXPECT_TRUE(sq::Automation->HandleMapEvent(&release));
}

TEST(AutomationTest, MenuHoldsTheAutomationItems) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QStringList captions;
  for (QAction* action : run->Window()->menuBar()->findChildren<QAction*>())
    captions << action->text();
  for (const char* caption : {"Automation", "Web Uploading", "Command Line Graphics",
                              "Video Rendering", "Begin Recording", "End Recording",
                              "Begin AutoCapture", "Create mpeg from AutoCapture Directory"})
    EXPECT_TRUE(captions.contains(caption)) << caption;
}

// Begin records the view and the map; a product button adds a C event; the end an E event.
TEST(AutomationTest, RecordingHoldsViewMapStateClicksAndEnd) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  sq::Automation->BeginRecording();
  sq::ForcedProductRow = 0;
  sq::ForcedProductCol = 0;
  sq::FrmMapProducts->ProductListButtonClicked(-1, -1);
  sq::ForcedProductRow = sq::ForcedProductCol = -1;
  sq::Automation->RecordEndEvent();
  const std::vector<std::string> events = sq::Automation->RecordedSequence();
  ASSERT_EQ(events.size(), 4u);
  const auto camera = sq::ReadSequenceStep(events[0]);
  ASSERT_TRUE(camera.has_value());
  EXPECT_EQ(camera->Letter, 'M');
  EXPECT_DOUBLE_EQ(camera->Scale, sq::MapScale);
  EXPECT_EQ(events[1].rfind("S,", 0), 0u);
  EXPECT_TRUE(events[2].starts_with("C,") && events[2].ends_with(",0,0")) << events[2];
  EXPECT_EQ(events[3].rfind("E,", 0), 0u);
}

TEST(AutomationTest, PlaybackStepsOneEventPerClickAndEndsAfterTheLast) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const auto file = run->Served("show.qzsequence");
  std::ofstream(file, std::ios::binary)
      << sq::SequenceFileText({sq::CameraEvent(0, 2, 300, -200), sq::CameraEvent(1, 3, 400, -250)});
  sq::Automation->StartPlayback(file.string());
  EXPECT_TRUE(sq::Automation->SequencePlaying());
  sq::FinishCameraFlights();
  EXPECT_DOUBLE_EQ(sq::MapScale, 2);
  EXPECT_DOUBLE_EQ(sq::ViewCenterX, 300);
  EXPECT_DOUBLE_EQ(sq::ViewCenterY, -200);
  ClickMap();
  sq::FinishCameraFlights();
  EXPECT_DOUBLE_EQ(sq::MapScale, 3);
  EXPECT_DOUBLE_EQ(sq::ViewCenterX, 400);
  ClickMap();  // the empty event after the last separator
  EXPECT_TRUE(sq::Automation->SequencePlaying());
  ClickMap();
  EXPECT_FALSE(sq::Automation->SequencePlaying());
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  EXPECT_FALSE(sq::Automation->HandleMapEvent(&release));  // the map has its clicks back
}

TEST(AutomationTest, EmptySequenceEndsAtTheFirstClick) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const auto file = run->Served("empty.qzsequence");
  std::ofstream(file, std::ios::binary) << "";
  sq::Automation->StartPlayback(file.string());
  EXPECT_TRUE(sq::Automation->SequencePlaying());
  ClickMap();
  EXPECT_FALSE(sq::Automation->SequencePlaying());
}

}  // namespace
