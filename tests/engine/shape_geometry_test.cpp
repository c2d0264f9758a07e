// Shape layers drawn from geometry kept between frames: few draw calls, the same pixels as item
// by item, rebuilt when the items change, items off view left out and drawn again when the view
// comes back to them. And when the render timer needs a frame at all.
#include "engine/map_view.h"
#include "engine/screen_effects.h"
#include "engine/shape_geometry.h"

#include "engine/frame_demand.h"
#include "engine/frame_layers.h"
#include "engine/map_overlays.h"
#include "map_frame_fixture.h"

namespace sq {
namespace {

class ShapeGeometryTest : public MapFrameFixture {
protected:
  void TearDown() override {
    // Tests here add labels to this global state; emptied before the base teardown, they cannot
    // reach the next test.
    MapOverlayState = {};
    MapFrameFixture::TearDown();
  }

  // A layer of many small squares, each 2 x 2 pixels with its own colour, in rows of 50.
  static std::shared_ptr<TMapShapeLayer> GridLayer(int count, int zIndex) {
    auto layer = std::make_shared<TMapShapeLayer>();
    layer->Visible = true;
    layer->Fade = 1000;
    layer->ZIndex = zIndex;
    // Each square becomes an object of its own holding one item, so object index i is also square
    // i. Square 777 sits at column 27, row 15, which gives x = 104 and y = 40.
    for (int i = 0; i < count; ++i) {
      const double x = 2 * (i % 50) + 50, y = 2 * (i / 50) + 10;
      layer->EditObjects().push_back({RectangleItem(x, y, x + 2, y + 2, GridColor(i))});
    }
    return layer;
  }
  // The casts wrap modulo 256, so square 777 gets {63, 246, 27}. The middle component drops by one
  // from square to square, so a colour comes back only after 256 squares and neighbours can always
  // be told apart.
  static TColorTriple GridColor(int i) {
    return {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
            static_cast<std::uint8_t>(i * 3)};
  }
  static gfx::DeviceColor Opaque(TColorTriple c) { return TripleWithAlpha(255, c); }

  static TShapeItem Line(std::vector<TMapPoint2D> points, TColorTriple color, double width) {
    return KindItem(TShapeItem::KindPolyline, std::move(points), color, width);
  }
};

TEST_F(ShapeGeometryTest, ALayerOfManyItemsDrawsInAFewCallsWithEachItemsColour) {
  // The 1000 squares fill 20 rows and end at y = 50, which leaves the two lines at y = 60 and y =
  // 70 on empty ground.
  auto layer = GridLayer(1000, 1);
  layer->EditObjects().push_back({Line({{40, 60}, {160, 60}}, kRedTriple, 1)});
  layer->EditObjects().push_back({Line({{40, 70}, {160, 70}}, kBlueTriple, 3)});
  map_.AddLayer(layer);
  RenderMapFrame(true, false, false);
  // Counting starts after one frame has already been drawn, so work done only at the first drawing
  // of the layer stays out of the measured frame.
  const std::uint64_t before = RenderState.MapDevice->DrawCalls();
  RenderMapFrame(true, false, false);
  // Triangles, thin lines and wide lines: three calls for the layer, a handful for the frame.
  EXPECT_LE(RenderState.MapDevice->DrawCalls() - before, 6u);
  // The indices take the first squares, both sides of the row change (49 at x = 148, 50 back at x
  // = 50 one row down), one in the middle and the last.
  for (int i : {0, 1, 49, 50, 777, 999}) {
    const int x = 2 * (i % 50) + 50, y = 2 * (i / 50) + 10;
    EXPECT_EQ(Pixel(x, y), Opaque(GridColor(i))) << i;
  }
  EXPECT_EQ(Pixel(100, 60), kRed);
  EXPECT_EQ(Pixel(100, 70), kBlue);
  EXPECT_EQ(Pixel(100, 71), kBlue);  // three pixels wide
}

TEST_F(ShapeGeometryTest, ZOrderBetweenLayersHoldsWhateverTheirKinds) {
  auto lines = std::make_shared<TMapShapeLayer>();
  lines->Visible = true;
  lines->Fade = 1000;
  // The line layer is added to the map first but has the higher ZIndex, so the expected picture
  // can come only from ZIndex and not from the order of adding.
  lines->ZIndex = 3;
  lines->EditObjects() = {{Line({{10, 50}, {190, 50}}, kBlueTriple, 1)},
                          {Line({{100, 5}, {100, 95}}, kBlueTriple, 4)}};
  auto fills = RectangleLayer(20, 20, 180, 80, kRedTriple, 2);
  map_.AddLayer(lines);
  map_.AddLayer(fills);
  RenderMapFrame(true, false, false);
  // Each point meets one thing above the fill: (60, 50) the thin line, (100, 30) the wide line,
  // and (60, 30) neither of them.
  EXPECT_EQ(Pixel(60, 50), kBlue);  // the line layer above the fill layer
  EXPECT_EQ(Pixel(100, 30), kBlue);
  EXPECT_EQ(Pixel(60, 30), kRed);

  // Only the layer's ZIndex changes, with no item edited and no layer added again, so the order
  // has to be taken afresh at the next frame.
  lines->ZIndex = 1;  // now below: the fill covers both lines inside the rectangle
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(60, 50), kRed);
  EXPECT_EQ(Pixel(100, 30), kRed);
  EXPECT_EQ(Pixel(100, 10), kBlue);  // outside the rectangle the wide line shows
}

TEST_F(ShapeGeometryTest, AChangedItemIsDrawnAsItIsNowAndAnUnchangedLayerIsNotRebuilt) {
  auto layer = RectangleLayer(20, 20, 120, 80, kRedTriple, 1);
  map_.AddLayer(layer);
  RenderMapFrame(true, false, false);
  // The reference is held across all later frames, and the counts below rely on the layer keeping
  // this same geometry object when it is rebuilt.
  const TShapeGeometry& geometry = KeptShapeGeometry(*layer);
  MapView.ViewCenterX += 3;  // a pan moves the view, not the geometry
  RenderMapFrame(true, false, false);
  // The view goes back to where it was, so the pixel checks below can use the original
  // coordinates.
  MapView.ViewCenterX -= 3;
  RenderMapFrame(true, false, false);
  // Three frames with two different view centres share the one build made for the first of them.
  EXPECT_EQ(geometry.Builds(), 1u);
  EXPECT_EQ(Pixel(50, 50), kRed);

  layer->EditObjects()[0][0].Color = kBlueTriple;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(50, 50), kBlue);
  // Pixel (80, 25) lies inside the original rectangle, so black there shows that the moved point
  // was taken up as well as the colour.
  layer->EditObjects()[0][0].Points[1].X = 40;  // the first triangle shrinks
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(80, 25), kOpaqueBlack);
  // One build for the first frame, one for the new colour and one for the moved point.
  EXPECT_EQ(geometry.Builds(), 3u);
}

// Every way the layers' owners change what a shape layer shows is drawn at the next frame;
// an edit that changed nothing builds nothing.
TEST_F(ShapeGeometryTest, EveryKindOfEditIsDrawnAndAnEditThatChangedNothingBuildsNothing) {
  auto layer = RectangleLayer(-1000, -1000, 1000, 1000, kRedTriple, 1);  // the whole view
  auto loop = std::make_shared<TMapAnimatedShapeLayer>();
  loop->Fade = 1000;
  loop->ZIndex = 2;
  loop->EditFrames() = {{{RectangleItem(0, 0, 10, 10, kBlueTriple)}}};
  loop->SetAnimation(std::make_unique<TMapLayerAnimation>(1, "loop"));
  map_.AddLayer(layer);
  map_.AddLayer(loop);
  RenderMapFrame(true, false, false);
  // The edits run in this order and each starts from the state the previous ones left, so moving
  // or removing an entry can change what the later ones show.
  const struct {
    const char* Name;
    std::function<void()> Edit;
    int X, Y;
    gfx::DeviceColor Shown;
  } edits[] = {
      {"item changed in place", [&] { layer->EditObjects()[0][0].Color = kBlueTriple; }, 100, 50,
       kBlue},
      {"objects replaced",
       [&] {
         layer->EditObjects() = {{RectangleItem(-1000, -1000, 1000, 1000, {0, 255, 0})}};
       },
       100, 50, kGreen},
      {"an update that changed an item",
       [&] {
         // The callback returns the result of Assign. Here the colour goes from green to red; the
         // end of the test repeats the call with the colour already red and expects no build.
         layer->UpdateObjects([](std::vector<TShapeObject>& Objects) {
           return Assign(Objects[0][0].Color, kRedTriple);
         });
       },
       100, 50, kRed},
      {"object alpha",
       [&] {
         layer->UseObjectOpacity = true;
         layer->ObjectOpacity = {0};
       },
       100, 50, kOpaqueBlack},
      {"layer fade",
       [&] {
         // Object opacity is switched off first, so the black pixel now comes from the fade alone
         // and not from the zero alpha of the edit before.
         layer->UseObjectOpacity = false;
         layer->Fade = 0;
       },
       100, 50, kOpaqueBlack},
      {"shown again below its maximum scale",
       [&] {
         // With the fade restored, the item's limit of 1.2 decides: it shows at scale 1 and is
         // gone at 1.5 in the next entry.
         layer->Fade = 1000;
         layer->EditObjects()[0][0].MaxScale = 1.2;
       },
       100, 50, kRed},
      {"zoomed out past its maximum scale", [] { MapView.MapScale = 1.5; }, 100, 50, kOpaqueBlack},
      {"a loop's frame changed",
       [&] {
         // Back at scale 1 the large layer is red at this pixel too. The loop lies above it with
         // ZIndex 2, so a loop still drawn with its old colour would show blue.
         MapView.MapScale = 1;
         loop->Visible = true;
         loop->EditFrames()[0][0][0].Color = kRedTriple;
       },
       5, 5, kRed},
  };
  for (const auto& edit : edits) {
    edit.Edit();
    RenderMapFrame(true, false, false);
    EXPECT_EQ(Pixel(edit.X, edit.Y), edit.Shown) << edit.Name;
  }

  // The count is taken after the whole table has run, so it already holds the builds those edits
  // caused.
  const std::uint64_t builds = KeptShapeGeometry(*layer).Builds();
  layer->UpdateObjects([](std::vector<TShapeObject>& Objects) {
    return Assign(Objects[0][0].Color, kRedTriple);  // already red
  });
  RenderMapFrame(true, false, false);
  EXPECT_EQ(KeptShapeGeometry(*layer).Builds(), builds);
}

TEST_F(ShapeGeometryTest, ALayerOffViewIsLeftOutAndDrawnWhenTheViewComesBack) {
  auto layer = GridLayer(100, 1);  // columns 50..150, rows 10..14
  map_.AddLayer(layer);
  MapView.ViewCenterX = 5000;  // far east: nothing of the layer in view
  RenderMapFrame(true, false, false);
  // The frame before this one absorbs the change of view, so offView is the cost of a steady frame
  // without the layer. The same is done below once the view is back.
  const std::uint64_t before = RenderState.MapDevice->DrawCalls();
  RenderMapFrame(true, false, false);
  const std::uint64_t offView = RenderState.MapDevice->DrawCalls() - before;
  MapView.ViewCenterX = kPanelWidth / 2.0;
  RenderMapFrame(true, false, false);
  const std::uint64_t start = RenderState.MapDevice->DrawCalls();
  RenderMapFrame(true, false, false);
  // The grid holds filled squares and no lines, so being in view costs exactly one call more.
  EXPECT_EQ(RenderState.MapDevice->DrawCalls() - start, offView + 1);  // the layer's one call
  EXPECT_EQ(Pixel(50, 10), Opaque(GridColor(0)));
  // Square 99 is the last of the second row: x = 2 * 49 + 50 = 148 and y = 12.
  EXPECT_EQ(Pixel(148, 12), Opaque(GridColor(99)));
}

TEST_F(ShapeGeometryTest, CulledObjectsAndPointsFollowTheViewItemByItem) {
  auto layer = GridLayer(3, 1);
  layer->CullObjects = true;
  // Bounds go by object index. The middle ones are deliberately put at x = -30 to -20 although the
  // square itself is at x = 52, which shows that culling follows the bounds and not the points.
  layer->ObjectBounds = {MakeMapExtents(50, 10, 52, 12), MakeMapExtents(-30, 10, -20, 12),
                         MakeMapExtents(54, 10, 56, 12)};
  map_.AddLayer(layer);
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(50, 10), Opaque(GridColor(0)));
  EXPECT_EQ(Pixel(52, 10), kOpaqueBlack);  // its bounds say: off view
  EXPECT_EQ(Pixel(54, 10), Opaque(GridColor(2)));
}

TEST_F(ShapeGeometryTest, AtRestNoFrameIsNeededAndEveryKindOfChangeAsksForOne) {
  auto layer = RectangleLayer(20, 20, 120, 80, kRedTriple, 1);
  map_.AddLayer(layer);
  RenderMapFrame(true, false, false);
  EXPECT_FALSE(FrameNeeded());
  const std::uint64_t drawn = FramesDrawn();

  // The changes add up. The layer stays hidden from the second entry on, so the z-order and colour
  // entries also show that a hidden layer's changes ask for a frame.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"fade", [&] { layer->Fade = 500; }},
      {"hidden", [&] { layer->Visible = false; }},
      {"z-order", [&] { layer->ZIndex = 7; }},
      {"item colour", [&] { layer->EditObjects()[0][0].Color = kBlueTriple; }},
      {"layer added", [&] { map_.AddLayer(nullptr); }},
      {"pan", [&] { MapView.ViewCenterX += 1; }},
      {"zoom", [&] { MapView.MapScale = 1.5; }},
      {"pointer",
       [&] {
         FrameState.CursorPos = {3, 4};
       }},
      {"city labels",
       [&] {
         MapOverlayState.MapLabels.push_back({"Town", {1, 2, 0}, 5, 0, true});
       }},
      {"marked dirty", [] { MarkFrameDirty(); }}};
  // Each change must ask for a frame, and one drawn frame must settle it, or the next entry's
  // check could pass because of the change before it.
  for (const auto& [name, change] : changes) {
    change();
    EXPECT_TRUE(FrameNeeded()) << name;
    RenderMapFrame(true, false, false);
    EXPECT_FALSE(FrameNeeded()) << name;
  }
  // Asking whether a frame is needed draws nothing: the counter grows by one for each change.
  EXPECT_EQ(FramesDrawn(), drawn + changes.size());

  ScreenEffectsState.ScreenFlashActive = true;  // moves by itself
  EXPECT_TRUE(FrameNeeded());
  // Ending the flash brings the state back to rest without a frame in between, so the earlier
  // question left no request behind.
  ScreenEffectsState.ScreenFlashActive = false;
  EXPECT_FALSE(FrameNeeded());
}

TEST_F(ShapeGeometryTest, APreDrawRunsInEachFrameButOnlyContentChangingWithTimeAsksForFrames) {
  auto layer = RectangleLayer(20, 20, 120, 80, kRedTriple, 1);
  int preDraws = 0;
  bool changing = false;
  // Both callbacks capture locals by reference, so the test can count runs and switch the changing
  // state without touching the layer.
  layer->PreDraw = [&preDraws] { ++preDraws; };
  layer->Animating = [&changing] { return changing; };
  map_.AddLayer(layer);
  RenderMapFrame(true, false, false);
  EXPECT_FALSE(FrameNeeded()) << "a pre-draw procedure by itself";

  MapView.MapScale = 1.5;  // a zoom draws a frame, which runs the procedure
  ASSERT_TRUE(FrameNeeded());
  RenderNeededFrame();
  // One run from the first frame and one from the zoom; the questions about frames in between did
  // not run the procedure.
  EXPECT_EQ(preDraws, 2);
  EXPECT_FALSE(FrameNeeded());

  changing = true;
  // Nothing else has changed since the last frame, so the layer's Animating callback alone asks
  // for a whole frame, and drawing one does not settle it while the callback returns true.
  EXPECT_EQ(FrameNeed(), TFrameNeed::Whole);
  RenderNeededFrame();
  EXPECT_EQ(FrameNeed(), TFrameNeed::Whole) << "still changing";
  // The callback still returns true here; hiding the layer is what ends the requests.
  layer->Visible = false;
  RenderNeededFrame();
  EXPECT_FALSE(FrameNeeded()) << "a hidden layer shows no change";
  layer->Visible = true;
  changing = false;
  RenderNeededFrame();
  EXPECT_FALSE(FrameNeeded()) << "settled";
}

}  // namespace
}  // namespace sq
