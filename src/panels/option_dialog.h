#pragma once
// What the product option dialogs of the storm products need of the main window: the item's
// settings, and the reload, rebuild and redraw that follow a change. Each dialog writes every
// change at once; there is no cancel.

#include <QDate>
#include <QWidget>

#include <functional>
#include <string>

class QTimer;

namespace sq {

struct TProductOptionLinks {
  std::function<std::string(const std::string& Name)> Get;
  // Changes a setting the item has; with AddKind >= 0 adds it with that kind when missing.
  std::function<void(const std::string& Name, const std::string& Value, int AddKind)> Set;
  // Downloads and builds the product again (LoadProduct, visible).
  std::function<void()> Reload;
  // Rebuilds the layer from what was parsed, or redraws the markers, then draws a frame.
  std::function<void()> Rebuild;
  // Fades the item's layer out, a frame per step (nothing when it has no layer).
  std::function<void()> FadeOut;
  // A text box of the dialog took (true) or lost (false) the focus: one-key shortcuts pause.
  std::function<void(bool Editing)> Editing;
};

// "-1" and "0".
std::string BooleanText(bool Value);

// The date of a stored text whose first blank-separated word is a short date ("M/d/yyyy");
// EConvertError for any other text.
QDate StoredShortDate(const std::string& Text);

// Fills a dialog's controls from stored settings: a text that does not convert (EConvertError)
// stops the filling there with its message, and the dialog shows what was filled so far.
void FillFromSettings(const std::function<void()>& Fill);

// Stays on top, single border without system buttons, of the one size its laid-out controls
// need: called once the dialog's layout holds every control. Each showEvent centres the dialog
// on its owner (CentreOnOwner).
void StyleOptionDialog(QWidget& Dialog, const char* Caption);

// Reports the focus of every text box and spin box of the dialog to Editing.
void TrackTextEditing(QWidget& Dialog, const std::function<void(bool)>& Editing);

// A timer of the dialog that runs Update every 100 ms (enabling controls by their state), started.
QTimer* StartControlUpdates(QWidget& Dialog, const std::function<void()>& Update);

}  // namespace sq
