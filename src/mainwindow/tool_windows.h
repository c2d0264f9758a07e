#pragma once
// The side windows the main window opens from its menu, its head bar and the layer selector:
// the ruler, the layer settings editor, the palette editor, the settings dialog, the user
// shapefile list and the GPS readout. Each is created on first use under the main window and
// kept for the run.

class QMenuBar;

namespace sq {

class TFrmMap;
struct TPoint;

// The menu items of the side windows, added to the menus of those titles (made when missing).
void AddToolWindowMenus(TFrmMap& Window, QMenuBar& Bar);

// "Settings": the settings dialog; ShowCompressionSettings opens it at its video page.
void ShowSettingsWindow(TFrmMap& Window);
void ShowCompressionSettings(TFrmMap& Window);

// "Measure": the ruler window.
void ShowRulerWindow(TFrmMap& Window);

// Shows the GPS readout; a hidden one first goes with its top left corner to the GPS mark at
// panel pixel At, turned to the mark's other side where it would leave the panel.
void ShowGpsReadout(TFrmMap& Window, const TPoint& At);

// The layer settings editor on catalogue item (Category, Item); nothing for other rows.
void EditLayerSettings(TFrmMap& Window, int Category, int Item);

}  // namespace sq
