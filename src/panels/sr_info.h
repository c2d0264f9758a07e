#pragma once
// The storm report popup: a grey rounded card beside a report on the map with the report's kind,
// value, position and comments, closed by its "Close" panel or the next press on the map.

#include <QWidget>
#include <QPointer>

#include <string>

class QLabel;

namespace sq {

class TFrmMapSrInfo : public QWidget {
public:
  explicit TFrmMapSrInfo(QWidget* Owner = nullptr);

  // Fills the labels (the main window's popup texts).
  void ShowReport(const std::string& Type, const std::string& Value, const std::string& Position,
                  const std::string& Comments);

  QLabel* srtype = nullptr;
  QLabel* srvalue = nullptr;
  QLabel* srpos = nullptr;
  QLabel* srtext = nullptr;
  QLabel* Panel1 = nullptr;  // "Close"

protected:
  void paintEvent(QPaintEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

extern QPointer<TFrmMapSrInfo> FrmMapSrInfo;

}  // namespace sq
