#pragma once
// Texts the user asks the forecast offices for from a map menu: a radar site's status message
// (the radar menu's "Radar Status Message") and a station's GFS guidance bulletins (the station
// menu). Each is fetched inline, as the click asks for it, and shown as plain text.

#include <QMenu>

#include <optional>
#include <string>

class QWidget;

namespace sq {

// Fetches url inline into CacheFolder + file, removed first so that a failed fetch leaves no
// earlier answer behind; nothing when the fetch failed.
std::optional<std::string> FetchInline(const std::string& Url, const std::string& File);

// A message box over owner with text that came from a remote service: never read as markup.
void ShowRemoteText(QWidget* Owner, const std::string& Text);

// The status message of the radar office of site Site (an index of RadarSites), or "None issued
// by this office recently." when it has none or the page could not be fetched.
void ShowRadarStatusMessage(QWidget* Owner, int Site);

// The short-range (MAV) or long-range (MEX) GFS guidance bulletin of station id, in the text
// window.
void ShowGuidanceBulletin(const std::string& Id, bool LongRange);

// The station menu: its Tag is the index in OriginalWeatherStations of the station it was opened
// on; "Load Station Data" opens a new local weather window for that station through the map's
// interaction host.
class TStationMenu : public QMenu {
public:
  explicit TStationMenu(QWidget* Parent);

  int Tag = -1;
  // Opens the menu for station Station at the global position At and waits for the choice, so
  // that the map menu the same right click opens comes after it.
  void PopupFor(int Station, const QPoint& At);

  void LoadStationData1Click();
  void ViewGFSMOSMessage1Click();
  void ViewGFSLongrangeMOSMessage1Click();

private:
  std::string StationId() const;
};

}  // namespace sq
