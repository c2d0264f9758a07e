/*
 * Draws the fixed elements over the map in screen units: logo, layer labels, legends, navigator
 * buttons, info bar and the night-mode dimming. DrawScreenElements flushes earlier work, sets the
 * screen transforms and then calls the drawers in a fixed order. Drawing and input are interwoven:
 * while a button is drawn, the cursor is tested against its rectangle, and a held button zooms or
 * pans the view in that same frame. Results such as button rectangles, the pressed label and the
 * top of the label stack stay in ScreenElementsState between frames. Item data, legends and mouse
 * state come through the callbacks in ScreenElementSources, which are tested before each call
 * because they may be unset.
 */
#include "engine/screen_elements.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>

#include "engine/draw_primitives.h"
#include "engine/hit_tests.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/screen_effects.h"
#include "engine/view_navigation.h"
#include "foundations/numbers.h"
#include "gfx/image_texture.h"

namespace sq {

TScreenElementsState ScreenElementsState;

void ResetScreenElementsState() {
  // The logo texture can be neither copied nor moved: the state is built anew in place.
  std::destroy_at(&ScreenElementsState);
  // The object keeps its address, so pointers to it stay usable, but nothing may read it between
  // the two calls. The callbacks and labels it held are gone afterwards.
  std::construct_at(&ScreenElementsState);
}

namespace {

constexpr std::uint32_t kHoldBeforeZoomMs = 150;
// In screen units, so its size in pixels follows the panel: 0.02 is 10 pixels on a panel 1000
// wide.
constexpr double kPanDeadZone = 0.02;
constexpr int kPanStepPixels = 20;

// Panel sizes, never zero.
double PanelWidth(const gfx::RenderSurface* Panel) {
  // Callers divide by this, so a missing panel or one of width 0 counts as one pixel.
  return std::max(Panel ? Panel->Width() : 1, 1);
}
double PanelHeight(const gfx::RenderSurface* Panel) {
  return std::max(Panel ? Panel->Height() : 1, 1);
}

// Pixels to screen units: on a panel 1000 wide, X = 250 gives -1 + 500 / 1000 = -0.5. Points
// outside the panel are not clamped and land beyond -1..1.
TMapPoint2D Normalized(const TFrameContext& Context, double X, double Y) {
  return {-1 + 2 * X / PanelWidth(Context.Panel), -1 + 2 * Y / PanelHeight(Context.Panel)};
}

TD3DColor WhiteWithAlpha(std::int32_t Alpha) {
  // The faded value is clamped before the cast, since a number outside 0..255 would wrap around in
  // eight bits.
  return gfx::MakeDeviceColor(static_cast<std::uint8_t>(std::clamp(TitleFade(Alpha), 0, 255)), 255,
                              255, 255);
}

TD3DColor FadedColor(std::int32_t Alpha, std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  return gfx::MakeDeviceColor(static_cast<std::uint8_t>(std::clamp(TitleFade(Alpha), 0, 255)), R, G,
                              B);
}

// One textured quad over a rectangle in screen units, the texture upright whichever corners
// the rectangle names: the quad starts at its top-left corner, so that it turns clockwise on the
// screen and is not culled.
void DrawScreenQuad(const TFrameContext& Context, const gfx::Texture& Texture,
                    gfx::TextureFilter Filter, const TScreenRect& Rect) {
  // The quad takes the colour set last on the vertex processor, so callers set it first. The flush
  // at the end draws the quad while its own texture is still bound.
  Context.VertexProcessor->SetTexture(0, &Texture, Filter, Filter);
  DrawTexturedQuad(Context, std::min(Rect.A.X, Rect.B.X), -std::min(Rect.A.Y, Rect.B.Y),
                   std::max(Rect.A.X, Rect.B.X), -std::max(Rect.A.Y, Rect.B.Y), 1, 1);
  Context.VertexProcessor->Flush();
}

// The same over a rectangle in pixels, corners (x1, y1) and (x2, y2), kept in Rect.
void DrawPixelQuad(const TFrameContext& Context, const gfx::Texture& Texture,
                   gfx::TextureFilter Filter, double X1, double Y1, double X2, double Y2,
                   TScreenRect& Rect) {
  Rect = {Normalized(Context, X1, Y1), Normalized(Context, X2, Y2)};
  DrawScreenQuad(Context, Texture, Filter, Rect);
}

// The built-in art in its box, corners (Left, Bottom) and (Right, Top) in pixels, at the art's
// own proportions: as tall as the box allows, against the box's right side and centred in its
// height. Stretched to the box it would be distorted, since its shape is not the box's.
void DrawBuiltInLogo(const TFrameContext& Context, double Left, double Bottom, double Right,
                     double Top) {
  // The caller must have ruled out an empty texture, as the width is a divisor. Art of 400 x 100
  // in a box of 285 x 45 gets the scale min(0.7125, 0.45) = 0.45 and is drawn 180 x 45 against the
  // right side.
  const gfx::Texture& art = Context.Art->Logo;
  const double scale =
      std::min((Right - Left) / art.Width(), (Bottom - Top) / std::max(art.Height(), 1));
  const double width = art.Width() * scale, height = art.Height() * scale;
  const double middle = (Bottom + Top) / 2;
  DrawPixelQuad(Context, art, gfx::TextureFilter::Linear, Right - width, middle + height / 2, Right,
                middle - height / 2, ScreenElementsState.ScreenElementRect);
}

void DrawLogo(const TFrameContext& Context, bool DrawNavigator) {
  const TScreenElementSettings& s = ScreenElementsState.ScreenElementSettings;
  Context.VertexProcessor->SetColor(WhiteWithAlpha(s.LogoAlpha));
  const double w = PanelWidth(Context.Panel), h = PanelHeight(Context.Panel);
  if (ScreenElementsState.UseBuiltInLogo) {
    if (Context.Art->Logo.Empty())
      return;
    // Next to the navigator the logo ends at w - 120, three pixels left of the pan button.
    // Otherwise it sits in the corner, and its bottom is raised from h - 15 to h - 30 when the
    // info bar is on without view controls, clearing the strip of about 24 pixels.
    if (DrawNavigator && ViewNavigationState.ShowViewControls)
      DrawBuiltInLogo(Context, w - 405, h - 30, w - 120, h - 75);
    else if (ViewNavigationState.ShowViewControls || !s.ShowInfoBar)
      DrawBuiltInLogo(Context, w - 295, h - 15, w - 10, h - 60);
    else
      DrawBuiltInLogo(Context, w - 295, h - 30, w - 10, h - 75);
    return;
  }
  if (ScreenElementsState.CustomLogoTexture.Empty())
    return;
  // The position is the logo's top-left corner in screen units while its size is in pixels, so the
  // logo keeps its pixel size on any panel: 200 pixels are 0.4 units on a panel 1000 wide.
  const TMapPoint2D a{
      ScreenElementsState.CustomLogoPos.X,
      ScreenElementsState.CustomLogoPos.Y + 2 * ScreenElementsState.CustomLogoSize.Y / h};
  const TMapPoint2D b{
      ScreenElementsState.CustomLogoPos.X + 2 * ScreenElementsState.CustomLogoSize.X / w,
      ScreenElementsState.CustomLogoPos.Y};
  ScreenElementsState.ScreenElementRect = {a, b};
  DrawScreenQuad(Context, ScreenElementsState.CustomLogoTexture, gfx::TextureFilter::Linear,
                 ScreenElementsState.ScreenElementRect);
}

// The item is looked up first in every case, because the lookup also fills State for the caller.
// Category 1 qualifies even when the lookup fails, and then shows its own text with whatever State
// holds; a negative category never qualifies.
bool LabelQualifies(const TLayerMapLabel& Label, TLabelItemState& State) {
  const bool known =
      ScreenElementsState.ScreenElementSources.LabelItem &&
      ScreenElementsState.ScreenElementSources.LabelItem(Label.Category, Label.Item, State);
  return Label.Category == 1 ||
         (Label.Category >= 0 && known && (State.Busy || State.LayerVisible));
}

std::string TimeLine(const TLabelItemState& State) {
  return LabelTimeText(State.LabelTime, UtcOffsetHours(true)) + " " + TimeZoneAbbreviation();
}

// A busy item shows its status in place of its time.
bool ShowsTime(const TLabelItemState& State) { return State.TimeStamped && !State.Busy; }

void DrawLabel(const TFrameContext& Context, const std::string& Text, std::int32_t Font,
               TD3DColor Color, double X, double Y) {
  DrawLabelText(Context, Text, Font, Color, static_cast<float>(X), static_cast<float>(Y),
                kOpaqueBlack, false, false, false);
}

void DrawCustomLabels(const TFrameContext& Context) {
  for (TLayerMapLabel& label : ScreenElementsState.LayerMapLabels) {
    // Cleared for every label, then set only for those drawn here. DrawStackedLabels skips labels
    // with the flag set, so this function has to run before it.
    label.DrawnCustom = false;
    TLabelItemState state;
    if (!label.CustomPos || !LabelQualifies(label, state))
      continue;
    const std::string prefix = label.Category == 1 ? label.Text : std::string();
    label.DrawnCustom = true;
    std::string text = prefix + state.Caption;
    // With OmitStatusInCustomLabels set, neither the time nor the status is added and the label is
    // the caption alone.
    if (ShowsTime(state) && !ScreenElementsState.ScreenElementSettings.OmitStatusInCustomLabels)
      text += "\r\n" + TimeLine(state);
    else if (!ScreenElementsState.ScreenElementSettings.OmitStatusInCustomLabels)
      text += "\r\n" + state.Status;
    DrawLabel(Context, text, label.Font, label.Color, label.PosX, label.PosY);
  }
}

// The label-menu button of a stacked label; gives how far right of it the text starts.
double DrawLabelButton(const TFrameContext& Context, const TLayerMapLabel& Label,
                       const TScreenRect& Button, double SX) {
  const double cursorX = FrameState.CursorPos.X;
  const TMapPoint2D cursor = Normalized(Context, FrameState.CursorPos.X, FrameState.CursorPos.Y);
  const bool inRows =
      std::min(Button.A.Y, Button.B.Y) <= cursor.Y && cursor.Y <= std::max(Button.A.Y, Button.B.Y);
  TD3DColor color;
  // The tests use panel pixels: from 170 on, or outside the button's rows, the button is dim; from
  // 33 to 169 it brightens as the pointer comes near; below 33 it counts as hovered, unless the
  // view is being dragged.
  if (cursorX >= 170 || !inRows) {
    color = WhiteWithAlpha(140);
  } else if (cursorX >= 33 || ViewNavigationState.DragPanning) {
    color = WhiteWithAlpha(240);
  } else {
    ScreenElementsState.PointerOverLabelButton = true;
    Context.VertexProcessor->SetColor(FadedColor(195, 190, 190, 255));
    // Drawn before the button so that it lies behind it, from the panel's left edge to 192 pixels
    // right of the button.
    if (!Context.Art->Gradient.Empty())
      DrawScreenQuad(Context, Context.Art->Gradient, gfx::TextureFilter::Linear,
                     {{-1, Button.A.Y},
                      {Button.B.X + 2 * 192 / PanelWidth(Context.Panel),
                       Button.B.Y + 2 * 6 / PanelHeight(Context.Panel)}});
    const bool down = ScreenElementsState.ScreenElementSources.MouseButtonDown &&
                      ScreenElementsState.ScreenElementSources.MouseButtonDown();
    if (down) {
      color = FadedColor(255, 55, 55, 55);
      // Only the first frame of a press records the label. While LabelButtonDown stays set,
      // sliding onto another label's button does not change the choice.
      if (!ScreenElementsState.LabelButtonDown) {
        ScreenElementsState.LabelButtonDown = true;
        ScreenElementsState.LabelButtonCategory = Label.Category;
        ScreenElementsState.LabelButtonIndex = Label.Item;
      }
    } else {
      color = WhiteWithAlpha(255);
    }
  }
  Context.VertexProcessor->SetColor(color);
  if (!Context.Art->LabelMenu.Empty())
    DrawScreenQuad(Context, Context.Art->LabelMenu, gfx::TextureFilter::Linear, Button);
  // SX is negative, and the caller subtracts the result, which leaves a gap of a fifth of the
  // button's 24 pixels before the text.
  return SX / 5;
}

void DrawStackedLabels(const TFrameContext& Context) {
  const TScreenElementSettings& s = ScreenElementsState.ScreenElementSettings;
  const double h = PanelHeight(Context.Panel);
  // Shifts the stack with the panel height: nothing at 908 pixels, where the first label's top is
  // at 0.85; at 454 pixels the offset is 0.045 and the top 0.805.
  double off = 0.09 * (1 - h / 908);
  const TMapPoint2D a = Normalized(Context, 0, 0), b = Normalized(Context, 24, 24);
  // Both differences are negative, -48 / w and -48 / h, so subtracting them moves right and down.
  const double sy = a.Y - b.Y, sxButton = a.X - b.X;
  ScreenElementsState.PointerOverLabelButton = false;
  double highest = 1;  // the panel's bottom edge
  for (TLayerMapLabel& label : ScreenElementsState.LayerMapLabels) {
    TLabelItemState state;
    if (label.DrawnCustom || !LabelQualifies(label, state))
      continue;
    const double top = 0.85 - off;
    highest = std::min(highest, top);
    const TScreenRect button{{-0.995, top}, {-0.995 - sxButton, top - sy}};
    ScreenElementsState.ScreenElementRect = button;
    // Without buttons the sign is turned, which brings the text back to the button's left edge. On
    // a panel 1000 wide the button spans -0.995 to -0.947; the text starts at -0.9374 with buttons
    // and at -0.995 without.
    const double sx =
        s.LayerButtonsInLabels ? DrawLabelButton(Context, label, button, sxButton) : -sxButton;
    const double x = button.B.X - sx;
    const std::string prefix = label.Category == 1 ? label.Text : std::string();
    const std::string second = ShowsTime(state) ? TimeLine(state) : state.Status;
    // A custom font draws both lines as one text. Otherwise the lines use different fonts, so they
    // are drawn apart, LabelCaptionSpacing pixels from each other.
    if (label.CustomFont) {
      DrawLabel(Context, prefix + state.Caption + "\r\n" + second, label.Font, label.Color, x, top);
    } else {
      DrawLabel(Context, prefix + state.Caption, ScreenElementsState.LayerLabelFont, label.Color, x,
                top);
      DrawLabel(Context, second, DrawPrimitivesState.BoldFont15, label.Color, x,
                top + s.LabelCaptionSpacing * 2 / h);
    }
    // A positive spacing lowers the next top value, so the labels stack upwards from the bottom.
    off += s.LabelLineSpacing * 2 / h;
    label.DrawnCustom = false;
  }
  // Back to a pixel row: one label at 0.85 on a panel 908 high gives 1.85 / 2 * 908, cut to 839.
  // With no label drawn, highest is still 1 and the result is the panel height.
  ScreenElementsState.StackedLabelsTop = static_cast<std::int32_t>((highest + 1) / 2 * h);
}

void DrawLegends(const TFrameContext& Context) {
  if (!ScreenElementsState.ScreenElementSources.LegendTextures)
    return;
  const double w = PanelWidth(Context.Panel), h = PanelHeight(Context.Panel);
  double x = 0, y = 0;
  for (const gfx::Texture* texture : ScreenElementsState.ScreenElementSources.LegendTextures()) {
    // A skipped texture takes no place in the grid.
    if (!texture || texture->Empty())
      continue;
    Context.VertexProcessor->SetColor(
        WhiteWithAlpha(ScreenElementsState.ScreenElementSettings.LegendAlpha));
    // Columns fill from the right edge leftwards. The first quad starts 429 pixels inside the
    // panel and runs 82 past its right edge, where it is cut off.
    DrawPixelQuad(Context, *texture, gfx::TextureFilter::Point, w - x - 429, y + 32, w - x + 82, y,
                  ScreenElementsState.ScreenElementRect);
    if (ScreenElementsState.ScreenElementSettings.LegendsVertical) {
      y += 28;
      // At a height of 300 the rows go from 0 to 196, eight in all; 224 + 100 exceeds 300 and
      // starts the next column.
      if (y + 100 > h) {
        y = 0;
        x += 430;
      }
    } else {
      x += 430;
      // At a width of 1000 the second legend fits, as 430 + 430 is 860; the third would need 1290
      // and starts a new row.
      if (x + 430 > w) {
        x = 0;
        y += 28;
      }
    }
  }
}

bool RulerDragging() {
  return HitTestsState.RulerPathDragging || HitTestsState.RulerLineDragging ||
         HitTestsState.RulerCircleDragging;
}

bool NavigatorBusy() {
  return ViewNavigationState.DragPanning || ViewNavigationState.PanButtonHeld || RulerDragging();
}

// Callers only compare the result with 0, so the fallback of 3 acts as no press.
std::int32_t PressedButton() {
  return ScreenElementsState.ScreenElementSources.MouseDownButton
             ? ScreenElementsState.ScreenElementSources.MouseDownButton()
             : 3;
}

void DrawZoomButton(const TFrameContext& Context, const gfx::Texture& Texture, bool Outward,
                    std::uint32_t PressTick, double X1, double Y1, double X2, double Y2,
                    TScreenRect& Rect) {
  // Set before the hit test, which reads it.
  Rect = {Normalized(Context, X1, Y1), Normalized(Context, X2, Y2)};
  std::int32_t alpha = 140;
  if (CursorOverScreenRect(Rect, FrameState.CursorPos) && !NavigatorBusy()) {
    if (PressedButton() != 0) {
      alpha = 200;
    } else {
      alpha = 255;
      // A press at tick 1000 starts zooming at 1151, then zooms again in every frame while the
      // button is held and the pointer stays on it. NavigatorZoomed keeps the pan button from
      // reacting to the same press.
      if (EngineTickCount() - PressTick > kHoldBeforeZoomMs &&
          ScreenElementsState.ScreenElementSources.NavigatorZoom) {
        ScreenElementsState.ScreenElementSources.NavigatorZoom(Outward);
        ScreenElementsState.NavigatorZoomed = true;
      }
    }
  }
  Context.VertexProcessor->SetColor(WhiteWithAlpha(alpha));
  DrawPixelQuad(Context, Texture, gfx::TextureFilter::Linear, X1, Y1, X2, Y2, Rect);
}

// While the pan button is pressed the view moves 20 pixels a frame towards the pointer's side.
void PanTowardsCursor(const TFrameContext& Context) {
  // PanButtonRect must already be set for this frame. The two axes are tested apart, so a pointer
  // off to a corner moves the view diagonally, and one within the dead zone on both leaves the
  // press point alone.
  const TMapPoint2D centre{
      (ScreenElementsState.PanButtonRect.A.X + ScreenElementsState.PanButtonRect.B.X) / 2,
      (ScreenElementsState.PanButtonRect.A.Y + ScreenElementsState.PanButtonRect.B.Y) / 2};
  const TMapPoint2D cursor = Normalized(Context, FrameState.CursorPos.X, FrameState.CursorPos.Y);
  if (cursor.X - centre.X > kPanDeadZone)
    ViewNavigationState.PressX -= kPanStepPixels;
  if (centre.X - cursor.X > kPanDeadZone)
    ViewNavigationState.PressX += kPanStepPixels;
  // The view centre is not moved directly but worked out from the shifted press point, the value
  // that carries the pan from frame to frame.
  MapView.ViewCenterX =
      PanCenterX(ViewNavigationState.PressX, PanelWidth(Context.Panel), Context.ScaleAtStart);
  if (cursor.Y - centre.Y > kPanDeadZone)
    ViewNavigationState.PressY -= kPanStepPixels;
  if (centre.Y - cursor.Y > kPanDeadZone)
    ViewNavigationState.PressY += kPanStepPixels;
  MapView.ViewCenterY =
      PanCenterY(ViewNavigationState.PressY, PanelHeight(Context.Panel), Context.ScaleAtStart);
}

void DrawNavigatorButtons(const TFrameContext& Context) {
  const double w = PanelWidth(Context.Panel), h = PanelHeight(Context.Panel);
  if (!Context.Art->ZoomInButton.Empty())
    DrawZoomButton(Context, Context.Art->ZoomInButton, false, ScreenElementsState.ZoomInPressTick,
                   w - 135, h - 115, w - 85, h - 165, ScreenElementsState.ZoomInButtonRect);
  if (!Context.Art->ZoomOutButton.Empty())
    DrawZoomButton(Context, Context.Art->ZoomOutButton, true, ScreenElementsState.ZoomOutPressTick,
                   w - 70, h - 115, w - 20, h - 165, ScreenElementsState.ScreenElementRect);
  if (!Context.Art->PanButton.Empty()) {
    ScreenElementsState.PanButtonRect = {Normalized(Context, w - 117, h - 30),
                                         Normalized(Context, w - 37, h - 110)};
    std::int32_t alpha = 200;
    // A zoom blocks panning even while the pan button is held. Failing that, a held button keeps
    // panning after the pointer has left it; an unheld one needs the pointer on it and no drag
    // going on.
    if (ScreenElementsState.NavigatorZoomed ||
        ((!CursorOverScreenRect(ScreenElementsState.PanButtonRect, FrameState.CursorPos) ||
          ViewNavigationState.DragPanning || RulerDragging()) &&
         !ViewNavigationState.PanButtonHeld)) {
      alpha = 140;
    } else if (PressedButton() == 0 || ViewNavigationState.PanButtonHeld) {
      alpha = 255;
      PanTowardsCursor(Context);
    }
    Context.VertexProcessor->SetColor(WhiteWithAlpha(alpha));
    DrawPixelQuad(Context, Context.Art->PanButton, gfx::TextureFilter::Linear, w - 117, h - 30,
                  w - 37, h - 110, ScreenElementsState.PanButtonRect);
  }
  // Leaves no texture bound for the untextured strips that may follow.
  Context.VertexProcessor->SetTexture(0, nullptr, gfx::TextureFilter::Point,
                                      gfx::TextureFilter::Point);
}

void DrawStrip(const TFrameContext& Context, double Top, double Bottom, TD3DColor Color) {
  Context.VertexProcessor->SetColor(Color);
  Context.VertexProcessor->BeginBatch(gfx::PrimitiveType::TriangleStrip,
                                      gfx::VertexFormat::Colored);
  Context.VertexProcessor->AddColoredVertex(-1, Top, 0);
  Context.VertexProcessor->AddColoredVertex(1, Top, 0);
  Context.VertexProcessor->AddColoredVertex(-1, Bottom, 0);
  Context.VertexProcessor->AddColoredVertex(1, Bottom, 0);
  Context.VertexProcessor->EndBatch();
  // Drawn at once, so that texts issued later lie on top of the strip.
  Context.VertexProcessor->Flush();
}

// Today's date and the time now, local, as "M/d/yyyy hh:mm:ss AM".
std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Hours 0 and 12 both show as 12: 00:05:09 becomes "12:05:09 AM" and 13:05:09 becomes "01:05:09
  // PM".
  const int hour = local.tm_hour;
  return std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday) + "/" +
         std::to_string(local.tm_year + 1900) + " " + TwoDigits(hour % 12 == 0 ? 12 : hour % 12) +
         ":" + TwoDigits(local.tm_min) + ":" + TwoDigits(local.tm_sec) +
         (hour < 12 ? " AM" : " PM");
}

// The info bar strip's height in screen units, of the 2 the panel spans.
double InfoBarHeight(const gfx::RenderSurface* Panel) { return 961 / PanelHeight(Panel) * 0.05; }

// The texts keep the places of a wide panel; on a narrow one (a 640-pixel video) each moves right
// of the one before it, and one that no longer fits before the date is left out.
void DrawInfoBar(const TFrameContext& Context) {
  const double w = PanelWidth(Context.Panel), h = PanelHeight(Context.Panel);
  // The left margin is fixed in pixels as well: 1680 * 0.05 / 2 = 42.
  const double barH = InfoBarHeight(Context.Panel), barW = 1680 / w * 0.05;
  DrawStrip(Context, 1 - barH, 1, FadedColor(100, 0, 0, 0));
  const TD3DColor white = WhiteWithAlpha(255);
  const auto y = static_cast<float>(1 - 0.95 * barH);
  const std::int32_t font = Context.StatusFont;
  const bool withDate = ScreenElementsState.InfoBarItems & 16;
  // The date starts about 223 pixels from the right edge, at 0.735 on a panel 1680 wide and at
  // 0.304 on one 640 wide.
  const double dateX = 1 - 1680 / w * 0.265;
  if (withDate)
    DrawMapText(Context, NowText(), white, font, static_cast<float>(dateX), y, false, false);
  std::string conditions;
  if (ScreenElementsState.InfoBarItems & 8 &&
      ScreenElementsState.ScreenElementSources.HomeConditions)
    conditions = ScreenElementsState.ScreenElementSources.HomeConditions();
  // The device is asked for its memory only when that item is switched on.
  const std::optional<std::int64_t> memory = ScreenElementsState.InfoBarItems & 1 && Context.Device
                                                 ? Context.Device->AvailableTextureMemoryMiB()
                                                 : std::nullopt;
  const std::string status =
      InfoBarStatusText(ScreenElementsState.InfoBarItems, memory, FrameState.FramesPerSecond,
                        static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
  // The pairs point at the strings, so status and conditions must outlive this array. The order is
  // also the order of placing, from left to right.
  const std::pair<const std::string*, double> texts[] = {
      {&ScreenElementsState.InfoBarText, barW - 1}, {&status, -0.4}, {&conditions, 0.1}};
  std::vector<TInfoBarText> pieces;
  for (const auto& [text, x] : texts)
    pieces.push_back({x, text->empty() ? 0 : 2.0 * MapTextWidth(Context, *text, font) / w});
  const double gap = 2.0 * 12 / w;
  // Without a date the texts may run to the panel's right edge; with one they stop 12 pixels
  // before it.
  const std::vector<std::optional<double>> places =
      PlaceInfoBarTexts(pieces, gap, withDate ? dateX - gap : 1);
  for (std::size_t i = 0; i < places.size(); ++i)
    if (places[i] && !texts[i].first->empty())
      DrawMapText(Context, *texts[i].first, white, font, static_cast<float>(*places[i]), y, false,
                  false);
}

}  // namespace

// Items 7 with 512 MiB, 60 frames and a 1280 x 720 panel give "512MB 60FPS @ 1280px 720px". The "@
// " appears only when something stands before the size, and an unknown memory amount is left out.
std::string InfoBarStatusText(std::uint8_t Items, std::optional<std::int64_t> TextureMemoryMiB,
                              std::int32_t Fps, std::int32_t PanelWidth, std::int32_t PanelHeight) {
  std::string text;
  if (Items & 1 && TextureMemoryMiB)
    text = FormatFloat("###", static_cast<double>(*TextureMemoryMiB)) + "MB ";
  if (Items & 2)
    text += std::to_string(Fps) + "FPS ";
  if (Items & 4) {
    const std::string size =
        std::to_string(PanelWidth) + "px " + std::to_string(PanelHeight) + "px";
    text = text.empty() ? size : text + "@ " + size;
  }
  return text;
}

std::vector<std::optional<double>> PlaceInfoBarTexts(const std::vector<TInfoBarText>& Texts,
                                                     double Gap, double Limit) {
  std::vector<std::optional<double>> places;
  double end = -std::numeric_limits<double>::infinity();
  for (const TInfoBarText& text : Texts) {
    if (text.Width <= 0) {  // an empty text takes no room
      places.push_back(text.X);
      continue;
    }
    const double x = std::max(text.X, end + Gap);
    if (x + text.Width > Limit) {
      // A text left out does not move the end, so a shorter one after it may still fit.
      places.push_back(std::nullopt);
      continue;
    }
    places.push_back(x);
    end = x + text.Width;
  }
  return places;
}

gfx::PixelRect InfoBarBand(const gfx::RenderSurface* Panel) {
  const double w = PanelWidth(Panel), h = PanelHeight(Panel);
  // Half the height in units times the pixel height gives rows, about 24. The band is twice that,
  // so a 720-pixel panel yields rows 671 to 720.
  const double stripRows = InfoBarHeight(Panel) * h / 2;
  return {0, static_cast<int>(std::floor(h - 2 * stripRows)), static_cast<int>(w),
          static_cast<int>(h)};
}

std::string LabelTimeText(TDateTime Utc, std::int32_t OffsetHours) {
  using namespace std::chrono;
  const double local = Utc + OffsetHours / 24.0;
  // Keeps the conversion to whole milliseconds within range; such a time shows as no text at all.
  if (!std::isfinite(local) || std::abs(local) > 3e6)
    return std::string();
  // Milliseconds since 1899-12-30, the day count's origin; the clock shows whole minutes cut
  // down, not rounded, and only midnight to the second leaves the time out.
  const auto stamp = sys_days{1899y / December / 30} + milliseconds(std::llround(local * 86400000));
  // Rounding down rather than towards zero keeps the second of the day positive for dates before
  // the origin. A time of 1.5 with offset 8 becomes 1.8333 and reads "12/31/1899 20:00"; rounding
  // to milliseconds first keeps it from slipping to 19:59.
  const auto day = floor<days>(stamp);
  const year_month_day date{day};
  const auto secondOfDay = duration_cast<seconds>(stamp - day).count();
  std::string text = std::to_string(unsigned(date.month())) + "/" +
                     std::to_string(unsigned(date.day())) + "/" + std::to_string(int(date.year()));
  if (secondOfDay != 0)
    text += " " + TwoDigits(static_cast<int>(secondOfDay / 3600)) + ":" +
            TwoDigits(static_cast<int>(secondOfDay / 60 % 60));
  return text;
}

void LoadCustomLogo(bool DefaultLogo, const std::string& LogoFile, double LogoLeft,
                    double LogoTop) {
  // The choice and the position take effect even without a usable file; in that case the earlier
  // texture and its size stay.
  ScreenElementsState.UseBuiltInLogo = DefaultLogo;
  ScreenElementsState.CustomLogoPos = {LogoLeft, LogoTop};
  std::error_code error;
  if (LogoFile.empty() || !std::filesystem::is_regular_file(LogoFile, error))
    return;
  int width = 0, height = 0;
  ScreenElementsState.CustomLogoTexture.Release();
  if (gfx::LoadTextureFromFile(ScreenElementsState.CustomLogoTexture, LogoFile,
                               gfx::MakeDeviceColor(255, 0, 0, 0), width, height))
    ScreenElementsState.CustomLogoSize = {width, height};
}

void DrawScreenElements(TFrameContext& Context, bool DrawNavigator) {
  if (!Context.VertexProcessor || !Context.Device)
    return;
  // Vertices and text queued for the map must be drawn under the map's transforms, before
  // SetScreenTransforms replaces them.
  Context.VertexProcessor->Flush();
  FlushTextQueue(Context);
  SetScreenTransforms(Context);
  const TScreenElementSettings& s = ScreenElementsState.ScreenElementSettings;
  if (s.ShowLogo)
    DrawLogo(Context, DrawNavigator);
  if (s.ShowLayerLabels) {
    DrawCustomLabels(Context);
    DrawStackedLabels(Context);
  } else {
    // Gives the values an empty label stack would give, so that no hover or stack top remains from
    // an earlier frame.
    ScreenElementsState.PointerOverLabelButton = false;
    ScreenElementsState.StackedLabelsTop = static_cast<std::int32_t>(PanelHeight(Context.Panel));
  }
  if (s.ShowLegends)
    DrawLegends(Context);
  if (DrawNavigator) {
    if (ViewNavigationState.ShowViewControls)
      DrawNavigatorButtons(Context);
    if (s.ShowInfoBar)
      DrawInfoBar(Context);
    else
      Context.VertexProcessor->Flush();
  }
  // Comes after the other elements so that it darkens what is already drawn, over the whole panel.
  if (ScreenElementsState.NightMode)
    DrawStrip(Context, -1, 1, FadedColor(160, 0, 0, 0));
  Context.VertexProcessor->Flush();
  // Text still queued was placed in screen units and has to go out while these transforms are set.
  FlushTextQueue(Context);
}

}  // namespace sq
