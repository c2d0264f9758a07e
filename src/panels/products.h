#pragma once
// The layer selector panel: the catalogue's twelve categories and the "Placefiles" group as
// collapsible groups of owner-drawn item buttons (caption, status, download progress, hover
// fade), the small image buttons on each item, and the per-layer actions that the buttons and
// the menus run (visibility, refresh, smoothing, clearing, saving a layer file), with the
// panel's pop-up menus. Items are addressed as (Row, Col): Row the group (0..11 the
// categories, 12 "Placefiles"), Col the item or the placefile's ordinal. Main thread only.

#include "products/catalogue_item.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QTimer;

namespace sq {

class TProductList;
struct TButtonDrawState;

// What the panel needs of the main window, which owns the catalogue and the map.
class TProductPanelHost {
public:
  virtual ~TProductPanelHost() = default;

  virtual TWeatherProductCategory* Category(int Row) = 0;  // nullptr outside 0..11
  // The local-radar entry of a product (0..8) and radar site (0..155); nullptr outside.
  virtual TWeatherProductCategoryItem* LocalRadarEntry(int Product, int Site) = 0;
  virtual int CurrentRadarSite() const = 0;
  virtual void LoadProduct(int Category, int Item, bool Downloaded, bool Visible) = 0;
  virtual std::string GetLayerSetting(int Category, int Item, const std::string& Name) = 0;
  // Sets an existing setting; a missing one is not added.
  virtual void SetLayerSetting(int Category, int Item, const std::string& Name,
                               const std::string& Value) = 0;
  // The ".wlayer" text of the item's settings: header line, CR LF, the settings' text form.
  virtual std::string LayerFileText(int Category, int Item) = 0;

  virtual void RenderMapFrame(bool DrawNavigator, bool RefreshCache, bool DuringVideo) {}
  virtual void RecordCatalogueEvent(int Category, int Item) {}
  // Selects the site's id in the head bar's site box.
  virtual void SelectRadarSite(int Site) {}
  virtual void DefineLocalRadarProducts(int Product) {}
  // The main window's layer-menu sub-menu of a product, or nullptr.
  virtual QMenu* ProductMenu(int Category, int Item) { return nullptr; }
  virtual void RemoveLegendEntry(TMapLayer& Layer) {}
  // Frees the on-map label of (Category, Item) (local radars have none of their own).
  virtual void FreeMapLabel(int Category, int Item) {}
  virtual void UpdateLocalRadarLabels() {}
  virtual void ArrangePanels() {}
  virtual void SavePlacefileList() {}
  virtual bool PlacefileListLoading() const { return false; }
  // The settings' RedrawPanels: the panel repaints on every button placement.
  virtual bool RedrawPanels() const { return false; }
  // Row 2 flips the advisory probe; other rows start the data probe of (Row, Col).
  virtual void ProbeItem(int Row, int Col) {}
  virtual void EditLayerSettings(int Row, int Col) {}
  // The option window of an item that has one (advisory filters, report and outlook options,
  // loop settings); menus of the panel are handled by the panel itself.
  virtual void ShowItemOptions(int Row, int Col) {}
  virtual void ShowTextList(int Kind, bool Rebuild) {}
  virtual bool StormAttributeListCurrent() const { return true; }
  // Arms the range selection of the map (both corners reset).
  virtual void StartRangeSelection() {}
  // Gives the keyboard focus back to the map window.
  virtual void FocusMainWindow() {}
  // Called when the animation of a cleared layer is about to be freed.
  virtual void RemoveAnimation(TMapLayerAnimation* const* Reference) {}
};

struct TFadeCounter {
  int Counter = 0;
  int Row = 0;
  int Col = 0;
};

// An image button on an item button: its component name carries its kind and (Row, Col) or
// its index, and it swaps bitmaps on mouse events.
class TItemImageButton : public QLabel {
  Q_OBJECT
public:
  TItemImageButton(QWidget* Parent, const QString& Name, const std::string& Folder, int Row,
                   int Col, QSize Size);
  // Shows "data/map_art/product_selector/<Folder>/<File>".
  void SetImage(const std::string& File);
  const std::string& Image() const { return image_; }

  std::string Folder;
  int Row = 0;
  int Col = 0;
  QPoint Offset;  // place on the item button: from its left (or right) and top
  bool FromRight = false;
  std::function<void(TItemImageButton&)> OnEnter, OnLeave, OnPress, OnRelease;

protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  std::string image_;
};

struct TMapProductsState {
  std::vector<TFadeCounter> FadeCounters;
  std::vector<TItemImageButton*> RefreshButtons, VisibilityButtons, RadarSiteButtons,
      SettingsButtons, ListButtons, SmoothingButtons, ProbeButtons;
  TItemImageButton* WarningsListButton = nullptr;
  TItemImageButton* StormListButton = nullptr;
  // A (Row, Col) that ProductListButtonClicked takes instead of the clicked button's; -1 none.
  int ForcedProductRow = -1, ForcedProductCol = -1;
  // The item of the last right-click (for a placefile MenuCol is its slot).
  int MenuRow = 0, MenuCol = 0;
  // "MC" Row "R" Col of the radar-site button last pressed; empty until then.
  std::string RadarMenuButtonName;
};
extern TMapProductsState MapProductsState;
// Back to the state of a fresh start.
void ResetMapProductsState();

class TFrmMapProducts : public QWidget {
  Q_OBJECT
public:
  static constexpr int PlacefileRow = 12;

  TFrmMapProducts(TProductPanelHost& Host, QWidget* Owner);
  ~TFrmMapProducts() override;

  // Row and Col of a name: two letters, Row, "R", Col. Raises EConvertError otherwise.
  static int RowFromButtonName(const std::string& Name);
  static int ColFromButtonName(const std::string& Name);

  // A click on item button (Group, Button) of the list; Group -1 with the forced pair set.
  void ProductListButtonClicked(int Group, int Button);
  void UpdateCaptions();
  void CollapseAll();
  void PlaceButtons();
  // Masks the window to its groups' height, so that the map shows below a short list.
  void FitToContent();
  bool IsItemLoaded(int Row, int Col) const;
  bool IsItemVisible(int Row, int Col) const;

  void UpdateRefreshButtonImage(int Row, int Col);
  void UpdateVisibilityButtonImage(int Row, int Col);
  void UpdateSmoothingButtonImage(int Row, int Col);
  void UpdateProbeButtonImage(int Row, int Col);
  void UpdateTextListButtonImage(int Row, int Col);
  // All five of an item, then a repaint of the list (the end of a build).
  void UpdateItemButtons(int Row, int Col);

  // Per-layer actions.
  void ToggleVisibility(int Row, int Col);
  void RefreshLayer(int Row, int Col);
  void ToggleSmoothing(int Row, int Col);
  void ClearLayer(int Row, int Col);
  void SaveLayerSettings(int Row, int Col);
  // Writes the layer file text of (Row, Col) to FileName; raises EInOutError.
  void WriteLayerFile(int Row, int Col, const std::string& FileName);
  void RemovePlacefile(int Slot);
  // Unloads the local radar of Product at Site: legend entry (with RemoveLegend), map slot,
  // textures, status and layer.
  void UnloadLocalRadar(int Product, int Site, bool RemoveLegend);
  void RebuildPlacefileCategory();

  // Opens the radar site chooser for local-radar product Product at (Left, Top).
  void ShowRadarSelector(int Left, int Top, int Product);
  // The chooser's pick: site and product of FrmMapRadarSelector.
  void ApplyRadarSelection();
  // RadarMenu's entry for site Site chosen.
  void RadarMenuClick(int Site);
  void RadarMenuPopup();

  // One paint's step of the hover counters; true while any still moves.
  bool StepFadeCounters();
  // One MouseAlpha tick for a mouse at GlobalPos; false when it changed nothing.
  bool MouseAlphaStep(const QPoint& GlobalPos);
  // The opacity the fade approaches (the map sets it while the pointer moves over the map).
  void SetTargetOpacity(int Target);
  int TargetOpacity() const { return targetOpacity_; }
  // Where the fade stands now, 0 to 255. It is not drawn: inside the main window the map's
  // native window beneath cannot show through the panel.
  int Opacity() const { return opacity_; }

  TProductList* ProductList = nullptr;
  QTimer* MouseAlpha = nullptr;
  QTimer* CaptionUpdate = nullptr;
  QTimer* BtnPlacement = nullptr;
  QMenu* LayerMenu = nullptr;
  QMenu* PlacefileMenu = nullptr;
  QMenu* RadarMenu = nullptr;
  QMenu* ForecastModel = nullptr;
  QMenu* InvestMenu = nullptr;
  QMenu* METARMenu = nullptr;
  QMenu* METARMenu2 = nullptr;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void enterEvent(QEnterEvent*) override;

private:
  struct ItemRef {
    int Row = -1;
    int Col = -1;
  };

  void CreateGroups();
  void CreateItemButtons(int Row, int Col);
  TItemImageButton* AddImageButton(std::vector<TItemImageButton*>* List, const QString& Name,
                                   const std::string& Folder, int Row, int Col, QSize Size,
                                   const std::string& Image, const char* Hint);
  void BindImageButton(TItemImageButton& Button, const std::string& Kind);
  void ImageButtonEvent(TItemImageButton& Button, const std::string& Kind, int Event);
  void BtnPlacementTimer();
  // Starts MouseAlpha again after it stopped at rest.
  void WakeMouseAlpha();
  void ProductListDrawButton(QPainter& Painter, int Group, int Button, const QRect& Rect,
                             const TButtonDrawState& State);
  void ProductListMouseDown(int Group, int Button, const QPoint& GlobalPos);
  void ShowItemOptions(int Row, int Col);
  void CreateMenus();
  QMenu* CreateModelTrackMenu(int Item);
  QMenu* CreateStationPlotMenu(int Item, bool WithRange);
  void FlipMenuCaption(int Row, int Col, int Entry, const char* From, const char* To);

  // The layer of (Row, Col): the site entry's for Row 1; placefiles have none here.
  TMapLayer* ItemLayer(int Row, int Col) const;
  TWeatherProductCategoryItem* StatusItem(int Row, int Col) const;
  int RadarSiteOf(int Col) const;  // the item's "tagIdx", -1 when it is no number
  TItemImageButton* FindButton(const std::vector<TItemImageButton*>& List, int Row, int Col) const;
  int* FadeCounterOf(int Row, int Col);

  TProductPanelHost& host_;
  int targetOpacity_ = 45;
  int opacity_ = 75;
  int catalogueItemCount_ = 0;
};

extern QPointer<TFrmMapProducts> FrmMapProducts;

}  // namespace sq
