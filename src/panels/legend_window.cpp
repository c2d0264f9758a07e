/*
 * Builds one panel for each entry of the shared LegendState and keeps the two lists in step, so
 * that a position in one is valid in the other. AddEntry is the way in: it appends the entry,
 * builds its panel, sizes and arranges the window, then captures the panel if a texture is wanted.
 * RemoveEntry clears everything and goes through AddEntry again for what remains, and PlaceEntries
 * is made of these two. Apart from that, a timer moves the opacity and rewrites the captions of
 * animated layers through the same positions.
 */
#include "panels/legend_window.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cstring>
#include <filesystem>
#include <utility>

#include "engine/legend.h"
#include "engine/legend_values.h"
#include "panels/map_controls.h"
#include "panels/rounded_window.h"

namespace sq {
namespace {

const QColor WindowGrey(128, 128, 128);  // the window's and the panels' grey
const QColor EntryBox(30, 30, 30);       // the rounded box of an entry
constexpr int LegendWidth = 450, OneEntryHeight = 72, MoreEntriesHeight = 102;
// Content is 5 + 42 * n pixels high, and the scroll box is 10 less than the window. One entry
// needs 47 of 62 pixels and two need 89 of 92; three need 131 of 92 and have to scroll.
constexpr int PanelTop = 5, PanelStep = 42, PanelHeight = 40;

// The corner radius of a rounded shape: its corner ellipse is a quarter of the shorter side
// across (whole pixels), so the radius is half of that.
qreal CornerRadiusOf(const QRect& Shape) {
  // The first division is a whole-number one: a height of 102 gives 25 and a radius of 12.5, a
  // panel height of 40 gives 10 and a radius of 5.
  return (std::min(Shape.width(), Shape.height()) / 4) / 2.0;
}

QFont LabelFont(const char* Family, int PointSize, bool Bold) {
  QFont font(QString::fromLatin1(Family));
  font.setPointSize(PointSize);
  font.setBold(Bold);
  return font;
}

// A white, auto-sized label at (Left, Top) of Owner.
QLabel* WhiteLabel(QWidget* Owner, const QString& Text, const QFont& Font, int Left, int Top) {
  auto* label = new QLabel(Text, Owner);
  label->setFont(Font);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  // The size depends on the font and style, so it is taken after both; AddPanel reads the width to
  // place the strip and the last value.
  label->adjustSize();
  label->move(Left, Top);
  return label;
}

// The palette's colours across Width pixels, one row.
QPixmap StripPicture(const TColorPalette& Palette, int Width) {
  const std::vector<TD3DColor> row = LegendStripRow(Palette, Width);
  QImage picture(int(row.size()), 1, QImage::Format_ARGB32);
  // An empty row makes a null image, which has no scan line to copy into.
  if (!row.empty())
    std::memcpy(picture.scanLine(0), row.data(), row.size() * sizeof(TD3DColor));
  return QPixmap::fromImage(picture);
}

}  // namespace

TLegendPanel::TLegendPanel(QWidget* Owner, TMapLayer* EntryLayer)
    : QWidget(Owner), Layer(EntryLayer) {}

void TLegendPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), WindowGrey);
  painter.setPen(EntryBox);
  painter.setBrush(EntryBox);
  if (PlainShape) {
    painter.fillRect(rect(), EntryBox);
  } else {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = CornerRadiusOf(rect());
    // The outline is one pixel wide and centred on its path, so the half-pixel inset keeps it
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  }
}

std::vector<std::uint32_t> TLegendPanel::CaptureTexturePixels() {
  QImage picture(LegendTextureWidth, LegendTextureHeight, QImage::Format_ARGB32);
  picture.fill(WindowGrey);
  // render() calls paintEvent before it returns, so the flag has to be set just around it. Row 13
  // of the panel lands on row 0 of the picture; a panel 40 pixels high has 27 rows left from
  // there.
  PlainShape = true;
  render(&picture, QPoint(0, 0), QRegion(0, 13, width(), height() - 4));
  PlainShape = false;
  std::vector<std::uint32_t> pixels;
  pixels.reserve(std::size_t(LegendTextureWidth) * LegendTextureHeight);
  for (int y = 0; y < picture.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    pixels.insert(pixels.end(), row, row + picture.width());
  }
  return pixels;
}

TFrmMapLegend::TFrmMapLegend(QWidget* Owner) : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Map Legends"));
  setAttribute(Qt::WA_TranslucentBackground);  // only the rounded grey strip is seen
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  // resizeEvent uses ScrollBox1, which does not exist yet. The window is still hidden here, and Qt
  // holds the resize event back until it is shown.
  resize(LegendWidth, OneEntryHeight);

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette grey = ScrollBox1->palette();
  grey.setColor(QPalette::Window, WindowGrey);
  ScrollBox1->setPalette(grey);
  ScrollBox1->viewport()->setAutoFillBackground(true);
  Content = new QWidget;
  Content->setPalette(grey);
  Content->setAutoFillBackground(true);
  ScrollBox1->setWidget(Content);
  ScrollBox1->setGeometry(rect().adjusted(5, 5, -5, -5));

  Timer1 = new QTimer(this);
  Timer1->setInterval(10);
  connect(Timer1, &QTimer::timeout, this, &TFrmMapLegend::Timer1Timer);
  Timer1->start();

  // EntryPanels starts empty, so the shared entries must too, or positions would not match.
  ClearLegendEntries();
}

// The entries are shared state that outlives the window, so they are emptied with it. Content is
// still alive here, as child widgets go later, in the base destructor.
TFrmMapLegend::~TFrmMapLegend() { Clear(); }

qreal TFrmMapLegend::CornerRadius() const { return CornerRadiusOf(rect()); }

void TFrmMapLegend::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(WindowGrey);
  painter.setBrush(WindowGrey);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius(),
                          CornerRadius());
}

void TFrmMapLegend::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Reads and resets the flag in one step: the timer is started again only if Timer1Timer stopped
  // it, not if someone else did.
  if (std::exchange(stoppedAtRest_, false))
    Timer1->start();
}

void TFrmMapLegend::resizeEvent(QResizeEvent*) {
  ScrollBox1->setGeometry(rect().adjusted(5, 5, -5, -5));
  // The cut takes whole pixels: at a height of 102 it uses 12, while paintEvent draws with 12.5.
  CutToRoundedRect(*this, int(CornerRadius()));
}

void TFrmMapLegend::AddEntry(TMapLayer* Layer, const std::string& Name, bool MakeTexture,
                             const std::string& Units, float MinValue, float MaxValue) {
  // AddPanel places by this index but pushes its panel at the end, so the index must equal the
  // number of panels so far.
  const int index = AppendLegendEntry(Layer, Name, MakeTexture, Units, MinValue, MaxValue);
  if (index < 0)
    return;
  show();
  AddPanel(std::size_t(index));
  resize(LegendWidth, LegendState.LegendEntries.size() == 1 ? OneEntryHeight : MoreEntriesHeight);
  // Arranged once the height is known, so that the window sits at the map's bottom edge.
  if (ArrangePanels)
    ArrangePanels();
  raise();
  // By now AddPanel has pushed this entry's panel last, so back() is the one to capture.
  TQZLegendEntry& entry = LegendState.LegendEntries[std::size_t(index)];
  if (entry.MakeTexture)
    SetLegendTexture(entry, EntryPanels.back()->CaptureTexturePixels());
}

void TFrmMapLegend::PlaceEntries(TMapLayer* Layer, bool UnderLabel) {
  struct TMove {
    std::string Name, Units;
    float MinValue, MaxValue;
  };
  // The entries present now; each moved one is added again with the other placing, and the
  // layer's first entry removed (a layer's entries are placed alike, so that is the old one).
  std::vector<TMove> moves;
  for (const TQZLegendEntry& entry : LegendState.LegendEntries)
    if (entry.Layer == Layer && entry.MakeTexture != UnderLabel)
      moves.push_back({entry.Name, entry.Units, entry.MinValue, entry.MaxValue});
  // The values were copied because both calls below change the list being read. With A1 and A2 of
  // one layer the list goes A1 A2, then A2 A1', then A1' A2', so the order is kept. Adding before
  // removing also leaves an entry in the list, so RemoveEntry does not hide the window in between.
  for (const TMove& move : moves) {
    AddEntry(Layer, move.Name, UnderLabel, move.Units, move.MinValue, move.MaxValue);
    RemoveEntry(Layer, true);
  }
}

void TFrmMapLegend::AddPanel(std::size_t Index) {
  const TQZLegendEntry& entry = LegendState.LegendEntries[Index];
  const TMapLayer& layer = *entry.Layer;
  Content->resize(ScrollBox1->viewport()->width(), PanelTop + PanelStep * int(Index + 1));
  auto* panel = new TLegendPanel(Content, entry.Layer);
  panel->setGeometry(3, PanelTop + PanelStep * int(Index), ScrollBox1->width() - 10, PanelHeight);

  panel->NameLabel = WhiteLabel(panel, WidgetText(LegendEntryCaption(entry)),
                                LabelFont("Calibri", 8, false), 5, 1);
  // The layer's address as a decimal number, so panels of the same layer have labels of the same
  // name.
  panel->NameLabel->setObjectName(QStringLiteral("N%1").arg(quintptr(entry.Layer)));
  const QLabel* units =
      WhiteLabel(panel, WidgetText(entry.Units), LabelFont("Arial", 9, true), 3, 15);
  const int unitsWidth = entry.Units.empty() ? 0 : units->width();
  // The strip starts at unitsWidth + 7, so its right end stays at 424 whatever the units: 7 + 417
  // without any, 37 + 387 with units 30 pixels wide.
  const int imageWidth = 417 - unitsWidth;
  auto* image = new QLabel(panel);
  image->setScaledContents(true);

  const TColorPalette* palette = layer.LegendPalette();
  if (layer.PaletteLegend && palette) {
    image->setGeometry(unitsWidth + 7, 15, imageWidth, 10);
    image->setPixmap(StripPicture(*palette, imageWidth));
    const std::vector<std::string> values =
        LegendValueLabels(*palette, entry.MinValue, entry.MaxValue);
    // Labels stand at quarters of the strip, multiplied before dividing: with a width of 417 and
    // no units, x is 4, 108, 212, 316 and 421. The last is then moved left by its own width plus
    // 3, so that its text ends at 418, within the strip.
    for (std::size_t i = 0; i < values.size(); ++i) {
      QLabel* value = WhiteLabel(panel, WidgetText(values[i]), LabelFont("Arial", 7, true),
                                 int(i) * imageWidth / 4 + unitsWidth + 4, 25);
      if (i + 1 == values.size())
        value->move(value->x() - value->width() - 3, value->y());
    }
  } else if (std::error_code error; std::filesystem::exists(layer.CustomLegendFile, error)) {
    // The check takes an error code, so a path that cannot be examined counts as absent instead of
    // throwing, and the image label stays empty.
    image->setGeometry(unitsWidth + 7, 16, imageWidth, 20);
    image->setPixmap(QPixmap(QString::fromStdString(layer.CustomLegendFile)));
  }
  // Content may be on screen already, and a child added to a shown widget stays hidden until it is
  // shown itself.
  panel->show();
  EntryPanels.push_back(panel);
}

void TFrmMapLegend::RemoveEntry(const TMapLayer* Layer, bool OnlyFirst) {
  // Worked out before Clear, which empties the list it is taken from. Rebuilding through AddEntry
  // also captures the textures again.
  const auto kept = LegendEntriesWithout(Layer, OnlyFirst);
  if (!kept)
    return;
  Clear();
  for (const TQZLegendEntry& entry : *kept)
    AddEntry(entry.Layer, entry.Name, entry.MakeTexture, entry.Units, entry.MinValue,
             entry.MaxValue);
  if (LegendState.LegendEntries.empty())
    hide();
}

void TFrmMapLegend::Clear() {
  for (TLegendPanel* panel : EntryPanels)
    delete panel;
  EntryPanels.clear();
  ClearLegendEntries();
  Content->resize(ScrollBox1->viewport()->width(), 0);
}

void TFrmMapLegend::SetAlpha(int Value) {
  if (Value == Alpha)
    return;
  Alpha = Value;
  setWindowOpacity(Alpha / 255.0);
}

void TFrmMapLegend::Timer1Timer() {
  // The fade goes on while the window is hidden too, so that it shows at its resting opacity.
  // Asking for the pointer is a round trip to the display server, a hundred times a second: a
  // hidden window cannot be under the pointer, so only a shown one asks.
  bool inside = false;
  if (isVisible()) {
    const QRect area = frameGeometry();
    const QPoint pointer = QCursor::pos();
    // Edges included on every side.
    inside = pointer.x() >= area.x() && pointer.x() <= area.x() + area.width() &&
             pointer.y() >= area.y() && pointer.y() <= area.y() + area.height();
  }
  SetAlpha(LegendAlphaStep(Alpha, inside));
  // A hidden window always heads for the opacity it has with the pointer away; it is at rest once
  // another such step would change nothing.
  if (!isVisible() && LegendAlphaStep(Alpha, false) == Alpha) {
    Timer1->stop();
    stoppedAtRest_ = true;
    return;
  }
  // Captions are renewed every 40 ms. The counter may overflow, as its range is a multiple of 4.
  if (++Ticks % 4 != 0)
    return;
  for (const TLegendCaption& caption : AnimatedLegendCaptions()) {
    // A caption whose entry has no panel is passed over instead of reading beyond the list.
    if (caption.Entry >= EntryPanels.size())
      continue;
    QLabel* label = EntryPanels[caption.Entry]->NameLabel;
    label->setText(WidgetText(caption.Text));
    label->adjustSize();
  }
}

}  // namespace sq
