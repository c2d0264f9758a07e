// The hooks of the running program: every hook held in a std::function that the program's code
// calls is installed once the main window exists, and the program's messages show in a box over
// the main window, also when a worker thread raises them.

#include "engine/camera_flights.h"
#include "engine/frame.h"
#include "engine/legend.h"
#include "engine/placefile.h"
#include "engine/render.h"
#include "engine/screen_elements.h"
#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "mainwindow/automation.h"
#include "mainwindow/map.h"
#include "mainwindow/model_probe.h"
#include "models/product_catalogue.h"
#include "models/program_settings.h"
#include "products/model_grids.h"
#include "products/placefile_load.h"
#include "products/product_assembly.h"
#include "products/tiffbmp.h"
#include "products/warning_products.h"
#include "program_run.h"

#include <QMessageBox>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace sq {
namespace {

struct THook {
  std::string Name;
  std::function<bool()> Installed;
};

#define SQ_HOOK(Holder, Member)                 \
  THook {                                       \
#Member, [] { return bool(Holder.Member); } \
  }

// Every hook of the program-wide state that the main window installs as it is built. A hook
// added to one of the headers below belongs here, or in HooksInstalledElsewhere.
const std::vector<THook>& MainWindowHooks() {
  static const std::vector<THook> hooks{
      SQ_HOOK(GlobalsState, ShowMessageHook),
      SQ_HOOK(GlobalsState, ShowErrorHook),
      SQ_HOOK(GlobalsState, ShowTextHook),
      SQ_HOOK(LegendState, LegendFrameTimeShown),
      SQ_HOOK(PlacefileLoadState.PlacefileLoadHooks, SelectedRadarSite),
      SQ_HOOK(PlacefileLoadState.PlacefileLoadHooks, LoadEnded),
      SQ_HOOK(PlacefileState.PlacefileHooks, SetPlacefileTimer),
      SQ_HOOK(PlacefileState.PlacefileHooks, TiffToBitmap),
      SQ_HOOK(PlacefileState.PlacefileHooks, LayerPlaced),
      SQ_HOOK(EngineHooks, SetRenderTimerInterval),
      SQ_HOOK(FrameState.FrameStages, CameraFlights),
      SQ_HOOK(FrameState.FrameStages, BorderLayers),
      SQ_HOOK(FrameState.FrameStages, MapOverlays),
      SQ_HOOK(FrameState.FrameStages, ScreenStage),
      SQ_HOOK(FrameState.FrameStages, ScreenEffects),
      SQ_HOOK(ScreenElementsState.ScreenElementSources, LabelItem),
      SQ_HOOK(ScreenElementsState.ScreenElementSources, LegendTextures),
      SQ_HOOK(ScreenElementsState.ScreenElementSources, HomeConditions),
      SQ_HOOK(ScreenElementsState.ScreenElementSources, NavigatorZoom),
      SQ_HOOK(ScreenElementsState.ScreenElementSources, MouseButtonDown),
      SQ_HOOK(ScreenElementsState.ScreenElementSources, MouseDownButton),
      SQ_HOOK(ModelProbeState, DataProbeDisarmed),
      SQ_HOOK(CameraFlightsState, CameraFlightEnded),
      SQ_HOOK(TiffReaderState, BeepHook),
      THook{"ApplySettingsToMainWindow", [] { return bool(ApplySettingsToMainWindow); }},
  };
  return hooks;
}

// The program-wide hooks and pointers through which the program calls into the main window.
const std::vector<THook>& HooksThatReachTheWindow() {
  static const std::vector<THook> hooks{
      SQ_HOOK(GlobalsState, ShowMessageHook),
      SQ_HOOK(GlobalsState, ShowErrorHook),
      SQ_HOOK(GlobalsState, ShowTextHook),
      SQ_HOOK(PlacefileLoadState.PlacefileLoadHooks, SelectedRadarSite),
      SQ_HOOK(PlacefileLoadState.PlacefileLoadHooks, LoadEnded),
      SQ_HOOK(PlacefileState.PlacefileHooks, SetPlacefileTimer),
      SQ_HOOK(EngineHooks, SetRenderTimerInterval),
      SQ_HOOK(ModelProbeState, DataProbeDisarmed),
      SQ_HOOK(ModelProductLinks(), RemoveLegend),
      SQ_HOOK(WarningProductLinks(), CountiesLoaderRunning),
      THook{"ApplySettingsToMainWindow", [] { return bool(ApplySettingsToMainWindow); }},
      THook{"Automation", [] { return Automation != nullptr; }},
      THook{"ProductHost", [] { return InstalledProductHost() != nullptr; }},
  };
  return hooks;
}

// Hooks of those headers that are installed by what uses them, while it runs, or that belong to
// one layer or load rather than to the program.
const std::set<std::string> HooksInstalledElsewhere{
    "IsRenderingVideo",       // by a video run as it starts
    "SetDialogStatus",        // by the placefile dialog while it exists
    "OffscreenPass",          // by the off-screen pass of the layers that draw one
    "ReleaseQueuedTextures",  // by the imagery tiles while they are loaded
    "ViewChanged",            // by the imagery tiles while they are loaded
    "MainThread",             // per placefile layer, by its threaded load
};

// The headers that declare the program-wide hooks.
const char* const HookHeaders[] = {
    "foundations/globals.h",     "engine/legend.h",          "products/placefile_load.h",
    "engine/placefile.h",        "engine/render.h",          "engine/frame.h",
    "engine/screen_elements.h",  "mainwindow/model_probe.h", "engine/camera_flights.h",
    "models/program_settings.h", "products/tiffbmp.h"};

std::vector<std::string> DeclaredHooks(const std::string& Header) {
  std::ifstream in(std::string(SQ_SOURCE_DIR) + "/" + Header);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  const std::regex declaration(R"(std::function<[^;]*> +([A-Za-z_]\w*);)");
  std::vector<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it)
    names.push_back((*it)[1]);
  return names;
}

class MainWindowHooksTest : public sqtest::MainWindowFixture {};

TEST_F(MainWindowHooksTest, EveryHookTheProgramCallsIsInstalledWithTheMainWindow) {
  for (const THook& hook : MainWindowHooks())
    EXPECT_TRUE(hook.Installed()) << hook.Name << " is not installed";
}

TEST_F(MainWindowHooksTest, EveryDeclaredHookIsCheckedOrInstalledByItsUser) {
  std::set<std::string> checked(HooksInstalledElsewhere);
  for (const THook& hook : MainWindowHooks())
    checked.insert(hook.Name);
  int declared = 0;
  for (const char* header : HookHeaders)
    for (const std::string& name : DeclaredHooks(header)) {
      ++declared;
      EXPECT_TRUE(checked.count(name)) << name << " (" << header << ") is in no list";
    }
  EXPECT_GE(declared, int(MainWindowHooks().size()));
}

// Once the window is destroyed, no hook is left through which the program could still call it.
TEST_F(MainWindowHooksTest, ADestroyedWindowLeavesNoHookThatReachesIt) {
  for (const THook& hook : HooksThatReachTheWindow())
    ASSERT_TRUE(hook.Installed()) << hook.Name << " is not installed with the window";
  std::vector<std::string> left;
  sqtest::ProgramRun::End([&left] {
    for (const THook& hook : HooksThatReachTheWindow())
      if (hook.Installed())
        left.push_back(hook.Name);
  });
  EXPECT_EQ(left, std::vector<std::string>{});
}

// The box a message opens, read and closed while it waits for its answer.
struct TShownBox {
  QString Title, Text;
  QWidget* Owner = nullptr;
  bool Modal = false;
};

std::vector<TShownBox> ShowAndAnswer(const std::function<void()>& Show) {
  std::vector<TShownBox> shown;
  sqtest::AnswerModals(Show, [&shown](QWidget& modal) {
    if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
      shown.push_back({box->windowTitle(), box->text(), box->parentWidget(), box->isModal()});
      box->accept();
    }
  });
  return shown;
}

TEST_F(MainWindowHooksTest, AMessageShowsInAModalBoxOverTheMainWindow) {
  const std::vector<TShownBox> shown = ShowAndAnswer([] {
    ShowMessage("Cannot save the map image.\r\nThe folder is read-only.");
    ShowMessage("Error clearing map.");
  });
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Title, "Stormquill");
  EXPECT_EQ(shown[0].Text, "Cannot save the map image.\nThe folder is read-only.");
  EXPECT_EQ(shown[0].Owner, window);
  EXPECT_TRUE(shown[0].Modal);
  EXPECT_EQ(shown[1].Text, "Error clearing map.");
}

// A world file with a line that is no number is reported in an error box over the main window.
TEST_F(MainWindowHooksTest, ABadWorldFileShowsAnErrorBox) {
  sqtest::TempDir folder;
  const std::string path = (folder.path() / "bad.jgw").string();
  std::ofstream(path, std::ios::binary) << "1\n0\n0\n-1\nabc\n5\n";
  auto seen = std::make_shared<sqtest::TMessageBoxSeen>();
  sqtest::ReadNextMessageBox(seen);
  EXPECT_TRUE(TWorldFile::CreateFromFile(path).Invalid);
  EXPECT_EQ(seen->Title, "Stormquill");
  EXPECT_EQ(seen->Text.toStdString(), "Invalid Georeference file: " + path);
  EXPECT_EQ(seen->Icon, QMessageBox::Critical);
}

// Widgets live on the main thread: a worker thread's message is shown there.
TEST_F(MainWindowHooksTest, AMessageOfAWorkerThreadShowsOnTheMainThread) {
  const std::vector<TShownBox> shown = ShowAndAnswer([] {
    std::thread([] { ShowMessage("No observation data"); }).join();
    sqtest::Pause(1000);
  });
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, "No observation data");
  EXPECT_EQ(shown[0].Owner, window);
}

// The legend's frame time of a looping layer is kept as its catalogue item's current frame time.
TEST_F(MainWindowHooksTest, TheLegendsFrameTimeIsKeptByTheCatalogueItem) {
  constexpr TDateTime shownTime = 46372.25;
  LegendState.LegendFrameTimeShown({9, 8}, shownTime);
  EXPECT_EQ(CatalogueItem(9, 8)->FrameTime, shownTime);
  LegendState.LegendFrameTimeShown({42, 0}, shownTime);  // no such item: nothing happens
}

}  // namespace
}  // namespace sq
