/*
 * Lists the storm cells of StormCellsState, one row each, and passes a double-clicked cell on
 * through links_. StormListRowTexts turns a cell into its column texts, RebuildRows writes them
 * out and stores the cell's index in the row, and RowDoubleClicked reads that index back. The rows
 * are a snapshot, so RebuildRows has to run again whenever the cells change.
 */
#include "panels/storm_list.h"

#include <QLocale>

#include <array>

#include "foundations/conversions.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "panels/map_controls.h"
#include "products/storm_cells.h"

namespace sq {

namespace {

// The cell's index is kept as data of column 0, so it stays right wherever the row stands in the
// list.
constexpr int IndexRole = Qt::UserRole;

// Titles and widths, in the same order as the 15 texts of StormListRowTexts; a column added or
// moved here must be changed there too.
constexpr std::array<TListColumn, 15> StormColumns{{{"", 10},
                                                    {"Site", 42},
                                                    {"Cell ID", 45},
                                                    {"Position", 175},
                                                    {"Direction", 70},
                                                    {"Speed", 60},
                                                    {"TVS", 60},
                                                    {"MESO", 60},
                                                    {"POSH", 50},
                                                    {"POH", 60},
                                                    {"Hail Size", 60},
                                                    {"Max DBZ", 60},
                                                    {"Max DBZ Height", 95},
                                                    {"VIL", 40},
                                                    {"Cloud Top", 70}}};

// Thousands of feet as whole feet with the locale's grouping: "12.5" gives "12,500ft".
std::string Feet(const std::string& Thousands) {
  double value = 0;
  // Text that is not a number gives an empty column rather than "0ft".
  if (!TryStrToFloat(Trim(Thousands), value))
    return {};
  return QLocale().toString(value * 1000, 'f', 0).toStdString() + "ft";
}

// Used for POSH and POH only; other columns stay blank when their text is empty.
std::string NoneWhenEmpty(const std::string& Text) { return Text.empty() ? "NONE" : Text; }

}  // namespace

std::vector<std::string> StormListRowTexts(const TStormAttribute& Cell,
                                           const std::string& Position) {
  int direction = 0;
  // An index that is negative or past the radar list leaves the site blank.
  const std::string site =
      Cell.SiteIndex >= 0 && std::size_t(Cell.SiteIndex) < MapDataState.RadarSites.size()
          ? MapDataState.RadarSites[std::size_t(Cell.SiteIndex)].SiteId
          : std::string();
  // A direction that is not a whole number and a speed of 0 leave their columns blank, instead of
  // showing a motion the cell does not have.
  return {"",
          site,
          Cell.CellId,
          Position,
          TryStrToInt(Cell.Direction, direction)
              ? CompassPoint(direction, false) + " - " + Cell.Direction + "\xB0"
              : std::string(),
          Cell.Speed != 0 ? FormatFloat("0.#", Cell.Speed) + " MPH" : std::string(),
          Cell.Tvs,
          Cell.Meso,
          NoneWhenEmpty(Cell.Posh),
          NoneWhenEmpty(Cell.Poh),
          Cell.HailSize,
          Cell.MaxDbz,
          Feet(Cell.MaxDbzHeight),
          Cell.Vil,
          Feet(Cell.CloudTop)};
}

TFrmStormAttributes::TFrmStormAttributes(TStormListLinks Links, QWidget* Owner)
    : QWidget(Owner, Qt::Tool), links_(std::move(Links)) {
  setWindowTitle("Storm Attributes");
  resize(600, 200);
  StormAttributesList = CreateReportList(*this, "ListSa", StormColumns);
  connect(StormAttributesList, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* Row) { RowDoubleClicked(Row); });
}

void TFrmStormAttributes::RebuildRows() {
  StormAttributesList->clear();
  for (std::size_t i = 0; i < StormCellsState.StormAttributes.size(); ++i) {
    const TStormAttribute& cell = StormCellsState.StormAttributes[i];
    auto* row = new QTreeWidgetItem(StormAttributesList);
    // Without a FormatPosition link the position column is blank; the rest of the row is filled as
    // usual.
    const std::vector<std::string> texts = StormListRowTexts(
        cell, links_.FormatPosition ? links_.FormatPosition(cell.GeoPosition) : "");
    for (std::size_t c = 0; c < texts.size(); ++c)
      row->setText(int(c), WidgetText(texts[c]));
    row->setData(0, IndexRole, int(i));
  }
}

void TFrmStormAttributes::RowDoubleClicked(QTreeWidgetItem* Row) {
  if (!Row)
    return;
  // The cells may have been replaced since the rows were built, so the index is checked against
  // the present list: row 7 does nothing once 5 cells remain.
  const int index = Row->data(0, IndexRole).toInt();
  if (index >= 0 && std::size_t(index) < StormCellsState.StormAttributes.size() && links_.OpenCell)
    links_.OpenCell(index);
}

}  // namespace sq
