#pragma once
// The GPS readout: reads NMEA sentences from a receiver on a serial port, shows the position,
// altitude, satellites, speed, heading, declination and fix time in a small floating window,
// marks the position on the map, keeps the track (drawn on the map) and exports it as an ESRI
// shapefile. Created hidden at start-up; the reader runs whether or not the window is shown.

#include "panels/gps_reader.h"

#include <QWidget>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QSerialPort;
class QTimer;
class QSpinBox;

namespace sq {

class TMapShapeLayer;

// The baud rate of list index BaudIndex (1 = 110 ... 15 = 256000); 0 outside the list.
int GpsBaudRate(int BaudIndex);

// Writes the track (map positions) as one arc of geographic points (X longitude, Y latitude)
// with a table of one record whose integer field "#" is the number of points − 1. Gives an
// error text, empty on success.
std::string ExportGpsTrack(const std::vector<TMapPoint>& Track, const std::string& FileName);

class TFrmGPS : public QWidget {
  Q_OBJECT
public:
  // DrawFrame draws a map frame; MenuCaption shows "Start" or "Stop" on the main menu's item;
  // CenterMap moves the view centre to a map position.
  TFrmGPS(QWidget* Owner, std::function<void()> DrawFrame,
          std::function<void(const QString&)> MenuCaption,
          std::function<void(const TMapPoint&)> CenterMap);
  ~TFrmGPS() override;

  bool IsGPSRunning() const { return running_; }
  // Opens Port at the rate of BaudIndex; with no port or a negative index the configuration
  // dialog asks for them instead.
  void StartGPS(const std::string& Port, int BaudIndex);
  void StopGPS();
  // Feeds received bytes to the reader (the serial port's receive event).
  void Receive(const std::string& Bytes);
  // The right-click reset: unknown speed and heading; the last fix stays.
  void ResetReadout();
  void ClearTrack();
  void ExportTrack();
  // Refreshes the texts and, while running, the map mark.
  void RefreshReadout();

  TGpsReader Reader;
  QLabel* PositionText = nullptr;
  QLabel* AltitudeText = nullptr;
  QLabel* SatellitesText = nullptr;
  QLabel* SpeedText = nullptr;
  QLabel* HeadingText = nullptr;
  QLabel* DeclinationText = nullptr;
  QLabel* FixTimeText = nullptr;
  QCheckBox* CenterCheck = nullptr;
  QCheckBox* CheckBox2 = nullptr;  // "Show track"
  QCheckBox* OnlyKeepCheck = nullptr;
  QSpinBox* SamplesSpin = nullptr;
  // Chooses the export file (a save dialog by default).
  std::function<std::string()> ExportFileName;
  // Runs while the reader waits for its first line: a port with no receiver behind it is
  // reported when it ends (single shot, 15 s).
  QTimer* NoDataTimer = nullptr;

protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

private:
  void PositionAccepted();
  // After every line read: the view follows the position when asked, and the readout refreshes.
  void LineRead();
  void UpdateMark();

  std::function<void()> drawFrame_;
  std::function<void(const QString&)> menuCaption_;
  std::function<void(const TMapPoint&)> centerMap_;
  std::shared_ptr<TMapShapeLayer> markLayer_;
  QSerialPort* port_ = nullptr;
  bool running_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
};

extern QPointer<TFrmGPS> FrmGPS;

}  // namespace sq
