#include "engine/render.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/shape_geometry.h"
#include "gfx/image_texture.h"

namespace sq {

TEngineHooks EngineHooks;

std::unique_ptr<gfx::Device> MapDevice;
unsigned BackBufferWidth = 0, BackBufferHeight = 0;
TRect PresentRect;
gfx::RenderSurface* MapPanel = nullptr;
std::unique_ptr<TMapCamera> MapCamera;
std::unique_ptr<gfx::Sprite> TextSprite, IconSprite;
std::vector<TMapFont> MapFonts;
int StatusFont = -1, CityFontSmall = -1, CityFontMedium = -1, CityFontLarge = -1;
std::unique_ptr<gfx::Font> MessageFont;
std::vector<TPointSprite> PointSprites;
gfx::Texture LogoTexture, LabelMenuTexture, GradientTexture, PanButtonTexture, ZoomInButtonTexture,
    ZoomOutButtonTexture, WinterTexture;
bool QuadFiltersSupported = false;
int GridLevelMax = 255;
std::shared_ptr<gfx::Program> SmoothingShader, InterpolationShader;
bool SmoothingShaderReady = false, ContourShaderReady = false;
bool EngineReady = false;
TColorTriple MapBackgroundColor{30, 0, 0};
double MapScale = 3.5, ViewCenterX = 0, ViewCenterY = 0;
std::uint32_t ViewChangeTick = 0;
std::unique_ptr<TVertexProcessor> VertexProcessor;
std::unique_ptr<TMapLineInterface> MapLineInterface;
bool RenderLock = false;
bool ScreenFlashActive = false;
std::uint32_t ScreenFlashStart = 0;
bool TitleOverlayActive = false;
std::uint8_t TitleOverlayMode = 0;
std::string TitleOverlayText;
std::uint32_t TitleOverlayStart = 0;
int FpsFrameCount = 0;
std::uint32_t FpsTimeAccum = 0;

namespace {

constexpr int kFlashTimerInterval = 10;
constexpr gfx::DeviceColor kOpaqueBlack = 0xFF000000;

void ShowMessage(const std::string& text) {
  if (EngineHooks.ShowMessage)
    EngineHooks.ShowMessage(text);
  else
    std::cerr << text << '\n';
}

void LoadArtTexture(gfx::Texture& texture, const std::string& fileName, gfx::DeviceColor colorKey) {
  int width = 0, height = 0;
  if (std::filesystem::exists(fileName))
    gfx::LoadTextureFromFile(texture, fileName, colorKey, width, height);
}

// Compiles a data shader from its source file; shows the compiler's messages when that fails.
std::shared_ptr<gfx::Program> CompileDataShader(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  std::string log;
  std::unique_ptr<gfx::Program> program;
  if (file) {
    std::ostringstream source;
    source << file.rdbuf();
    program = gfx::Program::Compile(source.str(), log);
  } else {
    log = fileName + ": cannot open the file";
  }
  if (!program)
    ShowMessage(log);
  return program;
}

void SetRenderTimerInterval(int milliseconds) {
  if (EngineHooks.SetRenderTimerInterval)
    EngineHooks.SetRenderTimerInterval(milliseconds);
}

}  // namespace

std::uint32_t EngineTickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void InitMapEngine(gfx::RenderSurface& panel, const TCityFontSettings& cityFonts) {
  MapPanel = &panel;
  MapScale = 3.5;
  MapBackgroundColor = {30, 0, 0};
  CreateMapDevice(panel, cityFonts);
  ViewChangeTick = EngineTickCount();
  VertexProcessor = std::make_unique<TVertexProcessor>(&MapDevice, true);
  MapLineInterface = std::make_unique<TMapLineInterface>(MapDevice.get(), &VertexProcessor);
  UpdateMapViewport();
  PresentBackgroundFrame();
}

void CreateMapDevice(gfx::RenderSurface& window, const TCityFontSettings& cityFonts) {
  EngineReady = false;
  if (!gfx::OpenGLAvailable(window)) {
    ShowMessage("OpenGL Not Installed. Graphics error #1");
    EngineReady = true;
    return;
  }
  BackBufferWidth = static_cast<unsigned>(window.ScreenWidth());
  BackBufferHeight = static_cast<unsigned>(window.ScreenHeight());
  std::string error;
  MapDevice = gfx::Device::Create(window, window.ScreenWidth(), window.ScreenHeight(), error);
  if (!MapDevice) {
    ShowMessage("OpenGL CreateDevice() Failed. Graphics error #2");
    EngineReady = true;
    return;
  }
  MapCamera = std::make_unique<TMapCamera>();
  MapCamera->UpdateProjection();
  TextSprite = std::make_unique<gfx::Sprite>(*MapDevice);
  IconSprite = std::make_unique<gfx::Sprite>(*MapDevice);
  StatusFont = CreateMapFont("Calibri", 20, 0, false, 400);
  CreateCityFonts(cityFonts);
  MessageFont = gfx::Font::Create(*MapDevice, "Comic Sans MS", 70, 0, 700, false, error);
  FpsFrameCount = 0;
  FpsTimeAccum = 0;
  LoadArtTexture(LogoTexture, "data/map_art/logo.png", 0);
  LoadArtTexture(LabelMenuTexture, "data/map_art/MapLabelMenu_Up.png", 0);
  LoadArtTexture(GradientTexture, "data/map_art/gradient.png", 0);
  LoadArtTexture(PanButtonTexture, "data/map_art/navigator/pan.bmp", kOpaqueBlack);
  LoadArtTexture(ZoomInButtonTexture, "data/map_art/navigator/zoom_in.bmp", kOpaqueBlack);
  LoadArtTexture(ZoomOutButtonTexture, "data/map_art/navigator/zoom_out.bmp", kOpaqueBlack);
  int width = 0, height = 0;
  gfx::LoadTextureFromFile(WinterTexture, "data/winter.bmp", 0, width, height);
  // Render states, texture stages and the one-pixel point size are the device's own (fixed at
  // its creation); filters start as points.
  QuadFiltersSupported = MapDevice->QuadFiltersSupported();
  ContourShaderReady = false;
  InterpolationShader = CompileDataShader("map_engine/DataInterpolation.glsl");
  SmoothingShader = CompileDataShader("map_engine/DataSmoothing.glsl");
  SmoothingShaderReady = SmoothingShader != nullptr;
  GridLevelMax = 255;
  EngineReady = true;
}

void ReleaseMapEngine() {
  if (MapPanel)
    MapPanel->MakeCurrent();
  ReleaseKeptGeometry();
  MapLineInterface.reset();
  VertexProcessor.reset();
  SmoothingShader.reset();
  InterpolationShader.reset();
  SmoothingShaderReady = ContourShaderReady = false;
  for (gfx::Texture* texture :
       {&LogoTexture, &LabelMenuTexture, &GradientTexture, &PanButtonTexture, &ZoomInButtonTexture,
        &ZoomOutButtonTexture, &WinterTexture})
    texture->Release();
  PointSprites.clear();
  MapFonts.clear();
  MessageFont.reset();
  TextSprite.reset();
  IconSprite.reset();
  MapCamera.reset();
  MapDevice.reset();
  MapPanel = nullptr;
  EngineReady = false;
  RenderLock = false;
  PublishRenderView();
}

void UpdateMapViewport() {
  if (!MapPanel)
    return;
  PresentRect = {0, 0, MapPanel->Width(), MapPanel->Height()};
  if (MapDevice && MapCamera)
    MapCamera->UpdateProjection();
  PublishRenderView();
}

void PublishRenderView() {
  TViewSnapshot view;
  view.MapScale = MapScale;
  view.ViewCenterX = ViewCenterX;
  view.ViewCenterY = ViewCenterY;
  view.BackBufferWidth = static_cast<int>(BackBufferWidth);
  view.BackBufferHeight = static_cast<int>(BackBufferHeight);
  view.PanelWidth = MapPanel ? MapPanel->Width() : 0;
  view.PanelHeight = MapPanel ? MapPanel->Height() : 0;
  view.HasCamera = MapCamera != nullptr;
  if (MapCamera) {
    view.Camera3D = MapCamera->Is3D;
    view.CameraExtents = MapCamera->Extents;
  }
  view.HasDevice = MapDevice != nullptr;
  if (MapDevice && MapCamera) {
    view.Projection = MapCamera->Projection;
    view.View = MapCamera->View;
    view.World = MapCamera->World;
    view.DeviceViewport = MapDevice->GetViewport();
  }
  PublishViewSnapshot(view);
}

void PresentBackgroundFrame() {
  if (!MapDevice || !MapPanel || !MapPanel->MakeCurrent())
    return;
  MapDevice->Clear(
      gfx::MakeDeviceColor(255, MapBackgroundColor.R, MapBackgroundColor.G, MapBackgroundColor.B));
  MapDevice->Present(PresentRect.Right, PresentRect.Bottom);
}

int CreateMapFont(const std::string& faceName, int height, int width, bool italic, int weight) {
  const int index = static_cast<int>(MapFonts.size());
  TMapFont entry;
  entry.Index = index;
  std::string error;
  if (MapDevice)
    entry.Font = gfx::Font::Create(*MapDevice, faceName, height, width, weight, italic, error);
  MapFonts.push_back(std::move(entry));
  return index;
}

void FreeMapFont(int index) {
  if (index >= 0 && index < static_cast<int>(MapFonts.size()))
    MapFonts[index].Font.reset();
}

void CreateCityFonts(const TCityFontSettings& settings) {
  const int weight = settings.Boldness * 100;
  const int size = settings.Size;
  CityFontSmall =
      CreateMapFont(settings.Face, settings.VarySize ? size - 2 : size, 0, false, weight);
  CityFontMedium = CreateMapFont(settings.Face, size, 0, false, weight);
  CityFontLarge =
      CreateMapFont(settings.Face, settings.VarySize ? size + 3 : size, 0, false, weight);
}

int LoadPointSprite(const std::string& fileName, gfx::DeviceColor colorKey, bool flag1,
                    bool flag2) {
  TPointSprite sprite;
  sprite.Index = static_cast<int>(PointSprites.size());
  auto texture = std::make_unique<gfx::Texture>();
  int width = 0, height = 0;
  const bool loaded =
      MapDevice && gfx::LoadTextureFromFile(*texture, fileName, colorKey, width, height);
  if (loaded) {
    sprite.Width = static_cast<unsigned>(width);
    sprite.Height = static_cast<unsigned>(height);
    sprite.Flag1 = flag1;
    sprite.Flag2 = flag2;
    sprite.Textures.push_back(std::move(texture));
  }
  PointSprites.push_back(std::move(sprite));
  return loaded ? PointSprites.back().Index : -1;
}

void GetBackgroundColor(TColorTriple& color) { color = MapBackgroundColor; }
void SetBackgroundColor(const TColorTriple& color) { MapBackgroundColor = color; }

void StartScreenFlash() {
  SetRenderTimerInterval(kFlashTimerInterval);
  ScreenFlashStart = EngineTickCount();
  ScreenFlashActive = true;
}

void ShowTitleOverlay(const std::string& text, std::uint8_t mode) {
  if (EngineHooks.IsRenderingVideo && EngineHooks.IsRenderingVideo())
    return;
  SetRenderTimerInterval(kFlashTimerInterval);
  TitleOverlayMode = mode;
  TitleOverlayStart = EngineTickCount();
  TitleOverlayActive = true;
  TitleOverlayText = text;
}

void LockRendering() { RenderLock = true; }
void UnlockRendering() { RenderLock = false; }

}  // namespace sq
