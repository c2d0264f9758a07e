/*
 * Checks steps of the program's start, first as direct calls and then as a whole run. The direct
 * cases cover the choice of the next model run time and the size limit on the stored placefile
 * list. The last case starts the real executable as a child process, finds its window through the
 * X tools and ends it from outside.
 */
#include "mainwindow/map.h"

#include "support/temp_dir.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <fstream>

namespace sq {
namespace {

using namespace std::chrono;

// The 59 added minutes test the end of each hour: 05:59 gives 06:00, 06:59 already gives 12:00,
// and 18:59 rolls over to midnight of the next day.
TEST(StartupTest, ModelRunTimeIsTheNextSynopticHour) {
  const sys_days day = 2026y / December / 16;
  const struct {
    int hour;
    sys_seconds expected;
  } cases[] = {
      {0, day + 6h},   {5, day + 6h},   {6, day + 12h},      {11, day + 12h},
      {12, day + 18h}, {17, day + 18h}, {18, day + days(1)}, {23, day + days(1)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NextModelRunTime(day + hours(c.hour) + 59min), c.expected) << "hour " << c.hour;
}

// A list over the limit is emptied but stays in place; a missing one is reported as not replaced
// and is not created.
TEST(StartupTest, PlacefileListIsReplacedOnlyAboveTenMillionBytes) {
  sqtest::TempDir dir;
  const auto list = dir / "placefiles.dat";
  std::ofstream(list).close();
  std::filesystem::resize_file(list, 10'000'000);
  EXPECT_FALSE(GuardPlacefileList(list));
  EXPECT_EQ(std::filesystem::file_size(list), 10'000'000u);
  std::filesystem::resize_file(list, 10'000'001);
  EXPECT_TRUE(GuardPlacefileList(list));
  EXPECT_EQ(std::filesystem::file_size(list), 0u);
  EXPECT_FALSE(GuardPlacefileList(dir / "missing.dat"));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.dat"));
}

// Whether a top-level window titled "Stormquill" of that process exists on the display (other
// tests may show windows of the same title at the same time).
bool ProgramWindowShown(qint64 pid) {
  QProcess listing;
  listing.start("xwininfo", {"-root", "-tree"});
  listing.waitForFinished(5000);
  for (const QByteArray& line : listing.readAllStandardOutput().split('\n')) {
    if (!line.contains("\"Stormquill\""))
      continue;
    // An xwininfo tree line starts, after its indentation, with the window id that xprop needs.
    const QByteArray id = line.trimmed().split(' ').value(0);
    QProcess property;
    property.start("xprop", {"-id", QString::fromLatin1(id), "_NET_WM_PID"});
    property.waitForFinished(5000);
    // The leading space makes the whole number match: process 123 must not be taken for 4123.
    if (property.readAllStandardOutput().trimmed().endsWith(" " + QByteArray::number(pid)))
      return true;
  }
  return false;
}

// Starts the real program on the test display, waits for its window, then asks it to close.
TEST(StartupTest, ProgramShowsItsWindowAndClosesCleanly) {
  if (qEnvironmentVariableIsEmpty("DISPLAY"))
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  sqtest::TempDir data;
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("STORMQUILL_DATA", QString::fromStdString(data.path().string() + "/"));
  // The window has to exist on the X display for xwininfo to list it, whatever platform the test
  // run itself uses.
  env.insert("QT_QPA_PLATFORM", "xcb");
  program.setProcessEnvironment(env);
  program.start(SQ_PROGRAM_DIR "/Stormquill", {});
  ASSERT_TRUE(program.waitForStarted(10000));

  bool windowSeen = false;
  // Up to 100 looks with 200 ms between them give a slow start about twenty seconds.
  for (int attempt = 0; attempt < 100 && !windowSeen; ++attempt) {
    windowSeen = ProgramWindowShown(program.processId());
    if (!windowSeen)
      QThread::msleep(200);
  }
  EXPECT_TRUE(windowSeen);
  EXPECT_TRUE(std::filesystem::is_directory(data / "map_cache"));
  EXPECT_TRUE(std::filesystem::is_directory(data / "background_cache"));

  // On Unix this sends SIGTERM. A process killed by the signal would report CrashExit, so a normal
  // exit with code 0 means the program shut itself down.
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace sq
