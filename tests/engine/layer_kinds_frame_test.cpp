// A whole national frame with one layer of each kind the products build (a radar image, a loop,
// warning polygons, an animated shape loop and a placefile), read back pixel by pixel. Its
// checksums are the reference picture: how the frame walks, owns and asks its layers may change,
// what it draws may not.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/animation.h"
#include "engine/placefile.h"
#include "engine/raster_layers.h"
#include "engine/video_clock.h"
#include "map_frame_fixture.h"

namespace sq {
namespace {

// The contiguous states over the panel: 125 W to 65 W across its 200 columns, 50 N to 25 N down
// its 100 rows, one map unit per pixel.
const TWorldFile kNation(-125, 50, 0.3, -0.25);

std::uint32_t fixedClock = 0;
std::uint32_t FixedClock() { return fixedClock; }

// A picture of Width x Height whose colour changes with every pixel, so that a texel drawn at the
// wrong place changes the frame.
QImage Gradient(int Width, int Height, int RedStep, int Blue) {
  QImage image(Width, Height, QImage::Format_RGB888);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      image.setPixel(x, y, qRgb((x * RedStep) % 256, (y * 11) % 256, Blue));
  return image;
}

std::uint64_t Checksum(const std::vector<gfx::DeviceColor>& Pixels) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const gfx::DeviceColor pixel : Pixels)
    for (int shift = 0; shift < 32; shift += 8) {
      hash ^= (pixel >> shift) & 0xFF;
      hash *= 1099511628211ull;
    }
  return hash;
}

class LayerKindsFrameTest : public MapFrameFixture {
protected:
  void SetUp() override {
    MapFrameFixture::SetUp();
    SetActiveWorldFile(&kNation, 200, 100);
    SetVideoTickSource(FixedClock);
    PlacefileState.PlacefileCacheFolder = (program_ / "cache").string() + "/";
  }

  static void Show(TMapLayer& Layer, std::int32_t ZIndex, std::int32_t Opacity = 1000) {
    Layer.Visible = true;
    Layer.Fade = 1000;
    Layer.Opacity = Opacity;
    Layer.ZIndex = ZIndex;
  }

  std::shared_ptr<TImageRasterLayer> Radar() {
    auto radar = std::make_shared<TImageRasterLayer>();
    radar->SourceBitmap = Gradient(40, 20, 7, 90);
    radar->UpdateFromBitmap();
    CreateLayerTexture(*radar, TTextureFilter::Point, TTextureFilter::Point);
    radar->Left = 20;
    radar->Top = 10;
    radar->Right = 140;
    radar->Bottom = 70;
    Show(*radar, 1);
    return radar;
  }

  // Three frames, paused at the middle one.
  std::shared_ptr<TImageAnimatedRasterLayer> Loop() {
    auto loop = std::make_shared<TImageAnimatedRasterLayer>(TTextureFilter::Point,
                                                            TTextureFilter::Point, 16, 16);
    for (int frame = 0; frame < 3; ++frame)
      loop->Frames.push_back(Gradient(16, 16, 13 + frame * 20, 60 * frame));
    for (std::size_t frame = 0; frame < loop->Frames.size(); ++frame)
      loop->LoadFrame(frame, 1);
    loop->SetAnimation(std::make_unique<TMapLayerAnimation>(3, "Loop"));
    loop->Animation->Pause(1);
    loop->Left = 100;
    loop->Top = 30;
    loop->Right = 190;
    loop->Bottom = 90;
    Show(*loop, 2, 700);
    return loop;
  }

  // A filled warning polygon with its outline, and a second, half transparent one.
  static std::shared_ptr<TMapShapeLayer> Warnings() {
    auto warnings = std::make_shared<TMapShapeLayer>();
    auto& objects = warnings->EditObjects();
    TShapeItem outline;
    outline.Kind = TShapeItem::KindPolyline;
    outline.Visible = true;
    outline.Opacity = 1000;
    outline.Size = 3;
    outline.Color = {0, 0, 255};
    outline.Points = {{30, 60}, {80, 55}, {90, 90}, {35, 85}, {30, 60}};
    TShapeItem fill = RectangleItem(40, 65, 75, 80, {0, 200, 255});
    fill.Opacity = 600;
    objects = {{fill, outline}, {RectangleItem(150, 5, 195, 25, {255, 0, 255})}};
    warnings->UseObjectOpacity = true;
    warnings->ObjectOpacity = {1000, 500};
    Show(*warnings, 3);
    return warnings;
  }

  // Two frames of storm tracks, paused at position 0: the newest frame, the last entry.
  static std::shared_ptr<TMapAnimatedShapeLayer> Tracks() {
    auto tracks = std::make_shared<TMapAnimatedShapeLayer>();
    tracks->EditFrames() = {{{RectangleItem(5, 5, 15, 95, {0, 255, 0})}},
                            {{RectangleItem(185, 5, 195, 95, {255, 255, 0})}}};
    tracks->SetAnimation(std::make_unique<TMapLayerAnimation>(2, "Tracks"));
    tracks->Animation->Pause(0);
    Show(*tracks, 4);
    return tracks;
  }

  std::shared_ptr<TMapPlacefileLayer> Placefile() {
    const std::string file = (program_ / "spotters.txt").string();
    std::ofstream(file, std::ios::binary)
        << "Color: 255 128 0\r\nPolygon:\r\n40, -110\r\n40, -100\r\n35, -100\r\n40, -110\r\n"
           "End:\r\nColor: 200 200 200\r\nLine: 2, 0\r\n30, -120\r\n45, -70\r\nEnd:\r\n";
    auto placefile = std::make_shared<TMapPlacefileLayer>(file);
    EXPECT_EQ(placefile->Parse(file), TPlacefileParseResult::Placed) << placefile->ErrorLog;
    return placefile;
  }

  std::uint64_t FrameChecksum() {
    RenderMapFrame(true, false, false);
    return Checksum(RenderState.MapDevice->ReadPixels(0, 0, kPanelWidth, kPanelHeight));
  }
};

TEST_F(LayerKindsFrameTest, ANationalFrameOfEveryKindDrawsTheReferencePicture) {
  auto radar = Radar();
  auto loop = Loop();
  auto warnings = Warnings();
  auto tracks = Tracks();
  map_.AddLayer(radar);
  map_.AddLayer(loop);
  map_.AddLayer(warnings);
  map_.AddLayer(tracks);
  auto placefile = Placefile();

  EXPECT_EQ(FrameChecksum(), 14633234067076036268u);
  // The loops show the frames they are paused at: the newest track, drawn over the image loop.
  EXPECT_EQ(Pixel(190, 50), gfx::MakeDeviceColor(255, 0, 255, 255));
  EXPECT_EQ(Pixel(10, 50), kOpaqueBlack);

  loop->Animation->Pause(2);
  tracks->Animation->Pause(1);
  EXPECT_EQ(FrameChecksum(), 15889031935905768173u);
  EXPECT_EQ(Pixel(10, 50), kGreen);
  EXPECT_NE(Pixel(190, 50), gfx::MakeDeviceColor(255, 0, 255, 255));

  placefile->Visible = false;
  warnings->Fade = 400;
  EXPECT_EQ(FrameChecksum(), 4912644998481815944u);
}

}  // namespace
}  // namespace sq
