// Presentation sequences in the real main window: what a recording holds, and playback stepped
// by clicks on the map until a click after the last event ends it.

#include "engine/map_view.h"
#include "mainwindow/automation.h"

#include "engine/camera_flights.h"
#include "engine/render.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "mainwindow/map_utils.h"
#include "mainwindow/program_run.h"
#include "mainwindow/tool_windows.h"
#include "models/product_catalogue.h"
#include "models/text_editing.h"
#include "panels/map_layerdefeditor.h"
#include "panels/options.h"
#include "panels/products.h"
#include "products/placefile_load.h"
#include "support/files.h"
#include "support/ftp_server.h"
#include "support/temp_dir.h"
#include "support/video_picture.h"
#include "tools/autocapture.h"
#include "tools/cmd_builder.h"
#include "tools/presentation_sequence.h"
#include "tools/upload.h"
#include "tools/video_dialog.h"
#include "tools/video_render.h"
#include "tools/web_uploading.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <tuple>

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

// AutoCapture from its menu item: each tick of its timer saves the next numbered bitmap of the map
// while the timer runs the refresh pass in place of the refresh timer; the end writes the count
// of frames saved and gives the refresh pass back.
TEST(AutomationTest, AutoCaptureSavesNumberedFramesAndTheirCountFromItsMenuItem) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QAction* item = nullptr;
  for (QAction* action : run->Window()->menuBar()->findChildren<QAction*>())
    if (action->text() == "Begin AutoCapture")
      item = action;
  ASSERT_NE(item, nullptr);
  const sqtest::TempDir folder;
  sqtest::AnswerModals([item] { item->trigger(); },
                       [&](QWidget& modal) {
                         if (auto* dialog = qobject_cast<QFileDialog*>(&modal)) {
                           dialog->setDirectory(QString::fromStdString(folder.path().string()));
                           static_cast<QDialog*>(dialog)->accept();
                         }
                       });
  EXPECT_EQ(item->text(), "End AutoCapture");
  EXPECT_TRUE(sq::Automation->ACTimer->Enabled());
  EXPECT_FALSE(run->Window()->ProductUpdate->Enabled());
  sq::Automation->ACTimerTimer();
  sq::Automation->ACTimerTimer();
  item->trigger();
  EXPECT_EQ(item->text(), "Begin AutoCapture");
  EXPECT_FALSE(sq::Automation->ACTimer->Enabled());
  EXPECT_TRUE(run->Window()->ProductUpdate->Enabled());
  EXPECT_EQ(sqtest::ReadWhole(folder / "QZAutoCapture"), "2");
  for (const char* frame : {"QZAutoCapture0.bmp", "QZAutoCapture1.bmp"}) {
    const QImage image(QString::fromStdString((folder / frame).string()), "BMP");
    EXPECT_FALSE(image.isNull()) << frame;
    EXPECT_GT(image.width(), 100) << frame;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "QZAutoCapture2.bmp"));
}

// A folder without AutoCapture frames gets no video file, and the user is told so.
TEST(AutomationTest, AnAutoCaptureFolderWithoutFramesGetsNoVideoAndSaysSo) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const sqtest::TempDir folder;
  QStringList shown;
  sqtest::AnswerModals([] { sq::Automation->CreateMpegFromAutoCaptureDirectory(); },
                       [&](QWidget& modal) {
                         if (auto* dialog = qobject_cast<QFileDialog*>(&modal)) {
                           dialog->setDirectory(QString::fromStdString(folder.path().string()));
                           static_cast<QDialog*>(dialog)->accept();  // as its own button does
                         } else if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
                           shown << box->text();
                           box->accept();
                         }
                       });
  const std::string video = (folder / sq::AutoCaptureVideoFile).string();
  EXPECT_EQ(shown, QStringList{QString::fromStdString("No AutoCapture frames were found in " +
                                                      folder.path().string() +
                                                      ": no video was written.")});
  EXPECT_FALSE(std::filesystem::exists(video));
}

// Begin records the view and the map; a product button adds a C event; the end an E event.
TEST(AutomationTest, RecordingHoldsViewMapStateClicksAndEnd) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  sq::Automation->BeginRecording();
  sq::MapProductsState.ForcedProductRow = 0;
  sq::MapProductsState.ForcedProductCol = 0;
  sq::FrmMapProducts->ProductListButtonClicked(-1, -1);
  sq::MapProductsState.ForcedProductRow = sq::MapProductsState.ForcedProductCol = -1;
  sq::Automation->RecordEndEvent();
  const std::vector<std::string> events = sq::Automation->RecordedSequence();
  ASSERT_EQ(events.size(), 4u);
  const auto camera = sq::ReadSequenceStep(events[0]);
  ASSERT_TRUE(camera.has_value());
  EXPECT_EQ(camera->Letter, 'M');
  EXPECT_DOUBLE_EQ(camera->Scale, sq::MapView.MapScale);
  EXPECT_EQ(events[1].rfind("S,", 0), 0u);
  EXPECT_TRUE(events[2].starts_with("C,") && events[2].ends_with(",0,0")) << events[2];
  EXPECT_EQ(events[3].rfind("E,", 0), 0u);
}

// The shared file dialogs, as the program's start makes them, when the program has none yet.
std::unique_ptr<sq::TFrmMapUtils> SharedDialogs() {
  return sq::FrmMapUtils ? nullptr : std::make_unique<sq::TFrmMapUtils>();
}

// "Open" offers layer and map files together first, then each kind; a running recording gains the
// map's state after a file is opened and nothing after a cancelled dialog. A name typed without
// an extension opens the layer file of that name.
TEST(AutomationTest, OpenRecordsTheMapStateOnlyAfterAFile) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const auto dialogs = SharedDialogs();
  const sqtest::TempDir dir;
  const std::string map = (dir / "none.qzmap").string();
  std::ofstream(map, std::ios::binary) << "Z3.5\r\n";
  QStringList filters;
  std::string chosen;
  const auto open = [&] {
    sqtest::AnswerModals([] { sq::FrmMap->RunMenuCommand("Open1"); },
                         [&](QWidget& modal) {
                           auto* dialog = qobject_cast<QFileDialog*>(&modal);
                           if (!dialog)
                             return;
                           filters = dialog->nameFilters();
                           if (chosen.empty())
                             dialog->reject();
                           else
                             sqtest::ChooseFile(*dialog, chosen);
                         });
  };
  sq::Automation->BeginRecording();
  const std::size_t atBegin = sq::Automation->RecordedSequence().size();
  open();
  EXPECT_EQ(filters, (QStringList{"Storm Quill Layer or Map (*.wlayer *.qzmap)",
                                  "Storm Quill Layer (*.wlayer)", "Storm Quill Map (*.qzmap)"}));
  EXPECT_EQ(sq::Automation->RecordedSequence().size(), atBegin);
  chosen = map;
  open();
  const std::vector<std::string> events = sq::Automation->RecordedSequence();
  ASSERT_EQ(events.size(), atBegin + 1);
  EXPECT_EQ(events.back().rfind("S,", 0), 0u) << events.back();

  sq::TLayerSettings& settings = sq::CatalogueItem(3, 0)->Settings;
  const sq::TLayerSettings before = settings;
  std::ofstream(dir / "mine.wlayer", std::ios::binary) << "-W-3-0\r\n0|zIndex|77";
  chosen = (dir / "mine").string();
  open();
  EXPECT_EQ(sq::GetLayerSetting(settings, "zIndex"), "77");
  sq::FrmMap->ClearMap();
  settings = before;
}

// "Save Map As..." takes a name typed without an extension as a map file's: a new name is saved
// under it with the view, and an existing map file of that name is replaced only when the user
// says yes to the dialog's question.
TEST(AutomationTest, SaveMapAsTakesATypedNameAsAMapFileAndAsksBeforeReplacingIt) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const auto dialogs = SharedDialogs();
  const sqtest::TempDir dir;
  const auto kept = dir / "kept.qzmap";
  std::ofstream(kept, std::ios::binary) << "-W-3-0\r\n0|zIndex|77$";
  const std::string old = sqtest::ReadWhole(kept);
  QStringList filters;
  int questions = 0;
  // Saves under Typed, answering a question about replacing a file with Replace; after a no the
  // user cancels the dialog.
  const auto save = [&](const std::string& Typed, bool Replace) {
    const auto answerQuestion = [&](QWidget& modal) {
      if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
        ++questions;
        box->button(Replace ? QMessageBox::Yes : QMessageBox::No)->click();
      }
    };
    sqtest::AnswerModals([] { sq::FrmMap->RunMenuCommand("SaveMapAs1"); },
                         [&](QWidget& modal) {
                           auto* dialog = qobject_cast<QFileDialog*>(&modal);
                           if (!dialog)
                             return;
                           filters = dialog->nameFilters();
                           sqtest::AnswerModals(
                               [&] { sqtest::ChooseFile(*dialog, (dir / Typed).string()); },
                               answerQuestion);
                           if (dialog->isVisible())
                             dialog->reject();
                         });
  };
  save("fresh", false);
  EXPECT_EQ(filters, QStringList{"Storm Quill Map (*.qzmap)"});
  EXPECT_EQ(questions, 0);
  ASSERT_TRUE(std::filesystem::exists(dir / "fresh.qzmap"));
  EXPECT_TRUE(sqtest::ReadWhole(dir / "fresh.qzmap").starts_with("C"));
  EXPECT_FALSE(std::filesystem::exists(dir / "fresh"));

  save("kept", false);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(sqtest::ReadWhole(kept), old);
  save("kept", true);
  EXPECT_EQ(questions, 2);
  EXPECT_TRUE(sqtest::ReadWhole(kept).starts_with("C"));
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
  // The window says that the map waits for clicks.
  EXPECT_TRUE(sq::FrmMap->windowTitle().contains("click the map for each next step"));
  // The pointer is the embedded map window's own: X shows it over the map.
  ASSERT_NE(sq::FrmMap->MapWindow, nullptr);
  EXPECT_EQ(sq::FrmMap->MapWindow->cursor().shape(), Qt::PointingHandCursor);
  sq::FinishCameraFlights();
  EXPECT_DOUBLE_EQ(sq::MapView.MapScale, 2);
  EXPECT_DOUBLE_EQ(sq::MapView.ViewCenterX, 300);
  EXPECT_DOUBLE_EQ(sq::MapView.ViewCenterY, -200);
  ClickMap();
  sq::FinishCameraFlights();
  EXPECT_DOUBLE_EQ(sq::MapView.MapScale, 3);
  EXPECT_DOUBLE_EQ(sq::MapView.ViewCenterX, 400);
  ClickMap();  // the empty event after the last separator
  EXPECT_TRUE(sq::Automation->SequencePlaying());
  ClickMap();
  EXPECT_FALSE(sq::Automation->SequencePlaying());
  EXPECT_EQ(sq::FrmMap->windowTitle(), "Stormquill");
  EXPECT_EQ(sq::FrmMap->MapWindow->cursor().shape(), Qt::ArrowCursor);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  EXPECT_FALSE(sq::Automation->HandleMapEvent(&release));  // the map has its clicks back
}

// A step that cannot be read is reported and stays the next step: each click tries it again.
TEST(AutomationTest, UnreadableStepIsTriedAgainByTheNextClick) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const auto file = run->Served("unreadable.qzsequence");
  std::ofstream(file, std::ios::binary)
      << sq::SequenceFileText({"M,0,wide,300,-200", sq::CameraEvent(1, 5, 410, -260)});
  for (const bool started : {false, true}) {
    auto seen = std::make_shared<sqtest::TMessageBoxSeen>();
    sqtest::ReadNextMessageBox(seen);
    if (started)
      ClickMap();
    else
      sq::Automation->StartPlayback(file.string());
    EXPECT_EQ(seen->Text, "'wide' is not a valid floating point value");
  }
  sq::FinishCameraFlights();
  EXPECT_NE(sq::MapView.MapScale, 5);  // the event after it was never played
  sq::Automation->EndPlayback();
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

// A finished camera flight and the layer settings editor's "Done" each add their event.
TEST(AutomationTest, FlightEndAndLayerEditorApplyAreRecorded) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  sq::Automation->BeginRecording();
  const std::size_t begun = sq::Automation->RecordedSequence().size();
  sq::QueueCameraFlight({250, -150, 0}, 500, false, 1.5);
  sq::FinishCameraFlights();
  ASSERT_EQ(sq::Automation->RecordedSequence().size(), begun + 1);
  const auto camera = sq::ReadSequenceStep(sq::Automation->RecordedSequence().back());
  ASSERT_TRUE(camera.has_value());
  EXPECT_EQ(camera->Letter, 'M');
  EXPECT_DOUBLE_EQ(camera->Scale, 1.5);
  EXPECT_DOUBLE_EQ(camera->CenterX, 250);

  sq::EditLayerSettings(*run->Window(), 0, 0);
  ASSERT_NE(sq::FrmMapProductsLayerDefinitionsEditor, nullptr);
  sq::FrmMapProductsLayerDefinitionsEditor->Button1Click();
  ASSERT_EQ(sq::Automation->RecordedSequence().size(), begun + 2);
  EXPECT_TRUE(sq::Automation->RecordedSequence().back().starts_with("S,"));
  sq::Automation->RecordEndEvent();
}

QDialog* DialogTitled(const QString& Title) {
  for (QDialog* dialog : ProgramRun::Get()->Window()->findChildren<QDialog*>())
    if (dialog->windowTitle() == Title)
      return dialog;
  return nullptr;
}

QAction* MenuItem(const QString& Caption) {
  for (QAction* action : ProgramRun::Get()->Window()->menuBar()->findChildren<QAction*>())
    if (action->text() == Caption)
      return action;
  return nullptr;
}

// "Compression Settings" opens the settings dialog at its video page.
TEST(AutomationTest, CompressionSettingsOpenTheSettingsAtTheVideoPage) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QAction* video = MenuItem("Video Rendering");
  ASSERT_NE(video, nullptr);
  video->trigger();
  QDialog* dialog = DialogTitled("Configure Video Rendering");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  QPushButton* compression = nullptr;
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == "Compression Settings")
      compression = button;
  ASSERT_NE(compression, nullptr);
  compression->click();
  ASSERT_NE(sq::FrmOptions, nullptr);
  EXPECT_TRUE(sq::FrmOptions->isVisible());
  EXPECT_EQ(sq::FrmOptions->Pages->tabText(sq::FrmOptions->Pages->currentIndex()),
            "Video && Capture");
  sq::FrmOptions->close();
  dialog->close();
}

// While a text box of the automation dialogs has the focus, the map's one-key shortcuts are off.
TEST(AutomationTest, DialogTextBoxesSuppressTheShortcutsWhileFocused) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  for (const auto& [item, title] :
       {std::pair{"Video Rendering", "Configure Video Rendering"},
        std::pair{"Web Uploading", "Web Uploading"},
        std::pair{"Command Line Graphics", "Command Line Graphics Builder"}}) {
    QAction* action = MenuItem(item);
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
    QDialog* dialog = DialogTitled(title);
    ASSERT_NE(dialog, nullptr) << title;
    const QList<QLineEdit*> boxes = dialog->findChildren<QLineEdit*>();
    ASSERT_FALSE(boxes.isEmpty());
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    sq::TextEditingState.EditingText = false;
    QApplication::sendEvent(boxes.front(), &in);
    EXPECT_TRUE(sq::TextEditingState.EditingText) << title;
    QApplication::sendEvent(boxes.front(), &out);
    EXPECT_FALSE(sq::TextEditingState.EditingText) << title;
    dialog->close();
  }
}

// "Test FTP Connection" without a host warns with the reason instead of a bare failure notice.
TEST(AutomationTest, FtpTestWithoutAHostWarnsWhy) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  MenuItem("Web Uploading")->trigger();
  QDialog* dialog = DialogTitled("Web Uploading");
  ASSERT_NE(dialog, nullptr);
  sq::FrmWebUpload->Host->clear();
  QPushButton* test = sqtest::ButtonCaptioned(*dialog, "Test FTP Connection");
  ASSERT_NE(test, nullptr);
  auto seen = std::make_shared<sqtest::TMessageBoxSeen>();
  sqtest::ReadNextMessageBox(seen);
  test->click();
  EXPECT_EQ(seen->Text, "FTP Connection Failed: no host is given.");
  EXPECT_EQ(seen->Icon, QMessageBox::Warning);
  dialog->close();
}

// Each automation window is made by the first use of its menu item, held in its global, and
// shown again by every later use.
TEST(AutomationTest, EachAutomationWindowIsMadeOnceByItsMenuItem) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  using TGlobal = QDialog* (*)();
  const std::tuple<const char*, const char*, TGlobal> windows[] = {
      {"Video Rendering", "Configure Video Rendering", []() -> QDialog* { return sq::FrmVideo; }},
      {"Web Uploading", "Web Uploading", []() -> QDialog* { return sq::FrmWebUpload; }},
      {"Command Line Graphics", "Command Line Graphics Builder",
       []() -> QDialog* { return sq::FrmGraphicsCMDBuilder; }}};
  for (const auto& [item, title, global] : windows) {
    MenuItem(item)->trigger();
    QDialog* first = DialogTitled(title);
    ASSERT_NE(first, nullptr) << title;
    EXPECT_EQ(global(), first) << title;
    first->close();
    MenuItem(item)->trigger();
    EXPECT_EQ(global(), first) << title;
    EXPECT_TRUE(first->isVisible()) << title;
    first->close();
  }
}

// "Browse..." of the graphics builder asks through the main window's shared map-file dialog and
// puts the chosen map into the box and the command line.
TEST(AutomationTest, GraphicsBuilderBrowsesWithTheSharedMapDialog) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  std::optional<sq::TFrmMapUtils> utils;
  if (!sq::FrmMapUtils)
    utils.emplace();
  const sqtest::TempDir dir;
  const std::string map = (dir / "view.qzmap").string();
  std::ofstream(map, std::ios::binary) << "Z3.5\r\n";
  MenuItem("Command Line Graphics")->trigger();
  sq::TFrmGraphicsCMDBuilder* builder = sq::FrmGraphicsCMDBuilder;
  ASSERT_NE(builder, nullptr);
  QFileDialog* asked = nullptr;
  QWidget* owner = nullptr;
  QStringList filters;
  const auto browse = [builder] {
    for (QPushButton* button : builder->findChildren<QPushButton*>())
      if (button->text() == "Browse...")
        button->click();
  };
  sqtest::AnswerModals(browse, [&](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    if (!dialog)
      return;
    asked = dialog;
    owner = dialog->parentWidget();
    filters = dialog->nameFilters();
    sqtest::ChooseFile(*dialog, map);
  });
  EXPECT_EQ(asked, sq::FrmMapUtils->OpenDialog1());
  EXPECT_EQ(owner, builder);  // the dialog runs as a window of the builder
  EXPECT_EQ(filters, QStringList{"Storm Quill Map (*.qzmap)"});
  EXPECT_EQ(builder->MapFile->text().toStdString(), map);
  EXPECT_TRUE(builder->Parameter->text().startsWith(QString::fromStdString("'-makegraphic;" + map)))
      << builder->Parameter->text().toStdString();
  builder->close();
}

// Opens the video dialog from the menu, fills it from Config and starts the run; the dialog.
sq::TFrmVideo* StartVideoFromDialog(const sq::TVideoConfiguration& Config) {
  MenuItem("Video Rendering")->trigger();
  auto* dialog = dynamic_cast<sq::TFrmVideo*>(DialogTitled("Configure Video Rendering"));
  if (!dialog)
    return nullptr;
  dialog->RecordToForm(Config);
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == "Initiate Video Rendering")
      button->click();
  return dialog;
}

// A video rendered from the dialog is drawn at its own size (the window cannot always shrink to
// it), locks the map and its head bar while it runs, lasts the length asked for, and leaves the
// window and the user's placefiles as they were.
TEST(AutomationTest, VideoRunDrawsAtTheVideosSizeAndGivesTheMapBack) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  sq::TFrmMap* window = run->Window();
  sqtest::TempDir dir;
  const std::string placefile = (dir / "square.txt").string();
  std::ofstream(placefile) << "Title: square\nColor: 255 0 255\n"
                              "Polygon:\n40, -100\n40, -90\n35, -90\n35, -100\n40, -100\nEnd:\n";
  sq::LoadPlacefile(placefile, -1, false, true, false, false);
  const auto shown = [&placefile] {
    for (const auto& layer : sq::PlacefileLoadState.Placefiles)
      if (layer && layer->Source == placefile)
        return !layer->Disabled && !layer->Pending && layer->Visible;
    return false;
  };
  ASSERT_TRUE(sqtest::WaitFor(shown));
  const std::string mapFile = (dir / "view.qzmap").string();
  std::ofstream(mapFile, std::ios::binary) << "C-97,38\r\nZ3.5\r\n";
  const Qt::WindowStates state = window->windowState();
  const QRect geometry = window->geometry();

  sq::TVideoConfiguration config;
  config.Format = sq::TVideoFormat::Mpeg;
  config.Width = 320;
  config.Height = 200;
  config.MapLengthSeconds = 2;
  config.SourcePath = mapFile;
  config.OutputPath = (dir / "view.mpeg").string();
  sq::TFrmVideo* dialog = StartVideoFromDialog(config);
  ASSERT_NE(dialog, nullptr);
  QSize drawn;
  bool headBarLocked = false;
  ASSERT_TRUE(sqtest::WaitFor(
      [&] {
        if (sq::VideoRunActive()) {
          drawn = QSize(sq::RenderState.PresentRect.Right - sq::RenderState.PresentRect.Left,
                        sq::RenderState.PresentRect.Bottom - sq::RenderState.PresentRect.Top);
          headBarLocked = !window->HeadBar->isEnabled();
        }
        return !sq::VideoRunActive() && dialog->Status->text() == "Rendering complete.";
      },
      120000));
  dialog->close();
  EXPECT_EQ(drawn, QSize(320, 200));
  EXPECT_TRUE(headBarLocked);
  EXPECT_TRUE(window->HeadBar->isEnabled());
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                          "stream=width,height,r_frame_rate,nb_read_frames", "-of", "csv=p=0",
                          QString::fromStdString(config.OutputPath)});
  probe.waitForFinished(60000);
  EXPECT_EQ(probe.readAllStandardOutput().trimmed().toStdString(), "320,200,30/1,60");
  // The user's placefile, shown on the main map, is in the video: the magenta square east of the
  // view's centre.
  const QImage frame = sqtest::DecodedPicture(config.OutputPath, (dir / "still.png").string());
  ASSERT_FALSE(frame.isNull());
  EXPECT_GT(sqtest::PixelsWhere(
                frame, [](QRgb p) { return qRed(p) > 180 && qBlue(p) > 180 && qGreen(p) < 100; }),
            100);
  const auto where = [](Qt::WindowStates State, const QRect& Rect) {
    return std::to_string(State) + " " + std::to_string(Rect.x()) + "," + std::to_string(Rect.y()) +
           " " + std::to_string(Rect.width()) + "x" + std::to_string(Rect.height());
  };
  EXPECT_TRUE(sqtest::WaitFor([&] {
    return window->windowState() == state && window->geometry() == geometry;
  })) << where(window->windowState(), window->geometry())
      << ", was " << where(state, geometry);
  EXPECT_TRUE(sqtest::WaitFor(shown));
}

// "Web Uploading" saves a password holding "|" (the stored form never holds one) and keeps the
// texts 8-bit in the file, as the program's other files are.
TEST(AutomationTest, WebUploadingSavesAPasswordWithABarAndEightBitTexts) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  sqtest::TempDir dir;
  const std::string file = (dir / "site.qzupload").string();
  MenuItem("Web Uploading")->trigger();
  sq::TFrmWebUpload* dialog = sq::FrmWebUpload;
  ASSERT_NE(dialog, nullptr);
  dialog->Host->setText("ftp.example.org");
  dialog->Directory->setText(QString::fromUtf8("pub/m\u00E9t\u00E9o"));
  dialog->Username->setText("mapper");
  dialog->Password->setText(QString::fromUtf8("s3cret|w\u00F6rd"));
  dialog->FileName->setText("storm.gif");
  QPushButton* save = sqtest::ButtonCaptioned(*dialog, "Save FTP Settings to *.qzupload File");
  ASSERT_NE(save, nullptr);
  QStringList messages;
  sqtest::AnswerModals([save] { save->click(); },
                       [&](QWidget& modal) {
                         if (auto* files = qobject_cast<QFileDialog*>(&modal))
                           sqtest::ChooseFile(*files, file);
                         else if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
                           messages << box->text();
                           box->accept();
                         }
                       });
  dialog->close();
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
  const std::string text = sqtest::ReadWhole(file);
  EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 4) << text;
  EXPECT_NE(text.find("|pub/m\xE9t\xE9o|"), std::string::npos) << text;
  EXPECT_EQ(text.find("w\xF6rd"), std::string::npos);
  const auto read = sq::ReadUploadSettings(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Password, "s3cret|w\xF6rd");
}

// Renders a short GIF of a map view from the video dialog with the upload settings Upload as its
// output, and waits for the program to close; gives the last status the window showed.
QString UploadVideoFromTheWindow(const sqtest::TempDir& Dir, const std::string& Upload) {
  sq::TFrmMap* window = sq::FrmMap;
  const std::string mapFile = (Dir / "view.qzmap").string();
  std::ofstream(mapFile, std::ios::binary) << "C-97,38\r\nZ3.5\r\n";
  sq::TVideoConfiguration config;
  config.Format = sq::TVideoFormat::Gif;
  config.Width = 160;
  config.Height = 100;
  config.MapLengthSeconds = 0;
  config.SourcePath = mapFile;
  config.OutputPath = Upload;
  QPointer<sq::TFrmVideo> watched = StartVideoFromDialog(config);
  EXPECT_FALSE(watched.isNull());
  QString lastStatus;
  EXPECT_TRUE(sqtest::WaitFor(
      [&] {
        if (watched)
          lastStatus = watched->Status->text();
        return !window->isVisible();
      },
      120000))
      << lastStatus.toStdString();
  return lastStatus;
}

// A video rendered from the window for upload arrives on the server and closes the program; the
// end of the upload is a command-line job's to report, and the file made for it stays.
TEST(AutomationTest, AVideoUploadedFromTheWindowKeepsItsFileAndClosesTheProgram) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  sqtest::TempDir dir, served;
  std::filesystem::create_directories(served / "pub");
  sqtest::FtpServer server(served.path(), "mapper", "s3cret|word");
  ASSERT_FALSE(server.host().empty()) << "python3-pyftpdlib is needed";
  const std::string upload = (dir / "site.qzupload").string();
  sq::SaveUploadSettings(upload, {server.host(), "pub", "mapper", "s3cret|word", "storm.gif"});
  EXPECT_EQ(UploadVideoFromTheWindow(dir, upload),
            "Uploading graphic to web server by means of FTP...");
  ASSERT_TRUE(std::filesystem::exists(served / "pub/storm.gif"));
  ASSERT_TRUE(std::filesystem::exists(upload + "temp"));
  EXPECT_EQ(std::filesystem::file_size(served / "pub/storm.gif"),
            std::filesystem::file_size(upload + "temp"));
}

// A video meant for upload whose FTP connection test fails closes the program, as the status
// says.
TEST(AutomationTest, FailedFtpTestAfterAVideoClosesTheProgram) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  sqtest::TempDir dir;
  const std::string upload = (dir / "site.qzupload").string();
  // Nothing listens on port 1 of this machine.
  sq::SaveUploadSettings(upload, {"127.0.0.1:1", "pub", "mapper", "s3cret", "storm.gif"});
  EXPECT_EQ(UploadVideoFromTheWindow(dir, upload), "FTP connection failed. Closing...");
}

}  // namespace
