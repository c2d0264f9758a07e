/*
 * Turns key presses into menu commands, map commands, panning and typed sequences. TMapKeyFilter
 * picks one delivery of each key and passes a press to ApplicationShortCut for the map and its
 * floating panels, and to FormKeyDown for the main window; releases go to FormKeyUp. Shortcuts are
 * held back while text is being typed. Menu and map actions go through InteractionHost, so the
 * code here needs no direct hold on the window.
 */
#include "mainwindow/keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/screen_effects.h"
#include "engine/view_navigation.h"
#include "foundations/globals.h"
#include "mainwindow/find_box.h"
#include "mainwindow/model_probe.h"
#include "mainwindow/map.h"
#include "mainwindow/map_clicks.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/navigation.h"
#include "models/pointer_position.h"
#include "models/program_settings.h"
#include "models/text_editing.h"

namespace sq {

TKeyboardState KeyboardState;

void ResetKeyboardState() { KeyboardState = {}; }

namespace {

struct TMenuShortcut {
  int Key;
  // True demands Alt, while false accepts the key with or without it. That makes the order matter:
  // Ctrl+Alt+S would also fit the "SaveMapAs1" row, so "Shapefiles1" has to stand before it.
  bool Alt;
  const char* Item;
};

// The shortcuts the menu items carry while the menu bar is shown; first match wins.
constexpr TMenuShortcut MenuShortcuts[] = {
    {Qt::Key_G, false, "Start1"},
    {Qt::Key_O, true, "t1"},
    {Qt::Key_D, false, "DisplayStandardBackground1"},
    {Qt::Key_B, false, "ShowControlBar1"},
    {Qt::Key_P, false, "ImportPlacefile1"},
    {Qt::Key_S, true, "Shapefiles1"},
    {Qt::Key_S, false, "SaveMapAs1"},
    {Qt::Key_O, false, "Options1"},
};

// The length of the longest sequence FormKeyDown tests for; a longer one could not match unless
// this grows with it.
constexpr std::size_t LongestSequence = 22;
// A central view of the contiguous states, for the sequence that jumps there.
constexpr double SequenceViewLongitude = -97.5, SequenceViewLatitude = 38.5;
constexpr double SequenceViewScale = 0.015;

// Does not look at Ctrl itself: the caller has already checked that it is held.
void RunMenuShortcut(const TKeyPress& Key) {
  for (const TMenuShortcut& row : MenuShortcuts)
    if (row.Key == Key.Key && (!row.Alt || Key.Alt)) {
      InteractionHost().RunMenuCommand(row.Item);
      return;
    }
}

// Flips the layer and its switch but draws nothing, since ApplicationShortCut redraws after each
// command.
void TogglePointLayer(TMapShapeLayer* Layer, TPointLayerKind Kind) {
  if (!Layer)
    return;
  Layer->Visible = !Layer->Visible;
  InteractionHost().StyleLayerButton(Kind, Layer->Visible);
}

// The main row's plus and minus keys count in either shift state, like the keypad's.
bool IsPlusKey(const TKeyPress& Key) { return Key.Key == Qt::Key_Plus || Key.Key == Qt::Key_Equal; }
bool IsMinusKey(const TKeyPress& Key) {
  return Key.Key == Qt::Key_Minus || Key.Key == Qt::Key_Underscore;
}

// The first matching branch wins. Escape first cancels a range pick in progress, and without one
// it toggles full screen if the program started that way. O, B and S are refused with Ctrl because
// those combinations belong to the menu.
void RunMapCommand(const TKeyPress& Key) {
  TMapInteractionHost& host = InteractionHost();
  const int k = Key.Key;
  if (Key.Ctrl && k == Qt::Key_1)
    ProgramSettings.HideLayerSelector = !ProgramSettings.HideLayerSelector;
  else if (Key.Ctrl && k == Qt::Key_2)
    ProgramSettings.HideLoopControls = !ProgramSettings.HideLoopControls;
  else if (Key.Ctrl && k == Qt::Key_3)
    ProgramSettings.HideLegends = !ProgramSettings.HideLegends;
  else if (k == Qt::Key_H)
    ProgramSettings.HideAll = !ProgramSettings.HideAll;
  else if (k == Qt::Key_X) {
    if (MapCamera())
      MapCamera()->Yaw = MapCamera()->Pitch = MapCamera()->Roll = 0;
  } else if (k == Qt::Key_C)
    host.CollapseProductsPanel();
  else if (k == Qt::Key_Escape && CancelRangePicks())
    host.DrawFrame(true, false);
  else if (k == Qt::Key_F11 || (k == Qt::Key_Escape && MapState.FullScreenStart))
    host.ToggleFullScreen();
  else if (k == Qt::Key_M)
    PointerTrackingState.ShowNearestRadarLine = !PointerTrackingState.ShowNearestRadarLine;
  else if (k == Qt::Key_R)
    TogglePointLayer(host.RadarSitesLayer(), TPointLayerKind::RadarSitePoints);
  else if (k == Qt::Key_O && !Key.Ctrl)
    TogglePointLayer(host.StationsLayer(), TPointLayerKind::StationPoints);
  else if (k == Qt::Key_B && !Key.Ctrl)
    TogglePointLayer(host.BuoysLayer(), TPointLayerKind::BuoyPoints);
  else if (k == Qt::Key_L)
    host.ShowLayerOrders();
  else if (k == Qt::Key_S && !Key.Ctrl)
    MapClicksState.CountyProbeActive = !MapClicksState.CountyProbeActive;
  else if (IsPlusKey(Key))
    KeyZoom(false);
  else if (IsMinusKey(Key))
    KeyZoom(true);
}

bool TypedEndsWith(const std::string& Sequence) {
  // The length is compared first, as the start position would otherwise wrap below zero. The typed
  // keys are turned to capitals, so Sequence must be given in capitals.
  return KeyboardState.TypedKeys.size() >= Sequence.size() &&
         UpperCase(KeyboardState.TypedKeys.substr(KeyboardState.TypedKeys.size() -
                                                  Sequence.size())) == Sequence;
}

void JumpToSequenceView() {
  TMapInteractionHost& host = InteractionHost();
  MapView.MapScale = SequenceViewScale;
  const TMapPoint centre = GeoToMap(SequenceViewLongitude, SequenceViewLatitude);
  MapView.ViewCenterX = ViewNavigationState.SavedCenterX = centre.X;
  // The view centre counts Y the other way round from the map point, hence the minus sign. The
  // saved centre is set along with it so that both agree.
  MapView.ViewCenterY = ViewNavigationState.SavedCenterY = -centre.Y;
  MapState.MouseDownButton = MouseNone;
  host.UpdateShapeLayers();
  host.StartLabeler(false);
  host.DrawFrame(true, false);
}

}  // namespace

TKeyPress KeyPressOf(const QKeyEvent& Event) {
  const Qt::KeyboardModifiers m = Event.modifiers();
  return {Event.key(), bool(m & Qt::ControlModifier), bool(m & Qt::AltModifier)};
}

// A box the user types text into, whichever window it is in.
bool IsTextBox(const QWidget* Widget) {
  // A null Widget, as when nothing has the focus, fails each of these casts and ends as false.
  if (qobject_cast<const QLineEdit*>(Widget) || qobject_cast<const QAbstractSpinBox*>(Widget))
    return true;
  // A plain selection box does not count as text, but one marked with TypedIntoProperty does,
  // because typing searches its list.
  if (const auto* combo = qobject_cast<const QComboBox*>(Widget))
    return combo->isEditable() || combo->property(TypedIntoProperty).toBool();
  if (const auto* text = qobject_cast<const QTextEdit*>(Widget))
    return !text->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(Widget))
    return !plain->isReadOnly();
  return false;
}

bool TextBoxHasFocus() {
  return FindBoxState.HasFocus || TextEditingState.EditingText ||
         InteractionHost().SideTextBoxFocused() || IsTextBox(QApplication::focusWidget());
}

void ApplicationShortCut(const TKeyPress& Key) {
  if (TextBoxHasFocus())
    return;
  TMapInteractionHost& host = InteractionHost();
  // A shown menu bar handles these shortcuts through its own items, so running them here as well
  // would carry them out twice.
  if (Key.Ctrl && !host.MenuBarShown())
    RunMenuShortcut(Key);
  // Runs after a menu shortcut too, with the same key, which is why the map commands test for
  // Ctrl.
  RunMapCommand(Key);
  host.DrawFrame(true, false);
  host.ArrangePanels();
}

void FormKeyDown(const TKeyPress& Key) {
  if (FindBoxState.HasFocus)
    return;
  if (Key.Key == Qt::Key_P)
    ModelProbeState.ProbeKeyHeld = true;
  // Keeps the low byte of the key code, which for letters and digits is the character itself: Q is
  // 0x51 and adds 'Q'. Other keys add a byte as well and so break a sequence.
  KeyboardState.TypedKeys += char(Key.Key & 0xFF);
  // Drops the oldest keys: at 23 characters the first one goes.
  if (KeyboardState.TypedKeys.size() > LongestSequence)
    KeyboardState.TypedKeys.erase(0, KeyboardState.TypedKeys.size() - LongestSequence);
  if (TypedEndsWith("QWMZBRT")) {
    ScreenEffectsState.HiddenMessageIndex = RandomBelow(7);
    StartScreenFlash();
  }
  if (TypedEndsWith("KPL4D"))
    InteractionHost().ShowMessage("KPL4D");
  if (TypedEndsWith("ZOQU82K5"))
    ShowTitleOverlay("The Flood", 1);
  if (TypedEndsWith("BRUMEKOLTASPEVIRN"))
    ShowTitleOverlay("Tempestates Multae Sunt", 1);
  if (TypedEndsWith("PLOVATUNKEMIRDOSBYLACK"))
    JumpToSequenceView();
}

// Has no check for the find box, so releasing P ends the probe even if the focus moved there while
// the key was held.
void FormKeyUp(const TKeyPress& Key) {
  if (Key.Key == Qt::Key_P)
    ModelProbeState.ProbeKeyHeld = false;
  switch (Key.Key) {
    case Qt::Key_Left: ArrowKeyPan(TArrowKey::Left); break;
    case Qt::Key_Right: ArrowKeyPan(TArrowKey::Right); break;
    case Qt::Key_Up: ArrowKeyPan(TArrowKey::Up); break;
    case Qt::Key_Down: ArrowKeyPan(TArrowKey::Down); break;
    default: break;
  }
  InteractionHost().DrawFrame(true, false);
}

// The window is also the filter's parent and deletes it.
TMapKeyFilter::TMapKeyFilter(QObject* Window, QObject* Panel)
    : QObject(Window), window_(Window), mapPanel_(Panel) {}

// A key travels from the focused widget up to its parents; only its first delivery counts. The
// map panel's window gets its keys directly, and a window without a focused widget gets them
// itself.
bool TMapKeyFilter::FirstDelivery(QObject* Watched) const {
  if (Watched == mapPanel_)
    return true;
  // Native window objects see the key before the widgets do; counting them would handle it twice.
  // The test also makes the casts to QWidget in InMainWindow and OnMap valid.
  if (!Watched->isWidgetType())
    return false;
  const QWidget* focus = QApplication::focusWidget();
  return Watched == focus || (!focus && static_cast<QWidget*>(Watched)->isWindow());
}

bool TMapKeyFilter::InMainWindow(QObject* Watched) const {
  return Watched == mapPanel_ || static_cast<QWidget*>(Watched)->window() == window_;
}

// The main window and the frameless panels it floats over the map (layer selector, legend, loop
// strip, "More Tools"); dialogs and side windows, file dialogs included, keep their keys.
bool TMapKeyFilter::OnMap(QObject* Watched) const {
  if (InMainWindow(Watched))
    return true;
  const QWidget* window = static_cast<QWidget*>(Watched)->window();
  const QWidget* owner = window->parentWidget();
  // A dialog fails the tool window test, and a frameless tool window owned by some other window
  // fails the last one.
  return window->windowType() == Qt::Tool &&
         window->windowFlags().testFlag(Qt::FramelessWindowHint) && owner &&
         owner->window() == window_;
}

bool TMapKeyFilter::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && FirstDelivery(Watched)) {
    const auto& keyEvent = *static_cast<QKeyEvent*>(Event);
    const TKeyPress key = KeyPressOf(keyEvent);
    if (type == QEvent::KeyPress) {
      // A floating panel gets the shortcuts but adds nothing to the typed sequences and does not
      // start the probe.
      if (OnMap(Watched))
        ApplicationShortCut(key);
      if (InMainWindow(Watched))
        FormKeyDown(key);
    } else if (!keyEvent.isAutoRepeat() && InMainWindow(Watched)) {
      // Repeats are left out, so a held arrow key pans once, when it is let go.
      FormKeyUp(key);
    }
  }
  // The base class returns false, so the key goes on to its widget in any case.
  return QObject::eventFilter(Watched, Event);
}

}  // namespace sq
