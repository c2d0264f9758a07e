#pragma once
// The advisory filter editor: creates, edits, deletes and chooses the named sets of advisory
// types that decide which county advisories the map and the advisory list show. Created on first
// use, shown without waiting; "Done" hides it. What it keeps and where the change goes are the
// main window's, reached through its links.

#include <QWidget>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/advisory_filters.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace sq {

struct TAdvisoryFilterLinks {
  std::vector<TAdvisoryFilter>* Filters = nullptr;
  int* InUse = nullptr;
  // The saved filters (nothing when there is no file) and saving them all.
  std::function<std::optional<std::vector<TAdvisoryFilter>>()> Load;
  std::function<void(const std::vector<TAdvisoryFilter>&)> Save;
  // The filter in use changed or was edited: map and advisory list follow it.
  std::function<void()> Apply;
  std::function<void()> RefreshList;
  // The name of the filter chosen for use, kept in the county advisories' settings.
  std::function<void(const std::string& Name)> StoreFilterName;
  std::function<void(bool Clip)> ClipCounties;
  // Asks for a new filter's name with the default text; nothing when the box was cancelled.
  std::function<std::optional<std::string>(const std::string& Default)> AskName;
};

// The 29 groups of the type tree in their order, each with its sorted advisory names; the group
// "Other" holds every name the other groups do not.
std::vector<std::pair<std::string, std::vector<std::string>>> AdvisoryTypeGroups();

class TFrmMapProductsAdvFilter : public QWidget {
  Q_OBJECT
public:
  TFrmMapProductsAdvFilter(TAdvisoryFilterLinks Links, QWidget* Owner = nullptr);

  // The form's buttons and boxes, by their captions.
  void AddFilter();
  void DeleteFilter();
  void UseSelectedFilter();
  void SelectAll();
  void Search();
  // Selects filter Index in the list and loads its ticks into the tree.
  void SelectFilter(int Index);
  // The user toggles the tick of a tree node (a click on its box, Space or Enter); with no node
  // (a click beside the boxes) no tick changes. The filter is then stored, saved and applied.
  void ToggleNode(QTreeWidgetItem* Node);

  QTreeWidget* Tree = nullptr;
  QListWidget* FilterList = nullptr;
  QLineEdit* SearchEdit = nullptr;
  QPushButton* SearchButton = nullptr;
  QPushButton* SelectAllButton = nullptr;
  QPushButton* DeleteButton = nullptr;
  QPushButton* UseButton = nullptr;
  QCheckBox* ClipCounties = nullptr;

protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildTree();
  void FillFilterList();
  void LoadFilterIntoTree();
  void StoreTreeIntoFilter();
  void SaveAndApply();
  void UpdateButtons();
  // Shows the read-only message and gives true when the selected filter cannot be edited.
  bool RefuseReadOnly();
  int SelectedFilter() const;
  TAdvisoryFilter* Selected();
  void SetTicked(QTreeWidgetItem* Node, bool Ticked);
  // Flips a node's tick; a group passes its new tick to its leaves.
  void FlipTicks(QTreeWidgetItem* Node);
  std::vector<QTreeWidgetItem*> Leaves() const;

  TAdvisoryFilterLinks links_;
  QTimer* timer_ = nullptr;
};

extern QPointer<TFrmMapProductsAdvFilter> FrmMapProductsAdvFilter;

}  // namespace sq
