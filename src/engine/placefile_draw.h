#pragma once
// Drawing a placefile layer. Its map-fixed shapes become vertex buffers once, when the layer is
// placed in the map shown (or when it is first drawn, if it was placed hidden); each frame then
// draws those in a few calls and walks only the items placed in screen pixels (icons, texts, places
// and wide lines), skipping those off the view and drawing at most PlacefileFrameLimits.Items of
// them, so that no placefile makes a frame take long. The hover text of the first item under the
// pointer shows as a text box. Main thread, inside a frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "engine/placefile.h"
#include "engine/placefile_shapes.h"

namespace sq {

// The work of one frame on one placefile layer: screen-placed items drawn at most.
struct TPlacefileFrameLimits {
  std::size_t Items = 10000;
};

struct TPlacefileDrawState {
  // The settings' PlacefileViewThreshold: thresholds are honoured only while it is set.
  bool PlacefileViewThreshold = false;
  // The sprite handle of "data/map_art/point.bmp" and the font handle "Arial" -13 weight 900
  // that the main window creates for place markers and their labels; -1 until then.
  std::int32_t PointTexture = -1;
  std::int32_t PlacefileFont = -1;
  TPlacefileFrameLimits PlacefileFrameLimits;
};
extern TPlacefileDrawState PlacefileDrawState;
// Back to the state of a fresh start.
void ResetPlacefileDrawState();

// What a layer's drawing is made of that depends on neither the view nor the device: the
// screen-placed items and the map-fixed shapes of its commands in order, each with the number of
// the display threshold in force at it. Any thread: a large placefile's plan is made where it was
// parsed, off the main thread, from a command list whose commands stay where they are.
class TPlacefileDrawingPlan {
public:
  // From Commands with the layer alpha Alpha (0..1000).
  TPlacefileDrawingPlan(const TPlacefileCommands& Commands, std::int32_t Alpha);

  std::int32_t Alpha() const { return alpha_; }
  // The number of commands it was made from.
  std::size_t CommandCount() const { return commandCount_; }

private:
  friend class TPlacefileDrawing;
  enum class TKind : std::uint8_t { Icon, Text, Place, WideLine, HoverLine };
  // How a screen-placed command is drawn, told by its class and, for a line, its width.
  static TKind KindOf(const TMapPlacefileDrawingCommand& Command);
  // One screen-placed command with the state in force at it, in 16 bytes: a placefile may hold
  // millions. The command is its index in the list the plan was made from (the layer's commands,
  // which hold the same ones in the same order), not a pointer, and its kind is told from it.
  struct TItem {
    std::uint32_t Command;
    std::uint32_t Threshold;  // 0: the layer's default, n: that of the n-th THRESHOLD command
    TD3DColor Color;
    std::int32_t Object;  // index into objects_ when inside an object, else -1
  };
  static_assert(sizeof(TItem) == 16);

  std::vector<TItem> items_;
  std::vector<TMapPoint2D> objects_;  // the anchors of the layer's objects
  std::vector<const TMapPlacefileDrawingCommand_Threshold*> thresholds_;  // in command order
  TPlacefileShapeList shapes_;
  std::int32_t alpha_;
  std::size_t commandCount_;
};

// The vertex data of one layer's commands and the list of its screen-placed items.
class TPlacefileDrawing {
public:
  // Makes the vertex buffers from Plan, made from the layer's commands, and resolves its display
  // thresholds for the view of now. Main thread, device made.
  TPlacefileDrawing(const TMapPlacefileLayer& Layer, TPlacefileDrawingPlan&& Plan);

  void Render(const TMapPlacefileLayer& Layer, TFrameContext& Context);

  std::int32_t Alpha() const { return plan_.Alpha(); }
  // Screen-placed items the last frame drew.
  std::size_t LastFrameItems() const { return lastFrameItems_; }

private:
  using TItem = TPlacefileDrawingPlan::TItem;
  using TKind = TPlacefileDrawingPlan::TKind;
  // The anchor of an item inside an object, or null.
  const TMapPoint2D* AnchorOf(const TItem& Item) const;

  TPlacefileDrawingPlan plan_;
  std::vector<double> thresholds_;  // the map scales of the plan's threshold numbers
  TPlacefileShapes shapes_;
  std::size_t lastFrameItems_ = 0;
};

// The alpha 0..1000 that frames draw placefile layers with.
inline constexpr std::int32_t PlacefileLayerAlpha = 1000;

// Builds the layer's vertex data for drawing with PlacefileLayerAlpha (main thread, device made),
// from Plan when it was made for that alpha from the layer's commands as they are.
void PreparePlacefileDrawing(const TMapPlacefileLayer& Layer,
                             std::unique_ptr<TPlacefileDrawingPlan> Plan = nullptr);

// Draws the layer with Alpha 0..1000; sets Context.CursorMapPoint first.
void DrawPlacefileLayer(const TMapPlacefileLayer& Layer, std::int32_t Alpha,
                        TFrameContext& Context);

// The map position of an icon or text: Position itself, or inside an object the stored numbers
// as pixel offsets from Anchor (right by Position.Y, up by Position.X), PixelSpan map units each.
TMapPoint2D ResolvePlacefilePosition(const TMapPoint2D& Position, bool InObject,
                                     const TMapPoint2D& Anchor, double PixelSpan);

}  // namespace sq
