/*
 * Shows the county advisories as rows and reports which of them the user selects or opens.
 * RefreshAdvisoryList builds the rows from the shared WarningProductsState and stores the feed id
 * in each. Later steps go from a row to its id and through CountyAdvisoryIndex back to the
 * advisory, so they do not rely on row positions. Results leave through the callbacks in links_,
 * which may be unset.
 */
#include "panels/advisory_list.h"

#include <algorithm>
#include <array>

#include "foundations/map_data.h"
#include "panels/map_controls.h"
#include "products/feed_times.h"
#include "products/warning_products.h"

namespace sq {

namespace {

constexpr int IdRole = Qt::UserRole;

constexpr std::array<TListColumn, 5> AdvisoryColumns{
    {{"Type", 140},
     {"Effective", 150},
     {"Expires", 150},
     {"Location", 200},
     {"Description (Double Click To Show Message)", 300}}};

}  // namespace

TFrmAdvisoryList::TFrmAdvisoryList(TAdvisoryListLinks Links, QWidget* Owner)
    : QWidget(Owner, Qt::Tool), links_(std::move(Links)) {
  setWindowTitle("Current Weather Advisories");
  resize(600, 200);
  AdvisoryList = CreateReportList(*this, "ListAdv", AdvisoryColumns);
  connect(AdvisoryList, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  connect(AdvisoryList, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* Row) { RowDoubleClicked(Row); });
  RefreshAdvisoryList();
}

void TFrmAdvisoryList::RefreshAdvisoryList() {
  // Clearing a list with selected rows can signal a selection change. Blocking it keeps a refill
  // from calling SelectAdvisories halfway through.
  const QSignalBlocker quiet(AdvisoryList);
  AdvisoryList->clear();
  // Read once, so that all rows of one refill are worked out against the same clock.
  const TFeedClock clock = CurrentFeedClock();
  for (const TWeatherAdvisory& advisory : WarningProductsState.CountyAdvisories) {
    if (links_.Shown && !links_.Shown(advisory.Event))
      continue;
    auto* row = new QTreeWidgetItem(AdvisoryList);
    const std::array<std::string, 5> texts{
        AdvisoryName(advisory.Event), IsoFeedTimeText(advisory.Effective, clock),
        IsoFeedTimeText(advisory.Expires, clock), advisory.AreaDesc, advisory.Summary};
    for (std::size_t i = 0; i < texts.size(); ++i)
      row->setText(int(i), WidgetText(texts[i]));
    row->setData(0, IdRole, QString::fromStdString(advisory.Id));
  }
}

void TFrmAdvisoryList::ClearRows() {
  AdvisoryList->clear();
  // Called directly, so the receiver gets the empty id list whether or not clearing signalled a
  // change.
  SelectionChanged();
}

std::string TFrmAdvisoryList::RowId(const QTreeWidgetItem& Row) {
  return Row.data(0, IdRole).toString().toStdString();
}

bool TFrmAdvisoryList::SelectCounty(int FipsCode) {
  bool found = false;
  // Signals stay blocked while rows are deselected and selected one by one. The direct call of
  // SelectionChanged at the end then reports the final state once, also when no row matched.
  const QSignalBlocker quiet(AdvisoryList);
  AdvisoryList->clearSelection();
  for (int i = 0; i < AdvisoryList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = AdvisoryList->topLevelItem(i);
    const int index = CountyAdvisoryIndex(RowId(*row));
    // A negative index means the id finds no advisory; using it as a subscript would read outside
    // the list.
    if (index < 0)
      continue;
    const auto& areas = WarningProductsState.CountyAdvisories[std::size_t(index)].Areas;
    if (std::find(areas.begin(), areas.end(), FipsCode) != areas.end()) {
      row->setSelected(true);
      AdvisoryList->scrollToItem(row);
      found = true;
    }
  }
  if (found)
    AdvisoryList->setFocus();
  SelectionChanged();
  return found;
}

void TFrmAdvisoryList::SelectionChanged() {
  std::vector<std::string> ids;
  // Walks the rows from top to bottom, so the ids come in row order and not in the order of the
  // clicks. Rows whose advisory is no longer found are left out.
  for (int i = 0; i < AdvisoryList->topLevelItemCount(); ++i)
    if (const QTreeWidgetItem* row = AdvisoryList->topLevelItem(i); row->isSelected())
      if (CountyAdvisoryIndex(RowId(*row)) >= 0)
        ids.push_back(RowId(*row));
  if (links_.SelectAdvisories)
    links_.SelectAdvisories(std::move(ids));
}

void TFrmAdvisoryList::RowDoubleClicked(QTreeWidgetItem* Row) {
  if (!Row || CountyAdvisoryIndex(RowId(*Row)) < 0 || !links_.OpenAdvisoryText)
    return;
  links_.OpenAdvisoryText(RowId(*Row));
}

}  // namespace sq
