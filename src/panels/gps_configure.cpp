/*
 * Asks for the receiver's port and baud rate and hands them to a callback. One dialog is kept in
 * FrmGPSConfig and reused: ShowGpsConfiguration replaces its callback and shows it, each showing
 * lists the serial ports afresh, and OkClick passes the choice on. The rate travels as a position
 * in the list, not as a number of baud.
 */
#include "panels/gps_configure.h"

#include "panels/text_focus.h"
#include "panels/window_keys.h"
#include "panels/window_placement.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>

namespace sq {

QPointer<TFrmGPSConfig> FrmGPSConfig;

TFrmGPSConfig::TFrmGPSConfig(QWidget* Owner, std::function<void(const std::string&, int)> StartGps)
    : QWidget(Owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      Start(std::move(StartGps)) {
  FrmGPSConfig = this;
  setWindowTitle("GPS Configuration");
  CloseOnEscape(*this);
  PortList = new QComboBox;
  PortEdit = new QLineEdit("/dev/ttyUSB0");
  TrackEditingText(PortEdit);
  BaudList = new QComboBox;
  // The order must match BaudRates in gps_display.cpp, where GpsBaudRate turns the position back
  // into a rate.
  for (const char* rate : {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                           "38400", "56000", "57600", "115200", "128000", "256000"})
    BaudList->addItem(rate);
  BaudList->setCurrentText("4800");
  auto* ok = new QPushButton("OK");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel");
  connect(ok, &QPushButton::clicked, this, &TFrmGPSConfig::OkClick);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  PressOnEnter(*this, *ok);
  auto* port = new QHBoxLayout;
  port->addWidget(PortList);
  port->addWidget(PortEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* form = new QFormLayout(this);
  form->addRow("COM Port:", port);
  form->addRow("Baud Rate:", BaudList);
  form->addRow(buttons);
}

void TFrmGPSConfig::showEvent(QShowEvent* Event) {
  PortList->clear();
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    PortList->addItem(info.systemLocation());
  // Just one of the two port fields shows. A hidden widget takes no room in the layout, so this
  // comes before sizeHint.
  PortList->setVisible(PortList->count() > 0);
  PortEdit->setVisible(PortList->count() == 0);
  // A fixed dialog of 185 x 85, larger only where Qt's fonts need more room for its controls.
  setFixedSize(sizeHint().expandedTo(QSize(185, 85)));
  CentreOnScreen(*this);
  QWidget::showEvent(Event);
}

void TFrmGPSConfig::OkClick() {
  const QString port = PortList->count() > 0 && PortList->currentIndex() >= 0
                           ? PortList->currentText()
                           : PortEdit->text();
  // Positions count from 1: 4800 is at index 5 and is passed on as 6.
  const int baud = BaudList->currentIndex() + 1;
  close();
  if (Start)
    Start(port.toStdString(), baud);
}

void ShowGpsConfiguration(QWidget* Owner, std::function<void(const std::string&, int)> Start) {
  // The constructor sets FrmGPSConfig. The pointer turns null when the dialog is destroyed, and
  // the next call then makes another.
  if (!FrmGPSConfig)
    new TFrmGPSConfig(Owner, Start);
  FrmGPSConfig->Start = std::move(Start);
  ShowInFront(*FrmGPSConfig);
}

}  // namespace sq
