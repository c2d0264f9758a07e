/*
 * Fetches the alerts of the home zone and shows them in a list whose click opens the description.
 * FetchHomeAlerts returns its result to the caller, while the widget reads MapState.HomeAlerts, so
 * the two meet in that shared list. A row's number is its alert's index there, which is why
 * ShowAlerts must run again after the list has changed.
 */
#include "mainwindow/home_alerts.h"

#include "engine/render.h"
#include "foundations/globals.h"
#include "mainwindow/find_box.h"
#include "mainwindow/map.h"
#include "mainwindow/office_messages.h"
#include "mainwindow/status_polling.h"
#include "net/services.h"
#include "panels/map_controls.h"
#include "products/download.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace sq {

THomeAlertsState HomeAlertsState;

void ResetHomeAlertsState() { HomeAlertsState = {}; }

namespace {

constexpr char FloodTerm[] = "Vok.p71x.8";

}  // namespace

std::optional<std::vector<std::string>> FetchHomeAlerts(const std::string& ZoneCode) {
  const std::optional<std::string> feed =
      FetchInline(ServiceUrl("alerts", "/alerts-beta/wwaatmget.php?x=" + ZoneAlertCode(ZoneCode)),
                  "HomeAdvisories");
  if (!feed)
    return std::nullopt;
  return HomeAlertEntries(*feed, [](const std::string& Url, int Number) {
    // The feed names the documents; only the alert service's own host is asked for them.
    if (!IsServiceHostUrl("alerts", Url))
      return std::string();
    // The number keeps the documents' cache files apart. Each file is removed once its text is
    // held, and a document that could not be fetched counts as empty text.
    const std::string file = "HomeAdv" + std::to_string(Number);
    const std::string text = FetchInline(Url, file).value_or("");
    std::error_code error;
    std::filesystem::remove(MapState.CacheFolder + file, error);
    return text;
  });
}

THomeAlertList::THomeAlertList(QWidget* Parent)
    : QGroupBox("Active Weather Alerts for Home Location", Parent) {
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setFixedHeight(48);
  (new QVBoxLayout(this))->addWidget(ListBox1);
  connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
}

void THomeAlertList::ShowReceiving() {
  ListBox1->clear();
  ListBox1->addItem("(Recieving alerts...)");
}

void THomeAlertList::ShowAlerts() {
  ListBox1->clear();
  // An entry "FLOOD WARNING|text" is listed as "FLOOD WARNING"; one without a bar is listed whole.
  for (const std::string& alert : MapState.HomeAlerts)
    ListBox1->addItem(WidgetText(alert.substr(0, alert.find('|'))));
  if (MapState.HomeAlerts.empty())
    ListBox1->addItem("(No active alerts)");
}

void THomeAlertList::ListBox1Click() {
  const int row = ListBox1->currentRow();
  // Also covers the line "(No active alerts)": it sits at row 0 while HomeAlerts is empty, so
  // clicking it does nothing.
  if (row < 0 || std::size_t(row) >= MapState.HomeAlerts.size())
    return;
  const std::string& alert = MapState.HomeAlerts[std::size_t(row)];
  const auto* findBox = window()->findChild<TFindBox*>();
  if (alert.find("FLOOD") != std::string::npos && findBox &&
      TextFromWidget(findBox->Edit1->text()) == FloodTerm && !HomeAlertsState.FloodOverlayShown) {
    HomeAlertsState.FloodOverlayShown = true;
    ShowTitleOverlay("The Flood", 1);
    return;
  }
  // An alert without a bar has no description and is shown as empty text.
  const auto bar = alert.find('|');
  ShowRemoteText(window(), bar == std::string::npos ? std::string() : alert.substr(bar + 1));
}

}  // namespace sq
