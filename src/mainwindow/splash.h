#pragma once
// The start-up splash window: a borderless rounded blue panel with the program's title, its icon
// and one status line, shown while the main window is built.

#include <QWidget>

class QLabel;

namespace sq {

class TFrmSplash : public QWidget {
  Q_OBJECT
public:
  explicit TFrmSplash(const QString& IconFile);
  void SetStatus(const QString& Text);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  QLabel* status_;
};

// Writes Text into the splash window's status line and lets it repaint; does nothing when no
// splash window is shown.
void ShowSplashStatus(const std::string& Text);
void SetSplashWindow(TFrmSplash* Splash);

}  // namespace sq
