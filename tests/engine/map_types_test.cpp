/*
 * Exercises the map's layer slots, the layer kinds and the opacity arithmetic, all without
 * starting a device. The map refers to layers without owning them, so the tests hold the shared
 * pointers, and a slot reads as null once its layer is freed, removed or shown elsewhere. Slot
 * indexes only rise until Clear starts them at 0 again. Opacity and fade are counted in
 * thousandths and multiply when combined. The fade test puts a hook into the shared FrameState and
 * has to take it out again.
 */
#include "engine/map_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "engine/map_texture.h"
#include "engine/raster_layers.h"
#include "engine/render.h"

namespace sq {
namespace {

// The layer each slot shows, null for an empty one.
std::vector<const TMapLayer*> Shown(const TWeatherMap& Map) {
  // These plain pointers own nothing and are good only while the test holds the layers.
  std::vector<const TMapLayer*> shown;
  for (std::int32_t slot = 0; slot < Map.Count(); ++slot)
    shown.push_back(Map.Layer(slot).get());
  return shown;
}

TEST(WeatherMap, SlotsKeepTheirIndexesAndSlotZeroStaysEmpty) {
  TWeatherMap map;
  const auto a = std::make_shared<TMapLayer>(), b = std::make_shared<TMapLayer>(),
             c = std::make_shared<TMapLayer>();
  EXPECT_EQ(map.AddLayer(nullptr), 0);
  EXPECT_EQ(map.AddLayer(a), 1);
  EXPECT_EQ(map.AddLayer(b), 2);
  EXPECT_EQ(map.AddLayer(c), 3);

  // Slot 0 is reserved, and 4 is the first index past the end. ReplaceLayer has to refuse the
  // index before it takes the layer out of its old slot, or slot 1 would lose a here.
  for (int ignored : {0, -1, 4, 99}) {
    map.RemoveLayer(ignored);
    map.ReplaceLayer(ignored, a);
    EXPECT_EQ(Shown(map), (std::vector<const TMapLayer*>{nullptr, a.get(), b.get(), c.get()}))
        << ignored;
  }
  EXPECT_EQ(map.Layer(-1), nullptr);
  EXPECT_EQ(map.Layer(4), nullptr);
  // Removing even the last slot only empties it; the count stays at 4, which keeps the next index
  // from being reused.
  map.RemoveLayer(3);
  EXPECT_EQ(Shown(map), (std::vector<const TMapLayer*>{nullptr, a.get(), b.get(), nullptr}));
  EXPECT_EQ(map.AddLayer(c), 4);  // a freed index is never given out again

  TWeatherMap filledFirst;
  filledFirst.AddLayer(a);  // even a filled slot 0 is never emptied by RemoveLayer
  filledFirst.RemoveLayer(0);
  EXPECT_EQ(Shown(filledFirst), (std::vector<const TMapLayer*>{a.get()}));
}

TEST(WeatherMap, AFreedLayersSlotReadsAsEmpty) {
  TWeatherMap map;
  map.AddLayer(nullptr);
  auto freed = std::make_shared<TMapShapeLayer>();
  const auto kept = std::make_shared<TMapRasterLayer>();
  map.AddLayer(freed);
  map.AddLayer(kept);
  // A weak pointer watches the layer without keeping it alive, so it expires at the reset only if
  // the map holds no share.
  const std::weak_ptr<TMapLayer> watched = freed;
  freed.reset();
  EXPECT_TRUE(watched.expired());  // the map keeps no layer alive
  EXPECT_EQ(Shown(map), (std::vector<const TMapLayer*>{nullptr, nullptr, kept.get()}));
  // The layer keeps slot 2 although slot 1 now reads as empty: slots are not closed up.
  EXPECT_EQ(map.SlotOf(kept.get()), 2);
  // Two slots read as null at this point, yet a null layer is not found in either of them.
  EXPECT_EQ(map.SlotOf(nullptr), -1);
  {
    TWeatherMap gone;
    gone.AddLayer(kept);
  }
  // The outer map still shows this layer as well, so the count of one speaks for both maps.
  EXPECT_EQ(kept.use_count(), 1);  // a layer outlives a map that showed it, which shared none
}

TEST(WeatherMap, ALayerShowsInOneSlotOnly) {
  const auto a = std::make_shared<TMapLayer>(), b = std::make_shared<TMapLayer>(),
             c = std::make_shared<TMapLayer>();
  // A letter per slot: the layer it shows, '-' for none.
  const auto letters = [&](const TWeatherMap& Map) {
    std::string shown;
    for (const TMapLayer* layer : Shown(Map))
      shown += layer == a.get() ? 'a' : layer == b.get() ? 'b' : layer == c.get() ? 'c' : '-';
    return shown;
  };
  struct TCase {
    std::string Name;
    std::function<void(TWeatherMap&)> Change;
    std::string Slots;  // after the change, from "-ab"
  };
  // Adding a again opens slot 3 and empties slot 1, giving "--ba". Putting a in slot 2 drops b and
  // empties slot 1, giving "--a". Putting a where it already stands must not clear it as its own
  // old slot, so "-ab" stays.
  const TCase cases[] = {
      {"added again", [&](TWeatherMap& Map) { Map.AddLayer(a); }, "--ba"},
      {"shown instead of another", [&](TWeatherMap& Map) { Map.ReplaceLayer(2, a); }, "--a"},
      {"shown again in its slot", [&](TWeatherMap& Map) { Map.ReplaceLayer(1, a); }, "-ab"},
      {"replaced by a new layer", [&](TWeatherMap& Map) { Map.ReplaceLayer(1, c); }, "-cb"},
      {"removed", [&](TWeatherMap& Map) { Map.RemoveLayer(1); }, "--b"},
  };
  for (const TCase& test : cases) {
    TWeatherMap map;
    map.AddLayer(nullptr);
    map.AddLayer(a);
    map.AddLayer(b);
    test.Change(map);
    EXPECT_EQ(letters(map), test.Slots) << test.Name;
  }
}

TEST(WeatherMap, ClearRemovesEverySlotButFreesNoLayer) {
  TWeatherMap map;
  const auto raster = std::make_shared<TMapRasterLayer>();
  const auto shapes = std::make_shared<TMapShapeLayer>();
  map.AddLayer(nullptr);
  map.AddLayer(raster);
  map.AddLayer(shapes);
  map.Clear(true);  // a raster layer without a texture is passed over
  EXPECT_EQ(map.Count(), 0);
  // After a clear the numbering starts over, and a real layer can land in slot 0.
  EXPECT_EQ(map.AddLayer(shapes), 0);
  map.Clear(false);
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(raster.use_count(), 1);
  EXPECT_EQ(shapes.use_count(), 1);
}

TEST(MapLayer, DefaultsLegendsAndAlpha) {
  TMapLayer layer;
  // A new layer is fully faded out although its opacity is full. IsLayerDrawn looks at Visible and
  // Drawable but not at the fade, so it answers true below while Fade is still 0.
  EXPECT_EQ(layer.Fade, 0);
  EXPECT_EQ(layer.Opacity, 1000);
  EXPECT_FALSE(layer.Visible);
  EXPECT_TRUE(layer.ShowOnLoad);
  EXPECT_TRUE(layer.Drawable);
  EXPECT_FALSE(IsLayerDrawn(&layer));
  layer.Visible = true;
  EXPECT_TRUE(IsLayerDrawn(&layer));
  layer.Drawable = false;
  EXPECT_FALSE(IsLayerDrawn(&layer));
  EXPECT_FALSE(IsLayerDrawn(nullptr));

  layer.SetCustomLegend("data/map_art/custom_legends/sa.bmp");
  EXPECT_TRUE(layer.HasLegend);
  EXPECT_FALSE(layer.PaletteLegend);
  // The two legend kinds exclude each other: choosing the palette also forgets the custom file.
  layer.SetPaletteLegend();
  EXPECT_TRUE(layer.PaletteLegend);
  EXPECT_TRUE(layer.CustomLegendFile.empty());

  layer.Fade = 500;
  layer.Opacity = 500;
  // 500 / 1000 times 500 / 1000.
  EXPECT_DOUBLE_EQ(LayerAlpha(layer), 0.25);
  EXPECT_EQ(AlphaToByte(0.25), 64);  // 63.75
  EXPECT_EQ(AlphaToByte(0.5), 128);  // 127.5: halves to even
  // 62.5 goes to the even 62, where rounding halves up would give 63.
  EXPECT_EQ(AlphaToPermille(0.0625), 62);
}

// Each kind that products build and set up answers for itself when asked, every other layer
// (a kind derived from it too answers as that kind) with none.
TEST(MapLayer, EachKindAnswersForItselfWhenAsked) {
  // The four flags stand in the order of the queries in the loop: ShapeLayer, RasterLoop,
  // ImageRaster, ImageLoop.
  struct TCase {
    std::string Name;
    std::shared_ptr<TMapLayer> Layer;
    bool Shape, RasterLoop, ImageRaster, ImageLoop;
  };
  std::vector<TCase> cases;
  cases.push_back({"layer", std::make_shared<TMapLayer>(), false, false, false, false});
  cases.push_back({"shape", std::make_shared<TMapShapeLayer>(), true, false, false, false});
  cases.push_back(
      {"animated shape", std::make_shared<TMapAnimatedShapeLayer>(), false, false, false, false});
  cases.push_back({"raster", std::make_shared<TMapRasterLayer>(), false, false, false, false});
  cases.push_back(
      {"raster loop", std::make_shared<TMapAnimatedRasterLayer>(), false, true, false, false});
  cases.push_back(
      {"image raster", std::make_shared<TImageRasterLayer>(), false, false, true, false});
  // An image loop answers to two queries, as a raster loop and as itself, unlike the image raster,
  // which answers only to its own.
  cases.push_back({"image loop",
                   std::make_shared<TImageAnimatedRasterLayer>(TTextureFilter::Linear,
                                                               TTextureFilter::Linear, 4, 4),
                   false, true, false, true});
  for (const TCase& c : cases) {
    TMapLayer* const self = c.Layer.get();
    // An answer must be the very layer asked, not just any non-null pointer.
    const auto answer = [self](TMapLayer* Kind, bool Expected) {
      return Kind == (Expected ? self : nullptr);
    };
    EXPECT_TRUE(answer(c.Layer->ShapeLayer(), c.Shape)) << c.Name;
    EXPECT_TRUE(answer(c.Layer->RasterLoop(), c.RasterLoop)) << c.Name;
    EXPECT_TRUE(answer(c.Layer->ImageRaster(), c.ImageRaster)) << c.Name;
    EXPECT_TRUE(answer(c.Layer->ImageLoop(), c.ImageLoop)) << c.Name;
  }
}

TEST(ShapeLayer, AddShapeItemAppendsOrReusesTheLastItem) {
  TMapShapeLayer layer;
  layer.EditObjects().resize(2);
  const TColorTriple blue{255, 0, 0};
  // The last argument asks to reuse the last item, but object 1 has none yet, so one is appended
  // at index 0.
  EXPECT_EQ(layer.AddShapeItem(1, 700, blue, 2.5, {3, 4, 9}, true, 8, 5, true, true), 0);
  EXPECT_EQ(layer.AddShapeItem(1, 700, blue, 2.5, {5, 6, 0}, false, 0, 5, true, false), 1);
  // AddShapeItem takes no tag, so a value set by hand shows whether reuse overwrites the item's
  // fields or replaces the whole item.
  layer.EditObjects()[1][1].Tag = 42;
  EXPECT_EQ(layer.AddShapeItem(1, 300, blue, 1, {7, 8, 0}, false, 0, -1, false, true), 1);
  ASSERT_EQ(layer.Objects()[1].size(), 2u);
  const TShapeItem& item = layer.Objects()[1][1];
  EXPECT_EQ(item.Kind, TShapeItem::KindSprites);
  // The old point {5, 6} is gone, not joined by the new one, and the third coordinate is not kept
  // in Points.
  EXPECT_EQ(item.Points, (std::vector<TMapPoint2D>{{7, 8}}));
  EXPECT_EQ(item.Opacity, 300);
  EXPECT_EQ(item.SpriteIndex, -1);
  EXPECT_FALSE(item.Visible);
  EXPECT_EQ(item.Tag, 42);  // left as it was
  // Two objects exist, so 2 is just past the end; a bad object index gives -1 instead of growing
  // the list.
  EXPECT_EQ(layer.AddShapeItem(2, 0, blue, 0, {}, false, 0, 0, true, false), -1);
  EXPECT_EQ(layer.AddShapeItem(-1, 0, blue, 0, {}, false, 0, 0, true, false), -1);
}

TEST(ShapeLayer, ObjectAlphaUsesObjectOpacityOnlyWhenAsked) {
  TMapShapeLayer layer;
  layer.Fade = 1000;
  layer.Opacity = 500;
  layer.ObjectOpacity = {250};
  EXPECT_EQ(layer.ObjectAlpha(0), 500);
  layer.UseObjectOpacity = true;
  // 500 thousandths of the layer times 250 of the object gives 125; before the flag was set the
  // object's entry was ignored.
  EXPECT_EQ(layer.ObjectAlpha(0), 125);
  EXPECT_EQ(layer.ObjectAlpha(1), 500);  // no entry for the object
}

TEST(AnimatedShapeLayer, FrameIndexCountsFromTheEndAndIsClamped) {
  TMapAnimatedShapeLayer layer;
  // Without frames there is nothing to clamp to, so the result is null.
  EXPECT_EQ(layer.FrameObjects(0), nullptr);
  layer.EditFrames().resize(3);
  for (int i = 0; i < 3; ++i)
    layer.EditFrames()[i].resize(i + 1);  // frame i has i + 1 objects
  // Index 0 means the last frame, which has three objects, and 2 the first, which has one. Index 7
  // is held at the first frame and -4 at the last.
  const std::pair<std::int64_t, std::size_t> cases[] = {{0, 3}, {1, 2}, {2, 1}, {7, 1}, {-4, 3}};
  for (auto [index, objects] : cases)
    EXPECT_EQ(layer.FrameObjects(index)->size(), objects) << index;
}

TEST(CountyPulse, BlinkSetsPulsingCountiesAndFadesTheRest) {
  TMapShapeLayer layer;
  layer.EditObjects().resize(4);
  layer.Fade = 900;
  layer.Pulse = std::make_unique<TMapCountyPulseAnimation>();
  TMapCountyPulseAnimation& pulse = *layer.Pulse;
  pulse.Period = 750;
  // County 17 lies beyond the four objects; it must be skipped without lengthening ObjectOpacity.
  pulse.Counties = {1, 3, 17};
  pulse.Start();
  BlinkCountyAdvisories(layer);
  ASSERT_EQ(layer.ObjectOpacity.size(), 4u);
  EXPECT_EQ(layer.ObjectOpacity[0], 900);
  EXPECT_EQ(layer.ObjectOpacity[2], 900);
  // A pulsing county stays at or below 750, which sets it apart from the 900 that the others take
  // from the layer's fade.
  EXPECT_LE(layer.ObjectOpacity[1], 750);
  EXPECT_LT(layer.ObjectOpacity[1], 900);
  pulse.Stop();
  // Stopping alone changes no opacity; it takes another call to bring the county back to the
  // layer's fade.
  BlinkCountyAdvisories(layer);
  EXPECT_EQ(layer.ObjectOpacity[1], 900);
}

// Without a device every frame is gated, but each call still ends with the texture releases:
// that hook records the fade every frame saw.
TEST(FadeLayerOpacity, StepsToTheTargetOneFramePerStep) {
  // Static variables can be used by a lambda that captures nothing; faded must be set before the
  // first fade, because the hook reads through it.
  static TMapLayer* faded = nullptr;
  static std::vector<int> seen;
  FrameState.FrameStages.ReleaseQueuedTextures = [] { seen.push_back(faded->Fade); };
  TMapLayer layer;
  faded = &layer;

  // From 0 to 1000 in ten steps is 100 a step, and the last step lands exactly on the target.
  FadeLayerOpacity(layer, 1000, 10);
  EXPECT_EQ(seen, (std::vector<int>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}));
  seen.clear();
  FadeLayerOpacity(layer, 0, 10);
  EXPECT_EQ(seen, (std::vector<int>{900, 800, 700, 600, 500, 400, 300, 200, 100, 0}));
  seen.clear();
  // A fade that is already at its target, or has no steps, runs no frame at all.
  FadeLayerOpacity(layer, 0, 10);
  FadeLayerOpacity(layer, 500, 0);
  EXPECT_TRUE(seen.empty());
  // The hook points at a layer that ends with this test, so it must not stay behind for later
  // frames.
  FrameState.FrameStages = {};
}

}  // namespace
}  // namespace sq
