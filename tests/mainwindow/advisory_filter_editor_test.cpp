// The advisory filter editor with the main window's filter file: the editor's real widgets on
// Qt's offscreen platform.

#include "panels/na_filter.h"

#include "foundations/globals.h"
#include "models/advisory_filters.h"
#include "mainwindow/gui_application.h"
#include "mainwindow/program_state.h"
#include "support/temp_dir.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <fstream>

namespace sq {
namespace {

// Drives the advisory filter editor through its real widgets and checks the three places where a
// change must show: the tree's ticks, the shared AdvisoryFiltersState and the filter file. A
// fixture gives each test a fresh folder and state, and wires the editor's links to that file, to
// counters and to a queue of scripted name answers. Tests queue the answers before calling
// AddFilter, because the name box is asked during that call. File contents are compared byte for
// byte or read back with ReadAdvisoryFilters, so the stored form is checked along with the screen.
std::string Read(const std::filesystem::path& file) {
  // Binary mode keeps the bytes as stored, which the size and offset checks on the records rely
  // on. A file that cannot be opened reads as an empty string.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AdvisoryTypeGroups, HoldEveryAdvisoryNameOnceIn29Groups) {
  const auto groups = AdvisoryTypeGroups();
  ASSERT_EQ(groups.size(), 29u);
  std::set<int> codes;
  for (const auto& [group, leaves] : groups)
    for (const std::string& leaf : leaves) {
      const int code = AdvisoryCodeOf(leaf);
      EXPECT_LT(code, AdvisoryEventCount) << leaf;
      // The insert reports false for a code already met, so a name listed in two groups, or two
      // names sharing a code, fails here with the leaf's text.
      EXPECT_TRUE(codes.insert(code).second) << leaf;
    }
  EXPECT_EQ(codes.size(), 122u);
  // The fixed indexes 17 and 22 pin the order of the groups as well as their contents.
  EXPECT_EQ(groups[17].first, "Other");
  EXPECT_EQ(groups[17].second.size(), 44u);
  EXPECT_EQ(groups[22].first, "Tornado");
}

class AdvisoryFilterEditorTest : public sqtest::WithGuiApplication, public ::testing::Test {
protected:
  void SetUp() override {
    ResetAdvisoryFilters();
    // The hook captures this fixture, so it must not be called once the test object is gone.
    GlobalsState.ShowMessageHook = [this](const std::string& text) { messages.push_back(text); };
  }
  void TearDown() override { ResetProgramState(); }

  // Makes an editor whose links point into the global filter state and into this fixture. The
  // links hold raw pointers and this, so the editor must not outlive the test; each test keeps it
  // in a local variable. Calling it twice gives two editors over the same global list.
  std::unique_ptr<TFrmMapProductsAdvFilter> Editor() {
    TAdvisoryFilterLinks links;
    links.Filters = &AdvisoryFiltersState.AdvisoryFilters;
    links.InUse = &AdvisoryFiltersState.AdvisoryFilterInUse;
    links.Load = [this] { return ReadAdvisoryFilters(file); };
    links.Save = [this](const std::vector<TAdvisoryFilter>& filters) {
      WriteAdvisoryFilters(file, filters);
    };
    links.Apply = [this] { ++applied; };
    links.RefreshList = [this] { ++refreshed; };
    links.StoreFilterName = [this](const std::string& name) { storedName = name; };
    // Stands in for the name box: it logs the proposed name, then hands out the next queued
    // answer. An empty queue answers like a cancelled box, which the editor takes as accepting the
    // proposal, so a test whose proposal is already taken must queue a free name to end the
    // asking.
    links.AskName = [this](const std::string& proposal) -> std::optional<std::string> {
      proposals.push_back(proposal);
      if (answers.empty())
        return std::nullopt;
      std::optional<std::string> answer = answers.front();
      answers.pop_front();
      return answer;
    };
    return std::make_unique<TFrmMapProductsAdvFilter>(std::move(links));
  }

  // Matches the whole text at any depth, so "Tornado" finds the group and not "Tornado Warning".
  // Gives nullptr when no node has that text.
  QTreeWidgetItem* Node(TFrmMapProductsAdvFilter& editor, const char* text) {
    const auto found = editor.Tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.empty() ? nullptr : found.front();
  }

  sqtest::TempDir dir;
  // Must stay declared after dir, since members are initialised in order of declaration and this
  // path is built from dir.
  std::filesystem::path file = dir / AdvisoryFiltersFileName;
  std::vector<std::string> messages, proposals;
  std::deque<std::optional<std::string>> answers;
  int applied = 0, refreshed = 0;
  std::string storedName;
};

TEST_F(AdvisoryFilterEditorTest,
       WithoutAFileShowsTheDefaultInBoldAndTheFirstAdditionWritesTwoRecords) {
  auto editor = Editor();
  ASSERT_EQ(editor->FilterList->count(), 1);
  EXPECT_EQ(editor->FilterList->item(0)->text(), "All Advisories (Default)");
  EXPECT_TRUE(editor->FilterList->item(0)->font().bold());
  EXPECT_EQ(Node(*editor, "Tornado Warning")->checkState(0), Qt::Checked);
  // The blanks around the name are there to be trimmed: the record below holds the six letters of
  // "Storms".
  answers = {std::string("  Storms  ")};
  editor->AddFilter();
  EXPECT_EQ(proposals, std::vector<std::string>{"Filter 2"});
  const std::string bytes = Read(file);
  // Two records of 224 bytes each: the default filter, then the new one.
  ASSERT_EQ(bytes.size(), 448u);
  // The expected record is a length byte, 6, then the name, then zeros to the end, as a new filter
  // starts with no type ticked.
  std::string second(224, '\0');
  second[0] = 6;
  second.replace(1, 6, "Storms");
  EXPECT_EQ(bytes.substr(224), second);
  EXPECT_EQ(bytes.substr(0, 224), AdvisoryFilterRecord(DefaultAdvisoryFilter()));
  EXPECT_EQ(editor->FilterList->currentRow(), 1);
  EXPECT_EQ(Node(*editor, "Tornado Warning")->checkState(0), Qt::Unchecked);
}

TEST_F(AdvisoryFilterEditorTest, CancelledNameBoxAnswersTheProposalWhichMayBeTaken) {
  TAdvisoryFilter taken;
  // With two filters stored the editor proposes "Filter 3", so this name makes the proposal
  // collide.
  taken.Name = "Filter 3";
  WriteAdvisoryFilters(file, {DefaultAdvisoryFilter(), taken});
  auto editor = Editor();
  // Each cancelled box counts as "Filter 3" and is refused, giving two messages and three
  // proposals before "Mine" is accepted.
  answers = {std::nullopt, std::nullopt, std::string("Mine")};
  editor->AddFilter();
  EXPECT_EQ(proposals, std::vector<std::string>(3, "Filter 3"));
  EXPECT_EQ(messages,
            std::vector<std::string>(2, "That name is already taken. \r\nPlease select another."));
  ASSERT_EQ(AdvisoryFiltersState.AdvisoryFilters.size(), 3u);
  EXPECT_EQ(AdvisoryFiltersState.AdvisoryFilters[2].Name, "Mine");
  answers = {std::nullopt};
  editor->AddFilter();  // "Filter 4" is free: the cancelled box adds it
  EXPECT_EQ(AdvisoryFiltersState.AdvisoryFilters.back().Name, "Filter 4");
}

TEST_F(AdvisoryFilterEditorTest, ClicksInTheTreeTickOnlyOnTheBoxAndAlwaysSaveAndApply) {
  auto editor = Editor();
  answers = {std::string("Mine")};
  editor->AddFilter();
  // Puts the new filter in use, so that ticking its types has an effect to apply.
  editor->UseSelectedFilter();
  editor->show();
  QTreeWidgetItem* tornado = Node(*editor, "Tornado");
  // The row must be scrolled into view before its rectangle is taken, as the clicks below use
  // viewport coordinates.
  editor->Tree->scrollToItem(tornado);
  // The rectangle starts right of the indentation: 8 pixels in hits the tick box, 60 pixels in
  // hits the text, and half an indentation to the left hits the branch arrow. It stays valid after
  // the expansion, because the children open below the row.
  const QRect row = editor->Tree->visualItemRect(tornado);
  QTest::mouseClick(editor->Tree->viewport(), Qt::LeftButton, {},
                    QPoint(row.left() + 8, row.center().y()));
  EXPECT_EQ(tornado->checkState(0), Qt::Checked);
  EXPECT_EQ(Node(*editor, "Tornado Warning")->checkState(0), Qt::Checked);
  EXPECT_TRUE(ReadAdvisoryFilters(file)->at(1).Shown[AdvisoryCodeOf("Tornado Watch")]);
  const int beforeOtherClicks = applied;
  QTest::mouseClick(editor->Tree->viewport(), Qt::RightButton, {},
                    QPoint(row.left() + 8, row.center().y()));  // a right click only selects
  EXPECT_EQ(tornado->checkState(0), Qt::Checked);
  EXPECT_EQ(applied, beforeOtherClicks);
  ASSERT_FALSE(tornado->isExpanded());
  QTest::mouseClick(editor->Tree->viewport(), Qt::LeftButton, {},
                    QPoint(row.left() - editor->Tree->indentation() / 2,
                           row.center().y()));  // on the branch arrow: it only expands
  EXPECT_TRUE(tornado->isExpanded());
  EXPECT_EQ(tornado->checkState(0), Qt::Checked);
  EXPECT_EQ(Node(*editor, "Tornado Warning")->checkState(0), Qt::Checked);
  const int appliedBefore = applied;
  // With the file gone, its return after the click proves that a click on the text saves even
  // though no tick changes.
  std::filesystem::remove(file);
  QTest::mouseClick(editor->Tree->viewport(), Qt::LeftButton, {},
                    QPoint(row.left() + 60, row.center().y()));  // on the text
  EXPECT_EQ(tornado->checkState(0), Qt::Checked);
  EXPECT_EQ(applied, appliedBefore + 1);
  EXPECT_TRUE(std::filesystem::exists(file));
  editor->SelectFilter(0);
  const std::size_t shown = messages.size();
  QTest::mouseClick(editor->Tree->viewport(), Qt::LeftButton, {},
                    QPoint(row.left() + 60, row.center().y()));
  ASSERT_EQ(messages.size(), shown + 1);
  EXPECT_EQ(messages.back(),
            "The default filter is read-only.\r\nTo create a new one, click the 'Add Filter' "
            "Button.");
  EXPECT_EQ(applied, appliedBefore + 1);
}

TEST_F(AdvisoryFilterEditorTest, OpensCentredAndClickingTheSearchHintEmptiesIt) {
  auto editor = Editor();
  editor->show();
  editor->activateWindow();
  // The mouse and focus steps below need an active window, and activation arrives through the
  // event loop.
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint offset = editor->geometry().center() - screen.center();
  // Two pixels of slack allow for the rounding of centres to whole pixels.
  EXPECT_LE(std::abs(offset.x()), 2);
  EXPECT_LE(std::abs(offset.y()), 2);
  const QPoint moved = editor->pos() + QPoint(40, 30);  // where the user put it
  editor->move(moved);
  editor->showMinimized();
  editor->showNormal();  // restored from its icon, not shown anew: it stays there
  EXPECT_EQ(editor->pos(), moved);
  EXPECT_FALSE(editor->SearchButton->isEnabled());
  // Focus alone must leave the hint standing; the click is what empties the box and enables the
  // button.
  editor->SearchEdit->setFocus();
  EXPECT_EQ(editor->SearchEdit->text(), "(Advisory Name Here)");
  QTest::mouseClick(editor->SearchEdit, Qt::LeftButton);
  EXPECT_EQ(editor->SearchEdit->text(), "");
  EXPECT_TRUE(editor->SearchButton->isEnabled());
}

TEST_F(AdvisoryFilterEditorTest, RefusedNamesAskAgain) {
  auto editor = Editor();
  // One answer for each refusal, in order: a name in use, a blank name, and 101 characters. The
  // last, at exactly 100, is the longest accepted.
  answers = {std::string("All Advisories (Default)"), std::string("   "), std::string(101, 'n'),
             std::string(100, 'n')};
  editor->AddFilter();
  EXPECT_EQ(messages,
            (std::vector<std::string>{"That name is already taken. \r\nPlease select another.",
                                      "Please enter a valid filter name.", "Name too long."}));
  ASSERT_EQ(AdvisoryFiltersState.AdvisoryFilters.size(), 2u);
  EXPECT_EQ(AdvisoryFiltersState.AdvisoryFilters[1].Name, std::string(100, 'n'));
}

TEST_F(AdvisoryFilterEditorTest, UntickingAGroupStoresSavesAndAppliesTheFilterInUse) {
  auto editor = Editor();
  answers = {std::string("Mine")};
  editor->AddFilter();
  // A new filter has nothing ticked, so everything is ticked first; otherwise toggling the group
  // would tick it instead of clearing it.
  editor->SelectAll();  // every type ticked
  editor->UseSelectedFilter();
  EXPECT_EQ(AdvisoryFiltersState.AdvisoryFilterInUse, 1);
  EXPECT_EQ(storedName, "Mine");
  EXPECT_TRUE(editor->FilterList->item(1)->font().bold());
  // Counted here so that applying done by the steps above does not enter the comparison.
  const int appliedBefore = applied;
  editor->ToggleNode(Node(*editor, "Tornado"));
  EXPECT_EQ(Node(*editor, "Tornado Watch")->checkState(0), Qt::Unchecked);
  EXPECT_FALSE(AdvisoryShownByFilter(AdvisoryCodeOf("Tornado Warning")));
  EXPECT_TRUE(AdvisoryShownByFilter(AdvisoryCodeOf("Flood Warning")));
  EXPECT_EQ(applied, appliedBefore + 1);
  // Reads the file again, to show that the change reached the disk and not just the list in
  // memory.
  const auto saved = ReadAdvisoryFilters(file);
  ASSERT_TRUE(saved.has_value());
  EXPECT_FALSE((*saved)[1].Shown[AdvisoryCodeOf("Tornado Watch")]);
  EXPECT_TRUE((*saved)[1].Shown[AdvisoryCodeOf("Flood Watch")]);
}

TEST_F(AdvisoryFilterEditorTest, DefaultFilterIsReadOnly) {
  auto editor = Editor();
  editor->ToggleNode(Node(*editor, "Tornado"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(
      messages[0],
      "The default filter is read-only.\r\nTo create a new one, click the 'Add Filter' Button.");
  EXPECT_TRUE(AdvisoryFiltersState.AdvisoryFilters[0].Shown[AdvisoryCodeOf("Tornado Warning")]);
  EXPECT_EQ(applied, 0);
}

TEST_F(AdvisoryFilterEditorTest, DeletingKeepsTheFilterInUseNamed) {
  auto editor = Editor();
  answers = {std::string("A"), std::string("B")};
  editor->AddFilter();
  editor->AddFilter();
  editor->UseSelectedFilter();  // "B", index 2
  // Deleting "A" at index 1 moves "B" from 2 to 1, so the index in use has to follow it down.
  editor->SelectFilter(1);
  editor->DeleteFilter();
  EXPECT_EQ(AdvisoryFiltersState.AdvisoryFilters.size(), 2u);
  EXPECT_EQ(
      AdvisoryFiltersState.AdvisoryFilters[std::size_t(AdvisoryFiltersState.AdvisoryFilterInUse)]
          .Name,
      "B");
  // After a deletion the list selects the filter in use, whose ticks the tree shows.
  EXPECT_EQ(editor->FilterList->currentRow(), 1);
  EXPECT_EQ(Node(*editor, "Tornado Warning")->checkState(0), Qt::Unchecked);
  // Now the filter in use is itself deleted: the default at index 0 takes over, and its ticks
  // return to the tree.
  editor->SelectFilter(1);
  editor->DeleteFilter();
  EXPECT_EQ(AdvisoryFiltersState.AdvisoryFilterInUse, 0);
  EXPECT_EQ(editor->FilterList->currentRow(), 0);
  EXPECT_EQ(Node(*editor, "Tornado Warning")->checkState(0), Qt::Checked);
  EXPECT_EQ(ReadAdvisoryFilters(file)->size(), 1u);
}

TEST_F(AdvisoryFilterEditorTest, TheFileIsReadWhenTheEditorIsFirstMade) {
  TAdvisoryFilter mine;
  mine.Name = "Saved";
  WriteAdvisoryFilters(file, {DefaultAdvisoryFilter(), mine});
  // Leaves 438 of 448 bytes, so the second record is 10 bytes short and must not appear in the
  // list.
  std::filesystem::resize_file(file, 224 * 2 - 10);  // a cut last record
  auto editor = Editor();
  EXPECT_EQ(editor->FilterList->count(), 1);
  WriteAdvisoryFilters(file, {DefaultAdvisoryFilter(), mine});
  // A newly made editor loads the file again, even while the first one still exists.
  auto second = Editor();
  EXPECT_EQ(second->FilterList->count(), 2);
  second->SelectFilter(1);
  EXPECT_EQ(Node(*second, "Tornado Warning")->checkState(0), Qt::Unchecked);
  second->SelectFilter(0);
  EXPECT_EQ(Node(*second, "Tornado Warning")->checkState(0), Qt::Checked);
}

TEST_F(AdvisoryFilterEditorTest, SearchFindsNodesIgnoringCase) {
  auto editor = Editor();
  editor->SearchEdit->setText("tornado warning");
  editor->Search();
  ASSERT_NE(editor->Tree->currentItem(), nullptr);
  EXPECT_EQ(editor->Tree->currentItem()->text(0), "Tornado Warning");
  editor->SearchEdit->setText("Tornado");
  editor->Search();
  // Two children show that the group node was found, since an advisory such as "Tornado Warning"
  // is a leaf.
  EXPECT_EQ(editor->Tree->currentItem()->childCount(), 2);
  editor->SearchEdit->setText("Hail Storm");
  editor->Search();
  EXPECT_EQ(messages.back(), "There is no Advisory named: Hail Storm");
  editor->SearchEdit->setText(" ");
  editor->Search();
  EXPECT_EQ(messages.back(), "Please enter a search term");
}

}  // namespace
}  // namespace sq
