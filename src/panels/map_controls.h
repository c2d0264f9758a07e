#pragma once
// Small controls shared by the panels: the conversion of the program's 8-bit texts at the
// widget edge, and the report list that sorts its rows by the clicked column header.

#include <QString>
#include <QTreeWidget>

#include <span>
#include <string>
#include <string_view>

namespace sq {

// Windows-1252 text to a widget text and back (characters without a Windows-1252 form
// become "?").
QString WidgetText(std::string_view Text);
std::string TextFromWidget(const QString& Text);

// A report list whose rows sort by the column whose header was clicked: a second click on the
// same header reverses the order, another header keeps the present direction.
class TSortListView : public QTreeWidget {
  Q_OBJECT
public:
  explicit TSortListView(QWidget* Owner = nullptr);

  void ColumnClick(int Column);
  bool IsAscending() const { return Ascending; }

  int SortColumn = -1;
  bool Ascending = true;
};

// Compares two rows by the text of column ColumnIndex (column 0 without its commas) in the
// user's locale, ignoring case; -1, 0 or 1, negated while the view sorts descending.
int SortListViewCompare(const QTreeWidgetItem& Row1, const QTreeWidgetItem& Row2, int ColumnIndex,
                        bool Ascending);

// A column of a report list: its caption and width in pixels.
struct TListColumn {
  const char* Caption;
  int Width;
};

// A read-only report list named Name that fills Owner: several whole rows selectable, with the
// given columns.
TSortListView* CreateReportList(QWidget& Owner, const char* Name,
                                std::span<const TListColumn> Columns);

}  // namespace sq
