/*
 * Checks the text viewer, the conversion between 8-bit text and widget text, and a list sorted by
 * header clicks. One test goes through ShowTextWindow and the global FrmStringDisplay, so it has
 * to clear the globals itself. In the sort tests each click builds on the column and direction the
 * last one left.
 */
#include "panels/map_controls.h"
#include "panels/string_display.h"

#include "foundations/globals.h"
#include "panels/panel_application.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace sq {
namespace {

class StringDisplayTest : public ::testing::Test, sqtest::WithPanelApplication {
protected:
  TFrmStringDisplay display;
};

TEST_F(StringDisplayTest, BlankTitleShowsTheDefaultCaptionAndAGivenTitleShowsItself) {
  for (const auto& [title, caption] :
       std::vector<std::pair<std::string, QString>>{{"", "Large String Display"},
                                                    {"   ", "Large String Display"},
                                                    {"Advisory Text", "Advisory Text"}}) {
    display.ShowText("text", title);
    EXPECT_EQ(display.windowTitle(), caption) << title;
  }
}

TEST_F(StringDisplayTest, CountsCharactersWithLineBreaksAndLines) {
  // Each CR LF counts as two characters: 3 x 10 + 2 x 2 = 34. The memo's own text holds single
  // line feeds and would give 32.
  display.ShowText("0123456789\r\n0123456789\r\n0123456789", "t");
  EXPECT_EQ(display.CharacterCount->text(), "Character Count: 34");
  EXPECT_EQ(display.LineCount->text(), "Line Count: 3");
  EXPECT_EQ(display.Memo->toPlainText(), "0123456789\n0123456789\n0123456789");
  EXPECT_TRUE(display.isVisible());
}

TEST_F(StringDisplayTest, OpensCentredOnItsOwner) {
  QWidget owner;
  owner.setGeometry(100, 80, 900, 700);
  auto* viewer = new TFrmStringDisplay(&owner);
  viewer->ShowText("text", "t");
  // Within the window frame's margins.
  EXPECT_LE((viewer->geometry().center() - owner.geometry().center()).manhattanLength(), 4);
}

TEST_F(StringDisplayTest, ShowTextWindowCreatesTheViewerOnceAndCutsToPreformattedText) {
  InstallTextWindow(nullptr);
  ShowTextWindow("<html><PRE>\r\n  Bulletin  \r\n</pre></html>", "Warning Text", true);
  ASSERT_NE(FrmStringDisplay, nullptr);
  TFrmStringDisplay* first = FrmStringDisplay;
  EXPECT_EQ(first->Memo->toPlainText(), "Bulletin");
  // An empty title has to bring the default caption back, not leave the one from the first call.
  ShowTextWindow("second", "", false);
  EXPECT_EQ(FrmStringDisplay, first);
  EXPECT_EQ(first->windowTitle(), "Large String Display");
  // These globals outlive the test: left alone, the pointer would lead later tests in the process
  // to a deleted viewer.
  delete FrmStringDisplay;
  FrmStringDisplay = nullptr;
  GlobalsState.ShowTextHook = nullptr;
}

TEST(WidgetTextTest, Windows1252RoundTripsThroughWidgetText) {
  // In Windows-1252 0x80 is the euro sign and 0x93 and 0x94 are curly quotes; read as Latin-1 they
  // would become control characters.
  const std::string text = "\x80 5\xB0 \x93quoted\x94";
  const QString shown = WidgetText(text);
  EXPECT_EQ(shown, QString::fromUtf8("€ 5° “quoted”"));
  EXPECT_EQ(TextFromWidget(shown), text);
  EXPECT_EQ(TextFromWidget(QString::fromUtf8("雪")), "?");
}

class SortListViewTest : public ::testing::Test, sqtest::WithPanelApplication {
protected:
  SortListViewTest() {
    view.setColumnCount(2);
    for (const auto& [caption, second] : std::vector<std::pair<const char*, const char*>>{
             {"950", "b"}, {"1,200", "a"}, {"10", "C"}})
      view.addTopLevelItem(new QTreeWidgetItem(QStringList{caption, second}));
  }
  QStringList Column(int column) const {
    QStringList texts;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
      texts << view.topLevelItem(i)->text(column);
    return texts;
  }
  TSortListView view;
};

TEST_F(SortListViewTest, CaptionsSortAsTextWithoutCommas) {
  view.ColumnClick(0);
  // With the comma dropped, "10" < "1200" < "950" as text. With the comma kept "1,200" would come
  // first, and by number it would come last.
  EXPECT_EQ(Column(0), (QStringList{"10", "1,200", "950"}));
  EXPECT_TRUE(view.IsAscending());
}

TEST_F(SortListViewTest, SameHeaderTwiceReversesAndAnotherHeaderKeepsTheDirection) {
  view.ColumnClick(1);
  // Case is ignored: by character code "C" would come before "a".
  EXPECT_EQ(Column(1), (QStringList{"a", "b", "C"}));
  view.ColumnClick(1);
  EXPECT_EQ(Column(1), (QStringList{"C", "b", "a"}));
  EXPECT_FALSE(view.IsAscending());
  view.ColumnClick(0);
  EXPECT_EQ(Column(0), (QStringList{"950", "1,200", "10"}));
  EXPECT_EQ(view.SortColumn, 0);
}

}  // namespace
}  // namespace sq
