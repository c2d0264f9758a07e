#pragma once
// The announcement of the successor product: a borderless window with the text, a "Website"
// button that opens the successor's page in the user's browser and "Close". While it is shown the
// whole application wears the announcement's theme; hiding it, however that happens, takes the
// theme off again.

#include <QPalette>
#include <QString>
#include <QWidget>
#include <QPointer>

namespace sq {

class TFrmQZV3 : public QWidget {
public:
  explicit TFrmQZV3(QWidget* Owner);

  // The successor's web address, shown in the text and opened by "Website".
  static QString SuccessorAddress();

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

private:
  void sBitBtn1Click();
  void sButton1Click();

  bool skinActive_ = false;
  QPalette savedPalette_;
};

extern QPointer<TFrmQZV3> FrmQZV3;

}  // namespace sq
