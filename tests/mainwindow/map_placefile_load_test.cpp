// The "Load Placefile..." dialog on Qt's offscreen platform.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "engine/map_types.h"
#include "foundations/globals.h"
#include "mainwindow/map.h"
#include "mainwindow/map_placefile_load.h"
#include "mainwindow/program_state.h"
#include "models/text_editing.h"
#include "products/placefile_load.h"
#include "support/temp_dir.h"

#include "gui_application.h"

namespace sq {
namespace {

class PlacefileDialogTest : public sqtest::WithGuiApplication, public testing::Test {
protected:
  void SetUp() override {
    PlacefileState.PlacefileCacheFolder = (dir_ / "placefile").string() + "/";
    // The map gets a layer before WeatherMap points to it and before the dialog is built.
    map_.AddLayer(nullptr);
    WeatherMap = &map_;
    dialog_ = std::make_unique<TFrmMapPlacefileLoad>(nullptr);
  }
  // The order matters: the dialog goes first, then the placefiles are unloaded while WeatherMap
  // still points to a live map. The pointer is cleared last, because map_ is a member and dies
  // with the fixture.
  void TearDown() override {
    dialog_.reset();
    for (std::size_t slot = 0; slot < PlacefileLoadState.Placefiles.size(); ++slot)
      UnloadPlacefile(static_cast<std::int32_t>(slot), false);
    WeatherMap = nullptr;
    ResetProgramState();
  }

  sqtest::TempDir dir_;
  TWeatherMap map_;
  std::unique_ptr<TFrmMapPlacefileLoad> dialog_;
};

// Three spaces trim to nothing, so the first click adds no placefile. The second text is a path
// with blanks around it, which would not open untrimmed. The placefile is there as soon as click()
// returns, so no waiting is needed.
TEST_F(PlacefileDialogTest, LoadTakesTheTrimmedTextAndIgnoresBlanks) {
  dialog_->Edit1->setText("   ");
  dialog_->Button2->click();
  EXPECT_TRUE(PlacefileLoadState.Placefiles.empty());
  dialog_->Edit1->setText(QString("  ") + SQ_FIXTURES_DIR + "/placefiles/basic.txt ");
  dialog_->Button2->click();
  ASSERT_EQ(PlacefileLoadState.Placefiles.size(), 1u);
  EXPECT_EQ(PlacefileLoadState.Placefiles[0]->Title, "Basic");
  EXPECT_TRUE(PlacefileLoadState.Placefiles[0]->Visible);
}

TEST_F(PlacefileDialogTest, ShowingResetsTheDialogAndClosingEndsTextEntry) {
  EXPECT_EQ(FrmMapPlacefileLoad, dialog_.get());
  // Building the dialog installs this hook, through which loading code can set the status line
  // without knowing the dialog.
  ASSERT_TRUE(PlacefileLoadState.PlacefileLoadHooks.SetDialogStatus);
  PlacefileLoadState.PlacefileLoadHooks.SetDialogStatus("Status: Downloading...");
  EXPECT_EQ(dialog_->Label2->text(), "Status: Downloading...");
  dialog_->Edit1->setText("x");
  // Showing puts back the waiting status and empties the text field, so nothing remains from
  // earlier use.
  dialog_->show();
  EXPECT_EQ(dialog_->Label2->text(), "Status: Waiting...");
  EXPECT_EQ(dialog_->Edit1->text(), "");
  // Set by hand, so that the check at the end proves that closing the dialog clears it.
  TextEditingState.EditingText = true;
  dialog_->Button3->click();
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_FALSE(TextEditingState.EditingText);
}

}  // namespace
}  // namespace sq
