#pragma once
// Borderless windows that show as rounded rectangles, also where no compositor blends a
// translucent background away (the corners would show black).

#include <QWidget>

namespace sq {

// Cuts Window down to a rectangle of its size with corners of Radius pixels; call again after
// each resize.
void CutToRoundedRect(QWidget& Window, int Radius);

}  // namespace sq
