// The head bar's model group: the settings "Load" writes, its refusals, the NDFD products of a
// region, the NAM and RAP run lists, and the boxes of the real controls as the model changes.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "mainwindow/head_bar.h"
#include "mainwindow/keyboard.h"
#include "mainwindow/map.h"
#include "foundations/layer_settings.h"
#include "mainwindow/model_choice.h"
#include "mainwindow/program_state.h"
#include "models/product_catalogue.h"
#include "support/temp_dir.h"

#include "gui_application.h"

namespace {

using namespace std::chrono;
using Settings = std::vector<std::pair<std::string, std::string>>;

// The date becomes a count of days and the hour is added on top, so the run lists below are
// computed from fixed UTC instants and not from the clock.
sq::TRunTime Utc(int Year, unsigned Month, unsigned Day, int Hour) {
  return sys_days(year(Year) / month(Month) / day(Day)) + hours(Hour);
}

// Each corner coordinate is clamped on its own: longitude 200 becomes 180 and -185.5 becomes -180,
// latitude 95 becomes 90, while 30.25 is in range and is written as it stands. Booleans are
// written as "-1" for true and "0" for false, and "singleframe" is the opposite of Animation.
TEST(ModelChoiceTest, GfsWritesRunAreaAndCaptionSetWithCornersClamped) {
  sq::TModelChoice choice;
  choice.Model = sq::ChoiceGfs;
  choice.Region = 19;
  choice.Product = 3;
  choice.Hour = 2;
  choice.RunIndex = 2;
  choice.RunText = "2026030100";
  choice.Animation = true;
  choice.CustomArea = true;
  choice.Anchor = {200, 95};
  choice.Corner = {-185.5, 30.25};
  // Comparing whole vectors also fixes the order of the settings and rules out extra ones.
  EXPECT_EQ(sq::ModelChoiceSettings(choice), (Settings{{"regionIdx", "19"},
                                                       {"productIdx", "3"},
                                                       {"timeIdx", "2"},
                                                       {"singleframe", "0"},
                                                       {"modelrun", "2026030100"},
                                                       {"customarea", "-1"},
                                                       {"ca1X", "180"},
                                                       {"ca1Y", "90"},
                                                       {"ca2X", "-180"},
                                                       {"ca2Y", "30.25"},
                                                       {"listtag1", "0"}}));
  // Contours move the choice from category 10 to 11; the settings themselves hold no contour
  // entry.
  EXPECT_EQ(sq::ModelChoiceCategory(choice), 10);
  choice.Contours = true;
  EXPECT_EQ(sq::ModelChoiceCategory(choice), 11);
}

// Model is left at its default, which has to be NDFD for this to pass. The run, custom area and
// caption settings are left out, and Contours is ignored: the category stays 10 although the flag
// is set.
TEST(ModelChoiceTest, NdfdWritesOnlyWhereAndWhenAndNeverContours) {
  sq::TModelChoice choice;
  choice.Region = 4;
  choice.Product = 1;
  choice.Hour = 7;
  choice.Contours = true;
  EXPECT_EQ(
      sq::ModelChoiceSettings(choice),
      (Settings{{"regionIdx", "4"}, {"productIdx", "1"}, {"timeIdx", "7"}, {"singleframe", "-1"}}));
  EXPECT_EQ(sq::ModelChoiceCategory(choice), 10);
}

TEST(ModelChoiceTest, NewestRunIsZeroAndACustomAreaNeedsAPick) {
  sq::TModelChoice choice;
  choice.Model = sq::ChoiceNam;
  choice.RunText = "Latest (12Z)";
  // The caption "Latest (12Z)" must not reach the settings, where "0" stands for the newest run.
  // Without a custom area nothing follows "modelrun" for NAM, so it is the last entry.
  EXPECT_EQ(sq::ModelChoiceSettings(choice).back(),
            (std::pair<std::string, std::string>{"modelrun", "0"}));
  choice.CustomArea = true;
  EXPECT_EQ(sq::ModelChoiceProblem(choice), "Custom area not defined.");
  choice.Anchor = {-100, 40};  // the first click of a pick is no area yet
  EXPECT_EQ(sq::ModelChoiceProblem(choice), "Custom area not defined.");
  choice.Corner = {-90, 35};
  // An empty text means the choice can be loaded. It takes both corners to get there; the anchor
  // alone is still refused.
  EXPECT_EQ(sq::ModelChoiceProblem(choice), "");
}

// The listing is flat: an "AR." line opens a region, and the files after it belong to that region
// until the next "AR." line. So "conus" gets two files and "neast" one. Captions come from the
// "caption|file" names, and a file without a name there, such as ds.odd.bin, shows its file name
// instead. Files and Captions run in parallel.
TEST(ModelChoiceTest, NdfdProductsOfTheRegionWithTheirCaptions) {
  const std::vector<std::string> listing{"AR.conus", "ds.temp.bin", "ds.odd.bin", "AR.neast",
                                         "ds.sky.bin"};
  const std::vector<std::string> names{"Temperature|ds.temp.bin", "Sky Cover|ds.sky.bin"};
  const sq::TNdfdProducts conus = sq::NdfdRegionProducts(listing, names, "conus");
  EXPECT_EQ(conus.Files, (std::vector<std::string>{"ds.temp.bin", "ds.odd.bin"}));
  EXPECT_EQ(conus.Captions, (std::vector<std::string>{"Temperature", "ds.odd.bin"}));
  EXPECT_EQ(sq::NdfdRegionProducts(listing, names, "neast").Captions,
            std::vector<std::string>{"Sky Cover"});
  EXPECT_TRUE(sq::NdfdRegionProducts(listing, names, "hawaii").Files.empty());
}

// A run is offered only some hours after its start. At 05 UTC the 0Z NAM run is the latest, but at
// 02 UTC it is still the 18Z run of the day before; RAP at 01 UTC gives 23Z. The entry after the
// latest is one run older, six hours for NAM and one hour for RAP, and here both steps cross from
// March into February.
TEST(ModelChoiceTest, RunListsOfNamAndRap) {
  const std::vector<std::string> nam = sq::NamRunList(Utc(2026, 3, 1, 5));
  ASSERT_EQ(nam.size(), 71u);
  EXPECT_EQ(nam[0], "Latest (0Z)");
  EXPECT_EQ(nam[1], "2026022818");
  EXPECT_EQ(sq::NamRunList(Utc(2026, 3, 1, 2))[0], "Latest (18Z)");
  const std::vector<std::string> rap = sq::RapRunList(Utc(2026, 3, 1, 1));
  ASSERT_EQ(rap.size(), 13u);
  EXPECT_EQ(rap[0], "Latest (23Z)");
  EXPECT_EQ(rap[1], "2026022822");
}

TEST(ModelChoiceTest, GfsCaptionsOfHourZeroOnlyWithoutAnimation) {
  // Either animation or a later hour is enough on its own to turn these captions off.
  EXPECT_TRUE(sq::GfsZeroHourCaptionsWanted(false, 0));
  EXPECT_FALSE(sq::GfsZeroHourCaptionsWanted(true, 0));
  EXPECT_FALSE(sq::GfsZeroHourCaptionsWanted(false, 1));
}

// The suite set-up runs once, before the first fixture object is built, so the application exists
// by the time the widget member is constructed. The controls are new for each case, while the
// product catalogue is built once and shared by the cases.
class HeadBarTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // An earlier case of the process may have taken the program folders from another home.
    sq::ResetProgramState();
    // The home is set after the reset and before the sites and the catalogue are set up; the last
    // argument makes it replace a value left by an earlier case.
    setenv("STORMQUILL_HOME", SQ_PROGRAM_DIR, 1);
    sqtest::GuiApplicationEnvironment::Application();
    sq::InitRadarSites();
    sq::BuildProductCatalogue(QDate(2026, 3, 1), sq::MapState.CacheFolder);
  }
  void SetUp() override { controls.Initialise(); }

  sq::THeadBarControls controls{nullptr};
};

// Only the start of the run caption is compared, because the hour in it depends on the time of the
// run.
TEST_F(HeadBarTest, NdfdStartsOnNortheastAndModelsOfferTheirOwnLists) {
  EXPECT_EQ(controls.RegionBox->currentText(), "Northeast");
  EXPECT_GT(controls.ProductBox->count(), 0);
  EXPECT_FALSE(controls.RunBox->isEnabled());
  controls.ModelBox->setCurrentIndex(sq::ChoiceNam);
  EXPECT_EQ(controls.RegionBox->count(), 1);
  EXPECT_EQ(controls.RegionBox->currentText(), "Full coverage");
  EXPECT_TRUE(controls.RunBox->currentText().startsWith("Latest ("));
  EXPECT_FALSE(controls.CustomRegion->isEnabled());
  // Back to NDFD: "Full coverage" is no region there, so "Northeast" is chosen.
  controls.ModelBox->setCurrentIndex(sq::ChoiceNdfd);
  EXPECT_EQ(controls.RegionBox->count(), 19);
  EXPECT_EQ(controls.RegionBox->currentText(), "Northeast");
}

TEST_F(HeadBarTest, LoadWritesTheChoiceIntoTheItemSettings) {
  controls.ModelBox->setCurrentIndex(sq::ChoiceGfs);
  controls.RegionBox->setCurrentIndex(controls.RegionBox->findText("Full coverage"));
  controls.HourBox->setCurrentIndex(3);
  // The argument is the category. The choice goes into the settings of that category's catalogue
  // item, which is why the test reads them back from item 1 of category 10 and not from the
  // controls. The run box was left on its newest entry, hence "0" for "modelrun".
  controls.StoreModelChoice(10);
  const sq::TLayerSettings& settings = sq::CatalogueItem(10, 1)->Settings;
  EXPECT_EQ(sq::GetLayerSetting(settings, "regionIdx"), "19");
  EXPECT_EQ(sq::GetLayerSetting(settings, "timeIdx"), "3");
  EXPECT_EQ(sq::GetLayerSetting(settings, "modelrun"), "0");
  EXPECT_EQ(sq::GetLayerSetting(settings, "listtag1"), "0");  // hour 3 shows the 6-hour captions
}

// A list file that cannot be read is reported with its name, and the box it was meant for keeps
// the entries it had.
TEST_F(HeadBarTest, MissingIndexFileIsReportedAndTheBoxKeepsItsEntries) {
  namespace fs = std::filesystem;
  // The copy is complete but for one NAM file, so the other lists can still be read and exactly
  // one message is expected.
  sqtest::TempDir home;
  fs::create_directories(home.path() / "data");
  fs::copy(fs::path(SQ_PROGRAM_DIR) / "data" / "model_indices",
           home.path() / "data" / "model_indices", fs::copy_options::recursive);
  fs::remove(home.path() / "data" / "model_indices" / "nam" / "captions.dat");
  std::vector<std::string> messages;
  // The hook holds a reference to the local vector, so it has to be removed before this case ends.
  sq::GlobalsState.ShowMessageHook = [&messages](const std::string& text) {
    messages.push_back(text);
  };
  setenv("STORMQUILL_HOME", home.path().c_str(), 1);
  const QString product = controls.ProductBox->currentText();
  const int products = controls.ProductBox->count();
  controls.ModelBox->setCurrentIndex(sq::ChoiceNam);
  // Home and hook are put back before the first assertion, since a failed ASSERT leaves the
  // function at once and would pass the temporary folder on to later cases.
  setenv("STORMQUILL_HOME", SQ_PROGRAM_DIR, 1);
  sq::GlobalsState.ShowMessageHook = nullptr;
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("captions.dat"), std::string::npos) << messages[0];
  EXPECT_EQ(controls.ProductBox->count(), products);
  EXPECT_EQ(controls.ProductBox->currentText(), product);
}

// An NDFD product whose hours list is empty leaves no hour of the product shown before it.
TEST_F(HeadBarTest, NdfdProductWithAnEmptyHoursListOffersNoHour) {
  namespace fs = std::filesystem;
  ASSERT_GT(controls.ProductBox->count(), 1);
  // Hours of the first product must be on show first, or an empty box at the end would prove
  // nothing.
  controls.ProductBox->setCurrentIndex(0);
  ASSERT_GT(controls.HourBox->count(), 0);
  sqtest::TempDir home;
  fs::create_directories(home.path() / "data");
  fs::copy(fs::path(SQ_PROGRAM_DIR) / "data" / "model_indices",
           home.path() / "data" / "model_indices", fs::copy_options::recursive);
  // The files are cut to zero length and not deleted, so this is the case of a readable but empty
  // list, unlike the missing file above.
  for (const fs::directory_entry& file :
       fs::directory_iterator(home.path() / "data" / "model_indices" / "ndfd" / "hours"))
    fs::resize_file(file.path(), 0);
  setenv("STORMQUILL_HOME", home.path().c_str(), 1);
  controls.ProductBox->setCurrentIndex(1);
  setenv("STORMQUILL_HOME", SQ_PROGRAM_DIR, 1);
  EXPECT_EQ(controls.HourBox->count(), 0);
  EXPECT_EQ(controls.HourBox->currentIndex(), -1);
}

// The product box takes the keyboard as a text box does (so typed keys are no map commands), and
// typing on it drops its list down.
TEST_F(HeadBarTest, TypingOnTheProductBoxDropsItDown) {
  // Qt gives a widget the keyboard focus only in an active window, so the window is shown and
  // activated before setFocus.
  controls.show();
  controls.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&controls));
  controls.ProductBox->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), controls.ProductBox);
  EXPECT_TRUE(sq::TextBoxHasFocus());
  QTest::keyClick(controls.ProductBox, Qt::Key_T);
  EXPECT_TRUE(controls.ProductBox->view()->isVisible());
  controls.ProductBox->hidePopup();
}

// The dropped-down product list is 340 pixels wide for the models' long captions and as wide as
// the box for NDFD.
TEST_F(HeadBarTest, ProductListWidthFollowsTheModel) {
  controls.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&controls));
  // NDFD comes last, so the case also covers the list going back from 340 pixels to the width of
  // the box.
  for (const int model : {sq::ChoiceGfs, sq::ChoiceNam, sq::ChoiceRap, sq::ChoiceNdfd}) {
    controls.ModelBox->setCurrentIndex(model);
    controls.ProductBox->showPopup();
    const int expected = model == sq::ChoiceNdfd ? controls.ProductBox->width() : 340;
    // The view is a child of the popup's container, so the width is taken from its window.
    EXPECT_EQ(controls.ProductBox->view()->window()->width(), expected) << "model " << model;
    controls.ProductBox->hidePopup();
  }
}

}  // namespace
