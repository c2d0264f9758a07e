/*
 * Holds what option dialogs share: turning stored texts into values, fixing the window's look, and
 * watching focus and time. A dialog must create its controls first, because the fixed size comes
 * from the layout's hint and the focus filter goes on the boxes that exist at that moment. Filter
 * and timer are children of the dialog and end with it.
 */
#include "panels/option_dialog.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include "foundations/globals.h"
#include "foundations/numbers.h"
#include "products/feed_times.h"
#include "products/severe_texts.h"

namespace sq {

namespace {

class TEditingFilter : public QObject {
public:
  TEditingFilter(QObject* Owner, std::function<void(bool)> Editing)
      : QObject(Owner), editing_(std::move(Editing)) {}

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // The focus change is only reported; the event then goes on to the box, which still handles
    // it.
    if (Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut)
      editing_(Event->type() == QEvent::FocusIn);
    return QObject::eventFilter(Watched, Event);
  }

private:
  std::function<void(bool)> editing_;
};

}  // namespace

std::string BooleanText(bool Value) { return Value ? "-1" : "0"; }

QDate StoredShortDate(const std::string& Text) {
  const std::optional<TDateTime> day = ParseShortDate(Text);
  if (!day)
    throw EConvertError("'" + Text + "' is not a valid date");
  const TCivilTime t = DecodeCivilTime(*day);
  return QDate(t.Year, t.Month, t.Day);
}

void FillFromSettings(const std::function<void()>& Fill) {
  try {
    Fill();
  } catch (const EConvertError& error) {
    ShowMessage(error.what());
  }
}

void StyleOptionDialog(QWidget& Dialog, const char* Caption) {
  Dialog.setWindowTitle(Caption);
  Dialog.setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                        Qt::WindowTitleHint);
  Dialog.setFixedSize(Dialog.sizeHint());
}

void TrackTextEditing(QWidget& Dialog, const std::function<void(bool)>& Editing) {
  if (!Editing)
    return;
  auto* filter = new TEditingFilter(&Dialog, Editing);
  for (QLineEdit* edit : Dialog.findChildren<QLineEdit*>())
    edit->installEventFilter(filter);
  // The line edit inside a spin box hands its focus to the spin box, so watching line edits alone
  // would miss these.
  for (QAbstractSpinBox* spin : Dialog.findChildren<QAbstractSpinBox*>())
    spin->installEventFilter(filter);
}

QTimer* StartControlUpdates(QWidget& Dialog, const std::function<void()>& Update) {
  auto* timer = new QTimer(&Dialog);
  timer->setInterval(100);
  QObject::connect(timer, &QTimer::timeout, &Dialog, Update);
  timer->start();
  return timer;
}

}  // namespace sq
