/*
 * Builds and runs the map's pop-up menus for products, placefiles and radar sites, and keeps the
 * drawing order of the layers. The layer menu is laid out once from the product catalogue; as a
 * category opens, its entries are matched to what is loaded now, and a chosen entry is run by its
 * caption through the products panel, the host or an optional hook. The order box works on rows
 * kept in LayerMenusState, so FillLayerSortItems has to run before a dropped line can change any
 * ZIndex. The placefile menu numbers its entries when built and must be built again after the
 * placefile list changes.
 */
#include "mainwindow/layer_menus.h"

#include "engine/map_texture.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map_clicks.h"
#include "models/product_catalogue.h"
#include "panels/map_controls.h"
#include "panels/products.h"
#include "products/placefile_load.h"

#include <QActionGroup>
#include <QCursor>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace sq {

// Holds the rows that FillLayerSortItems writes and DropLayerOrderLine reads back, so the two
// share them without passing them along.
TLayerMenusState LayerMenusState;

void ResetLayerMenusState() { LayerMenusState = {}; }

namespace {

// Category is not checked here; callers pass a valid index into ProductCategories.
int ItemCount(int Category) { return int(ProductCategories[std::size_t(Category)].Items.size()); }

// Indexed by the product number that RadarMenuChoice receives. The constructor reads it up to and
// including NothingProduct, so a new product needs its caption at the matching place.
const char* const RadarProductCaptions[] = {"Base Reflectivity",
                                            "Composite Reflectivity",
                                            "Long-Range Reflectivity",
                                            "Storm Relative Velocity",
                                            "Base Velocity",
                                            "1-Hour Rainfall",
                                            "Storm Total Rainfall",
                                            "Vertically Integrated Liquid",
                                            "Echo Tops",
                                            "Nothing"};

// A site outside the list, such as -1 for none, gives an empty id instead of an error.
std::string SiteIdOf(int Site) {
  return Site >= 0 && Site < int(MapDataState.RadarSites.size())
             ? MapDataState.RadarSites[std::size_t(Site)].SiteId
             : std::string();
}

TWeatherProductCategoryItem* CategoryItem(int Category, int Item) {
  return sq::CatalogueItem(Category, Item);
}

// The product's layer for the commands: the current site's for the local radars.
TMapLayer* ProductLayerOf(int Category, int Item, int Site) {
  // Local radar layers are kept per product and site, so both indexes are checked and a bad one
  // gives null. The other categories ignore Site, which is why the layer order can pass -1.
  if (Category == LocalRadarCategory)
    return Item >= 0 && Item < LocalRadarProductRows && Site >= 0 && Site < RadarSiteCount
               ? LocalRadarItems[std::size_t(Item)][std::size_t(Site)].Layer.get()
               : nullptr;
  const TWeatherProductCategoryItem* item = CategoryItem(Category, Item);
  return item ? item->Layer.get() : nullptr;
}

// The first tile speaks for the whole texture. No layer, no texture or no tiles counts as not
// point sampled.
bool UsesPointFilter(const TMapLayer* Layer) {
  const TMapTexture* texture = Layer ? Layer->ImageTexture() : nullptr;
  return texture && !texture->Tiles.empty() &&
         texture->Tiles.front().MagFilter == TTextureFilter::Point;
}

// The first entry of a layer's menu offers the opposite of what the layer is now.
QString VisibilityCaption(const TMapLayer* Layer) {
  // A product without a layer counts as hidden and is offered "&Show".
  return Layer && Layer->Visible ? "&Hide" : "&Show";
}

// The fourth entry (of items with texture filtering) offers smoothing while the layer's texture
// is point sampled; a local radar only when its site's layer is a raster.
QString SmoothingCaption(const TMapLayer* Layer, int Category) {
  return UsesPointFilter(Layer) && (Category != LocalRadarCategory || Layer->IsStillPicture())
             ? "&Smoothing"
             : "&No Smoothing";
}

// Position of the smoothing entry after Hide/Show (0), Refresh (1) and Unload (2). BuildLayerMenu
// adds them in this order and ShowLayerState relies on it.
constexpr int SmoothingEntry = 3;

}  // namespace

// ---- Layer order ----------------------------------------------------------------------------

std::vector<std::string> FillLayerSortItems(TWeatherProductCategoryItem* BordersItem) {
  // Collects a row for the borders, the loaded products, the local radars and the drawable
  // placefiles, sorts them by ZIndex and returns their names with the topmost layer first.
  std::vector<TMapLayerSortItem>& rows = LayerMenusState.LayerSortItems;
  rows.clear();
  // The row keeps the plain pointer to BordersItem, which must therefore outlive the rows. The
  // zeros after the caption are fillers, since IsProduct is false.
  if (BordersItem && BordersItem->Layer)
    rows.push_back(
        {[BordersItem] { return BordersItem->Layer.get(); }, BordersItem->Caption, 0, 0, false});
  for (int category = 0; category < ProductCategoryCount; ++category) {
    // Left out here because its layers are held per site; the loop over LocalRadarItems below adds
    // them.
    if (category == LocalRadarCategory)
      continue;
    auto& items = ProductCategories[std::size_t(category)].Items;
    for (int item = 0; item < int(items.size()); ++item) {
      const TMapLayer* layer = items[std::size_t(item)].Layer.get();
      // A negative ZIndex keeps a layer out of the list. The row stores how to find the layer and
      // not the layer itself, so it still works after the product is unloaded or loaded again.
      if (layer && layer->ZIndex >= 0)
        rows.push_back({[category, item] { return ProductLayerOf(category, item, -1); },
                        items[std::size_t(item)].Caption, category, item, true});
    }
  }
  for (int product = 0; product < LocalRadarProductRows; ++product)
    for (int site = 0; site < RadarSiteCount; ++site) {
      const auto& entry = LocalRadarItems[std::size_t(product)][std::size_t(site)];
      if (entry.Layer)
        rows.push_back(
            {[product, site] {
               // Looked up at each call, so an unloaded radar gives null and not a stale pointer.
               return LocalRadarItems[std::size_t(product)][std::size_t(site)].Layer.get();
             },
             entry.Caption, 0, 0, false});
    }
  for (const auto& placefile : PlacefileLoadState.Placefiles)
    if (placefile && placefile->Drawable)
      rows.push_back({[weak = std::weak_ptr<TMapPlacefileLayer>(placefile)]() -> TMapLayer* {
                        // The weak pointer keeps the row from holding a deleted placefile alive;
                        // once it is gone the row answers null.
                        return weak.lock().get();
                      },
                      placefile->Title, 0, 0, false});

  // Layers with equal ZIndex stay in the order they were added, and so appear reversed in the
  // returned lines.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TMapLayerSortItem& A, const TMapLayerSortItem& B) {
                     // No null check is needed here, as a row was added only when its layer was
                     // found just before.
                     return A.Layer()->ZIndex < B.Layer()->ZIndex;
                   });
  // The rows run from the lowest ZIndex to the highest, so reading them backwards puts the top
  // layer on the first line.
  std::vector<std::string> lines;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    lines.push_back(row->Name);
  return lines;
}

// Moves one line and gives the layers new ZIndex values from the new order. For A, B, C with From
// 0 and To 2 the result is B, C, A with ZIndex 2, 1 and 0. A From outside the list returns the
// lines unchanged and touches no layer.
std::vector<std::string> DropLayerOrderLine(std::vector<std::string> Lines, int From, int To) {
  const int count = int(Lines.size());
  if (From < 0 || From >= count)
    return Lines;
  // A drop on the blank area below the lines arrives as -1 and means the end of the list.
  if (To < 0 || To >= count)
    To = count - 1;
  std::string moved = Lines[std::size_t(From)];
  Lines.erase(Lines.begin() + From);
  // To counts in the list after the removal. That list has count - 1 lines, so the largest To,
  // count - 1, is its end and still a valid place to insert.
  Lines.insert(Lines.begin() + To, moved);
  for (int q = 0; q < count; ++q) {
    // The first line is drawn on top and gets count - 1; the last gets 0.
    const int z = count - q - 1;
    for (const TMapLayerSortItem& row : LayerMenusState.LayerSortItems) {
      // Rows are found by name, so the lines must carry the captions FillLayerSortItems returned.
      // A line without a matching row changes nothing.
      if (row.Name != Lines[std::size_t(q)])
        continue;
      // The layer may have been unloaded since the rows were filled.
      if (TMapLayer* layer = row.Layer())
        layer->ZIndex = z;
      if (TWeatherProductCategoryItem* item =
              row.IsProduct ? CategoryItem(row.Category, row.Item) : nullptr) {
        // A product also keeps its place in the catalogue item and its settings, and this is done
        // even when its layer is gone at the moment.
        item->ZIndex = z;
        SetLayerSetting(item->Settings, "zIndex", std::to_string(z), false, 0);
      }
    }
  }
  return Lines;
}

TLayerOrderBox::TLayerOrderBox(QWidget* Parent) : QListWidget(Parent) {
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::InternalMove);
}

void TLayerOrderBox::Fill(const std::vector<std::string>& Lines) {
  clear();
  for (const std::string& line : Lines)
    addItem(WidgetText(line));
}

std::vector<std::string> TLayerOrderBox::Lines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < count(); ++i)
    lines.push_back(TextFromWidget(item(i)->text()));
  return lines;
}

void TLayerOrderBox::mousePressEvent(QMouseEvent* Event) {
  // Remembers the row where a drag may begin, as the drop event only tells where it ends. A press
  // on blank space gives -1, which DropLayerOrderLine refuses.
  pressed_ = indexAt(Event->position().toPoint()).row();
  QListWidget::mousePressEvent(Event);
}

void TLayerOrderBox::dragMoveEvent(QDragMoveEvent* Event) {
  // Only lines of this same box may be dropped; a drag from another widget is turned away here and
  // again in dropEvent.
  if (Event->source() == this)
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TLayerOrderBox::dropEvent(QDropEvent* Event) {
  if (Event->source() != this) {
    Event->ignore();
    return;
  }
  // The box moves the line itself; the view's own move is not wanted.
  Event->setDropAction(Qt::IgnoreAction);
  // The drag then ends with IgnoreAction. With a move action the view would remove the selected
  // line after the drop, from a list that has already been refilled.
  Event->accept();
  LineDropped(pressed_, indexAt(Event->position().toPoint()).row());
}

// Reads the order from the box, moves the line and fills the box again. OnOrderChanged is called
// even when the drop left the order as it was.
void TLayerOrderBox::LineDropped(int From, int To) {
  Fill(DropLayerOrderLine(Lines(), From, To));
  if (OnOrderChanged)
    OnOrderChanged();
}

// ---- Captions -------------------------------------------------------------------------------

std::string CategoryMenuCaption(int Category, int LoadedCount, const std::string& SiteId) {
  // Puts the number of loaded products before the caption, and nothing when it is zero. Two loaded
  // local radar products at site KTLX give "(2) Current Radar (KTLX)".
  const std::string caption = Category == LocalRadarCategory
                                  ? "Current Radar (" + SiteId + ")"
                                  : ProductCategories[std::size_t(Category)].Caption;
  return LoadedCount > 0 ? "(" + std::to_string(LoadedCount) + ") " + caption : caption;
}

int LoadedProductCount(int Category, int Site) {
  if (Category == LocalRadarCategory) {
    int count = 0;
    // Counts over LocalRadarProducts, the same limit the constructor sets for the menu entries, so
    // the number never includes a product the menu does not list.
    for (int product = 0; product < LocalRadarProducts; ++product)
      count += ProductLayerOf(Category, product, Site) != nullptr;
    return count;
  }
  const auto& items = ProductCategories[std::size_t(Category)].Items;
  return int(std::count_if(items.begin(), items.end(), [](const TWeatherProductCategoryItem& Item) {
    return Item.Layer != nullptr;
  }));
}

// ---- The menus ------------------------------------------------------------------------------

TLayerMenus::TLayerMenus(TProductPanelHost& Host, TLayerMenuHooks Hooks, QWidget* Owner)
    : QObject(Owner), host_(Host), hooks_(std::move(Hooks)), owner_(Owner) {
  // The entries and their submenus are made once, in two tables indexed alike by category and
  // item. The submenus start empty and are filled by CategoryAboutToShow when a product turns out
  // to be loaded.
  LayerMenu = new QMenu(Owner);
  productEntries_.resize(ProductCategoryCount);
  productMenus_.resize(ProductCategoryCount);
  for (int category = 0; category < ProductCategoryCount; ++category) {
    QMenu* menu = LayerMenu->addMenu(WidgetText(ProductCategories[std::size_t(category)].Caption));
    categoryMenus_.push_back(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, category] { CategoryAboutToShow(category); });
    // The local radar category may hold more items than are offered as products, so its entries
    // stop at LocalRadarProducts.
    const int products = category == LocalRadarCategory
                             ? std::min(LocalRadarProducts, ItemCount(category))
                             : ItemCount(category);
    for (int item = 0; item < products; ++item) {
      QAction* entry = menu->addAction(
          WidgetText(ProductCategories[std::size_t(category)].Items[std::size_t(item)].Caption));
      connect(entry, &QAction::triggered, this,
              [this, category, item] { ProductEntryTriggered(category, item); });
      productEntries_[std::size_t(category)].push_back(entry);
      // Owned by LayerMenu and not yet attached, so that the entry can be clicked to load its
      // product.
      productMenus_[std::size_t(category)].push_back(new QMenu(LayerMenu));
    }
  }
  connect(LayerMenu, &QMenu::aboutToShow, this, &TLayerMenus::LayerMenuPopup);

  PlacefileMenu = new QMenu(Owner);

  RadarMenu = new QMenu(Owner);
  // An action group is exclusive by default, so checking one button clears the previous one;
  // PopupRadarMenu relies on this.
  auto* group = new QActionGroup(RadarMenu);
  for (int product = 0; product <= NothingProduct; ++product) {
    QAction* button = RadarMenu->addAction(RadarProductCaptions[product]);
    button->setObjectName("rMenuBtn" + QString::number(product));
    button->setCheckable(true);
    button->setChecked(product == NothingProduct);
    // These two are hidden but still created, so that a button's index in RadarMenuButtons stays
    // its product number.
    button->setVisible(product != 7 && product != 8);
    group->addAction(button);
    // The site is read when the entry is chosen, not when it is made, so one menu serves every
    // site.
    connect(button, &QAction::triggered, this,
            [this, product] { RadarMenuChoice(product, RadarMenuSite); });
    RadarMenuButtons.push_back(button);
  }
  RadarMenu->addSeparator();
  QAction* status = RadarMenu->addAction("Radar Status Message");
  status->setObjectName("RadarStatusMessage1");
  connect(status, &QAction::triggered, this, [this] {
    // Hooks may be left empty, so each is tested before the call.
    if (hooks_.ShowRadarStatusMessage)
      hooks_.ShowRadarStatusMessage(RadarMenuSite);
  });
}

TLayerMenus::~TLayerMenus() {
  if (!owner_) {  // without an owner window the menus are this object's
    delete LayerMenu;
    delete PlacefileMenu;
    delete RadarMenu;
  }
}

// Brings the counts and the site id in the category titles up to date each time the menu opens.
void TLayerMenus::LayerMenuPopup() {
  const int site = host_.CurrentRadarSite();
  for (int category = 0; category < int(categoryMenus_.size()); ++category)
    categoryMenus_[std::size_t(category)]->setTitle(WidgetText(
        CategoryMenuCaption(category, LoadedProductCount(category, site), SiteIdOf(site))));
}

// Gives null for an index out of range and for a product whose submenu is empty. It does not
// update the submenu, which is as CategoryAboutToShow last left it.
QMenu* TLayerMenus::ProductMenu(int Category, int Item) const {
  if (Category < 0 || Category >= int(productMenus_.size()) || Item < 0 ||
      Item >= int(productMenus_[std::size_t(Category)].size()))
    return nullptr;
  QMenu* menu = productMenus_[std::size_t(Category)][std::size_t(Item)];
  return menu->isEmpty() ? nullptr : menu;
}

// Matches each entry to the current site's layers: a loaded product gets a check mark and a
// submenu of commands, while one that is not loaded becomes a plain entry that can be clicked.
void TLayerMenus::CategoryAboutToShow(int Category) {
  const int site = host_.CurrentRadarSite();
  for (int item = 0; item < int(productEntries_[std::size_t(Category)].size()); ++item) {
    QAction* entry = productEntries_[std::size_t(Category)][std::size_t(item)];
    QMenu* menu = productMenus_[std::size_t(Category)][std::size_t(item)];
    if (!ProductLayerOf(Category, item, site)) {
      // Emptying the submenu makes the next load build it afresh, and taking it off the entry lets
      // a click reach ProductEntryTriggered again.
      menu->clear();
      entry->setMenu(static_cast<QMenu*>(nullptr));
      entry->setCheckable(false);
    } else {
      // A submenu already built is only updated, so an entry that reads "&End Probe" keeps its
      // text while the product stays loaded.
      if (menu->isEmpty())
        BuildLayerMenu(menu, item, Category);
      else
        ShowLayerState(menu, item, Category);
      menu->setTitle(entry->text());
      entry->setMenu(menu);
      // The entry the menu shows carries the check mark of a loaded product.
      entry->setCheckable(true);
      entry->setChecked(true);
    }
  }
}

void TLayerMenus::ProductEntryTriggered(int Category, int Item) {
  if (!FrmMapProducts)
    return;
  // The choice is handed to the panel through the forced row and column, with -1 for both
  // arguments. They are set for this one call and cleared after it, so that they do not linger for
  // a later click.
  MapProductsState.ForcedProductRow = Category;
  MapProductsState.ForcedProductCol = Item;
  FrmMapProducts->ProductListButtonClicked(-1, -1);
  MapProductsState.ForcedProductRow = MapProductsState.ForcedProductCol = -1;
}

// Fills a product's submenu. The captions are also the command names RunProductCommand compares,
// so the two must be changed together.
void TLayerMenus::BuildLayerMenu(QMenu* Menu, int Item, int Category) {
  const int site = host_.CurrentRadarSite();
  const TWeatherProductCategoryItem* item = CategoryItem(Category, Item);
  if (!Menu || !item)
    return;
  Menu->clear();
  const TMapLayer* layer = ProductLayerOf(Category, Item, site);
  // The action is captured instead of its caption because Hide/Show, smoothing and probe entries
  // change their text; the command is whatever the entry reads when chosen.
  const auto add = [&](QMenu* To, const QString& Caption) {
    QAction* action = To->addAction(Caption);
    connect(action, &QAction::triggered, this,
            [this, action, Category, Item] { RunProductCommand(*action, Category, Item); });
    return action;
  };
  add(Menu, VisibilityCaption(layer));
  add(Menu, "Refresh");
  add(Menu, "Unload");
  // Must stay the fourth entry. Without Filtering another entry takes that position, which is why
  // ShowLayerState tests Filtering as well.
  if (item->Filtering)
    add(Menu, SmoothingCaption(layer, Category));
  if ((Category == 2 && Item == 2) || (Category == 3 && Item == 0))
    add(Menu, "Open List");
  if ((Category == 2 && Item == 2) || Category == 10 || Category == 11)
    add(Menu, "&Probe Data");
  QMenu* settings = Menu->addMenu("Layer Settings");
  for (const char* caption : {"Edit Settings...", "Save Settings As..",
                              "Make Current Settings Default", "Custom Position Map Label"})
    add(settings, caption);

  // Adds the very actions of the panel's menus, so choosing one runs the panel's own handler and
  // not RunProductCommand.
  const auto copyOf = [&](const char* Caption, std::initializer_list<QMenu*> Sources) {
    QMenu* options = Menu->addMenu(Caption);
    for (QMenu* source : Sources)
      if (source)
        options->addActions(source->actions());  // the panel's own entries, state and all
  };
  // At most one of these applies. The entries made with add() match no named command in
  // RunProductCommand and so reach its last branch, which opens the item's options.
  TFrmMapProducts* panel = FrmMapProducts;
  if (Category == 6 && Item == 6 && panel)
    copyOf("Forecast Model Runs", {panel->ForecastModel});
  else if (Category == 6 && Item == 8 && panel)
    copyOf("Invest Model Runs", {panel->InvestMenu});
  else if (Category == 8 && (Item == 0 || Item == 1) && panel)
    copyOf("METAR Fields", {Item == 0 ? panel->METARMenu : panel->METARMenu2});
  else if (Category == 2 && Item == 2)
    add(Menu, "Advisory Filters...");
  else if (Category == 3 && Item == 1)
    add(Menu, "Storm Reports Selector...");
  else if (Category == 3 && Item == 2)
    add(Menu, "Convective Outlook Options...");
  else if (Category == 3 && Item == 4)
    add(Menu, "LSR Options...");
  else if (Category == 9)
    add(Menu, "Loop Settings...");
}

// Renews only the two captions that depend on the layer, visibility and smoothing, and leaves the
// rest of the submenu alone.
void TLayerMenus::ShowLayerState(QMenu* Menu, int Item, int Category) const {
  const TWeatherProductCategoryItem* item = CategoryItem(Category, Item);
  const TMapLayer* layer = ProductLayerOf(Category, Item, host_.CurrentRadarSite());
  const QList<QAction*> entries = Menu->actions();
  if (!item || entries.isEmpty())
    return;
  entries[0]->setText(VisibilityCaption(layer));
  if (item->Filtering && entries.size() > SmoothingEntry)
    entries[SmoothingEntry]->setText(SmoothingCaption(layer, Category));
}

void TLayerMenus::RunProductCommand(QAction& Entry, int Category, int Item) {
  // Copied before anything runs, since a command may change the entry's text.
  const QString Command = Entry.text();
  TWeatherProductCategoryItem* item = CategoryItem(Category, Item);
  TFrmMapProducts* panel = FrmMapProducts;
  if (!item || !panel)
    return;
  // A busy item refuses the commands that act on its layer, list or probe; settings, label and
  // option commands still run.
  const bool busy = item->Busy;
  const bool sitebound = Command == "&Hide" || Command == "&Show" || Command == "Refresh" ||
                         Command == "&Smoothing" || Command == "&No Smoothing" ||
                         Command == "&Probe Data" || Command == "&End Probe" ||
                         Command == "Edit Settings...";
  // One catalogue item stands for a local radar product at all sites, so the current site is
  // written to its settings before the command runs.
  if (Category == LocalRadarCategory && sitebound)
    host_.SetLayerSetting(Category, Item, "tagIdx", std::to_string(host_.CurrentRadarSite()));

  if (Command == "&Hide" || Command == "&Show") {
    if (!busy)
      panel->ToggleVisibility(Category, Item);
  } else if (Command == "Refresh") {
    if (!busy)
      panel->RefreshLayer(Category, Item);
  } else if (Command == "Unload") {
    if (!busy)
      panel->ClearLayer(Category, Item);
  } else if (Command == "&Smoothing" || Command == "&No Smoothing") {
    if (!busy)
      panel->ToggleSmoothing(Category, Item);
  } else if (Command == "Open List") {
    // Category 2 asks for list 1 with the flag off. Category 3 asks for list 0, with the flag on
    // only when the storm attribute list is not the current one.
    if (!busy)
      host_.ShowTextList(Category == 2 ? 1 : 0,
                         Category == 3 && !host_.StormAttributeListCurrent());
  } else if (Command == "&Probe Data" || Command == "&End Probe") {
    if (busy)
      return;
    bool on = false;
    // For category 2 the hook's result decides the new state, and without a hook it stays off. For
    // the others the caption decides: "&Probe Data" turns the probe on, "&End Probe" turns it off.
    if (Category == 2) {
      on = hooks_.ToggleAdvisoryProbe && hooks_.ToggleAdvisoryProbe();
    } else {
      on = Command != "&End Probe";
      if (hooks_.SetDataProbe)
        hooks_.SetDataProbe(Category, Item, on);
    }
    Entry.setText(on ? "&End Probe" : "&Probe Data");
  } else if (Command == "Edit Settings...") {
    host_.EditLayerSettings(Category, Item);
  } else if (Command == "Save Settings As..") {
    panel->SaveLayerSettings(Category, Item);
  } else if (Command == "Make Current Settings Default") {
    // A file error is shown to the user here, because an exception must not pass out of a slot
    // into Qt's event loop.
    try {
      MakeCurrentSettingsDefault({Category, Item}, item->Settings);
    } catch (const EInOutError& error) {
      ShowMessage(error.what());
    }
  } else if (Command == "Custom Position Map Label") {
    if (hooks_.PlaceCustomLabel)
      hooks_.PlaceCustomLabel(Category, Item);
  } else {
    host_.ShowItemOptions(Category, Item);  // the option windows
  }
}

// ---- Placefiles -----------------------------------------------------------------------------

namespace {

std::string PlacefileTitleOrSource(const TMapPlacefileLayer& Placefile) {
  // A title of blanks alone counts as no title.
  return Trim(Placefile.Title).empty() ? Placefile.Source : Placefile.Title;
}

// The entry of a placefile: its title, or its source when it has none; a placefile whose entry
// would read like another's also names its source, so that each entry names one placefile.
std::string PlacefileCaption(const TMapPlacefileLayer& Placefile) {
  const std::string caption = PlacefileTitleOrSource(Placefile);
  // The count includes the placefile itself, so more than one means a clash. Two placefiles titled
  // "Roads" from a.txt and b.txt read "Roads (a.txt)" and "Roads (b.txt)"; an entry that is
  // already the source is not given it twice.
  const auto same = std::count_if(
      PlacefileLoadState.Placefiles.begin(), PlacefileLoadState.Placefiles.end(),
      [&](const auto& Other) { return Other && PlacefileTitleOrSource(*Other) == caption; });
  return same > 1 && caption != Placefile.Source ? caption + " (" + Placefile.Source + ")"
                                                 : caption;
}

}  // namespace

// Numbers the placefiles without counting empty slots. With slots A, empty, C, the entry of C gets
// 1 although its slot is 2, and PlacefileCommand turns the number back through PlacefileSlotOf.
void TLayerMenus::BuildPlacefileMenu() {
  PlacefileMenu->clear();
  int n = 0;
  for (const auto& placefile : PlacefileLoadState.Placefiles) {
    if (!placefile)
      continue;
    const std::string caption = PlacefileCaption(*placefile);
    // A drawable placefile gets a checked submenu of commands; one that is not offers a single
    // unchecked entry that runs Show/Hide.
    if (placefile->Drawable) {
      QMenu* entry = PlacefileMenu->addMenu(WidgetText(caption));
      entry->menuAction()->setCheckable(true);
      entry->menuAction()->setChecked(true);
      // The lambdas may keep these pointers, since string literals live as long as the program.
      for (const char* command :
           {"Show/Hide", "Refresh Placefile", "View Errors", "Delete Placefile"})
        connect(entry->addAction(command), &QAction::triggered, this,
                [this, command, n] { PlacefileCommand(command, n); });
    } else {
      QAction* entry = PlacefileMenu->addAction(WidgetText(caption));
      entry->setCheckable(true);
      entry->setChecked(false);
      connect(entry, &QAction::triggered, this, [this, n] { PlacefileCommand("Show/Hide", n); });
    }
    ++n;
  }
  if (!PlacefileLoadState.Placefiles.empty())
    PlacefileMenu->addSeparator();
  connect(PlacefileMenu->addAction("Add..."), &QAction::triggered, this, [this] {
    if (hooks_.ImportPlacefile)
      hooks_.ImportPlacefile();
  });
}

// Show/Hide passes the entry number N on to the panel and comes before the slot check; the other
// commands work on the slot itself and do nothing when it is empty or out of range.
void TLayerMenus::PlacefileCommand(const QString& Command, int N) {
  const int slot = PlacefileSlotOf(N);
  const bool valid = slot >= 0 && slot < int(PlacefileLoadState.Placefiles.size()) &&
                     PlacefileLoadState.Placefiles[std::size_t(slot)];
  if (Command == "Show/Hide") {
    if (!FrmMapProducts)
      return;
    MapProductsState.ForcedProductRow = TFrmMapProducts::PlacefileRow;
    MapProductsState.ForcedProductCol = N;
    FrmMapProducts->ProductListButtonClicked(-1, -1);
    MapProductsState.ForcedProductRow = MapProductsState.ForcedProductCol = -1;
  } else if (!valid) {
    return;
  } else if (Command == "Refresh Placefile") {
    const TMapPlacefileLayer& layer = *PlacefileLoadState.Placefiles[std::size_t(slot)];
    LoadPlacefile(layer.Source, slot, false, layer.Visible, false, true);
    if (FrmMapProducts)
      FrmMapProducts->RebuildPlacefileCategory();
  } else if (Command == "View Errors") {
    const TMapPlacefileLayer& layer = *PlacefileLoadState.Placefiles[std::size_t(slot)];
    ShowTextWindow(PlacefileErrorText(layer), PlacefileErrorCaption(layer), false);
  } else if (Command == "Delete Placefile" && FrmMapProducts) {
    FrmMapProducts->RemovePlacefile(slot);
  }
}

// ---- Radar menu -----------------------------------------------------------------------------

void TLayerMenus::PopupRadarMenu(int Site, const QPoint& GlobalPos) {
  // Set before the menu opens, because its entries read the site from here when chosen.
  RadarMenuSite = Site;
  // The entry of the product the site shows is checked; "Nothing" when it shows none.
  const auto shown = LocalRadarLayersAt(Site);
  // Only the first product shown counts: if products 2 and 5 are shown, button 2 is checked.
  // Setting the check mark does not emit triggered, so no product is loaded by it.
  const auto first = std::find(shown.begin(), shown.end(), true);
  RadarMenuButtons[first == shown.end() ? std::size_t(NothingProduct)
                                        : std::size_t(first - shown.begin())]
      ->setChecked(true);
  // The release handler goes on (stations, buoys, ...) only once the menu has closed, so that a
  // window a later step opens cannot close the menu before the user chose from it.
  RadarMenu->exec(GlobalPos);
}

// Shows one product at a site: loads the chosen one, then unloads the other local radar products
// there. With NothingProduct the loading is skipped and only the unloading is done.
void TLayerMenus::RadarMenuChoice(int Product, int Site) {
  if (Site < 0 || Site >= RadarSiteCount || Product < 0 || Product > NothingProduct)
    return;
  if (hooks_.RecordRadarMenuEvent)
    hooks_.RecordRadarMenuEvent(Product, Site);
  if (Product != NothingProduct && Product < ItemCount(LocalRadarCategory)) {
    // The site is stored and selected before LoadProduct is called, so that both already name the
    // clicked site when the load begins.
    host_.SetLayerSetting(LocalRadarCategory, Product, "tagIdx", std::to_string(Site));
    host_.SelectRadarSite(Site);
    const std::string id = SiteIdOf(Site);
    // The caption starts with the last three characters of the site id: "KTLX" gives "TLX", and an
    // id of three or fewer is used whole.
    LocalRadarItems[std::size_t(Product)][std::size_t(Site)].Caption =
        id.substr(id.size() > 3 ? id.size() - 3 : 0) + " " +
        ProductCategories[LocalRadarCategory].Items[std::size_t(Product)].Caption;
    host_.LoadProduct(LocalRadarCategory, Product, false, true);
  }
  for (int other = 0; other < LocalRadarProductRows; ++other) {
    if (other == Product || !FrmMapProducts)
      continue;
    // Only this site's layers are unloaded; the panel's buttons are then redrawn to match.
    FrmMapProducts->UnloadLocalRadar(other, Site, true);
    FrmMapProducts->UpdateRefreshButtonImage(LocalRadarCategory, other);
    FrmMapProducts->UpdateVisibilityButtonImage(LocalRadarCategory, other);
    FrmMapProducts->UpdateSmoothingButtonImage(LocalRadarCategory, other);
  }
  // Comes last, so that the labels reflect both the load and the unloads.
  host_.UpdateLocalRadarLabels();
}

}  // namespace sq
