/*
 * Lets the user pick a radar site from three lists: sites inside the current map view, all sites,
 * and sites with a loaded local-radar layer. Each show drops the previous pick and refills the
 * lists from the shared site table. A double-click turns the line's text back into an index into
 * that table, stores it in ChosenSite, has the layer panel apply it and hides the window.
 */
#include "panels/radar_select.h"

#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "models/product_catalogue.h"
#include "panels/map_controls.h"
#include "panels/products.h"
#include "panels/window_keys.h"

#include <QLabel>
#include <QListWidget>

#include <algorithm>

namespace sq {

QPointer<TFrmMapRadarSelector> FrmMapRadarSelector;

namespace {

// The id must stay in front, because ListDoubleClicked reads it back from the line's first four
// characters.
QString SiteLine(const TWSR88DRadar& Site) { return WidgetText(Site.SiteId + " - " + Site.Place); }

}  // namespace

TFrmMapRadarSelector::TFrmMapRadarSelector(TFrmMapProducts& Panel, TProductPanelHost& Host,
                                           QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      panel_(Panel),
      host_(Host) {
  setWindowTitle("Radar Selector");
  CloseOnEscape(*this);
  resize(552, 413);
  auto* title = new QLabel("Double Click on an item in the list to select radar.", this);
  title->setGeometry(8, 2, 352, 16);
  title->setAlignment(Qt::AlignHCenter);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  const auto list = [this](int Left, const char* Caption) {
    (new QLabel(Caption, this))->setGeometry(Left, 21, 169, 16);
    auto* box = new QListWidget(this);
    box->setGeometry(Left, 40, 169, 369);
    connect(box, &QListWidget::itemDoubleClicked, this, [this, box] { ListDoubleClicked(*box); });
    return box;
  };
  ListBox1 = list(8, "In Current View:");
  ListBox2 = list(192, "All:");
  ListBox3 = list(376, "Currently Active:");
}

TFrmMapRadarSelector::~TFrmMapRadarSelector() {
  if (FrmMapRadarSelector == this)
    FrmMapRadarSelector = nullptr;
}

void TFrmMapRadarSelector::showEvent(QShowEvent*) {
  ChosenSite = -1;
  UpdateLists();
}

void TFrmMapRadarSelector::UpdateLists() {
  ListBox2->clear();
  for (const TWSR88DRadar& site : MapDataState.RadarSites)
    ListBox2->addItem(SiteLine(site));

  ListBox1->clear();
  const TMapExtents view = GetViewExtents();
  for (const TWSR88DRadar& site : MapDataState.RadarSites) {
    const TMapPoint at = GeoToMap(site.Position.X, site.Position.Y);
    // The sign is flipped to match the view extents, where Top is greater than Bottom. A site
    // exactly on an edge is left out.
    const double y = -at.Y;
    if (view.Left < at.X && at.X < view.Right && view.Bottom < y && y < view.Top)
      ListBox1->addItem(SiteLine(site));
  }

  std::vector<int> active;
  for (int product = 0; product < LocalRadarProductRows; ++product)
    for (int site = 0; site < int(MapDataState.RadarSites.size()); ++site) {
      const TWeatherProductCategoryItem* entry = host_.LocalRadarEntry(product, site);
      // A site with several products loaded is listed once, at the place of its first product.
      if (entry && entry->Layer && std::find(active.begin(), active.end(), site) == active.end())
        active.push_back(site);
    }
  ListBox3->clear();
  for (const int site : active)
    ListBox3->addItem(SiteLine(MapDataState.RadarSites[std::size_t(site)]));
  // The third list starts at 376, so a width of 367 cuts it off when nothing is active, while 551
  // covers its right edge at 545.
  resize(active.empty() ? 367 : 551, height());
}

void TFrmMapRadarSelector::ListDoubleClicked(QListWidget& List) {
  const QListWidgetItem* line = List.currentItem();
  if (!line)
    return;
  // For a three-letter id the fourth character is the space before the dash, which Trim removes.
  const std::string id = Trim(TextFromWidget(line->text().left(4)));
  const auto found =
      std::find_if(MapDataState.RadarSites.begin(), MapDataState.RadarSites.end(),
                   [&](const TWSR88DRadar& Site) { return Trim(Site.SiteId) == id; });
  if (found == MapDataState.RadarSites.end())
    return;
  // Must be set before ApplyRadarSelection, which takes the site from this window.
  ChosenSite = int(found - MapDataState.RadarSites.begin());
  panel_.ApplyRadarSelection();
  hide();
}

}  // namespace sq
