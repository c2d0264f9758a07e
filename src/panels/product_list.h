#pragma once
// The layer selector's list: collapsible groups of full-width, owner-drawn buttons in one
// vertical flow. It knows geometry, hover and press; what a button shows and what a click does
// belong to its owner, reached through the callbacks.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace sq {

struct TProductListButton {
  int Index = 0;        // the item's Col
  std::string Caption;  // 8-bit text
  int Data = -1;        // the item's own number (a placefile's slot); -1 none
};

struct TProductListGroup {
  std::string Caption;
  bool Collapsed = false;
  QColor Color{128, 128, 128};
  std::vector<TProductListButton> Buttons;
};

// The flags a button was last drawn with.
struct TButtonDrawState {
  bool Hot = false;      // the mouse is over it
  bool Pressed = false;  // the left button went down on it and is still down
};

class TProductList : public QWidget {
  Q_OBJECT
public:
  static constexpr int ButtonHeight = 65;
  static constexpr int HeaderHeight = 24;

  explicit TProductList(QWidget* Parent = nullptr);

  std::vector<TProductListGroup> Groups;

  // The button's rectangle in list coordinates; empty while its group is collapsed.
  QRect ButtonRect(int Group, int Button) const;
  // The group's header and (expanded) buttons, in list coordinates.
  QRect GroupBounds(int Group) const;
  // The draw state of a button as the list sees it now.
  TButtonDrawState DrawState(int Group, int Button) const;
  // (group, button) under a list point; button -1 for a header, group -1 for nothing.
  std::pair<int, int> HitTest(const QPoint& Point) const;
  void SetCollapsed(int Group, bool Collapsed);
  // Scrolls by whole pixels, kept within the content.
  void ScrollBy(int Pixels);
  int ContentHeight() const;
  // Where the groups end in the list's own coordinates (scrolling counted), at most its height.
  int ShownContentBottom() const;

  std::function<void(QPainter&, int Group, int Button, const QRect&, TButtonDrawState)>
      OnDrawButton;
  std::function<void(int Group, int Button)> OnButtonClicked;
  std::function<void(int Group, int Button, const QPoint& GlobalPos)> OnRightMouseDown;
  std::function<void(int Group)> OnCategoryCollapse;
  std::function<void()> OnClick;
  std::function<void()> OnScrolled;

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void wheelEvent(QWheelEvent*) override;

private:
  void SetHot(std::pair<int, int> Button);

  std::pair<int, int> hot_{-1, -1};
  std::pair<int, int> pressed_{-1, -1};
  int scroll_ = 0;
};

}  // namespace sq
