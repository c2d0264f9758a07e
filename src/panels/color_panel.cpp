#include "panels/color_panel.h"

#include <QColorDialog>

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

TColorPanel::TColorPanel(const QString& Caption, TColorPicker Picker, QWidget* Parent)
    : QPushButton(Caption, Parent), picker_(Picker ? std::move(Picker) : PickColorWithDialog) {
  setFlat(true);
  setAutoFillBackground(true);
  connect(this, &QPushButton::clicked, this, &TColorPanel::Choose);
  SetColor(0);
}

void TColorPanel::SetColor(TColor Color) {
  color_ = Color;
  const QColor c = ToQColor(Color);
  const QString text = c.lightness() > 128 ? "black" : "white";
  setStyleSheet(QString("background-color: %1; color: %2;").arg(c.name(), text));
}

void TColorPanel::Choose() {
  const std::optional<TColor> chosen = picker_(color_);
  if (!chosen)
    return;
  SetColor(*chosen);
  emit ColorChosen(*chosen);
}

}  // namespace sq
