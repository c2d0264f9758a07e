/*
 * Gives text lists tabbed dock widgets along the bottom of the main window. Dock finds or makes a
 * list's dock widget, then docks it and brings it to the front; docks_ keeps them in the order
 * made and serves lookup, counting and tab placement. The event filter notes the height of a
 * floating dock, and Dropped applies it when the dock returns.
 */
#include "mainwindow/text_list_dock.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QTabWidget>

namespace sq {

namespace {

// The height a list had while it floated, kept on its dock widget.
constexpr const char* UndockHeight = "undockHeight";

}  // namespace

TTextListDock::TTextListDock(QMainWindow& Window) : QObject(&Window), window_(Window) {
  window_.setTabPosition(Qt::BottomDockWidgetArea, QTabWidget::South);
}

QDockWidget* TTextListDock::Dock(QWidget* List, const char* Name) {
  QDockWidget* dock = nullptr;
  // The list widget is the key, so each list keeps one dock widget, and Name matters only when
  // that is made.
  for (QDockWidget* made : docks_)
    if (made->widget() == List)
      dock = made;
  if (!dock)
    dock = MakeDock(List, Name);
  dock->setFloating(false);
  dock->show();
  // A list that was hidden itself would stay hidden inside a shown dock.
  List->show();
  dock->raise();
  return dock;
}

int TTextListDock::DockedCount() const {
  int count = 0;
  // isVisible also requires the main window to be shown, so the count is 0 before that.
  for (const QDockWidget* dock : docks_)
    count += dock->isVisible() && !dock->isFloating();
  return count;
}

QDockWidget* TTextListDock::MakeDock(QWidget* List, const char* Name) {
  auto* dock = new QDockWidget(List->windowTitle(), &window_);
  dock->setObjectName(Name);
  dock->setAllowedAreas(Qt::BottomDockWidgetArea);
  dock->setWidget(List);
  dock->installEventFilter(this);
  window_.addDockWidget(Qt::BottomDockWidgetArea, dock);
  // The new dock is not in docks_ yet, so it cannot be tabbed with itself; among the others the
  // last one made that is docked and not hidden is taken.
  QDockWidget* tabbedWith = nullptr;
  for (QDockWidget* other : docks_)
    if (!other->isFloating() && !other->isHidden())
      tabbedWith = other;
  if (tabbedWith)
    window_.tabifyDockWidget(tabbedWith, dock);
  connect(dock, &QDockWidget::topLevelChanged, this, [this, dock](bool Floating) {
    if (!Floating)
      Dropped(dock);
  });
  docks_.push_back(dock);
  return dock;
}

// A floating list dropped back into the dock gives the dock its floating height.
void TTextListDock::Dropped(QDockWidget* Dock) {
  // A dock that never floated has no such property, which reads as 0 and leaves the size alone.
  const int height = Dock->property(UndockHeight).toInt();
  if (height > 0)
    window_.resizeDocks({Dock}, {height}, Qt::Vertical);
}

bool TTextListDock::eventFilter(QObject* Watched, QEvent* Event) {
  auto* dock = qobject_cast<QDockWidget*>(Watched);
  // Resizes while docked are ignored, or they would overwrite the floating height.
  if (dock && Event->type() == QEvent::Resize && dock->isFloating())
    dock->setProperty(UndockHeight, dock->height());
  return QObject::eventFilter(Watched, Event);
}

}  // namespace sq
