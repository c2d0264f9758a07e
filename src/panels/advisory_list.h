#pragma once
// The advisory list: one row per county advisory of the alert feed whose type the filter in use
// shows. Selecting rows makes their counties pulse on the map; a double click downloads and shows
// the advisory's text. Rows keep the advisory's feed id, so a rebuilt feed underneath them never
// makes a row name another advisory.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QTreeWidgetItem;

namespace sq {

class TSortListView;

struct TAdvisoryListLinks {
  // Whether the filter in use shows an event code.
  std::function<bool(int Code)> Shown;
  // The feed ids of the selected rows, in row order.
  std::function<void(std::vector<std::string> Ids)> SelectAdvisories;
  // Downloads and shows the text of the advisory with this feed id.
  std::function<void(const std::string& Id)> OpenAdvisoryText;
};

class TFrmAdvisoryList : public QWidget {
  Q_OBJECT
public:
  explicit TFrmAdvisoryList(TAdvisoryListLinks Links, QWidget* Owner = nullptr);

  // Refills the rows from CountyAdvisories through the filter in use.
  void RefreshAdvisoryList();
  // Removes every row and the selection: the advisories' layer has gone.
  void ClearRows();
  // Selects the rows of the advisories that cover the county, scrolls to them and gives the list
  // the focus; false when none does.
  bool SelectCounty(int FipsCode);
  // The feed id a row keeps.
  static std::string RowId(const QTreeWidgetItem& Row);

  TSortListView* AdvisoryList = nullptr;

private:
  void SelectionChanged();
  void RowDoubleClicked(QTreeWidgetItem* Row);

  TAdvisoryListLinks links_;
};

}  // namespace sq
