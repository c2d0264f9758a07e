// The user shapefile list over a weather map of the test: rows and their entries after a
// release, paths refused or stored trimmed, and "Done" reading only what changed.

#include "panels/shapefiles.h"

#include "engine/map_types.h"
#include "engine/shape_cache.h"
#include "foundations/globals.h"
#include "models/user_lists.h"
#include "support/temp_dir.h"

#include "panel_application.h"

#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>
#include <shapefil.h>

namespace sq {
namespace {

namespace fs = std::filesystem;

// A point shapefile of Points points at (i, i).
fs::path WriteShapefile(const fs::path& File, int Points) {
  // The library also creates the index file (.shx) beside the .shp.
  SHPHandle shp = SHPCreate(File.string().c_str(), SHPT_POINT);
  for (int i = 0; i < Points; ++i) {
    double x = i, y = i;
    SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
    // Index -1 appends a new shape instead of replacing one.
    SHPWriteObject(shp, -1, point);
    // Writing does not take ownership, so each object is freed here.
    SHPDestroyObject(point);
  }
  // Closing completes the headers on disk, so it must come before anyone reads the file.
  SHPClose(shp);
  return File;
}

class ShapefileListTest : public testing::Test, sqtest::WithPanelApplication {
protected:
  // The user lists and layers are global, so they are emptied both here and in the destructor.
  ShapefileListTest() {
    map_.AddLayer(nullptr);  // slot 0 stays empty
    WeatherMap = &map_;
    ResetUserListsState();
    ShapeCacheState.UserShapefileLayers.clear();
    GlobalsState.ShowMessageHook = [this](const std::string& text) { messages_.push_back(text); };
  }
  // The hook and WeatherMap point into this fixture, so they are cleared while its members still
  // exist.
  ~ShapefileListTest() override {
    GlobalsState.ShowMessageHook = nullptr;
    ResetUserListsState();
    ShapeCacheState.UserShapefileLayers.clear();
    WeatherMap = nullptr;
  }

  // Typed replaces the text of the path box when it is not empty, so a test can enter something
  // other than the file's real path.
  void Add(const fs::path& File, const std::string& Typed = {}) {
    list_.PathEdit->setText(QString::fromStdString(Typed.empty() ? File.string() : Typed));
    list_.StyleEdit->clear();
    list_.LoadNewShapefile();
  }
  std::string Row(int R) { return list_.ShapefileList->item(R)->text().toStdString(); }
  // Zero means either that the entry has no layer yet or that its layer has not been read.
  std::size_t Groups(int Entry) {
    const TMapStyledShapefileLayer* layer =
        UserShapefileLayer(UserListsState.UserShapefiles[std::size_t(Entry)]);
    return layer ? layer->Groups.size() : 0;
  }

  sqtest::TempDir dir_;
  TWeatherMap map_;
  std::vector<std::string> messages_;
  int saves_ = 0;
  // Declared last and so destroyed first, while the map, the messages and the counter it uses
  // still exist.
  TFrmMapShapefiles list_{nullptr, [this] { ++saves_; }, [] {}};
};

TEST_F(ShapefileListTest, RowsMapToTheRightEntriesAfterAReleaseAndTheMapWaitsForDone) {
  for (const char* name : {"one.shp", "two.shp", "three.shp"})
    Add(WriteShapefile(dir_ / name, 2));
  ASSERT_EQ(list_.ShapefileList->count(), 3);
  EXPECT_EQ(Row(2), "three.shp");
  EXPECT_EQ(Groups(0), 0u);  // read only on "Done"
  EXPECT_EQ(saves_, 3);

  list_.ShapefileList->clearSelection();
  list_.ShapefileList->item(0)->setSelected(true);
  // NoUpdate moves the current row without touching the selection, so exactly item 0 stays
  // selected.
  list_.ShapefileList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  list_.ReleaseSelected();
  // A released entry is marked and not erased, so the others keep their indices. With entry 0
  // released, rows 0 and 1 stand for entries 1 and 2.
  EXPECT_TRUE(UserListsState.UserShapefiles[0].Removed);
  ASSERT_EQ(list_.ShapefileList->count(), 2);
  EXPECT_EQ(Row(0), "two.shp");
  EXPECT_EQ(ShapefileEntryOfRow(0), 1);
  EXPECT_EQ(ShapefileEntryOfRow(1), 2);
  EXPECT_EQ(ShapefileEntryOfRow(5), 2);  // past the rows: their count

  list_.ShapefileList->clearSelection();
  list_.ShapefileList->item(1)->setSelected(true);
  list_.ShowHideSelected();
  // Row 1 is entry 2, so entry 1 must stay visible; using the row as an index would hide the wrong
  // file.
  EXPECT_TRUE(UserListsState.UserShapefiles[1].Visible);
  EXPECT_FALSE(UserListsState.UserShapefiles[2].Visible);
  // The row is still selected after the hiding, so no new selection is needed.
  list_.ReleaseSelected();
  ASSERT_EQ(list_.ShapefileList->count(), 1);
  EXPECT_EQ(Row(0), "two.shp");

  list_.Done();
  EXPECT_EQ(Groups(1), 1u);
  EXPECT_EQ(UserShapefileLayer(UserListsState.UserShapefiles[1])->Path,
            (dir_ / "two.shp").string());
}

TEST_F(ShapefileListTest, BadAndOverlongPathsAreRefusedAndBlanksTrimmed) {
  Add(dir_ / "missing.shp");
  EXPECT_EQ(messages_.back(), "Error: Invalid file path.");
  EXPECT_TRUE(UserListsState.UserShapefiles.empty());

  const fs::path file = WriteShapefile(dir_ / "pad.shp", 1);
  // The file exists, so only the blanks can cause the refusal: the path is checked before it is
  // trimmed.
  Add(file, "  " + file.string() + "  ");
  EXPECT_EQ(messages_.back(), "Error: Invalid file path.");  // tested as typed
  Add(file, file.string() + "  ");  // a file of that name does not exist either
  EXPECT_TRUE(UserListsState.UserShapefiles.empty());

  // Five folders of 200 characters with their separators make 1005, and the file name with its own
  // adds 45. That is 1050 before the temporary folder is counted, over the 1024 of the message,
  // while each name stays within the usual limit of 255.
  const fs::path deep = dir_ / std::string(200, 'd') / std::string(200, 'e') /
                        std::string(200, 'f') / std::string(200, 'g') / std::string(200, 'h');
  fs::create_directories(deep);
  // The file really exists, so the length is the only reason left to refuse it.
  const fs::path longFile = WriteShapefile(deep / (std::string(40, 'x') + ".shp"), 1);
  ASSERT_GT(longFile.string().size(), ShapefilePathCapacity);
  Add(longFile);
  EXPECT_NE(messages_.back().find("1024"), std::string::npos);
  EXPECT_TRUE(UserListsState.UserShapefiles.empty());
}

TEST_F(ShapefileListTest, DoneReloadsOnlyAfterAStyleChange) {
  Add(WriteShapefile(dir_ / "a.shp", 3));
  list_.Done();
  TMapStyledShapefileLayer* layer = UserShapefileLayer(UserListsState.UserShapefiles[0]);
  ASSERT_NE(layer, nullptr);
  layer->Groups.clear();  // marks whether "Done" reads the file again
  list_.show();
  list_.Done();
  EXPECT_TRUE(layer->Groups.empty());
  list_.show();
  // StyleEdited applies to the current row, so one has to be set first.
  list_.ShapefileList->setCurrentRow(0);
  // The leading blanks are trimmed before storing. The style file does not exist, yet the changed
  // name is enough for "Done" to read the shapefile again.
  list_.StyleEdited("  " + QString::fromStdString((dir_ / "a.sty").string()));
  EXPECT_EQ(UserListsState.UserShapefiles[0].StyleFile, (dir_ / "a.sty").string());
  list_.Done();
  EXPECT_EQ(layer->Groups.size(), 1u);
}

TEST_F(ShapefileListTest, OpensAtAFixedSizeCentredOnItsOwner) {
  QWidget owner;
  owner.setGeometry(100, 80, 900, 700);
  // The owner deletes this dialog at the end of the test, so it is created on the heap.
  auto* dialog = new TFrmMapShapefiles(
      &owner, [] {}, [] {});
  dialog->show();
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  // Within the window frame's margins.
  EXPECT_LE((dialog->geometry().center() - owner.geometry().center()).manhattanLength(), 4);
  FrmMapShapefiles = &list_;
}

}  // namespace
}  // namespace sq
