#pragma once
// A map engine on a headless surface, started in a scratch program folder that holds copies of
// the installed shader sources; messages the engine shows are collected instead of displayed.
// Each test leaves the state of every engine unit as at program start.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "foundations/globals.h"
#include "support/temp_dir.h"

namespace sq {

// A surface of given sizes that no context can be made current on: OpenGL is missing. The
// camera reads only its sizes.
class FakeSurface final : public gfx::RenderSurface {
public:
  FakeSurface(int width, int height, int screenWidth, int screenHeight)
      : width_(width), height_(height), screenWidth_(screenWidth), screenHeight_(screenHeight) {}
  bool MakeCurrent() override { return false; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int ScreenWidth() const override { return screenWidth_; }
  int ScreenHeight() const override { return screenHeight_; }
  bool HasWindow() const override { return false; }
  void SwapBuffers() override {}

private:
  int width_, height_, screenWidth_, screenHeight_;
};

class EngineFixture : public testing::Test {
protected:
  static constexpr int kScreenWidth = 320, kScreenHeight = 240;
  static constexpr int kPanelWidth = 200, kPanelHeight = 100;

  void SetUp() override {
    std::filesystem::copy(std::filesystem::path(SQ_PROGRAM_DIR) / "map_engine",
                          program_ / "map_engine");
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(program_.path());
    GlobalsState.ShowMessageHook = [this](const std::string& text) { messages_.push_back(text); };
    std::string error;
    surface_ = gfx::HeadlessSurface::Create(kScreenWidth, kScreenHeight, error);
    ASSERT_TRUE(surface_) << error;
    surface_->Resize(kPanelWidth, kPanelHeight);
  }

  void TearDown() override {
    ResetEngineState();
    std::filesystem::current_path(previousFolder_);
  }

  void StartEngine() {
    MapView.ViewCenterX = 0;
    MapView.ViewCenterY = 0;
    InitMapEngine(*surface_);
    ASSERT_TRUE(RenderState.MapDevice);
  }

  void WriteProgramFile(const std::string& name, const std::string& contents) {
    std::filesystem::create_directories((program_ / name).parent_path());
    std::ofstream(program_ / name, std::ios::binary) << contents;
  }

  // Starts the engine with a flat view in which world (x, y) is back-buffer pixel (x, -y).
  void StartPixelEngine() {
    StartEngine();
    MapView.ViewCenterX = kPanelWidth / 2.0;
    MapView.ViewCenterY = -kPanelHeight / 2.0;
    MapView.MapScale = 1;
    RenderState.MapCamera->UpdateProjection();
    BeginFrame();
  }

  // Draws a frame's worth of setup: clear to black, camera transforms applied.
  void BeginFrame() {
    RenderState.MapDevice->Clear(gfx::MakeDeviceColor(255, 0, 0, 0));
    RenderState.MapCamera->UpdateExtents();
    RenderState.MapCamera->UpdateView();
    RenderState.MapCamera->ApplyTransforms();
    RenderState.MapLineInterface->SetMatrices(RenderState.MapCamera->World,
                                              RenderState.MapCamera->View,
                                              RenderState.MapCamera->Projection);
  }

  gfx::DeviceColor Pixel(int x, int y) const {
    return RenderState.MapDevice->ReadPixels(x, y, 1, 1)[0];
  }
  gfx::DeviceColor PixelAtWorld(double x, double y) const {
    const TPoint p = MapToScreen(x, y);
    return Pixel(p.X, p.Y);
  }

  sqtest::TempDir program_;
  std::filesystem::path previousFolder_;
  std::unique_ptr<gfx::HeadlessSurface> surface_;
  std::vector<std::string> messages_;
};

constexpr gfx::DeviceColor kOpaqueRed = gfx::MakeDeviceColor(255, 255, 0, 0);

}  // namespace sq
