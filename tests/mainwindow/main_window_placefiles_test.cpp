// Placefiles in the running program: the command line's, parsed on a thread of its own while the
// window starts, arrives in the map and is drawn; a load refills an open layer-order box.

#include "engine/placefile_preparse.h"
#include "mainwindow/layer_menus.h"
#include "mainwindow/map.h"
#include "mainwindow/map_placefile_load.h"
#include "panels/options.h"
#include "panels/products.h"
#include "panels/string_display.h"
#include "products/placefile_load.h"

#include "program_run.h"
#include "support/fixture_server.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace sq {
namespace {

using sqtest::ProgramRun;

// A magenta square over most of the country, written before the program starts.
const std::filesystem::path& SquarePlacefile() {
  static const sqtest::TempDir* dir = new sqtest::TempDir;  // outlives the program's run
  static const std::filesystem::path file = [] {
    const auto path = *dir / "square.txt";
    std::ofstream(path) << "Title: square\nColor: 255 0 255\n"
                           "Polygon:\n60, -140\n60, -50\n15, -50\n15, -140\n60, -140\nEnd:\n";
    return path;
  }();
  return file;
}

TEST(MainWindowPlacefiles, ACommandLinePlacefileParsedWhileTheWindowStartsIsDrawn) {
  // A start of its own: the placefile parsed while this window starts, whatever ran before.
  const std::size_t takenBefore = BegunPlacefileParsesTaken();
  ProgramRun* run = ProgramRun::Restart({"-placefile|" + SquarePlacefile().string()});
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(sqtest::WaitFor([] { return PlacefileAt(0) && !PlacefileAt(0)->Pending; }));
  EXPECT_EQ(BegunPlacefileParsesTaken(), takenBefore + 1);
  const TMapPlacefileLayer* layer = PlacefileAt(0);
  EXPECT_EQ(layer->Title, "square");
  EXPECT_TRUE(layer->Visible);
  const QImage frame = ProgramRun::Frame();
  std::size_t magenta = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      magenta += frame.pixel(x, y) == qRgb(255, 0, 255);
  EXPECT_GT(magenta, std::size_t(frame.width()) * std::size_t(frame.height()) / 10);
}

// A "-placefile|" source that is a folder is no placefile: it is passed over without a word, and
// no placefile slot or selector group is made for it.
TEST(MainWindowPlacefiles, ACommandLinePlacefileThatIsAFolderIsPassedOver) {
  static const sqtest::TempDir folder;
  ProgramRun* run = ProgramRun::Get({"-placefile|" + folder.path().string()});
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // The start-up's second stage, which loads the command line's placefiles, has run by now.
  EXPECT_EQ(PlacefileAt(0), nullptr);
}

// An open layer-order box is filled again as soon as a placefile has loaded.
TEST(MainWindowPlacefiles, AnOpenLayerOrderBoxIsFilledAgainWhenAPlacefileLoads) {
  // A start of its own: no triangle listed yet by an earlier run of the case.
  ProgramRun* run = ProgramRun::Restart({"-placefile|" + SquarePlacefile().string()});
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const sqtest::TempDir dir;
  const auto file = dir / "triangle.txt";
  std::ofstream(file) << "Title: triangle\nColor: 0 255 0\n"
                         "Polygon:\n40, -100\n41, -100\n40, -101\n40, -100\nEnd:\n";
  TFrmMap& window = *run->Window();
  window.ShowLayerOrders();
  ASSERT_TRUE(window.LayerOrderPanel->isVisible());
  const auto listed = [&window] {
    const std::vector<std::string> lines = window.LayerOrderBox->Lines();
    return std::find(lines.begin(), lines.end(), "triangle") != lines.end();
  };
  EXPECT_FALSE(listed());
  LoadPlacefile(file.string(), -1, false, true, false, false);
  EXPECT_TRUE(sqtest::WaitFor(listed));
  EXPECT_TRUE(window.LayerOrderPanel->isVisible());
  window.ShowLayerOrders();  // closed again
}

// A placefile loaded through the "Load Placefile..." dialog: the dialog says it has loaded, and a
// placefile without a title is named by its file in the selector's "View Errors" window.
TEST(MainWindowPlacefiles, TheLoadDialogSaysWhichPlacefileLoadedAndItsErrorsAreNamed) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const sqtest::TempDir dir;
  const std::string file = (dir / "untitled.txt").string();
  std::ofstream(file) << "Color: 0 255 0\nLine: 2, 0\n40, -100\nnorth, west\n41, -100\nEnd:\n";
  run->Window()->RunMenuCommand("ImportPlacefile1");
  ASSERT_TRUE(
      sqtest::WaitFor([] { return FrmMapPlacefileLoad && FrmMapPlacefileLoad->isVisible(); }));
  FrmMapPlacefileLoad->Edit1->setText(QString::fromStdString(file));
  FrmMapPlacefileLoad->Button2->click();
  const auto slot = [&file] {
    const auto& loaded = PlacefileLoadState.Placefiles;
    return int(std::find_if(loaded.begin(), loaded.end(),
                            [&file](const auto& Layer) {
                              return Layer && Layer->Source == file && Layer->Drawable;
                            }) -
               loaded.begin());
  };
  ASSERT_TRUE(sqtest::WaitFor([&] { return slot() < int(PlacefileLoadState.Placefiles.size()); }));
  EXPECT_EQ(FrmMapPlacefileLoad->Label2->text().toStdString(), "Status: Loaded " + file + ".");
  FrmMapPlacefileLoad->close();

  MapProductsState.MenuCol = slot();
  QAction* viewErrors = nullptr;
  for (QAction* action : FrmMapProducts->PlacefileMenu->actions())
    if (action->text() == "View Errors")
      viewErrors = action;
  ASSERT_NE(viewErrors, nullptr);
  viewErrors->trigger();
  ASSERT_TRUE(sqtest::WaitFor([] { return FrmStringDisplay && FrmStringDisplay->isVisible(); }));
  EXPECT_EQ(FrmStringDisplay->windowTitle().toStdString(), "Parser errors for: " + file);
  FrmStringDisplay->close();
  UnloadPlacefile(slot(), false);
}

// The user agent typed into the settings window goes with the placefile requests that follow,
// without a restart: the server answers with a placefile titled by the agent it was sent.
TEST(MainWindowPlacefiles, TheUserAgentOfTheSettingsWindowGoesWithTheNextPlacefileRequest) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  sqtest::FixtureServer server;
  server.server().Get("/agent.txt", [](const httplib::Request& Request, httplib::Response& Answer) {
    Answer.set_content("Title: " + Request.get_header_value("User-Agent") +
                           "\r\nColor: 0 255 0\r\nPlace: 38, -97, agent\r\n",
                       "text/plain");
  });
  const auto setAgent = [run](const QString& Agent) {
    run->Window()->RunMenuCommand("Options1");
    ASSERT_NE(FrmOptions, nullptr);
    FrmOptions->UserAgentEdit->setText(Agent);
    FrmOptions->close();
  };
  const std::string saved = ProgramSettings.PlacefileUserAgent;
  setAgent("Changed Agent 7");
  const std::string source = server.url("/agent.txt");
  LoadPlacefile(source, -1, false, true, false, false);
  const auto loaded = [&source]() -> const TMapPlacefileLayer* {
    for (const auto& layer : PlacefileLoadState.Placefiles)
      if (layer && layer->Source == source && !layer->Title.empty())
        return layer.get();
    return nullptr;
  };
  ASSERT_TRUE(sqtest::WaitFor([&] { return loaded() != nullptr; }));
  EXPECT_EQ(loaded()->Title, "Changed Agent 7");
  UnloadPlacefile(loaded()->Slot, false);
  setAgent(QString::fromStdString(saved));
}

}  // namespace
}  // namespace sq
