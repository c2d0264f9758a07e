/*
 * Holds behaviour the layer kinds share: neutral answers on the base layer, what several kinds add
 * to the frame's fingerprint, alpha arithmetic, the slot list, and the fade and pulse of layers.
 * Shape edits show through stamps from one counter, so a fingerprint reads one number instead of
 * the objects. Layers enter the slot list through Fill and are read through Layer, which turns the
 * weak handle into an owning one.
 */
#include "engine/map_types.h"

#include <algorithm>
#include <cmath>

#include "engine/fingerprint.h"
#include "engine/frame.h"
#include "engine/map_texture.h"

namespace sq {

TWeatherMap* WeatherMap = nullptr;

void TMapLayer::SetCustomLegend(const std::string& FileName) {
  HasLegend = true;
  PaletteLegend = false;
  CustomLegendFile = FileName;
}

void TMapLayer::SetPaletteLegend() {
  HasLegend = true;
  PaletteLegend = true;
  CustomLegendFile.clear();
}

void TMapLayer::SetNoLegend() {
  HasLegend = false;
  PaletteLegend = false;
  CustomLegendFile.clear();
}

void TMapLayer::Draw(TFrameContext&) const {}

void TMapLayer::DrawOffscreen(TFrameContext&) {}

void TMapLayer::AddContentFingerprint(TFingerprint&) const {}

TImageLayerData* TMapLayer::ImageData() { return nullptr; }

// Casts const away only to reach the virtual overload, so a kind overrides one function and both
// calls agree.
const TImageLayerData* TMapLayer::ImageData() const {
  return const_cast<TMapLayer*>(this)->ImageData();
}

TMapTexture* TMapLayer::ImageTexture() const { return nullptr; }

bool TMapLayer::IsStillPicture() const { return false; }

TLayerAnimationOwner* TMapLayer::AnimationOwner() { return nullptr; }

bool TMapLayer::HasFrameTimes() const { return false; }

std::optional<TShownFrameTime> TMapLayer::ShownFrameTime() const { return std::nullopt; }

TMapShapeLayer* TMapLayer::ShapeLayer() { return nullptr; }

TMapAnimatedRasterLayer* TMapLayer::RasterLoop() { return nullptr; }

TImageRasterLayer* TMapLayer::ImageRaster() { return nullptr; }

TImageAnimatedRasterLayer* TMapLayer::ImageLoop() { return nullptr; }

namespace {

// The position an animation shows: its frame, or the exact position of a blending loop.
void AddAnimationPosition(TFingerprint& F, const TMapLayerAnimation* Animation) {
  // The pointer goes in even when null, so gaining or losing an animation changes what is added.
  F.Pointer(Animation);
  if (!Animation)
    return;
  const double position = GetAnimationFrame(*Animation, 1);
  // A loop that does not blend shows whole frames, so positions 3.2 and 3.4 both count as 3; a
  // blending loop counts each fraction.
  F.Number(Animation->Continuous ? position : std::nearbyint(position));
  F.Word(Animation->FrameInRange());
}

}  // namespace

void TMapShapeLayer::AddContentFingerprint(TFingerprint& F) const { F.Word(ObjectsGeneration()); }

void TMapAnimatedShapeLayer::AddContentFingerprint(TFingerprint& F) const {
  AddAnimationPosition(F, Animation);
  F.Word(FramesGeneration());
}

void TMapImageLayer::AddContentFingerprint(TFingerprint& F) const {
  F.Number(Left);
  F.Number(Top);
  F.Number(Right);
  F.Number(Bottom);
  F.Pointer(Texture.get());
  if (Texture) {
    F.Word(Texture->Tiles.size());
    // Tile names are added beside the texture's address, because tiles can change within the same
    // TMapTexture; a tile without a texture counts as 0.
    for (const TMapTextureTile& tile : Texture->Tiles)
      F.Word(tile.Texture ? tile.Texture->Name() : 0);
  }
}

void TMapAnimatedRasterLayer::AddContentFingerprint(TFingerprint& F) const {
  TMapImageLayer::AddContentFingerprint(F);
  AddAnimationPosition(F, Animation);
  F.Word(LookupTexture ? LookupTexture->Name() : 0);
}

TD3DColor TripleWithAlpha(std::uint8_t Alpha, const TColorTriple& Color) {
  const auto& [blue, green, red] = Color;
  return gfx::MakeDeviceColor(Alpha, red, green, blue);
}

bool IsLayerDrawn(const TMapLayer* Layer) { return Layer && Layer->Visible && Layer->Drawable; }

double LayerAlpha(const TMapLayer& Layer) { return Layer.Fade / 1000.0 * (Layer.Opacity / 1000.0); }

// The clamp comes before the cast, as converting an out-of-range double to a byte is undefined.
// 0.5 gives 127.5, which rounds to 128.
std::uint8_t AlphaToByte(double Alpha) {
  return static_cast<std::uint8_t>(std::clamp(std::nearbyint(Alpha * 255), 0.0, 255.0));
}

std::int32_t AlphaToPermille(double Alpha) {
  return static_cast<std::int32_t>(std::clamp(std::nearbyint(Alpha * 1000), 0.0, 1000.0));
}

std::int32_t TMapShapeLayer::AddShapeItem(std::int32_t ObjectIndex, std::int32_t AOpacity,
                                          TColorTriple Color, double Size, const TMapPoint& Point,
                                          bool Antialias, double MaxScale, std::int32_t SpriteIndex,
                                          bool AVisible, bool ReuseLast) {
  // Checked before EditObjects, so that a refused call leaves the stamp as it was.
  if (ObjectIndex < 0 || static_cast<std::size_t>(ObjectIndex) >= objects_.size())
    return -1;
  auto& object = EditObjects()[ObjectIndex];
  // An empty object gets a new item even with ReuseLast. A reused item keeps what is not set
  // below, such as its label, rotation and tag.
  if (!ReuseLast || object.empty())
    object.emplace_back();
  auto& item = object.back();
  item.Kind = TShapeItem::KindSprites;
  item.Size = Size;
  item.Color = Color;
  item.Opacity = AOpacity;
  item.MaxScale = MaxScale;
  item.SpriteIndex = SpriteIndex;
  item.Antialias = Antialias;
  item.Visible = AVisible;
  item.Points = {{Point.X, Point.Y}};
  return static_cast<std::int32_t>(object.size() - 1);
}

// With UseObjectOpacity, an object at 500 in a layer with Fade 1000 and Opacity 500 gives 0.5 x
// 0.5, so 250. An object beyond the end of ObjectOpacity takes the layer's alpha alone.
std::int32_t TMapShapeLayer::ObjectAlpha(std::size_t Index) const {
  const double alpha = LayerAlpha(*this);
  if (UseObjectOpacity && Index < ObjectOpacity.size())
    return AlphaToPermille(ObjectOpacity[Index] / 1000.0 * alpha);
  return AlphaToPermille(alpha);
}

std::uint64_t NextObjectsGeneration() {
  static std::uint64_t generation = 0;
  return ++generation;
}

std::vector<TShapeObject>& TMapShapeLayer::EditObjects() {
  objectsGeneration_ = NextObjectsGeneration();
  return objects_;
}

const std::vector<TShapeObject>* TMapAnimatedShapeLayer::FrameObjects(std::int64_t Index) const {
  // Without this test last would be -1, and clamp needs a lower bound that is not above the upper
  // one.
  if (frames_.empty())
    return nullptr;
  const auto last = static_cast<std::int64_t>(frames_.size()) - 1;
  // With 10 frames, Index 0 gives entry 9, and Index 12, clamped to 9, gives entry 0.
  return &frames_[last - std::clamp<std::int64_t>(Index, 0, last)];
}

std::vector<std::vector<TShapeObject>>& TMapAnimatedShapeLayer::EditFrames() {
  framesGeneration_ = NextObjectsGeneration();
  return frames_;
}

// Defined here, where TMapTexture is a complete type, as the unique_ptr needs to delete it.
TMapImageLayer::~TMapImageLayer() = default;

std::shared_ptr<TMapLayer> TWeatherMap::Layer(std::int32_t Slot) const {
  if (Slot < 0 || Slot >= Count())
    return nullptr;
  return slots_[static_cast<std::size_t>(Slot)].lock();
}

std::int32_t TWeatherMap::SlotOf(const TMapLayer* Layer) const {
  // An empty slot also reads as null, so without this test a null Layer would match the first
  // empty slot.
  if (!Layer)
    return -1;
  for (std::int32_t slot = 0; slot < Count(); ++slot)
    if (this->Layer(slot).get() == Layer)
      return slot;
  return -1;
}

// The old slot is emptied before the new one is filled; the other way round, a layer put in the
// slot it already has would be lost.
void TWeatherMap::Fill(std::size_t Index, const std::shared_ptr<TMapLayer>& Layer) {
  if (const std::int32_t shown = SlotOf(Layer.get()); shown >= 0)
    slots_[static_cast<std::size_t>(shown)].reset();
  slots_[Index] = Layer;
}

std::int32_t TWeatherMap::AddLayer(const std::shared_ptr<TMapLayer>& Layer) {
  slots_.emplace_back();
  Fill(slots_.size() - 1, Layer);
  return Count() - 1;
}

void TWeatherMap::RemoveLayer(std::int32_t Index) { ReplaceLayer(Index, nullptr); }

void TWeatherMap::ReplaceLayer(std::int32_t Index, const std::shared_ptr<TMapLayer>& Layer) {
  // Slot 0 cannot be changed by index, though a layer shown there leaves it when placed in another
  // slot.
  if (Index > 0 && Index < Count())
    Fill(static_cast<std::size_t>(Index), Layer);
}

void TWeatherMap::Clear(bool ReleaseTextures) {
  // The textures are reached through the slots, so they are released before the slots go.
  if (ReleaseTextures)
    for (std::int32_t slot = 0; slot < Count(); ++slot)
      if (const std::shared_ptr<TMapLayer> layer = Layer(slot); layer && layer->IsStillPicture())
        ReleaseTextureTiles(layer->ImageTexture());
  slots_.clear();
}

void FadeLayerOpacity(TMapLayer& Layer, std::int32_t Target, std::int32_t Steps) {
  const std::int32_t start = Layer.Fade;
  if (Target == start || Steps < 1)
    return;
  const auto step = static_cast<std::int32_t>(
      std::nearbyint(std::abs(static_cast<double>(Target) - start) / Steps));
  // Fade is counted back from Target, so the rounding error falls in the first step: 0 to 1000 in
  // 3 steps has a step of 333 and shows 334, 667 and 1000.
  for (std::int32_t i = Steps - 1; i >= 0; --i) {
    Layer.Fade = start < Target ? Target - i * step : Target + i * step;
    RenderMapFrame(true, false, false);
  }
}

void BlinkCountyAdvisories(TMapShapeLayer& Layer) {
  // Every entry is set afresh on each call, so a county that no longer pulses returns to the
  // layer's fade.
  Layer.ObjectOpacity.resize(Layer.Objects().size());
  std::fill(Layer.ObjectOpacity.begin(), Layer.ObjectOpacity.end(), Layer.Fade);
  const TMapCountyPulseAnimation* pulse = Layer.Pulse.get();
  if (!pulse || pulse->GetState() != TMapAnimation::Running)
    return;
  const std::int32_t opacity = pulse->PulseOpacity(EngineTickCount());
  for (const auto county : pulse->Counties)
    if (county < Layer.ObjectOpacity.size())
      Layer.ObjectOpacity[county] = opacity;
}

// Makes the same tests as BlinkCountyAdvisories, so a pulse that lists no existing object does not
// count as blinking.
bool CountyAdvisoriesBlinking(const TMapShapeLayer& Layer) {
  const TMapCountyPulseAnimation* pulse = Layer.Pulse.get();
  const std::size_t objects = Layer.Objects().size();
  return pulse && pulse->GetState() == TMapAnimation::Running &&
         std::any_of(pulse->Counties.begin(), pulse->Counties.end(),
                     [&](std::uint32_t County) { return County < objects; });
}

}  // namespace sq
