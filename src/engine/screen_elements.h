#pragma once
// The screen elements of a frame, drawn after the map overlays in panel space: the logo, the
// layer labels with their time stamps and label-menu buttons, the legend strips, the navigator
// buttons (zooming and panning while a button is held, with the press state and switch of the
// view navigation), the info bar and the night-mode dimming. Every alpha goes through TitleFade.
// Screen units: X from -1 (panel left) to 1 (right), Y from -1 (top) to 1 (bottom). Main thread
// only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "foundations/colors.h"
#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "gfx/device_types.h"
#include "gfx/texture.h"

namespace sq {

struct TLayerMapLabel {
  std::int32_t Category = -1;
  std::int32_t Item = -1;
  std::int32_t Font = 0;
  TD3DColor Color = 0xFFFFFFFF;
  bool CustomPos = false;
  bool CustomFont = false;
  bool DrawnCustom = false;
  std::string Text;           // prefix of local-radar labels (the site ids)
  double PosX = 0, PosY = 0;  // screen units
};

// What a label shows of its catalogue item, supplied by the main window.
struct TLabelItemState {
  bool Busy = false;
  bool LayerVisible = false;  // the item has a layer and it is visible
  bool TimeStamped = false;   // the item's label carries the data time
  TDateTime LabelTime = 0;    // UTC
  std::string Caption;
  std::string Status;
};

struct TScreenRect {
  TMapPoint2D A, B;
};

// The settings the screen elements follow (the main window copies them from its settings).
struct TScreenElementSettings {
  bool ShowLogo = true;
  std::uint8_t LogoAlpha = 255;
  bool ShowLayerLabels = true;
  bool LayerButtonsInLabels = true;
  bool OmitStatusInCustomLabels = false;
  std::int32_t LabelCaptionSpacing = 16;
  std::int32_t LabelLineSpacing = 33;
  bool ShowLegends = true;
  bool LegendsVertical = false;
  std::uint8_t LegendAlpha = 255;
  bool ShowInfoBar = true;
};

// What the screen elements read from the rest of the program each frame; unset hooks read as
// nothing (no item, no legends, conditions unknown, no zooming).
struct TScreenElementSources {
  std::function<bool(std::int32_t Category, std::int32_t Item, TLabelItemState& State)> LabelItem;
  std::function<std::vector<const gfx::Texture*>()> LegendTextures;
  std::function<std::string()> HomeConditions;  // empty while unknown
  // One zoom step of a held navigator button: the scale clamped, storm-attribute overlaps
  // resolved.
  std::function<void(bool Outward)> NavigatorZoom;
  std::function<bool()> MouseButtonDown;  // left or right button is down now
  // The button of the pointer's press record: 0 left, 1 right, 2 middle, 3 none.
  std::function<std::int32_t()> MouseDownButton;
};

struct TScreenElementsState {
  TScreenElementSettings ScreenElementSettings;
  TScreenElementSources ScreenElementSources;
  std::vector<TLayerMapLabel> LayerMapLabels;
  bool UseBuiltInLogo = true;
  gfx::Texture CustomLogoTexture;
  TMapPoint2D CustomLogoPos;      // screen units
  TPoint CustomLogoSize;          // pixels
  std::uint8_t InfoBarItems = 0;  // bit 0 texture memory, 1 frame rate, 2 size, 3 home, 4 time
  std::string InfoBarText;
  bool NightMode = false;
  TScreenRect PanButtonRect, ZoomInButtonRect, ScreenElementRect;
  std::uint32_t ZoomInPressTick = 0, ZoomOutPressTick = 0;
  bool NavigatorZoomed = false;
  bool PointerOverLabelButton = false;
  // Pixel row, from the map panel's top, where the layer labels stacked at the map's lower left
  // begin in the last frame; the panel's height when none was drawn.
  std::int32_t StackedLabelsTop = 0;
  std::int32_t LayerLabelFont = 0;
  bool LabelButtonDown = false;
  std::int32_t LabelButtonCategory = -1, LabelButtonIndex = -1;
};
extern TScreenElementsState ScreenElementsState;
// Back to the state of a fresh start.
void ResetScreenElementsState();

// The status part of the info bar: texture memory "512MB ", frame rate "20FPS ", panel size
// "1008px 657px" (after "@ " when something precedes it), by the bits of Items. The memory is
// left out where the driver does not tell it.
std::string InfoBarStatusText(std::uint8_t Items, std::optional<std::int64_t> TextureMemoryMiB,
                              std::int32_t Fps, std::int32_t PanelWidth, std::int32_t PanelHeight);

// The rows of the panel that the info bar draws into, across its whole width (panel pixels): its
// strip and as much again above it, for glyphs that reach over the strip's edge.
gfx::PixelRect InfoBarBand(const gfx::RenderSurface* Panel);

// One text of the info bar: where it would start (screen units, -1 the left edge) and its width.
struct TInfoBarText {
  double X = 0;
  double Width = 0;
};
// Where the texts, given left to right, start so that none runs into the next: each at its own
// place or just after the text before it, whichever is further right; a text that would then run
// past Limit gets no place (nullopt).
std::vector<std::optional<double>> PlaceInfoBarTexts(const std::vector<TInfoBarText>& Texts,
                                                     double Gap, double Limit);

// A UTC time in local time as the labels show it: "M/d/yyyy hh:mm" (the time left out at exactly
// midnight).
std::string LabelTimeText(TDateTime Utc, std::int32_t OffsetHours);

// Loads the user's logo: with DefaultLogo the built-in one is shown; an existing LogoFile
// replaces CustomLogoTexture (black made transparent), a missing one leaves it as it was.
void LoadCustomLogo(bool DefaultLogo, const std::string& LogoFile, double LogoLeft, double LogoTop);

// The stage of the frame (FrameStages.ScreenStage).
void DrawScreenElements(TFrameContext& Context, bool DrawNavigator);

}  // namespace sq
