// The main window's part of the animation loops: the loop strip rows that product assembly asks
// for, and the loop settings window opened from the selector and the layer menus.

#include "mainwindow/map.h"

#include "foundations/numbers.h"
#include "models/product_catalogue.h"
#include "panels/legend_window.h"
#include "panels/loop_controls.h"
#include "panels/loop_settings.h"
#include "products/animation_loops.h"

namespace sq {

void TFrmMap::AddLoopAnimation(TMapLayerAnimation* const* Reference) {
  EnsureLoopControls();
  FrmMapLoopControls->AddAnimation(Reference);
}

void TFrmMap::RemoveLoopAnimation(TMapLayerAnimation* const* Reference) {
  if (FrmMapLoopControls)
    FrmMapLoopControls->RemoveAnimation(Reference);
}

void TFrmMap::RemoveLayerLegend(TMapLayer& Layer) {
  if (legendWindow_)
    legendWindow_->RemoveEntry(&Layer, false);
}

void TFrmMap::ShowLoopSettings(int Item) {
  TWeatherProductCategoryItem* item = CatalogueItem(AnimationLoopCategory, Item);
  if (!item)
    return;
  if (!FrmMapLoopSettings)
    FrmMapLoopSettings = new TFrmMapLoopSettings(*this, this);
  try {
    FrmMapLoopSettings->EditLayer(item, Item);
  } catch (const EConvertError& error) {
    ShowMessage(error.what());  // the window shows what it could read
  }
  FrmMapLoopSettings->show();
  FrmMapLoopSettings->raise();
}

}  // namespace sq
