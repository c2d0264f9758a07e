#pragma once
// The whole program in one process on the test display: a local server that serves the national
// radar mosaic, the program and per-machine folders of the run, and the real main window, made
// on first use and shown, and made again for a case that asks for another start.

#include "engine/frame.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/view_navigation.h"
#include "foundations/coordinates.h"
#include "foundations/map_data.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/map.h"
#include "mainwindow/program_state.h"

#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sqtest {

// Runs the event loop until the condition holds or the time is up; gives the condition.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < milliseconds)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

inline void Pause(int milliseconds) {
  WaitFor([] { return false; }, milliseconds);
}

// Keeps the map view the case began with and puts it back, drawn, when the case ends, however
// it ends.
class KeptView {
public:
  KeptView() = default;
  KeptView(const KeptView&) = delete;
  KeptView& operator=(const KeptView&) = delete;
  ~KeptView() {
    sq::MapView.MapScale = scale_;
    sq::MapView.ViewCenterX = centreX_;
    sq::MapView.ViewCenterY = centreY_;
    sq::RenderMapFrame(true, false, false);
  }

private:
  double scale_ = sq::MapView.MapScale, centreX_ = sq::MapView.ViewCenterX,
         centreY_ = sq::MapView.ViewCenterY;
};

// The button of Parent (at any depth) with this caption, or null.
inline QPushButton* ButtonCaptioned(const QWidget& Parent, const QString& Caption) {
  for (QPushButton* button : Parent.findChildren<QPushButton*>())
    if (button->text() == Caption)
      return button;
  return nullptr;
}

// The head bar's button with this caption, or null.
inline QPushButton* HeadBarButton(const QString& Caption) {
  return ButtonCaptioned(*sq::FrmMap->HeadBar, Caption);
}

// The main window's menu entry with this caption, or null.
inline QAction* MapMenuEntry(const QString& Caption) {
  for (QAction* action : sq::FrmMap->findChildren<QAction*>())
    if (action->text() == Caption)
      return action;
  return nullptr;
}

// The place of a radar site in the site table; the table's size when it is not there.
inline int SiteIndex(const std::string& Id) {
  const auto& sites = sq::MapDataState.RadarSites;
  return int(std::find_if(sites.begin(), sites.end(),
                          [&Id](const sq::TWSR88DRadar& s) { return s.SiteId == Id; }) -
             sites.begin());
}

// Closes the next message box and keeps its text; the watch ends with that box or with its
// timer.
struct TMessageBoxSeen {
  QString Title, Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
};

inline QTimer* ReadNextMessageBox(std::shared_ptr<TMessageBoxSeen> Seen) {
  auto* timer = new QTimer(sq::FrmMap);
  QObject::connect(timer, &QTimer::timeout, timer, [Seen, timer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
      return;
    *Seen = {box->windowTitle(), box->text(), box->icon()};
    box->accept();
    timer->deleteLater();
  });
  timer->start(50);
  return timer;
}

// Runs Call while giving each modal window it opens its answer, as a user at the screen would.
// Answer is handed each modal window once, when it shows, and must close it. A window that its
// answer leaves open (or that the answer does not know) fails the case and is rejected, so that
// the window's own event loop ends and the case fails at once instead of waiting for ever.
inline void AnswerModals(const std::function<void()>& Call,
                         const std::function<void(QWidget&)>& Answer) {
  std::vector<QWidget*> answering;  // an answer may open a window of its own and wait for it
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || std::ranges::count(answering, modal))
      return;
    const QPointer<QWidget> open(modal);
    answering.push_back(modal);
    Answer(*modal);
    answering.pop_back();
    if (!open || !open->isVisible())
      return;
    ADD_FAILURE() << "the modal window " << open->metaObject()->className() << " \""
                  << open->windowTitle().toStdString() << "\" stayed open after its answer";
    if (auto* dialog = qobject_cast<QDialog*>(open.data()))
      dialog->reject();
    else
      open->close();
  });
  poll.start(20);
  Call();
}

// Chooses File in a file dialog drawn with Qt's own widgets and accepts it, as typing the name
// and pressing the dialog's button does. selectFile leaves the name box alone while that box has
// the keyboard focus, which it takes once the dialog is active: an answer that came after the
// activation left the box empty and the dialog open. The focus is taken off the box first, so
// that the choice holds whether the dialog is active yet or not.
inline void ChooseFile(QFileDialog& Dialog, const std::string& File) {
  if (QWidget* focused = Dialog.focusWidget())
    focused->clearFocus();
  Dialog.selectFile(QString::fromStdString(File));
  static_cast<QDialog&>(Dialog).accept();  // as the dialog's own button does
}

// What the boxes that a call opened saw: the input boxes asked ("title: question") and the
// messages shown.
struct TBoxesSeen {
  QStringList Asked, Messages;
};

// Runs Call, answering its input boxes in turn (a text, or nothing to cancel) and acknowledging
// its message boxes.
inline TBoxesSeen AnswerBoxes(const std::function<void()>& Call,
                              std::vector<std::optional<QString>> Answers) {
  TBoxesSeen seen;
  AnswerModals(Call, [&seen, &Answers](QWidget& modal) {
    if (auto* message = qobject_cast<QMessageBox*>(&modal)) {
      seen.Messages << message->text();
      message->accept();
    } else if (auto* box = qobject_cast<QInputDialog*>(&modal); box && !Answers.empty()) {
      seen.Asked << box->windowTitle() + ": " + box->labelText();
      const std::optional<QString> answer = Answers.front();
      Answers.erase(Answers.begin());
      if (answer) {
        box->setTextValue(*answer);
        box->accept();
      } else {
        box->reject();
      }
    }
  });
  return seen;
}

class ProgramRun {
public:
  // The one application of every run, made on first use; never destroyed: Qt's input devices
  // must not be torn down by static destructors. A case makes it early to watch a program's
  // start-up with timers.
  static void EnsureApplication() {
    static int argc = 1;
    static char name[] = "Stormquill";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
      new QApplication(argc, argv);
  }

  // The run of this test program with Stormquill's extra arguments, started on first use; null
  // when there is no display (the tests then skip). BeforeStart runs once the run's folders are
  // set, before the window starts: it may write the files that start-up reads. A case that asks
  // for other arguments or another BeforeStart than the running program's, or comes after a case
  // that closed the program, gets a program of its own: the running one ends, every unit's state
  // is reset and the program starts again in new folders, as on a first start on a machine.
  static ProgramRun* Get(const std::vector<std::string>& arguments = {},
                         void (*beforeStart)() = nullptr) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
      return nullptr;
    if (current_ && (current_->arguments_ != arguments || current_->beforeStart_ != beforeStart ||
                     !current_->window_->isVisible()))
      delete std::exchange(current_, nullptr);
    if (!current_)
      current_ = new ProgramRun(arguments, beforeStart);
    return current_;
  }

  // A program started for the calling case alone, for a case that checks what a program shows
  // before any other case has used it.
  static ProgramRun* Restart(const std::vector<std::string>& arguments = {}) {
    delete std::exchange(current_, nullptr);
    return Get(arguments);
  }

  // Ends the running program as its user would; Inspect runs once its window is destroyed, before
  // the units are reset. The next case starts a program of its own.
  static void End(std::function<void()> Inspect) {
    if (!current_)
      return;
    current_->afterWindow_ = std::move(Inspect);
    delete std::exchange(current_, nullptr);
  }

  sq::TFrmMap* Window() const { return window_; }
  // Closes the program's window, as the user would, before the test program ends.
  static void Close() {
    if (sq::FrmMap) {
      sq::FrmMap->close();
      Pause(100);
    }
  }
  // A file in the folder the local server serves.
  std::filesystem::path Served(const std::string& path) const { return served_ / path; }
  std::string Url(const std::string& path) const { return server_->url("/" + path); }
  // The local server, for a case that answers a path with a handler of its own.
  FixtureServer& Server() const { return *server_; }
  // The targets (path and query) the local server has answered, in order.
  std::vector<std::string> Requests() const { return server_->requests(); }

  // One frame drawn without the navigator, read back from the map's back buffer.
  static QImage Frame() {
    sq::RenderMapFrame(false, true, false);
    return Shown();
  }

  // What the map panel shows now: the back buffer of the last frame presented, read without
  // drawing another.
  static QImage Shown() {
    const int width = sq::RenderState.PresentRect.Right - sq::RenderState.PresentRect.Left;
    const int height = sq::RenderState.PresentRect.Bottom - sq::RenderState.PresentRect.Top;
    const auto pixels = sq::RenderState.MapDevice->ReadPixels(
        sq::RenderState.PresentRect.Left, sq::RenderState.PresentRect.Top, width, height);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.setPixel(x, y, pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
    return image;
  }

  // One frame of the view centred on the place at the scale (map units per pixel), the view
  // the user would come back to.
  static QImage FrameAt(double longitude, double latitude, double scale) {
    const sq::TMapPoint centre = sq::GeoToMap(longitude, latitude);
    sq::MapView.MapScale = scale;
    sq::MapView.ViewCenterX = sq::ViewNavigationState.SavedCenterX = centre.X;
    sq::MapView.ViewCenterY = sq::ViewNavigationState.SavedCenterY = -centre.Y;
    return Frame();
  }

private:
  ProgramRun(const std::vector<std::string>& arguments, void (*beforeStart)())
      : arguments_(arguments), beforeStart_(beforeStart) {
    const auto mosaic = served_ / "radar/Conus/RadarImg/latest_radaronly.gif";
    std::filesystem::create_directories(mosaic.parent_path());
    std::filesystem::copy_file(std::string(SQ_FIXTURES_DIR) + "/raster/mosaic.gif", mosaic);
    server_ = std::make_unique<FixtureServer>(served_.path().string());
    setenv("STORMQUILL_SERVICE_BASE", server_->baseUrl().c_str(), 1);
    setenv("STORMQUILL_HOME", SQ_PROGRAM_DIR, 1);
    setenv("STORMQUILL_DATA", (data_.path().string() + "/").c_str(), 1);
    EnsureApplication();
    if (beforeStart)
      beforeStart();
    std::vector<std::string> all{SQ_PROGRAM_DIR "/Stormquill"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    window_ = new sq::TFrmMap(all);
    window_->show();
    WaitFor([] {
      return sq::FrameState.MainWindowReady && sq::RenderState.MapDevice &&
             !sq::FrmMap->LoadTimer->Enabled();
    });
  }

  // Ends the program as its user would and leaves the units as they were before it started.
  ~ProgramRun() {
    Close();
    delete window_;
    if (afterWindow_)
      afterWindow_();
    sq::ResetProgramState();
    // The closed window asked Qt to leave its event loop while none ran; Qt then ends every later
    // loop at once (modal boxes, menus) until the application's own loop has run.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }

  static inline ProgramRun* current_ = nullptr;
  std::vector<std::string> arguments_;
  void (*beforeStart_)();
  std::function<void()> afterWindow_;
  TempDir served_, data_;
  std::unique_ptr<FixtureServer> server_;
  sq::TFrmMap* window_ = nullptr;
};

// A test of the program's one main window, skipped without a display; Serve writes a file for
// the local server to serve.
class MainWindowFixture : public testing::Test {
protected:
  void SetUp() override {
    run = ProgramRun::Get();
    if (!run)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    window = run->Window();
  }

  void Serve(const std::string& path, const std::string& text) const {
    const auto file = run->Served(path);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  // Moves the pointer over the map window to a pixel of the map panel.
  void MoveTo(int X, int Y) const {
    const QPointF at(X, Y);
    QMouseEvent move(QEvent::MouseMove, at, window->MapWindow->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->MapWindow, &move);
  }

  ProgramRun* run = nullptr;
  sq::TFrmMap* window = nullptr;
};

// The window is closed after the last test, while Qt and the engine still run.
class ProgramRunEnvironment : public testing::Environment {
public:
  void TearDown() override { ProgramRun::Close(); }
};

inline testing::Environment* const ProgramRunCloser =
    testing::AddGlobalTestEnvironment(new ProgramRunEnvironment);

}  // namespace sqtest
