// The active storm chooser: its list, its confirming actions and its "Refresh List" button.

#include "panels/cyclone_picker.h"

#include "panels/panel_application.h"
#include "products/active_cyclones.h"
#include "products/download.h"

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace sq {
namespace {

TActiveCyclone Cyclone(const std::string& Code, const std::string& Name) {
  TActiveCyclone cyclone;
  cyclone.Code = Code;
  cyclone.Name = Name;
  return cyclone;
}

class CyclonePickerTest : public ::testing::Test, sqtest::WithPanelApplication {
protected:
  void SetUp() override { SetActiveCyclones({}); }

  int applied = 0;
  int refreshBatch = -1;
  TFrmMapCyclonePicker picker{{[this] { ++applied; }, [this] { return refreshBatch; }}, nullptr};
};

TEST_F(CyclonePickerTest, AnEmptyListSaysSoAndSelectsNoSystem) {
  picker.show();
  ASSERT_EQ(picker.ListBox1->count(), 1);
  EXPECT_EQ(picker.ListBox1->item(0)->text(), NoCyclonesLine);
  EXPECT_EQ(picker.SelectedLine(), -1);
  // A double click on that line applies nothing, and closes the chooser.
  emit picker.ListBox1->itemDoubleClicked(picker.ListBox1->item(0));
  EXPECT_EQ(applied, 0);
  EXPECT_FALSE(picker.isVisible());
}

TEST_F(CyclonePickerTest, ListsTheSystemsAndSelectsTheActiveOne) {
  SetActiveCyclones(
      {Cyclone("al012013", "TROPICAL STORM ANDREA"), Cyclone("ep022013", "HURRICANE BARBARA")});
  SelectActiveCycloneIndex(1);
  picker.show();
  ASSERT_EQ(picker.ListBox1->count(), 2);
  EXPECT_EQ(picker.ListBox1->item(1)->text(), "HURRICANE BARBARA");
  EXPECT_EQ(picker.SelectedLine(), 1);
  QTest::keyClick(&picker, Qt::Key_Return);
  EXPECT_EQ(applied, 1);
  EXPECT_FALSE(picker.isVisible());
  // The chooser sees Enter before its controls, whichever has the keyboard.
  for (QWidget* control :
       {static_cast<QWidget*>(picker.ListBox1), static_cast<QWidget*>(picker.Button2)}) {
    const int before = applied;
    picker.show();
    QTest::keyClick(control, Qt::Key_Enter);
    EXPECT_EQ(applied, before + 1) << control->metaObject()->className();
    EXPECT_FALSE(picker.isVisible());
  }
}

// An active index that names no line of the list leaves every line unselected: "Select" then
// applies no system.
TEST_F(CyclonePickerTest, AnActiveIndexNamingNoLineSelectsNothing) {
  SetActiveCyclones({Cyclone("al012013", "TROPICAL STORM ANDREA")});
  SelectActiveCycloneIndex(-1);
  picker.show();
  ASSERT_EQ(picker.ListBox1->count(), 1);
  EXPECT_TRUE(picker.ListBox1->selectedItems().isEmpty());
  EXPECT_EQ(picker.SelectedLine(), -1);
}

TEST_F(CyclonePickerTest, RefreshListIsUsableAgainWhenItsDownloadEnds) {
  // A batch against a port nobody listens on ends with a failure.
  refreshBatch = DownloadFile("http://127.0.0.1:1/index-at.xml", "/nonexistent/advat", true, -1, -1,
                              true, nullptr, false);
  ASSERT_GE(refreshBatch, 0);
  picker.show();
  QTest::mouseClick(picker.Button2, Qt::LeftButton);
  EXPECT_EQ(picker.Button2->text(), "Downloading...");
  EXPECT_FALSE(picker.Button2->isEnabled());
  // The list is not refilled while the chooser stays open, even when the systems have changed.
  SetActiveCyclones({Cyclone("al012013", "TROPICAL STORM ANDREA")});
  ASSERT_TRUE(sqtest::PumpUntil([&] { return picker.Button2->isEnabled(); }));
  EXPECT_EQ(picker.Button2->text(), "Refresh List");
  ASSERT_EQ(picker.ListBox1->count(), 1);
  EXPECT_EQ(picker.ListBox1->item(0)->text(), NoCyclonesLine);
}

// The About box is a black rounded rectangle with its title light on it.
TEST(AboutBox, TitleStandsLightOnABlackRoundedRectangle) {
  sqtest::PanelApplication();
  TFrmAbout about(nullptr);
  EXPECT_FALSE(about.mask().contains(QPoint(1, 1))) << "a corner outside the rounded rectangle";
  EXPECT_TRUE(about.mask().contains(QPoint(177, 300)));
  const QImage box = about.grab().toImage();
  EXPECT_EQ(box.pixelColor(177, 300), QColor(Qt::black));
  QLabel* title = nullptr;
  for (QLabel* label : about.findChildren<QLabel*>())
    if (label->text() == "Stormquill V2 (Final build)")
      title = label;
  ASSERT_NE(title, nullptr);
  const QRect titleArea = title->geometry();
  int lightPixels = 0;
  for (int y = titleArea.top(); y <= titleArea.bottom(); ++y)
    for (int x = titleArea.left(); x <= titleArea.right(); ++x)
      lightPixels += box.pixelColor(x, y).lightness() > 200;
  EXPECT_GT(lightPixels, 200) << "the title's letters";
  EXPECT_EQ(box.pixelColor(titleArea.left() + 2, titleArea.top() + 2), QColor(Qt::black));
  EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), titleArea.width());
}

}  // namespace
}  // namespace sq
