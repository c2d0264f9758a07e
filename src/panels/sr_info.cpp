/*
 * Builds and paints the storm report popup, a frameless translucent tool window of fixed size. The
 * constructor places the labels once at fixed pixel positions, ShowReport only swaps their texts,
 * and paintEvent draws the card and the close frame beneath them. The close panel is a plain
 * label, so the window filters that label's events to make it act as a button.
 */
#include "panels/sr_info.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPen>

#include "panels/map_controls.h"

namespace sq {

QPointer<TFrmMapSrInfo> FrmMapSrInfo;

namespace {

constexpr const char* CloseStyle = "color: %1; font: bold 13px Tahoma; background: grey";
// The white rounded frame around the close panel.
constexpr QRect CloseFrame(45, 239, 85, 26);
constexpr int CloseFramePen = 2;

// A raised line along the bottom of the 158 x 16 band whose top is at Y.
void BottomLine(QWidget* Owner, int Y) {
  // The line takes the last two pixel rows of the band: for Y = 8 it covers rows 22 and 23.
  auto* line = new QFrame(Owner);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Raised);
  line->setGeometry(10, Y + 14, 158, 2);
}

QLabel* CentredLabel(QWidget* Owner, const char* Text, int Y, int Height) {
  auto* label = new QLabel(Text, Owner);
  label->setGeometry(8, Y, 162, Height);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setStyleSheet("color: white; font: bold 13px Tahoma; background: transparent");
  return label;
}

}  // namespace

TFrmMapSrInfo::TFrmMapSrInfo(QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // Leaves the corners outside the rounded card see-through; paintEvent has to draw the whole
  // background itself.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(178, 272);
  srtype = CentredLabel(this, "Storm Report", 8, 20);
  BottomLine(this, 8);
  srvalue = CentredLabel(this, "Value: ", 30, 20);
  srpos = CentredLabel(this, "Position: ", 52, 20);
  CentredLabel(this, "Comments: ", 74, 20);
  srtext = new QLabel(this);
  srtext->setGeometry(8, 94, 155, 135);
  srtext->setWordWrap(true);
  srtext->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  srtext->setStyleSheet("color: white; font: 11px Arial; background: grey");
  BottomLine(this, 219);
  Panel1 = new QLabel("Close", this);
  Panel1->setGeometry(49, 241, 76, 22);
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setStyleSheet(QString(CloseStyle).arg("white"));
  // A label has no click signal, so its mouse events are caught in eventFilter.
  Panel1->installEventFilter(this);
}

void TFrmMapSrInfo::ShowReport(const std::string& Type, const std::string& Value,
                               const std::string& Position, const std::string& Comments) {
  srtype->setText(WidgetText(Type));
  srvalue->setText(WidgetText(Value));
  srpos->setText(WidgetText(Position));
  srtext->setText(WidgetText(Comments));
}

void TFrmMapSrInfo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(128, 128, 128));
  painter.drawRoundedRect(rect(), 12, 12);
  painter.setPen(QPen(Qt::white, CloseFramePen));
  painter.setBrush(Qt::NoBrush);
  // A pen is centred on its path, so a 2 pixel stroke reaches 1 pixel to each side; the inset of 1
  // keeps it within CloseFrame. The stroke then ends at row 241, where Panel1 begins, so the
  // label's grey background does not cover it.
  const qreal inset = CloseFramePen / 2.0;
  painter.drawRoundedRect(QRectF(CloseFrame).adjusted(inset, inset, -inset, -inset), 6, 6);
}

// The close panel answers the mouse: nearly black while pressed, the button face while the
// pointer is on it, white otherwise; the release closes the popup.
bool TFrmMapSrInfo::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != Panel1)
    return QWidget::eventFilter(Watched, Event);
  const auto caption = [this](const QColor& Colour) {
    Panel1->setStyleSheet(QString(CloseStyle).arg(Colour.name()));
  };
  switch (Event->type()) {
    // Returning true ends the event here, so the press does not travel on to the popup.
    case QEvent::MouseButtonPress: caption(QColor(1, 0, 0)); return true;
    case QEvent::Enter: caption(palette().color(QPalette::Button)); return false;
    case QEvent::Leave: caption(Qt::white); return false;
    case QEvent::MouseButtonRelease:
      // The colour goes back before hiding because the same label is shown again with the next
      // report.
      caption(Qt::white);
      hide();
      return true;
    default: return false;
  }
}

}  // namespace sq
