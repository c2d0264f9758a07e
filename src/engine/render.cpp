/*
 * Creates, keeps and releases the OpenGL device of the map and the objects made on it, all held in
 * the one global RenderState. InitMapEngine records the panel, has CreateMapDevice build the
 * device, fonts, textures and shaders, adds the geometry helpers, then sizes the view and presents
 * a plain background. ReleaseMapEngine undoes this with the map's context current and the device
 * freed near the end. Fonts and point sprites live in tables and are referred to by index, so
 * entries keep their position until the release. Changes of panel or camera reach other code as a
 * whole snapshot through PublishRenderView.
 */
#include "engine/render.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/frame.h"
#include "engine/map_view.h"
#include "engine/screen_effects.h"
#include "engine/screen_elements.h"
#include "engine/shape_geometry.h"
#include "foundations/globals.h"
#include "foundations/numbers.h"
#include "gfx/image_texture.h"

namespace sq {

TEngineHooks EngineHooks;
TRenderState RenderState;

// The release must come first, while the panel and device still exist, because device objects need
// their context to be freed. Rebuilding the state afterwards also restores what the release leaves
// alone, such as the font indices, the background colour and the back buffer size.
void ResetMapEngine() {
  ReleaseMapEngine();
  // The art textures can be neither copied nor moved: the state is built anew in place.
  std::destroy_at(&RenderState);
  // The new state occupies the same storage, so references to the global RenderState stay valid.
  // Nothing may read it between the two calls.
  std::construct_at(&RenderState);
  // Cleared last: the main window must install its hooks again before the timer interval can be
  // changed.
  EngineHooks = {};
}

namespace {

// Milliseconds between render timer ticks while a flash or title overlay runs, at most 100 ticks a
// second.
constexpr int kFlashTimerInterval = 10;

// A missing file leaves the texture as it was, empty at start-up, without a message. The size read
// from the file is dropped.
void LoadArtTexture(gfx::Texture& Texture, const std::string& FileName, gfx::DeviceColor ColorKey) {
  int width = 0, height = 0;
  std::error_code unreadable;  // a name that cannot be looked up counts as missing
  if (std::filesystem::exists(FileName, unreadable))
    gfx::LoadTextureFromFile(Texture, FileName, ColorKey, width, height);
}

// The text of an installed shader source; empty, with the reason in Log, when it cannot be read.
std::string ReadShaderSource(const std::string& FileName, std::string& Log) {
  // Binary mode keeps the bytes as they are in the file, without line-end translation.
  std::ifstream file(FileName, std::ios::binary);
  if (!file) {
    Log = FileName + ": cannot open the file";
    return {};
  }
  std::ostringstream source;
  source << file.rdbuf();
  return source.str();
}

// A compiled shader, or null with the compiler's messages (or why the source could not be
// read) in Log.
struct TCompiledShader {
  std::shared_ptr<gfx::Program> Program;
  std::string Log;
};

// Compiles a shader whose source could be read (Log empty); shows nothing.
TCompiledShader CompileShaderSource(const std::string& Source, std::string Log) {
  std::shared_ptr<gfx::Program> program;
  // A log that already holds a read failure skips the compiler, so that reason, and not a
  // complaint about empty source, reaches the user.
  if (Log.empty())
    program = gfx::Program::Compile(Source, Log);
  return {std::move(program), std::move(Log)};
}

// The shader's program; its messages are shown when it could not be built.
std::shared_ptr<gfx::Program> ShownOnFailure(TCompiledShader Shader) {
  if (!Shader.Program)
    ShowMessage(Shader.Log);
  return std::move(Shader.Program);
}

// Compiles a data shader from its source file, with Define (when given) defined.
TCompiledShader CompileDataShader(const std::string& FileName, const std::string& Define = {}) {
  // When the file cannot be read, source stays empty and log holds the reason; the define is then
  // skipped and CompileShaderSource returns a null program with that log.
  std::string log;
  std::string source = ReadShaderSource(FileName, log);
  // Definitions follow the version line, which must come first.
  if (!Define.empty() && !source.empty()) {
    // With a version line ended by a newline, the define goes in right after that newline. If the
    // source has no newline at all, it goes at the end, and its own leading newline keeps it off
    // the version line.
    const auto versionEnd = source.find('\n');
    source.insert(versionEnd == std::string::npos ? source.size() : versionEnd + 1,
                  "\n#define " + Define + "\n");
  }
  return CompileShaderSource(source, log);
}

// The two data shaders: compiled interpolation first, their failures shown smoothing first.
void CreateDataShaders() {
  TCompiledShader interpolation = CompileDataShader("map_engine/DataInterpolation.glsl");
  TCompiledShader smoothing = CompileDataShader("map_engine/DataSmoothing.glsl");
  RenderState.SmoothingShader = ShownOnFailure(std::move(smoothing));
  RenderState.InterpolationShader = ShownOnFailure(std::move(interpolation));
  // This flag speaks for the smoothing shader alone; the interpolation and levels shaders may
  // still be null when it is true.
  RenderState.SmoothingShaderReady = RenderState.SmoothingShader != nullptr;
  // The same source: a broken one has shown its message already.
  if (RenderState.InterpolationShader)
    RenderState.LevelsShader =
        ShownOnFailure(CompileDataShader("map_engine/DataInterpolation.glsl", "DATA_LEVELS"));
}

void SetRenderTimerInterval(int Milliseconds) {
  // Calling an empty std::function throws, so without an installed hook the request is dropped.
  if (EngineHooks.SetRenderTimerInterval)
    EngineHooks.SetRenderTimerInterval(Milliseconds);
}

}  // namespace

// Settings are written into the source as literals, so a change of width, colour or level count
// needs a newly built shader. An unreadable template leaves the source empty, the replacements
// find nothing, and the log from the read is what gets shown.
std::shared_ptr<gfx::Program> BuildContourShader(double LineWidth, TColor Color, int Levels) {
  std::string log;
  std::string source = ReadShaderSource("map_engine/DataContours.glsl", log);
  source = WithAllReplaced(source, "$WIDTH", FormatFloat("0.000", LineWidth));
  // Settings colours are Windows colours: red in the low byte.
  source = WithAllReplaced(source, "$RED", FormatFloat("0.##", std::uint8_t(Color) / 255.0));
  // Each shift brings one channel into the low byte, and the cast drops the rest. For 0x804020,
  // red is 0x20 (32/255, about 0.13), green is 0x40 (about 0.25) and blue is 0x80 (about 0.5).
  source = WithAllReplaced(source, "$GREEN", FormatFloat("0.##", std::uint8_t(Color >> 8) / 255.0));
  source = WithAllReplaced(source, "$BLUE", FormatFloat("0.##", std::uint8_t(Color >> 16) / 255.0));
  source = WithAllReplaced(source, "$LEVELS", std::to_string(Levels));
  std::shared_ptr<gfx::Program> shader = ShownOnFailure(CompileShaderSource(source, log));
  // The flag tells how the latest build went, not whether earlier contour shaders still exist;
  // those belong to whoever received them.
  RenderState.ContourShaderReady = shader != nullptr;
  return shader;
}

// The narrowing cast wraps the count after 2^32 ms, about 49.7 days. Unsigned subtraction of two
// ticks still gives the elapsed time across the wrap: 5 - 4294967290 is 11. Comparing ticks by
// size does not.
std::uint32_t EngineTickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void InitMapEngine(gfx::RenderSurface& Panel, const TCityFontSettings& CityFonts) {
  // The panel is kept by pointer, not owned: it must outlive the engine or be let go through
  // ReleaseMapEngine.
  RenderState.MapPanel = &Panel;
  MapView.MapScale = 3.5;
  RenderState.MapBackgroundColor = {30, 0, 0};
  CreateMapDevice(Panel, CityFonts);
  ScreenElementsState.LayerMapLabels.clear();
  MapView.ViewChangeTick = EngineTickCount();
  // The processor receives the address of the owning pointer, which is a member of the global
  // state, rather than the device itself.
  RenderState.VertexProcessor = std::make_unique<TVertexProcessor>(&RenderState.MapDevice, true);
  // The raw device pointer is taken at this moment, so the line drawer must be made after the
  // device and released before it.
  RenderState.MapLineInterface = std::make_unique<TMapLineInterface>(RenderState.MapDevice.get(),
                                                                     &RenderState.VertexProcessor);
  // Sets PresentRect, which the background frame needs to know how much of the back buffer to
  // present.
  UpdateMapViewport();
  PresentBackgroundFrame();
}

// EngineReady is false while the set-up runs and true on each way out, including both failures. It
// means that the set-up has ended, so code that draws must still test for a device.
void CreateMapDevice(gfx::RenderSurface& Window, const TCityFontSettings& CityFonts) {
  RenderState.EngineReady = false;
  if (!gfx::OpenGLAvailable(Window)) {
    ShowMessage("OpenGL Not Installed. Graphics error #1");
    RenderState.EngineReady = true;
    return;
  }
  // The back buffer takes the size of the screen, not of the panel. An 800 x 600 panel on a 1920 x
  // 1080 screen gets a 1920 x 1080 buffer of which PresentRect covers 800 x 600, so a resized
  // panel needs only a new rectangle and no new device.
  RenderState.BackBufferWidth = static_cast<unsigned>(Window.ScreenWidth());
  RenderState.BackBufferHeight = static_cast<unsigned>(Window.ScreenHeight());
  std::string error;
  RenderState.MapDevice =
      gfx::Device::Create(Window, Window.ScreenWidth(), Window.ScreenHeight(), error);
  if (!RenderState.MapDevice) {
    ShowMessage("OpenGL CreateDevice() Failed. Graphics error #2");
    RenderState.EngineReady = true;
    return;
  }
  RenderState.MapCamera = std::make_unique<TMapCamera>();
  RenderState.MapCamera->UpdateProjection();
  RenderState.TextSprite = std::make_unique<gfx::Sprite>(*RenderState.MapDevice);
  RenderState.IconSprite = std::make_unique<gfx::Sprite>(*RenderState.MapDevice);
  // Fonts and sprites are made on the device, so this part runs only after both failure exits
  // above.
  RenderState.StatusFont = CreateMapFont("Calibri", 20, 0, false, 400);
  CreateCityFonts(CityFonts);
  RenderState.MessageFont =
      gfx::Font::Create(*RenderState.MapDevice, "Comic Sans MS", 70, 0, 700, false, error);
  FrameState.FpsFrameCount = 0;
  FrameState.FpsTimeAccum = 0;
  LoadArtTexture(RenderState.Art.Logo, "data/map_art/logo.png", 0);
  LoadArtTexture(RenderState.Art.LabelMenu, "data/map_art/MapLabelMenu_Up.png", 0);
  LoadArtTexture(RenderState.Art.Gradient, "data/map_art/gradient.png", 0);
  LoadArtTexture(RenderState.Art.PanButton, "data/map_art/navigator/pan.bmp", kOpaqueBlack);
  LoadArtTexture(RenderState.Art.ZoomInButton, "data/map_art/navigator/zoom_in.bmp", kOpaqueBlack);
  LoadArtTexture(RenderState.Art.ZoomOutButton, "data/map_art/navigator/zoom_out.bmp",
                 kOpaqueBlack);
  int width = 0, height = 0;
  gfx::LoadTextureFromFile(RenderState.Art.Winter, "data/winter.bmp", 0, width, height);
  // Render states, texture stages and the one-pixel point size are the device's own (fixed at
  // its creation); filters start as points.
  RenderState.QuadFiltersSupported = RenderState.MapDevice->QuadFiltersSupported();
  RenderState.ContourShaderReady = false;
  CreateDataShaders();
  RenderState.EngineReady = true;
}

// Can be called when little or nothing was set up, since resetting an empty pointer does nothing
// and the panel is tested first. Objects made on the device go before it, and the device goes
// before the panel is forgotten.
void ReleaseMapEngine() {
  if (RenderState.MapPanel)
    RenderState.MapPanel->MakeCurrent();
  ReleaseKeptGeometry();
  FrameState.MapImage.reset();
  FrameState.MapImageCurrent = false;
  RenderState.MapLineInterface.reset();
  RenderState.VertexProcessor.reset();
  RenderState.SmoothingShader.reset();
  RenderState.InterpolationShader.reset();
  RenderState.LevelsShader.reset();
  RenderState.SmoothingShaderReady = RenderState.ContourShaderReady = false;
  for (gfx::Texture* texture :
       {&RenderState.Art.Logo, &RenderState.Art.LabelMenu, &RenderState.Art.Gradient,
        &RenderState.Art.PanButton, &RenderState.Art.ZoomInButton, &RenderState.Art.ZoomOutButton,
        &RenderState.Art.Winter})
    texture->Release();
  // Both tables are emptied, so indices given out earlier no longer name anything; after a new
  // set-up they start at 0 again.
  RenderState.PointSprites.clear();
  RenderState.MapFonts.clear();
  RenderState.MessageFont.reset();
  RenderState.TextSprite.reset();
  RenderState.IconSprite.reset();
  RenderState.MapCamera.reset();
  RenderState.MapDevice.reset();
  RenderState.MapPanel = nullptr;
  RenderState.EngineReady = false;
  // Published last, with panel, camera and device already null, so readers of the snapshot learn
  // that there is no view to convert with.
  PublishRenderView();
}

// Without a panel it returns before publishing, and the last snapshot stays in force. With a panel
// but no device it still sets the rectangle and publishes the sizes.
void UpdateMapViewport() {
  if (!RenderState.MapPanel)
    return;
  RenderState.PresentRect = {0, 0, RenderState.MapPanel->Width(), RenderState.MapPanel->Height()};
  if (RenderState.MapDevice && RenderState.MapCamera)
    RenderState.MapCamera->UpdateProjection();
  PublishRenderView();
}

// Copies the values into a local snapshot and hands it over complete. It works at any stage of
// set-up: a missing panel gives size 0, and HasCamera and HasDevice tell which other fields were
// filled.
void PublishRenderView() {
  TViewSnapshot view;
  view.MapScale = MapView.MapScale;
  view.ViewCenterX = MapView.ViewCenterX;
  view.ViewCenterY = MapView.ViewCenterY;
  view.ViewChangeTick = MapView.ViewChangeTick;
  view.BackBufferWidth = static_cast<int>(RenderState.BackBufferWidth);
  view.BackBufferHeight = static_cast<int>(RenderState.BackBufferHeight);
  view.PanelWidth = RenderState.MapPanel ? RenderState.MapPanel->Width() : 0;
  view.PanelHeight = RenderState.MapPanel ? RenderState.MapPanel->Height() : 0;
  view.HasCamera = RenderState.MapCamera != nullptr;
  if (RenderState.MapCamera) {
    view.Camera3D = RenderState.MapCamera->Is3D;
    view.CameraExtents = RenderState.MapCamera->Extents;
  }
  view.HasDevice = RenderState.MapDevice != nullptr;
  // The matrices and the viewport are filled together, because converting between screen and map
  // needs all of them. Otherwise they keep the snapshot's defaults.
  if (RenderState.MapDevice && RenderState.MapCamera) {
    view.Projection = RenderState.MapCamera->Projection;
    view.View = RenderState.MapCamera->View;
    view.World = RenderState.MapCamera->World;
    view.DeviceViewport = RenderState.MapDevice->GetViewport();
  }
  PublishViewSnapshot(view);
}

void PublishCurrentView() {
  if (RenderState.MapCamera) {
    RenderState.MapCamera->UpdateExtents();
    RenderState.MapCamera->UpdateView();
  }
  PublishRenderView();
}

void PresentBackgroundFrame() {
  // Success also proves that the device exists, so it can be used below without another test.
  if (!MakeMapContextCurrent())
    return;
  RenderState.MapDevice->Clear(gfx::MakeDeviceColor(255, RenderState.MapBackgroundColor.R,
                                                    RenderState.MapBackgroundColor.G,
                                                    RenderState.MapBackgroundColor.B));
  RenderState.MapDevice->Present(RenderState.PresentRect.Right, RenderState.PresentRect.Bottom);
}

// An entry is added even without a device or when the font cannot be created, so the index
// returned always names a table entry. MapFontMade tells whether there is a font behind it, and
// the error text is not passed on.
int CreateMapFont(const std::string& FaceName, int Height, int Width, bool Italic, int Weight) {
  const int index = static_cast<int>(RenderState.MapFonts.size());
  TMapFont entry;
  entry.Index = index;
  std::string error;
  if (RenderState.MapDevice)
    entry.Font =
        gfx::Font::Create(*RenderState.MapDevice, FaceName, Height, Width, Weight, Italic, error);
  RenderState.MapFonts.push_back(std::move(entry));
  return index;
}

bool MapFontMade(int Index) {
  return Index >= 0 && Index < static_cast<int>(RenderState.MapFonts.size()) &&
         RenderState.MapFonts[Index].Font;
}

// The entry stays in the table without its font, which keeps the indices of later fonts unchanged.
// Freeing twice, or passing the initial -1, does nothing.
void FreeMapFont(int Index) {
  if (Index >= 0 && Index < static_cast<int>(RenderState.MapFonts.size()))
    RenderState.MapFonts[Index].Font.reset();
}

// With the default settings (size 16, boldness 8, varied sizes) the heights are 14, 16 and 19 at
// weight 800. Without varied sizes, three fonts of the same height are made. Old fonts are not
// freed here; ReplaceCityFonts does that first.
void CreateCityFonts(const TCityFontSettings& Settings) {
  const int weight = Settings.Boldness * 100;
  const int size = Settings.Size;
  RenderState.CityFontSmall =
      CreateMapFont(Settings.Face, Settings.VarySize ? size - 2 : size, 0, false, weight);
  RenderState.CityFontMedium = CreateMapFont(Settings.Face, size, 0, false, weight);
  RenderState.CityFontLarge =
      CreateMapFont(Settings.Face, Settings.VarySize ? size + 3 : size, 0, false, weight);
  RenderState.CityFontsMadeFrom = Settings;
}

void ReplaceCityFonts(const TCityFontSettings& Settings) {
  // The medium font stands for all three. If it was never made or has been freed, the fonts are
  // built even when the settings are equal.
  if (MapFontMade(RenderState.CityFontMedium) && Settings == RenderState.CityFontsMadeFrom)
    return;
  for (const int font :
       {RenderState.CityFontSmall, RenderState.CityFontMedium, RenderState.CityFontLarge})
    FreeMapFont(font);
  // The new fonts are appended rather than put into the freed entries, so the three city font
  // indices change and must be read from RenderState again.
  CreateCityFonts(Settings);
}

// Only the image size is read now; the pixels wait for PointSpriteTexture. An unreadable file, or
// a missing device, still adds an empty entry to the table, but the caller gets -1 instead of its
// index.
int LoadPointSprite(const std::string& FileName, gfx::DeviceColor ColorKey, bool Flag1,
                    bool Flag2) {
  TPointSprite sprite;
  sprite.Index = static_cast<int>(RenderState.PointSprites.size());
  int width = 0, height = 0;
  const bool readable = RenderState.MapDevice && gfx::ReadImageFileSize(FileName, width, height);
  if (readable) {
    sprite.Width = static_cast<unsigned>(width);
    sprite.Height = static_cast<unsigned>(height);
    sprite.Flag1 = Flag1;
    sprite.Flag2 = Flag2;
    sprite.Textures.push_back(std::make_unique<gfx::Texture>());
    // The working folder may change before the first draw.
    sprite.PendingFile = std::filesystem::absolute(FileName).string();
    sprite.PendingKey = ColorKey;
  }
  RenderState.PointSprites.push_back(std::move(sprite));
  return readable ? RenderState.PointSprites.back().Index : -1;
}

// The frame is tested before anything is loaded, so a request outside the range leaves the file
// pending.
const gfx::Texture* PointSpriteTexture(TPointSprite& Sprite, std::size_t Frame) {
  if (Frame >= Sprite.Textures.size())
    return nullptr;
  if (!Sprite.PendingFile.empty()) {
    int width = 0, height = 0;
    // The pending file belongs to the first texture, whichever frame was asked for.
    gfx::LoadTextureFromFile(*Sprite.Textures.front(), Sprite.PendingFile, Sprite.PendingKey, width,
                             height);
    // Cleared whether or not the load worked, so a bad file is tried once and not again at each
    // draw.
    Sprite.PendingFile.clear();
  }
  return Sprite.Textures[Frame].get();
}

void GetBackgroundColor(TColorTriple& Color) { Color = RenderState.MapBackgroundColor; }
void SetBackgroundColor(const TColorTriple& Color) { RenderState.MapBackgroundColor = Color; }

// A call during a flash restarts it from the present tick.
void StartScreenFlash() {
  SetRenderTimerInterval(kFlashTimerInterval);
  ScreenEffectsState.ScreenFlashStart = EngineTickCount();
  ScreenEffectsState.ScreenFlashActive = true;
}

void ShowTitleOverlay(const std::string& Text, std::uint8_t Mode) {
  // While a video is rendered, the request is dropped rather than postponed. Without the hook, no
  // video is assumed.
  if (EngineHooks.IsRenderingVideo && EngineHooks.IsRenderingVideo())
    return;
  SetRenderTimerInterval(kFlashTimerInterval);
  ScreenEffectsState.TitleOverlayMode = Mode;
  ScreenEffectsState.TitleOverlayStart = EngineTickCount();
  ScreenEffectsState.TitleOverlayActive = true;
  ScreenEffectsState.TitleOverlayText = Text;
}

gfx::Device* MapDevice() { return RenderState.MapDevice.get(); }
gfx::RenderSurface* MapPanel() { return RenderState.MapPanel; }
TMapCamera* MapCamera() { return RenderState.MapCamera.get(); }
bool MapEngineReady() { return RenderState.EngineReady; }

bool MakeMapContextCurrent() {
  // Tested from left to right, so the panel is asked to switch context only when both it and the
  // device exist.
  return RenderState.MapDevice && RenderState.MapPanel && RenderState.MapPanel->MakeCurrent();
}

TRect MapPresentRect() { return RenderState.PresentRect; }
unsigned MapBackBufferWidth() { return RenderState.BackBufferWidth; }
unsigned MapBackBufferHeight() { return RenderState.BackBufferHeight; }
bool QuadFiltersSupported() { return RenderState.QuadFiltersSupported; }
bool SmoothingShaderReady() { return RenderState.SmoothingShaderReady; }
bool ContourShaderReady() { return RenderState.ContourShaderReady; }

std::shared_ptr<TStaticVertexProcessor> MakeStaticGeometry() {
  return std::make_shared<TStaticVertexProcessor>(&RenderState.MapDevice);
}

// The pointer leads into the table's vector and may dangle once LoadPointSprite or
// AppendPointSprite adds an entry; keep the index for longer use.
TPointSprite* PointSpriteAt(int Index) {
  auto& sprites = RenderState.PointSprites;
  return Index >= 0 && static_cast<std::size_t>(Index) < sprites.size() ? &sprites[Index] : nullptr;
}

// The entry has no textures yet, so PointSpriteTexture gives null for it until the caller adds
// some.
int AppendPointSprite() {
  const int index = static_cast<int>(RenderState.PointSprites.size());
  RenderState.PointSprites.emplace_back().Index = index;
  return index;
}

}  // namespace sq
