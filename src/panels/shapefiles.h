#pragma once
// The user shapefile list ("Load Shapefiles..."): adds shapefiles with optional style files to
// the map, releases them, shows or hides them, reloads them and edits their paths. The list is
// UserShapefiles; every change is written back to the list file at once, and "Done" reads the
// shapefiles whose files changed.

#include <QWidget>
#include <QPointer>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace sq {

class TMapStyledShapefileLayer;
struct TUserShapefile;

// The longest path a list record holds.
constexpr std::size_t ShapefilePathCapacity = 1024;

// The layer of an entry (null once released or when its slot holds no shapefile layer).
TMapStyledShapefileLayer* UserShapefileLayer(const TUserShapefile& Entry);
// The entry that row Row of the list stands for: the Row-th entry that has a layer, or the
// number of such entries when there are fewer.
int ShapefileEntryOfRow(int Row);

class TFrmMapShapefiles : public QWidget {
  Q_OBJECT
public:
  // Save writes UserShapefiles to the list file; DrawFrame draws a map frame.
  TFrmMapShapefiles(QWidget* Owner, std::function<void()> Save, std::function<void()> DrawFrame);

  QListWidget* ShapefileList = nullptr;
  QLineEdit* PathEdit = nullptr;
  QLineEdit* StyleEdit = nullptr;
  QPushButton* ReleaseButton = nullptr;
  QPushButton* ShowHideButton = nullptr;
  QPushButton* ReloadButton = nullptr;

  void LoadNewShapefile();
  void ReleaseSelected();
  void ShowHideSelected();
  void ReloadSelected();
  void SelectAll();
  void InvertSelection();
  void Done();
  // The path and style boxes as the user edits them.
  void PathEdited(const QString& Text);
  void StyleEdited(const QString& Text);

protected:
  void showEvent(QShowEvent* Event) override;

private:
  void RefillRows(int Select);
  void UpdateButtons();
  std::vector<int> SelectedEntries() const;
  int FocusedEntry() const;

  std::function<void()> save_;
  std::function<void()> drawFrame_;
};

extern QPointer<TFrmMapShapefiles> FrmMapShapefiles;

}  // namespace sq
