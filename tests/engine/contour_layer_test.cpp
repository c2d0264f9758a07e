#include "engine/contour_layer.h"
#include "engine/frame_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/contour.h"
#include "engine/map_view.h"
#include "map_frame_fixture.h"

namespace sq {
namespace {

constexpr TColor kWhiteSetting = 0xFFFFFF;

// Data levels rising eastwards by two a pixel from Start, up to the top level.
std::function<int(int)> Rising(int Start) {
  return [Start](int X) { return std::min(Start + 2 * X, 255); };
}

// A data frame whose red channel (the data level) is level(x) in every row.
QImage DataFrame(int width, int height, const std::function<int(int)>& level) {
  QImage image(width, height, QImage::Format_BGR888);
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      image.setPixelColor(x, y, QColor(level(x), 0, 0));
  return image;
}

class ContourLayerTest : public MapFrameFixture {
protected:
  // A data loop over the whole panel (one frame pixel per panel pixel) drawing white contours
  // only, at Step levels over the data levels 0 .. 201.
  std::shared_ptr<TImageAnimatedRasterLayer> Loop(bool fluid, std::uint8_t step, bool borders) {
    auto loop = std::make_shared<TImageAnimatedRasterLayer>(
        TTextureFilter::Linear, TTextureFilter::Linear, kPanelWidth, kPanelHeight);
    loop->ColorMode = ColorModeRedData;
    loop->MaxValue = 201;
    loop->UseContours = true;
    loop->FluidContours = fluid;
    loop->DrawContours = !fluid;
    TMapImageContour settings;
    settings.Color = kWhiteSetting;
    settings.Step = step;
    settings.Borders = borders;
    loop->Contours = {settings};
    loop->Right = kPanelWidth;
    loop->Bottom = kPanelHeight;
    loop->Visible = true;
    loop->Fade = 1000;
    return loop;
  }

  // Appends the frames in order, each with that line width.
  static void LoadFrames(TImageAnimatedRasterLayer& loop, std::vector<QImage> frames,
                         double lineWidth) {
    loop.Frames = std::move(frames);
    for (std::size_t f = 0; f < loop.Frames.size(); ++f)
      loop.LoadFrame(f, lineWidth);
  }

  // Makes the animation (of two frames) a continuous one held halfway between them.
  static void HoldHalfway(TMapLayerAnimation& animation) {
    animation.Continuous = true;
    animation.State = TMapAnimation::Paused;
    animation.PausedFrame = -1;
    animation.PauseTick = 1000;
    animation.StartTick = 1000 - 250;  // half of the 500 ms a frame lasts
  }

  // The columns of a panel row that are not black.
  std::vector<int> LitColumns(int row) const {
    std::vector<int> lit;
    for (int x = 0; x < kPanelWidth; ++x)
      if (Pixel(x, row) != kOpaqueBlack)
        lit.push_back(x);
    return lit;
  }
};

// The data rises to the east by two levels a pixel, so that the one level inside the range
// (halfway, at level 100.5) crosses column 51 of the first frame and column 31 of the second,
// whose data is 40 levels higher (the map's pixel centres lie half a pixel east of the columns'
// starts). Halfway between the frames the contour shader draws it in column 41, and without the
// off-screen pass nothing at all.
TEST_F(ContourLayerTest, FluidContoursOfAContinuousLoopLieBetweenThoseOfItsFrames) {
  auto loop = Loop(true, 3, false);
  LoadFrames(*loop,
             {DataFrame(kPanelWidth, kPanelHeight, Rising(0)),
              DataFrame(kPanelWidth, kPanelHeight, Rising(40))},
             1);
  ASSERT_TRUE(loop->DrawsFluidContours());
  ASSERT_TRUE(loop->ContourShader);
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  loop->SetAnimation(std::make_unique<TMapLayerAnimation>(2, "loop"));
  TMapLayerAnimation& animation = *loop->Animation;
  HoldHalfway(animation);
  map_.AddLayer(loop);

  RenderMapFrame(true, false, false);
  EXPECT_TRUE(LitColumns(50).empty());

  FrameState.FrameStages.OffscreenPass = DrawOffscreenLayers;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(LitColumns(50), std::vector<int>{41});
  EXPECT_EQ(Pixel(41, 20), gfx::MakeDeviceColor(255, 255, 255, 255));

  // The target follows the view: moved 30 pixels west, the line moves 30 pixels east.
  MapView.ViewCenterX -= 30;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(LitColumns(50), std::vector<int>{71});
}

// The lines are as wide as the frames' line width, half of it with contour borders, and never
// thinner than a pixel; traced segments and shader contours alike.
TEST_F(ContourLayerTest, ContourLinesTakeTheLineWidthHalvedWithBorders) {
  struct Case {
    bool fluid;
    double lineWidth;
    bool borders;
    int pixels;
  };
  for (const Case c :
       {Case{false, 0.15, false, 1}, Case{false, 6, false, 6}, Case{false, 6, true, 3},
        Case{true, 0.15, false, 1}, Case{true, 6, false, 6}, Case{true, 6, true, 3}}) {
    SCOPED_TRACE(testing::Message()
                 << "fluid " << c.fluid << ", width " << c.lineWidth << ", borders " << c.borders);
    auto loop = Loop(c.fluid, 3, c.borders);
    const QImage frame = DataFrame(kPanelWidth, kPanelHeight, Rising(0));
    LoadFrames(*loop, {frame, frame}, c.lineWidth);
    // The traced line of the same level runs down column 51.
    loop->FrameContours = {TContourVertices{{{50.75, -5, 100.5}, {50.75, -95, 100.5}}, {2}}};
    loop->SetAnimation(std::make_unique<TMapLayerAnimation>(2, "loop"));
    const std::int32_t slot = map_.AddLayer(loop);
    FrameState.FrameStages.OffscreenPass = DrawOffscreenLayers;
    RenderMapFrame(true, false, false);
    map_.RemoveLayer(slot);
    const std::vector<int> lit = LitColumns(50);
    ASSERT_EQ(int(lit.size()), c.pixels);
    EXPECT_LE(lit.front(), 51);
    EXPECT_GE(lit.back(), 51);
    EXPECT_EQ(lit.back() - lit.front() + 1, c.pixels);  // one line
  }
}

// A loop linked to another whose current time its frames miss shows no frame: of its traced
// contours only those of its first frame stay, and its fluid contours go (none are left over
// from the last frame that was in range).
TEST_F(ContourLayerTest, ALinkedLoopOutOfRangeKeepsOnlyTheContoursOfItsFirstFrame) {
  // The master's current time: 10 minutes after midnight; the loop's frames are 10 minutes apart.
  TMapLayerAnimation master(2, "master");
  master.SetTimeBase(2024, 1, 1, 10, 1, 10);
  TMapLayerAnimation* masterPlace = &master;
  FrameState.FrameStages.OffscreenPass = DrawOffscreenLayers;
  for (const bool fluid : {false, true}) {
    SCOPED_TRACE(testing::Message() << "fluid " << fluid);
    auto loop = Loop(fluid, 3, false);
    const QImage frame = DataFrame(kPanelWidth, kPanelHeight, Rising(0));
    LoadFrames(*loop, {frame, frame}, 1);
    // Frame 0's traced line runs down column 51, frame 1's down column 101.
    loop->FrameContours = {TContourVertices{{{50.75, -5, 100.5}, {50.75, -95, 100.5}}, {2}},
                           TContourVertices{{{100.75, -5, 100.5}, {100.75, -95, 100.5}}, {2}}};
    loop->SetAnimation(std::make_unique<TMapLayerAnimation>(2, "loop"));
    TMapLayerAnimation& animation = *loop->Animation;
    animation.SetMaster(&masterPlace);
    const std::int32_t slot = map_.AddLayer(loop);

    animation.SetTimeBase(2024, 1, 1, 0, 1, 10);  // the master's time is its frame 1
    ASSERT_TRUE(animation.FrameInRange());
    RenderMapFrame(true, false, false);
    RenderMapFrame(true, false, false);
    if (fluid)
      EXPECT_FALSE(LitColumns(50).empty());
    else
      EXPECT_EQ(LitColumns(50), std::vector<int>{101});

    animation.SetTimeBase(2024, 1, 1, 20, 1, 10);  // its first frame comes after that time
    ASSERT_FALSE(animation.FrameInRange());
    RenderMapFrame(true, false, false);
    EXPECT_EQ(LitColumns(50), fluid ? std::vector<int>{} : std::vector<int>{51});
    map_.RemoveLayer(slot);
  }
}

// A line of more points than one vertex batch holds goes out in pieces that share their joining
// point: its last segment, from the crowded points in the west far to the east, is drawn too.
TEST_F(ContourLayerTest, ALineLongerThanAVertexBatchIsDrawnWhole) {
  auto loop = Loop(false, 3, false);
  LoadFrames(*loop, {DataFrame(kPanelWidth, kPanelHeight, Rising(0))}, 1);
  TContourVertices line;
  for (int k = 0; k < TVertexProcessor::MaxVertices; ++k)
    line.Points.push_back({10 + k * 1e-5, -50.75, 100.5});
  line.Points.push_back({190, -50.75, 100.5});
  line.StripEnds = {line.Points.size()};
  loop->FrameContours = {line};
  loop->SetAnimation(std::make_unique<TMapLayerAnimation>(1, "loop"));
  map_.AddLayer(loop);
  RenderMapFrame(true, false, false);
  const std::vector<int> lit = LitColumns(51);
  ASSERT_FALSE(lit.empty());
  EXPECT_LE(lit.front(), 11);
  EXPECT_GE(lit.back(), 189);
  EXPECT_EQ(int(lit.size()), lit.back() - lit.front() + 1);  // no gap
}

// With rollover text on, the pointer within 4 pixels of a traced line shows that line's level
// and the layer's units in a value box at the pointer; of two lines in reach, the first traced.
TEST_F(ContourLayerTest, APointerNearALineShowsItsLevelInAValueBox) {
  struct Case {
    bool rollover;
    TPoint cursor;
    const char* text;  // nullptr: no box
  };
  for (const Case c : {Case{true, {53, 50}, "100.5dBZ"}, Case{true, {47, 50}, "100.5dBZ"},
                       Case{true, {52, 97}, "100.5dBZ"}, Case{true, {55, 50}, "120dBZ"},
                       Case{true, {60, 50}, nullptr}, Case{false, {53, 50}, nullptr}}) {
    SCOPED_TRACE(testing::Message() << "pointer " << c.cursor.X << ", " << c.cursor.Y);
    auto loop = Loop(false, 3, false);
    LoadFrames(*loop, {DataFrame(kPanelWidth, kPanelHeight, Rising(0))}, 1);
    loop->Contours.front().RolloverText = c.rollover;
    loop->Units = "dBZ";
    // Two lines down columns 50.75 and 55.75 from row 5 to row 95 (world Y is the row negated).
    loop->FrameContours = {TContourVertices{
        {{50.75, -5, 100.5}, {50.75, -95, 100.5}, {55.75, -5, 120}, {55.75, -95, 120}}, {2, 4}}};
    loop->SetAnimation(std::make_unique<TMapLayerAnimation>(1, "loop"));
    const std::int32_t slot = map_.AddLayer(loop);
    FrameState.CursorPos = c.cursor;
    std::vector<TTextBoxCall> boxes;
    Frame([&](TFrameContext& context) { boxes = context.TextBoxCalls; });
    map_.RemoveLayer(slot);
    if (!c.text) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, c.text);
    EXPECT_EQ(boxes[0].Opacity, 1000);
    EXPECT_NEAR(boxes[0].Position.X, c.cursor.X, 1e-6);
    EXPECT_NEAR(boxes[0].Position.Y, -c.cursor.Y, 1e-6);
  }
  FrameState.CursorPos = {};
}

// Traced lines keep their full colour when the layer is faded.
TEST_F(ContourLayerTest, TracedLinesAreOpaqueInAFadedLayer) {
  auto loop = Loop(false, 3, false);
  LoadFrames(*loop, {DataFrame(kPanelWidth, kPanelHeight, Rising(0))}, 1);
  loop->FrameContours = {TContourVertices{{{50.75, -5, 100.5}, {50.75, -95, 100.5}}, {2}}};
  loop->Fade = 500;
  loop->SetAnimation(std::make_unique<TMapLayerAnimation>(1, "loop"));
  map_.AddLayer(loop);
  RenderMapFrame(true, false, false);
  EXPECT_EQ(LitColumns(50), std::vector<int>{51});
  EXPECT_EQ(Pixel(51, 50), gfx::MakeDeviceColor(255, 255, 255, 255));
}

// Drawing traced lines draws the texts queued so far, so that later layers cover them.
TEST_F(ContourLayerTest, TracedLinesDrawTheTextsQueuedSoFar) {
  auto loop = Loop(false, 3, false);
  LoadFrames(*loop, {DataFrame(kPanelWidth, kPanelHeight, Rising(0))}, 1);
  loop->FrameContours = {TContourVertices{{{50.75, -5, 100.5}, {50.75, -95, 100.5}}, {2}}};
  loop->SetAnimation(std::make_unique<TMapLayerAnimation>(1, "loop"));
  std::size_t queuedBefore = 0, queuedAfter = 0;
  Frame([&](TFrameContext& context) {
    QueueMapText("earlier", kRed, DrawPrimitivesState.BoldFont15, 10, -10, false);
    queuedBefore = DrawPrimitivesState.TextDrawQueue.size();
    DrawContourLines(*loop, 0, context);
    queuedAfter = DrawPrimitivesState.TextDrawQueue.size();
  });
  EXPECT_EQ(queuedBefore, 1u);
  EXPECT_EQ(queuedAfter, 0u);
}

// A grid of 5 x 3 points placed by its first and last points over columns 30.25 .. 150.25 and
// rows 10 .. 90: its points lie 30 pixels apart across and 40 down.
class GridPlacementTest : public ContourLayerTest {
protected:
  static constexpr int kColumns = 5, kRows = 3;
  static constexpr double kLeft = 30.25, kTop = 10, kRight = 150.25, kBottom = 90, kSpacing = 30;

  std::shared_ptr<TImageAnimatedRasterLayer> GridLayer(bool contours) {
    auto layer = Loop(false, 4, false);
    layer->UseContours = layer->DrawContours = contours;
    layer->Left = kLeft;
    layer->Top = kTop;
    layer->Right = kRight;
    layer->Bottom = kBottom;
    layer->ExtentsAtPixelCentres = true;
    return layer;
  }
};

// A field linear in x, 0 to 40 from west to east: of the levels 0, 13.3, 26.7 and 40, the two
// inside lie a third of the way from the second and two thirds from the third grid column, at
// 70.25 and 110.25, and the top one on the last column.
TEST_F(GridPlacementTest, ContoursLieWhereTheFieldPutsThem) {
  auto layer = GridLayer(true);
  const TFltFile grid(kRows, std::vector<float>{0, 10, 20, 30, 40});
  TContourVertices lines = TraceGridContours(grid, 4);
  PlaceContoursLinear(lines, kLeft, kTop, kRight, kBottom, kColumns, kRows);
  layer->FrameContours = {lines};
  LoadFrames(*layer, {DataFrame(kColumns, kRows, [](int) { return 0; })}, 1);
  layer->SetAnimation(std::make_unique<TMapLayerAnimation>(1, "grid"));
  map_.AddLayer(layer);
  RenderMapFrame(true, false, false);
  EXPECT_EQ(LitColumns(45), (std::vector<int>{70, 110, 150}));
}

// Each frame pixel is centred on its grid point: the colour of a grid column covers the half
// spacing on either side of its point, and the outermost columns reach half a spacing beyond
// the extents.
TEST_F(GridPlacementTest, FillPixelsAreCentredOnTheirGridPoints) {
  auto layer = GridLayer(false);
  layer->ColorMode = ColorModeSource;
  const QColor colors[kColumns] = {Qt::red, Qt::green, Qt::blue, Qt::red, Qt::green};
  QImage frame(kColumns, kRows, QImage::Format_BGR888);
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      frame.setPixelColor(x, y, colors[x]);
  layer->MinFilter = layer->MagFilter = TTextureFilter::Point;
  LoadFrames(*layer, {frame}, 1);
  layer->SetAnimation(std::make_unique<TMapLayerAnimation>(1, "grid"));
  map_.AddLayer(layer);
  RenderMapFrame(true, false, false);
  for (int c = 0; c < kColumns; ++c) {
    const int point = int(kLeft + c * kSpacing);
    const gfx::DeviceColor expected =
        gfx::MakeDeviceColor(255, std::uint8_t(colors[c].red()), std::uint8_t(colors[c].green()),
                             std::uint8_t(colors[c].blue()));
    for (int x : {point - 13, point, point + 13})
      EXPECT_EQ(Pixel(x, 50), expected) << "column " << c << ", pixel " << x;
  }
  EXPECT_EQ(Pixel(12, 50), kOpaqueBlack);
  EXPECT_EQ(Pixel(168, 50), kOpaqueBlack);
}

}  // namespace
}  // namespace sq
