#pragma once
// The "Load Placefile..." dialog: a path or URL typed or browsed for, loaded into a new slot of
// the placefile list, with a status line that the loader updates.

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sq {

class TFrmMapPlacefileLoad : public QDialog {
  Q_OBJECT
public:
  explicit TFrmMapPlacefileLoad(QWidget* Owner);
  ~TFrmMapPlacefileLoad() override;

  void Button1Click();  // "Browse..."
  void Button2Click();  // "Load"
  void Button3Click();  // "Close"
  void Edit1Enter();
  void Edit1Exit();

  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* Button1;
  QLabel* Label2;  // the status line
  QPushButton* Button2;
  QPushButton* Button3;

protected:
  void showEvent(QShowEvent* Event) override;    // FormShow
  void closeEvent(QCloseEvent* Event) override;  // FormClose
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

// Created by the main window on first use; null until then.
extern QPointer<TFrmMapPlacefileLoad> FrmMapPlacefileLoad;

}  // namespace sq
