#pragma once
// A compact colour picker: a hue-saturation field (hue from left to right, saturation from the
// bottom up) and a luminance bar beside it. A press or drag in either picks; each pick is
// reported. Its hints show the values picked.

#include <QColor>
#include <QWidget>

#include <functional>

namespace sq {

class THslPicker : public QWidget {
public:
  explicit THslPicker(QWidget* Parent = nullptr);

  QColor Color() const;
  // Shows Color; nothing is reported.
  void SetColor(const QColor& Color);
  // Called with the colour after each pick.
  std::function<void(const QColor&)> ColorChanged;

  // The parts' places in the widget.
  static QRect FieldRect();
  static QRect BarRect();

protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

private:
  // Picks at a point of the widget: hue and saturation in the field, luminance on the bar.
  void PickAt(QPoint At);
  // The hint of the part at a point: hue, saturation and hex in the field, luminance on the bar.
  QString HintAt(QPoint At) const;

  int hue_ = 0, saturation_ = 0, luminance_ = 255;
  bool onBar_ = false;  // the press that a drag continues was on the bar
};

}  // namespace sq
