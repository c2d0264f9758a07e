/*
 * Connects the severe weather products to the main window: it hands their builders the fonts,
 * sprites and settings reader, and finds the storm report or cell under the pointer. The hit tests
 * copy positions out of the product lists and return an index, which the pin and hover functions
 * take to change the flags of that cell. Those flags live in the cells themselves.
 */
#include "mainwindow/severe_weather.h"

#include <vector>

#include "engine/draw_primitives.h"
#include "engine/hit_tests.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "foundations/palettes.h"

namespace sq {

TSevereWeatherState SevereWeatherState;

void ResetSevereWeatherState() { SevereWeatherState = {}; }

namespace {

// The result points into the list of built-in palettes, so it is for use at once; null when no
// palette has that name.
const TColorPalette* ConePaletteOf() {
  for (const TMapColorPalette& palette : PalettesState.BuiltInPalettes)
    if (palette.Name == "Smooth Reflectivity")
      return &palette.Colors;
  return nullptr;
}

}  // namespace

// The fonts and sprite handles are read while this runs, so they must be loaded before it;
// ReadSetting and LsrSprite do their lookups at each later call. It also sets the storm cone
// palette, which is left as it was when the named palette is absent.
TSevereProductLinks MainWindowSevereProductLinks(std::function<void()> StormAttributesBuilt) {
  TSevereProductLinks links;
  links.ReadSetting = [](const TLayerSettings& Settings, std::string_view Name) {
    return GetLayerSetting(Settings, Name);
  };
  links.CellStyle = {DrawPrimitivesState.RadarSiteTexture, SevereWeatherState.TornadoTexture};
  links.ConeLabelFont = MapState.SmallFont12;
  links.OutlookLabelFont = MapState.BoldFont17;
  links.DiscussionLabelFont = MapState.SemiBoldFont16;
  links.LsrLabelFont = MapState.SemiBoldFont12;
  links.PlainMarkerSprite = DrawPrimitivesState.RadarSiteTexture;
  links.LsrSprite = [](const std::string& Icon) {
    // A find, not the index operator, which would add an entry of 0 for an unknown icon instead of
    // giving -1.
    const auto found = SevereWeatherState.LsrIconTextures.find(Icon);
    return found == SevereWeatherState.LsrIconTextures.end() ? -1 : found->second;
  };
  links.StormAttributesBuilt = std::move(StormAttributesBuilt);
  if (const TColorPalette* palette = ConePaletteOf())
    SetStormConePalette(*palette);
  return links;
}

int StormReportAtPoint(const TPoint& Cursor) {
  const TWeatherProductCategoryItem* item = CatalogueItem(SevereCategory, StormReportsItem);
  if (!item || !item->Layer || !item->Layer->Visible || SevereProductsState.StormReports.empty())
    return -1;
  // The marks keep the order of StormReports, so that an index into them is also valid for that
  // list.
  std::vector<TStormReportMark> marks;
  for (const TStormReport& report : SevereProductsState.StormReports)
    marks.push_back({report.Kind, report.Longitude, report.Latitude});
  const TStormReportSettings settings = StormReportSettingsOf(*item);
  return StormReportAt(
      marks, {settings.Size, settings.ShowHail, settings.ShowWind, settings.ShowTornado}, Cursor);
}

int StormCellAtPoint(const TPoint& Cursor) {
  const TWeatherProductCategoryItem* item = CatalogueItem(SevereCategory, StormAttributesItem);
  if (!item || !item->Layer)
    return -1;
  // One point for each cell in the same order, so the index found names the same cell in
  // StormAttributes.
  std::vector<TMapPoint> cells;
  for (const TStormAttribute& cell : StormCellsState.StormAttributes)
    cells.push_back(cell.MapPosition);
  return StormCellAt(cells, Cursor);
}

void ToggleStormCellPin(int Cell) {
  if (Cell >= 0 && std::size_t(Cell) < StormCellsState.StormAttributes.size())
    StormCellsState.StormAttributes[std::size_t(Cell)].ConeShown =
        !StormCellsState.StormAttributes[std::size_t(Cell)].ConeShown;
}

// With cell 2 pinned, HoverStormCell(0) marks cell 0, leaves cell 2 as it is and clears the
// others; -1 clears all cells that are not pinned.
void HoverStormCell(int Cell) {
  // A pinned cell keeps its hover look when the pointer leaves it.
  for (std::size_t i = 0; i < StormCellsState.StormAttributes.size(); ++i) {
    TStormAttribute& cell = StormCellsState.StormAttributes[i];
    if (int(i) == Cell)
      cell.Hovered = true;
    else if (!cell.ConeShown)
      cell.Hovered = false;
  }
}

}  // namespace sq
