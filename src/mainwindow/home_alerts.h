#pragma once
// The home location's alerts: the forecast zone's alert feed and the alert documents it names,
// fetched after each radar status page, and the list "Active Weather Alerts for Home Location",
// whose click shows an alert's description.

#include <QGroupBox>

#include <optional>
#include <string>
#include <vector>

class QListWidget;

namespace sq {

struct THomeAlertsState {
  bool FloodOverlayShown = false;  // the hidden flood overlay has been shown in this run
};
extern THomeAlertsState HomeAlertsState;
// Back to the state of a fresh start.
void ResetHomeAlertsState();

// The alerts of forecast zone zoneCode ("MA015"), "event|description" each, fetched inline on the
// calling thread. Alert documents are fetched only over http(s) from the alert service's host.
// Nothing when the zone's feed could not be fetched, so that the list keeps what it showed.
std::optional<std::vector<std::string>> FetchHomeAlerts(const std::string& ZoneCode);

class THomeAlertList : public QGroupBox {
public:
  explicit THomeAlertList(QWidget* Parent);

  QListWidget* ListBox1 = nullptr;

  // "(Recieving alerts...)" while the feed is fetched.
  void ShowReceiving();
  // The event of each of HomeAlerts, or "(No active alerts)".
  void ShowAlerts();
  // The selected alert's description in a message box; with a hidden term in the find box of
  // the same window, a flood alert shows the flood overlay instead, once per run.
  void ListBox1Click();
};

}  // namespace sq
