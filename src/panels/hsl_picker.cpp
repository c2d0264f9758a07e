#include "panels/hsl_picker.h"

#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace sq {

namespace {

constexpr int FieldWidth = 256, FieldHeight = 128, BarWidth = 16, Gap = 8;
constexpr int HueMax = 359, ValueMax = 255;

// The value of a pixel offset along a span of Pixels, scaled to 0..Max.
int Scaled(int Offset, int Pixels, int Max) {
  return std::clamp(Offset, 0, Pixels - 1) * Max / (Pixels - 1);
}

// Every hue and saturation at half luminance, whatever is picked: made once, not on each paint.
const QImage& HueSaturationField() {
  static const QImage field = [] {
    QImage image(FieldWidth, FieldHeight, QImage::Format_RGB32);
    for (int y = 0; y < FieldHeight; ++y)
      for (int x = 0; x < FieldWidth; ++x)
        image.setPixel(x, y,
                       QColor::fromHsl(Scaled(x, FieldWidth, HueMax),
                                       ValueMax - Scaled(y, FieldHeight, ValueMax), ValueMax / 2)
                           .rgb());
    return image;
  }();
  return field;
}

}  // namespace

THslPicker::THslPicker(QWidget* Parent) : QWidget(Parent) {
  setFixedSize(FieldWidth + Gap + BarWidth, FieldHeight);
}

QRect THslPicker::FieldRect() { return {0, 0, FieldWidth, FieldHeight}; }

QRect THslPicker::BarRect() { return {FieldWidth + Gap, 0, BarWidth, FieldHeight}; }

QColor THslPicker::Color() const { return QColor::fromHsl(hue_, saturation_, luminance_); }

void THslPicker::SetColor(const QColor& Color) {
  const QColor hsl = Color.toHsl();
  // Grey has no hue of its own: the field's mark stays where it was.
  if (hsl.hslHue() >= 0)
    hue_ = hsl.hslHue();
  saturation_ = hsl.hslSaturation();
  luminance_ = hsl.lightness();
  update();
}

bool THslPicker::event(QEvent* Event) {
  if (Event->type() != QEvent::ToolTip)
    return QWidget::event(Event);
  const auto* help = static_cast<QHelpEvent*>(Event);
  QToolTip::showText(help->globalPos(), HintAt(help->pos()), this);
  return true;
}

void THslPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(FieldRect().topLeft(), HueSaturationField());
  const QRect bar = BarRect();
  for (int y = 0; y < FieldHeight; ++y) {
    painter.setPen(QColor::fromHsl(hue_, saturation_, ValueMax - Scaled(y, FieldHeight, ValueMax)));
    painter.drawLine(bar.left(), y, bar.right(), y);
  }
  // The marks of the colour picked: a ring in the field, a notch beside the bar.
  painter.setPen(Qt::black);
  const int x = hue_ * (FieldWidth - 1) / HueMax;
  const int y = (ValueMax - saturation_) * (FieldHeight - 1) / ValueMax;
  painter.drawEllipse(QPoint(x, y), 4, 4);
  const int l = (ValueMax - luminance_) * (FieldHeight - 1) / ValueMax;
  painter.drawLine(bar.left() - Gap, l, bar.left() - 2, l);
}

void THslPicker::mousePressEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  onBar_ = at.x() >= BarRect().left() - Gap / 2;
  PickAt(at);
}

void THslPicker::mouseMoveEvent(QMouseEvent* Event) {
  if (Event->buttons() & Qt::LeftButton)
    PickAt(Event->position().toPoint());
}

void THslPicker::PickAt(QPoint At) {
  if (onBar_) {
    luminance_ = ValueMax - Scaled(At.y(), FieldHeight, ValueMax);
  } else {
    hue_ = Scaled(At.x(), FieldWidth, HueMax);
    saturation_ = ValueMax - Scaled(At.y(), FieldHeight, ValueMax);
    // At full or no luminance every hue is white or black: a hue picked there shows at half.
    if (luminance_ == 0 || luminance_ == ValueMax)
      luminance_ = ValueMax / 2 + 1;
  }
  update();
  if (ColorChanged)
    ColorChanged(Color());
}

QString THslPicker::HintAt(QPoint At) const {
  if (BarRect().contains(At))
    return QString("Luminance: %1").arg(luminance_);
  return QString("H: %1 S: %2\nHex: %3")
      .arg(hue_)
      .arg(saturation_)
      .arg(Color().name().mid(1).toUpper());
}

}  // namespace sq
