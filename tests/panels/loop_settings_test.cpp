/*
 * Runs the loop settings window against one catalogue item held by a small test host. SetUp fills
 * the item's settings from text, lays down the marker file of a downloaded loop and opens the
 * window on the item. Tests then move a control, read the setting back from the item and check
 * whether the marker is gone. Because the window reads the item when opened, a test that edits the
 * settings directly must call EditLayer again.
 */
#include "panels/loop_settings.h"

#include "foundations/layer_settings.h"
#include "foundations/numbers.h"
#include "panels/panel_application.h"
#include "products/animation_loops.h"
#include "products/product_assembly.h"
#include "support/temp_dir.h"

#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace sq {
namespace {

// One loop item and its settings, as the catalogue keeps them.
class LoopHost : public TProductHost {
public:
  TWeatherProductCategoryItem Item;
  TWeatherProductCategoryItem* CatalogueItem(int, int) override { return &Item; }
  // The sq:: is needed: inside the class the plain name finds this three-argument method, which
  // hides the free function.
  std::string GetLayerSetting(int, int, const std::string& name) override {
    return sq::GetLayerSetting(Item.Settings, name);
  }
  void SetLayerSetting(int, int, const std::string& name, const std::string& value) override {
    sq::SetLayerSetting(Item.Settings, name, value, false, 0);
  }
  int AddLayerToMap(const std::shared_ptr<TMapLayer>&) override { return 0; }
  void LoadProduct(int, int, bool, bool) override {}
  void SetItemStatus(int, int, const std::string&) override {}
  void SetItemProgress(bool, int, int, int, int) override {}
};

class LoopSettingsTest : public ::testing::Test, sqtest::WithPanelApplication {
protected:
  // The folder must exist before the marker is written, as an ofstream makes no folders, and the
  // settings must be in place before EditLayer reads them.
  void SetUp() override {
    host.Item.Caption = "Radar Loop";
    host.Item.CacheFile = (cache / "loop0/").string();
    std::filesystem::create_directories(cache / "loop0");
    LayerSettingsFromText(host.Item.Settings,
                          "4|Loop Latest Frames|0\r\n4|Archive|-1\r\n2|Archive Start|1/1/2010\r\n"
                          "1|Start Date|5/1/2012 1:05:00 PM\r\n0|Base Frame Interval|15\r\n"
                          "0|Start Time|54\r\n0|Max Frame Count|24\r\n0|Frame Count|10\r\n"
                          "0|Frame Interval|2");
    MarkDownloaded();
    window.EditLayer(&host.Item, 0);
  }
  std::string Setting(const char* name) { return GetLayerSetting(host.Item.Settings, name); }
  // The temporary stream closes at the end of the statement, so the empty file is there before the
  // next step.
  void MarkDownloaded() { std::ofstream(LoopMarkerFile(host.Item)) << ""; }
  bool Marked() { return std::filesystem::exists(LoopMarkerFile(host.Item)); }
  void SetTime(int hour, int minute) { window.DateTimePicker2->setTime(QTime(hour, minute)); }

  sqtest::TempDir cache;
  LoopHost host;
  TFrmMapLoopSettings window{host};
};

TEST_F(LoopSettingsTest, ShowsTheStoredSettings) {
  EXPECT_EQ(window.windowTitle(), "Loop Settings: Radar Loop");
  EXPECT_TRUE(window.FramesStartingAt->isChecked());
  EXPECT_TRUE(window.FramesStartingAt->isEnabled());
  EXPECT_EQ(window.DateTimePicker1->date(), QDate(2012, 5, 1));
  EXPECT_EQ(window.DateTimePicker1->minimumDate(), QDate(2010, 1, 1));
  // 54 steps of the 15-minute base interval are 810 minutes, or 13:30. The 1:05 PM inside Start
  // Date plays no part.
  EXPECT_EQ(window.DateTimePicker2->time(), QTime(13, 30));
  EXPECT_EQ(window.TrackBar1->maximum(), 24);
  EXPECT_EQ(window.TrackBar1->value(), 10);
  EXPECT_EQ(window.FrameCountValue->text(), "10");
  // Frame Interval counts base intervals: 2 * 15 minutes.
  EXPECT_EQ(window.IntervalValue->text(), "30 Minutes");
  EXPECT_TRUE(window.DateTimePicker2->isEnabled());
  EXPECT_TRUE(Marked());  // loading changes nothing
}

TEST_F(LoopSettingsTest, TimeSnapsToTheBaseIntervalAndTheSpinWrapsInTheHour) {
  SetTime(13, 44);
  EXPECT_EQ(window.DateTimePicker2->time(), QTime(13, 30));
  EXPECT_EQ(Setting("Start Time"), "54");
  // 13:44 falls back to 13:30, so the stored 54 is the same as before, yet the marker goes all the
  // same.
  EXPECT_FALSE(Marked());

  // Up from 13:45 goes to 13:00, step 52, because the minutes wrap and the hour stays. Down from
  // 13:00 does not wrap but stays put.
  struct Step {
    QTime from;
    bool up;
    QTime to;
    const char* stored;
  } steps[] = {{QTime(13, 45), true, QTime(13, 0), "52"},
               {QTime(13, 15), false, QTime(13, 0), "52"},
               {QTime(13, 0), false, QTime(13, 0), "52"},
               {QTime(13, 30), true, QTime(13, 45), "55"}};
  for (const Step& step : steps) {
    SetTime(step.from.hour(), step.from.minute());
    // Setting the time may already have removed the marker, so it is laid again to show that the
    // spin removes it too, even when the time does not move.
    MarkDownloaded();
    step.up ? window.SpinUp() : window.SpinDown();
    EXPECT_EQ(window.DateTimePicker2->time(), step.to) << step.from.toString().toStdString();
    EXPECT_EQ(Setting("Start Time"), step.stored) << step.from.toString().toStdString();
    EXPECT_FALSE(Marked());
  }
}

TEST_F(LoopSettingsTest, EachControlStoresItsSettingAtOnce) {
  window.DateTimePicker1->setDate(QDate(2013, 6, 2));
  EXPECT_EQ(Setting("Start Date"), "6/2/2013");  // the date alone
  EXPECT_FALSE(Marked());
  // Laid again before the next control, so that its removal is that control's doing.
  MarkDownloaded();
  window.TrackBar1->setValue(16);
  EXPECT_EQ(Setting("Frame Count"), "16");
  EXPECT_EQ(window.FrameCountValue->text(), "16");
  EXPECT_FALSE(Marked());
  MarkDownloaded();
  window.TrackBar2->setValue(3);
  EXPECT_EQ(Setting("Frame Interval"), "3");
  EXPECT_EQ(window.IntervalValue->text(), "45 Minutes");
  EXPECT_FALSE(Marked());
  window.LatestFrames->setChecked(true);
  EXPECT_EQ(Setting("Loop Latest Frames"), "-1");
  // The pickers are switched off by a timer, not by the radio button itself, so events must be
  // pumped until it has fired.
  EXPECT_TRUE(
      sqtest::PumpUntil([this] { return !window.DateTimePicker1->isEnabled(); }));  // Timer1
  EXPECT_FALSE(window.DateTimePicker1->isEnabled());
  EXPECT_FALSE(window.DateTimePicker2->isEnabled());
  // Only the pickers follow the choice: the spin button stays usable.
  EXPECT_TRUE(window.SpinButtonUp->isEnabled());
  EXPECT_TRUE(window.SpinButtonDown->isEnabled());
}

TEST_F(LoopSettingsTest, FixedSpacingAndNoArchive) {
  // -1 stands for a fixed spacing: the bar and its label are disabled, though the label still
  // shows the bar's value times 15 minutes.
  SetLayerSetting(host.Item.Settings, "Frame Interval", "-1", false, 0);
  SetLayerSetting(host.Item.Settings, "Archive", "0", false, 0);
  SetLayerSetting(host.Item.Settings, "Loop Latest Frames", "-1", false, 0);
  window.EditLayer(&host.Item, 0);
  EXPECT_FALSE(window.TrackBar2->isEnabled());
  EXPECT_FALSE(window.IntervalValue->isEnabled());
  EXPECT_EQ(window.IntervalValue->text(),
            QString::number(window.TrackBar2->value() * 15) + " Minutes");
  EXPECT_FALSE(window.FramesStartingAt->isEnabled());
  EXPECT_FALSE(window.DateTimePicker1->isEnabled());
}

TEST_F(LoopSettingsTest, AStartDateThatIsNoDateRaisesAndLeavesTheWindowPartlyLoaded) {
  // The new values differ from those SetUp loaded, -1 against 0 and a count of 16 against 10, so
  // the checks can tell what was filled before the exception from what was left as it was.
  SetLayerSetting(host.Item.Settings, "Loop Latest Frames", "-1", false, 0);
  SetLayerSetting(host.Item.Settings, "Start Date", "someday", false, 0);
  SetLayerSetting(host.Item.Settings, "Frame Count", "16", false, 0);
  EXPECT_THROW(window.EditLayer(&host.Item, 0), EConvertError);
  EXPECT_TRUE(window.LatestFrames->isChecked()) << "filled before the date";
  EXPECT_EQ(window.TrackBar1->value(), 10) << "not reached after the date";
}

// The default settings shipped for each loop fill the window without a conversion error.
TEST_F(LoopSettingsTest, EveryShippedLoopDefaultLoads) {
  for (int loop = 0; loop < 9; ++loop) {
    const std::string file =
        std::string(SQ_FIXTURES_DIR) + "/../../data/layers/W-9-" + std::to_string(loop) + ".wlayer";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Emptied first, so that a key missing from one file is not supplied by the loop before it.
    host.Item.Settings = {};
    LayerSettingsFromText(host.Item.Settings, text);
    EXPECT_NO_THROW(window.EditLayer(&host.Item, loop)) << file;
  }
}

}  // namespace
}  // namespace sq
