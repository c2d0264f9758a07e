/*
 * Fetches texts from forecast services when a map menu asks for them and shows them as plain text.
 * Both kinds of request go through FetchInline, which downloads to a cache file and reads it back,
 * so an empty optional means a failed download and is told apart from an empty answer. The station
 * menu carries its station as an index in Tag, which its click handlers turn into an id before
 * they act.
 */
#include "mainwindow/office_messages.h"

#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "mainwindow/map.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/status_polling.h"
#include "net/services.h"
#include "panels/map_controls.h"
#include "products/download.h"

#include <QMessageBox>

#include <filesystem>

namespace sq {

namespace {

constexpr char NoRadarMessage[] = "None issued by this office recently.";
constexpr char RadarMessageFailed[] =
    "The radar status message could not be downloaded from the weather office.";

}  // namespace

std::optional<std::string> FetchInline(const std::string& Url, const std::string& File) {
  const std::string path = MapState.CacheFolder + File;
  DownloadFile(Url, path, false, -1, -1, true, nullptr, true);
  std::error_code error;
  // Whether the file exists is the test of success; the error_code overload keeps a file system
  // error from throwing.
  if (!std::filesystem::exists(path, error))
    return std::nullopt;
  return ReadTextFile(path);
}

void ShowRemoteText(QWidget* Owner, const std::string& Text) {
  QString shown = WidgetText(Text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  auto* box =
      new QMessageBox(QMessageBox::Information, "Stormquill", shown, QMessageBox::Ok, Owner);
  // Qt's default format guesses whether a text is rich text, so remote text that looks like markup
  // would be rendered instead of shown as it is.
  box->setTextFormat(Qt::PlainText);
  // open() returns at once, so the box has to outlive this function and deletes itself when
  // closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void ShowRadarStatusMessage(QWidget* Owner, int Site) {
  if (Site < 0 || std::size_t(Site) >= MapDataState.RadarSites.size())
    return;
  const std::string& id = MapDataState.RadarSites[std::size_t(Site)].SiteId;
  // The request takes the last three characters of the site id: "KTLX" gives "TLX", and an id of
  // three characters or fewer is used whole.
  const std::string office = id.substr(id.size() > 3 ? id.size() - 3 : 0);
  const std::optional<std::string> page =
      FetchInline(ServiceUrl("forecast", "/product.php?site=NWS&issuedby=" + office +
                                             "&product=FTM&format=TXT&version=1&glossary=0"),
                  "temp.RSM");
  if (!page) {
    ShowRemoteText(Owner, RadarMessageFailed);
    return;
  }
  const std::string message = RadarOfficeMessageText(*page);
  // The page arrived but holds no message text, which is a different answer from the failed
  // download above.
  ShowRemoteText(Owner, message.empty() ? NoRadarMessage : message);
}

void ShowGuidanceBulletin(const std::string& Id, bool LongRange) {
  const std::string script = LongRange ? "getmex.pl" : "getmav.pl";
  const std::optional<std::string> page =
      FetchInline(ServiceUrl("mos", "/cgi-bin/mos/" + script + "?sta=" + Id), "mos.txt");
  // An empty bulletin window would pass a failed download off as an empty bulletin.
  if (!page) {
    ShowMessage("The GFS MOS bulletin for " + Id + " could not be downloaded.");
    return;
  }
  ShowTextWindow(
      *page, (LongRange ? "GFS MEX MOS Bulletin for " : "GFS MAV MOS Bulletin for ") + Id, true);
}

TStationMenu::TStationMenu(QWidget* Parent) : QMenu(Parent) {
  setObjectName("StationMenu");
  const auto add = [this](const char* Caption, const char* Name, void (TStationMenu::*Click)()) {
    QAction* item = addAction(Caption);
    item->setObjectName(Name);
    connect(item, &QAction::triggered, this, Click);
  };
  add("Load Station Data", "LoadStationData1", &TStationMenu::LoadStationData1Click);
  add("View GFS Short-range MOS Message", "ViewGFSMOSMessage1",
      &TStationMenu::ViewGFSMOSMessage1Click);
  add("View GFS Long-range MOS Message", "ViewGFSLongrangeMOSMessage1",
      &TStationMenu::ViewGFSLongrangeMOSMessage1Click);
}

void TStationMenu::PopupFor(int Station, const QPoint& At) {
  // Set before exec, because the click handlers run while exec waits and read the station from
  // Tag.
  Tag = Station;
  exec(At);
}

std::string TStationMenu::StationId() const {
  // An index outside the station table, such as the initial -1, gives an empty id, and the three
  // click handlers then do nothing.
  if (Tag < 0 || std::size_t(Tag) >= OriginalWeatherStations.size())
    return {};
  return std::string(OriginalWeatherStations[std::size_t(Tag)].Id);
}

void TStationMenu::LoadStationData1Click() {
  if (const std::string id = StationId(); !id.empty())
    InteractionHost().OpenLocalStationInNewWindow(id);
}

void TStationMenu::ViewGFSMOSMessage1Click() {
  if (const std::string id = StationId(); !id.empty())
    ShowGuidanceBulletin(id, false);
}

void TStationMenu::ViewGFSLongrangeMOSMessage1Click() {
  if (const std::string id = StationId(); !id.empty())
    ShowGuidanceBulletin(id, true);
}

}  // namespace sq
