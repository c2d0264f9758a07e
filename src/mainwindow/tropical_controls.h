#pragma once
// The main window's side of the tropical systems: the active system's choice (the storm
// chooser, the tropical system menu, the debug override), the list's refresh from the advisory
// indexes of the status cycle, the systems' text products and the About box.

#include <QObject>
#include <QPoint>

#include <functional>
#include <string>

#include "products/tropical_products.h"

class QMenu;
class QWidget;

namespace sq {

// The links of the tropical products to the main window's cache folder, fonts and position texts.
TTropicalProductLinks MainWindowTropicalProductLinks();

// The text window's content of a text product: the page fetched from its address (the
// preformatted part), or the product's own text when it has no http(s) address. Caption is the
// window's title. Addresses that are not on a known service host are not fetched.
void ShowCycloneTextProduct(const TActiveCycloneTextProduct& Product);

class TTropicalControls : public QObject {
  Q_OBJECT
public:
  // IndexBatchDownloaded is the main window's completion of an advisory index batch; the storm
  // chooser's refresh hands it to the download service with the second index.
  TTropicalControls(QWidget& Window, std::function<void()> IndexBatchDownloaded);

  // "About" in the Help menu and "Active Cyclone Override" in its Debug menu.
  void AddHelpItems(QMenu& Help);
  void AddDebugItems(QMenu& Debug);

  // Not Apply: shows the storm chooser. Apply: Index (or, when negative, the chooser's selected
  // line) becomes the active system, and the loaded products of the active system are loaded
  // again for it.
  void SelectActiveCyclone(bool Apply, int Index);
  // Replaces the list by the system of an override line (an empty list for "NONE"); the status
  // cycle leaves an overridden list alone.
  void ApplyOverride(const std::string& Line);
  // The status cycle's advisory indexes have arrived: the list is read again from them.
  void IndexesArrived();
  // The tropical system menu of system System at the global position At.
  void ShowTropicalMenu(int System, const QPoint& At);
  // Double click on a system: its advisory text.
  void ShowTropicalAdvisory(int System);
  void ShowAbout();

private:
  void AskOverride();
  int StartIndexRefresh();

  QWidget& window_;
  std::function<void()> indexBatchDownloaded_;
  QMenu* tropicalMenu_ = nullptr;
  bool overridden_ = false;
};

}  // namespace sq
