/*
 * Stacks collapsible groups of buttons vertically and turns mouse input into hover, press, scroll
 * and collapse changes. Geometry is worked out afresh from Groups and scroll_ on each call, so
 * painting and hit testing agree without a cached layout. Mouse handlers pass their point through
 * HitTest, keep the result in hot_ or pressed_ and request a repaint; paintEvent then hands those
 * flags to OnDrawButton through DrawState.
 */
#include "panels/product_list.h"

#include "panels/map_controls.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace sq {

TProductList::TProductList(QWidget* Parent) : QWidget(Parent) {
  // Without tracking, Qt sends move events only while a button is held, and hover would not follow
  // the mouse.
  setMouseTracking(true);
  setAutoFillBackground(false);
  QFont listFont("Calibri");
  listFont.setPixelSize(16);
  setFont(listFont);
}

QRect TProductList::GroupBounds(int Group) const {
  int top = -scroll_;
  for (int g = 0; g < int(Groups.size()); ++g) {
    const auto& group = Groups[std::size_t(g)];
    // An expanded group with 3 buttons takes 24 + 3 * 65 = 219 pixels, a collapsed one just its 24
    // pixel header.
    const int height =
        HeaderHeight + (group.Collapsed ? 0 : ButtonHeight * int(group.Buttons.size()));
    if (g == Group)
      return QRect(0, top, width(), height);
    top += height;
  }
  return {};
}

int TProductList::ContentHeight() const {
  if (Groups.empty())
    return 0;
  const QRect last = GroupBounds(int(Groups.size()) - 1);
  // QRect::bottom() is the last row inside, hence the + 1; adding scroll_ cancels the offset in
  // GroupBounds, so the height does not depend on the scroll position.
  return last.bottom() + 1 + scroll_;
}

int TProductList::ShownContentBottom() const {
  return std::min(ContentHeight() - scroll_, height());
}

QRect TProductList::ButtonRect(int Group, int Button) const {
  if (Group < 0 || Group >= int(Groups.size()) || Groups[std::size_t(Group)].Collapsed ||
      Button < 0 || Button >= int(Groups[std::size_t(Group)].Buttons.size()))
    return {};
  const QRect bounds = GroupBounds(Group);
  return QRect(0, bounds.top() + HeaderHeight + Button * ButtonHeight, width(), ButtonHeight);
}

TButtonDrawState TProductList::DrawState(int Group, int Button) const {
  return {hot_ == std::pair(Group, Button), pressed_ == std::pair(Group, Button)};
}

std::pair<int, int> TProductList::HitTest(const QPoint& Point) const {
  for (int g = 0; g < int(Groups.size()); ++g) {
    const QRect bounds = GroupBounds(g);
    if (!bounds.contains(Point))
      continue;
    if (Point.y() < bounds.top() + HeaderHeight)
      return {g, -1};
    // With the group's top at 0, y = 100 gives (100 - 24) / 65 = 1, the second button. A collapsed
    // group ends at its header, so its hits return above.
    return {g, (Point.y() - bounds.top() - HeaderHeight) / ButtonHeight};
  }
  return {-1, -1};
}

void TProductList::SetCollapsed(int Group, bool Collapsed) {
  if (Group < 0 || Group >= int(Groups.size()))
    return;
  Groups[std::size_t(Group)].Collapsed = Collapsed;
  // Collapsing shortens the content, so a zero scroll pulls scroll_ back into range; it also fires
  // OnScrolled.
  ScrollBy(0);
  update();
}

void TProductList::ScrollBy(int Pixels) {
  // Zero when the content fits the widget, which pins the list to the top.
  const int limit = std::max(0, ContentHeight() - height());
  scroll_ = std::clamp(scroll_ + Pixels, 0, limit);
  update();
  if (OnScrolled)
    OnScrolled();
}

void TProductList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient background(0, 0, 0, height());
  background.setColorAt(0, Qt::black);
  background.setColorAt(1, Qt::black);
  painter.fillRect(rect(), background);
  for (int g = 0; g < int(Groups.size()); ++g) {
    const auto& group = Groups[std::size_t(g)];
    const QRect bounds = GroupBounds(g);
    if (bounds.bottom() < 0 || bounds.top() > height())
      continue;
    const QRect header(bounds.left(), bounds.top(), bounds.width(), HeaderHeight);
    painter.fillRect(header, group.Color);
    painter.setPen(Qt::white);
    // Captions are menu texts, where "&&" stands for one "&".
    painter.drawText(header.adjusted(18, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     WidgetText(group.Caption).replace("&&", "&"));
    painter.drawText(header.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     group.Collapsed ? QStringLiteral("+") : QStringLiteral("-"));
    if (group.Collapsed || !OnDrawButton)
      continue;
    for (int b = 0; b < int(group.Buttons.size()); ++b) {
      const QRect button = ButtonRect(g, b);
      if (button.bottom() >= 0 && button.top() <= height()) {
        painter.save();
        OnDrawButton(painter, g, b, button, DrawState(g, b));
        painter.restore();
      }
    }
  }
}

void TProductList::SetHot(std::pair<int, int> Button) {
  // A header counts as no hover, so moving across headers causes no repaint.
  if (Button.second < 0)
    Button = {-1, -1};
  if (Button != hot_) {
    hot_ = Button;
    update();
  }
}

void TProductList::mouseMoveEvent(QMouseEvent* Event) {
  SetHot(HitTest(Event->position().toPoint()));
}

void TProductList::leaveEvent(QEvent*) { SetHot({-1, -1}); }

void TProductList::mousePressEvent(QMouseEvent* Event) {
  const auto [group, button] = HitTest(Event->position().toPoint());
  if (Event->button() == Qt::RightButton) {
    if (group >= 0 && button >= 0 && OnRightMouseDown)
      OnRightMouseDown(group, button, Event->globalPosition().toPoint());
    return;
  }
  if (Event->button() != Qt::LeftButton || group < 0)
    return;
  // A header press is kept as button -1, which mouseReleaseEvent reads as a collapse toggle.
  pressed_ = {group, button};
  update();
}

void TProductList::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton)
    return;
  // The press is copied and cleared before the callbacks run, so DrawState no longer reports it to
  // them.
  const auto pressed = pressed_;
  pressed_ = {-1, -1};
  update();
  // Runs on every left release, even one that ends up activating nothing.
  if (OnClick)
    OnClick();
  // A click counts only when released on the item it began on. Testing after OnClick also ensures
  // the group index still fits Groups if that callback changed them.
  if (pressed.first < 0 || HitTest(Event->position().toPoint()) != pressed)
    return;
  if (pressed.second < 0) {
    SetCollapsed(pressed.first, !Groups[std::size_t(pressed.first)].Collapsed);
    if (OnCategoryCollapse)
      OnCategoryCollapse(pressed.first);
  } else if (OnButtonClicked) {
    OnButtonClicked(pressed.first, pressed.second);
  }
}

void TProductList::wheelEvent(QWheelEvent* Event) {
  // A usual wheel notch is 120 units, so turning it towards the user scrolls down 30 pixels.
  ScrollBy(-Event->angleDelta().y() / 4);
  Event->accept();
}

}  // namespace sq
