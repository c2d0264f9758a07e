/*
 * Draws one placefile layer into a frame. A plan made once from the command list splits the work
 * into items, which are placed in pixels or tested against the pointer, and shapes, which become
 * vertex data. The result is kept in the layer and rebuilt when the opacity differs. Rendering
 * walks the items in command order, slips in the shape runs that belong between them, and batches
 * neighbouring items of one kind. The pointer's map position has to be set before that walk,
 * because the hover tests read it, and the hover box is drawn last.
 */
#include "engine/placefile_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/draw_primitives.h"
#include "engine/render.h"
#include "foundations/matrix.h"
#include "foundations/termination.h"
#include "gfx/draw_throttle.h"

namespace sq {

TPlacefileDrawState PlacefileDrawState;

void ResetPlacefileDrawState() { PlacefileDrawState = {}; }

namespace {

// For icons and texts this is half the side of a square around the position; for lines it is a
// true distance from the segment.
constexpr double HoverReachPixels = 7;
// How far beyond the view an icon or a text may reach into it, in pixels.
constexpr double ItemReachPixels = 256;
// Items walked between two looks at a termination request.
constexpr std::size_t TerminationCheckInterval = 4096;
// Items drawn between two steps of the frame's draw throttle: a text is dozens of glyph triangles,
// and fewer items per step saved no more memory in a frame of ten thousand.
constexpr std::size_t ThrottleInterval = 64;

// Replaces the top byte and keeps the colour bits: 0xFFFFFFFF with alpha 0x80 gives 0x80FFFFFF.
TD3DColor WithAlphaByte(TD3DColor Color, std::uint8_t Alpha) {
  return (Color & 0x00FFFFFF) | (static_cast<TD3DColor>(Alpha) << 24);
}

bool ValidSprite(const TFrameContext& Context, std::int32_t Index) {
  return Context.PointSprites && Index >= 0 &&
         Index < static_cast<std::int32_t>(Context.PointSprites->size()) &&
         !(*Context.PointSprites)[Index].Textures.empty();
}

// One frame's walk over a layer's screen-placed items.
class TPlacefileFrame {
public:
  TPlacefileFrame(const TMapPlacefileLayer& Layer, std::uint8_t Alpha, TFrameContext& Context)
      : layer_(Layer),
        context_(Context),
        view_(Context.Camera->Extents),
        u_(Context.PixelSpan),
        alpha_(Alpha) {}

  // Looks up sheet, sprite entry and texture in turn and draws nothing if one of them is not
  // there. File and icon numbers count from 1, so both are checked before 1 is subtracted.
  void Icon(const TMapPlacefileDrawingCommand_Icon& Icon, const TMapPoint2D& P) {
    const TPlacefileIconFile* file = Icon.FileNumber >= 1 && Icon.FileNumber <= 8
                                         ? &layer_.IconFiles[Icon.FileNumber - 1]
                                         : nullptr;
    if (!file || file->SpriteIndex < 0 ||
        file->SpriteIndex >= static_cast<std::int32_t>(context_.PointSprites->size()))
      return;
    const TPointSprite& sprite = (*context_.PointSprites)[file->SpriteIndex];
    if (Icon.IconNumber < 1 || Icon.IconNumber > static_cast<std::int32_t>(sprite.Textures.size()))
      return;
    const gfx::Texture* texture = sprite.Textures[Icon.IconNumber - 1].get();
    if (!texture || texture->Empty())
      return;
    // Item positions carry the opposite Y sign to the drawn world, hence the minus here and in the
    // other drawing calls.
    const Vec3 screen = Project({static_cast<float>(P.X), static_cast<float>(-P.Y), 0},
                                context_.Device->GetViewport(), context_.Camera->Projection,
                                context_.Camera->View, context_.Camera->World);
    const auto hotX = static_cast<float>(file->HotX), hotY = static_cast<float>(file->HotY);
    // The icon turns about its hot spot, and the shift puts that pixel on the projected point:
    // with HotX 8 and screen x 100 the shift is 92, and 92 + 8 is 100 again.
    context_.IconSprite->SetTransform(Transformation2D(
        1, 1, hotX, hotY, static_cast<float>(Icon.Angle), screen.x - hotX, screen.y - hotY));
    context_.IconSprite->Draw(*texture, nullptr, {}, {}, WithAlphaByte(0xFFFFFFFF, alpha_));
  }

  void Text(const TMapPlacefileDrawingCommand_Text& Text, const TMapPoint2D& P, TD3DColor Color) {
    // A font number outside 1 to 8, or one whose entry is -1 or beyond the font list, falls back
    // to font 0, so the text still appears.
    std::int32_t font = 0;
    if (Text.FontNumber >= 1 && Text.FontNumber <= 8) {
      const std::int32_t index = layer_.Fonts[Text.FontNumber - 1];
      if (index >= 0 && index < static_cast<std::int32_t>(context_.Fonts->size()))
        font = index;
    }
    const std::string text(Text.Text);
    // A black copy one pixel right and down goes first, as a shadow under the coloured text. It
    // takes the layer's opacity, while the text keeps the alpha of its own colour.
    DrawMapText(context_, text, WithAlphaByte(0, alpha_), font, static_cast<float>(P.X + u_),
                static_cast<float>(-(P.Y + u_)), false, true);
    DrawMapText(context_, text, Color, font, static_cast<float>(P.X), static_cast<float>(-P.Y),
                false, true);
  }

  // Strictly inside the view, with the position as Singles: where places are drawn.
  bool InView(const TMapPoint2D& P) const {
    const auto x = static_cast<float>(P.X);
    const auto y = static_cast<float>(P.Y);
    return view_.Left < x && x < view_.Right && -view_.Top < y && y < -view_.Bottom;
  }

  // A marker 4 pixels square and the label beside it.
  void Place(const TMapPlacefileDrawingCommand_Place& Place, TD3DColor Color) {
    const auto x = static_cast<float>(Place.Position.X);
    const auto y = static_cast<float>(Place.Position.Y);
    context_.VertexProcessor->SetColor(Color);
    if (ValidSprite(context_, PlacefileDrawState.PointTexture) &&
        ValidSprite(context_, DrawPrimitivesState.RadarSiteTexture)) {
      context_.VertexProcessor->SetTexture(
          0, PointSpriteTexture((*context_.PointSprites)[DrawPrimitivesState.RadarSiteTexture], 0),
          gfx::TextureFilter::Linear, gfx::TextureFilter::Linear);
      DrawTexturedQuad(context_, x - 2 * u_, y - 2 * u_, x + 2 * u_, y + 2 * u_, 1, 1);
    }
    DrawLabelText(context_, std::string(Place.Label), PlacefileDrawState.PlacefileFont, Color,
                  static_cast<float>(x + 5 * u_), static_cast<float>(-(y + 3 * u_)), 0xFF000000,
                  false, false, false);
  }

  void WideLine(const TMapPlacefileDrawingCommand_Line& Line, TD3DColor Color) {
    TMapLineInterface& lines = *context_.MapLineInterface;
    lines.SetWidth(Line.Width);
    lines.SetColor(Color);
    lines.SetAntialias(false);
    for (const TMapPoint2D& point : Line.Points)
      lines.AddPoint(point.X, -point.Y);
    // Ends this polyline in the line drawer. It stays queued there until TItemQueues flushes the
    // drawer.
    lines.Append();
  }

  // Near enough to the view for something drawn there in pixels to show.
  bool NearView(const TMapPoint2D& P) const {
    // Pixels times the span give map units: at a span of 0.5 the reach is 128 units. The view's Y
    // limits are negated to match the sign of item positions.
    const double reach = ItemReachPixels * u_;
    return view_.Left - reach < P.X && P.X < view_.Right + reach && -view_.Top - reach < P.Y &&
           P.Y < -view_.Bottom + reach;
  }

  // Compares the bounding box of the points with the view, so a long line whose points all lie
  // outside is still kept when its box overlaps. The line's width is added to the reach, since a
  // thick stroke shows further in.
  bool LineNearView(const TMapPlacefileDrawingCommand_Line& Line) const {
    if (Line.Points.size() < 2)
      return false;
    const double reach = (ItemReachPixels + Line.Width) * u_;
    double left = Line.Points.front().X, right = left, top = Line.Points.front().Y, bottom = top;
    for (const TMapPoint2D& p : Line.Points) {
      left = std::min(left, p.X);
      right = std::max(right, p.X);
      top = std::min(top, p.Y);
      bottom = std::max(bottom, p.Y);
    }
    return left < view_.Right + reach && right > view_.Left - reach &&
           top < -view_.Bottom + reach && bottom > -view_.Top - reach;
  }

  // The first item under the pointer shows its text at the pointer, once per frame.
  void HoverNear(const TMapPoint2D& P, std::string_view Text) {
    if (hoverShown_ || Text.empty())
      return;
    const TMapPoint& c = context_.CursorMapPoint;
    const double reach = HoverReachPixels * u_;
    if (std::fabs(c.X - P.X) <= reach && std::fabs(c.Y - P.Y) <= reach)
      RememberHover(Text);
  }

  void HoverOnLine(const TMapPlacefileDrawingCommand_Line& Line) {
    if (hoverShown_ || Line.HoverText.empty())
      return;
    const TMapPoint& c = context_.CursorMapPoint;
    for (std::size_t j = 1; j < Line.Points.size(); ++j) {
      const TMapPoint2D& a = Line.Points[j - 1];
      const TMapPoint2D& b = Line.Points[j];
      // The side limits are widened by the segment's own horizontal extent, so that one passing
      // right across the view is still tested. With a view from 0 to 100 and ends at -50 and 150,
      // w is 200 and ends from -200 to 300 are accepted.
      const double w = std::fabs(b.X - a.X);
      auto inside = [&](const TMapPoint2D& P) {
        return view_.Left - w < P.X && P.X < view_.Right + w && -view_.Top < P.Y &&
               P.Y < -view_.Bottom;
      };
      if (!inside(a) && !inside(b))
        continue;
      const double dx = b.X - a.X, dy = b.Y - a.Y;
      const double length2 = dx * dx + dy * dy;
      // Position along the segment of the point nearest the pointer, held between the two ends.
      // From (0,0) to (10,0) with the pointer at (4,3), t is 40 / 100 = 0.4, the nearest point is
      // (4,0) and the distance 3. Two equal points have length 0, and t = 0 then avoids a division
      // by zero.
      const double t =
          length2 > 0 ? std::clamp(((c.X - a.X) * dx + (c.Y - a.Y) * dy) / length2, 0.0, 1.0) : 0;
      if (std::hypot(c.X - (a.X + t * dx), c.Y - (a.Y + t * dy)) <= HoverReachPixels * u_) {
        RememberHover(Line.HoverText);
        return;
      }
    }
  }

  // Puts the minus back on Y, because the remembered pointer is in the sign of item positions.
  void DrawHover() const {
    if (hoverShown_)
      DrawTextBox(MakeMapPoint(hoverPoint_.X, -hoverPoint_.Y, 0), hoverText_, 1000, context_);
  }

  // Without an anchor the position is already a map position; with one it is a pixel offset that
  // depends on the current span, so it must be worked out anew for a frame.
  TMapPoint2D Resolve(const TMapPoint2D& Position, const TMapPoint2D* Anchor) const {
    return Anchor ? ResolvePlacefilePosition(Position, true, *Anchor, u_) : Position;
  }

private:
  // Setting the flag makes later hover tests return at once, so the first hit in command order
  // wins.
  void RememberHover(std::string_view Text) {
    hoverShown_ = true;
    hoverPoint_ = context_.CursorMapPoint;
    hoverText_ = Text;
  }

  const TMapPlacefileLayer& layer_;
  TFrameContext& context_;
  const TMapExtents view_;
  // Map units per screen pixel; multiplying by it turns a pixel distance into a map distance.
  const double u_;
  const std::uint8_t alpha_;
  bool hoverShown_ = false;
  TMapPoint hoverPoint_;
  std::string hoverText_;
};

// The queues that screen-placed items wait in: wide lines in the line drawer, texts and place
// labels in the text sprite, icons in the icon sprite. A run of items of one queue goes out in
// one draw call; a change of queue sends the waiting one out first, so that icons, texts and
// wide lines lie on each other in command order, as if each were drawn at once.
class TItemQueues {
public:
  enum class TQueue { None, WideLines, Texts, Icons };

  // Opens the sprite batches that Finish closes, so a walk that creates this object must reach
  // Finish even when it stops early.
  explicit TItemQueues(const TFrameContext& Context) : context_(Context) {
    context_.IconSprite->Begin();
    if (context_.TextSprite)
      context_.TextSprite->Begin();
  }

  // Before an item of Queue; Text: the item is a text, which lies above the place markers
  // batched before it.
  void Enter(TQueue Queue, bool Text) {
    // Icon, icon, text, icon gives three batches: the text sends the two icons out, and the last
    // icon sends the text out.
    if (Queue != current_) {
      Send(current_);
      current_ = Queue;
    }
    // Place markers go through the vertex processor while their labels wait in the text sprite.
    // Flushing when a text follows something else puts those markers below it; within a run of
    // texts no further flush is needed.
    if (Text && !lastText_)
      context_.VertexProcessor->Flush();
    lastText_ = Text;
  }

  // Sends the waiting queue out, for something drawn at once after it.
  void SendWaiting() {
    // Clearing the current queue afterwards means the next Enter has nothing old to send.
    Send(current_);
    current_ = TQueue::None;
  }

  // Sends every queue out.
  void Finish() {
    // Enter sends the old queue out on each change, so at most one still holds items here and the
    // order of these calls does not alter what lies on top.
    if (context_.MapLineInterface)
      context_.MapLineInterface->Flush();
    if (context_.TextSprite)
      context_.TextSprite->End();
    context_.IconSprite->End();
  }

private:
  void Send(TQueue Queue) {
    switch (Queue) {
      case TQueue::WideLines:
        if (context_.MapLineInterface)
          context_.MapLineInterface->Flush();
        break;
      case TQueue::Texts:
        if (context_.TextSprite) {
          // Ending the batch draws it, and beginning again at once leaves the sprite ready for the
          // next item.
          context_.TextSprite->End();
          context_.TextSprite->Begin();
        }
        break;
      case TQueue::Icons:
        context_.IconSprite->End();
        context_.IconSprite->Begin();
        break;
      case TQueue::None: break;
    }
  }

  const TFrameContext& context_;
  TQueue current_ = TQueue::None;
  bool lastText_ = false;
};

}  // namespace

// Inside an object the coordinates are pixel offsets with the axes swapped: Y moves right and X
// moves towards the top of the view. Anchor (100, 50), span 0.5 and Position (10, 4) give (100 +
// 2, 50 - 5) = (102, 45).
TMapPoint2D ResolvePlacefilePosition(const TMapPoint2D& Position, bool InObject,
                                     const TMapPoint2D& Anchor, double PixelSpan) {
  if (!InObject)
    return Position;
  return {Anchor.X + PixelSpan * Position.Y, Anchor.Y - PixelSpan * Position.X};
}

// Runs through the commands once, carrying the current threshold, colour and object along and
// storing them with each item, so that drawing need not replay the commands before it. Alpha
// counts in thousandths.
TPlacefileDrawingPlan::TPlacefileDrawingPlan(const TPlacefileCommands& Commands, std::int32_t Alpha)
    : alpha_(Alpha), commandCount_(Commands.size()) {
  // Index 0 stands for commands before the first Threshold; TPlacefileDrawing puts a default
  // there.
  std::uint32_t threshold = 0;
  TD3DColor color = WithAlphaByte(0xFFFFFFFF, AlphaToByte(Alpha / 1000.0));
  std::int32_t object = -1;
  // At most one item per command: the pages of the reserve that stay unused are never touched,
  // and the list is not copied as it grows.
  items_.reserve(Commands.size());
  for (std::size_t index = 0; index < Commands.size(); ++index) {
    const TMapPlacefileDrawingCommand* c = Commands[index];
    const auto command = static_cast<std::uint32_t>(index);
    switch (c->Kind()) {
      case TPlacefileCommandKind::Threshold:
        thresholds_.push_back(static_cast<const TMapPlacefileDrawingCommand_Threshold*>(c));
        // Taking the size after the push makes the first Threshold command number 1, which leaves
        // 0 free for the default.
        threshold = static_cast<std::uint32_t>(thresholds_.size());
        break;
      case TPlacefileCommandKind::Color:
        color = static_cast<const TMapPlacefileDrawingCommand_Color*>(c)->Color;
        break;
      case TPlacefileCommandKind::ObjectBegin:
        object = static_cast<std::int32_t>(objects_.size());
        objects_.push_back(static_cast<const TMapPlacefileDrawingCommand_ObjectBegin*>(c)->Anchor);
        break;
      case TPlacefileCommandKind::ObjectEnd: object = -1; break;
      case TPlacefileCommandKind::Text:
        // Passes the index this text is about to get, so it has to come before the push below.
        shapes_.TextFollows(static_cast<std::uint32_t>(items_.size()));
        [[fallthrough]];
      case TPlacefileCommandKind::Icon:
      case TPlacefileCommandKind::Place:
        items_.push_back({command, threshold, color, object});
        break;
      case TPlacefileCommandKind::Line: {
        const auto* line = static_cast<const TMapPlacefileDrawingCommand_Line*>(c);
        // A thin line becomes an item only for its hover text. Lines with fewer than two points
        // have no segment and are left out.
        if (line->Points.size() >= 2 && (line->Width > 1 || !line->HoverText.empty()))
          items_.push_back({command, threshold, color, object});
        // The number passed is the item count after the line's own item, if it has one: with three
        // items so far, a wide line becomes item 3 and its shape entry gets 4, placing it before
        // item 4.
        shapes_.Add(*c, color, threshold, static_cast<std::uint32_t>(items_.size()));
        break;
      }
      case TPlacefileCommandKind::Triangle:
      case TPlacefileCommandKind::Image:
      case TPlacefileCommandKind::Polygon:
        shapes_.Add(*c, color, threshold, static_cast<std::uint32_t>(items_.size()));
        break;
    }
  }
}

// Only for commands the constructor made into items: whatever is not an icon, text or place is
// cast to a line.
TPlacefileDrawingPlan::TKind TPlacefileDrawingPlan::KindOf(
    const TMapPlacefileDrawingCommand& Command) {
  switch (Command.Kind()) {
    case TPlacefileCommandKind::Icon: return TKind::Icon;
    case TPlacefileCommandKind::Text: return TKind::Text;
    case TPlacefileCommandKind::Place: return TKind::Place;
    default:
      return static_cast<const TMapPlacefileDrawingCommand_Line&>(Command).Width > 1
                 ? TKind::WideLine
                 : TKind::HoverLine;
  }
}

// Takes the plan over and turns it into drawable data. The thresholds must be complete and the
// layer's textures made before Build, which uses both.
TPlacefileDrawing::TPlacefileDrawing(const TMapPlacefileLayer& Layer, TPlacefileDrawingPlan&& Plan)
    : plan_(std::move(Plan)) {
  thresholds_.reserve(plan_.thresholds_.size() + 1);
  // The default for index 0 comes first, so the plan's indices fit directly: two Threshold
  // commands give three entries.
  thresholds_.push_back(ScaleByViewHeight(999));
  for (const TMapPlacefileDrawingCommand_Threshold* threshold : plan_.thresholds_)
    thresholds_.push_back(threshold->Threshold);
  shapes_.Build(std::move(plan_.shapes_), thresholds_, Layer.Textures);
}

const TMapPoint2D* TPlacefileDrawing::AnchorOf(const TItem& Item) const {
  return Item.Object >= 0 ? &plan_.objects_[Item.Object] : nullptr;
}

// Items refer to the layer's commands by index, so Layer must still hold the same command list the
// plan was made from.
void TPlacefileDrawing::Render(const TMapPlacefileLayer& Layer, TFrameContext& Context) {
  // Sends out what was batched before this layer, so that it lies below the layer's shapes.
  Context.VertexProcessor->Flush();
  const double scale = Context.ScaleAtStart;
  const bool useThresholds = PlacefileDrawState.PlacefileViewThreshold;
  std::size_t nextRun = 0;
  gfx::DrawThrottle throttle;
  // Draws the shapes that precede the first item. nextRun is carried through the later calls as
  // the place reached in the runs.
  shapes_.Render(*Context.Device, useThresholds, scale, 0, nextRun, throttle);
  // The rasteriser's threads fill the shapes, which may cover much of the view many times over,
  // while this thread lays out the icons and texts.
  Context.Device->Submit();
  TPlacefileFrame frame(Layer, AlphaToByte(Alpha() / 1000.0), Context);
  std::size_t drawn = 0, walked = 0;
  TItemQueues queues(Context);
  using TQueue = TItemQueues::TQueue;
  for (std::size_t k = 0; k < plan_.items_.size(); ++k) {
    const TItem& item = plan_.items_[k];
    // Leaves the loop rather than the method, so that Finish still closes the sprite batches.
    if (++walked % TerminationCheckInterval == 0 && TerminationRequested())
      break;
    // The shapes that go before this item lie above the items queued so far.
    if (shapes_.HasRunsBefore(static_cast<std::uint32_t>(k), nextRun)) {
      queues.SendWaiting();
      shapes_.Render(*Context.Device, useThresholds, scale, static_cast<std::uint32_t>(k), nextRun,
                     throttle);
    }
    // Tested after the shapes above, so shapes that precede a hidden item still appear. With a
    // threshold of 50, an item shows at scale 50 and is skipped at 60.
    if (useThresholds && scale > thresholds_[item.Threshold])
      continue;
    const TMapPlacefileDrawingCommand* command = Layer.Commands[item.Command];
    const TKind kind = TPlacefileDrawingPlan::KindOf(*command);
    // Only tested against the pointer, so it neither changes the queue nor counts towards the
    // frame's item limit.
    if (kind == TKind::HoverLine) {
      frame.HoverOnLine(*static_cast<const TMapPlacefileDrawingCommand_Line*>(command));
      continue;
    }
    // Ends the items for this frame; the shape runs not yet reached are still handled after the
    // loop.
    if (drawn >= PlacefileDrawState.PlacefileFrameLimits.Items)
      break;
    switch (kind) {
      case TKind::Icon: {
        const auto& icon = *static_cast<const TMapPlacefileDrawingCommand_Icon*>(command);
        const TMapPoint2D p = frame.Resolve(icon.Position, AnchorOf(item));
        // Here continue goes on with the for loop, so an item out of reach neither breaks a batch
        // nor counts as drawn.
        if (!frame.NearView(p))
          continue;
        queues.Enter(TQueue::Icons, false);
        frame.Icon(icon, p);
        frame.HoverNear(p, icon.HoverText);
        break;
      }
      case TKind::Text: {
        const auto& text = *static_cast<const TMapPlacefileDrawingCommand_Text*>(command);
        const TMapPoint2D p = frame.Resolve(text.Position, AnchorOf(item));
        if (!frame.NearView(p))
          continue;
        queues.Enter(TQueue::Texts, true);
        frame.Text(text, p, item.Color);
        frame.HoverNear(p, text.HoverText);
        break;
      }
      case TKind::Place: {
        const auto& place = *static_cast<const TMapPlacefileDrawingCommand_Place*>(command);
        if (!frame.InView(place.Position))
          continue;
        // The label waits in the text sprite, so a place shares that queue, but false keeps its
        // marker from being flushed separately.
        queues.Enter(TQueue::Texts, false);
        frame.Place(place, item.Color);
        break;
      }
      case TKind::WideLine: {
        const auto& line = *static_cast<const TMapPlacefileDrawingCommand_Line*>(command);
        if (!frame.LineNearView(line))
          continue;
        queues.Enter(TQueue::WideLines, false);
        frame.WideLine(line, item.Color);
        frame.HoverOnLine(line);
        break;
      }
      case TKind::HoverLine: break;
    }
    if (++drawn % ThrottleInterval == 0)
      throttle.Step();
  }
  // Must come before the last shapes, which lie above the items queued until now.
  queues.Finish();
  shapes_.Render(*Context.Device, useThresholds, scale, AfterEveryItem, nextRun, throttle);
  Context.VertexProcessor->Flush();
  lastFrameItems_ = drawn;
  // Drawn after the items and shapes so that they do not cover the box.
  frame.DrawHover();
}

// Builds the layer's drawing ahead of its first frame, using a ready plan if it fits. Only opacity
// and command count are compared, so the caller must pass a plan made from this layer's own
// commands; a missing or unfitting one is made anew.
void PreparePlacefileDrawing(const TMapPlacefileLayer& Layer,
                             std::unique_ptr<TPlacefileDrawingPlan> Plan) {
  if (!Plan || Plan->Alpha() != PlacefileLayerAlpha ||
      Plan->CommandCount() != Layer.Commands.size())
    Plan = std::make_unique<TPlacefileDrawingPlan>(Layer.Commands, PlacefileLayerAlpha);
  Layer.Drawing = std::make_unique<TPlacefileDrawing>(Layer, std::move(*Plan));
}

void TMapPlacefileLayer::Draw(TFrameContext& Context) const {
  DrawPlacefileLayer(*this, PlacefileLayerAlpha, Context);
}

void DrawPlacefileLayer(const TMapPlacefileLayer& Layer, std::int32_t Alpha,
                        TFrameContext& Context) {
  if (!Context.VertexProcessor || !Context.Device || !Context.Camera || !Context.IconSprite)
    return;
  TMapPoint cursor = ScreenToMap(FrameState.CursorPos.X, FrameState.CursorPos.Y, 0, false);
  // Gives the pointer the positive Y that the hover tests compare with item positions.
  cursor.Y = std::fabs(cursor.Y);
  Context.CursorMapPoint = cursor;
  // Rebuilds on a missing drawing or another opacity, not on changed commands, so whoever replaces
  // the layer's commands or textures must also reset Drawing. Calling in turn with different
  // opacities rebuilds each time.
  if (!Layer.Drawing || Layer.Drawing->Alpha() != Alpha)
    Layer.Drawing =
        std::make_unique<TPlacefileDrawing>(Layer, TPlacefileDrawingPlan(Layer.Commands, Alpha));
  Layer.Drawing->Render(Layer, Context);
}

}  // namespace sq
