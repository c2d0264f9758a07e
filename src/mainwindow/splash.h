#pragma once
// The start-up splash window: a borderless rounded blue panel with the program's title, its icon
// and one status line, shown while the main window is built.

#include <QWidget>

class QLabel;

namespace sq {

class TFrmSplash : public QWidget {
  Q_OBJECT
public:
  explicit TFrmSplash(const QString& iconFile);
  void SetStatus(const QString& text);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QLabel* status_;
};

// Writes Text into the splash window's status line and lets it repaint; does nothing when no
// splash window is shown.
void ShowSplashStatus(const std::string& text);
void SetSplashWindow(TFrmSplash* splash);

}  // namespace sq
