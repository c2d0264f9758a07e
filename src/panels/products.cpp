/*
 * Runs a product panel: a list of catalogue groups with small image buttons laid over the items,
 * and the popup menus that go with them. The constructor wires the list's callbacks and the
 * timers, then builds groups, image buttons and menus from the host's catalogue. A click on a list
 * item or image button becomes a row and column; StatusItem finds the live item behind them, the
 * host loads, renders or edits it, and the button images are set again from the layer's state.
 * Rows from PlacefileRow on are placefiles, kept in PlacefileLoadState. Button lists, fade
 * counters and the menu target sit in MapProductsState, shared by the methods.
 */
#include "panels/products.h"

#include "engine/frame.h"
#include "engine/map_texture.h"
#include "engine/raster_layers.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "panels/map_controls.h"
#include "panels/product_list.h"
#include "panels/radar_select.h"
#include "panels/window_placement.h"
#include "products/observation_products.h"
#include "products/placefile_load.h"

#include <QActionGroup>
#include <QCursor>
#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace sq {

// Holds plain pointers to the image buttons. The widgets belong to ProductList through Qt's parent
// link, so the lists must be emptied when the panel goes.
TMapProductsState MapProductsState;

// Forgets the button pointers without deleting a widget; live buttons stay on screen but can no
// longer be placed through the lists.
void ResetMapProductsState() { MapProductsState = {}; }
// Turns null by itself when the panel is destroyed, so code outside the panel can test it before
// use.
QPointer<TFrmMapProducts> FrmMapProducts;

namespace {

// Step count handed to FadeLayerOpacity when a layer is hidden, shown or refreshed.
constexpr int FadeSteps = 10;
// The loops that unload a site's other radar products run over columns 0 to 6.
constexpr int LocalRadarProductCount = 7;
// Groups 0 to 11 exist even where the host has no category, so the placefile group, when there is
// one, gets index 12.
constexpr int CatalogueRows = 12;

// Left unscoped so that the values convert to the int parameter of ImageButtonEvent.
enum TImageEvent { Enter, Leave, Press, Release };

std::string Num(int Value) { return std::to_string(Value); }

// Prefix "RC", row 3 and column 4 give "RC3R4". The refresh and visibility updates find their
// buttons by this name, and RowFromButtonName and ColFromButtonName can take such a name apart.
QString ItemName(const char* Prefix, int Row, int Col) {
  return QString::fromLatin1(Prefix) + QString::number(Row) + 'R' + QString::number(Col);
}

// Every image button but the smoothing button shows its bitmap with the colour of the bitmap's
// bottom-left pixel see-through, so that the item button shows around the glyph.
bool KeysBackground(const std::string& Folder) { return Folder != "smoothing"; }

void KeyOutBottomLeftColour(QPixmap& Image) {
  // Needs an image that is not null, which SelectorImage checks first. Image rows count from the
  // top, so height - 1 is the bottom one.
  const QImage pixels = Image.toImage();
  Image.setMask(Image.createMaskFromColor(pixels.pixelColor(0, pixels.height() - 1)));
}

// The bitmap of an image button; a file that is missing gives a plain drawn stand-in, so that
// an incomplete installation still shows working buttons.
QPixmap SelectorImage(const std::string& Folder, const std::string& File) {
  static QHash<QString, QPixmap> cache;
  const QString path = QString::fromStdString(ProgramFolder() + "/data/map_art/product_selector/" +
                                              Folder + "/" + File);
  if (const auto found = cache.constFind(path); found != cache.constEnd())
    return *found;
  QPixmap image(path);
  if (!image.isNull() && KeysBackground(Folder))
    KeyOutBottomLeftColour(image);
  if (image.isNull()) {
    image = QPixmap(19, 19);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool off = File.find("grayed") != std::string::npos ||
                     File.find("_off") != std::string::npos || File.rfind("in", 0) == 0;
    QColor color = off ? QColor(90, 90, 90) : QColor(200, 200, 200);
    if (File.find("_over") != std::string::npos)
      color = color.lighter(130);
    if (File.find("_down") != std::string::npos)
      color = color.darker(150);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 17, 17), 4, 4);
    painter.setPen(Qt::black);
    // The letter is the folder's first one in upper case, so a missing "refresh" bitmap shows an R
    // and a missing "probe" bitmap a P.
    painter.drawText(QRect(0, 0, 19, 19), Qt::AlignCenter,
                     QString(QChar(QLatin1Char(Folder.empty() ? '?' : Folder[0])).toUpper()));
  }
  cache.insert(path, image);
  return image;
}

// The filter an image layer is drawn with when smoothed.
TTextureFilter LayerFilter(const TMapLayer& Layer) {
  const TImageLayerData* data = Layer.ImageData();
  // A layer without image data falls back to Linear, so the caller gets a filter in either case.
  return data ? data->Smoother.Filter : TTextureFilter::Linear;
}

// Each filter other than Point counts as smooth. A tile goes from Linear to Point, and the next
// call gives it Smooth, which need not be the filter it had before.
TTextureFilter Flipped(TTextureFilter Filter, TTextureFilter Smooth) {
  return Filter == TTextureFilter::Point ? Smooth : TTextureFilter::Point;
}

// 16-bit gradient channel of the hover fade, as 8 bits.
int FadeChannel(int Channel, int Target, int V) {
  // V is the share of the original colour in thousandths: 1000 keeps Channel, 0 gives Target.
  // Channel 80 with Target 32768 and V 900 is 20560 in 16 bits, moves to 21781, and comes out as
  // 84 after the division by 257.
  const double value = (Channel / 255.0 * 65535 - Target) * V / 1000.0 + Target;
  return std::clamp(static_cast<int>(std::lround(value)) / 257, 0, 255);
}

// A TDateTime counts days from 30 December 1899 with the time of day as its fraction, so 1.25 is
// six hours into 31 December 1899. Rounding to whole milliseconds absorbs the error of the
// floating-point fraction.
QDateTime FromDateTime(TDateTime Value) {
  return QDateTime(QDate(1899, 12, 30), QTime(0, 0))
      .addMSecs(static_cast<qint64>(std::llround(Value * 86400000.0)));
}

// Moves a tenth of the way, so the change slows down near the target. From 45 to 220 the first
// step is 17.5, rounded to 18. A difference of 5 or less gives 0, so the opacity comes to rest up
// to 5 away from its target and the timer can stop.
int TargetOpacityStep(int Difference) {
  return static_cast<int>(std::nearbyint(Difference / 10.0));  // halves to even
}

}  // namespace

// ---- Image buttons --------------------------------------------------------------------------

TItemImageButton::TItemImageButton(QWidget* Parent, const QString& Name, const std::string& AFolder,
                                   int ARow, int ACol, QSize Size)
    : QLabel(Parent), Folder(AFolder), Row(ARow), Col(ACol) {
  // The object name is the key that findChild uses in UpdateRefreshButtonImage and
  // UpdateVisibilityButtonImage.
  setObjectName(Name);
  setFixedSize(Size);
  setScaledContents(true);
}

// Cheap enough to call on each hover event, since SelectorImage reads a bitmap from disk once and
// then serves it from its cache.
void TItemImageButton::SetImage(const std::string& File) {
  image_ = File;
  setPixmap(SelectorImage(Folder, File));
}

void TItemImageButton::enterEvent(QEnterEvent*) {
  if (OnEnter)
    OnEnter(*this);
}

void TItemImageButton::leaveEvent(QEvent*) {
  if (OnLeave)
    OnLeave(*this);
}

void TItemImageButton::mousePressEvent(QMouseEvent* Event) {
  if (OnPress)
    OnPress(*this);
  // An accepted press does not travel on to the parent list, and Qt sends the matching release to
  // this button.
  Event->accept();
}

void TItemImageButton::mouseReleaseEvent(QMouseEvent* Event) {
  // The button keeps the mouse while it is pressed, so the release can come from outside it.
  // Dragging off the button before letting go therefore cancels the action.
  if (OnRelease && rect().contains(Event->position().toPoint()))
    OnRelease(*this);
  Event->accept();
}

// ---- The panel ------------------------------------------------------------------------------

TFrmMapProducts::TFrmMapProducts(TProductPanelHost& Host, QWidget* Owner)
    : QWidget(Owner), host_(Host) {
  setWindowTitle("Product Selector");
  resize(272, 328);
  // Qt fills the panel with the palette's Window colour before paintEvent, which is why paintEvent
  // draws nothing itself.
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);

  ProductList = new TProductList(this);
  ProductList->setGeometry(rect());
  ProductList->OnDrawButton = [this](QPainter& Painter, int Group, int Button, const QRect& Rect,
                                     TButtonDrawState State) {
    ProductListDrawButton(Painter, Group, Button, Rect, State);
  };
  ProductList->OnButtonClicked = [this](int Group, int Button) {
    ProductListButtonClicked(Group, Button);
  };
  ProductList->OnRightMouseDown = [this](int Group, int Button, const QPoint& Pos) {
    ProductListMouseDown(Group, Button, Pos);
  };
  // Collapsing a group moves the rows below it, so the image buttons are placed again at once
  // instead of at the next tick of BtnPlacement.
  ProductList->OnCategoryCollapse = [this](int) {
    if (BtnPlacement->isActive())
      BtnPlacementTimer();
  };
  ProductList->OnClick = [this] {
    PlaceButtons();
    update();
  };
  // The image buttons are widgets of their own and do not move with the rows the list draws, so a
  // scroll has to move them too.
  ProductList->OnScrolled = [this] { PlaceButtons(); };

  MouseAlpha = new QTimer(this);
  MouseAlpha->setInterval(10);
  // Asking for the pointer is a round trip to the display server, a hundred times a second: it
  // is asked only while the pointer is over the panel, and elsewhere counts as far outside.
  // Away from the pointer, once the opacity and the group colours have come to rest, a tick has
  // nothing to do: the timer stops until the pointer enters or something gives it work again.
  connect(MouseAlpha, &QTimer::timeout, this, [this] {
    const bool pointerOver = underMouse();
    // The far-off point is mapped to global coordinates because MouseAlphaStep takes the panel's
    // origin off again; it then lies outside the list and each group.
    const bool changed =
        MouseAlphaStep(pointerOver ? QCursor::pos() : mapToGlobal(QPoint(-100000, -100000)));
    if (!changed && !pointerOver)
      MouseAlpha->stop();
  });
  MouseAlpha->start();
  // The list holds copies of the captions, so this poll carries changes made to the host's items
  // over to it.
  CaptionUpdate = new QTimer(this);
  CaptionUpdate->setInterval(200);
  connect(CaptionUpdate, &QTimer::timeout, this, &TFrmMapProducts::UpdateCaptions);
  CaptionUpdate->start();
  // Only set up here; showEvent starts it, and list clicks test whether it is active before they
  // place buttons at once.
  BtnPlacement = new QTimer(this);
  BtnPlacement->setInterval(500);
  connect(BtnPlacement, &QTimer::timeout, this, &TFrmMapProducts::BtnPlacementTimer);

  // Needs ProductList and MouseAlpha, because CreateGroups ends by placing the buttons and waking
  // that timer.
  CreateGroups();
  CreateMenus();
  FrmMapProducts = this;
}

TFrmMapProducts::~TFrmMapProducts() {
  // The global may already name a newer panel, and that one must stay.
  if (FrmMapProducts == this)
    FrmMapProducts = nullptr;
  MapProductsState.FadeCounters.clear();
  // The buttons die with ProductList once this body has run, so pointers left here would dangle in
  // state that outlives the panel.
  for (auto* list : {&MapProductsState.RefreshButtons, &MapProductsState.VisibilityButtons,
                     &MapProductsState.RadarSiteButtons, &MapProductsState.SettingsButtons,
                     &MapProductsState.ListButtons, &MapProductsState.SmoothingButtons,
                     &MapProductsState.ProbeButtons})
    list->clear();
  MapProductsState.WarningsListButton = MapProductsState.StormListButton = nullptr;
  MapProductsState.RadarMenuButtonName.clear();
}

int TFrmMapProducts::RowFromButtonName(const std::string& Name) {
  // Starts behind the two-letter prefix, so "RC3R12" finds the R at index 3 and the row is the "3"
  // between them. A name without that second R throws EConvertError.
  const std::size_t r = Name.find('R', 2);
  if (Name.size() < 2 || r == std::string::npos)
    throw EConvertError("'" + Name + "' is not a valid button name");
  return StrToInt(Name.substr(2, r - 2));
}

int TFrmMapProducts::ColFromButtonName(const std::string& Name) {
  // Starting at 1 skips the R of a prefix such as "RC". What follows the next R is the column, so
  // "RC3R12" gives 12.
  const std::size_t r = Name.find('R', 1);
  if (r == std::string::npos)
    throw EConvertError("'" + Name + "' is not a valid button name");
  return StrToInt(Name.substr(r + 1));
}

// Adds image buttons but removes none, so it expects a panel that has none yet. The fade counters
// it adds come first in the list, and catalogueItemCount_ records how many there are, so that
// placefile counters can later be cut off behind them.
void TFrmMapProducts::CreateGroups() {
  MapProductsState.FadeCounters.clear();
  ProductList->Groups.clear();
  catalogueItemCount_ = 0;
  for (int row = 0; row < CatalogueRows; ++row) {
    const TWeatherProductCategory* category = host_.Category(row);
    TProductListGroup group;
    if (category) {
      group.Caption = category->Caption;
      group.Collapsed = category->Collapsed;
    }
    // Pushed even without a category: a group's index is used as its catalogue row, and leaving
    // one out would shift the rows after it.
    ProductList->Groups.push_back(group);
    if (!category)
      continue;
    for (int col = 0; col < int(category->Items.size()); ++col) {
      // One counter for each drawn item, starting at 0, which means no hover colour.
      MapProductsState.FadeCounters.push_back({0, row, col});
      ProductList->Groups.back().Buttons.push_back(
          {col, category->Items[std::size_t(col)].Caption, col});
      CreateItemButtons(row, col);
      ++catalogueItemCount_;
    }
  }
  PlaceButtons();
  WakeMouseAlpha();  // new groups take their header colour on the next tick
}

TItemImageButton* TFrmMapProducts::AddImageButton(std::vector<TItemImageButton*>* List,
                                                  const QString& Name, const std::string& Folder,
                                                  int Row, int Col, QSize Size,
                                                  const std::string& Image, const char* Hint) {
  // Owned by ProductList as its Qt parent; the returned pointer and the one in List only refer to
  // it.
  auto* button = new TItemImageButton(ProductList, Name, Folder, Row, Col, Size);
  button->SetImage(Image);
  if (Hint)
    button->setToolTip(Hint);
  // List is null for the two text-list buttons, which are kept in pointers of their own instead.
  if (List)
    List->push_back(button);
  return button;
}

// Makes the image buttons one item needs, with the images of an item that is not loaded, and then
// gives each its place and its handlers. Offset is the distance from the item's top and from its
// left edge, or from its right edge when FromRight is set; PlaceButtons does the sum. The host
// must have a category for Row and an item at Col.
void TFrmMapProducts::CreateItemButtons(int Row, int Col) {
  const TWeatherProductCategoryItem& item = host_.Category(Row)->Items[std::size_t(Col)];
  const QSize small(19, 19), large(25, 25);
  struct Made {
    TItemImageButton* Button;
    const char* Kind;
    QPoint Offset;
    bool FromRight;
  };
  std::vector<Made> made;
  made.push_back({AddImageButton(&MapProductsState.RefreshButtons, ItemName("RC", Row, Col),
                                 "refresh", Row, Col, small, "refresh_grayed.bmp", "Refresh"),
                  "refresh",
                  {11, 26},
                  false});
  made.push_back({AddImageButton(&MapProductsState.VisibilityButtons, ItemName("VC", Row, Col),
                                 "visible", Row, Col, small, "invisible.bmp", "Toggle Visibility"),
                  "visibility",
                  {33, 26},
                  false});
  if (Row == LocalRadarCategory) {
    made.push_back({AddImageButton(&MapProductsState.RadarSiteButtons, ItemName("LC", Row, Col),
                                   "radar_list", Row, Col, large, "list.bmp", "Select Radar Site"),
                    "radar",
                    {35, 8},
                    true});
    made.back().Button->hide();
  }
  // The name is built before AddImageButton adds to the list, so the first button gets number 0.
  // These names carry no row or column, so FindButton searches by the fields instead.
  const auto numbered = [](const char* Prefix, const std::vector<TItemImageButton*>& List) {
    return QString::fromLatin1(Prefix) + QString::number(List.size());
  };
  made.push_back({AddImageButton(&MapProductsState.SettingsButtons,
                                 numbered("CB", MapProductsState.SettingsButtons), "layer_settings",
                                 Row, Col, small, "settings_up.bmp", "Layer Settings"),
                  "settings",
                  {55, 26},
                  false});
  if (item.HasOptions)
    made.push_back(
        {AddImageButton(&MapProductsState.ListButtons, numbered("SB", MapProductsState.ListButtons),
                        "radar_list", Row, Col, large, "list.bmp", nullptr),
         "options",
         {35, 29},
         true});
  if (item.Filtering)
    made.push_back({AddImageButton(&MapProductsState.SmoothingButtons,
                                   numbered("OB", MapProductsState.SmoothingButtons), "smoothing",
                                   Row, Col, small, "smoothing_off_up.bmp", "Toggle Smoothing"),
                    "smoothing",
                    {77, 26},
                    false});
  if (Row == 10 || (Row == 2 && Col == 2))
    made.push_back({AddImageButton(&MapProductsState.ProbeButtons,
                                   numbered("PB", MapProductsState.ProbeButtons), "probe", Row, Col,
                                   small, "probe_off.bmp", "Probe Data"),
                    "probe",
                    {101, 26},
                    false});
  // UpdateTextListButtonImage tests for the same two items, so a change here has to be made there
  // as well. The button takes the same offset as the smoothing button.
  if ((Row == 2 && Col == 2) || (Row == 3 && Col == 0)) {
    const bool warnings = Row == 2;
    auto* button = AddImageButton(nullptr, ItemName(warnings ? "TC" : "SC", Row, Col), "text_list",
                                  Row, Col, small, "tlist_grayed.bmp", "Open list");
    (warnings ? MapProductsState.WarningsListButton : MapProductsState.StormListButton) = button;
    made.push_back({button, "textlist", {77, 26}, false});
  }
  for (const Made& m : made) {
    m.Button->Offset = m.Offset;
    m.Button->FromRight = m.FromRight;
    BindImageButton(*m.Button, m.Kind);
  }
}

// Kind is copied into each handler because the handlers outlive the string passed in. It selects
// the branch in ImageButtonEvent.
void TFrmMapProducts::BindImageButton(TItemImageButton& Button, const std::string& Kind) {
  Button.OnEnter = [this, Kind](TItemImageButton& B) { ImageButtonEvent(B, Kind, Enter); };
  Button.OnLeave = [this, Kind](TItemImageButton& B) { ImageButtonEvent(B, Kind, Leave); };
  Button.OnPress = [this, Kind](TItemImageButton& B) { ImageButtonEvent(B, Kind, Press); };
  Button.OnRelease = [this, Kind](TItemImageButton& B) { ImageButtonEvent(B, Kind, Release); };
}

// Turns enter, leave, press and release into an image and, on release, an action; the radar button
// alone acts on press. Leave goes back to the image that matches the item's state. Buttons that
// need a layer keep their greyed image while the item is not loaded, whereas settings, options and
// radar respond either way.
void TFrmMapProducts::ImageButtonEvent(TItemImageButton& Button, const std::string& Kind,
                                       int Event) {
  const int row = Button.Row, col = Button.Col;
  const bool loaded = IsItemLoaded(row, col);
  // A function and not a stored value, because ToggleVisibility changes the answer between here
  // and its use.
  const auto v = [&] { return std::string(IsItemVisible(row, col) ? "visible" : "invisible"); };
  if (Kind == "refresh") {
    if (Event == Leave)
      UpdateRefreshButtonImage(row, col);
    else if (loaded)
      Button.SetImage(Event == Press ? "refresh_down.bmp" : "refresh_over.bmp");
    if (Event == Release && loaded)
      RefreshLayer(row, col);
  } else if (Kind == "visibility") {
    if (Event == Leave) {
      UpdateVisibilityButtonImage(row, col);
    } else if (loaded) {
      if (Event == Release) {
        ToggleVisibility(row, col);
        host_.RenderMapFrame(true, false, false);
      }
      // Comes after the toggle: ToggleVisibility sets the plain image, and the pointer is still
      // over the button, so the hover image has to replace it.
      Button.SetImage(v() + (Event == Press ? "_down.bmp" : "_over.bmp"));
    }
  } else if (Kind == "settings") {
    Button.SetImage(Event == Enter   ? "settings_over.bmp"
                    : Event == Press ? "settings_down.bmp"
                                     : "settings_up.bmp");
    if (Event == Release)
      host_.EditLayerSettings(row, col);
  } else if (Kind == "options") {
    Button.SetImage(Event == Leave   ? "list.bmp"
                    : Event == Press ? "list_down.bmp"
                                     : "list_over.bmp");
    if (Event == Release)
      ShowItemOptions(row, col);
  } else if (Kind == "smoothing") {
    if (Event == Release) {
      ToggleSmoothing(row, col);
      host_.RenderMapFrame(true, false, false);
      Button.SetImage("smoothing_on_over.bmp");
    } else if (Event == Leave) {
      UpdateSmoothingButtonImage(row, col);
    } else if (loaded) {
      Button.SetImage(Event == Press ? "smoothing_on_down.bmp" : "smoothing_on_over.bmp");
    }
  } else if (Kind == "probe") {
    if (Event == Leave)
      UpdateProbeButtonImage(row, col);
    else if (loaded)
      Button.SetImage(Event == Press ? "probe_down.bmp" : "probe_over.bmp");
    if (Event == Release && loaded)
      host_.ProbeItem(row, col);
  } else if (Kind == "radar") {
    Button.SetImage(Event == Leave   ? "list.bmp"
                    : Event == Press ? "list_down.bmp"
                                     : "list_over.bmp");
    if (Event == Press) {
      // Remembers which item the radar menu is for, as a name such as "MC0R3" that RadarMenuPopup
      // and RadarMenuClick parse again. It must be set before either runs.
      MapProductsState.RadarMenuButtonName = "MC" + Num(row) + "R" + Num(col);
      const QPoint at = QCursor::pos() + QPoint(5, 5);
      ShowRadarSelector(at.x(), at.y(), col);
      // The press handler gets no mouse event, so the button held down is asked from Qt. A right
      // press opens the plain site menu as well as the chooser, refilled first so that its ticks
      // match the loaded sites.
      if (QGuiApplication::mouseButtons() & Qt::RightButton) {
        RadarMenuPopup();
        RadarMenu->popup(QCursor::pos());
      }
    }
  } else if (Kind == "textlist") {
    if (Event == Leave)
      UpdateTextListButtonImage(row, col);
    else if (loaded)
      Button.SetImage(Event == Press ? "tlist_down.bmp" : "tlist_over.bmp");
    if (Event == Release && loaded) {
      // Only items in rows 2 and 3 have this button, so the other branch is row 2.
      if (row == 3)
        host_.ShowTextList(0, !host_.StormAttributeListCurrent());
      else
        host_.ShowTextList(1, false);
    }
  }
}

// The window ends where its groups end: the map, and the layer labels drawn at its lower left,
// show below a short list.
void TFrmMapProducts::FitToContent() {
  // The lower limit of 1 matters because Qt takes an empty mask as no mask, which would show the
  // whole panel. With content ending at 200 in a panel 328 high, the lower 128 pixels are cut
  // away. The mask is compared before it is set, as BtnPlacement comes here twice a second.
  const QRect content(0, 0, width(), std::clamp(ProductList->ContentBottom(), 1, height()));
  if (content == rect())
    clearMask();
  else if (mask() != QRegion(content))
    setMask(content);
}

// Has to run after anything that moves, collapses or scrolls rows. It shows the buttons of
// expanded groups at their item's current position and hides the rest.
void TFrmMapProducts::PlaceButtons() {
  FitToContent();
  const auto place = [this](TItemImageButton* Button) {
    if (!Button)
      return;
    // A row past the end of the groups counts as collapsed, so its button is hidden and the list
    // is not read out of range.
    const bool expanded = Button->Row < int(ProductList->Groups.size()) &&
                          !ProductList->Groups[std::size_t(Button->Row)].Collapsed;
    Button->setVisible(expanded);
    if (!expanded)
      return;
    const QRect item = ProductList->ButtonRect(Button->Row, Button->Col);
    const int right = item.left() + item.width();
    // For an item from x = 10 with width 240, an offset of 35 from the right puts the button's
    // left edge at 215, and one of 33 from the left at 43.
    Button->move(Button->FromRight ? right - Button->Offset.x() : item.left() + Button->Offset.x(),
                 item.top() + Button->Offset.y());
  };
  for (const auto* list : {&MapProductsState.RefreshButtons, &MapProductsState.VisibilityButtons,
                           &MapProductsState.RadarSiteButtons, &MapProductsState.SettingsButtons,
                           &MapProductsState.ListButtons, &MapProductsState.SmoothingButtons,
                           &MapProductsState.ProbeButtons})
    std::for_each(list->begin(), list->end(), place);
  place(MapProductsState.WarningsListButton);
  place(MapProductsState.StormListButton);
}

// Catches moves of the rows that no callback reported, and repaints the panel when the host asks
// for it.
void TFrmMapProducts::BtnPlacementTimer() {
  PlaceButtons();
  if (host_.RedrawPanels())
    update();
}

void TFrmMapProducts::showEvent(QShowEvent*) {
  // Hiding does not stop the timer here, so a second show must not start it again and put off its
  // next tick.
  if (!BtnPlacement->isActive())
    BtnPlacement->start();
  WakeMouseAlpha();
}

void TFrmMapProducts::enterEvent(QEnterEvent*) { WakeMouseAlpha(); }

// To be called after any change that leaves opacity or group colours to be worked out, since the
// timer stops itself once both are at rest.
void TFrmMapProducts::WakeMouseAlpha() {
  if (!MouseAlpha->isActive())
    MouseAlpha->start();
}

void TFrmMapProducts::SetTargetOpacity(int Target) {
  targetOpacity_ = Target;
  WakeMouseAlpha();
}

void TFrmMapProducts::resizeEvent(QResizeEvent*) {
  // The list takes its new size before the buttons are placed, because their positions are read
  // from it.
  ProductList->setGeometry(rect());
  PlaceButtons();
}

void TFrmMapProducts::paintEvent(QPaintEvent*) {
  // Each paint moves the fades one step and, while one is moving, asks for another paint 15 ms
  // later; when they rest, the chain ends. With ProductList as the receiver, Qt drops the call if
  // the list is gone by then.
  if (StepFadeCounters())
    QTimer::singleShot(15, ProductList, qOverload<>(&QWidget::update));
}

// ---- State of an item -----------------------------------------------------------------------

int TFrmMapProducts::RadarSiteOf(int Col) const {
  int site = -1;
  // The setting "tagIdx" holds the index of the radar site chosen for this column. Text that is
  // not a number gives -1, meaning no site.
  if (!TryStrToInt(host_.GetLayerSetting(LocalRadarCategory, Col, "tagIdx"), site))
    return -1;
  return site;
}

// Local radar keeps an entry for each product and site, so the column's chosen site decides which
// one is returned. Other rows have one item for each column. The result is null for a missing
// category or a column out of range, and callers must test it.
TWeatherProductCategoryItem* TFrmMapProducts::StatusItem(int Row, int Col) const {
  if (Row == LocalRadarCategory)
    return host_.LocalRadarEntry(Col, RadarSiteOf(Col));
  TWeatherProductCategory* category = host_.Category(Row);
  if (!category || Col < 0 || Col >= int(category->Items.size()))
    return nullptr;
  return &category->Items[std::size_t(Col)];
}

// Lends the layer without giving it away; the pointer is good only until the item's Layer is
// reset, as ClearLayer and UnloadLocalRadar do.
TMapLayer* TFrmMapProducts::ItemLayer(int Row, int Col) const {
  const TWeatherProductCategoryItem* item = StatusItem(Row, Col);
  return item ? item->Layer.get() : nullptr;
}

bool TFrmMapProducts::IsItemLoaded(int Row, int Col) const {
  // A placefile may exist without anything to draw, for instance when a click has to load it
  // again, so Drawable decides and not the pointer alone.
  if (Row >= PlacefileRow) {
    const TMapPlacefileLayer* placefile = PlacefileAt(Col);
    return placefile && placefile->Drawable;
  }
  return ItemLayer(Row, Col) != nullptr;
}

bool TFrmMapProducts::IsItemVisible(int Row, int Col) const {
  if (Row >= PlacefileRow) {
    const TMapPlacefileLayer* placefile = PlacefileAt(Col);
    return placefile && placefile->Visible;
  }
  const TMapLayer* layer = ItemLayer(Row, Col);
  return layer && layer->Visible;
}

// Needed for buttons whose object names carry only a running number. Null means the item has no
// button of that sort.
TItemImageButton* TFrmMapProducts::FindButton(const std::vector<TItemImageButton*>& List, int Row,
                                              int Col) const {
  const auto found = std::find_if(List.begin(), List.end(), [&](const TItemImageButton* B) {
    return B->Row == Row && B->Col == Col;
  });
  return found == List.end() ? nullptr : *found;
}

// The pointer goes stale when a counter is added or removed, so read or write it at once and do
// not keep it.
int* TFrmMapProducts::FadeCounterOf(int Row, int Col) {
  const auto found =
      std::find_if(MapProductsState.FadeCounters.begin(), MapProductsState.FadeCounters.end(),
                   [&](const TFadeCounter& C) { return C.Row == Row && C.Col == Col; });
  return found == MapProductsState.FadeCounters.end() ? nullptr : &found->Counter;
}

// Placefile rows have no image buttons, so the search finds nothing for them and the call does no
// harm.
void TFrmMapProducts::UpdateRefreshButtonImage(int Row, int Col) {
  if (auto* button = ProductList->findChild<TItemImageButton*>(ItemName("RC", Row, Col)))
    button->SetImage(IsItemLoaded(Row, Col) ? "refresh.bmp" : "refresh_grayed.bmp");
}

// A hidden layer and an item without a layer get the same image.
void TFrmMapProducts::UpdateVisibilityButtonImage(int Row, int Col) {
  if (auto* button = ProductList->findChild<TItemImageButton*>(ItemName("VC", Row, Col)))
    button->SetImage(!IsItemLoaded(Row, Col)   ? "invisible.bmp"
                     : IsItemVisible(Row, Col) ? "visible.bmp"
                                               : "invisible.bmp");
}

void TFrmMapProducts::UpdateSmoothingButtonImage(int Row, int Col) {
  // The "on" image stands for a loaded layer; the filter of its tiles is not looked at.
  if (auto* button = FindButton(MapProductsState.SmoothingButtons, Row, Col))
    button->SetImage(IsItemLoaded(Row, Col) ? "smoothing_on_up.bmp" : "smoothing_off_up.bmp");
}

void TFrmMapProducts::UpdateProbeButtonImage(int Row, int Col) {
  if (auto* button = FindButton(MapProductsState.ProbeButtons, Row, Col))
    button->SetImage(IsItemLoaded(Row, Col) ? "probe_up.bmp" : "probe_off.bmp");
}

void TFrmMapProducts::UpdateTextListButtonImage(int Row, int Col) {
  TItemImageButton* button = Row == 2 && Col == 2   ? MapProductsState.WarningsListButton
                             : Row == 3 && Col == 0 ? MapProductsState.StormListButton
                                                    : nullptr;
  if (button)
    button->SetImage(IsItemLoaded(Row, Col) ? "tlist.bmp" : "tlist_grayed.bmp");
}

// Brings an item's buttons in line after its layer came, went or changed visibility. An item that
// lacks one of these buttons is skipped by the method concerned.
void TFrmMapProducts::UpdateItemButtons(int Row, int Col) {
  UpdateRefreshButtonImage(Row, Col);
  UpdateVisibilityButtonImage(Row, Col);
  UpdateTextListButtonImage(Row, Col);
  UpdateSmoothingButtonImage(Row, Col);
  UpdateProbeButtonImage(Row, Col);
  ProductList->update();
}

void TFrmMapProducts::UpdateCaptions() {
  // Runs every 200 ms: the list repaints only when a caption changed, so the panel rests.
  bool changed = false;
  const auto assign = [&changed](auto& Caption, const auto& Text) {
    if (Caption != Text) {
      Caption = Text;
      changed = true;
    }
  };
  // Stops at the catalogue rows; placefile captions are set by RebuildPlacefileCategory.
  for (int row = 0; row < CatalogueRows && row < int(ProductList->Groups.size()); ++row) {
    for (auto& button : ProductList->Groups[std::size_t(row)].Buttons) {
      if (row == LocalRadarCategory) {
        const TWeatherProductCategoryItem* entry = StatusItem(row, button.Index);
        // A radar entry gets its caption when a site is chosen. Until then it may be empty, and
        // the list keeps the category's own caption.
        if (entry && !entry->Caption.empty())
          assign(button.Caption, entry->Caption);
      } else if (const TWeatherProductCategoryItem* item = StatusItem(row, button.Index)) {
        assign(button.Caption, item->Caption);
      }
    }
  }
  if (changed)
    ProductList->update();
}

void TFrmMapProducts::CollapseAll() {
  for (auto& group : ProductList->Groups)
    group.Collapsed = true;
  // The order counts: the image buttons are placed from the list's positions, so they come after
  // the list has taken in the collapsed groups.
  ProductList->ScrollBy(0);
  PlaceButtons();
}

// ---- Clicks, drawing, hover -----------------------------------------------------------------

void TFrmMapProducts::ProductListButtonClicked(int Group, int Button) {
  if (BtnPlacement->isActive())
    BtnPlacementTimer();
  // A click may also be made in code, through ForcedProductRow and ForcedProductCol. Without a
  // real list item both must be set, or there is nothing to act on; the test also guards the
  // lookup into Groups below.
  const bool fromList = Group >= 0 && Group < int(ProductList->Groups.size()) && Button >= 0 &&
                        Button < int(ProductList->Groups[std::size_t(Group)].Buttons.size());
  if (!fromList && (MapProductsState.ForcedProductRow < 0 || MapProductsState.ForcedProductCol < 0))
    return;
  // Each forced value replaces its own half of the click, so the row may be forced while the
  // column still comes from the list.
  const int row =
      MapProductsState.ForcedProductRow > -1 ? MapProductsState.ForcedProductRow : Group;
  const int col = MapProductsState.ForcedProductCol > -1
                      ? MapProductsState.ForcedProductCol
                      : ProductList->Groups[std::size_t(Group)].Buttons[std::size_t(Button)].Index;
  host_.RecordCatalogueEvent(row, col);

  if (row == LocalRadarCategory) {
    const int current = host_.CurrentRadarSite();
    const TWeatherProductCategoryItem* entry = host_.LocalRadarEntry(col, current);
    // A click on the product already loaded for the current site only hides or shows it. With
    // another site chosen, or no layer, the product is loaded for the current site instead.
    if (RadarSiteOf(col) == current && entry && entry->Layer) {
      ToggleVisibility(row, col);
    } else if (const TWeatherProductCategory* category = host_.Category(row);
               category && col >= 0 && col < int(category->Items.size()) && current >= 0 &&
               current < int(MapDataState.RadarSites.size())) {
      // One site shows one local radar product at a time.
      for (int p = 0; p < LocalRadarProductCount; ++p) {
        if (p == col)
          continue;
        // Only entries of the current site are unloaded; products of other sites stay as they are.
        UnloadLocalRadar(p, current, true);
        UpdateRefreshButtonImage(row, p);
        UpdateVisibilityButtonImage(row, p);
        UpdateSmoothingButtonImage(row, p);
      }
      // Must come before LoadProduct and the button updates, because StatusItem finds the radar
      // entry through this setting.
      host_.SetLayerSetting(row, col, "tagIdx", Num(current));
      host_.SelectRadarSite(current);
      if (TWeatherProductCategoryItem* site = host_.LocalRadarEntry(col, current)) {
        const std::string& id = MapDataState.RadarSites[std::size_t(current)].SiteId;
        // Keeps the last three characters of the site id, so "KTLX" is shown as "TLX" before the
        // product's caption. An id of three characters or fewer is used whole.
        site->Caption = id.substr(id.size() > 3 ? id.size() - 3 : 0) + " " +
                        category->Items[std::size_t(col)].Caption;
      }
      host_.LoadProduct(row, col, false, true);
    }
  } else if (row >= PlacefileRow) {
    if (TMapPlacefileLayer* placefile = PlacefileAt(col)) {
      if (placefile->Drawable) {
        placefile->Visible = !placefile->Visible;
      } else {
        // Copied, with the slot looked up as well, before the unload, since the text belongs to
        // the placefile about to be unloaded.
        const std::string source = placefile->Source;
        const int slot = PlacefileSlotOf(col);
        UnloadPlacefile(slot, false);
        LoadPlacefile(source, slot, false, true, true, false);
      }
      host_.SavePlacefileList();
    }
  } else if (ItemLayer(row, col)) {
    // With a layer the click hides or shows it; an item that exists without one is loaded. An
    // unknown row or column does neither.
    ToggleVisibility(row, col);
  } else if (StatusItem(row, col)) {
    host_.LoadProduct(row, col, false, true);
  }
  UpdateVisibilityButtonImage(row, col);
  ProductList->update();
  host_.RenderMapFrame(true, true, false);
  host_.FocusMainWindow();
}

void TFrmMapProducts::ProductListDrawButton(QPainter& Painter, int Group, int Button,
                                            const QRect& Rect, const TButtonDrawState& State) {
  const int row = Group;
  const TProductListButton& button =
      ProductList->Groups[std::size_t(Group)].Buttons[std::size_t(Button)];
  const int col = button.Index;
  // R is left plus width, one more than QRect::right() would give. T and B leave a pixel free at
  // the top and bottom, which keeps neighbouring items apart.
  const int L = Rect.left(), T = Rect.top() + 1, R = Rect.left() + Rect.width(),
            B = Rect.top() + Rect.height() - 1;
  const int* counterPlace = FadeCounterOf(row, col);
  const int counter = counterPlace ? *counterPlace : 0;
  const bool loaded = IsItemLoaded(row, col);
  const bool visible = IsItemVisible(row, col);

  // A loaded and visible item is nearly black, a loaded but hidden one dark grey and one not
  // loaded lighter grey. Hovering darkens the greys.
  QColor background = loaded ? (visible     ? QColor(0, 0, 1)
                                : State.Hot ? QColor(30, 30, 30)
                                            : QColor(50, 50, 50))
                             : (State.Hot ? QColor(60, 60, 60) : QColor(80, 80, 80));
  if (State.Pressed)
    background = QColor(0, 0, 1);
  Painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(L, T, R - L, B - T), 15, 15);
  if (counter == 0) {
    Painter.setPen(visible ? QColor(0, 0, 255) : background);
    Painter.setBrush(background);
    Painter.drawPath(rounded);
  } else {
    // The counter runs from 0 to 1000 and v is what is left of the plain colour: a counter of 250
    // keeps 750 thousandths of it. The targets passed to towards are 16-bit channel values, so
    // 65535 is full blue.
    const int v = 1000 - std::min(counter, 1000);
    const auto towards = [&](int Red, int Green, int Blue) {
      return QColor(FadeChannel(background.red(), Red, v),
                    FadeChannel(background.green(), Green, v),
                    FadeChannel(background.blue(), Blue, v));
    };
    QLinearGradient gradient(L, T, L, B);
    gradient.setColorAt(0, towards(0, 32768, 65535));
    gradient.setColorAt(1, towards(0, 0, 65535));
    Painter.save();
    // fillRect knows nothing of the rounded corners, so the clip cuts them. Save and restore keep
    // that clip away from the text drawn afterwards.
    Painter.setClipPath(rounded);
    Painter.fillRect(QRect(L, T, R - L, B - T), gradient);
    Painter.restore();
  }

  QFont captionFont("Calibri");
  captionFont.setPointSize(12);
  Painter.setFont(captionFont);
  Painter.setPen(Qt::white);
  const QFontMetrics captionMetrics(captionFont);
  const auto drawAt = [&](int X, int Y, const std::string& Text) {
    // drawText wants the baseline; adding the font's ascent lets callers give the top of the text.
    // The font set on the painter at that moment is used, so it must be set before the call.
    Painter.drawText(QPoint(X, Y + QFontMetrics(Painter.font()).ascent()), WidgetText(Text));
  };
  const std::string& caption = button.Caption;
  // Splits a long placefile name over two lines: 40 characters give 33 and 7. The second line is
  // not split again.
  if (row >= PlacefileRow && caption.size() > 33) {
    drawAt(L + 16, T + 3, caption.substr(0, 33));
    drawAt(L + 16, T + 19, caption.substr(33));
  } else {
    drawAt(L + 16, T + 3, caption);
  }

  QFont statusFont("Calibri");
  statusFont.setPointSize(10);
  Painter.setFont(statusFont);
  std::string status;
  // Stays null for placefiles, so the progress bar below is drawn for catalogue items only.
  const TWeatherProductCategoryItem* entry = nullptr;
  if (row >= PlacefileRow) {
    if (const TMapPlacefileLayer* placefile = PlacefileAt(col)) {
      // The placefile's own status text comes first. Otherwise one that is not pending shows its
      // time, and a pending one shows the download unless it is disabled, in which case the line
      // stays empty.
      if (!placefile->StatusText.empty())
        status = placefile->StatusText;
      else if (!placefile->Pending)
        status = "Last updated " +
                 FromDateTime(placefile->LastUpdated)
                     .toString(QString::fromStdString(GlobalsState.ShortDateFormat) + " h:mm:ss AP")
                     .toStdString();
      else if (!placefile->Disabled)
        status = "Downloading...";
    }
  } else if ((entry = StatusItem(row, col))) {
    status = entry->Status;
  }
  drawAt(L + 16, T + 46, status);

  if (entry && entry->Downloading) {
    const int w = QFontMetrics(statusFont).horizontalAdvance(WidgetText(status));
    Painter.setPen(Qt::NoPen);
    // The bar starts 21 pixels right of the status text and ends 10 short of the item's edge. A
    // status so long that no room is left gets no bar.
    const QRect track(QPoint(L + w + 21, T + 50), QPoint(R - 10, T + 60));
    if (track.left() < track.right())
      Painter.fillRect(QRect(track.left(), track.top(), track.right() - track.left(), 10),
                       QColor(110, 110, 110));
    // Max is 0 while the size is not known; only the grey track is drawn then, and the division is
    // avoided.
    if (entry->Max != 0) {
      // With L = 0, R = 240 and a text 60 wide, half done ends at 86 + 72 = 158 and fully done at
      // 86 + 144 = 230, which is the track's right end.
      const int end =
          L + w + 26 +
          static_cast<int>(std::lround(double(entry->Position) / entry->Max * (R - L - w - 36)));
      if (end > L + w + 22)
        Painter.fillRect(QRect(L + w + 22, T + 52, end - (L + w + 22), 6), QColor(20, 205, 20));
    }
  }
}

// Moves each counter one step towards 1000 under the pointer or 0 elsewhere. Rising takes two
// steps of 100 and then sixteen of 50, so 18 paints in all; falling by 35 takes 29. The result
// tells paintEvent whether another paint is due.
bool TFrmMapProducts::StepFadeCounters() {
  bool moving = false;
  for (TFadeCounter& fade : MapProductsState.FadeCounters) {
    const bool hot = ProductList->DrawState(fade.Row, fade.Col).Hot;
    const int before = fade.Counter;
    if (hot && fade.Counter < 1000)
      fade.Counter += fade.Counter < 200 ? 100 : 50;
    else if (!hot)
      fade.Counter -= 35;
    // Clamped before the comparison, so that an item resting at 0, taken to -35 and back, does not
    // count as moving and keep the repaints going.
    fade.Counter = std::clamp(fade.Counter, 0, 1000);
    moving = moving || fade.Counter != before;
  }
  // The list is a child painted in this same pass; asking it to repaint again when nothing
  // moved would paint this panel beneath it again, and so on without end.
  if (moving)
    ProductList->update();
  return moving;
}

// One tick of the hover effect: sets the target opacity and the group colours from the pointer's
// place and moves the opacity one step. It returns false once nothing changed, which lets the
// timer stop.
bool TFrmMapProducts::MouseAlphaStep(const QPoint& GlobalPos) {
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  const QPoint at = GlobalPos - origin;
  bool inside = false;
  // The active area runs from the top of the first group to the bottom of the last, not over the
  // whole panel. Group bounds are in the list's coordinates, so the list's own position is added.
  if (!ProductList->Groups.empty()) {
    const int top = ProductList->GroupBounds(0).top() + ProductList->y();
    const QRect last = ProductList->GroupBounds(int(ProductList->Groups.size()) - 1);
    const int bottom = last.top() + last.height() + ProductList->y();
    inside = at.x() >= ProductList->x() && at.x() <= ProductList->x() + ProductList->width() &&
             at.y() >= top && at.y() <= bottom;
  }
  targetOpacity_ = inside ? 220 : 45;
  bool recoloured = false;
  for (int g = 0; g < int(ProductList->Groups.size()); ++g) {
    const QColor colour = ProductList->GroupBounds(g).translated(ProductList->pos()).contains(at)
                              ? QColor(128, 128, 128)
                              : QColor(110, 110, 110);
    auto& group = ProductList->Groups[std::size_t(g)];
    recoloured = recoloured || group.Color != colour;
    group.Color = colour;
  }
  if (recoloured)
    ProductList->update();
  const int step = TargetOpacityStep(targetOpacity_ - opacity_);
  opacity_ += step;
  return recoloured || step != 0;
}

void TFrmMapProducts::ProductListMouseDown(int Group, int Button, const QPoint& GlobalPos) {
  // Group and Button must be valid indices, as they are used without a test.
  const auto& group = ProductList->Groups[std::size_t(Group)];
  if (group.Collapsed)
    return;
  // Kept in shared state because popup returns at once and the menu's handlers read the target
  // only when an entry is chosen.
  MapProductsState.MenuCol = group.Buttons[std::size_t(Button)].Index;
  MapProductsState.MenuRow = Group;
  if (MapProductsState.MenuRow > CatalogueRows - 1) {
    // For placefiles the column is a position among those loaded. It is turned into a slot here,
    // so the handlers of PlacefileMenu can use MenuCol directly as an index into Placefiles.
    MapProductsState.MenuCol = PlacefileSlotOf(MapProductsState.MenuCol);
    PlacefileMenu->popup(GlobalPos);
  } else {
    LayerMenu->popup(GlobalPos);
  }
}

// ---- Per-layer actions ----------------------------------------------------------------------

void TFrmMapProducts::FlipMenuCaption(int Row, int Col, int Entry, const char* From,
                                      const char* To) {
  // Items without a menu, or with one too short to hold Entry, are left alone, so callers need not
  // check first.
  QMenu* menu = host_.ProductMenu(Row, Col);
  if (!menu)
    return;
  const QList<QAction*> entries = menu->actions();
  if (Entry >= entries.size())
    return;
  QAction* action = entries[Entry];
  // Text other than From, whatever it is, turns into From, so the caption must match exactly, with
  // its ampersand, for the flip to work both ways.
  action->setText(action->text() == From ? To : From);
}

void TFrmMapProducts::ToggleVisibility(int Row, int Col) {
  TMapLayer* layer = ItemLayer(Row, Col);
  if (!layer) {
    // A radar product without a layer is loaded if it already has a caption, which it gets when a
    // site is chosen. In other rows there is nothing to toggle.
    if (Row != LocalRadarCategory)
      return;
    const TWeatherProductCategoryItem* entry = StatusItem(Row, Col);
    if (entry && !entry->Caption.empty())
      host_.LoadProduct(LocalRadarCategory, Col, false, true);
  } else if (layer->Visible) {
    // Hiding fades before the flag is cleared and showing sets the flag before the fade, so in
    // both cases the fade runs on a layer marked visible.
    FadeLayerOpacity(*layer, 0, FadeSteps);
    layer->Visible = false;
  } else {
    layer->Visible = true;
    FadeLayerOpacity(*layer, 1000, FadeSteps);
  }
  FlipMenuCaption(Row, Col, 0, "&Hide", "&Show");
  UpdateVisibilityButtonImage(Row, Col);
}

void TFrmMapProducts::RefreshLayer(int Row, int Col) {
  const TWeatherProductCategoryItem* item = StatusItem(Row, Col);
  TMapLayer* layer = item ? item->Layer.get() : nullptr;
  if (!layer)
    return;
  // Items marked SilentUpdate skip the fade and are simply hidden until the new data is in.
  if (!item->SilentUpdate)
    FadeLayerOpacity(*layer, 0, FadeSteps);
  layer->Visible = false;
  // Rendering stays locked until the reload has been asked for, including the 50 ms pause, which
  // blocks the calling thread. A return added before UnlockRendering would leave it locked.
  LockRendering();
  QThread::msleep(50);
  // The old picture's tiles are given back before the load, while the lock keeps the renderer away
  // from them.
  if (layer->IsStillPicture())
    ReleaseTextureTiles(layer->ImageTexture());
  host_.LoadProduct(Row, Col, false, true);
  UnlockRendering();
}

void TFrmMapProducts::ToggleSmoothing(int Row, int Col) {
  if (Row == LocalRadarCategory) {
    TMapLayer* raster = ItemLayer(Row, Col);
    if (raster && raster->IsStillPicture() && raster->ImageTexture()) {
      const TTextureFilter smooth = LayerFilter(*raster);
      // Flips the two filters of a radar tile separately, so tiles that start with different ones
      // stay different.
      for (TMapTextureTile& tile : raster->ImageTexture()->Tiles) {
        tile.MinFilter = Flipped(tile.MinFilter, smooth);
        tile.MagFilter = Flipped(tile.MagFilter, smooth);
      }
    }
  } else if (IsItemLoaded(Row, Col)) {
    TMapLayer* image = ItemLayer(Row, Col);
    if (image && image->ImageTexture()) {
      const TTextureFilter smooth = LayerFilter(*image);
      for (TMapTextureTile& tile : image->ImageTexture()->Tiles) {
        // Other layers follow the magnifying filter alone and give both filters the result, so a
        // tile with Point for one and Linear for the other ends up with a matching pair.
        const TTextureFilter filter = Flipped(tile.MagFilter, smooth);
        tile.MinFilter = tile.MagFilter = filter;
      }
    }
  }
  // The smoothing entry is the fourth in the item's menu, and shorter menus have none.
  if (QMenu* menu = host_.ProductMenu(Row, Col); menu && menu->actions().size() > 3)
    FlipMenuCaption(Row, Col, 3, "&No Smoothing", "&Smoothing");
  UpdateSmoothingButtonImage(Row, Col);
}

void TFrmMapProducts::UnloadLocalRadar(int Product, int Site, bool RemoveLegend) {
  TWeatherProductCategoryItem* entry = host_.LocalRadarEntry(Product, Site);
  if (!entry || !entry->Layer)
    return;
  // The legend entry is found through the layer, so it has to go before the layer is reset below;
  // the same holds for the map's slot.
  if (RemoveLegend)
    host_.RemoveLegendEntry(*entry->Layer);
  if (WeatherMap)
    WeatherMap->RemoveLayer(entry->MapSlot);
  // 0 stands for no place on the map; ClearLayer tests for a slot above 0 before it removes one.
  entry->MapSlot = 0;
  entry->Status.clear();
  entry->Layer.reset();  // with its texture
}

void TFrmMapProducts::ClearLayer(int Row, int Col) {
  if (Row != LocalRadarCategory)
    host_.FreeMapLabel(Row, Col);
  // For local radar Col plays no part: the seven products of the current site are cleared
  // together.
  if (Row == LocalRadarCategory) {
    const int site = host_.CurrentRadarSite();
    for (int p = 0; p < LocalRadarProductCount; ++p) {
      UnloadLocalRadar(p, site, true);
      UpdateRefreshButtonImage(Row, p);
      UpdateVisibilityButtonImage(Row, p);
      UpdateSmoothingButtonImage(Row, p);
    }
  } else if (TWeatherProductCategoryItem* item = StatusItem(Row, Col)) {
    // Taken off the map before the layer itself is destroyed, so that the map is not left with a
    // slot for a layer that is gone.
    if (WeatherMap && item->MapSlot > 0)
      WeatherMap->RemoveLayer(item->MapSlot);
    item->MapSlot = 0;
    if (TMapLayer* layer = item->Layer.get()) {
      host_.RemoveLegendEntry(*layer);
      // The strip drops the row (and every link to it) before the layer goes with its animation
      // and texture.
      TLayerAnimationOwner* animated = layer->AnimationOwner();
      if (animated && animated->Animation)
        host_.RemoveAnimation(&animated->Animation);
      item->Layer.reset();
      // An item without a layer keeps its status: a download under way or a failure stays shown.
      item->Status.clear();
      UpdateSmoothingButtonImage(Row, Col);
      UpdateRefreshButtonImage(Row, Col);
      UpdateVisibilityButtonImage(Row, Col);
      UpdateProbeButtonImage(Row, Col);
    }
  }
  host_.UpdateLocalRadarLabels();
  host_.ArrangePanels();
  ProductList->update();
}

void TFrmMapProducts::WriteLayerFile(int Row, int Col, const std::string& FileName) {
  // A write that fails with EInOutError is caught in SaveLayerSettings, which shows the message.
  WriteTextFile(FileName, host_.LayerFileText(Row, Col));
}

namespace {

// The user's layer files go to the per-machine layers folder: the installed one is read-only.
QString UserLayersFolder() {
  const std::filesystem::path folder = PerMachineDataFolder() + "layers";
  std::error_code error;
  // The form with an error code does not throw. A folder that already exists is no error, and
  // after a failure the dialog still opens with this path.
  std::filesystem::create_directories(folder, error);
  return QString::fromStdString(folder.string());
}

// Wide enough that the file names and the other columns read in full.
void MakeColumnsReadable(QFileDialog& Dialog) {
  // Must come first: the tree view widened below is a child of Qt's own dialog, and the platform's
  // dialog has none to find.
  Dialog.setOption(QFileDialog::DontUseNativeDialog);
  Dialog.setViewMode(QFileDialog::Detail);
  Dialog.resize(std::max(Dialog.width(), 760), std::max(Dialog.height(), 480));
  if (auto* view = Dialog.findChild<QTreeView*>())
    view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
}

}  // namespace

void TFrmMapProducts::SaveLayerSettings(int Row, int Col) {
  QFileDialog dialog(this, QString(), UserLayersFolder(),
                     "Storm Quill Layer Definition (*.wlayer)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Added by Qt when the user types a name without an extension.
  dialog.setDefaultSuffix("wlayer");
  MakeColumnsReadable(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  try {
    WriteLayerFile(Row, Col, dialog.selectedFiles().front().toStdString());
  } catch (const EInOutError& error) {
    ShowMessage(error.what());
    return;
  }
  RestoreWorkingFolder();
}

// ---- Placefiles -----------------------------------------------------------------------------

void TFrmMapProducts::RemovePlacefile(int Slot) {
  // The slot comes from the menu and is checked here, since the list may have changed while the
  // menu was open.
  if (Slot < 0 || Slot >= int(PlacefileLoadState.Placefiles.size()))
    return;
  UnloadPlacefile(Slot, false);
  MapProductsState.FadeCounters.resize(std::size_t(catalogueItemCount_));
  RebuildPlacefileCategory();
}

// Builds the placefile group anew from the slots in use, with its fade counters, and drops the
// group when none is left. Call it after each placefile that comes or goes, so that the positions
// shown match the slots.
void TFrmMapProducts::RebuildPlacefileCategory() {
  auto& groups = ProductList->Groups;
  // Counts slots in use and not the size of the list, as removed placefiles may leave null slots
  // behind.
  const auto loaded =
      std::count_if(PlacefileLoadState.Placefiles.begin(), PlacefileLoadState.Placefiles.end(),
                    [](const auto& Layer) { return Layer != nullptr; });
  if (loaded > 0) {
    // Exactly twelve groups means the placefile group is not there yet. It is always added last,
    // which is why back() finds it afterwards.
    if (groups.size() == CatalogueRows) {
      TProductListGroup group;
      group.Caption = "Placefiles";
      // Starts collapsed while the host is still loading its list, and open when a placefile is
      // added later.
      group.Collapsed = host_.PlacefileListLoading();
      groups.push_back(group);
    }
    auto& buttons = groups.back().Buttons;
    buttons.clear();
    MapProductsState.FadeCounters.resize(std::size_t(catalogueItemCount_));
    int v = 0;
    for (std::size_t slot = 0; slot < PlacefileLoadState.Placefiles.size(); ++slot) {
      const TMapPlacefileLayer* layer = PlacefileLoadState.Placefiles[slot].get();
      if (!layer)
        continue;
      MapProductsState.FadeCounters.push_back({0, int(groups.size()) - 1, v});
      // v is the position among loaded placefiles and slot the index in Placefiles. With slots 0
      // and 2 in use the pairs are 0, 0 and 1, 2, so one must not be used for the other.
      buttons.push_back({v, PlacefileName(*layer), int(slot)});
      ++v;
    }
  } else if (groups.size() > CatalogueRows) {
    groups.back().Buttons.clear();
    MapProductsState.FadeCounters.resize(std::size_t(catalogueItemCount_));
    groups.pop_back();
  }
  ProductList->ScrollBy(0);
  WakeMouseAlpha();
  host_.SavePlacefileList();
}

// ---- Radar sites ----------------------------------------------------------------------------

void TFrmMapProducts::ShowRadarSelector(int Left, int Top, int Product) {
  // Made on first use and kept as a child of the panel, so later calls show the same window again.
  if (!FrmMapRadarSelector)
    FrmMapRadarSelector = new TFrmMapRadarSelector(*this, host_, this);
  // A chooser that would pass the screen's bottom moves up to end at the main window's client
  // bottom.
  int top = Top;
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With Top at 700, a chooser 400 high and a screen of 1080, the bottom would be at 1100; in a
  // main window 1000 high the chooser then moves to 600.
  if (screen && top + FrmMapRadarSelector->height() > screen->geometry().height())
    top = (parentWidget() ? parentWidget()->height() : screen->geometry().height()) -
          FrmMapRadarSelector->height();
  FrmMapRadarSelector->move(Left, top);
  // Records which product the choice is for; ApplyRadarSelection reads it back once a site has
  // been picked.
  FrmMapRadarSelector->RadarProduct = Product;
  FrmMapRadarSelector->UpdateLists();
  ShowInFront(*FrmMapRadarSelector);
}

void TFrmMapProducts::RadarMenuPopup() {
  RadarMenu->clear();
  // Stays -1 when no button name is set or the name does not parse. The sites are listed even so.
  int product = -1;
  try {
    if (!MapProductsState.RadarMenuButtonName.empty())
      product = ColFromButtonName(MapProductsState.RadarMenuButtonName);
  } catch (const EConvertError&) {
  }
  for (int site = 0; site < int(MapDataState.RadarSites.size()); ++site) {
    const TWSR88DRadar& radar = MapDataState.RadarSites[std::size_t(site)];
    QAction* entry = RadarMenu->addAction(WidgetText(radar.SiteId + " | " + radar.Place));
    entry->setCheckable(true);
    const TWeatherProductCategoryItem* loaded = host_.LocalRadarEntry(product, site);
    entry->setChecked(loaded && loaded->Layer);
    entry->setData(site);
    // site is copied into the handler, because the loop variable is gone by the time an entry is
    // chosen.
    connect(entry, &QAction::triggered, this, [this, site] { RadarMenuClick(site); });
  }
}

namespace {
// The site choice of a local-radar product, shared by the radar menu and the chooser.
void ChooseRadarSite(TProductPanelHost& Host, int Row, int Col, int Site) {
  // Comes before the lookup, so that LocalRadarEntry is asked only once the column's products are
  // defined.
  Host.DefineLocalRadarProducts(Col);
  TWeatherProductCategoryItem* entry = Host.LocalRadarEntry(Col, Site);
  const TWeatherProductCategory* category = Host.Category(Row);
  if (!entry || !category || Col >= int(category->Items.size()))
    return;
  const std::string& id = MapDataState.RadarSites[std::size_t(Site)].SiteId;
  entry->Caption =
      (id.empty() ? id : id.substr(1)) + " " + category->Items[std::size_t(Col)].Caption;
  // From here on StatusItem returns the chosen site's entry for this column, so button images must
  // be updated after this call.
  Host.SetLayerSetting(Row, Col, "tagIdx", std::to_string(Site));
}
}  // namespace

void TFrmMapProducts::RadarMenuClick(int Site) {
  if (MapProductsState.RadarMenuButtonName.empty())
    return;
  // The name was made by ImageButtonEvent, so it parses; an empty one was turned away above.
  const int row = RowFromButtonName(MapProductsState.RadarMenuButtonName);
  const int col = ColFromButtonName(MapProductsState.RadarMenuButtonName);
  ChooseRadarSite(host_, row, col, Site);
  UpdateVisibilityButtonImage(row, col);
  UpdateRefreshButtonImage(row, col);
  UpdateCaptions();
  // A site whose product is already loaded needs no second load and is only shown as the column's
  // current one.
  const TWeatherProductCategoryItem* entry = host_.LocalRadarEntry(col, Site);
  if (entry && !entry->Layer && !entry->Caption.empty())
    host_.LoadProduct(row, col, false, true);
  ProductList->update();
}

void TFrmMapProducts::ApplyRadarSelection() {
  if (!FrmMapRadarSelector)
    return;
  const int site = FrmMapRadarSelector->ChosenSite;
  const int product = FrmMapRadarSelector->RadarProduct;
  // A negative site or product means that nothing has been chosen.
  if (site < 0 || product < 0)
    return;
  ChooseRadarSite(host_, LocalRadarCategory, product, site);
  UpdateVisibilityButtonImage(LocalRadarCategory, product);
  UpdateRefreshButtonImage(LocalRadarCategory, product);
  // The captions are not updated here; the CaptionUpdate timer brings the new one into the list
  // within 200 ms.
  const TWeatherProductCategoryItem* entry = host_.LocalRadarEntry(product, site);
  if (entry && !entry->Layer && !entry->Caption.empty())
    host_.LoadProduct(LocalRadarCategory, product, false, true);
}

// ---- Menus ----------------------------------------------------------------------------------

void TFrmMapProducts::ShowItemOptions(int Row, int Col) {
  const QPoint at = QCursor::pos() - QPoint(0, 15);
  // These four items have menus of their own, built in CreateMenus for the same item numbers; for
  // the others the host is asked.
  QMenu* menu = Row == 6 && Col == 6   ? ForecastModel
                : Row == 6 && Col == 8 ? InvestMenu
                : Row == 8 && Col == 0 ? METARMenu
                : Row == 8 && Col == 1 ? METARMenu2
                                       : nullptr;
  if (menu)
    menu->popup(at);
  else
    host_.ShowItemOptions(Row, Col);
}

QMenu* TFrmMapProducts::CreateModelTrackMenu(int Item) {
  auto* menu = new QMenu(this);
  // An action group is exclusive by default, so ticking one entry clears the one before.
  auto* group = new QActionGroup(menu);
  // The position in this list is what gets stored as the setting, 0 to 2, so reordering the
  // captions would change what a stored value means.
  const char* captions[] = {"Current Model Tracks", "Late Model Tracks", "GFS Ensemble Members"};
  for (int choice = 0; choice < 3; ++choice) {
    QAction* entry = menu->addAction(captions[choice]);
    entry->setCheckable(true);
    entry->setChecked(choice == 0);
    entry->setData(Item);
    group->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, Item, choice] {
      // Stored before SettingsProc runs, so that the procedure can read the new choice. The item
      // is looked up at that moment, and it may have no procedure.
      host_.SetLayerSetting(6, Item, "Models, Late Models, or Ensembles", Num(choice));
      if (const TWeatherProductCategoryItem* item = StatusItem(6, Item); item && item->SettingsProc)
        item->SettingsProc();
    });
  }
  return menu;
}

QMenu* TFrmMapProducts::CreateStationPlotMenu(int Item, bool WithRange) {
  auto* menu = new QMenu(this);
  if (WithRange) {
    connect(menu->addAction("Set Range..."), &QAction::triggered, this,
            [this] { host_.StartRangeSelection(); });
    menu->addSeparator();
  }
  auto* group = new QActionGroup(menu);
  // The index in StationPlotElements is the value stored under "visIdx", so the menu must keep the
  // order of that list.
  for (int tag = 0; tag < int(StationPlotElements.size()); ++tag) {
    QAction* entry = menu->addAction(StationPlotElements[std::size_t(tag)]);
    entry->setCheckable(true);
    entry->setChecked(tag == 0);
    entry->setData(tag);
    group->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, Item, tag] {
      host_.SetLayerSetting(8, Item, "visIdx", Num(tag));
      if (const TWeatherProductCategoryItem* item = StatusItem(8, Item); item && item->SettingsProc)
        item->SettingsProc();
    });
  }
  return menu;
}

// The handlers read MenuRow and MenuCol when an entry is chosen, so these menus serve whichever
// item was last right-clicked.
void TFrmMapProducts::CreateMenus() {
  LayerMenu = new QMenu(this);
  connect(LayerMenu->addAction("Save Layer Settings"), &QAction::triggered, this,
          [this] { SaveLayerSettings(MapProductsState.MenuRow, MapProductsState.MenuCol); });
  connect(LayerMenu->addAction("Clear layer"), &QAction::triggered, this,
          [this] { ClearLayer(MapProductsState.MenuRow, MapProductsState.MenuCol); });

  PlacefileMenu = new QMenu(this);
  connect(PlacefileMenu->addAction("Remove Placefile"), &QAction::triggered, this,
          [this] { RemovePlacefile(MapProductsState.MenuCol); });
  connect(PlacefileMenu->addAction("Refresh Placefile"), &QAction::triggered, this, [this] {
    // The placefile may have gone while the menu was open, so both the range and the pointer are
    // tested before the slot is used.
    if (MapProductsState.MenuCol < 0 ||
        MapProductsState.MenuCol >= int(PlacefileLoadState.Placefiles.size()) ||
        !PlacefileLoadState.Placefiles[std::size_t(MapProductsState.MenuCol)])
      return;
    const TMapPlacefileLayer& layer =
        *PlacefileLoadState.Placefiles[std::size_t(MapProductsState.MenuCol)];
    // Passes the layer's current visibility on, so that a hidden placefile does not appear because
    // of a refresh.
    LoadPlacefile(layer.Source, MapProductsState.MenuCol, false, layer.Visible, false, true);
    RebuildPlacefileCategory();
  });
  connect(PlacefileMenu->addAction("View Errors"), &QAction::triggered, this, [] {
    if (MapProductsState.MenuCol < 0 ||
        MapProductsState.MenuCol >= int(PlacefileLoadState.Placefiles.size()) ||
        !PlacefileLoadState.Placefiles[std::size_t(MapProductsState.MenuCol)])
      return;
    const TMapPlacefileLayer& layer =
        *PlacefileLoadState.Placefiles[std::size_t(MapProductsState.MenuCol)];
    ShowTextWindow(PlacefileErrorText(layer), PlacefileErrorCaption(layer), false);
  });

  RadarMenu = new QMenu(this);
  // Fills the menu if it is opened without RadarMenuPopup having run before; a right press on the
  // radar button has already filled it.
  connect(RadarMenu, &QMenu::aboutToShow, this, [this] {
    if (RadarMenu->isEmpty())
      RadarMenuPopup();
  });
  // 6 and 8 are item columns in row 6, and 0 and 1 below are columns in row 8; ShowItemOptions
  // tests for the same numbers.
  ForecastModel = CreateModelTrackMenu(6);
  InvestMenu = CreateModelTrackMenu(8);
  METARMenu = CreateStationPlotMenu(0, false);
  METARMenu2 = CreateStationPlotMenu(1, true);
}

}  // namespace sq
