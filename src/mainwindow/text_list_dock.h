#pragma once
// The bottom dock of the text lists (the advisory list and the storm attribute list). Each list
// docks there as a tab, the tabs along the bottom; only these lists dock in the bottom area. A
// list pulled out floats as a window of its own; dropped back, the dock takes the height the list
// had while it floated. With no list docked, the dock takes no room.

#include <QObject>

#include <vector>

class QDockWidget;
class QMainWindow;
class QWidget;

namespace sq {

class TTextListDock : public QObject {
  Q_OBJECT
public:
  explicit TTextListDock(QMainWindow& Window);

  // Docks List as a tab (its dock widget, named Name, made on its first docking) and shows it
  // in front of the other tabs. Returns the list's dock widget.
  QDockWidget* Dock(QWidget* List, const char* Name);
  // The lists docked now (not floating, not closed).
  int DockedCount() const;

private:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  QDockWidget* MakeDock(QWidget* List, const char* Name);
  void Dropped(QDockWidget* Dock);

  QMainWindow& window_;
  std::vector<QDockWidget*> docks_;
};

}  // namespace sq
