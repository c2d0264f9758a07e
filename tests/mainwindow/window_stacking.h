#pragma once
// How the display stacks two windows of the program under test.

#include <QByteArray>
#include <QProcess>
#include <QWidget>

namespace sqtest {

// Whether the display stacks the window Upper above the window Lower: two windows of the screen,
// or two native windows within one window. The suite runs its programs side by side on one
// display, so another program's window may lie over both; their order is what counts. xwininfo
// lists the windows of the screen's tree top-most first at each level.
inline bool StackedAbove(const QWidget& Upper, const QWidget& Lower) {
  QProcess xwininfo;
  xwininfo.start("xwininfo", {"-root", "-tree"});
  // The whole tree of a display shared by many programs: under load the listing takes seconds,
  // and a cut listing would read as the wrong order.
  xwininfo.waitForFinished(60000);
  const QByteArray listing = xwininfo.readAllStandardOutput();
  const auto place = [&listing](const QWidget& Window) {
    return listing.indexOf("0x" + QByteArray::number(qulonglong(Window.winId()), 16) + " ");
  };
  const qsizetype upper = place(Upper), lower = place(Lower);
  return upper >= 0 && lower >= 0 && upper < lower;
}

}  // namespace sqtest
