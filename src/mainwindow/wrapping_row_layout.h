#pragma once
// A row of groups that goes on in a new line where the next group would not fit: no group gets
// less than its minimum width, so a narrow window cuts no caption, and the row is as high as its
// lines.

#include <QLayout>
#include <QList>

namespace sq {

class TWrappingRowLayout final : public QLayout {
public:
  // Spacing is the gap between groups, across and between lines.
  TWrappingRowLayout(QWidget* Parent, int Spacing);
  ~TWrappingRowLayout() override;

  void addItem(QLayoutItem* Item) override;
  int count() const override;
  QLayoutItem* itemAt(int Index) const override;
  QLayoutItem* takeAt(int Index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int Width) const override;
  // As narrow as the widest group; as high as its lines at that width.
  QSize minimumSize() const override;
  // Every group on one line.
  QSize sizeHint() const override;
  void setGeometry(const QRect& Rect) override;

private:
  // Lays the groups out in Rect, placing them when Place is set; gives the height used.
  int Arrange(const QRect& Rect, bool Place) const;

  QList<QLayoutItem*> items_;
};

}  // namespace sq
