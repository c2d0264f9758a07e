#include "panels/text_focus.h"

#include "mainwindow/map.h"

#include <QEvent>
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
      EditingText = true;
    else if (Event->type() == QEvent::FocusOut)
      EditingText = false;
    return QObject::eventFilter(Watched, Event);
  }
};

}  // namespace

void TrackEditingText(QWidget* Box) { Box->installEventFilter(new TEditingTextFilter(Box)); }

}  // namespace sq
