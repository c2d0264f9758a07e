/*
 * Gives the main window one local weather window, made on first use and then reused to show a
 * station, a point or the spot where the map menu was opened.
 */
#include "mainwindow/local_weather_window.h"

#include "mainwindow/map_clicks.h"
#include "mainwindow/localweather.h"

namespace sq {

namespace {

TFrmLocal& LocalWeatherWindow(QWidget* Owner) {
  // FrmLocal is a QPointer, so a window freed along with its owner reads as null and is made anew.
  if (!FrmLocal)
    FrmLocal = new TFrmLocal(Owner);
  return *FrmLocal;
}

}  // namespace

void OpenLocalWeatherStation(QWidget* Owner, const std::string& Id) {
  TFrmLocal& window = LocalWeatherWindow(Owner);
  // Shown before loading, because LoadStation does nothing for an unknown Id.
  window.show();
  window.LoadStation(Id);
}

void OpenLocalWeatherStationInNewWindow(QWidget* Owner, const std::string& Id) {
  delete FrmLocal;  // its destructor cancels its downloads and forgets it
  OpenLocalWeatherStation(Owner, Id);
}

void OpenLocalWeatherPoint(QWidget* Owner, const TMapPoint& Geo) {
  LocalWeatherWindow(Owner).LoadLocation(Geo);
}

void OpenLocalWeatherAtMenuPoint(QWidget* Owner) {
  OpenLocalWeatherPoint(Owner, MapPointToGeo(ScreenToMap(MapClicksState.MapMenuPoint.X,
                                                         MapClicksState.MapMenuPoint.Y, 0, false),
                                             true));
}

bool LocalWeatherEntryFocused() { return FrmLocal && FrmLocal->EntryBoxFocused(); }

void CloseLocalWeather() {
  if (FrmLocal)
    FrmLocal->close();
}

}  // namespace sq
