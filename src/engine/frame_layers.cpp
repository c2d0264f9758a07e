#include "engine/frame_layers.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/background.h"
#include "engine/contour_layer.h"
#include "engine/draw_primitives.h"
#include "engine/fingerprint.h"
#include "engine/map_texture.h"
#include "engine/placefile_draw.h"
#include "engine/raster_bands.h"
#include "engine/raster_layers.h"
#include "engine/render.h"
#include "engine/shape_geometry.h"
#include "engine/shapefile_drawer.h"
#include "foundations/map_data.h"

namespace sq {

// Shape layers draw without textures: the device's stages and the processor's stage 0 are unset.
void UnbindTextures(const TFrameContext& Context) {
  Context.VertexProcessor->Flush();
  Context.Device->SetTexture(0, nullptr);
  Context.Device->SetTexture(1, nullptr);
  Context.VertexProcessor->SetTexture(0, nullptr, gfx::TextureFilter::None,
                                      gfx::TextureFilter::None);
}

void ResetDataShader(const TFrameContext& Context) {
  Context.VertexProcessor->SetShader(nullptr, "", -1, "", -1);
  Context.VertexProcessor->SetTexture(1, nullptr, gfx::TextureFilter::Point,
                                      gfx::TextureFilter::Point);
  Context.VertexProcessor->SetTexture(2, nullptr, gfx::TextureFilter::Point,
                                      gfx::TextureFilter::Point);
}

namespace {

// The share of a tile (texels Start to End) that can show anything: the image's texels and the
// first texel of the transparent padding after them, which linear filtering blends into the
// image's edge. Beyond it every sample is transparent and leaves the pixel as it was, so the quad
// stops there rather than filling the whole tile.
double ImageShareOfTile(double Start, double End, double ImageSize) {
  const double span = End - Start;
  return span > 0 ? std::clamp((ImageSize - Start + 1) / span, 0.0, 1.0) : 1.0;
}

// Where a tile's whole texture lies: its top-left corner (map column and row) and size.
struct TTileArea {
  double Left = 0, Top = 0, Width = 0, Height = 0;
};

// Where the texels of a texture spread over Area lie on the screen; nothing in 3D or on a
// rotated view, where texel rows are not screen rows.
std::optional<TTexelsOnScreen> TexelsOnScreen(const gfx::Texture& Texture, const TTileArea& Area,
                                              const TFrameContext& Context) {
  if (Context.Camera->Is3D || Texture.Width() <= 0 || Texture.Height() <= 0)
    return std::nullopt;
  const gfx::Device& device = *Context.Device;
  auto project = [&](double X, double Row) {
    return Project({static_cast<float>(X), static_cast<float>(-Row), 0}, device.GetViewport(),
                   device.Projection(), device.View(), device.World());
  };
  const Vec3 origin = project(Area.Left, Area.Top),
             right = project(Area.Left + Area.Width, Area.Top),
             down = project(Area.Left, Area.Top + Area.Height);
  constexpr float kAligned = 1e-3f;
  if (std::abs(right.y - origin.y) > kAligned || std::abs(down.x - origin.x) > kAligned)
    return std::nullopt;
  return TTexelsOnScreen{origin.x, (right.x - origin.x) / Texture.Width(), origin.y,
                         (down.y - origin.y) / Texture.Height()};
}

// The share U x V of a tile whose whole texture spreads over Area. A picture whose texels'
// alpha is known is drawn only in the bands of the screen where some texel can show (see
// ShownRasterBands), each through the scissor; anything else as one quad.
void DrawRasterTile(const TMapTextureTile& Tile, const TTileArea& Area, double U, double V,
                    bool Picture, const TFrameContext& Context) {
  auto quad = [&] {
    Context.VertexProcessor->SetTexture(0, Tile.Texture.get(), Tile.MagFilter, Tile.MinFilter);
    DrawTexturedQuad(Context, Area.Left, Area.Top, Area.Left + Area.Width * U,
                     Area.Top + Area.Height * V, U, V);
  };
  const std::optional<TTexelsOnScreen> texels =
      Picture && Tile.Blocks.Known() ? TexelsOnScreen(*Tile.Texture, Area, Context) : std::nullopt;
  if (!texels) {
    quad();
    return;
  }
  gfx::Device& device = *Context.Device;
  const Viewport& viewport = device.GetViewport();
  const auto bands = ShownRasterBands(Tile.Blocks, *texels, viewport.width, viewport.height);
  Context.VertexProcessor->Flush();
  for (const gfx::PixelRect& band : bands) {
    device.SetScissor(band.left, band.top, band.right, band.bottom);
    quad();
    Context.VertexProcessor->Flush();
  }
  device.ClearScissor();
}

bool ObjectInView(const TMapExtents& Bounds, const TFrameContext& Context) {
  const TMapExtents& view = Context.Camera->Extents;
  return Bounds.Right >= view.Left && Bounds.Left <= view.Right && -Bounds.Top <= view.Top &&
         -Bounds.Bottom >= view.Bottom;
}

// Within 7 pixels of the label of an item that has hover text.
bool HoverMatches(const TShapeItem& Item, const TFrameContext& Context) {
  const TMapLabelEx& label = Item.Label;
  if (!label.HoverEnabled || label.HoverText.empty())
    return false;
  const double reach = 7 * Context.PixelSpan;
  const TMapPoint& c = Context.CursorMapPoint;
  return label.X - reach <= c.X && c.X <= label.X + reach && label.Y - reach <= c.Y &&
         c.Y <= label.Y + reach;
}

}  // namespace

void SetCurrentAnimationFrame(const TMapLayerAnimation& Animation, std::size_t Frames,
                              TFrameContext& Context) {
  const double value = GetAnimationFrame(Animation, 1);
  Context.CurrentFrameValue = value;
  const double index = Animation.Continuous ? std::trunc(value) : std::nearbyint(value);
  const double last = Frames > 0 ? static_cast<double>(Frames) - 1 : 0.0;
  Context.CurrentFrameIndex =
      static_cast<std::int32_t>(std::isfinite(index) ? std::clamp(index, 0.0, last) : 0.0);
}

void DrawFrameLayer(std::int32_t Slot, const TMapLayer& Layer, TFrameContext& Context) {
  if (!Context.VertexProcessor || !Context.Device)
    return;
  if (Slot == FrameState.BordersSlotIndex && MapDataState.CachedShapePoints.size() >= 4)
    DrawBorderSlot(Context);
  else
    Layer.Draw(Context);
  if (Slot == FrameState.ImageryTileSlot && Slot > 0)
    DrawBackgroundImagery(Context);
}

void DrawOffscreenLayers(TFrameContext& Context) {
  for (std::size_t i = 0; i < Context.VisibleLayers.size(); ++i) {
    Context.CurrentEntry = static_cast<std::int32_t>(i);
    WeatherMap->Layer(Context.VisibleLayers[i].LayerIndex)->DrawOffscreen(Context);
  }
}

void DrawBorderSlot(TFrameContext& Context) {
  UnbindTextures(Context);
  if (FrameState.FrameStages.BorderLayers)
    FrameState.FrameStages.BorderLayers(Context);
}

void TMapRasterLayer::Draw(TFrameContext& Context) const {
  const auto spanX = static_cast<float>(Right - Left);
  const auto spanY = static_cast<float>(Bottom - Top);
  Context.VertexProcessor->SetColor(
      gfx::MakeDeviceColor(AlphaToByte(LayerAlpha(*this)), 255, 255, 255));
  const TMapTexture* texture = Texture.get();
  if (texture && texture->GetWidth() > 0 && texture->GetHeight() > 0) {
    const TImageLayerData* data = ImageData();
    if (data)
      BindRasterDataShaders(*data, Context);
    // Data shaders give texels their colour and alpha: only a picture's alpha is its own.
    const bool picture = !data || !UsesRasterDataShaders(*data);
    const auto columns = static_cast<std::size_t>(std::max(texture->GetTileColumns(), 1));
    for (std::size_t i = 0; i < texture->Tiles.size(); ++i) {
      const TMapTextureTile& tile = texture->Tiles[i];
      const double tileW = spanX / texture->GetWidth() * (tile.Extents.Right - tile.Extents.Left);
      const double tileH = spanY / texture->GetHeight() * (tile.Extents.Bottom - tile.Extents.Top);
      const double left = Left + static_cast<double>(i % columns) * tileW;
      const double top = Top + static_cast<double>(i / columns) * tileH;
      const double u = ImageShareOfTile(tile.Extents.Left, tile.Extents.Right, texture->GetWidth());
      const double v =
          ImageShareOfTile(tile.Extents.Top, tile.Extents.Bottom, texture->GetHeight());
      DrawRasterTile(tile, {left, top, tileW, tileH}, u, v, picture, Context);
    }
    ResetDataShader(Context);
  }
  if (!Context.SkipFlush)
    Context.VertexProcessor->Flush();
}

void DrawAnimatedRasterLayer(const TMapAnimatedRasterLayer& Layer, TFrameContext& Context) {
  Context.VertexProcessor->SetColor(
      gfx::MakeDeviceColor(AlphaToByte(LayerAlpha(Layer)), 255, 255, 255));
  const TMapTexture* texture = Layer.Texture.get();
  if (texture && !texture->Tiles.empty() && Layer.Animation && Layer.Animation->FrameInRange()) {
    SetCurrentAnimationFrame(*Layer.Animation, texture->Tiles.size(), Context);
    DrawAnimatedRasterFrame(Layer, false, Context);
    ResetDataShader(Context);
  }
  if (!Context.SkipFlush)
    Context.VertexProcessor->Flush();
}

namespace {

// The objects with their alphas (alphaOf(index)), as the kept geometry takes them.
template <class AlphaOf>
std::vector<TShapeObjectRef> ObjectRefs(const std::vector<TShapeObject>& Objects,
                                        AlphaOf ItemAlpha) {
  std::vector<TShapeObjectRef> refs;
  refs.reserve(Objects.size());
  for (std::size_t o = 0; o < Objects.size(); ++o)
    refs.push_back({Objects[o], ItemAlpha(o)});
  return refs;
}

}  // namespace

void TMapAnimatedRasterLayer::Draw(TFrameContext& Context) const {
  DrawAnimatedRasterLayer(*this, Context);
}

void TMapAnimatedShapeLayer::Draw(TFrameContext& Context) const {
  UnbindTextures(Context);
  if (!Animation || !Animation->FrameInRange())
    return;
  const double position = GetAnimationFrame(*Animation, 1);
  const auto index =
      std::isfinite(position) ? static_cast<std::int64_t>(std::nearbyint(position)) : 0;
  const auto* frame = FrameObjects(index);
  if (!frame)
    return;
  const std::int32_t alpha = AlphaToPermille(LayerAlpha(*this));
  TShapeGeometry& geometry = KeptShapeGeometry(*this);
  // Each frame of the loop is content of its own.
  TFingerprint content;
  content.Word(FramesGeneration());
  content.Word(static_cast<std::uint64_t>(frame - Frames().data()));
  geometry.Update(ObjectRefs(*frame, [alpha](std::size_t) { return alpha; }), content.Value(),
                  Context);
  geometry.Draw(
      false, [](std::size_t) { return true; }, Context);
  for (const auto& object : *frame)
    for (const auto& item : object)
      if (item.Visible)
        QueueShapeItemLabel(item, ItemAlphaByte(item, alpha), false, Context);
}

void TMapShapeLayer::Draw(TFrameContext& Context) const { DrawShapeLayer(*this, Context); }

void DrawShapeLayer(const TMapShapeLayer& Layer, TFrameContext& Context) {
  UnbindTextures(Context);
  auto objectShown = [&](std::size_t O) {
    return !Layer.CullObjects || O >= Layer.ObjectBounds.size() ||
           ObjectInView(Layer.ObjectBounds[O], Context);
  };
  TShapeGeometry& geometry = KeptShapeGeometry(Layer);
  geometry.Update(ObjectRefs(Layer.Objects(), [&](std::size_t O) { return Layer.ObjectAlpha(O); }),
                  Layer.ObjectsGeneration(), Context);
  geometry.Draw(Layer.CullPoints, objectShown, Context);
  const TShapeItem* hovered = nullptr;
  std::int32_t lastAlpha = 0;
  for (std::size_t o = 0; o < Layer.Objects().size(); ++o) {
    if (!objectShown(o))
      continue;
    const std::int32_t alpha = Layer.ObjectAlpha(o);
    for (const auto& item : Layer.Objects()[o]) {
      if (!item.Visible)
        continue;
      QueueShapeItemLabel(item, ItemAlphaByte(item, alpha), Layer.CullPoints, Context);
      lastAlpha = alpha;
      if (!hovered && HoverMatches(item, Context))
        hovered = &item;
    }
  }
  if (!hovered)
    return;
  FlushTextQueue(Context);
  const TMapPoint& c = Context.CursorMapPoint;
  Context.TextBoxCalls.push_back({{c.X, -c.Y, c.Z}, hovered->Label.HoverText, lastAlpha});
}

}  // namespace sq
