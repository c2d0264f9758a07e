#pragma once
// The radar site chooser: picks the site of one local-radar product from three lists (the
// sites in the current view, all sites, the sites that already show a local radar). Opened by
// the radar-site button of the layer selector; a double click on a line applies the pick.

#include <QWidget>
#include <QPointer>

class QListWidget;

namespace sq {

class TFrmMapProducts;
class TProductPanelHost;

class TFrmMapRadarSelector : public QWidget {
  Q_OBJECT
public:
  TFrmMapRadarSelector(TFrmMapProducts& Panel, TProductPanelHost& Host, QWidget* Owner);
  ~TFrmMapRadarSelector() override;

  // Refills the three lists and sets the width (551 with active sites, else 367).
  void UpdateLists();
  // A double click on a line of List: the site whose id begins the line is chosen and applied.
  void ListDoubleClicked(QListWidget& List);

  int ChosenSite = -1;   // index into RadarSites of the last pick; -1 none
  int RadarProduct = 0;  // the local-radar product a pick applies to

  QListWidget* ListBox1 = nullptr;  // "In Current View:"
  QListWidget* ListBox2 = nullptr;  // "All:"
  QListWidget* ListBox3 = nullptr;  // "Currently Active:"

protected:
  void showEvent(QShowEvent*) override;

private:
  TFrmMapProducts& panel_;
  TProductPanelHost& host_;
};

extern QPointer<TFrmMapRadarSelector> FrmMapRadarSelector;

}  // namespace sq
