/*
 * Shows a small rounded window with a status line while the program starts. Startup code calls
 * ShowSplashStatus with each new text; it reaches the window through a pointer registered by
 * SetSplashWindow and lets Qt handle pending events, as the main event loop may not run yet. With
 * no window registered, or after it was destroyed, the call does nothing.
 */
#include "mainwindow/splash.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace sq {

namespace {

constexpr int SplashWidth = 350;
constexpr int SplashHeight = 80;

// Does not own the window; it turns null when the window is destroyed.
QPointer<TFrmSplash> splashWindow;

QLabel* MakeLabel(const QString& Text, int PointSize, QWidget* Parent) {
  auto* label = new QLabel(Text, Parent);
  label->setFont(QFont("Arial", PointSize));
  label->setStyleSheet("color: white; background: transparent;");
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

TFrmSplash::TFrmSplash(const QString& IconFile)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen) {
  setWindowTitle("Stormquill Loading...");
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(SplashWidth, SplashHeight);

  auto* icon = new QLabel(this);
  icon->setPixmap(QPixmap(IconFile));
  icon->move(5, 10);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 6);
  // The leading spaces push the centred title to the right, away from the icon.
  QLabel* title = MakeLabel("      Stormquill Loading...", 18, this);
  title->setContentsMargins(0, 0, 0, 10);
  layout->addWidget(title, 1);
  status_ = MakeLabel("Initializing...", 10, this);
  layout->addWidget(status_);

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

void TFrmSplash::SetStatus(const QString& Text) {
  status_->setText(Text);
  // Paints at once, where update would wait for the event loop.
  repaint();
}

void TFrmSplash::paintEvent(QPaintEvent*) {
  // A vertical gradient inside a rounded rectangle; the corners stay transparent.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, SplashWidth, SplashHeight), 20, 25);
  QLinearGradient gradient(0, 0, 0, SplashHeight);
  gradient.setColorAt(0, QColor(0, 128, 255));
  gradient.setColorAt(1, QColor(0, 0, 255));
  painter.fillPath(shape, gradient);
}

void SetSplashWindow(TFrmSplash* Splash) { splashWindow = Splash; }

void ShowSplashStatus(const std::string& Text) {
  if (!splashWindow)
    return;
  // Each byte is taken as one Latin-1 character, so a UTF-8 letter of two bytes would show as two
  // characters.
  splashWindow->SetStatus(QString::fromLatin1(Text.c_str()));
  // Other pending events are handled here too, so their handlers can run in the middle of startup.
  QApplication::processEvents();
  // Each status costs at least 10 ms: 100 of them add a second to the start.
  QThread::msleep(10);
}

}  // namespace sq
