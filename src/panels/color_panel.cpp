/*
 * Both ways of changing the colour end in SetColor, which stores it and schedules a repaint.
 * Choose calls it before emitting the signal, so a receiver that asks Color() already gets the new
 * value.
 */
#include "panels/color_panel.h"

#include <QColorDialog>
#include <QPainter>

namespace sq {

namespace {

QColor ToQColor(TColor Color) {
  const TColorTriple t = ColorToTriple(Color);
  return QColor(t.R, t.G, t.B);
}

}  // namespace

std::optional<TColor> PickColorWithDialog(TColor Initial) {
  const QColor chosen = QColorDialog::getColor(ToQColor(Initial));
  if (!chosen.isValid())
    return std::nullopt;
  return TripleToColor(MakeColorTriple(std::uint8_t(chosen.red()), std::uint8_t(chosen.green()),
                                       std::uint8_t(chosen.blue())));
}

// An empty Picker is replaced by the standard dialog, so Choose can call picker_ without testing
// it.
TColorPanel::TColorPanel(const QString& Caption, TColorPicker Picker, QWidget* Parent)
    : QPushButton(Caption, Parent), picker_(Picker ? std::move(Picker) : PickColorWithDialog) {
  setFlat(true);
  connect(this, &QPushButton::clicked, this, &TColorPanel::Choose);
  SetColor(0);
}

void TColorPanel::SetColor(TColor Color) {
  color_ = Color;
  update();
}

void TColorPanel::paintEvent(QPaintEvent*) {
  const QColor fill = ToQColor(color_);
  QPainter painter(this);
  painter.fillRect(rect(), fill);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  // Lightness runs from 0 to 255: a fill of 200 gets a black caption, one of exactly 128 a white
  // one.
  painter.setPen(fill.lightness() > 128 ? Qt::black : Qt::white);
  painter.drawText(rect(), Qt::AlignCenter, text());
  if (hasFocus())
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
}

void TColorPanel::Choose() {
  const std::optional<TColor> chosen = picker_(color_);
  if (!chosen)
    return;
  SetColor(*chosen);
  emit ColorChosen(*chosen);
}

}  // namespace sq
