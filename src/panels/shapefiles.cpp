/*
 * Keeps three things in step: the rows of the window, the records in UserShapefiles and the map's
 * shapefile layers. A released record is marked Removed and stays in the list, so a row number is
 * not a record index; ShapefileEntryOfRow translates by counting the records for which
 * UserShapefileLayer finds a layer. Buttons and text boxes change the records through that
 * translation. A newly added record gets an empty layer, and Done reads the file of each layer
 * whose Path no longer matches its record.
 */
#include "panels/shapefiles.h"

#include "engine/map_types.h"
#include "engine/shape_cache.h"
#include "foundations/globals.h"
#include "foundations/path_checks.h"
#include "models/user_lists.h"
#include "panels/text_focus.h"
#include "panels/window_keys.h"
#include "panels/window_placement.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace sq {

QPointer<TFrmMapShapefiles> FrmMapShapefiles;

namespace {

// Only the first ShapefilePathLength characters count as the path: "a.shp" with length 3 gives
// "a.s". A negative length is taken as 0, and one beyond the end gives the whole text.
std::string PathOf(const TUserShapefile& Entry) {
  return Entry.ShapefilePath.substr(0, std::size_t(std::max(Entry.ShapefilePathLength, 0)));
}

std::string StyleOf(const TUserShapefile& Entry) {
  return Entry.StyleFile.substr(0, std::size_t(std::max(Entry.StyleFileLength, 0)));
}

// Text and length must change together, since PathOf cuts the text at the stored length.
void SetPath(TUserShapefile& Entry, const std::string& Path) {
  Entry.ShapefilePath = Path;
  Entry.ShapefilePathLength = std::int32_t(Path.size());
}

void SetStyle(TUserShapefile& Entry, const std::string& Style) {
  Entry.StyleFile = Style;
  Entry.StyleFileLength = std::int32_t(Style.size());
}

// The limit is inclusive and counts bytes. Text from the edit boxes arrives as UTF-8, where an
// accented letter takes two bytes or more.
bool Fits(const std::string& Path) { return Path.size() <= ShapefilePathCapacity; }

}  // namespace

TMapStyledShapefileLayer* UserShapefileLayer(const TUserShapefile& Entry) {
  if (Entry.Removed || !WeatherMap)
    return nullptr;
  const TMapLayer* layer = WeatherMap->Layer(Entry.LayerIndex).get();
  // The layer in the slot counts only if UserShapefileLayers holds it too. The match yields a
  // pointer of the right type without a cast, and null when the slot is empty or holds another
  // kind of layer.
  const auto owned = std::find_if(ShapeCacheState.UserShapefileLayers.begin(),
                                  ShapeCacheState.UserShapefileLayers.end(),
                                  [&](const auto& Held) { return Held.get() == layer; });
  return owned == ShapeCacheState.UserShapefileLayers.end() ? nullptr : owned->get();
}

// The counter moves only for records that have a layer, because && skips rows++ for the others.
// With three records of which the middle one was released, row 1 gives index 2: the first raises
// rows to 1, the second is passed over and the third matches.
int ShapefileEntryOfRow(int Row) {
  int rows = 0;
  for (std::size_t i = 0; i < UserListsState.UserShapefiles.size(); ++i)
    if (UserShapefileLayer(UserListsState.UserShapefiles[i]) && rows++ == Row)
      return int(i);
  return rows;
}

TFrmMapShapefiles::TFrmMapShapefiles(QWidget* Owner, std::function<void()> Save,
                                     std::function<void()> DrawFrame)
    : QWidget(Owner, Qt::Tool | Qt::WindowStaysOnTopHint),
      save_(std::move(Save)),
      drawFrame_(std::move(DrawFrame)) {
  FrmMapShapefiles = this;
  setWindowTitle("Load Shapefiles...");
  CloseOnEscape(*this);
  ShapefileList = new QListWidget;
  ShapefileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(ShapefileList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  PathEdit = new QLineEdit;
  StyleEdit = new QLineEdit;
  TrackEditingText(PathEdit);
  TrackEditingText(StyleEdit);
  // textEdited fires for typing but not for setText, so UpdateButtons can fill both boxes without
  // writing the text back into a record.
  connect(PathEdit, &QLineEdit::textEdited, this, &TFrmMapShapefiles::PathEdited);
  connect(StyleEdit, &QLineEdit::textEdited, this, &TFrmMapShapefiles::StyleEdited);

  const auto button = [this](const char* Caption, void (TFrmMapShapefiles::*Run)()) {
    // Created without a parent; adding it to the grid makes the window its owner.
    auto* b = new QPushButton(Caption);
    connect(b, &QPushButton::clicked, this, Run);
    return b;
  };
  // The click handler keeps Filter as a bare pointer, so pass a string literal or another text
  // that outlives the window.
  const auto browse = [this](QLineEdit* Edit, const char* Filter) {
    auto* b = new QPushButton("Browse");
    connect(b, &QPushButton::clicked, this, [this, Edit, Filter] {
      const QString name = QFileDialog::getOpenFileName(this, QString(), QString(), Filter);
      // A cancelled dialog gives an empty name, and the box keeps its text.
      if (name.isEmpty())
        return;
      Edit->setText(name);
      // setText does not emit this signal, so it is sent by hand; the chosen file then takes the
      // same way through PathEdited or StyleEdited as typed text.
      emit Edit->textEdited(name);
    });
    return b;
  };
  ReleaseButton = button("Release Selected Shapefile", &TFrmMapShapefiles::ReleaseSelected);
  ShowHideButton = button("Show/Hide Selected Shapefile", &TFrmMapShapefiles::ShowHideSelected);
  ReloadButton = button("Reload Selected Shapefile", &TFrmMapShapefiles::ReloadSelected);
  QPushButton* done = button("Done", &TFrmMapShapefiles::Done);
  done->setDefault(true);

  auto* grid = new QGridLayout(this);
  // A dialog of fixed size: it takes the size its controls need.
  grid->setSizeConstraint(QLayout::SetFixedSize);
  grid->addWidget(new QLabel("Loaded Shapefiles:"), 0, 0, 1, 2);
  grid->addWidget(ShapefileList, 1, 0, 1, 2);
  grid->addWidget(button("Select All", &TFrmMapShapefiles::SelectAll), 2, 0);
  grid->addWidget(button("Invert Selection", &TFrmMapShapefiles::InvertSelection), 2, 1);
  grid->addWidget(new QLabel("Shapefile Path:"), 3, 0, 1, 2);
  grid->addWidget(PathEdit, 4, 0);
  grid->addWidget(browse(PathEdit, "ESRI Shapefile (*.shp)"), 4, 1);
  grid->addWidget(new QLabel("Optional Style File Path:"), 5, 0, 1, 2);
  grid->addWidget(StyleEdit, 6, 0);
  grid->addWidget(browse(StyleEdit, "Style Files (*.sty)"), 6, 1);
  grid->addWidget(button("Load New Shapefile", &TFrmMapShapefiles::LoadNewShapefile), 7, 0, 1, 2);
  grid->addWidget(ReleaseButton, 8, 0, 1, 2);
  grid->addWidget(ShowHideButton, 9, 0, 1, 2);
  grid->addWidget(ReloadButton, 10, 0, 1, 2);
  grid->addWidget(done, 11, 1);
}

void TFrmMapShapefiles::showEvent(QShowEvent* Event) {
  CentreOnOwner(*this);
  QWidget::showEvent(Event);
  RefillRows(-1);
  // RefillRows has made the last row current and selected. This drops the current row but keeps
  // the selection, so UpdateButtons below disables the three buttons and leaves the text boxes
  // alone.
  ShapefileList->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
  UpdateButtons();
}

void TFrmMapShapefiles::RefillRows(int Select) {
  // Blocked so that UpdateButtons does not run while the rows are half built. Callers therefore
  // have to call it themselves afterwards.
  const QSignalBlocker quiet(ShapefileList);
  ShapefileList->clear();
  // Rows follow record order and skip records without a layer, the same rule by which
  // ShapefileEntryOfRow counts.
  for (const TUserShapefile& entry : UserListsState.UserShapefiles)
    if (UserShapefileLayer(entry))
      ShapefileList->addItem(
          QString::fromStdString(std::filesystem::path(PathOf(entry)).filename().string()));
  const int rows = ShapefileList->count();
  // A Select outside the rows means the last one: with 3 rows, both -1 and 3 give row 2. An empty
  // list gives -1, and nothing is selected.
  const int row = Select >= 0 && Select < rows ? Select : rows - 1;
  if (row >= 0) {
    ShapefileList->setCurrentRow(row);
    ShapefileList->item(row)->setSelected(true);
  }
}

void TFrmMapShapefiles::UpdateButtons() {
  const bool focused = ShapefileList->currentRow() >= 0;
  for (QPushButton* b : {ReleaseButton, ShowHideButton, ReloadButton})
    b->setEnabled(focused);
  // Without a focused entry the boxes keep their text, so a path typed for a new shapefile
  // survives.
  const int entry = FocusedEntry();
  if (entry < 0)
    return;
  PathEdit->setText(
      QString::fromStdString(PathOf(UserListsState.UserShapefiles[std::size_t(entry)])));
  StyleEdit->setText(
      QString::fromStdString(StyleOf(UserListsState.UserShapefiles[std::size_t(entry)])));
}

int TFrmMapShapefiles::FocusedEntry() const {
  const int row = ShapefileList->currentRow();
  if (row < 0)
    return -1;
  const int entry = ShapefileEntryOfRow(row);
  return entry < int(UserListsState.UserShapefiles.size()) ? entry : -1;
}

// Walks the rows from top to bottom, so the record indexes come out in ascending order, which
// ReleaseSelected needs when it reverses them.
std::vector<int> TFrmMapShapefiles::SelectedEntries() const {
  std::vector<int> rows;
  for (int row = 0; row < ShapefileList->count(); ++row)
    if (ShapefileList->item(row)->isSelected())
      rows.push_back(row);
  std::vector<int> entries;
  for (const int row : rows) {
    const int entry = ShapefileEntryOfRow(row);
    if (entry < int(UserListsState.UserShapefiles.size()))
      entries.push_back(entry);
  }
  return entries;
}

void TFrmMapShapefiles::LoadNewShapefile() {
  const std::string typed = PathEdit->text().toStdString();
  const std::string path = Trim(typed);
  const std::string style = Trim(StyleEdit->text().toStdString());
  if (!FileExists(typed)) {
    ShowMessage("Error: Invalid file path.");
    PathEdit->setFocus();
  } else if (!Fits(path) || !Fits(style)) {
    // A longer path would be cut by the list file and then name another file.
    ShowMessage("Error: The path is longer than 1024 characters.");
    PathEdit->setFocus();
  } else {
    TUserShapefile entry;
    SetPath(entry, path);
    SetStyle(entry, style);
    entry.Visible = true;
    // The layer starts empty: "Done" reads the file.
    entry.LayerIndex = AddUserShapefileLayer("", "", true);
    UserListsState.UserShapefiles.push_back(entry);
    // The row of the new record is the number of earlier records that have a layer; the loop stops
    // before the new record itself. After one with a layer, one released and another with a layer,
    // it is row 2.
    int row = 0;
    for (std::size_t i = 0; i + 1 < UserListsState.UserShapefiles.size(); ++i)
      row += UserShapefileLayer(UserListsState.UserShapefiles[i]) != nullptr;
    RefillRows(row);
  }
  UpdateButtons();
  save_();
}

void TFrmMapShapefiles::ReleaseSelected() {
  // Taken before the rows change, so that the selection stays at the same place. Releasing row 1
  // of three leaves two rows and selects row 1, which was row 2 before; if that place is gone, the
  // last row is selected.
  const int focused = ShapefileList->currentRow();
  // From the last selected entry to the first, so that earlier rows keep their entries.
  std::vector<int> entries = SelectedEntries();
  std::reverse(entries.begin(), entries.end());
  for (const int entry : entries) {
    TUserShapefile& shapefile = UserListsState.UserShapefiles[std::size_t(entry)];
    if (TMapStyledShapefileLayer* layer = UserShapefileLayer(shapefile))
      layer->Drawable = false;
    RemoveUserShapefileLayer(shapefile.LayerIndex);
    // The record is not erased, so the indexes still waiting in entries stay valid. From here on
    // UserShapefileLayer gives null for it and it no longer has a row.
    shapefile.Removed = true;
  }
  RefillRows(focused);
  UpdateButtons();
  save_();
}

void TFrmMapShapefiles::ShowHideSelected() {
  for (const int entry : SelectedEntries()) {
    TUserShapefile& shapefile = UserListsState.UserShapefiles[std::size_t(entry)];
    // Each record flips on its own: a selection of one shown and one hidden shapefile ends with
    // the two swapped, not alike.
    shapefile.Visible = !shapefile.Visible;
    if (TMapStyledShapefileLayer* layer = UserShapefileLayer(shapefile))
      layer->Visible = shapefile.Visible;
  }
  drawFrame_();
  save_();
}

// Reads the files even when the paths are unchanged, which Done would skip, so a file rewritten
// under the same name shows its new content. No record changes, hence no save.
void TFrmMapShapefiles::ReloadSelected() {
  for (const int entry : SelectedEntries()) {
    const TUserShapefile& shapefile = UserListsState.UserShapefiles[std::size_t(entry)];
    LoadShapefileLayer(PathOf(shapefile), StyleOf(shapefile), UserShapefileLayer(shapefile));
  }
  drawFrame_();
}

void TFrmMapShapefiles::SelectAll() { ShapefileList->selectAll(); }

void TFrmMapShapefiles::InvertSelection() {
  for (int row = 0; row < ShapefileList->count(); ++row)
    ShapefileList->item(row)->setSelected(!ShapefileList->item(row)->isSelected());
}

void TFrmMapShapefiles::PathEdited(const QString& Text) {
  const int entry = FocusedEntry();
  const std::string path = Trim(Text.toStdString());
  // With no focused entry the text is only input for LoadNewShapefile. A path that is too long
  // leaves the record and its row at the last one that fitted. The layer's Path stays as it was,
  // which is how Done notices the edit.
  if (entry >= 0 && Fits(path)) {
    SetPath(UserListsState.UserShapefiles[std::size_t(entry)], path);
    const int row = ShapefileList->currentRow();
    const QSignalBlocker quiet(ShapefileList);
    ShapefileList->item(row)->setText(
        QString::fromStdString(std::filesystem::path(path).filename().string()));
  }
  save_();
}

void TFrmMapShapefiles::StyleEdited(const QString& Text) {
  const int entry = FocusedEntry();
  const std::string style = Trim(Text.toStdString());
  if (entry >= 0 && Fits(style)) {
    TUserShapefile& shapefile = UserListsState.UserShapefiles[std::size_t(entry)];
    SetStyle(shapefile, style);
    // "Done" then reads the shapefile again with the new style.
    if (TMapStyledShapefileLayer* layer = UserShapefileLayer(shapefile))
      layer->Path.clear();
  }
  save_();
}

void TFrmMapShapefiles::Done() {
  save_();
  for (const TUserShapefile& entry : UserListsState.UserShapefiles) {
    const std::string path = Trim(PathOf(entry));
    TMapStyledShapefileLayer* layer = UserShapefileLayer(entry);
    // A record whose file cannot be found is passed over, and its layer is left as it is.
    if (entry.Removed || !layer || !FileExists(path))
      continue;
    // Case and outer blanks do not count, so retyping "Roads.shp" as "roads.shp" causes no new
    // read. An empty layer Path, as StyleEdited leaves it, differs from the path of an existing
    // file and leads to a read.
    if (UpperCase(Trim(layer->Path)) == UpperCase(path))
      continue;
    LoadShapefileLayer(path, StyleOf(entry), layer);
  }
  drawFrame_();
  close();
}

}  // namespace sq
