/*
 * Converts between Windows-1252 bytes and Qt's UTF-16 texts, and provides a list that sorts by a
 * clicked header. One table serves both directions: WidgetText looks a byte up by position, and
 * TextFromWidget searches for the character and turns its position back into a byte. In the list a
 * header click reaches ColumnClick, which reorders the rows with SortListViewCompare.
 */
#include "panels/map_controls.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace sq {

namespace {

// The characters of the bytes 0x80..0x9F; 0 marks the five unused codes.
constexpr std::array<char16_t, 32> Windows1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Bytes outside 0x80..0x9F have the same number in Unicode and pass straight through. Byte 0x80
// takes entry 0 and becomes U+20AC; 0x81 meets a 0 entry and keeps its own number.
QString WidgetText(std::string_view Text) {
  QString result;
  result.reserve(qsizetype(Text.size()));
  for (const char c : Text) {
    // char may be signed; without the cast 0xE9 would be negative and give a wrong character.
    const auto byte = static_cast<unsigned char>(c);
    const char16_t high = byte >= 0x80 && byte <= 0x9F ? Windows1252High[byte - 0x80] : 0;
    result.append(QChar(high ? high : char16_t(byte)));
  }
  return result;
}

// U+20AC is found at index 0 and gives 0x80. A character stored as a surrogate pair is two QChars
// and so gives two question marks.
std::string TextFromWidget(const QString& Text) {
  std::string result;
  result.reserve(std::size_t(Text.size()));
  for (const QChar c : Text) {
    const char16_t code = c.unicode();
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
      result += static_cast<char>(code);
      continue;
    }
    const auto found = std::find(Windows1252High.begin(), Windows1252High.end(), code);
    result += found != Windows1252High.end() && code != 0
                  ? static_cast<char>(0x80 + (found - Windows1252High.begin()))
                  : '?';
  }
  return result;
}

TSortListView::TSortListView(QWidget* Owner) : QTreeWidget(Owner) {
  setRootIsDecorated(false);
  // ColumnClick does the sorting; Qt's own would also reorder rows as they are added.
  setSortingEnabled(false);
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, &TSortListView::ColumnClick);
}

// Takes the rows out, sorts them and puts the same items back. The sort is stable, so equal rows
// keep their present order: sorting by one column and then by another leaves ties in the order of
// the first.
void TSortListView::ColumnClick(int Column) {
  if (Column == SortColumn)
    Ascending = !Ascending;
  SortColumn = Column;
  std::vector<QTreeWidgetItem*> rows;
  while (topLevelItemCount() > 0)
    rows.push_back(takeTopLevelItem(0));
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const QTreeWidgetItem* A, const QTreeWidgetItem* B) {
                     return SortListViewCompare(*A, *B, Column, Ascending) < 0;
                   });
  for (QTreeWidgetItem* row : rows)
    addTopLevelItem(row);
}

int SortListViewCompare(const QTreeWidgetItem& Row1, const QTreeWidgetItem& Row2, int ColumnIndex,
                        bool Ascending) {
  QString first = Row1.text(ColumnIndex);
  QString second = Row2.text(ColumnIndex);
  if (ColumnIndex == 0) {
    first.remove(QLatin1Char(','));
    second.remove(QLatin1Char(','));
  }
  const int compared = QString::localeAwareCompare(first.toLower(), second.toLower());
  // localeAwareCompare promises only a sign, so the result is reduced to -1, 0 or 1.
  const int sign = (compared > 0) - (compared < 0);
  return Ascending ? sign : -sign;
}

TSortListView* CreateReportList(QWidget& Owner, const char* Name,
                                std::span<const TListColumn> Columns) {
  auto* list = new TSortListView(&Owner);
  list->setObjectName(Name);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setColumnCount(int(Columns.size()));
  QStringList captions;
  for (const TListColumn& column : Columns)
    captions << column.Caption;
  list->setHeaderLabels(captions);
  for (std::size_t i = 0; i < Columns.size(); ++i)
    list->header()->resizeSection(int(i), Columns[i].Width);
  // Owner must not have a layout yet, since a widget takes only one. Owner also owns the list.
  auto* layout = new QVBoxLayout(&Owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list);
  return list;
}

}  // namespace sq
