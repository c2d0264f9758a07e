/*
 * Keeps the list of on-map labels in step with the catalogue's items and the radar sites. Removal
 * takes two steps: a label first gives up its font and is marked free, then a sweep erases the
 * marked entries, so loops over the list can free labels as they go. Local-radar labels take their
 * text from the sites showing the product, and one without such a site is dropped at the next
 * renewal, even if it was only just made.
 */
#include "mainwindow/map_labels.h"

#include "engine/render.h"
#include "foundations/map_data.h"
#include "foundations/layer_settings.h"
#include "models/product_catalogue.h"

#include <algorithm>

namespace sq {

namespace {

constexpr std::int32_t FreeLabel = -1;

// The result points into the list itself, so it must not be used after a label has been added or
// the freed ones dropped.
TLayerMapLabel* FindLabel(int Category, int Item) {
  const auto found =
      std::find_if(ScreenElementsState.LayerMapLabels.begin(),
                   ScreenElementsState.LayerMapLabels.end(), [&](const TLayerMapLabel& Label) {
                     return Label.Category == Category && Label.Item == Item;
                   });
  return found == ScreenElementsState.LayerMapLabels.end() ? nullptr : &*found;
}

// A label's own font goes with it; the shared layer-label font stays.
void ReleaseOwnFont(TLayerMapLabel& Label) {
  if (Label.CustomFont && Label.Font != 0 && Label.Font != ScreenElementsState.LayerLabelFont)
    FreeMapFont(Label.Font);
  // Back on the shared font with the flag cleared, a second release frees nothing.
  Label.Font = ScreenElementsState.LayerLabelFont;
  Label.CustomFont = false;
}

// Only marks the entry; DropFreedLabels must follow to take it out of the list.
void Free(TLayerMapLabel& Label) {
  ReleaseOwnFont(Label);
  Label.Category = FreeLabel;
  Label.Item = FreeLabel;
  Label.Text.clear();
}

// Freed entries are dropped, so that loading and unloading products does not grow the list.
void DropFreedLabels() {
  std::erase_if(ScreenElementsState.LayerMapLabels,
                [](const TLayerMapLabel& Label) { return Label.Category == FreeLabel; });
}

// The identifiers of the sites that show local-radar product Product, or whose load of it runs.
std::vector<std::string> SitesShowing(int Product) {
  const TWeatherProductCategoryItem* item = CatalogueItem(LocalRadarCategory, Product);
  const bool loading = item && item->Busy;
  // "tagIdx" holds the site's index as text: while the item is busy, "12" adds site 12 although
  // its layer is not there yet.
  const std::string loadingSite =
      item ? Trim(GetLayerSetting(item->Settings, "tagIdx")) : std::string();
  std::vector<std::string> sites;
  for (int site = 0; site < RadarSiteCount; ++site) {
    // The range test must come first, since Product indexes the table directly.
    const bool shown = Product >= 0 && Product < LocalRadarProductRows &&
                       LocalRadarItems[std::size_t(Product)][std::size_t(site)].Layer;
    if (shown || (loading && loadingSite == std::to_string(site)))
      sites.push_back(MapDataState.RadarSites[std::size_t(site)].SiteId);
  }
  return sites;
}

}  // namespace

// The setting that suppresses a label only bars its creation; an existing one is restyled and
// stays.
void ApplyMapLabelSettings(int Category, int Item) {
  const TWeatherProductCategoryItem* item = CatalogueItem(Category, Item);
  if (!item)
    return;
  TLayerMapLabel* label = FindLabel(Category, Item);
  if (!label && MapLabelWanted(item->Settings)) {
    ScreenElementsState.LayerMapLabels.push_back({});
    label = &ScreenElementsState.LayerMapLabels.back();
    label->Category = Category;
    label->Item = Item;
  }
  if (label) {
    const TMapLabelStyle style = MapLabelStyle(item->Settings);
    // The old font goes before a new one is made, or its handle would be lost at each restyling.
    ReleaseOwnFont(*label);
    if (style.CustomFont) {
      label->CustomFont = true;
      label->Font = CreateMapFont(style.FontName, style.FontHeight, 0, false, 500);
    }
    label->Color = style.Color;
    label->CustomPos = style.CustomPos;
    label->PosX = style.PosX;
    label->PosY = style.PosY;
  }
  // Has to come last: it may erase entries, after which label no longer points at its own.
  UpdateLocalRadarLabels();
}

void UpdateLocalRadarLabels() {
  for (TLayerMapLabel& label : ScreenElementsState.LayerMapLabels) {
    if (label.Category != LocalRadarCategory)
      continue;
    label.Text = LocalRadarLabelText(SitesShowing(label.Item));
    if (label.Text.empty())
      Free(label);
  }
  DropFreedLabels();
}

void FreeMapLabel(int Category, int Item) {
  if (TLayerMapLabel* label = FindLabel(Category, Item))
    Free(*label);
  DropFreedLabels();
}

// Fonts are released first because clearing the list discards their handles.
void ClearMapLabels() {
  for (TLayerMapLabel& label : ScreenElementsState.LayerMapLabels)
    ReleaseOwnFont(label);
  ScreenElementsState.LayerMapLabels.clear();
}

// An item without a layer still succeeds, with not visible, not time-stamped and time 0; on false
// State is left as it was.
bool MapLabelItemState(std::int32_t Category, std::int32_t Item, TLabelItemState& State) {
  const TWeatherProductCategoryItem* item = CatalogueItem(Category, Item);
  if (!item)
    return false;
  State.Busy = item->Busy;
  State.LayerVisible = item->Layer && item->Layer->Visible;
  State.TimeStamped = item->Layer && item->Layer->TimeStamped;
  State.LabelTime = item->Layer ? item->Layer->DataTime : 0;
  State.Caption = item->Caption;
  State.Status = item->Status;
  return true;
}

}  // namespace sq
