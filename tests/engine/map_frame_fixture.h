#pragma once
// A headless map engine ready for whole frames: map columns and rows equal panel pixels (the view
// spans columns 0..200 and rows 0..100 at one map unit per pixel) over a black background, with
// an empty layer list of one slot.

#include <functional>
#include <memory>

#include "engine/draw_primitives.h"
#include "engine/frame.h"
#include "engine/map_types.h"
#include "engine/map_view.h"
#include "engine/tesselation.h"
#include "engine_fixture.h"

namespace sq {

constexpr gfx::DeviceColor kRed = gfx::MakeDeviceColor(255, 255, 0, 0);
constexpr gfx::DeviceColor kGreen = gfx::MakeDeviceColor(255, 0, 255, 0);
constexpr gfx::DeviceColor kBlue = gfx::MakeDeviceColor(255, 0, 0, 255);
constexpr TColorTriple kRedTriple{0, 0, 255};
constexpr TColorTriple kBlueTriple{255, 0, 0};

inline int Channel(gfx::DeviceColor c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

class MapFrameFixture : public EngineFixture {
protected:
  void SetUp() override {
    EngineFixture::SetUp();
    StartEngine();
    MapView.MapScale = 1;
    MapView.ViewCenterX = kPanelWidth / 2.0;
    MapView.ViewCenterY = -kPanelHeight / 2.0;
    RenderState.MapBackgroundColor = {0, 0, 0};
    FrameState.MainWindowReady = true;
    map_.AddLayer(nullptr);
    WeatherMap = &map_;
  }
  void TearDown() override {
    WeatherMap = nullptr;
    EngineFixture::TearDown();
  }

  // Runs draw inside a frame, after the layers (as a map overlay), then flushes.
  void Frame(std::function<void(TFrameContext&)> draw) {
    static std::function<void(TFrameContext&)> body;
    body = std::move(draw);
    FrameState.FrameStages.MapOverlays = [](TFrameContext& context) {
      body(context);
      RenderState.VertexProcessor->Flush();
    };
    RenderMapFrame(true, false, false);
  }

  // A visible, opaque item of that kind through the points (map columns and rows).
  static TShapeItem KindItem(std::uint8_t kind, std::vector<TMapPoint2D> points, TColorTriple color,
                             double size) {
    TShapeItem item;
    item.Kind = kind;
    item.Visible = true;
    item.Opacity = 1000;
    item.Size = size;
    item.Color = color;
    item.Points = std::move(points);
    return item;
  }

  // A tessellated fill of the rectangle (map columns and rows) in that colour, ended, as the
  // product builders leave their fills.
  static std::shared_ptr<TPolygonTesselator> RectangleFill(double left, double top, double right,
                                                           double bottom, TD3DColor color) {
    auto fill = std::make_shared<TPolygonTesselator>(color, GLU_TESS_WINDING_ODD_RULE);
    fill->BeginTesselation();
    fill->BeginPolygon();
    fill->BeginContour();
    fill->AddContour(
        {{left, top, color}, {right, top, color}, {right, bottom, color}, {left, bottom, color}});
    fill->EndContour();
    fill->EndPolygon();
    fill->EndTesselation();
    return fill;
  }

  // A filled rectangle in map rows: two triangles, clockwise on the screen.
  static TShapeItem RectangleItem(double left, double top, double right, double bottom,
                                  TColorTriple color) {
    TShapeItem item;
    item.Kind = TShapeItem::KindTriangleList;
    item.Visible = true;
    item.Opacity = 1000;
    item.Color = color;
    item.Points = {{left, top},  {right, top},    {left, bottom},
                   {right, top}, {right, bottom}, {left, bottom}};
    return item;
  }

  // A visible, fully faded-in shape layer holding one rectangle item.
  static std::shared_ptr<TMapShapeLayer> RectangleLayer(double left, double top, double right,
                                                        double bottom, TColorTriple color,
                                                        int zIndex) {
    auto layer = std::make_shared<TMapShapeLayer>();
    layer->Visible = true;
    layer->Fade = 1000;
    layer->ZIndex = zIndex;
    layer->EditObjects() = {{RectangleItem(left, top, right, bottom, color)}};
    return layer;
  }

  // The number of lit (not black) pixels of a panel row.
  int LitWidth(int row) const {
    int lit = 0;
    for (int x = 0; x < kPanelWidth; ++x)
      lit += Pixel(x, row) != kOpaqueBlack ? 1 : 0;
    return lit;
  }

  TWeatherMap map_;
};

}  // namespace sq
