/*
 * Shows one ship report in a frameless popup as a title and a column of labelled values.
 * ShowObservation takes an index into the shared ShipObservations list, remembers it in shown_ and
 * lets Fill write the texts in the units the four lists have at that moment. The ValueRows table
 * drives both the layout and the texts, so label i belongs to row i. A change of unit runs
 * ShowObservation again with shown_, which reads the report afresh from the shared list, as the
 * popup keeps no copy.
 */
#include "panels/ship_observations.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <cmath>

#include "foundations/conversions.h"
#include "foundations/numbers.h"
#include "panels/fitted_font.h"
#include "products/feed_times.h"
#include "products/observation_products.h"
#include "panels/window_placement.h"

namespace sq {

QPointer<TFrmMapShipObs> FrmMapShipObs;

namespace {

// One value line: its caption, the TShipObservation member that holds the raw text, and the kind
// that tells the formatter how to treat it.
struct TValueRow {
  const char* Prefix;
  std::string TShipObservation::*Field;
  int Kind;
};

// The value labels in the order they are written: the weather values, then the sea state.
constexpr std::array<TValueRow, 17> ValueRows{{
    {"Air Temperature: ", &TShipObservation::AirTemperature, okTemperature},
    {"Water Temperature: ", &TShipObservation::WaterTemperature, okTemperature},
    {"Dew Point: ", &TShipObservation::DewPoint, okTemperature},
    {"Pressure: ", &TShipObservation::Pressure, okPressure},
    {"Wind Speed: ", &TShipObservation::WindSpeed, okSpeed},
    {"Wind Direction: ", &TShipObservation::WindDirection, okDirection},
    {"Wind Gust: ", &TShipObservation::WindGust, okSpeed},
    {"Visibility: ", &TShipObservation::Visibility, okDistance},
    {"Cloud Cover: ", &TShipObservation::CloudCover, okText},
    {"Pressure Trend: ", &TShipObservation::PressureTrend, okPressure},
    {"Dominant Wave Period: ", &TShipObservation::DominantWavePeriod, okText},
    {"Average Wave Period: ", &TShipObservation::AverageWavePeriod, okText},
    {"Mean Wave Direction: ", &TShipObservation::MeanWaveDirection, okDirection},
    {"Wave Height: ", &TShipObservation::WaveHeight, okDistance},
    {"Swell Wave Height: ", &TShipObservation::SwellHeight, okDistance},
    {"Swell Wave Period: ", &TShipObservation::SwellPeriod, okText},
    {"Swell Wave Direction: ", &TShipObservation::SwellDirection, okDirection},
}};

QLabel* MakeLabel(QWidget* Parent, const QString& Text, int X, int Y, int Width, int Height,
                  const QString& Style) {
  auto* label = new QLabel(Text, Parent);
  label->setGeometry(X, Y, Width, Height);
  label->setStyleSheet(Style);
  return label;
}

void RaisedDivider(QWidget* Parent, int Y) {
  auto* line = new QFrame(Parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Raised);
  line->setGeometry(8, Y, 323, 2);
}

// A unit list at X under its caption, which has Width pixels up to the next caption.
QComboBox* UnitList(QWidget* Parent, const char* Caption, int X, int Width,
                    std::initializer_list<const char*> Entries) {
  MakeLabel(Parent, Caption, X, 393, Width, 14,
            QString("color: yellow; font: bold %1px Tahoma;")
                .arg(FittingPixelSize(QFont("Tahoma", -1, QFont::Bold), Caption, Width, 11, 8)));
  auto* list = new QComboBox(Parent);
  list->setGeometry(X, 409, 68, 21);
  for (const char* entry : Entries)
    list->addItem(QString::fromUtf8(entry));
  list->setEditable(false);
  return list;
}

// The value in the chosen units ("N/A" for a missing one); the feed's own text when it is no
// number the formatter reads.
std::string ValueText(const TShipObservation& Ship, const TValueRow& Row,
                      const std::array<int, 4>& Units) {
  std::string value = Ship.*Row.Field;
  // Visibility alone is turned from nautical miles into metres first; the other okDistance rows,
  // such as Wave Height, go to the formatter as they are.
  if (Row.Field == &TShipObservation::Visibility)
    value = NauticalMilesToMetresText(value);
  // Units holds speed, temperature, pressure and distance, in the order in which Fill collects
  // them.
  return ObservationValueText(value, Row.Kind, Units[0], Units[1], Units[2], Units[3]);
}

// The size of a coordinate with its hemisphere letter: "12.30S".
std::string Coordinate(double Value, const char* Pattern, char Positive, char Negative) {
  // The letter carries the sign, so the number is formatted without it. Zero counts as positive
  // and gets N or E.
  return FormatFloat(Pattern, std::fabs(Value)) + (Value >= 0 ? Positive : Negative);
}

}  // namespace

std::string ShipObservationTitle(const TShipObservation& Ship) {
  std::string when = FormatShortDate(Ship.Time);
  // The fraction of Time is the time of day. A whole number means midnight, and the title then
  // shows the date alone; a fraction of .5 adds noon.
  if (Ship.Time != std::floor(Ship.Time))
    when += " " + FormatLongTime(Ship.Time);
  return "Ship Observation at " + Coordinate(Ship.Position.Y, "##.00", 'N', 'S') + ", " +
         Coordinate(Ship.Position.X, "###.00", 'E', 'W') + " as of " + when + " UTC";
}

TFrmMapShipObs::TFrmMapShipObs(QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // Keeps the corners outside the rounded rectangle of paintEvent see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(339, 473);
  Label1 =
      MakeLabel(this, "Ship Observation", 16, 8, 305, 89, "color: white; font: bold 21px Arial;");
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label1->setWordWrap(true);
  RaisedDivider(this, 80);
  const QString valueStyle = "color: white; font: bold 15px Tahoma;";
  for (std::size_t i = 0; i < ValueRows.size(); ++i) {
    // The first ten rows are the weather values, 16 pixels apart from 87: row 9 starts at 231 and
    // ends at 247, above the divider at 255. The sea state starts again at 262, and row 16 ends at
    // 374, above the divider at 388. A row added to the weather group has to move the 10 and these
    // positions.
    const int y = i < 10 ? 87 + 16 * int(i) : 262 + 16 * int(i - 10);
    ValueLabels[i] = MakeLabel(this, ValueRows[i].Prefix, 20, y, 305, 16, valueStyle);
  }
  RaisedDivider(this, 255);
  RaisedDivider(this, 388);
  // The order of the entries matters: Fill passes the bare list indexes to ObservationValueText,
  // so it must match the unit numbers used there.
  ComboBox1 = UnitList(this, "Speed Unit:", 20, 72, {"mph", "kph", "knots", "m/s", "ft/s"});
  ComboBox2 = UnitList(this, "Temp Unit:", 92, 73, {"F\u00B0", "C\u00B0", "K\u00B0"});
  ComboBox3 = UnitList(this, "Pressure Unit:", 165, 85, {"inHg", "mb", "psi", "hPa"});
  ComboBox4 = UnitList(this, "Distance Unit:", 250, 81, {"ft", "mi", "km", "m", "yd"});
  // Connected after the lists are filled, so filling them triggers nothing. Until a first report
  // is shown, shown_ is -1 and ShowObservation returns at once.
  for (QComboBox* list : {ComboBox1, ComboBox2, ComboBox3, ComboBox4})
    connect(list, &QComboBox::currentIndexChanged, this, [this] { ShowObservation(shown_); });
  auto* close = new QPushButton("Close", this);
  close->setGeometry(20, 436, 298, 25);
  // Hiding keeps the widget and its chosen units for the next report.
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
}

void TFrmMapShipObs::ShowObservation(int Index) {
  // Also covers a change of unit after the list became shorter: shown_ may then lie past the end,
  // and the popup keeps its old texts.
  if (Index < 0 || std::size_t(Index) >= ObservationProductsState.ShipObservations.size())
    return;
  shown_ = Index;
  Fill(ObservationProductsState.ShipObservations[std::size_t(Index)]);
  CentreOnOwner(*this);
  show();
  raise();
}

void TFrmMapShipObs::Fill(const TShipObservation& Ship) {
  // fromLatin1 reads each byte as one character, so a degree sign in UTF-8 would come out as two;
  // the unit lists, in contrast, use fromUtf8.
  Label1->setText(QString::fromLatin1(ShipObservationTitle(Ship).c_str()));
  const std::array<int, 4> units{ComboBox1->currentIndex(), ComboBox2->currentIndex(),
                                 ComboBox3->currentIndex(), ComboBox4->currentIndex()};
  for (std::size_t i = 0; i < ValueRows.size(); ++i)
    ValueLabels[i]->setText(
        QString::fromLatin1((ValueRows[i].Prefix + ValueText(Ship, ValueRows[i], units)).c_str()));
}

// The translucent window has no background of its own, so the panel behind the labels is painted
// here, without an outline and with smoothed corners.
void TFrmMapShipObs::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().color(QPalette::Highlight));
  painter.drawRoundedRect(rect(), 12, 12);
}

}  // namespace sq
