/*
 * Runs a GPS receiver on a serial port and shows what it reports in a frameless window and on the
 * map. StartGPS opens the port; its bytes go through Receive to Reader, which calls back
 * PositionAccepted to extend the track and then LineRead to centre the map, refill the labels and
 * move the mark. The track, its visibility and the mark's layer are shared with the map through
 * MapOverlayState, so a change to them shows once drawFrame_ runs. running_ decides whether the
 * mark may be touched and which caption the menu gets.
 */
#include "panels/gps_display.h"

#include "engine/map_overlays.h"
#include "engine/map_types.h"
#include "engine/placefile_draw.h"
#include "foundations/conversions.h"
#include "foundations/globals.h"
#include "foundations/numbers.h"
#include "models/pointer_position.h"
#include "panels/gps_configure.h"
#include "panels/map_controls.h"
#include "panels/window_keys.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSerialPort>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <shapefil.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace sq {

QPointer<TFrmGPS> FrmGPS;

namespace {

// Same rates in the same order as the list in the configuration dialog, which passes on only a
// position.
constexpr std::array<int, 15> BaudRates = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                           19200, 38400, 56000, 57600, 115200, 128000, 256000};
constexpr int SerialBufferBytes = 65536;
constexpr const char* ReceiverSetup = "$PSRF151,01*0F\r\n";
constexpr int MarkLayerZ = 999;
// The "#" field is as wide as the track is long, up to the widest field a dBase table holds.
constexpr int MaxCountFieldWidth = 255;

QLabel* ReadoutLabel(const QString& Text) {
  auto* label = new QLabel(Text);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  label->setStyleSheet("color: white;");
  return label;
}

// Closes either kind of shapelib handle, so every early return of ExportGpsTrack releases the
// files already opened; closing also writes their final headers.
struct TShapefileCloser {
  void operator()(SHPInfo* Handle) const { SHPClose(Handle); }
  void operator()(DBFInfo* Handle) const { DBFClose(Handle); }
};

}  // namespace

// Index 6 gives 4800. Indexes 0 and 16 give 0, which StartGPS handles as a port that did not open.
int GpsBaudRate(int BaudIndex) {
  return BaudIndex >= 1 && BaudIndex <= int(BaudRates.size())
             ? BaudRates[std::size_t(BaudIndex - 1)]
             : 0;
}

std::string ExportGpsTrack(const std::vector<TMapPoint>& Track, const std::string& FileName) {
  if (Track.empty())
    return "the track is empty";
  std::unique_ptr<DBFInfo, TShapefileCloser> table(DBFCreate(FileName.c_str()));
  std::unique_ptr<SHPInfo, TShapefileCloser> shapes(SHPCreate(FileName.c_str(), SHPT_ARC));
  if (!table || !shapes)
    return "cannot create " + FileName;
  const int width = std::min(int(Track.size()), MaxCountFieldWidth);
  if (DBFAddField(table.get(), "#", FTInteger, width, 0) < 0)
    return "cannot write the table of " + FileName;
  std::vector<double> x, y;
  for (const TMapPoint& point : Track) {
    const TMapPoint geo = MapPointToGeo(point, false);
    x.push_back(geo.X);
    y.push_back(geo.Y);
  }
  SHPObject* arc = SHPCreateSimpleObject(SHPT_ARC, int(x.size()), x.data(), y.data(), nullptr);
  if (!arc)
    return "cannot build the track";
  SHPComputeExtents(arc);
  // Shape number -1 appends. The number returned is then used as the table's row, which keeps the
  // shape and its attributes paired.
  const int record = SHPWriteObject(shapes.get(), -1, arc);
  SHPDestroyObject(arc);
  // A track of 5 points stores 4, the number of segments between them; a single point stores 0.
  if (record < 0 || !DBFWriteIntegerAttribute(table.get(), record, 0, int(Track.size()) - 1))
    return "cannot write " + FileName;
  return {};
}

TFrmGPS::TFrmGPS(QWidget* Owner, std::function<void()> DrawFrame,
                 std::function<void(const QString&)> MenuCaption,
                 std::function<void(const TMapPoint&)> CenterMap)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      drawFrame_(std::move(DrawFrame)),
      menuCaption_(std::move(MenuCaption)),
      centerMap_(std::move(CenterMap)),
      markLayer_(std::make_shared<TMapShapeLayer>()) {
  FrmGPS = this;
  setWindowTitle("GPS Display");
  CloseOnEscape(*this);
  setAttribute(Qt::WA_TranslucentBackground);
  resize(282, 232);
  markLayer_->ZIndex = MarkLayerZ;
  markLayer_->Visible = false;
  markLayer_->Fade = 1000;
  markLayer_->Opacity = 1000;
  // The map gets a plain pointer that owns nothing, so the destructor has to take it back before
  // markLayer_ goes.
  MapOverlayState.OverlayLayer = markLayer_.get();

  // Both callbacks capture this; Reader is a member, so it does not outlive the window they use.
  Reader.PositionAccepted = [this] { PositionAccepted(); };
  Reader.LineRead = [this] { LineRead(); };
  NoDataTimer = new QTimer(this);
  NoDataTimer->setSingleShot(true);
  NoDataTimer->setInterval(15000);
  connect(NoDataTimer, &QTimer::timeout, this, [this] {
    if (running_ && port_)
      ShowMessage("No GPS data has arrived on " + port_->portName().toStdString() +
                  ": check that a GPS receiver is connected there and sends at the chosen baud "
                  "rate.");
  });
  PositionText = ReadoutLabel("Position: ");
  AltitudeText = ReadoutLabel("Altitude: ");
  SatellitesText = ReadoutLabel("Satellites: ");
  SpeedText = ReadoutLabel("Speed: ");
  HeadingText = ReadoutLabel("Heading: ");
  DeclinationText = ReadoutLabel("Magnetic Declination: ");
  FixTimeText = ReadoutLabel("Fix Taken at: ");
  CenterCheck = new QCheckBox("Center map on GPS position");
  CheckBox2 = new QCheckBox("Show track");
  CheckBox2->setChecked(true);
  // Connected after the box is first checked, so ShowGpsTrack is not written here; it changes only
  // with a later toggle.
  connect(CheckBox2, &QCheckBox::toggled, this, [this](bool On) {
    MapOverlayState.ShowGpsTrack = On;
    drawFrame_();
  });
  OnlyKeepCheck = new QCheckBox("Only keep ");
  SamplesSpin = new QSpinBox;
  // Negative counts can be entered; PositionAccepted takes the absolute value, so -20 keeps 20
  // samples.
  SamplesSpin->setRange(-1000000, 1000000);
  SamplesSpin->setValue(20);
  for (QCheckBox* check : {CenterCheck, CheckBox2, OnlyKeepCheck})
    check->setStyleSheet("color: white;");
  auto* clear = new QPushButton("Clear Track");
  auto* exportTrack = new QPushButton("Export Track");
  auto* close = new QPushButton("Close");
  connect(clear, &QPushButton::clicked, this, &TFrmGPS::ClearTrack);
  connect(exportTrack, &QPushButton::clicked, this, &TFrmGPS::ExportTrack);
  // Hiding leaves the port open and the reader running; StopGPS is what ends the reading.
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
  ExportFileName = [this] {
    QString name =
        QFileDialog::getSaveFileName(this, QString(), QString(), "ESRI Shapefile (*.shp)");
    // "trip" becomes "trip.shp", while a name with a suffix stays as typed. A cancelled dialog
    // gives an empty name, which ExportTrack takes as no export.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
      name += ".shp";
    return name.toStdString();
  };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(2);
  for (QLabel* label : {PositionText, AltitudeText, SatellitesText, SpeedText, HeadingText,
                        DeclinationText, FixTimeText})
    layout->addWidget(label);
  layout->addWidget(CenterCheck);
  layout->addWidget(CheckBox2);
  auto* keep = new QHBoxLayout;
  keep->addWidget(OnlyKeepCheck);
  keep->addWidget(SamplesSpin);
  keep->addWidget(ReadoutLabel("samples."));
  layout->addLayout(keep);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(clear);
  buttons->addWidget(exportTrack);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // This already calls drawFrame_, so the callback has to work while the window is still being
  // constructed. No mark is made, as running_ is false.
  RefreshReadout();
}

TFrmGPS::~TFrmGPS() {
  // Another layer may have been installed since; only this window's own is withdrawn.
  if (MapOverlayState.OverlayLayer == markLayer_.get())
    MapOverlayState.OverlayLayer = nullptr;
  if (FrmGPS == this)
    FrmGPS = nullptr;
}

// Leaves by one of three ways: the dialog is shown and the current reading goes on, the port opens
// and a new track begins, or opening fails and the reader counts as stopped. Index 0 passes the
// first test but has no rate, so it ends as a failure.
void TFrmGPS::StartGPS(const std::string& Port, int BaudIndex) {
  const std::string port = Trim(Port);
  if (port.empty() || BaudIndex < 0) {
    // The dialog returns at once; its OK button later calls StartGPS again with the choice. Until
    // then the caption is set to match the unchanged running_.
    ShowGpsConfiguration(this,
                         [this](const std::string& Chosen, int Index) { StartGPS(Chosen, Index); });
    menuCaption_(running_ ? "Stop" : "Start");
    return;
  }
  if (port_) {
    // Closing now frees the device for the new port object, which may name the same one; the old
    // object itself is deleted later by the event loop.
    port_->close();
    port_->deleteLater();
  }
  port_ = new QSerialPort(this);
  port_->setPortName(QString::fromStdString(port));
  port_->setReadBufferSize(SerialBufferBytes);
  connect(port_, &QSerialPort::readyRead, this, [this] {
    const QByteArray bytes = port_->readAll();
    Receive(bytes.toStdString());
  });
  // The chain stops at the first step that fails. The settings follow open so that their results
  // tell whether the device took them, and the port is opened for writing too because
  // ReceiverSetup is sent below.
  bool opened = GpsBaudRate(BaudIndex) > 0 && port_->open(QIODevice::ReadWrite) &&
                port_->setBaudRate(GpsBaudRate(BaudIndex)) &&
                port_->setDataBits(QSerialPort::Data8) && port_->setParity(QSerialPort::NoParity) &&
                port_->setStopBits(QSerialPort::OneStop) &&
                port_->setFlowControl(QSerialPort::NoFlowControl);
  if (opened) {
    // Pseudo-terminals and some adapters have no modem lines: their failure is no failure.
    port_->setDataTerminalReady(false);
    port_->setRequestToSend(false);
    // write only queues the bytes, so a full count does not prove that a receiver is there;
    // NoDataTimer watches for that.
    opened = port_->write(ReceiverSetup) == qint64(std::strlen(ReceiverSetup));
  }
  if (!opened) {
    NoDataTimer->stop();
    port_->close();
    markLayer_->Visible = false;
    running_ = false;
    ShowMessage("No GPS Connection");
  } else {
    running_ = true;
    markLayer_->Visible = true;
    // Only a successful start drops the old track. The buffer is emptied as well, or the first
    // line from this port would be joined to an unfinished one from the last.
    MapOverlayState.GpsTrack.clear();
    Reader.Buffer.clear();
    NoDataTimer->start();
  }
  menuCaption_(running_ ? "Stop" : "Start");
  drawFrame_();
}

// Stopping discards the track, so an export has to come first. Reader.State is kept, and the
// labels go on showing the last values.
void TFrmGPS::StopGPS() {
  NoDataTimer->stop();
  markLayer_->Visible = false;
  if (port_)
    port_->close();
  MapOverlayState.GpsTrack.clear();
  running_ = false;
  menuCaption_("Start");
  drawFrame_();
}

void TFrmGPS::Receive(const std::string& Bytes) { Reader.Receive(Bytes); }

void TFrmGPS::LineRead() {
  // Any line that is not blank counts as data, even one that gives no position. Centring then uses
  // the last position held.
  NoDataTimer->stop();
  if (CenterCheck->isChecked())
    centerMap_(GeoToMap(Reader.State.Longitude, Reader.State.Latitude));
  RefreshReadout();
}

void TFrmGPS::PositionAccepted() {
  // The track holds map positions, not degrees; ExportGpsTrack converts them back.
  AddTrackPoint(MapOverlayState.GpsTrack, GeoToMap(Reader.State.Longitude, Reader.State.Latitude),
                OnlyKeepCheck->isChecked(), std::abs(SamplesSpin->value()));
}

void TFrmGPS::UpdateMark() {
  const TMapPoint at = GeoToMap(Reader.State.Longitude, Reader.State.Latitude);
  // The inner item keeps the colour it had once the mark exists.
  const TColorTriple inner =
      markLayer_->Objects().size() == 1 && markLayer_->Objects()[0].size() == 2
          ? markLayer_->Objects()[0][1].Color
          : MakeColorTriple(0, 0, 255);
  markLayer_->EditObjects().assign(1, {});
  markLayer_->AddShapeItem(0, 1000, MakeColorTriple(255, 255, 255), 1, at, false, 0,
                           PlacefileDrawState.PointTexture, true, false);
  markLayer_->AddShapeItem(0, 1000, inner, 1, at, false, 0, PlacefileDrawState.PointTexture, true,
                           false);
  markLayer_->Visible = true;
}

void TFrmGPS::RefreshReadout() {
  // UpdateMark makes the layer visible, so calling it while stopped would bring back the mark that
  // StopGPS hid.
  if (running_)
    UpdateMark();
  const TGpsState& s = Reader.State;
  PositionText->setText(
      WidgetText("Position: " + FormatLatLon({s.Longitude, s.Latitude, 0}, true)));
  AltitudeText->setText(WidgetText("Altitude: " + FormatFloat("0.##", s.Altitude) + "ft"));
  SatellitesText->setText(QString("Satellites: %1").arg(s.Satellites));
  // The reader stores absolute values, so a negative speed or heading can only be the unknown set
  // by ResetReadout.
  SpeedText->setText(WidgetText(
      "Speed: " + (s.Speed < 0 ? std::string("N/A") : FormatFloat("0.###", s.Speed) + " mph")));
  if (s.Heading < 0)
    HeadingText->setText("Heading: N/A");
  else
    HeadingText->setText(WidgetText("Heading: " + CompassPoint(int(std::lround(s.Heading)), false) +
                                    " (" + FloatToStr(s.Heading) + "\xB0)"));
  DeclinationText->setText(WidgetText("Magnetic Declination: " + s.Declination));
  const std::string& t = s.FixTime;
  // "123519.00" shows as "12:35:19 UTC". Text under six characters, such as the initial "N/A",
  // shows as it is.
  FixTimeText->setText(WidgetText(
      "Fix Taken at: " +
      (t.size() < 6 ? t : t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2) + " UTC")));
  update();
  drawFrame_();
}

void TFrmGPS::ResetReadout() {
  // Speed and heading become unknown until the next RMC sentence. The position and altitude of
  // the last fix stay: the mark on the map stands there, and 0° N 0° E is no fix.
  Reader.State.Speed = Reader.State.Heading = -1;
  RefreshReadout();
}

void TFrmGPS::ClearTrack() {
  // Reading goes on, so the next accepted position starts a new track.
  MapOverlayState.GpsTrack.clear();
  drawFrame_();
}

void TFrmGPS::ExportTrack() {
  // Checked before the file dialog, so nobody is asked for a name when there is nothing to write.
  if (MapOverlayState.GpsTrack.empty())
    return;
  const std::string file = ExportFileName();
  if (file.empty())
    return;
  const std::string error = ExportGpsTrack(MapOverlayState.GpsTrack, file);
  if (!error.empty())
    ShowMessage("Error: the track could not be exported: " + error);
}

void TFrmGPS::mousePressEvent(QMouseEvent* Event) {
  dragging_ = true;
  // A frameless window has no title bar to drag. Pressed at (500, 300) with the window at (450,
  // 280), the offset is (50, 20); moving to (510, 310) puts the window at (460, 290).
  dragOffset_ = Event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TFrmGPS::mouseMoveEvent(QMouseEvent* Event) {
  if (dragging_)
    move(Event->globalPosition().toPoint() - dragOffset_);
}

void TFrmGPS::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void TFrmGPS::contextMenuEvent(QContextMenuEvent*) { ResetReadout(); }

void TFrmGPS::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The translucent background leaves the corners outside this shape clear. The one-pixel inset
  // keeps the smoothed edge inside the window.
  shape.addRoundedRect(rect().adjusted(1, 1, -1, -1), 14, 14);
  painter.fillPath(shape, QColor(30, 30, 40, 235));
}

}  // namespace sq
