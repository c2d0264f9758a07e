// The palette editor over a user palette folder of the test: new, rename, delete, import and
// export of palettes, and the stops edited with the mouse and the Delete key.

#include "panels/palette_editor.h"

#include "foundations/globals.h"
#include "foundations/palettes.h"
#include "foundations/record_files.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include "panel_application.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>

namespace sq {
namespace {

namespace fs = std::filesystem;

using sqtest::ReadWhole;

// The stream is a temporary, so it is flushed and closed when the statement ends and the editor
// can read the file at once. Binary mode keeps each \r\n in the text exactly as the test wrote it.
void WriteFile(const fs::path& File, const std::string& Text) {
  std::ofstream(File, std::ios::binary) << Text;
}

// The application base is constructed before the members, which matters because editor_ is a
// widget and Qt needs a QApplication before the first widget.
class PaletteEditorTest : public testing::Test, sqtest::WithPanelApplication {
protected:
  // editor_ is already built when this body runs. The palette lists are program-wide state, so the
  // user list is emptied here to make rows count from 0 in each test.
  PaletteEditorTest() {
    BuildBuiltInPalettes();
    PalettesState.UserPalettes.clear();
    GlobalsState.ShowMessageHook = [this](const std::string& text) { messages_.push_back(text); };
    editor_.show();
  }
  // The hook captures this fixture but lives in global state, so it has to go before the members
  // it writes to are destroyed.
  ~PaletteEditorTest() override { GlobalsState.ShowMessageHook = nullptr; }

  // Called while editor_ is being initialised. The lambdas keep only the fixture pointer and read
  // the answers and file names when a dialog is asked for, so a test can change them between two
  // editor calls.
  TPaletteEditorDialogs Dialogs() {
    TPaletteEditorDialogs dialogs;
    dialogs.AskText = [this](const std::string&) -> std::optional<std::string> {
      // An empty queue and a queued nullopt both count as a cancelled box. Without this check
      // front() would be called on an empty deque.
      if (answers_.empty())
        return std::nullopt;  // cancelled
      std::optional<std::string> answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    dialogs.Confirm = [](const std::string&) { return true; };
    dialogs.OpenFileName = [this] { return openName_; };
    dialogs.SaveFileName = [this] { return saveName_; };
    return dialogs;
  }
  fs::path Folder() const { return dir_.path() / "user_palettes"; }
  // The row found here is also used as an index into PalettesState.UserPalettes by the import
  // test; -1 means the name is not listed.
  int UserRow(const std::string& Name) {
    for (int row = 0; row < editor_.UserList->count(); ++row)
      if (editor_.UserList->item(row)->text().toStdString() == Name)
        return row;
    return -1;
  }

  sqtest::TempDir dir_;
  std::deque<std::optional<std::string>> answers_;
  std::vector<std::string> messages_;
  std::string openName_, saveName_;
  // Has to stay the last member: its initialiser calls Folder(), which needs dir_, and its
  // destructor then runs while the folder, answers and messages still exist.
  TFrmMapPaletteEditor editor_{nullptr, Folder(), Dialogs()};
};

TEST_F(PaletteEditorTest, NewPaletteIsBlackToWhiteAndRoundTripsByteForByte) {
  answers_ = {"Greys"};
  editor_.NewPalette();
  const int row = UserRow("Greys");
  ASSERT_GE(row, 0);
  editor_.ChooseUser(row);
  const auto& bar = editor_.GradientBar->Row();
  ASSERT_EQ(bar.size(), 450u);
  EXPECT_EQ(bar.front(), RGBAToD3DColor(0, 0, 0, 255));
  // Bits 16 to 23 hold red. The bound of 200 rather than an exact 255 leaves room for a last pixel
  // that falls just short of the stop at 100.
  EXPECT_GT((bar.back() >> 16) & 0xFF, 200u);  // white at the right end
  const std::string saved = ReadWhole(Folder() / "Greys.qzpal");
  // The file is the name, then a line for each stop with its colours before the bar and its value
  // after it: black at 0, white at 100. The last line ends in \r\n too.
  EXPECT_EQ(saved, "Greys\r\n0,0,0,255;0,0,0,0|0\r\n255,255,255,255;0,0,0,0|100\r\n");

  saveName_ = (dir_.path() / "exported.qzpal").string();
  editor_.UserList->setCurrentRow(row);
  editor_.SavePaletteAs();
  EXPECT_EQ(ReadWhole(saveName_), saved);
  // The parent of this path is the regular file exported above, so no file can be created there
  // and the save has to report an error.
  saveName_ = (dir_.path() / "exported.qzpal" / "x.qzpal").string();  // below a file
  editor_.SavePaletteAs();
  ASSERT_FALSE(messages_.empty());
  EXPECT_TRUE(messages_.back().starts_with("Error"));
}

TEST_F(PaletteEditorTest, NamesInUseUnsafeNamesAndACancelledBoxAreRefused) {
  // One call works through all five answers: the first four are each refused with a message and
  // the box asks again, which makes the four messages counted below.
  answers_ = {PalettesState.BuiltInPalettes[0].Name, "../escape", ".hidden", "a/b", "Fine"};
  EXPECT_EQ(editor_.AskPaletteName(), "Fine");
  ASSERT_EQ(messages_.size(), 4u);
  EXPECT_EQ(messages_[0], "That name is already in use. Please use another");
  EXPECT_TRUE(messages_[1].starts_with("That name contains invalid characters."));
  // Joined to the user_palettes folder, "../escape" would land one level up, in the temporary
  // directory itself, so that is where a stray file would show.
  EXPECT_FALSE(fs::exists(dir_.path() / "escape.qzpal"));
  answers_ = {"   "};
  EXPECT_EQ(editor_.AskPaletteName(), "");  // a blank answer stops the caller
}

TEST_F(PaletteEditorTest, ACancelledNameBoxAnswersTheDefaultNameWhichMayBeInUse) {
  answers_.clear();  // every box cancelled
  editor_.NewPalette();
  ASSERT_EQ(UserRow("New Color Palette"), 0);
  EXPECT_TRUE(fs::exists(Folder() / "New Color Palette.qzpal"));
  // The default is now taken: each cancel is refused and the box asks again.
  answers_ = {std::nullopt, std::nullopt, "Other"};
  // The third answer ends the loop. With an empty queue each further box would cancel into the
  // same taken name and be refused again.
  EXPECT_EQ(editor_.AskPaletteName(), "Other");
  EXPECT_EQ(messages_,
            std::vector<std::string>(2, "That name is already in use. Please use another"));
}

TEST_F(PaletteEditorTest, RenameWritesTheNewFileAndRemovesTheOld) {
  // The queue is used in order: NewPalette takes "First" and RenameSelected takes "Second".
  answers_ = {"First", "Second"};
  editor_.NewPalette();
  editor_.UserList->setCurrentRow(UserRow("First"));
  editor_.RenameSelected();
  EXPECT_FALSE(fs::exists(Folder() / "First.qzpal"));
  EXPECT_TRUE(fs::exists(Folder() / "Second.qzpal"));
  // A rename has to change the name on the first line as well as the file name, since the list
  // shows the name stored inside.
  EXPECT_TRUE(ReadWhole(Folder() / "Second.qzpal").starts_with("Second\r\n"));
  editor_.UserList->setCurrentRow(UserRow("Second"));
  editor_.DeleteSelected();
  EXPECT_FALSE(fs::exists(Folder() / "Second.qzpal"));
  EXPECT_EQ(editor_.UserList->count(), 0);
}

TEST_F(PaletteEditorTest, TextPalettesAreImportedAndQzpalFilesCopied) {
  // Each expected list is ascending whatever the order in the text: 0.25 before 0.1 gives {0.1,
  // 0.25}. The cases also vary the keyword's case, give a line a second colour and put an
  // unrelated "Product:" line first.
  const struct {
    const char* Text;
    std::vector<double> Values;
  } cases[] = {{"color: 0.25 255 0 0\r\nColor: 0.1 0 255 0\r\n", {0.1, 0.25}},
               {"COLOR4: 5 1 2 3 4\r\ncolor4: 1 1 2 3 4 5 6 7 8\r\n", {1, 5}},
               {"Product: x\r\nColor: 10 0 0 255 0 255 0\r\n", {10}}};
  int n = 0;
  for (const auto& c : cases) {
    openName_ = (dir_.path() / ("import" + std::to_string(n) + ".pal")).string();
    WriteFile(openName_, c.Text);
    // The increment comes after the path was built with n, so import0.pal is paired with "Imported
    // 0".
    const std::string name = "Imported " + std::to_string(n++);
    answers_ = {name};
    editor_.LoadFromFile();
    const int row = UserRow(name);
    ASSERT_GE(row, 0) << c.Text;
    std::vector<double> values;
    for (const auto& stop : PalettesState.UserPalettes[std::size_t(row)].Colors.Entries)
      values.push_back(stop.Value);
    EXPECT_EQ(values, c.Values) << c.Text;
  }
  openName_ = (dir_.path() / "bad.pal").string();
  // The "x" stands where the value belongs and is no number, so the import has to fail without
  // leaving a palette file behind.
  WriteFile(openName_, "Color: x 1 2 3\r\n");
  answers_ = {"Bad"};
  editor_.LoadFromFile();
  EXPECT_EQ(messages_.back(), "Error reading color palette file.");
  EXPECT_FALSE(fs::exists(Folder() / "Bad.qzpal"));

  openName_ = (dir_.path() / "Other Name.qzpal").string();
  WriteFile(openName_, "Inside Name\r\n0,0,0,255;0,0,0,0|0\r\n");
  editor_.LoadFromFile();
  // A copied file keeps its own file name, while the list shows the name from its first line; the
  // two differ here to tell them apart.
  EXPECT_TRUE(fs::exists(Folder() / "Other Name.qzpal"));
  EXPECT_GE(UserRow("Inside Name"), 0);
}

TEST_F(PaletteEditorTest, StopsAreDraggedAddedAndDeletedWithAValidSelection) {
  answers_ = {"Stops"};
  editor_.NewPalette();
  editor_.ChooseUser(UserRow("Stops"));
  TMapColorPalette* palette = editor_.Edited();
  ASSERT_NE(palette, nullptr);
  // Drag the first stop (value 0) past the second (value 100 at x 450) to x 225 .. 460.
  editor_.StopMouseMove(2);
  EXPECT_EQ(editor_.HotStop, 0);
  editor_.StopMouseDown(2, Qt::LeftButton);
  EXPECT_EQ(editor_.SelectedStop, 0);
  editor_.StopMouseMove(225);
  // The bar is 450 pixels wide for values 0 to 100, so x 225 gives 225 / 450 * 100 = 50.
  EXPECT_DOUBLE_EQ(palette->Colors.Entries[0].Value, 50);
  editor_.StopMouseUp(Qt::LeftButton);
  EXPECT_EQ(editor_.SelectedStop, 0);
  // Double click adds a white stop at the press position, selected and sorted.
  editor_.StopMouseDown(90, Qt::LeftButton);
  // Takes no position of its own and uses the one from the press before it: x 90 gives 90 / 450 *
  // 100 = 20, which sorts in front of 50 and 100.
  editor_.StopDoubleClick();
  ASSERT_EQ(palette->Colors.Entries.size(), 3u);
  EXPECT_DOUBLE_EQ(palette->Colors.Entries[0].Value, 20);
  EXPECT_EQ(editor_.SelectedStop, 0);
  // Delete with the last stop selected leaves the new last one selected.
  editor_.SelectedStop = 2;
  // The editor acts on the release of the key, so no press is needed. sendEvent does not take
  // ownership, which lets the event live on the stack.
  QKeyEvent del(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(&editor_, &del);
  ASSERT_EQ(palette->Colors.Entries.size(), 2u);
  EXPECT_EQ(editor_.SelectedStop, 1);
  // Delete released while typing in a spin edit removes the selected stop too.
  editor_.SelectedStop = 0;
  QTest::keyClick(editor_.MinSpin, Qt::Key_Delete);
  ASSERT_EQ(palette->Colors.Entries.size(), 1u);
  // The stops were 20 and 50 with index 0 selected, so 50 is the one that remains.
  EXPECT_DOUBLE_EQ(palette->Colors.Entries[0].Value, 50);
}

TEST_F(PaletteEditorTest, IsAFixedWindowWithMinimiseAndCloseButtonsOnTop) {
  // Equal minimum and maximum sizes are what stop the user from resizing the window.
  EXPECT_EQ(editor_.minimumSize(), editor_.maximumSize());
  EXPECT_GE(editor_.width(), 467);
  EXPECT_GE(editor_.height(), 595);
  const Qt::WindowFlags flags = editor_.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
}

TEST(PaletteBar, EmptyRangeAndOutsideStopsDrawWithoutDividingByZero) {
  // With both ends at 7 the range is 0, the divisor of the usual scaling, so the answer is fixed
  // at pixel 0.
  EXPECT_EQ(StopPixel(5, 7, 7, 450), 0);
  EXPECT_EQ(StopPixel(50, 0, 100, 450), 225);
  TColorPalette palette;
  // Red is the third number of a stop's colour, so {0, 0, 255, 255} has to come out as opaque red
  // below.
  palette.Entries.push_back({{0, 0, 255, 255}, {}, false, 7});
  const auto row = GradientRow(palette, 7, 7, 10);
  ASSERT_EQ(row.size(), 10u);
  EXPECT_EQ(row[0], RGBAToD3DColor(255, 0, 0, 255));
}

}  // namespace
}  // namespace sq
