/*
 * Lays out a row of items that wraps onto further lines when the width runs out. Measuring and
 * placing share one routine, Arrange, so the height reported for a width matches the lines that
 * setGeometry then makes. Items that report themselves empty, such as hidden widgets, take no room
 * in either pass.
 */
#include "mainwindow/wrapping_row_layout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace sq {

TWrappingRowLayout::TWrappingRowLayout(QWidget* Parent, int Spacing) : QLayout(Parent) {
  setSpacing(Spacing);
}

// The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
TWrappingRowLayout::~TWrappingRowLayout() {
  while (QLayoutItem* item = takeAt(0))
    delete item;
}

void TWrappingRowLayout::addItem(QLayoutItem* Item) { items_.append(Item); }

int TWrappingRowLayout::count() const { return int(items_.size()); }

QLayoutItem* TWrappingRowLayout::itemAt(int Index) const {
  return Index >= 0 && Index < items_.size() ? items_.at(Index) : nullptr;
}

QLayoutItem* TWrappingRowLayout::takeAt(int Index) {
  return Index >= 0 && Index < items_.size() ? items_.takeAt(Index) : nullptr;
}

Qt::Orientations TWrappingRowLayout::expandingDirections() const { return {}; }

bool TWrappingRowLayout::hasHeightForWidth() const { return true; }

// The rectangle's zero height does no harm: Arrange reads only its left, top and width.
int TWrappingRowLayout::heightForWidth(int Width) const {
  return Arrange(QRect(0, 0, Width, 0), false);
}

// As narrow as the widest single item allows, with the height that the wrapping needs at that
// width.
QSize TWrappingRowLayout::minimumSize() const {
  int width = 0;
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty())
      width = std::max(width, item->minimumSize().width());
  const QMargins margins = contentsMargins();
  width += margins.left() + margins.right();
  return {width, heightForWidth(width)};
}

QSize TWrappingRowLayout::sizeHint() const {
  int width = 0, height = 0;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty())
      continue;
    width += (width ? spacing() : 0) + item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins margins = contentsMargins();
  return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void TWrappingRowLayout::setGeometry(const QRect& Rect) {
  QLayout::setGeometry(Rect);
  Arrange(Rect, true);
}

// Lines break where the next group's minimum width would not fit; within a line each group gets
// its minimum and, as far as the line has room, the rest of the width it asks for.
int TWrappingRowLayout::Arrange(const QRect& Rect, bool Place) const {
  const QRect area = Rect.marginsRemoved(contentsMargins());
  std::vector<std::vector<QLayoutItem*>> lines(1);
  int used = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty())
      continue;
    const int width = item->minimumSize().width();
    // With spacing 10 and width 100, three minimums of 40 use 40, then 90; the third would reach
    // 140 and starts a new line. An item wider than the area still goes on an empty line.
    if (!lines.back().empty() && used + spacing() + width > area.width()) {
      lines.emplace_back();
      used = 0;
    }
    used += (lines.back().empty() ? 0 : spacing()) + width;
    lines.back().push_back(item);
  }
  int y = area.top();
  for (const auto& line : lines) {
    int minimum = spacing() * (int(line.size()) - 1), wanted = 0, height = 0;
    for (const QLayoutItem* item : line) {
      minimum += item->minimumSize().width();
      wanted += item->sizeHint().width() - item->minimumSize().width();
      height = std::max(height, item->sizeHint().height());
    }
    // Two items of minimum 40 and hint 50 in width 100 with spacing 10: 10 spare of 20 wanted
    // gives share 0.5, so each gets 45. A line too wide for the area is clamped to 0 and keeps its
    // minimums.
    const double share =
        wanted > 0 ? std::clamp(double(area.width() - minimum) / wanted, 0.0, 1.0) : 0.0;
    int x = area.left();
    for (QLayoutItem* item : line) {
      const int least = item->minimumSize().width();
      const int width = least + int(share * (item->sizeHint().width() - least));
      if (Place)
        item->setGeometry(QRect(x, y, width, height));
      x += width + spacing();
    }
    y += height + spacing();
  }
  // Takes off the spacing added after the last line; without visible items only the margins
  // remain.
  return y - spacing() - Rect.top() + contentsMargins().bottom();
}

}  // namespace sq
