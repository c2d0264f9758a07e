#pragma once
// The local weather window: for a point of the map, an ICAO identifier or a searched town, the
// nearest observing station with its latest observation, its last 48 hours behind a slider, the
// point forecast page (United States points) and, on a second page, the hourly forecast graph.
//
// Each load has a generation number; the three downloads of a load hand their files to the
// window only while that load is the newest, and the downloads of an earlier load are cancelled,
// so two quick loads show only the second point's data.

#include <QTextBrowser>
#include <QWidget>
#include <QPointer>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundations/coordinates.h"
#include "products/download.h"
#include "products/local_weather.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QTabWidget;

namespace sq {

// The forecast browser: HTML without scripts that loads only local files: the program's own data
// and the forecast pictures fetched into the cache (images within a size limit).
class TForecastBrowser final : public QTextBrowser {
public:
  explicit TForecastBrowser(QWidget* Owner);
  QVariant loadResource(int Type, const QUrl& Name) override;
};

// The unit mode of the three unit buttons.
enum class TLocalUnits { Fahrenheit, Celsius, Both };

class TFrmLocal final : public QWidget {
public:
  explicit TFrmLocal(QWidget* Owner = nullptr);
  ~TFrmLocal() override;

  // Shows the window and loads everything for the geographic point (X longitude, Y latitude).
  void LoadLocation(const TMapPoint& Point);
  // LoadLocation for the built-in station of that identifier (trimmed, any case); an unknown
  // identifier does nothing.
  void LoadStation(const std::string& Id);

  void BeginLoad(const std::string& Text);
  void EndLoad();
  void ShowForecastHtml(const std::string& Html);
  void ShowForecastPage(const std::string& Page);
  void ShowCurrentObservation();
  void RenderHistoryItem(int Index);
  void HistoryBarChange();
  void SetUnits(TLocalUnits Units);
  // "Search": the town of the place box, through the geocoding service.
  void SearchTown();
  // "Get Hourly Forecast", the step buttons and the pointer over the graph.
  void GetHourlyForecastClick();
  void StepGraph(int Entries);
  void GraphMouseMove(int X);
  // Writes the graph in the format its file name's extension names; false (after a message)
  // when it cannot.
  bool ExportGraph(const std::string& FileName);
  // True while one of the two entry boxes has the keyboard focus.
  bool EntryBoxFocused() const;

  // The state of the point shown.
  TMapPoint Position;
  std::string StationId;
  TCurrentObservation CurrentObservation;
  std::string LocationName, LatitudeText, LongitudeText, HistoryPageUrl;
  std::vector<THistoryObservation> ObservationHistory;
  std::vector<TGraphData> GraphAreas;
  bool LocalWindowClosing = false;

  QLabel* Label1 = nullptr;
  QComboBox* LocationText = nullptr;
  QPushButton* searchtowns = nullptr;
  QLineEdit* ICAOIdText = nullptr;
  QPushButton* ICAOLookup = nullptr;
  QPushButton* Button1 = nullptr;  // "F°"
  QPushButton* Button2 = nullptr;  // "C°"
  QPushButton* Button3 = nullptr;  // "Both"
  QLabel* ICAOID = nullptr;
  QLabel* Update = nullptr;
  QLabel* LatLon = nullptr;
  QLabel* StatusTxt = nullptr;
  QTabWidget* Content = nullptr;
  QSlider* HistoryBar = nullptr;
  QLabel* TimeLabel = nullptr;
  QLabel* WIcon = nullptr;
  QLabel* WTemp = nullptr;
  QLabel* WConditions = nullptr;
  QLabel* WDewpoint = nullptr;
  QLabel* WHumidity = nullptr;
  QLabel* WVisibility = nullptr;
  QLabel* WApparentTemp = nullptr;
  QLabel* WPressure = nullptr;
  QLabel* WWindDir = nullptr;
  QLabel* WWindGust = nullptr;
  QLabel* WWind = nullptr;
  TForecastBrowser* NineDayForecast = nullptr;
  std::array<QCheckBox*, GraphSeriesCount> SeriesBoxes{};  // in query order
  QComboBox* StartList = nullptr;
  QPushButton* GetHourlyForecast = nullptr;
  QPushButton* GraphBack = nullptr;
  QPushButton* GraphForward = nullptr;
  QPushButton* ExpGraph = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QLabel* Graph = nullptr;
  QLabel* GraphConditions = nullptr;

protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QWidget* MakeObservationPage();
  QWidget* MakeGraphPage();
  void StartDownloads();
  void CancelDownloads();
  // Starts an asynchronous download of a fresh File whose end, arrived or failed, runs Arrived
  // on the main thread, for this load only.
  int StartLoadDownload(const std::string& Url, const std::string& File,
                        void (TFrmLocal::*Arrived)());
  int StartLoadDownload(TFileDownloadRequest Request, void (TFrmLocal::*Arrived)());
  void ForecastArrived();
  // The shown forecast's pictures that the cache lacks, each fetched on its own; every arrival
  // shows the forecast again, with the pictures there by then.
  void FetchForecastPictures(const std::vector<TForecastPicture>& Pictures);
  void ForecastPictureArrived();
  void ObservationArrived();
  void HistoryArrived();
  // Tells the user that a download of this load failed: once per load, however many fail.
  void ShowLoadFailure(const std::string& Text);
  void ParseHistory();
  void RememberPlace();
  // The graph page, its image and its hover areas for the chosen series and start hour.
  void RequestGraph();
  void ShowGraph(const QImage& Bitmap);
  void SetStepButtons();
  void ExportGraphClick();

  TLocalUnits units_ = TLocalUnits::Both;
  std::uint64_t generation_ = 0;
  bool loadFailureShown_ = false;
  std::vector<int> downloads_;
  std::string forecastHtml_;  // the page the forecast browser shows
  QImage graphBitmap_;
};

// The window of the running program (created on first use by the main window); null before.
extern QPointer<TFrmLocal> FrmLocal;

// The place box's first text, which is never remembered as a place.
inline constexpr const char* PlacePrompt = "Enter US City or ZIP";

}  // namespace sq
