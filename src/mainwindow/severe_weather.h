#pragma once
// The main window's side of the severe weather products (category 3): what their builders take
// from it (settings reader, fonts, icon sprites), the pointer's hit tests on storm reports and
// storm cells, pins and hover of cells, and the storm report popup's texts.

#include <functional>
#include <map>
#include <string>

#include "foundations/coordinates.h"
#include "products/severe_products.h"

namespace sq {

struct TSevereWeatherState {
  // Sprite handles of the storm and local storm report icons, loaded with the map icons (-1 when a
  // file did not load).
  int TornadoTexture = -1;
  std::map<std::string, int> LsrIconTextures;  // by file base name ("Hail", "FireIcon")

  // The storm attribute list shows the present StormAttributes (cleared by each new build).
  bool StormAttributeListCurrent = false;
};
extern TSevereWeatherState SevereWeatherState;
// Back to the state of a fresh start.
void ResetSevereWeatherState();

// The links of the main window; StormAttributesBuilt runs after each storm attribute build.
TSevereProductLinks MainWindowSevereProductLinks(std::function<void()> StormAttributesBuilt);

// The storm report whose marker holds the panel point Cursor; -1 when none.
int StormReportAtPoint(const TPoint& Cursor);
// The storm cell within 5 pixels of Cursor, found also while the storm attributes layer is
// hidden; -1 when none or when the storm attributes have no layer.
int StormCellAtPoint(const TPoint& Cursor);
// Inverts a cell's pin (its cone is shown); nothing for an index outside the list.
void ToggleStormCellPin(int Cell);
// Sets the hover flag of that cell (-1: none) and clears it on every other cell.
void HoverStormCell(int Cell);

}  // namespace sq
