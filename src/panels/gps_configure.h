#pragma once
// The GPS configuration dialog: the serial port and baud rate of the receiver.

#include <QWidget>
#include <QPointer>

#include <functional>
#include <string>

class QComboBox;
class QLineEdit;

namespace sq {

class TFrmGPSConfig : public QWidget {
  Q_OBJECT
public:
  TFrmGPSConfig(QWidget* Owner, std::function<void(const std::string& Port, int BaudIndex)> Start);

  QComboBox* PortList = nullptr;
  QLineEdit* PortEdit = nullptr;  // in the list's place when the system lists no port
  QComboBox* BaudList = nullptr;
  std::function<void(const std::string&, int)> Start;

  // "OK": starts the reader on the chosen port and rate, then closes.
  void OkClick();

protected:
  void showEvent(QShowEvent* Event) override;
};

extern QPointer<TFrmGPSConfig> FrmGPSConfig;

// Creates the dialog once and shows it; Start receives the port and the baud list index + 1.
void ShowGpsConfiguration(QWidget* Owner, std::function<void(const std::string&, int)> Start);

}  // namespace sq
