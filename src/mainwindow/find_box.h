#pragma once
// The find box of the head bar ("Find on Map"): the typed place goes to a geocoding web service
// and the map flies to the first place it returns, whose name shows as a fading title. While the
// box has the focus the one-key map commands and the hidden key sequences are off.

#include <QGroupBox>

#include <optional>
#include <string>
#include <string_view>

class QLineEdit;
class QPushButton;

namespace sq {

struct TFindBoxState {
  bool HasFocus = false;  // the find box has the keyboard focus
};
extern TFindBoxState FindBoxState;
void ResetFindBoxState();

// The request for a place: the service's path, the account key (already URL-encoded, as the
// service issues it) and the text, percent-encoded.
std::string GeocodingRequestUrl(const std::string& Text, const std::string& AccountKey);
// The account key of the geocoding service: STORMQUILL_GEOCODING_KEY, empty when unset.
std::string GeocodingAccountKey();

struct TGeocodeResult {
  double Latitude = 0, Longitude = 0;
  std::string Title;  // the first four fields joined with " - "
};
// The first result of the service's answer text: its second line, quotes removed, whose
// comma-separated fields 6 and 7 (counting from 0) hold latitude and longitude. Nothing when
// there is no such line or it holds no position.
std::optional<TGeocodeResult> ParseGeocodeAnswer(std::string_view Text);
// The first result of an answer file; false when the file cannot be read or holds no result.
bool ReadGeocodeAnswer(const std::string& FileName, TGeocodeResult& Result);

// Button7Click: searches for Text and moves the map there, or says "Not Found".
void SearchPlace(const std::string& Text);

// The head bar's "Find on Map" group: the edit Edit1 and the button Button7 ("Search"); Enter in
// the edit searches.
class TFindBox final : public QGroupBox {
public:
  explicit TFindBox(QWidget* Parent = nullptr);

  QLineEdit* Edit1 = nullptr;
  QPushButton* Button7 = nullptr;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Button7Click();
};

}  // namespace sq
