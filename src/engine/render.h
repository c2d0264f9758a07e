#pragma once
// The map engine's device and everything that lives as long as it: the camera, the sprites, the
// font and point-sprite tables, the art textures, the data shaders, the vertex processor and
// line drawer and the background colour. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/map_camera.h"
#include "engine/map_line.h"
#include "engine/vertex_processor.h"
#include "foundations/colors.h"
#include "foundations/coordinates.h"
#include "gfx/device.h"
#include "gfx/font.h"
#include "gfx/render_surface.h"
#include "gfx/sprite.h"

namespace sq {

struct TMapFont {
  int Index = 0;
  std::unique_ptr<gfx::Font> Font;  // empty after the font was freed or failed
};

struct TPointSprite {
  unsigned Width = 0, Height = 0;  // the image's size as stored in the file
  std::uint8_t Flag1 = 0, Flag2 = 0;
  std::vector<std::unique_ptr<gfx::Texture>> Textures;
  int Index = 0;
  // The image file (with its colour key) whose pixels the first texture still waits for: an icon
  // is read when it is first drawn, as most of the program's icons are never drawn in a run.
  std::string PendingFile;
  gfx::DeviceColor PendingKey = 0;
};

// The texture of the sprite's frame, its pixels read from the sprite's file at the first call;
// null when the sprite has no such frame.
const gfx::Texture* PointSpriteTexture(TPointSprite& Sprite, std::size_t Frame);

// The built-in pictures the frame draws: the logo, the label-menu button and its highlight, the
// navigator's buttons and the snow cover of smoothed rasters. Empty where the file is missing.
struct TArtTextures {
  gfx::Texture Logo, LabelMenu, Gradient, PanButton, ZoomInButton, ZoomOutButton, Winter;
};

// What the engine needs from the program around it, installed by the main window; the engine
// itself stays free of widgets.
struct TEngineHooks {
  std::function<void(int)> SetRenderTimerInterval;  // milliseconds of RenderTimer
  std::function<bool()> IsRenderingVideo;
};
extern TEngineHooks EngineHooks;

// The settings the city label fonts are made from (defaults of the settings record).
struct TCityFontSettings {
  std::string Face = "Arial";
  int Size = 16;
  int Boldness = 8;  // weight / 100
  bool VarySize = true;
  bool operator==(const TCityFontSettings&) const = default;
};

// What the engine keeps while it runs, in the order it is torn down in reverse: the device goes
// last.
struct TRenderState {
  std::unique_ptr<gfx::Device> MapDevice;
  unsigned BackBufferWidth = 0, BackBufferHeight = 0;
  TRect PresentRect;
  gfx::RenderSurface* MapPanel = nullptr;
  std::unique_ptr<TMapCamera> MapCamera;
  std::unique_ptr<gfx::Sprite> TextSprite, IconSprite;
  std::vector<TMapFont> MapFonts;
  int StatusFont = -1, CityFontSmall = -1, CityFontMedium = -1, CityFontLarge = -1;
  TCityFontSettings CityFontsMadeFrom;
  std::unique_ptr<gfx::Font> MessageFont;
  std::vector<TPointSprite> PointSprites;
  TArtTextures Art;
  bool QuadFiltersSupported = false;
  std::shared_ptr<gfx::Program> SmoothingShader, InterpolationShader;
  // Writes the blended data of an animation frame for the contour shaders.
  std::shared_ptr<gfx::Program> LevelsShader;
  bool SmoothingShaderReady = false, ContourShaderReady = false;
  bool EngineReady = false;
  TColorTriple MapBackgroundColor{30, 0, 0};
  std::unique_ptr<TVertexProcessor> VertexProcessor;
  std::unique_ptr<TMapLineInterface> MapLineInterface;
};
extern TRenderState RenderState;
// Back to the state of a fresh start: releases the engine (ReleaseMapEngine), then clears the
// hooks.
void ResetMapEngine();

// What the set-up has made, for code that works outside a frame (a texture loaded with its data,
// the window's camera controls, the presented picture read back); a frame's drawers take theirs
// from the frame's context. Null, or false, while the engine is not set up.
gfx::Device* MapDevice();
gfx::RenderSurface* MapPanel();
TMapCamera* MapCamera();
bool MapEngineReady();
// Makes the map's context current for work on its objects; false without a device and panel, or
// when the context cannot be made current.
bool MakeMapContextCurrent();
// The part of the back buffer the panel shows, and the back buffer's size.
TRect MapPresentRect();
unsigned MapBackBufferWidth();
unsigned MapBackBufferHeight();
// Whether the device filters textures in quads, and whether the data shaders were built.
bool QuadFiltersSupported();
bool SmoothingShaderReady();
bool ContourShaderReady();
// An empty block of geometry kept on the map's device from frame to frame.
std::shared_ptr<TStaticVertexProcessor> MakeStaticGeometry();
// The point-sprite table's entry Index; null outside the table.
TPointSprite* PointSpriteAt(int Index);
// Appends an empty entry to the point-sprite table and gives its index.
int AppendPointSprite();

// Milliseconds of a steady clock, wrapping as a 32-bit tick count does.
std::uint32_t EngineTickCount();

// Binds the engine to the map panel and creates the device and everything on it, then shows the
// first frame. Failures are shown through ShowMessage; EngineReady is true after.
void InitMapEngine(gfx::RenderSurface& Panel, const TCityFontSettings& CityFonts = {});
void CreateMapDevice(gfx::RenderSurface& Window, const TCityFontSettings& CityFonts);
// Releases every device object (the context is made current first); the engine is then as
// before InitMapEngine.
void ReleaseMapEngine();
// Follows the panel's size: the presented rectangle and the camera's projection.
void UpdateMapViewport();
// Publishes the view (centre, scale, sizes, camera, device) for screen conversions on any thread.
void PublishRenderView();
// Brings the camera up to the current centre and scale and publishes the view at once, for work
// that takes its copy of the view before the next frame would publish it.
void PublishCurrentView();
// Clears the back buffer to the background colour and presents it.
void PresentBackgroundFrame();

// The contour shader of a layer from the installed template: lines LineWidth pixels wide in
// Color (a Windows colour) at Levels levels spread over the data range. Shows the compiler's
// messages and gives null when it cannot be built; notes on the engine whether one was built.
std::shared_ptr<gfx::Program> BuildContourShader(double LineWidth, TColor Color, int Levels);

int CreateMapFont(const std::string& FaceName, int Height, int Width, bool Italic, int Weight);
void FreeMapFont(int Index);
// Whether font Index was made and not freed since.
bool MapFontMade(int Index);
// Creates the three city label fonts from the settings.
void CreateCityFonts(const TCityFontSettings& Settings);
// Makes the city label fonts again from the settings, unless the ones at hand were made from the
// same settings: rasterising a font's glyphs is the dearest step of applying settings.
void ReplaceCityFonts(const TCityFontSettings& Settings);
int LoadPointSprite(const std::string& FileName, gfx::DeviceColor ColorKey, bool Flag1, bool Flag2);

void GetBackgroundColor(TColorTriple& Color);
void SetBackgroundColor(const TColorTriple& Color);
void StartScreenFlash();
void ShowTitleOverlay(const std::string& Text, std::uint8_t Mode);

}  // namespace sq
