#pragma once
// The buoy explorer: the recent data of one marine station of the built-in buoy table, one group
// per data kind (standard meteorological, continuous winds, spectral waves, ocean currents,
// oceanographic, solar radiation, tsunameter) with a slider through the records, newest first,
// colour strips of the wave and solar records, and the station photo. Opening a station starts
// the downloads of the kinds the service lists for it; each finished file is reported through
// FileDownloaded. Every window keeps its own records and flags, so an earlier window that is
// closed, or still filling its list, never touches the newer one.

#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundations/colors.h"
#include "products/buoy_records.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTreeWidget;

namespace sq {

struct TBuoyExplorerLinks {
  std::string CacheFolder;  // ending in "/"
  // The built-in palette of that name; nullptr when there is none.
  std::function<const TColorPalette*(const std::string& Name)> Palette;
};

class TFrmMapBuoy : public QWidget {
public:
  TFrmMapBuoy(TBuoyExplorerLinks Links, QWidget* Owner);
  ~TFrmMapBuoy() override;

  // Resets the window for station StationIndex of Buoys, marks the kinds the service lists,
  // starts their downloads and shows the window.
  void OpenStation(int StationIndex);
  // A buoy file of kind 1..9 has arrived (1 meteorological, 2 continuous winds, 3 spectral
  // waves, 4 raw spectral file, 5 currents, 6 oceanographic, 7 solar, 8 tsunameter, 9 photo).
  void FileDownloaded(int Kind);

  // The station's state.
  int BuoyStationIndex = -1;
  std::vector<TSMDStruct> SMDRecords;
  std::vector<TCWINDStruct> CWINDRecords;
  std::vector<TSWDStruct> SWDRecords;
  std::vector<TADCPStruct> ADCPRecords;
  std::vector<TOceanStruct> OceanRecords;
  std::vector<TDARTStruct> DARTRecords;
  std::vector<TSRADStruct> SRADRecords;
  std::array<bool, 9> BuoyFileAvailable{};  // by TBuoyFileKind
  bool BuoyDownloadsStarted = false;
  bool BuoyListStop = false;
  std::array<int, 9> BuoyDownloadSlots{};

  QLabel* MainLbl = nullptr;
  std::array<QLabel*, 8> KindTitles{};   // Label1 ... Label8
  std::array<QGroupBox*, 7> Groups{};    // GroupBox1 ... GroupBox7
  std::array<QLabel*, 7> GroupValues{};  // the value lines of each group
  std::array<QLabel*, 7> GroupTimes{};   // "Observations: ..." of each group (none for group 2)
  QSlider* TrackBar1 = nullptr;          // meteorological record
  QSlider* TrackBar2 = nullptr;          // spectral record
  QSlider* TrackBar3 = nullptr;          // current depth level
  QSlider* TrackBar4 = nullptr;          // current record
  QSlider* TrackBar5 = nullptr;          // tsunameter record
  QSlider* TrackBar6 = nullptr;          // solar record
  QSlider* TrackBar7 = nullptr;          // oceanographic record
  QTreeWidget* ListView1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  std::array<QLabel*, 3> WaveStrips{};    // "WVHT:", "SwH:", "AWP:"
  QLabel* Image4 = nullptr;               // the solar strip
  QLabel* Image5 = nullptr;               // the station photo
  QLabel* Image6 = nullptr;               // marker over the wave strips
  QLabel* Image7 = nullptr;               // marker over the solar strip
  QPushButton* Button1 = nullptr;         // "View Raw Spectral Wave Data"
  std::array<QComboBox*, 4> UnitBoxes{};  // speed, temperature, pressure, distance

  // A value in the window's units ("N/A" for "MM" and empty values, "Variable" for "VRB").
  std::string Value(const std::string& Text, int Kind) const;
  // Whether the photo fills the window.
  bool PhotoEnlarged() const { return photoEnlarged_; }
  void TogglePhoto();

protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  std::string StationFile(TBuoyFileKind Kind) const;
  std::string StationId() const;
  void StartDownloads();
  void StopDownloads();
  void ShowAvailability();
  void ShowPlaceholderPhoto();
  void ShowPhoto();
  void RedrawAll();
  void RedrawMeteorological();
  void RedrawSpectral();
  void RedrawCurrents();
  void RedrawOceanographic();
  void RedrawSolar();
  void RedrawTsunameter();
  void FillWindsList();
  void DrawStrip(QLabel* Strip, const std::vector<double>& Values, const std::string& PaletteName);
  void PlaceMarker(QLabel* Marker, QLabel* Strip, const QSlider* Slider);

  TBuoyExplorerLinks links_;
  int titlePixelSize_ = 12;  // of the eight data-kind titles
  bool photoEnlarged_ = false;
};

}  // namespace sq
