#pragma once
// The main window's layer menus: the "Map Layers" pop-up with an entry per category and per
// product, a loaded product carrying the sub-menu of layer commands; the "Placefiles..." pop-up;
// the radar pop-up that chooses the local-radar product of a site; and the "Layer Orders..." box,
// in which layers are dragged into a new drawing order. Every command acts through the layer
// selector's operations, so a layer is toggled, refreshed, smoothed, cleared or saved one way.

#include "products/catalogue_item.h"

#include <QListWidget>
#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QMenu;
class QAction;

namespace sq {

class TFrmMapProducts;
class TProductPanelHost;

// One row of the layer-order box. Layer finds the row's layer at the moment it is needed (it may
// have been unloaded meanwhile); catalogue rows also name their item.
struct TMapLayerSortItem {
  std::function<TMapLayer*()> Layer;
  std::string Name;
  int Category = 0;
  int Item = 0;
  bool IsProduct = false;
};

struct TLayerMenusState {
  // The rows of the layer-order box, in the order of its lines from the bottom.
  std::vector<TMapLayerSortItem> LayerSortItems;
};
extern TLayerMenusState LayerMenusState;
// Back to the state of a fresh start.
void ResetLayerMenusState();

// Refills LayerSortItems from the borders item (may be null), the loaded products of categories
// 0 and 2..11 with a z-order of 0 or more, every loaded local radar and every loaded placefile,
// sorted by z-order (rows of equal z keep their order). Gives the box's lines, top line first:
// the layer drawn last on top.
std::vector<std::string> FillLayerSortItems(TWeatherProductCategoryItem* BordersItem);

// The box after line From was dragged onto line To (To outside the lines: the last line): each
// line at position q of the c lines gives every row of that name the z-order c - q - 1; a
// catalogue row also writes it into its item and its "zIndex" setting.
std::vector<std::string> DropLayerOrderLine(std::vector<std::string> Lines, int From, int To);

// The category entry's caption: "(n) " before the caption while n products are loaded; for
// the local radars "Current Radar (" + site id + ")" stands for the caption.
std::string CategoryMenuCaption(int Category, int LoadedCount, const std::string& SiteId);
// The loaded products of a category (for the local radars, products 0..6 at Site).
int LoadedProductCount(int Category, int Site);

// What only the menus need of the main window, besides the panel host.
struct TLayerMenuHooks {
  std::function<void(int Category, int Item)> PlaceCustomLabel;  // next map click places it
  std::function<void(int Category, int Item, bool On)> SetDataProbe;
  std::function<bool()> ToggleAdvisoryProbe;  // gives the new state
  std::function<void()> ImportPlacefile;      // "Add..."
  std::function<void(int Product, int Site)> RecordRadarMenuEvent;
  std::function<void(int Site)> ShowRadarStatusMessage;  // "Radar Status Message"
};

// The layer-order box: a line dragged onto another moves there and the map takes the new order.
class TLayerOrderBox : public QListWidget {
  Q_OBJECT
public:
  explicit TLayerOrderBox(QWidget* Parent = nullptr);
  void Fill(const std::vector<std::string>& Lines);
  std::vector<std::string> Lines() const;

  // A drop moves the line (DropLayerOrderLine); the map then needs a frame.
  void LineDropped(int From, int To);
  std::function<void()> OnOrderChanged;

protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

private:
  int pressed_ = -1;
};

class TLayerMenus : public QObject {
  Q_OBJECT
public:
  TLayerMenus(TProductPanelHost& Host, TLayerMenuHooks Hooks, QWidget* Owner);
  ~TLayerMenus() override;

  // "Map Layers": a category entry per category, a product entry per product.
  QMenu* LayerMenu = nullptr;
  QMenu* PlacefileMenu = nullptr;
  // The radar pop-up: rMenuBtn0 .. rMenuBtn9; its site is that of the last PopupRadarMenu.
  QMenu* RadarMenu = nullptr;
  std::vector<QAction*> RadarMenuButtons;
  int RadarMenuSite = -1;

  // Refreshes the category captions (the menu's about-to-show).
  void LayerMenuPopup();
  // Fills the product's sub-menu (of its layer-menu entry or of its on-map label).
  void BuildLayerMenu(QMenu* Menu, int Item, int Category);
  // Sets the captions of a built layer menu that follow the layer (Hide or Show, Smoothing or
  // No Smoothing) from the layer as it is now: the layer may have been shown, hidden, reloaded
  // or smoothed by other means since the menu was built.
  void ShowLayerState(QMenu* Menu, int Item, int Category) const;
  // The sub-menu of a loaded product, or nullptr.
  QMenu* ProductMenu(int Category, int Item) const;
  // Rebuilds "Placefiles..." from the placefile slots.
  void BuildPlacefileMenu();
  // Pops the radar menu up for Site at GlobalPos and returns once it has closed (a choice made
  // in it has then run).
  void PopupRadarMenu(int Site, const QPoint& GlobalPos);
  // The radar pop-up's last entry, "Nothing", which takes every product off the site.
  static constexpr int NothingProduct = 9;
  // The radar pop-up's choice: product 0..8, or NothingProduct, for Site.
  void RadarMenuChoice(int Product, int Site);
  // Runs the product sub-menu command Entry (by its caption) for (Category, Item).
  void RunProductCommand(QAction& Entry, int Category, int Item);
  // A product entry of the layer menu: the layer selector's button for (Category, Item).
  void ProductEntryTriggered(int Category, int Item);

private:
  void CategoryAboutToShow(int Category);
  void PlacefileCommand(const QString& Command, int N);

  TProductPanelHost& host_;
  TLayerMenuHooks hooks_;
  QWidget* owner_;
  std::vector<QMenu*> categoryMenus_;
  // Per category and product: the entry and its sub-menu of commands.
  std::vector<std::vector<QAction*>> productEntries_;
  std::vector<std::vector<QMenu*>> productMenus_;
};

}  // namespace sq
