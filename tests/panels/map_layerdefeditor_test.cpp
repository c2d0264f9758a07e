// The layer settings editor on catalogue items made by the test: what it reads, what each
// control writes at once, the "-" settings written on "Done", and bad stored values.

#include "panels/map_layerdefeditor.h"

#include "foundations/globals.h"
#include "foundations/numbers.h"
#include "foundations/palettes.h"
#include "models/product_catalogue.h"

#include "panel_application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace sq {
namespace {

// An entry is a type number, a key and a value. The order matters to the test that erases entry 2,
// targetAlpha. The spelling enchancementMode is the key as stored, and Nowhere matches no built-in
// palette.
TLayerSettings GeneralSettings() {
  return {{0, "updateMins", "5"},    {0, "zIndex", "10"},     {0, "targetAlpha", "1000"},
          {4, "silentUpdate", "0"},  {4, "autoUpdate", "-1"}, {0, "enchancementMode", "1"},
          {1, "colorPal", "Nowhere"}};
}

// The editor works on the global ProductCategories, so the fixture empties it before and after and
// puts two like items in the first category. Edits go to those items; the hooks count the applies
// and note what the item held when the map state was recorded. The editor is the last member
// because its hooks capture this and use the counters and lists, which must exist first.
class LayerEditorTest : public testing::Test, sqtest::WithPanelApplication {
protected:
  LayerEditorTest() {
    for (auto& category : ProductCategories)
      category.Items.clear();
    ProductCategories[0].Items.resize(2);
    for (auto& item : ProductCategories[0].Items) {
      item.Caption = "Test Layer";
      item.Settings = GeneralSettings();
      item.Filtering = true;
    }
    // Caught here, a message ends up in the list, where a test can count and search it.
    GlobalsState.ShowMessageHook = [this](const std::string& text) { messages_.push_back(text); };
  }
  ~LayerEditorTest() override {
    GlobalsState.ShowMessageHook = nullptr;
    for (auto& category : ProductCategories)
      category.Items.clear();
  }

  TLayerSettings& Settings(int Item = 0) {
    return ProductCategories[0].Items[std::size_t(Item)].Settings;
  }
  // Settings added with a leading dash, such as -Rings, are read back without it.
  std::string Get(const char* Name, int Item = 0) { return GetLayerSetting(Settings(Item), Name); }

  std::vector<std::string> messages_;
  int applied_ = 0;
  bool settingsProcRan_ = false;
  // "-Rings" and whether the settings procedure had run, each time the map state was recorded.
  std::vector<std::pair<std::string, bool>> recorded_;
  TLayerEditorHooks Hooks() {
    TLayerEditorHooks hooks;
    hooks.ApplyLayerSettings = [this](int, int) { ++applied_; };
    // The value is read at the moment of the call, so a record made too early would show the old
    // one.
    hooks.RecordMapStateEvent = [this] { recorded_.emplace_back(Get("Rings"), settingsProcRan_); };
    hooks.PickColor = [](TColor) { return std::optional<TColor>(0x0000FF); };
    return hooks;
  }
  TFrmMapProductsLayerDefinitionsEditor editor_{nullptr, Hooks()};
};

TEST_F(LayerEditorTest, UpdateRateIsShownInSecondsAndStoredInMinutes) {
  // 0.3333 minutes is 19.998 seconds, shown as 20. Opening alone writes the value back as 20 / 60,
  // which is why the stored text changes before any edit; 90 seconds then give 1.5.
  SetLayerSetting(Settings(), "updateMins", "0.3333", false, 0);
  editor_.EditLayer(0, 0);
  EXPECT_EQ(editor_.UpdateRateSpin->value(), 20);
  EXPECT_EQ(Get("updateMins"), FloatToStr(20 / 60.0));  // stored again in whole seconds
  editor_.UpdateRateSpin->setValue(90);
  EXPECT_EQ(Get("updateMins"), "1.5");
  editor_.Button1Click();
  EXPECT_EQ(applied_, 1);
  EXPECT_FALSE(editor_.isVisible());
  editor_.EditLayer(0, 0);
  EXPECT_EQ(editor_.UpdateRateSpin->value(), 90);
}

TEST_F(LayerEditorTest, MalformedGeneralValuesOpenWithDefaultsAndNameTheirKeys) {
  SetLayerSetting(Settings(), "zIndex", "ten", false, 0);
  // Entry 2 of GeneralSettings. With the key gone, the 1000 seen below is the editor's default and
  // not the stored value.
  Settings().erase(Settings().begin() + 2);  // targetAlpha
  editor_.EditLayer(0, 0);
  EXPECT_EQ(editor_.ZIndexSpin->value(), 0);
  EXPECT_EQ(editor_.AlphaBar->value(), 1000);
  EXPECT_EQ(editor_.UpdateRateSpin->value(), 300);
  // One message gathers the bad and the missing key, and leaves out updateMins, whose 5 minutes
  // are shown as 300 seconds.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("zIndex"), std::string::npos);
  EXPECT_NE(messages_[0].find("targetAlpha"), std::string::npos);
  EXPECT_EQ(messages_[0].find("updateMins"), std::string::npos);
  EXPECT_EQ(Get("zIndex"), "ten");  // nothing written for a key the user did not touch
}

TEST_F(LayerEditorTest, LayerSpecificSettingsGetOneControlEachAndKeepAValueLeftEmpty) {
  // The type number decides the control: 0 a spin box, 4 a check box, 3 a colour panel, 1 a text
  // box, 2 a date and time.
  AddLayerSetting(Settings(), 0, "-Rings", "3");
  AddLayerSetting(Settings(), 4, "-Show Names", "-1");
  AddLayerSetting(Settings(), 3, "-Ring Color", "255");
  AddLayerSetting(Settings(), 1, "-Title", "Old title");
  AddLayerSetting(Settings(), 2, "-Start", "3/4/2026 5:06:07 PM");
  editor_.EditLayer(0, 0);
  ASSERT_NE(editor_.SpecificScrollBox, nullptr);
  QWidget* content = editor_.SpecificScrollBox->widget();
  ASSERT_EQ(content->findChildren<QSpinBox*>().size(), 1u);
  ASSERT_EQ(content->findChildren<QCheckBox*>().size(), 1u);
  ASSERT_EQ(content->findChildren<TColorPanel*>().size(), 1u);
  // The line edits cannot be counted exactly, because a spin box holds one of its own and
  // findChildren also searches inside children. For the same reason the title box is found by its
  // text below.
  ASSERT_EQ(content->findChildren<QLineEdit*>().size() >= 1, true);
  // family() gives the name asked for, not the font found, so Tahoma and Arial need not be
  // installed.
  const auto font = [](const QWidget* Control) {
    return std::make_pair(Control->font().family().toStdString(), Control->font().pointSize());
  };
  const QCheckBox* check = content->findChildren<QCheckBox*>()[0];
  EXPECT_EQ(font(check), std::make_pair(std::string("Tahoma"), 11));
  EXPECT_EQ(check->height(), 20);
  for (const QLabel* caption : content->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    EXPECT_EQ(font(caption), std::make_pair(std::string("Tahoma"), 11));
  for (const QWidget* control : std::initializer_list<const QWidget*>{
           content->findChildren<QSpinBox*>()[0], content->findChildren<TColorPanel*>()[0]})
    EXPECT_EQ(font(control), std::make_pair(std::string("Arial"), 8));
  content->findChildren<QSpinBox*>()[0]->setValue(5);
  content->findChildren<QCheckBox*>()[0]->setChecked(false);
  for (QLineEdit* box : content->findChildren<QLineEdit*>())
    if (box->text() == "Old title")
      box->clear();
  editor_.Button1Click();
  EXPECT_EQ(Get("Rings"), "5");
  EXPECT_EQ(Get("Show Names"), "0");
  EXPECT_EQ(Get("Ring Color"), "255");
  EXPECT_EQ(Get("Title"), "Old title");
  EXPECT_EQ(Get("Start"), "3/4/2026 5:06:07 PM");  // the time is kept
  EXPECT_EQ(editor_.SpecificScrollBox, nullptr);
}

TEST_F(LayerEditorTest, MapStateIsRecordedAfterTheEditIsWrittenBack) {
  AddLayerSetting(Settings(), 0, "-Rings", "3");
  ProductCategories[0].Items[0].SettingsProc = [this] { settingsProcRan_ = true; };
  editor_.EditLayer(0, 0);
  editor_.SpecificScrollBox->widget()->findChildren<QSpinBox*>()[0]->setValue(7);
  editor_.Button1Click();
  // One record, made once the "-" settings were written and the settings procedure had run.
  ASSERT_EQ(recorded_.size(), 1u);
  // Recorded before the write-back, the pair would hold 3; before the settings procedure, false.
  EXPECT_EQ(recorded_[0], std::make_pair(std::string("7"), true));
}

TEST_F(LayerEditorTest, DeletingTheSecondOfThreeKeysRenumbersAndLeavesTheOldThird) {
  editor_.EditLayer(0, 0);
  for (int i = 0; i < 3; ++i)
    editor_.NewKeyButton->click();
  editor_.ChromaKeyList->setCurrentRow(2);
  // Rows count from 0 and keys from 1, so row 2 is key 3.
  editor_.LeniencySpin->setValue(300);  // a byte: held at 255
  EXPECT_EQ(Get("chromaKeyLeniency3"), "255");
  editor_.ChromaKeyList->setCurrentRow(1);
  editor_.DeleteKeyButton->click();
  ASSERT_EQ(editor_.ChromaKeyList->count(), 2);
  EXPECT_EQ(editor_.ChromaKeyList->item(0)->text(), "Key 1");
  EXPECT_EQ(editor_.ChromaKeyList->item(1)->text(), "Key 2");
  EXPECT_EQ(Get("chromaKeyCount"), "2");
  // Key 3 has moved down to number 2 and brought its 255 along.
  EXPECT_EQ(Get("chromaKeyLeniency2"), "255");
  EXPECT_EQ(Get("chromaKeyLeniency3"), "255");  // beyond the count, left in the item
  editor_.ChromaKeyList->setCurrentRow(-1);
  editor_.DeleteKeyButton->click();  // nothing selected: nothing happens
  EXPECT_EQ(editor_.ChromaKeyList->count(), 2);
}

TEST_F(LayerEditorTest, FiltersOfOneItemAreNotShownForTheNext) {
  AddLayerSetting(Settings(0), 0, "filterCount", "2");
  // A filter's value is its row in the list: filter1 and filter2 tick rows 0 and 3. The second
  // item has no filterCount, so a tick still standing there would have come from the first.
  AddLayerSetting(Settings(0), 0, "filter1", "0");
  AddLayerSetting(Settings(0), 0, "filter2", "3");
  editor_.EditLayer(0, 0);
  EXPECT_EQ(editor_.FilterList->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(editor_.FilterList->item(3)->checkState(), Qt::Checked);
  editor_.EditLayer(0, 1);
  EXPECT_EQ(applied_, 1);  // the first edit ended
  for (int row = 0; row < editor_.FilterList->count(); ++row)
    EXPECT_EQ(editor_.FilterList->item(row)->checkState(), Qt::Unchecked) << row;
  editor_.FilterList->item(2)->setCheckState(Qt::Checked);
  EXPECT_EQ(Get("filter1", 1), "2");
}

TEST_F(LayerEditorTest, UnknownPaletteIsNotApplicableUntilAModeIsChosen) {
  BuildBuiltInPalettes();
  editor_.EditLayer(0, 0);
  EXPECT_FALSE(editor_.ColorPaletteList->isEnabled());
  EXPECT_EQ(editor_.ColorPaletteList->currentText(), "<Not Applicable>");
  editor_.EnhancementList->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
  // test emits it.
  emit editor_.EnhancementList->activated(2);
  EXPECT_EQ(Get("enchancementMode"), "2");
  EXPECT_TRUE(editor_.ColorPaletteList->isEnabled());
  // With no palette of the stored name, the list shows the first built-in one; what is shown and
  // what is stored differ until the user picks.
  EXPECT_EQ(editor_.ColorPaletteList->currentText().toStdString(),
            PalettesState.BuiltInPalettes[0].Name);
  EXPECT_EQ(Get("colorPal"), "Nowhere");  // changes only when the user picks one
}

TEST_F(LayerEditorTest, MalformedLabelAndRasterValuesShowTheirDefaultsWithoutAMessage) {
  AddLayerSetting(Settings(), 0, "mapLabelSize", "big");
  AddLayerSetting(Settings(), 0, "contourStep", "many");
  editor_.EditLayer(0, 0);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(editor_.LabelSizeSpin->value(), 19);
  EXPECT_EQ(editor_.ContourLevelsSpin->value(), 17);
}

TEST_F(LayerEditorTest, WindowIsFixedWithoutACloseButtonAndFiltersStandInTwoColumns) {
  editor_.EditLayer(0, 0);
  EXPECT_FALSE(editor_.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(editor_.minimumSize(), editor_.maximumSize());
  const auto at = [this](int Row) {
    return editor_.FilterList->visualItemRect(editor_.FilterList->item(Row)).topLeft();
  };
  // The list runs down and then across: rows 0 and 1 share the first column, and row 2 starts the
  // next, level with row 0.
  EXPECT_EQ(at(1).x(), at(0).x());
  EXPECT_GT(at(1).y(), at(0).y());
  EXPECT_GT(at(2).x(), at(0).x());
  EXPECT_EQ(at(2).y(), at(0).y());
  EXPECT_EQ(at(3).x(), at(2).x());
}

TEST_F(LayerEditorTest, ManyLayerSpecificSettingsScrollWithinTheWindowsHeightLimit) {
  editor_.EditLayer(0, 0);
  // The height with no dash settings takes part in the limit: the window may pass 768 only if it
  // did so already without the group.
  const int withoutGroup = editor_.height();
  editor_.Button1Click();
  for (int i = 0; i < 60; ++i)
    AddLayerSetting(Settings(), 0, "-Setting " + std::to_string(i), std::to_string(i));
  editor_.EditLayer(0, 0);
  const QScrollArea* box = editor_.SpecificScrollBox;
  ASSERT_NE(box, nullptr);
  EXPECT_LT(box->viewport()->height(), box->widget()->height());
  EXPECT_LE(editor_.height(), std::max(768, withoutGroup));
}

}  // namespace
}  // namespace sq
