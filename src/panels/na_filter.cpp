/*
 * Lets the user edit named advisory filters: a tree of advisory types with tick boxes on the left
 * shows what the filter selected in the list on the right lets through. The filters and the index
 * of the one in use live outside the window and are reached through pointers in `links_`, so
 * changes here are seen by the owner at once. Selecting a filter copies its flags into the tree; a
 * click or key in the tree goes through the event filter, flips ticks, copies the tree back into
 * the selected filter, and then saves and applies. Read-only filters are shown but not written.
 * Rows of the list and indexes into the filter vector must stay in step, so the list is refilled
 * after each change to the vector.
 */
#include "panels/na_filter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "foundations/globals.h"
#include "panels/map_controls.h"
#include "panels/window_keys.h"
#include "panels/window_placement.h"

namespace sq {

// The QPointer becomes null by itself when the window is destroyed, so it can be tested before
// use.
QPointer<TFrmMapProductsAdvFilter> FrmMapProductsAdvFilter;

namespace {

constexpr int StateImageWidth = 20;  // the tick box at the left of a node's row
// Put into the edit as real text, not as a Qt placeholder; the event filter compares against it to
// know whether the user has typed anything yet.
constexpr const char* SearchHint = "(Advisory Name Here)";

// Leaf names double as keys: the tree holds just the text, and loading and storing turn it back
// into an advisory code. A misspelt name with no code would show as unticked and never be stored.
// The group with an empty list is the catch-all that AdvisoryTypeGroups fills, so no other group
// may be left empty.
const std::vector<std::pair<const char*, std::vector<const char*>>> NamedGroups{
    {"Avalanche", {"Avalanche Warning", "Avalanche Watch"}},
    {"Blizzard", {"Blizzard Warning", "Blizzard Watch"}},
    {"Coastal Flood",
     {"Coastal Flood Advisory", "Coastal Flood Statement", "Coastal Flood Warning",
      "Coastal Flood Watch"}},
    {"Excessive Heat", {"Excessive Heat Warning", "Excessive Heat Watch"}},
    {"Extreme Cold", {"Extreme Cold Warning", "Extreme Cold Watch"}},
    {"Flash Flood", {"Flash Flood Statement", "Flash Flood Warning", "Flash Flood Watch"}},
    {"Flood", {"Flood Advisory", "Flood Statement", "Flood Warning", "Flood Watch"}},
    {"Freeze",
     {"Freeze Warning", "Freeze Watch", "Freezing Drizzle Advisory", "Freezing Fog Advisory",
      "Freezing Rain Advisory", "Freezing Spray Advisory", "Frost Advisory", "Hard Freeze Warning",
      "Hard Freeze Watch", "Heavy Freezing Spray Warning", "Heavy Freezing Spray Watch"}},
    {"Gale", {"Gale Warning", "Gale Watch"}},
    {"Hazardous Seas", {"Hazardous Seas Warning", "Hazardous Seas Watch"}},
    {"High Surf", {"High Surf Advisory", "High Surf Warning"}},
    {"High Wind", {"High Wind Warning", "High Wind Watch"}},
    {"Hurricane", {"Hurricane Statement", "Hurricane Warning", "Hurricane Watch"}},
    {"Hurricane Force Wind", {"Hurricane Force Wind Warning", "Hurricane Force Wind Watch"}},
    {"Hurricane Wind", {"Hurricane Wind Warning", "Hurricane Wind Watch"}},
    {"Lake Effect Snow",
     {"Lake Effect Snow Advisory", "Lake Effect Snow and Blowing Snow Advisory",
      "Lake Effect Snow Warning", "Lake Effect Snow Watch"}},
    {"Lakeshore Flood",
     {"Lakeshore Flood Advisory", "Lakeshore Flood Statement", "Lakeshore Flood Warning",
      "Lakeshore Flood Watch"}},
    {"Other", {}},
    {"Severe Thunderstorm", {"Severe Thunderstorm Warning", "Severe Thunderstorm Watch"}},
    {"Sleet", {"Sleet Advisory", "Sleet Warning"}},
    {"Snow", {"Snow Advisory", "Snow and Blowing Snow Advisory"}},
    {"Storm", {"Storm Warning", "Storm Watch"}},
    {"Tornado", {"Tornado Warning", "Tornado Watch"}},
    {"Tropical Storm", {"Tropical Storm Warning", "Tropical Storm Watch"}},
    {"Tropical Storm Wind", {"Tropical Storm Wind Warning", "Tropical Storm Wind Watch"}},
    {"Tsunami", {"Tsunami Advisory", "Tsunami Warning", "Tsunami Watch"}},
    {"Typhoon", {"Typhoon Statement", "Typhoon Warning", "Typhoon Watch"}},
    {"Wind Chill", {"Wind Chill Advisory", "Wind Chill Warning", "Wind Chill Watch"}},
    {"Winter Storm", {"Winter Storm Warning", "Winter Storm Watch"}},
};

bool IsTicked(const QTreeWidgetItem* Node) { return Node->checkState(0) == Qt::Checked; }

std::string NodeText(const QTreeWidgetItem* Node) { return TextFromWidget(Node->text(0)); }

}  // namespace

// Works in two passes, because the catch-all group can be filled only once the names of all the
// other groups are known, including those listed after it.
std::vector<std::pair<std::string, std::vector<std::string>>> AdvisoryTypeGroups() {
  std::set<std::string> grouped;
  for (const auto& [group, leaves] : NamedGroups)
    grouped.insert(leaves.begin(), leaves.end());
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (const auto& [group, leaves] : NamedGroups) {
    std::vector<std::string> names(leaves.begin(), leaves.end());
    // An empty list collects each advisory name that no group claims. "Tornado Warning" is in
    // `grouped` and is skipped; a name absent from the table lands here, so a newly added event
    // code still gets a tick box.
    if (names.empty())
      for (int code = 0; code < AdvisoryEventCount; ++code)
        if (!grouped.contains(AdvisoryName(code)))
          names.push_back(AdvisoryName(code));
    // The sort compares bytes, so capitals come before small letters: "Lake Effect Snow Watch"
    // precedes "Lake Effect Snow and Blowing Snow Advisory", whatever the order in the table.
    std::sort(names.begin(), names.end());
    groups.emplace_back(group, std::move(names));
  }
  return groups;
}

// `Filters` and `InUse` must point to live objects for as long as the window exists; they are used
// without a null check. Most of the callbacks are tested before each call and may be left empty.
TFrmMapProductsAdvFilter::TFrmMapProductsAdvFilter(TAdvisoryFilterLinks Links, QWidget* Owner)
    : QWidget(Owner, Qt::Window | Qt::WindowStaysOnTopHint), links_(std::move(Links)) {
  setWindowTitle("Advisory Filters");
  CloseOnEscape(*this);
  // This is the size without the frame. The minimum below works out at 575 x 261, so the window
  // opens at its least width and can shrink only in height.
  resize(575, 565);
  // The window may shrink to 591 x 300 with its frame: 8-pixel sides, a 31-pixel caption.
  setMinimumSize(591 - 2 * 8, 300 - 31 - 8);

  Tree = new QTreeWidget(this);
  Tree->setHeaderHidden(true);
  Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Two filters are needed: Qt delivers mouse events of a scrolling view to its viewport, but key
  // events to the view itself.
  Tree->viewport()->installEventFilter(this);
  Tree->installEventFilter(this);
  auto* expand = new QPushButton("Expand All", this);
  auto* collapse = new QPushButton("Collapse All", this);
  SelectAllButton = new QPushButton("Select All", this);
  SearchEdit = new QLineEdit(this);
  SearchEdit->setText(SearchHint);
  SearchEdit->installEventFilter(this);
  SearchButton = new QPushButton("Search", this);
  SearchButton->setEnabled(false);

  FilterList = new QListWidget(this);
  auto* add = new QPushButton("Add Filter", this);
  DeleteButton = new QPushButton("Delete Filter", this);
  UseButton = new QPushButton("Use Selected Filter", this);
  auto* done = new QPushButton("Done", this);
  ClipCounties = new QCheckBox("Clip counties", this);

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Advisory Types in Filter:", this));
  left->addWidget(Tree);
  auto* treeButtons = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(expand), static_cast<QWidget*>(collapse),
                     static_cast<QWidget*>(SelectAllButton)})
    treeButtons->addWidget(w);
  left->addLayout(treeButtons);
  auto* search = new QHBoxLayout;
  search->addWidget(SearchEdit);
  search->addWidget(SearchButton);
  left->addLayout(search);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel("Filters (Bold indicates filter in use):", this));
  right->addWidget(FilterList);
  for (QWidget* w : {static_cast<QWidget*>(add), static_cast<QWidget*>(DeleteButton),
                     static_cast<QWidget*>(UseButton), static_cast<QWidget*>(done),
                     static_cast<QWidget*>(ClipCounties)})
    right->addWidget(w);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 3);
  layout->addLayout(right, 2);

  connect(expand, &QPushButton::clicked, this, [this] {
    Tree->expandAll();
    if (Tree->currentItem())
      Tree->scrollToItem(Tree->currentItem());
  });
  connect(collapse, &QPushButton::clicked, this, [this] {
    Tree->collapseAll();
    if (Tree->currentItem())
      Tree->scrollToItem(Tree->currentItem());
  });
  connect(SelectAllButton, &QPushButton::clicked, this, [this] { SelectAll(); });
  connect(SearchButton, &QPushButton::clicked, this, [this] { Search(); });
  connect(add, &QPushButton::clicked, this, [this] { AddFilter(); });
  connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteFilter(); });
  connect(UseButton, &QPushButton::clicked, this, [this] { UseSelectedFilter(); });
  // "Done" only hides the window; the object, its selection and its timer live on for the next
  // show.
  connect(done, &QPushButton::clicked, this, &QWidget::hide);
  // Row is -1 when nothing is current, and then there is no filter to load.
  connect(FilterList, &QListWidget::currentRowChanged, this, [this](int Row) {
    if (Row >= 0)
      LoadFilterIntoTree();
  });
  connect(FilterList, &QListWidget::itemDoubleClicked, this, [this] { UseSelectedFilter(); });
  connect(ClipCounties, &QCheckBox::toggled, this, [this](bool Clip) {
    if (links_.ClipCounties)
      links_.ClipCounties(Clip);
  });
  // The buttons are polled 20 times a second, so code that changes the selection or the filters
  // need not update them itself.
  timer_ = new QTimer(this);
  timer_->setInterval(50);
  connect(timer_, &QTimer::timeout, this, [this] { UpdateButtons(); });
  timer_->start();

  BuildTree();
  // Saved filters replace the present ones only if there is at least one; otherwise the owner's
  // list stays. The index in use may come from a longer list: index 3 with two filters loaded
  // falls back to 0.
  if (links_.Load)
    if (std::optional<std::vector<TAdvisoryFilter>> saved = links_.Load();
        saved && !saved->empty()) {
      *links_.Filters = std::move(*saved);
      if (*links_.InUse >= int(links_.Filters->size()))
        *links_.InUse = 0;
    }
  for (QTreeWidgetItem* leaf : Leaves())
    SetTicked(leaf, true);
  // Filling the list sends no selection signal, so the tree stays fully ticked until showEvent
  // loads the selected filter into it.
  FillFilterList();
  UpdateButtons();
}

// Passing the parent to each item's constructor both inserts the item and hands its ownership to
// the tree. Setting a check state is what makes Qt draw the tick box.
void TFrmMapProductsAdvFilter::BuildTree() {
  for (const auto& [group, leaves] : AdvisoryTypeGroups()) {
    auto* node = new QTreeWidgetItem(Tree, {WidgetText(group)});
    node->setCheckState(0, Qt::Checked);
    for (const std::string& name : leaves)
      (new QTreeWidgetItem(node, {WidgetText(name)}))->setCheckState(0, Qt::Checked);
  }
}

// Relies on the tree being exactly two levels deep. A group without children adds nothing, so a
// group node is never mistaken for an advisory.
std::vector<QTreeWidgetItem*> TFrmMapProductsAdvFilter::Leaves() const {
  std::vector<QTreeWidgetItem*> leaves;
  for (int g = 0; g < Tree->topLevelItemCount(); ++g)
    for (int l = 0; l < Tree->topLevelItem(g)->childCount(); ++l)
      leaves.push_back(Tree->topLevelItem(g)->child(l));
  return leaves;
}

// Keeps the rule that a group is ticked exactly when all its leaves are; there is no half-ticked
// state. Unticking "Tornado Watch" also unticks "Tornado", and ticking it again restores the group
// if "Tornado Warning" is still ticked. Change leaves through this method, or their group goes
// stale.
void TFrmMapProductsAdvFilter::SetTicked(QTreeWidgetItem* Node, bool Ticked) {
  Node->setCheckState(0, Ticked ? Qt::Checked : Qt::Unchecked);
  if (QTreeWidgetItem* group = Node->parent()) {
    bool all = true;
    for (int l = 0; l < group->childCount(); ++l)
      all = all && IsTicked(group->child(l));
    group->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
  }
}

int TFrmMapProductsAdvFilter::SelectedFilter() const { return FilterList->currentRow(); }

// Gives null when no row is selected or the row lies past the end of the vector. The pointer leads
// into the vector, so adding or erasing a filter invalidates it.
TAdvisoryFilter* TFrmMapProductsAdvFilter::Selected() {
  const int index = SelectedFilter();
  return index >= 0 && index < int(links_.Filters->size()) ? &(*links_.Filters)[std::size_t(index)]
                                                           : nullptr;
}

// Signals are blocked because clearing and reselecting would otherwise load filters into the tree
// midway. The selection always ends on the filter in use, so a caller that wants another row, or
// fresh ticks, must see to that afterwards.
void TFrmMapProductsAdvFilter::FillFilterList() {
  FilterList->blockSignals(true);
  FilterList->clear();
  for (std::size_t i = 0; i < links_.Filters->size(); ++i) {
    auto* line = new QListWidgetItem(WidgetText((*links_.Filters)[i].Name), FilterList);
    QFont font = line->font();
    font.setBold(int(i) == *links_.InUse);
    line->setFont(font);
  }
  FilterList->setCurrentRow(*links_.InUse);
  FilterList->blockSignals(false);
}

// Loads explicitly because the list signals only a change of row; if the row was already current,
// the tree would keep its old ticks. When the row does change, the load runs twice with the same
// result.
void TFrmMapProductsAdvFilter::SelectFilter(int Index) {
  FilterList->setCurrentRow(Index);
  LoadFilterIntoTree();
}

// Setting ticks here does not store or save anything, as that happens only on the user's actions.
// A leaf whose text has no valid code is shown unticked.
void TFrmMapProductsAdvFilter::LoadFilterIntoTree() {
  const TAdvisoryFilter* filter = Selected();
  if (!filter)
    return;
  for (QTreeWidgetItem* leaf : Leaves()) {
    const int code = AdvisoryCodeOf(NodeText(leaf));
    SetTicked(leaf, code < AdvisoryEventCount && filter->Shown[std::size_t(code)]);
  }
}

// Writes only the codes that have a leaf; any other flag keeps its value. The advisory list is
// refreshed only if the edited filter is the one in use, since editing another changes nothing on
// display.
void TFrmMapProductsAdvFilter::StoreTreeIntoFilter() {
  TAdvisoryFilter* filter = Selected();
  if (!filter || filter->ReadOnly)
    return;
  for (const QTreeWidgetItem* leaf : Leaves())
    if (const int code = AdvisoryCodeOf(NodeText(leaf)); code < AdvisoryEventCount)
      filter->Shown[std::size_t(code)] = IsTicked(leaf);
  if (SelectedFilter() == *links_.InUse && links_.RefreshList)
    links_.RefreshList();
}

void TFrmMapProductsAdvFilter::SaveAndApply() {
  if (links_.Save)
    links_.Save(*links_.Filters);
  if (links_.Apply)
    links_.Apply();
}

// True means the message was shown and the caller must stop. With no filter selected it returns
// false, and StoreTreeIntoFilter then finds nothing to write.
bool TFrmMapProductsAdvFilter::RefuseReadOnly() {
  const TAdvisoryFilter* filter = Selected();
  if (!filter || !filter->ReadOnly)
    return false;
  ShowMessage(SelectedFilter() == 0 ? "The default filter is read-only.\r\nTo create a new one, "
                                      "click the 'Add Filter' Button."
                                    : "The selected filter is read-only.");
  return true;
}

// A null node changes no tick but still stores, saves and applies. The tree must be stored before
// saving, because Save is given the filters, not the tree.
void TFrmMapProductsAdvFilter::ToggleNode(QTreeWidgetItem* Node) {
  if (RefuseReadOnly())
    return;
  if (Node)
    FlipTicks(Node);
  StoreTreeIntoFilter();
  SaveAndApply();
}

void TFrmMapProductsAdvFilter::FlipTicks(QTreeWidgetItem* Node) {
  // The new state is fixed before the loop, since SetTicked updates the group's own tick on the
  // way. With one of two leaves ticked the group counts as unticked, so the first flip ticks both
  // and the next unticks both.
  const bool ticked = !IsTicked(Node);
  if (Node->childCount() > 0) {
    for (int l = 0; l < Node->childCount(); ++l)
      SetTicked(Node->child(l), ticked);
  } else {
    SetTicked(Node, ticked);
  }
}

void TFrmMapProductsAdvFilter::SelectAll() {
  if (RefuseReadOnly())
    return;
  // The button's caption is the only record of which way the next click goes, so it must keep
  // these exact texts. It follows the clicks, not the actual ticks.
  const bool tick = SelectAllButton->text() == "Select All";
  SelectAllButton->setText(tick ? "Unselect All" : "Select All");
  for (QTreeWidgetItem* leaf : Leaves())
    SetTicked(leaf, tick);
  if (Tree->currentItem())
    Tree->scrollToItem(Tree->currentItem());
  StoreTreeIntoFilter();
}

// With two filters present the proposal is "Filter 3", and the new filter gets index 2. The name
// is trimmed before it is checked, so one made only of spaces counts as empty.
void TFrmMapProductsAdvFilter::AddFilter() {
  const std::string proposal = "Filter " + std::to_string(links_.Filters->size() + 1);
  std::string name;
  for (;;) {
    // A cancelled name box answers the proposal.
    name = Trim(links_.AskName(proposal).value_or(proposal));
    // The comparison is exact: names differing only in case count as different.
    const bool taken = std::any_of(links_.Filters->begin(), links_.Filters->end(),
                                   [&](const TAdvisoryFilter& F) { return F.Name == name; });
    if (taken)
      ShowMessage("That name is already taken. \r\nPlease select another.");
    else if (name.empty())
      ShowMessage("Please enter a valid filter name.");
    else if (name.size() > MaxAdvisoryFilterName)
      ShowMessage("Name too long.");
    else
      break;
  }
  TAdvisoryFilter filter;
  filter.Name = name;
  links_.Filters->push_back(filter);
  FillFilterList();
  if (links_.Save)
    links_.Save(*links_.Filters);
  // Must follow FillFilterList, which has just put the selection back on the filter in use.
  SelectFilter(int(links_.Filters->size()) - 1);
}

// The index is copied first because erasing invalidates `filter`. With filter 3 in use, deleting 1
// makes it 2, deleting 4 leaves it at 3, and deleting 3 itself falls back to 0.
void TFrmMapProductsAdvFilter::DeleteFilter() {
  const int index = SelectedFilter();
  const TAdvisoryFilter* filter = Selected();
  if (!filter || filter->ReadOnly)
    return;
  links_.Filters->erase(links_.Filters->begin() + index);
  // The filter in use keeps naming the same filter, or the default when it was deleted.
  int& inUse = *links_.InUse;
  // Remembered now because `inUse` is about to change, and the refresh further down still depends
  // on the answer.
  const bool inUseDeleted = index == inUse;
  if (inUseDeleted)
    inUse = 0;
  else if (index < inUse)
    --inUse;
  FillFilterList();
  SaveAndApply();
  if (inUseDeleted && links_.RefreshList)
    links_.RefreshList();
  // The refilled list has silently moved to the filter in use, so the tree has to be loaded by
  // hand or it would still show the deleted filter's ticks.
  LoadFilterIntoTree();
}

// The index is set before the callbacks run, so any that read it see the new filter. Refilling the
// list last moves the bold type; the selected row stays, as it is now the one in use.
void TFrmMapProductsAdvFilter::UseSelectedFilter() {
  const TAdvisoryFilter* filter = Selected();
  if (!filter)
    return;
  *links_.InUse = SelectedFilter();
  if (links_.RefreshList)
    links_.RefreshList();
  if (links_.StoreFilterName)
    links_.StoreFilterName(filter->Name);
  if (links_.Apply)
    links_.Apply();
  FillFilterList();
}

// Matches the whole text of a node, ignoring case: "tornado" finds the "Tornado" group, while
// "tornado wa" finds nothing. Groups are visited before their leaves, and the first match wins.
void TFrmMapProductsAdvFilter::Search() {
  const QString term = SearchEdit->text().trimmed();
  if (term.isEmpty()) {
    ShowMessage("Please enter a search term");
    SearchEdit->setFocus();
    return;
  }
  QTreeWidgetItemIterator it(Tree);
  for (; *it; ++it)
    if ((*it)->text(0).compare(term, Qt::CaseInsensitive) == 0) {
      Tree->scrollToItem(*it);
      Tree->setCurrentItem(*it);
      return;
    }
  ShowMessage("There is no Advisory named: " + TextFromWidget(term));
}

// A read-only filter can be used but not deleted.
void TFrmMapProductsAdvFilter::UpdateButtons() {
  const TAdvisoryFilter* filter = Selected();
  DeleteButton->setEnabled(filter && !filter->ReadOnly);
  UseButton->setEnabled(filter != nullptr);
}

void TFrmMapProductsAdvFilter::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (Event->spontaneous())
    return;  // restored from its icon: what is being edited stays as it is
  CentreOnScreen(*this);
  // Reloading discards whatever the tree showed before and picks up changes made to the filters
  // while the window was hidden.
  LoadFilterIntoTree();
}

bool TFrmMapProductsAdvFilter::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == SearchEdit && Event->type() == QEvent::MouseButtonPress &&
      SearchEdit->text() == SearchHint)
    SearchEdit->clear();
  // Focus gained by mouse or keyboard enables the button, and nothing here disables it again.
  if (Watched == SearchEdit && Event->type() == QEvent::FocusIn)
    SearchButton->setEnabled(true);
  if (Watched == Tree->viewport() && Event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
    // Only a click on a node's tick box changes ticks; every click stores, saves and applies.
    // A right click only selects.
    const QPoint at = static_cast<QMouseEvent*>(Event)->position().toPoint();
    QTreeWidgetItem* node = Tree->itemAt(at);
    // The node's rectangle starts after its branch arrow, which only expands or collapses.
    const int intoRow = node ? at.x() - Tree->visualItemRect(node).left() : -1;
    // Measured from the left edge of the node's rectangle: if that is at x = 40, then 40 to 59 hit
    // the box and 60 is on the text. The -1 for a click below the last node fails the first test.
    const bool onTick = intoRow >= 0 && intoRow < StateImageWidth;
    ToggleNode(onTick ? node : nullptr);
    return onTick;  // Qt's own handling of the box would flip it a second time
  }
  if (Watched == Tree && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (RefuseReadOnly())
      return true;
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        Tree->currentItem()) {
      // The read-only check above has passed, so ToggleNode's own check shows no second message.
      // Returning true keeps Qt from also toggling the box on Space.
      ToggleNode(Tree->currentItem());
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace sq
