#pragma once
// The layer model: the layer list that the frame renderer walks every frame, the base layer with
// the fields every layer carries, and the vector layer kinds with their shape items and labels.
//
// Each kind answers for itself through the base layer's virtual steps (how it draws, what of it
// the frame's fingerprint sees, what its legend and menus read), so that the frame, the legend
// and the windows treat every layer alike. Layers are shared: their owners (a catalogue item, the
// main window's background layers, the base layers) hold them, and the list keeps a handle that
// does not keep its layer alive, so that a freed layer's slot reads as empty.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/render.h"  // TColorTriple, TStaticVertexProcessor
#include "engine/tesselation.h"
#include "foundations/coordinates.h"

namespace sq {

class TFingerprint;
class TImageAnimatedRasterLayer;
class TImageRasterLayer;
class TMapAnimatedRasterLayer;
class TMapShapeLayer;
class TMapTexture;
struct TColorPalette;
struct TFrameContext;
struct TImageLayerData;

// The data time of the frame a time-stamped loop shows now, and the catalogue item (category,
// item; -1: none) the loop belongs to.
struct TShownFrameTime {
  double Time = 0;  // UTC, days since 1899-12-30
  TPoint CatalogueItem{-1, -1};
};

// The animation of an animated layer, owned by the layer. The loop strip and the loops linked to
// it hold the address of Animation, which stays the same while the animation is replaced.
class TLayerAnimationOwner {
public:
  // Frees the animation the layer had and makes Next (null: none) the layer's animation.
  void SetAnimation(std::unique_ptr<TMapLayerAnimation> Next) {
    owned_ = std::move(Next);
    shown_ = owned_.get();
  }

  // The layer's animation, or none; only SetAnimation changes it.
  TMapLayerAnimation* const& Animation = shown_;

private:
  std::unique_ptr<TMapLayerAnimation> owned_;
  TMapLayerAnimation* shown_ = nullptr;  // owned_.get(), at an address that never changes
};

class TMapLayer {
public:
  TMapLayer() = default;
  virtual ~TMapLayer() = default;
  TMapLayer(const TMapLayer&) = delete;
  TMapLayer& operator=(const TMapLayer&) = delete;

  void SetCustomLegend(const std::string& FileName);
  void SetPaletteLegend();
  // The layer shows no legend entry (a colour-enhanced image, whose palette legend would not
  // match what is drawn).
  void SetNoLegend();

  // Draws the layer at its turn in z-order. Kinds with nothing of their own to draw (the outline
  // layers, which the frame draws at the border layer's slot) draw nothing.
  virtual void Draw(TFrameContext& Context) const;
  // Draws, before any layer, what the layer later shows from the view (the data of a loop whose
  // contours the contour shader draws). Context.CurrentEntry is the layer's entry.
  virtual void DrawOffscreen(TFrameContext& Context);
  // Adds what the layer shows beyond the fields every layer has (placement, texture, animation
  // position, objects), so that the frame's fingerprint changes when it does.
  virtual void AddContentFingerprint(TFingerprint& Fingerprint) const;
  // The data of a layer made from a picture (pixels, palettes, colour mode); none for the others.
  virtual TImageLayerData* ImageData();
  const TImageLayerData* ImageData() const;
  // The palette a palette legend is drawn from: the image data's; none without image data.
  const TColorPalette* LegendPalette() const;
  // The texture of the layer's picture: a still image's or the frames of a loop; none for the
  // kinds drawn from shapes or commands.
  virtual TMapTexture* ImageTexture() const;
  // A layer drawn as one still picture (a raster image): its texture is freed before the picture
  // is built again, and only it takes the local radars' smoothing.
  virtual bool IsStillPicture() const;
  // The animation an animated kind owns; none for the still kinds.
  virtual TLayerAnimationOwner* AnimationOwner();
  // A loop whose frames carry data times, which its legend entry follows as it plays.
  virtual bool HasFrameTimes() const;
  // The data time of the frame shown now, when the layer has frame times and is time-stamped.
  virtual std::optional<TShownFrameTime> ShownFrameTime() const;
  // The layer as one of the kinds that products build and set up: each of those kinds answers
  // with itself, every other layer with none.
  virtual TMapShapeLayer* ShapeLayer();
  virtual TMapAnimatedRasterLayer* RasterLoop();
  virtual TImageRasterLayer* ImageRaster();
  virtual TImageAnimatedRasterLayer* ImageLoop();

  std::int32_t Fade = 0;        // 0..1000
  std::int32_t Opacity = 1000;  // 0..1000, the layer setting "targetAlpha"
  bool Visible = false;
  bool ShowOnLoad = true;
  std::int32_t ZIndex = 0;
  // Called right before the layer is drawn, every drawn frame. It may fit the content to the
  // view (labels a few pixels beside their points) or to the clock; at rest no frame is drawn, so
  // what it reads must be in the frame's fingerprint, or the clock's part must be told by
  // Animating.
  std::function<void()> PreDraw;
  // True while the layer's content changes with time (a spin, a pulse, an expiry that is due):
  // the render timer then draws a whole frame at each tick. Null or false: the content changes
  // only with the view, the layer's state and its data, which the frame's fingerprint sees.
  std::function<bool()> Animating;
  bool HasLegend = false;
  bool InLegend = false;
  bool PaletteLegend = false;
  std::string CustomLegendFile;
  bool Drawable = true;
  bool TimeStamped = false;
  double DataTime = 0;  // UTC, days since 1899-12-30
};

// The device colour of a three-byte colour with that alpha.
TD3DColor TripleWithAlpha(std::uint8_t Alpha, const TColorTriple& Color);

// A slot that holds a layer which is Visible and Drawable.
bool IsLayerDrawn(const TMapLayer* Layer);
// Fade/1000 x Opacity/1000.
double LayerAlpha(const TMapLayer& Layer);
// Round(value x 255) and Round(value x 1000), halves to even, clamped to their ranges.
std::uint8_t AlphaToByte(double Alpha);
std::int32_t AlphaToPermille(double Alpha);

struct TMapLabelEx {
  std::string Text;
  TD3DColor Color = 0;  // its alpha is replaced by the item's alpha when drawn
  TD3DColor BoxColor = 0;
  double MaxScale = 0;
  double X = 0, Y = 0, Z = 0;
  bool Boxed = false;
  std::uint8_t Style = 0;  // non-zero: centred
  bool HoverEnabled = false;
  std::string HoverText;
  std::int32_t FontIndex = 0;
};

struct TShapeItem {
  enum : std::uint8_t {
    KindPolyline = 0,
    KindPolylineWithSprites = 1,
    KindPoints = 2,
    KindSprites = 3,
    KindTriangleStrip = 4,
    KindTriangleList = 5,
    KindTriangleFan = 6
  };

  std::vector<TMapPoint2D> Points;
  std::shared_ptr<TPolygonTesselator> Fill;  // shared by the copies a frame of a loop keeps
  TColorTriple Color;
  std::int32_t SpriteIndex = 0;
  std::int32_t Rotation = 0;
  double MaxScale = 0;
  double Size = 0;
  std::int32_t Opacity = 0;
  std::uint8_t Kind = 0;
  bool Antialias = false;
  bool Visible = false;
  bool HasLabel = false;
  std::int32_t Tag = 0;
  std::int32_t Group = 0;
  std::string Description;
  TMapLabelEx Label;
};

using TShapeObject = std::vector<TShapeItem>;

// Sets Target to Value; true when that changed it.
template <class T>
bool Assign(T& Target, const T& Value) {
  if (Target == Value)
    return false;
  Target = Value;
  return true;
}

// A stamp that no earlier change of any layer's objects had. Layers stamp their objects with one
// at each change, so that what is built from them (kept geometry, the frame's fingerprint) sees
// whether they changed without reading them. Main thread only.
std::uint64_t NextObjectsGeneration();

class TMapShapeLayer : public TMapLayer {
public:
  TMapShapeLayer* ShapeLayer() override { return this; }
  void Draw(TFrameContext& Context) const override;
  void AddContentFingerprint(TFingerprint& Fingerprint) const override;

  const std::vector<TShapeObject>& Objects() const { return objects_; }
  // The objects to change: each call stamps them with a new generation, so that the next frame
  // builds their geometry again and shows them as they are then. Call it for each change; a
  // reference kept from an earlier call changes the objects unseen.
  std::vector<TShapeObject>& EditObjects();
  // Runs Edit on the objects, which returns whether it changed anything; only then are they
  // stamped. For edits that mostly change nothing: pointer hover, label placement.
  template <class Change>
  void UpdateObjects(Change Edit) {
    if (Edit(objects_))
      objectsGeneration_ = NextObjectsGeneration();
  }
  std::uint64_t ObjectsGeneration() const { return objectsGeneration_; }

  // Appends a sprite item (kind 3) of one point to object ObjectIndex, or with ReuseLast
  // overwrites the object's last item; gives the item's index, or -1 when the object does not
  // exist.
  std::int32_t AddShapeItem(std::int32_t ObjectIndex, std::int32_t AOpacity, TColorTriple Color,
                            double Size, const TMapPoint& Point, bool Antialias, double MaxScale,
                            std::int32_t SpriteIndex, bool AVisible, bool ReuseLast);
  // The alpha (0..1000) that object Index is drawn with.
  std::int32_t ObjectAlpha(std::size_t Index) const;

  // The pulse of some of the objects (the county-advisory layer's selected or hovered counties),
  // which BlinkCountyAdvisories applies; none: no object pulses.
  std::unique_ptr<TMapCountyPulseAnimation> Pulse;
  std::vector<std::int32_t> ObjectOpacity;  // 0..1000 per object, with UseObjectOpacity
  std::vector<TMapExtents> ObjectBounds;    // per object, with CullObjects
  bool UseObjectOpacity = false;
  bool CullPoints = false;
  bool CullObjects = false;

private:
  std::vector<TShapeObject> objects_;
  std::uint64_t objectsGeneration_ = NextObjectsGeneration();
};

class TMapAnimatedShapeLayer : public TMapLayer, public TLayerAnimationOwner {
public:
  void Draw(TFrameContext& Context) const override;
  void AddContentFingerprint(TFingerprint& Fingerprint) const override;
  TLayerAnimationOwner* AnimationOwner() override { return this; }

  // The objects of the frame for animation frame index Index: entry Length - 1 - Index of
  // Frames, Index clamped to the array; null when there are no frames.
  const std::vector<TShapeObject>* FrameObjects(std::int64_t Index) const;
  const std::vector<std::vector<TShapeObject>>& Frames() const { return frames_; }
  // The frames to change, stamped as TMapShapeLayer::EditObjects stamps its objects.
  std::vector<std::vector<TShapeObject>>& EditFrames();
  std::uint64_t FramesGeneration() const { return framesGeneration_; }

  std::vector<TShapeObject> Objects;  // the frame being built; never drawn

private:
  std::vector<std::vector<TShapeObject>> frames_;
  std::uint64_t framesGeneration_ = NextObjectsGeneration();
};

struct TIndexedShape {
  double LineWidth = 1.0;
  bool Visible = false;
  bool Marked = false;
  TD3DColor Color = 0;
  std::shared_ptr<TStaticVertexProcessor> Geometry;  // a line strip of the shape, Y negated
};

class TMapIndexedShapeLayer : public TMapLayer {
public:
  std::vector<TIndexedShape> Shapes;  // in the outline set's shape order
};

// Gridded layers. Their contents and builders belong to the image-layer code; the frame reads
// the placement and the texture.
class TMapImageLayer : public TMapLayer {
public:
  ~TMapImageLayer() override;
  void AddContentFingerprint(TFingerprint& Fingerprint) const override;
  TMapTexture* ImageTexture() const override { return Texture.get(); }

  double Left = 0, Top = 0, Right = 0, Bottom = 0;  // map units
  std::unique_ptr<TMapTexture> Texture;
};

class TMapRasterLayer : public TMapImageLayer {
public:
  void Draw(TFrameContext& Context) const override;
  bool IsStillPicture() const override { return true; }
};

class TMapAnimatedRasterLayer : public TMapImageLayer, public TLayerAnimationOwner {
public:
  TMapAnimatedRasterLayer* RasterLoop() override { return this; }
  void Draw(TFrameContext& Context) const override;
  void AddContentFingerprint(TFingerprint& Fingerprint) const override;
  TLayerAnimationOwner* AnimationOwner() override { return this; }
  bool HasFrameTimes() const override { return true; }
  std::optional<TShownFrameTime> ShownFrameTime() const override;

  std::unique_ptr<gfx::Texture> LookupTexture;  // the palette's lookup texture
  double MaxValue = 0;                          // top data level, for the data shaders
  std::vector<double> FrameTimes;               // UTC data time of each frame
  TPoint CatalogueItem{-1, -1};                 // category and item owning the layer; -1: none
  // The extents run through the centres of the frames' outer pixels (a grid placed by its first
  // and last points) rather than along the frames' outer edges.
  bool ExtentsAtPixelCentres = false;
};

class TMapPlacefileLayer;  // engine/placefile.h

class TMapShapefileLayer : public TMapLayer {
public:
  std::string Path;  // the .shp file
};

// The slots the frame renderer walks. A slot holds a handle to a layer that its owner keeps
// alive; the list owns no layer, and a slot whose layer was freed reads as empty, so none ever
// gives a freed layer. Readers hold the layer Layer gives for as long as they use it.
class TWeatherMap {
public:
  TWeatherMap() = default;
  TWeatherMap(const TWeatherMap&) = delete;
  TWeatherMap& operator=(const TWeatherMap&) = delete;

  // Appends a slot (null allowed) and gives its index, the layer's identity from then on. A layer
  // shows in one slot only: one shown in another slot leaves it.
  std::int32_t AddLayer(const std::shared_ptr<TMapLayer>& Layer);
  // Empties slot Index when 0 < Index < count; other indexes are ignored. The list keeps its
  // length, so every other index stays valid.
  void RemoveLayer(std::int32_t Index);
  // Shows Layer (null: none) in slot Index instead of the layer there, when 0 < Index < count;
  // a layer shown in another slot leaves it.
  void ReplaceLayer(std::int32_t Index, const std::shared_ptr<TMapLayer>& Layer);
  // With ReleaseTextures, first releases the texture tiles of every still picture; then removes
  // every slot. The layers are not freed. Call between frames on the main thread.
  void Clear(bool ReleaseTextures);

  // The number of slots, empty ones included.
  std::int32_t Count() const { return static_cast<std::int32_t>(slots_.size()); }
  // The layer slot Slot shows; none when the slot is empty, its layer was freed or there is no
  // such slot.
  std::shared_ptr<TMapLayer> Layer(std::int32_t Slot) const;
  // The slot that shows Layer; -1 when none does (or Layer is null).
  std::int32_t SlotOf(const TMapLayer* Layer) const;

private:
  // Puts Layer in slot Index, which a slot showing it before leaves.
  void Fill(std::size_t Index, const std::shared_ptr<TMapLayer>& Layer);

  std::vector<std::weak_ptr<TMapLayer>> slots_;
};

extern TWeatherMap* WeatherMap;

// Moves the layer's Fade to Target in Steps equal steps, drawing one frame after each; the last
// frame shows exactly Target.
void FadeLayerOpacity(TMapLayer& Layer, std::int32_t Target, std::int32_t Steps);

// The pre-draw procedure of the county-advisory layer: objects listed by the layer's running
// pulse pulse between 0 and its period; every other object takes the layer's fade.
void BlinkCountyAdvisories(TMapShapeLayer& Layer);
// The county-advisory layer's Animating: its running pulse lists one of its objects.
bool CountyAdvisoriesBlinking(const TMapShapeLayer& Layer);

}  // namespace sq
