/*
 * Builds a fixed-size, frameless announcement window: the constructor places the labels and two
 * buttons, and the show and hide events swap the whole application's palette. The palette in use
 * before is kept in the window between the two events, and a flag pairs them so that one swap is
 * undone once. The text and the Website button take the address from the same function, so they
 * cannot differ.
 */
#include "mainwindow/qzv3.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include <algorithm>

#include "net/services.h"
#include "panels/window_keys.h"
#include "panels/window_placement.h"

namespace sq {

// Becomes null by itself when the window is destroyed.
QPointer<TFrmQZV3> FrmQZV3;

namespace {

enum class TLabelLines { Wrapped, One };

// A label centred on Box that grows to show its whole text, as labels sized to their text do:
// a wrapped one grows down to its lines' height, a one-line one grows sideways to its width.
QLabel* AddLabel(QWidget* Form, const QString& Text, const QRect& Box, int PointSize,
                 const QString& Style, TLabelLines Lines = TLabelLines::Wrapped) {
  auto* label = new QLabel(Text, Form);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(Lines == TLabelLines::Wrapped);
  label->setFont(QFont("Arial", PointSize, QFont::Bold));
  label->setStyleSheet(Style);
  // The font and style must be set before this point, since the text is measured with them. The
  // box is a minimum: a one-line text 300 wide in a box 226 wide gives a label 300 wide, moved so
  // that its centre stays on the box's centre.
  QRect fitted = Box;
  if (Lines == TLabelLines::Wrapped)
    fitted.setHeight(std::max(Box.height(), label->heightForWidth(Box.width())));
  else
    fitted.setWidth(std::max(Box.width(), label->sizeHint().width()));
  fitted.moveCenter(Box.center());
  label->setGeometry(fitted);
  return label;
}

QPushButton* AddButton(QWidget* Form, const QString& Caption, const QRect& Box) {
  auto* button = new QPushButton(Caption, Form);
  button->setGeometry(Box);
  button->setFont(QFont("Arial", 16, QFont::Bold));
  // Clicks still work, but the button never takes the keyboard focus.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// The announcement's theme: deep garnet windows and buttons with light text.
QPalette GarnetPalette() {
  QPalette palette;
  const QColor garnet(96, 18, 32), dark(48, 8, 16), light(240, 228, 230);
  palette.setColor(QPalette::Window, garnet);
  palette.setColor(QPalette::WindowText, light);
  palette.setColor(QPalette::Base, dark);
  palette.setColor(QPalette::AlternateBase, garnet);
  palette.setColor(QPalette::Text, light);
  // 30 percent brighter than the window colour, so that buttons stand out from it.
  palette.setColor(QPalette::Button, garnet.lighter(130));
  palette.setColor(QPalette::ButtonText, light);
  palette.setColor(QPalette::Highlight, QColor(200, 60, 80));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  return palette;
}

}  // namespace

QString TFrmQZV3::SuccessorAddress() {
  return QString::fromStdString(ServiceUrl("product-web", "/qzv3"));
}

TFrmQZV3::TFrmQZV3(QWidget* Owner) : QWidget(Owner, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName("FrmQZV3");
  setWindowTitle("Upgrade to QZV3");
  // A frameless window has no title bar to close it from, so Escape is offered beside the Close
  // button.
  CloseOnEscape(*this);
  setFixedSize(693, 438);
  QFont tahoma("Tahoma");
  tahoma.setPixelSize(11);  // the form's font is 11 pixels high
  setFont(tahoma);
  QLabel* notice = AddLabel(
      this,
      "Stormquill is deprecated software to be replaced by a state-of-the-art, modern product "
      "in late 2015",
      {175, 199, 347, 50}, 13, "color: white;");
  // A hard navy shadow three pixels down and to the right.
  auto* shadow = new QGraphicsDropShadowEffect(notice);
  shadow->setColor(QColor(0, 0, 128));
  shadow->setOffset(3, 3);
  shadow->setBlurRadius(0);
  notice->setGraphicsEffect(shadow);
  AddLabel(this, "Go to " + SuccessorAddress() + " to learn more", {231, 268, 226, 26}, 15,
           "color: white; background: navy;", TLabelLines::One);
  AddLabel(this, "(Site will launch in late summer 2015)", {215, 300, 266, 24}, 14, "color: white;",
           TLabelLines::One);
  AddLabel(this, "QZV3", {0, 8, 697, 161}, 48, "color: white;", TLabelLines::One);
  QPushButton* website = AddButton(this, "Website", {160, 376, 193, 49});
  website->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
  connect(website, &QPushButton::clicked, this, [this] { sBitBtn1Click(); });
  connect(AddButton(this, "Close", {359, 376, 163, 49}), &QPushButton::clicked, this,
          [this] { sButton1Click(); });
  CentreOnScreen(*this);
}

void TFrmQZV3::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Show events can come more than once, as when the window system restores a minimised window.
  // Without the flag, a second one in a row would save the garnet palette as the one to return to.
  if (!skinActive_) {
    savedPalette_ = QApplication::palette();
    QApplication::setPalette(GarnetPalette());
    skinActive_ = true;
  }
}

void TFrmQZV3::hideEvent(QHideEvent* Event) {
  // A hide with no swap in force has no saved palette to give back, so the application's palette
  // is left alone.
  if (skinActive_) {
    QApplication::setPalette(savedPalette_);
    skinActive_ = false;
  }
  QWidget::hideEvent(Event);
}

void TFrmQZV3::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient background(0, 0, 0, height());
  background.setColorAt(0, QColor(20, 30, 90));
  background.setColorAt(1, QColor(96, 18, 32));
  painter.fillRect(rect(), background);
}

void TFrmQZV3::sBitBtn1Click() { QDesktopServices::openUrl(QUrl(SuccessorAddress())); }

// Closing hides the window, and the hide event then gives the earlier palette back.
void TFrmQZV3::sButton1Click() { close(); }

}  // namespace sq
