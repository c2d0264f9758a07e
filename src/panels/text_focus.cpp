/*
 * Keeps the shared EditingText flag in step with the keyboard focus of the boxes it is attached
 * to, by an event filter on each.
 */
#include "panels/text_focus.h"

#include "models/text_editing.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QWidget>

namespace sq {

namespace {

class TEditingTextFilter : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::FocusIn)
      TextEditingState.EditingText = true;
    else if (Event->type() == QEvent::FocusOut)
      TextEditingState.EditingText = false;
    // The filter only observes; the box still gets its event.
    return QObject::eventFilter(Watched, Event);
  }
};

}  // namespace

// The box owns its filter, which is deleted with it.
void TrackEditingText(QWidget* Box) { Box->installEventFilter(new TEditingTextFilter(Box)); }

// Finds only boxes that already exist, so call it after the window is built.
void TrackEditingTextIn(QWidget& Window) {
  for (QLineEdit* box : Window.findChildren<QLineEdit*>())
    TrackEditingText(box);
  for (QAbstractSpinBox* box : Window.findChildren<QAbstractSpinBox*>())
    TrackEditingText(box);
}

}  // namespace sq
