/*
 * Looks up a typed place through a geocoding web service and moves the map to the first result.
 * The answer travels through a file in the cache folder: the search deletes the old one, downloads
 * the new one, parses it and then either jumps or flies to the position. The box itself only
 * starts searches and keeps FindBoxState.HasFocus up to date through an event filter on its edit.
 */
#include "mainwindow/find_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/camera_flights.h"
#include "engine/frame.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/view_navigation.h"
#include "foundations/globals.h"
#include "foundations/numbers.h"
#include "foundations/record_files.h"
#include "foundations/text_fields.h"
#include "mainwindow/map.h"
#include "mainwindow/map_interaction.h"
#include "net/services.h"
#include "products/download.h"

namespace sq {

TFindBoxState FindBoxState;

void ResetFindBoxState() { FindBoxState = {}; }

namespace {

// In map units per pixel: at 0.03, a view 1000 pixels wide spans 30 map units.
constexpr double FoundPlaceScale = 0.03;
constexpr int FoundPlaceFlightMs = 1000;
// The position sits in fields 6 and 7, so a usable line has at least eight.
constexpr std::size_t GeocodeFieldCount = 8;

std::string AnswerFile() { return MapState.CacheFolder + "response.geocode"; }

}  // namespace

std::string GeocodingRequestUrl(const std::string& Text, const std::string& AccountKey) {
  // Encoding keeps typed characters from being read as URL syntax: "A & B" is sent as
  // "A%20%26%20B", so its "&" starts no new parameter.
  const QByteArray location = QUrl::toPercentEncoding(QString::fromUtf8(Text.c_str()));
  return ServiceBase("geocoding") + "/geocoding/v1/address?key=" + AccountKey +
         "&outFormat=csv&location=" + location.toStdString();
}

std::string GeocodingAccountKey() {
  const char* key = std::getenv("STORMQUILL_GEOCODING_KEY");
  return key ? key : "";
}

std::optional<TGeocodeResult> ParseGeocodeAnswer(std::string_view Text) {
  const std::vector<std::string> lines = TextLines(Text);
  if (lines.size() < 2)
    return std::nullopt;
  // The first line is skipped. A second line of "a","b","c","d","e","f","39.7","-105.0" gives
  // Latitude 39.7, Longitude -105.0 and the title a - b - c - d.
  std::string line = lines[1];
  std::erase(line, '"');
  const TExplodeArray fields = Explode(",", line);
  TGeocodeResult result;
  if (fields.size() < GeocodeFieldCount || !TryStrToFloat(fields[6], result.Latitude) ||
      !TryStrToFloat(fields[7], result.Longitude))
    return std::nullopt;
  result.Title = fields[0] + " - " + fields[1] + " - " + fields[2] + " - " + fields[3];
  return result;
}

// Result is written only on success; on false it keeps what the caller had in it.
bool ReadGeocodeAnswer(const std::string& FileName, TGeocodeResult& Result) {
  std::optional<TGeocodeResult> found;
  try {
    if (const std::optional<std::string> text = ReadWholeFile(FileName))
      found = ParseGeocodeAnswer(*text);
  } catch (const EInOutError&) {
    return false;  // an unreadable answer is no answer
  }
  if (!found)
    return false;
  Result = std::move(*found);
  return true;
}
void SearchPlace(const std::string& Text) {
  TMapInteractionHost& host = InteractionHost();
  std::error_code error;
  // The old answer goes first, so that a failed download ends in "Not Found" and not at the
  // previous place. With the error code, a file that is not there raises no exception.
  std::filesystem::remove(AnswerFile(), error);
  DownloadFile(GeocodingRequestUrl(Text, GeocodingAccountKey()), AnswerFile(), false, -1, -1, false,
               nullptr, false);
  TGeocodeResult found;
  if (!ReadGeocodeAnswer(AnswerFile(), found)) {
    host.ShowMessage("Not Found");
    return;
  }
  // Longitude is the X coordinate and comes first, the reverse of the answer's field order.
  const TMapPoint place = GeoPointToMap(MakeMapPoint(found.Longitude, found.Latitude, 0), false);
  // In cached frame mode the view jumps at once, and the saved centre is set along with it so that
  // the two agree. The view centre's Y is the negated map Y; the flight below takes the point
  // unnegated.
  if (FrameState.CachedFrameMode) {
    MapView.MapScale = FoundPlaceScale;
    MapView.ViewCenterX = ViewNavigationState.SavedCenterX = place.X;
    MapView.ViewCenterY = ViewNavigationState.SavedCenterY = -place.Y;
    host.DrawFrame(true, true);
  } else {
    QueueCameraFlight(place, FoundPlaceFlightMs, false, FoundPlaceScale);
    host.DrawFrame(true, false);
  }
  ShowTitleOverlay(found.Title, 1);
}

TFindBox::TFindBox(QWidget* Parent) : QGroupBox("Find on Map", Parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  // Only a click puts the caret here: the one-key map commands keep the keyboard otherwise.
  Edit1->setFocusPolicy(Qt::ClickFocus);
  Button7 = new QPushButton("Search", this);
  Button7->setObjectName("Button7");
  layout->addWidget(Edit1, 1);
  layout->addWidget(Button7);
  // Without this filter neither the focus flag nor the Enter key would work.
  Edit1->installEventFilter(this);
  connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
}

bool TFindBox::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Edit1) {
    if (Event->type() == QEvent::FocusIn)
      FindBoxState.HasFocus = true;
    else if (Event->type() == QEvent::FocusOut)
      FindBoxState.HasFocus = false;
    else if (Event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(Event)->key();
      // Qt reports the main Return key and the keypad's Enter as different keys. The event is
      // still passed on afterwards, so the edit handles it as usual.
      if (key == Qt::Key_Return || key == Qt::Key_Enter)
        Button7Click();
    }
  }
  return QGroupBox::eventFilter(Watched, Event);
}

void TFindBox::Button7Click() { SearchPlace(Edit1->text().toUtf8().toStdString()); }

}  // namespace sq
