#pragma once
// What image layers carry besides their placement and texture: the picture size, the pixel
// buffer made from a 24-bit source image, the colours keyed out, the colour mode with its
// palettes, the image flags and the data-shader inputs; and the conversion that turns a source
// image into layer pixels. Product assembly fills the fields and calls the conversion; the frame
// renderer draws the texture made from the pixels. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "engine/contour.h"
#include "engine/map_texture.h"
#include "engine/map_types.h"
#include "foundations/colors.h"
#include "foundations/globals.h"
#include "gfx/program.h"
#include "gfx/texture.h"

namespace sq {

// A source colour made transparent or given another alpha: a channel matches when it lies
// within the key's channel +- Leniency div 2.
struct TChromaKey {
  std::uint8_t Blue = 0, Green = 0, Red = 0;
  std::uint8_t Alpha = 0;  // the alpha a matching pixel gets
  std::uint8_t Leniency = 0;
  friend bool operator==(const TChromaKey&, const TChromaKey&) = default;
};

// Bits of TImageLayerData::Flags.
enum : std::uint8_t {
  ImageFlagNoise = 1,       // also clear pixels next to a keyed colour
  ImageFlagInfrared = 2,    // infrared enhancement
  ImageFlagWaterVapor = 4,  // contrast stretch
  ImageFlagLandMask = 8,    // land becomes transparent
};

// How source pixels become layer pixels.
enum : std::uint8_t {
  ColorModeSource = 0,         // the source colours
  ColorModePaletteOffset = 1,  // the palette colour of red (+ 180 with the infrared flag)
  ColorModePalette = 2,        // the palette colour of red
  ColorModeDataValue = 3,      // red := the value of the source colour in the value palette
  ColorModeRedData = 4,        // the red channel as data
};

// Contour settings and traced result of one image or frame.
struct TMapImageContour {
  bool Smoothing = false;
  bool Borders = false;
  bool DisplayRaster = false;
  bool RolloverText = false;
  TColor Color = 0;
  std::uint8_t Step = 0;
  std::int32_t Smoothness = 0;
  friend bool operator==(const TMapImageContour&, const TMapImageContour&) = default;
};

// The inputs of the data shaders.
struct TDataSmoother {
  TColorPalette ValuePalette;  // colour-to-value palette of the data-value mode
  TTextureFilter Filter = TTextureFilter::Linear;
  double MaxValue = 0;  // value of the last palette entry
  bool UseWinterTexture = false;
  std::unique_ptr<gfx::Texture> LookupTexture;  // 1024 x 1 palette lookup
};

struct TImageLayerData {
  std::int32_t Width = 0, Height = 0;
  bool DrawContours = false;
  TFltFile Grid;
  std::vector<TChromaKey> TransparentColors;
  TColorPalette Palette;
  std::uint8_t Flags = 0;
  std::int32_t ColumnShift = 0;
  std::uint8_t ColorMode = ColorModeSource;
  bool KeepBlueGreen = false;
  bool SingleGrid = false;
  TDataSmoother Smoother;
  std::vector<std::uint8_t> Pixels;  // Width x Height x (blue, green, red, alpha), top row first
  bool UseContours = false;
  std::string Units;  // at most 10 characters
};

// A raster layer with its data: one picture made from a 24-bit source image. In the data colour
// modes the frame's raster drawer shades its tiles through the palette.
class TImageRasterLayer : public TMapRasterLayer, public TImageLayerData {
public:
  TImageLayerData* ImageData() override { return this; }
  TImageRasterLayer* ImageRaster() override { return this; }
  // Converts SourceBitmap into Pixels, Width and Height.
  void UpdateFromBitmap();

  QImage SourceBitmap;  // 24 bits per pixel; the builder clears it once converted
  TMapImageContour Contour;
};

// An animated raster layer with its data: a loop of 24-bit frame images, one texture tile per
// frame, drawn through the data shaders by the frame's animation position. The lookup texture
// and top value the shaders read are the base layer's LookupTexture and MaxValue.
class TImageAnimatedRasterLayer : public TMapAnimatedRasterLayer, public TImageLayerData {
public:
  // An empty loop whose frame tiles are TextureWidth x TextureHeight, with the filter pair.
  TImageAnimatedRasterLayer(TTextureFilter AMinFilter, TTextureFilter AMagFilter,
                            std::uint32_t ATextureWidth, std::uint32_t ATextureHeight);
  TImageLayerData* ImageData() override { return this; }
  TImageAnimatedRasterLayer* ImageLoop() override { return this; }
  // Its fill unless contours replace it, then its contours, drawn by the contour shader or traced
  // (engine/contour_layer).
  void Draw(TFrameContext& Context) const override;
  // With fluid contours, the data of the frame shown, drawn for the view into the target.
  void DrawOffscreen(TFrameContext& Context) override;

  // Frees every frame tile and starts an empty texture of the same size (none without a device).
  void RecreateTexture();
  // Converts frame FrameIndex (when it exists) and appends it to the texture as the next tile:
  // a frame of the texture's size as it is, a smaller one at the top left with its last column
  // and row repeated (the tile's extents then cover only the frame), a larger one scaled down.
  // With contours on it sets their width from LineWidth (pixels) and the frame's settings, and
  // a loop of fluid contours gets its target and, once, its contour shader. False when texture
  // memory ran out (the message was shown): the rest of the frame's preparation is skipped.
  bool LoadFrame(std::size_t FrameIndex, double LineWidth);
  // Contours drawn by the contour shader from the data of the view rather than traced: a loop of
  // several frames with fluid contours.
  bool DrawsFluidContours() const;
  // It has frames and one of them is due: a loop linked to another shows none while its frames
  // miss the other loop's current time.
  bool ShowsFrame() const;

  // The frame times and the owning catalogue item are the base layer's, which the legend reads.
  std::vector<QImage> Frames;
  std::vector<TMapImageContour> Contours;       // one per frame; entry 0 holds the settings
  std::vector<TContourVertices> FrameContours;  // traced lines per texture tile, map positions
  bool FluidContours = false;
  double ContourWidth = 1;  // pixels across a contour line (ContourLineWidth)
  // Fluid contours: the view's data of the frame shown, drawn by the frame's off-screen pass into
  // a render target of the back buffer's size, and the shader that draws the lines from it.
  std::unique_ptr<gfx::Texture> TargetTexture;
  std::shared_ptr<gfx::Program> ContourShader;
  bool TargetReady = false;   // TargetTexture holds this frame's data
  TMapExtents TargetExtents;  // the view TargetTexture was drawn for
  std::uint32_t TextureWidth = 0, TextureHeight = 0;
  TTextureFilter MinFilter = TTextureFilter::Linear, MagFilter = TTextureFilter::Linear;

private:
  // Gives frame FrameIndex its contour settings (those of entry 0) and the lines their width; a
  // loop of fluid contours gets its target and, when it has none, its contour shader.
  void PrepareContours(std::size_t FrameIndex, double LineWidth);
};

// Pixels across contour lines of the given width: half of it with borders, and never under one
// pixel (a thinner line would not show).
double ContourLineWidth(double LineWidth, bool Borders);

// Pixels, Width and Height from a source image, as the layer's flags, keys, colour mode and
// palettes say; with SmoothData and Contour.Smoothing the red (data) channel is smoothed.
// The source image is left unchanged.
void BitmapToLayerPixels(TImageLayerData& Layer, const QImage& Bitmap, bool SmoothData,
                         const TMapImageContour& Contour);

// The four bytes of pixel (X, Y); X and Y must lie inside the picture.
std::uint8_t* LayerPixelAt(TImageLayerData& Layer, std::int32_t X, std::int32_t Y);

// Whether the layer's texels are data values that shaders turn into colour and alpha.
bool UsesRasterDataShaders(const TImageLayerData& Layer);
// In the data colour modes (values in the red channel): the smoothing shader with "maxVal", the
// palette lookup on stage 1 and, when asked for and loaded, the winter texture on stage 2. The
// raster drawer resets them after the layer's tiles.
void BindRasterDataShaders(const TImageLayerData& Layer, const TFrameContext& Context);

// Gives the layer a texture over its pixel buffer (which it consumes) with the filter pair, tiled
// or, in TMapTexture::Single mode, one texture, and uploads it. Needs MapDevice.
void CreateLayerTexture(TImageRasterLayer& Layer, TTextureFilter MinFilter,
                        TTextureFilter MagFilter, std::uint8_t Mode = TMapTexture::Tiled);

}  // namespace sq
