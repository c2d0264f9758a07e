#pragma once
// The frame renderer: RenderMapFrame draws one complete frame of the map panel from the layer
// list in z-order and presents it, the only routine that draws the map. Main thread only; it
// must not be re-entered.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundations/coordinates.h"
#include "foundations/matrix.h"
#include "gfx/texture.h"

namespace sq {

namespace gfx {
class Device;
class Font;
class Program;
class RenderSurface;
class Sprite;
}  // namespace gfx
class TMapCamera;
class TMapLineInterface;
class TVertexProcessor;
struct TArtTextures;
struct TMapFont;
struct TPointSprite;

struct TVisibleLayerEntry {
  std::int32_t LayerIndex = 0;  // slot in WeatherMap
  std::int32_t ZOrder = 0;      // the layer's ZIndex
};

// One hover text box, drawn after the map overlays.
struct TTextBoxCall {
  TMapPoint Position;  // world coordinates: column and negated row
  std::string Text;
  std::int32_t Opacity = 1000;
};

// What one frame keeps for its drawers.
struct TFrameContext {
  std::uint32_t FrameStart = 0;
  double PixelSpan = 0;      // map units of one screen pixel
  double ScaleAtStart = 0;   // MapScale after the camera flights
  TMapPoint CursorMapPoint;  // map column and row (row made non-negative) under the pointer
  std::vector<TVisibleLayerEntry> VisibleLayers;  // sorted by ZOrder
  std::int32_t CurrentEntry = 0;
  std::int32_t CurrentFrameIndex = 0;
  double CurrentFrameValue = 0;
  std::vector<TTextBoxCall> TextBoxCalls;
  bool SkipFlush = false;
  // What the frame draws with, taken from the engine's set-up once by the frame renderer, so that
  // a drawer uses what it is handed rather than reaching for the engine.
  gfx::Device* Device = nullptr;
  TMapCamera* Camera = nullptr;
  TVertexProcessor* VertexProcessor = nullptr;
  TMapLineInterface* MapLineInterface = nullptr;
  gfx::RenderSurface* Panel = nullptr;
  gfx::Sprite *TextSprite = nullptr, *IconSprite = nullptr;
  gfx::Font* MessageFont = nullptr;  // the hidden message of the screen flash
  const std::vector<TMapFont>* Fonts = nullptr;
  // Indexes into Fonts: the info bar's font and the city labels' by population.
  int StatusFont = -1, CityFontSmall = -1, CityFontMedium = -1, CityFontLarge = -1;
  std::vector<TPointSprite>* PointSprites = nullptr;
  std::shared_ptr<gfx::Program> SmoothingShader, InterpolationShader, LevelsShader;
  const TArtTextures* Art = nullptr;
};
// A context holding what the engine's set-up has made, as each frame starts with: for code that
// draws outside a frame (a test, a pass of its own).
TFrameContext EngineFrameContext();

// The stages of a frame that other parts of the engine and the main window draw: camera flights,
// the off-screen pass of animated rasters, the map overlays, the screen elements and effects and
// the release queue of the imagery tiles. Each runs only when installed.
struct TFrameStages {
  // Advances the camera flights; true when one ended (the frame then refreshes the cache).
  std::function<bool(TFrameContext&)> CameraFlights;
  std::function<void(TFrameContext&)> OffscreenPass;
  // The outline layers, drawn at the border layer's slot (BordersSlotIndex).
  std::function<void(TFrameContext&)> BorderLayers;
  std::function<void(TFrameContext&)> MapOverlays;
  std::function<void(TFrameContext&, bool DrawNavigator)> ScreenStage;
  std::function<void(TFrameContext&)> ScreenEffects;
  std::function<void()> ReleaseQueuedTextures;
  // Called when the view extents changed (the imagery tile manager goes idle).
  std::function<void()> ViewChanged;
};
// Frame state kept from call to call.
struct TFrameState {
  TFrameStages FrameStages;
  bool MainWindowReady = false;
  TPoint CursorPos;                    // pointer position in panel pixels, kept by the main window
  std::int32_t BordersSlotIndex = -1;  // slot of the border layer; -1 while there is none
  // Slot of the imagery layer, after which the background imagery tiles are drawn; 0 while none.
  std::int32_t ImageryTileSlot = 0;
  bool FetchBackBuffer = true;
  bool CachedFrameMode = false;
  std::unique_ptr<gfx::Texture> CacheTexture;
  // The map of the last frame (its layers, overlays and text boxes, without the screen stage),
  // kept by the render timer's frames while nothing moves; current while it shows what the map
  // inputs are now.
  std::unique_ptr<gfx::Texture> MapImage;
  bool MapImageCurrent = false;
  TMapExtents CacheExtents;
  TMapExtents PrevViewExtents;
  Matrix TextProjection = Matrix::Identity(), TextView = Matrix::Identity(),
         TextWorld = Matrix::Identity();
  std::int32_t FramesPerSecond = 0;
  // Frames and milliseconds of drawing counted towards the next frame rate.
  int FpsFrameCount = 0;
  std::uint32_t FpsTimeAccum = 0;
  // While set, no frame is drawn (a product's layers are being rebuilt).
  bool RenderLock = false;
};
extern TFrameState FrameState;
// Back to the state of a fresh start (the cache texture and the map image are released: call
// with the map's context current, or after the device is gone).
void ResetFrameState();

// The render lock: while it is held, RenderMapFrame draws nothing.
void LockRendering();
void UnlockRendering();
bool RenderingLocked();

// Draws one frame. DrawNavigator: the navigator buttons and logo; RefreshCache: in cached-frame
// mode draw the layers into the cache instead of replaying it; AllowDuringCapture: draw even
// while a video is rendered. When it returns the frame is on screen, or a gate was closed.
void RenderMapFrame(bool DrawNavigator, bool RefreshCache, bool AllowDuringCapture);
// The render timer's frame: nothing while nothing that shows changed; only the info bar's band,
// drawn and shown alone, when only its texts changed (its clock); only the screen stage over the
// map image kept from the last frame when other screen elements changed; otherwise a whole frame
// (with navigator), whose map image is kept when nothing moves.
void RenderNeededFrame();
// For a window shown or uncovered: the last frame presented again while nothing that shows
// changed since it was drawn, otherwise a whole frame that also refreshes the slow mode's cache.
void RenderExposedFrame();

// The slow mode: frames replay a cached image of the map. Turning it on creates the cache texture
// (the mode stays off when that fails) and refreshes it.
void SetCachedFrameMode(bool On);

}  // namespace sq
