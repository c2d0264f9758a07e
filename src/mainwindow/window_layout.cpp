// The places of the panels around the map (ArrangePanels) and the head bar's "More Tools >>"
// panel (members of TFrmMap). The map is a native window that only another native window can
// lie over: the layer selector is a native child of the window's central area, stacked over the
// map, so that no other window can come between them; the loop strip, the legend and the "More
// Tools" panel are frameless windows of their own, tied to the main window. Also the window's
// first size, the loop strip's making and the window events that re-arrange the panels.

#include "mainwindow/map.h"

#include "engine/legend.h"
#include "engine/screen_elements.h"
#include "mainwindow/find_box.h"
#include "mainwindow/head_bar.h"
#include "mainwindow/home_alerts.h"
#include "models/program_settings.h"
#include "mainwindow/tool_windows.h"
#include "panels/legend_window.h"
#include "panels/loop_controls.h"
#include "panels/products.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace sq {

namespace {

constexpr int MoreToolsWidth = 360;
constexpr int LoopStripHeight = 39;
constexpr int LabelsGap = 8;  // between the selector's bottom and the layer labels' top

// Keeps a panel window above the main window, also where no window manager keeps tool windows
// above their owner.
void TieToWindow(QWidget* Panel, QWidget* Window) {
  QWindow* panel = Panel->windowHandle();
  if (panel && Window->windowHandle() && panel->transientParent() != Window->windowHandle())
    panel->setTransientParent(Window->windowHandle());
  Panel->raise();
}

// A click on the window's menu bar or head bar, or a menu that closes, can bring the main window
// to the front without activating it anew (a window manager raises it on the click): the
// floating loop strip is raised again once the click is over.
class TLoopStripKeeper final : public QObject {
public:
  explicit TLoopStripKeeper(TFrmMap& Window) : QObject(&Window), window_(Window) {}

private:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (BringsWindowForward(Watched, Event->type()))
      QTimer::singleShot(0, &window_, [this] { window_.RaiseLoopStrip(); });
    return false;
  }

  bool BringsWindowForward(QObject* Watched, QEvent::Type Type) const {
    if (Type == QEvent::Hide)
      return qobject_cast<QMenu*>(Watched) != nullptr;
    return Type == QEvent::MouseButtonRelease && Watched->isWidgetType() &&
           static_cast<QWidget*>(Watched)->window() == &window_;
  }

  TFrmMap& window_;
};

}  // namespace

void TFrmMap::KeepLoopStripInFront() { qApp->installEventFilter(new TLoopStripKeeper(*this)); }

void TFrmMap::ArrangePanels() {
  if (!DrawPanel)
    return;
  MapContent->layout()->activate();  // the head bar's rows measured at the new size
  const bool hideAll = ProgramSettings.HideAll;
  const TClientArea client = ClientArea();
  const int aboveMap = ArrangeLoopStrip(client, hideAll || ProgramSettings.HideLoopControls);
  ArrangeLayerSelector(client, aboveMap, hideAll || ProgramSettings.HideLayerSelector);
  ArrangeLegendWindow(client, hideAll || ProgramSettings.HideLegends);
  PlaceMoreTools();
}

// The central area: below the menu bar, above the docked text lists.
TClientArea TFrmMap::ClientArea() const {
  const QPoint origin = MapContent->mapToGlobal(QPoint(0, 0));
  return {origin.x(), origin.y(), MapContent->width(), MapContent->height(), frameGeometry().top()};
}

// The right edge of the head bar's controls in its first row (the stretch and "More Tools >>"
// follow them).
int TFrmMap::HeadBarControlsRight() const {
  int right = 0;
  QLayout* layout = HeadBar->layout();
  for (int i = 0; i < layout->count() && !layout->itemAt(i)->spacerItem(); ++i)
    if (QWidget* control = layout->itemAt(i)->widget(); control && !control->isHidden())
      right = std::max(right, control->geometry().right() + 1);
  return right;
}

int TFrmMap::ArrangeLoopStrip(const TClientArea& Client, bool Hidden) {
  const bool headBarShown = !HeadBar->isHidden();
  const int headBarHeight = headBarShown ? HeadBarControls->geometry().bottom() + 1 : 0;
  if (!FrmMapLoopControls || !Panel3)
    return headBarHeight;
  FrmMapLoopControls->hide();
  const int rows = int(FrmMapLoopControls->Rows().size());
  ScrollBox1->setMinimumHeight(rows * LoopRowSpacing + 1);
  const TLoopStripPlace place = LoopStripPlace(HeadBarControlsRight(), Button5->x(),
                                               Panel3->width(), headBarShown, headBarHeight);
  // Shown while there are loops, in either place: an empty strip is no use in the head bar.
  const bool shown = isVisible() && FrmMapLoopControls->Tag == 1 && !Hidden;
  if (place.InHeadBar) {
    // In the head bar's first row, as high as that row.
    if (Panel3->isWindow())
      Panel3->setParent(HeadBar);
    Panel3->setFixedHeight(HeadBar->height());
    Panel3->move(place.Left, 0);
    Panel3->setVisible(shown);
    Panel3->raise();
    return headBarHeight;
  }
  if (!Panel3->isWindow())
    Panel3->setParent(this, Qt::Tool | Qt::FramelessWindowHint);
  Panel3->setFixedHeight(place.Height);
  Panel3->move(Client.Left + place.Left, Client.Top + place.Top);
  Panel3->setVisible(shown);
  if (shown)
    TieToWindow(Panel3, this);
  return headBarHeight + (shown ? place.Height : 0);
}

// Placed in the central area's own coordinates, whose child it is: clear of the docked lists
// below it, and on the left above the layer labels at the map's lower left.
void TFrmMap::ArrangeLayerSelector(const TClientArea& Client, int AboveMap, bool Hidden) {
  labelsTopArranged_ = ScreenElementsState.StackedLabelsTop;
  if (!FrmMapProducts)
    return;
  const TClientArea area{0, 0, Client.Width, Client.Height, Client.WindowTop};
  TPanelRect place =
      LayerSelectorPlace(area, FrmMapProducts->width(), AboveMap, ProgramSettings.SelectorOnRight);
  if (!ProgramSettings.SelectorOnRight && labelsTopArranged_ > 0)
    place.Height =
        std::clamp(DrawPanel->y() + labelsTopArranged_ - LabelsGap - place.Top, 0, place.Height);
  FrmMapProducts->setMaximumHeight(std::max(0, Client.Height - 165));
  FrmMapProducts->resize(place.Width, place.Height);
  FrmMapProducts->move(place.Left, place.Top);
  FrmMapProducts->setVisible(isVisible() && !Hidden);
  FrmMapProducts->raise();  // over the map's native window, its sibling
}

// The legend window, centred, while it has entries.
void TFrmMap::ArrangeLegendWindow(const TClientArea& Client, bool Hidden) {
  if (!legendWindow_)
    return;
  const TPanelRect place = LegendPlace(Client, legendWindow_->width(), legendWindow_->height());
  legendWindow_->move(place.Left, place.Top);
  legendWindow_->setVisible(isVisible() && !Hidden && !LegendState.LegendEntries.empty());
}

// The floating strip is a window of its own over the map. Shown before the main window had a
// window of its own, it would not be tied to it, and a window manager would let the main window
// cover it at the first click; so it is tied here, and whatever brings the main window to the
// front (start-up, a click on the map, the keys that show panels) raises it again.
void TFrmMap::RaiseLoopStrip() {
  if (Panel3 && Panel3->isWindow() && Panel3->isVisible())
    TieToWindow(Panel3, this);
}

void TFrmMap::FollowLayerLabels() {
  if (ScreenElementsState.StackedLabelsTop != labelsTopArranged_)
    ArrangePanels();
}

// ---- More Tools -----------------------------------------------------------------------------

void TFrmMap::CreateMoreTools() {
  Panel1 = new QWidget(HeadBar, Qt::Tool | Qt::FramelessWindowHint);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedWidth(MoreToolsWidth);
  auto* layout = new QVBoxLayout(Panel1);
  layout->addWidget(new TFindBox(Panel1));
  layout->addWidget(homeAlerts_ = new THomeAlertList(Panel1));
  auto* measure = new QPushButton("Measure", Panel1);
  measure->setObjectName("btnRuler");
  measure->setFocusPolicy(Qt::NoFocus);
  connect(measure, &QPushButton::clicked, this, [this] { ShowRulerWindow(*this); });
  layout->addWidget(measure, 0, Qt::AlignLeft);
  Panel1->hide();

  Button5 = new QPushButton("More Tools >>", HeadBar);
  Button5->setObjectName("Button5");
  Button5->setFocusPolicy(Qt::NoFocus);
  connect(Button5, &QPushButton::clicked, this, [this] { ToggleMoreTools(); });
  HeadBar->layout()->addWidget(Button5);
}

void TFrmMap::ToggleMoreTools() {
  const bool show = Panel1->isHidden();
  Button5->setText(show ? "More Tools <<" : "More Tools >>");
  Panel1->setVisible(show);
  PlaceMoreTools();
}

// In the map's top right corner, under the head bar's controls.
void TFrmMap::PlaceMoreTools() {
  if (!Panel1 || Panel1->isHidden())
    return;
  const QPoint corner = DrawPanel->mapToGlobal(QPoint(DrawPanel->width(), 0));
  Panel1->move(corner.x() - Panel1->width(), corner.y());
  TieToWindow(Panel1, this);
}

void TFrmMap::SizeWindow() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1016, 768);
  int width = area.width();
  int height = area.height();
  if (MapState.WindowWidthOverride >= 0) {
    setMinimumWidth(0);
    width = MapState.WindowWidthOverride;
  }
  if (MapState.WindowHeightOverride >= 0) {
    setMinimumHeight(0);
    height = MapState.WindowHeightOverride;
  }
  resize(width, height);
}

// The loop strip: one row in view, the others scrolled to. It floats over the map's top edge
// (a window of its own, since nothing else lies over the map's native window) or sits in the
// head bar; ArrangePanels chooses.
void TFrmMap::CreateLoopStrip() {
  Panel3 = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint);
  Panel3->setFixedSize(NarrowLoopStrip, LoopStripHeight);
  auto* stripLayout = new QVBoxLayout(Panel3);
  stripLayout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(Panel3);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  ScrollBox1 = new QWidget;
  ScrollBox1->setFixedWidth(NarrowLoopStrip - 2);
  scroll->setWidget(ScrollBox1);
  stripLayout->addWidget(scroll);
  Panel3->hide();
}

void TFrmMap::changeEvent(QEvent* Event) {
  QMainWindow::changeEvent(Event);
  if (Event->type() == QEvent::ActivationChange && isActiveWindow())
    RaiseLoopStrip();
}

void TFrmMap::resizeEvent(QResizeEvent* Event) {
  QMainWindow::resizeEvent(Event);
  ArrangePanels();
}

void TFrmMap::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  ArrangePanels();
}

void TFrmMap::moveEvent(QMoveEvent* Event) {
  QMainWindow::moveEvent(Event);
  ArrangePanels();
}

}  // namespace sq
