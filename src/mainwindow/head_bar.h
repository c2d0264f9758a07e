#pragma once
// The head bar's quick controls: the current radar site, the point-layer switches "Radars (R)",
// "Stations (O)" and "Buoys (B)", the GOES range ("Full Sat." / "Custom") and the "Model Data"
// group, where the user picks a forecast grid product and loads it. The model choice reaches
// product assembly only through the item settings "Load" writes (StoreModelChoice).

#include <QWidget>
#include <QPointer>

#include <string>
#include <vector>

#include "mainwindow/map_interaction.h"
#include "mainwindow/model_choice.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace sq {

class THeadBarControls : public QWidget {
  Q_OBJECT
public:
  explicit THeadBarControls(QWidget* Parent);

  // The first fill, once the radar sites and the catalogue exist: the sites, "Northeast" and
  // the NDFD products.
  void Initialise();
  // Shows a point layer switch as on (lime) or off (red).
  void StyleLayerButton(TPointLayerKind Kind, bool On);
  void SelectRadarSite(int Site);
  // The index in RadarSites of the site the box shows: the site that the radar menus, the local
  // radar loads, the radar loop and the placefile requests act on.
  int CurrentRadarSite() const;
  // Shown and hidden with Bar (the head bar's first row).
  void FollowVisibilityOf(QWidget* Bar);
  // The choice the controls show.
  TModelChoice Choice() const;
  // Writes the choice into the settings of (Category, model).
  void StoreModelChoice(int Category);
  // "Load": stores the choice and loads the item; a custom area without a pick is refused.
  void LoadChoice();
  // While GFS is chosen: the run box offers ModelRunLatest and ModelRuns again, keeping the
  // selected run when it is still offered (else the latest).
  void OfferGfsRuns();

  QComboBox *RadarSiteBox, *ModelBox, *RegionBox, *ProductBox, *HourBox, *RunBox;
  QLabel *RadarBtn, *BuoysBtn, *ObsBtn;
  QRadioButton *FullSatellite, *CustomSatellite, *RegionChoice, *CustomRegion;
  QCheckBox *AnimationBox, *ContoursBox;
  QPushButton *CustomSatelliteButton, *CustomRegionButton, *LoadButton;

private:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void ModelChanged();
  void RegionChanged();
  void ProductChanged();
  void HourOrAnimationChanged();
  void SizeProductList();
  void ToggleLayer(TPointLayerKind Kind);
  void SetGoesRange(bool Custom);
  std::string IndexFile(const std::string& Name) const;

  QWidget* followed_ = nullptr;
  QWidget* productList_ = nullptr;  // the product box's drop-down window
  std::vector<std::string> ndfdProductFiles_;
  bool zeroHourCaptions_ = false;
  int currentSite_ = 0;
};

// The main window's head bar controls, once made.
extern QPointer<THeadBarControls> HeadBarControls;

}  // namespace sq
