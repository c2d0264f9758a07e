#pragma once
// The main window's local weather window: created on first use and kept for the rest of the run.

#include <string>

#include "foundations/coordinates.h"

class QWidget;

namespace sq {

// Shows the window (made on first use, owned by Owner) for the built-in station Id.
void OpenLocalWeatherStation(QWidget* Owner, const std::string& Id);
// The same in a new window: the open one, if any, is freed first.
void OpenLocalWeatherStationInNewWindow(QWidget* Owner, const std::string& Id);
// Shows the window (made on first use) for a geographic point (X longitude, Y latitude).
void OpenLocalWeatherPoint(QWidget* Owner, const TMapPoint& Geo);
// The same for the point where the map menu (or the tropical map menu) was opened.
void OpenLocalWeatherAtMenuPoint(QWidget* Owner);
// True while one of the window's two entry boxes has the keyboard focus.
bool LocalWeatherEntryFocused();
// Closes the window when it exists (the main window is closing).
void CloseLocalWeather();

}  // namespace sq
