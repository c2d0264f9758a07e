#pragma once
// A colour panel of the side windows: a button painted in its colour, with a thin frame and its
// caption in black or white, whichever reads on the colour; a click asks for a new colour
// (through the given picker) and reports it.

#include "foundations/colors.h"

#include <QPushButton>

#include <functional>
#include <optional>

namespace sq {

using TColorPicker = std::function<std::optional<TColor>(TColor Initial)>;

// The standard colour dialog; nothing when it is cancelled.
std::optional<TColor> PickColorWithDialog(TColor Initial);

class TColorPanel : public QPushButton {
  Q_OBJECT
public:
  TColorPanel(const QString& Caption, TColorPicker Picker, QWidget* Parent = nullptr);
  TColor Color() const { return color_; }
  // Paints the panel; no signal.
  void SetColor(TColor Color);
  // Asks for a colour; a chosen one is painted and reported through ColorChosen.
  void Choose();

signals:
  void ColorChosen(TColor Color);

protected:
  // Painted here rather than by the style, which leaves a flat button's background blank.
  void paintEvent(QPaintEvent* Event) override;

private:
  TColorPicker picker_;
  TColor color_ = 0;
};

}  // namespace sq
