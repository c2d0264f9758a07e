#include "engine/raster_layers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/frame.h"
#include "engine/render.h"
#include "foundations/map_data.h"

namespace sq {

namespace {

constexpr int InfraredOffset = 180;

// 200 x (v / 255 - 0.5), limited to 0..255 and rounded.
std::uint8_t StretchChannel(std::uint8_t V) {
  return static_cast<std::uint8_t>(
      std::nearbyint(std::clamp(200.0 * (V / 255.0 - 0.5), 0.0, 255.0)));
}

// The source image as 24-bit rows of blue, green, red, stretched when the flags ask for it.
QImage SourceRows(const QImage& Bitmap, std::uint8_t Flags) {
  QImage rows = Bitmap.convertToFormat(QImage::Format_BGR888);
  if (!(Flags & (ImageFlagInfrared | ImageFlagWaterVapor)))
    return rows;
  std::array<std::uint8_t, 256> stretched;
  for (int v = 0; v < 256; ++v)
    stretched[std::size_t(v)] = StretchChannel(std::uint8_t(v));
  for (int y = 0; y < rows.height(); ++y) {
    std::uint8_t* row = rows.scanLine(y);
    for (int i = 0; i < rows.width() * 3; ++i)
      row[i] = stretched[row[i]];
  }
  return rows;
}

bool KeyMatches(const std::uint8_t* Bgr, const TChromaKey& Key) {
  return ByteWithinTolerance(Bgr[0], Key.Blue, Key.Leniency) &&
         ByteWithinTolerance(Bgr[1], Key.Green, Key.Leniency) &&
         ByteWithinTolerance(Bgr[2], Key.Red, Key.Leniency);
}

enum class KeyResult { None, Matched, NeighbourMatched };

// Walks the keys in order: the first key the pixel matches sets its alpha; with the noise flag a
// key matched by the left, right, upper or lower neighbour clears the alpha and the walk goes on.
KeyResult ApplyKeys(const TImageLayerData& Layer, const QImage& Rows, int Sx, int Y,
                    std::uint8_t& Alpha) {
  const std::uint8_t* row = Rows.constScanLine(Y);
  const std::uint8_t* pixel = row + Sx * 3;
  const bool inside = Y > 0 && Y < Rows.height() - 1 && Sx < Rows.width() - 1;
  KeyResult result = KeyResult::None;
  for (const TChromaKey& key : Layer.TransparentColors) {
    if (KeyMatches(pixel, key)) {
      Alpha = key.Alpha;
      return KeyResult::Matched;
    }
    if (!(Layer.Flags & ImageFlagNoise) || !inside)
      continue;
    const bool left = Sx > 0 && KeyMatches(pixel - 3, key);
    if (left || KeyMatches(pixel + 3, key) || KeyMatches(Rows.constScanLine(Y - 1) + Sx * 3, key) ||
        KeyMatches(Rows.constScanLine(Y + 1) + Sx * 3, key)) {
      Alpha = 0;
      result = KeyResult::NeighbourMatched;
    }
  }
  return result;
}

void SetColor(std::uint8_t* Out, TD3DColor Color) {
  Out[0] = std::uint8_t(Color);
  Out[1] = std::uint8_t(Color >> 8);
  Out[2] = std::uint8_t(Color >> 16);
}

void ColorPixel(const TImageLayerData& Layer, const std::uint8_t* Bgr, int Offset,
                std::uint8_t* Out) {
  switch (Layer.ColorMode) {
    case ColorModePaletteOffset:
      SetColor(Out, PaletteColorAt(Layer.Palette, false, Bgr[2] + Offset));
      break;
    case ColorModePalette: SetColor(Out, PaletteColorAt(Layer.Palette, false, Bgr[2])); break;
    case ColorModeDataValue: {
      const TD3DColor source = RGBAToD3DColor(Bgr[2], Bgr[1], Bgr[0], 255);
      const auto value = PaletteValueOf(Layer.Smoother.ValuePalette, source);
      Out[0] = Out[1] = 0;
      Out[2] = std::uint8_t(std::clamp<std::int64_t>(value, 0, 255));
      break;
    }
    case ColorModeRedData:
      Out[0] = Layer.KeepBlueGreen ? Bgr[0] : 0;
      Out[1] = Layer.KeepBlueGreen ? Bgr[1] : 0;
      Out[2] = Bgr[2];
      break;
    default:
      for (int c = 0; c < 3; ++c)
        Out[c] = std::uint8_t(Bgr[c] + Offset);
  }
}

// Land of the half-degree mask, for a picture laid over the globe starting at its middle column.
// The picture's rows run from the north and its columns east from Greenwich at its middle
// column; the mask's rows run from the south pole and its columns east from Greenwich. Counted
// from the picture's side (row Y, column Width - i - 1 westwards), the cell is therefore the one
// that many places from the far end of the mask.
bool MaskedAsLand(int Width, int X, int Y) {
  int i = Width / 2 + X;
  if (i >= Width)
    i -= Width;
  const long long index = static_cast<long long>(LandMask.size()) - 1 -
                          (static_cast<long long>(Y) * LandMaskColumns + Width - i - 1);
  return index >= 0 && index < static_cast<long long>(LandMask.size()) &&
         LandMask[std::size_t(index)] == LandMaskLand;
}

// An index mirrored back into 0 .. n - 1 at both edges.
int Mirrored(int I, int N) {
  if (I < 1)
    I = -I;
  if (I >= N - 1)
    I = 2 * N - I - 2;
  return std::clamp(I, 0, N - 1);
}

constexpr int KernelRadius = 4;

std::array<double, 2 * KernelRadius + 1> GaussianKernel(double Sigma) {
  std::array<double, 2 * KernelRadius + 1> weights;
  double sum = 0;
  for (int k = -KernelRadius; k <= KernelRadius; ++k) {
    const double w =
        std::exp(-(k * k) / (2 * Sigma * Sigma)) / (std::sqrt(2 * std::numbers::pi) * Sigma);
    weights[std::size_t(k + KernelRadius)] = w;
    sum += w;
  }
  for (double& w : weights)
    w /= sum;
  return weights;
}

// Blurs the red bytes of count pixels spaced stride bytes apart.
void BlurLine(std::uint8_t* First, int Count, int Stride,
              const std::array<double, 2 * KernelRadius + 1>& Weights,
              std::vector<std::uint8_t>& Line) {
  Line.resize(std::size_t(Count));
  for (int i = 0; i < Count; ++i)
    Line[std::size_t(i)] = First[std::ptrdiff_t(i) * Stride];
  for (int i = 0; i < Count; ++i) {
    double sum = 0;
    for (int k = -KernelRadius; k <= KernelRadius; ++k)
      sum += Weights[std::size_t(k + KernelRadius)] * Line[std::size_t(Mirrored(i + k, Count))];
    First[std::ptrdiff_t(i) * Stride] = std::uint8_t(std::clamp(std::nearbyint(sum), 0.0, 255.0));
  }
}

// Fills gaps of the data channel from the left or upper neighbour, then blurs it with a
// Gaussian of the contour's smoothness, down the columns first, then along the rows.
void SmoothDataChannel(TImageLayerData& Layer, double Sigma) {
  const int w = Layer.Width, h = Layer.Height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = LayerPixelAt(Layer, x, y);
      if (p[1] == 0)
        continue;
      if (x > 0 && p[-4 + 2] != 0)
        p[2] = p[-4 + 2];
      else if (y > 0 && LayerPixelAt(Layer, x, y - 1)[2] != 0)
        p[2] = LayerPixelAt(Layer, x, y - 1)[2];
    }
  if (!(Sigma > 0))
    return;
  const auto weights = GaussianKernel(Sigma);
  std::vector<std::uint8_t> line;
  for (int x = 0; x < w; ++x)
    BlurLine(LayerPixelAt(Layer, x, 0) + 2, h, w * 4, weights, line);
  for (int y = 0; y < h; ++y)
    BlurLine(LayerPixelAt(Layer, 0, y) + 2, w, 4, weights, line);
}

}  // namespace

void BitmapToLayerPixels(TImageLayerData& Layer, const QImage& Bitmap, bool SmoothData,
                         const TMapImageContour& Contour) {
  const QImage rows = SourceRows(Bitmap, Layer.Flags);
  Layer.Width = rows.width();
  Layer.Height = rows.height();
  Layer.Pixels.assign(std::size_t(Layer.Width) * std::size_t(Layer.Height) * 4, 0);
  const int offset = (Layer.Flags & ImageFlagInfrared) ? InfraredOffset : 0;
  for (int y = 0; y < Layer.Height; ++y) {
    for (int x = 0; x < Layer.Width; ++x) {
      const int sx = ((Layer.ColumnShift + x) % Layer.Width + Layer.Width) % Layer.Width;
      std::uint8_t* out = LayerPixelAt(Layer, x, y);
      std::uint8_t alpha = 255;
      const KeyResult keyed = ApplyKeys(Layer, rows, sx, y, alpha);
      if (keyed != KeyResult::None) {
        out[3] = alpha;
        continue;
      }
      const std::uint8_t* source = rows.constScanLine(y) + sx * 3;
      ColorPixel(Layer, source, offset, out);
      // Infrared: the (stretched) source brightness decides the alpha, whatever colour the mode
      // gives it, so warm ground fades out and cold cloud tops from a red of 55 on are opaque.
      if (Layer.Flags & ImageFlagInfrared)
        alpha = std::uint8_t(std::min(255.0, std::nearbyint(source[2] / 55.0 * 255)));
      if ((Layer.Flags & ImageFlagLandMask) && y < LandMaskRows && sx <= LandMaskColumns &&
          MaskedAsLand(Layer.Width, x, y))
        alpha = 0;
      out[3] = alpha;
    }
  }
  if (SmoothData && Contour.Smoothing)
    SmoothDataChannel(Layer, Contour.Smoothness);
}

std::uint8_t* LayerPixelAt(TImageLayerData& Layer, std::int32_t X, std::int32_t Y) {
  return Layer.Pixels.data() + (std::size_t(Y) * std::size_t(Layer.Width) + std::size_t(X)) * 4;
}

bool UsesRasterDataShaders(const TImageLayerData& Layer) {
  return Layer.ColorMode == ColorModeDataValue || Layer.ColorMode == ColorModeRedData;
}

void BindRasterDataShaders(const TImageLayerData& Layer, const TFrameContext& Context) {
  if (!Context.VertexProcessor || !UsesRasterDataShaders(Layer))
    return;
  Context.VertexProcessor->SetShader(Context.SmoothingShader, "maxVal",
                                     static_cast<float>(std::nearbyint(Layer.Smoother.MaxValue)),
                                     "", -1);
  Context.VertexProcessor->SetTexture(1, Layer.Smoother.LookupTexture.get(), TTextureFilter::Point,
                                      TTextureFilter::Point);
  if (Layer.Smoother.UseWinterTexture && Context.Art && !Context.Art->Winter.Empty())
    Context.VertexProcessor->SetTexture(2, &Context.Art->Winter, TTextureFilter::Point,
                                        TTextureFilter::Point);
}

void TImageRasterLayer::UpdateFromBitmap() {
  BitmapToLayerPixels(*this, SourceBitmap, UseContours, Contour);
}

TImageAnimatedRasterLayer::TImageAnimatedRasterLayer(TTextureFilter AMinFilter,
                                                     TTextureFilter AMagFilter,
                                                     std::uint32_t ATextureWidth,
                                                     std::uint32_t ATextureHeight)
    : TextureWidth(ATextureWidth),
      TextureHeight(ATextureHeight),
      MinFilter(AMinFilter),
      MagFilter(AMagFilter) {
  RecreateTexture();
}

void TImageAnimatedRasterLayer::RecreateTexture() {
  ReleaseTextureTiles(Texture.get());
  Texture.reset();
  if (!MapDevice())
    return;  // no device, no frames: the loop draws nothing
  Texture = TMapTexture::CreateBuffer(MapDevice(), {}, TextureWidth, TextureHeight,
                                      TMapTexture::Single, D3DFMT_A8R8G8B8, 4);
}

bool TImageAnimatedRasterLayer::DrawsFluidContours() const {
  return UseContours && FluidContours && Contours.size() > 1;
}

double ContourLineWidth(double LineWidth, bool Borders) {
  return std::max(Borders ? LineWidth / 2 : LineWidth, 1.0);
}

void TImageAnimatedRasterLayer::PrepareContours(std::size_t FrameIndex, double LineWidth) {
  if (Contours.size() < FrameIndex + 1)
    Contours.resize(FrameIndex + 1, Contours.front());
  ContourWidth = ContourLineWidth(LineWidth, Contours[FrameIndex].Borders);
  TargetReady = false;
  if (!DrawsFluidContours())
    return;
  if (!TargetTexture) {
    auto target = std::make_unique<gfx::Texture>();
    if (target->CreateRenderTarget(MapDevice()->BackBufferWidth(), MapDevice()->BackBufferHeight()))
      TargetTexture = std::move(target);
    else
      ShowOutOfTextureMemory();
  }
  if (!ContourShader)
    ContourShader = BuildContourShader(ContourWidth, Contours.front().Color, Contours.front().Step);
}

bool TImageAnimatedRasterLayer::LoadFrame(std::size_t FrameIndex, double LineWidth) {
  if (FrameIndex >= Frames.size() || Frames[FrameIndex].isNull() || !Texture)
    return true;
  if (UseContours && !Contours.empty())
    PrepareContours(FrameIndex, LineWidth);
  const bool ownContour = UseContours && FrameIndex < Contours.size();
  BitmapToLayerPixels(*this, Frames[FrameIndex], ownContour,
                      ownContour ? Contours[FrameIndex] : TMapImageContour{});
  const auto width = std::uint32_t(Width), height = std::uint32_t(Height);
  TMapTextureTile tile;
  tile.Extents = MakeMapExtents(0, 0, 1, 1);
  const bool fits = width <= TextureWidth && height <= TextureHeight;
  if (fits && (width != TextureWidth || height != TextureHeight))
    tile.Extents =
        MakeMapExtents(0, 0, double(width) / TextureWidth, double(height) / TextureHeight);
  std::vector<std::uint8_t> texels =
      ResamplePixels(std::move(Pixels), width, height, TextureWidth, TextureHeight, 4, fits);
  Pixels.clear();
  tile.MinFilter = MinFilter;
  tile.MagFilter = MagFilter;
  CreateColorTexture(tile.Texture, reinterpret_cast<const gfx::DeviceColor*>(texels.data()),
                     int(TextureWidth), int(TextureHeight));
  const bool made = tile.Texture != nullptr;
  // The tile stays, textureless, so that every later frame keeps its tile index.
  Texture->Tiles.push_back(std::move(tile));
  return made;
}

const TColorPalette* TMapLayer::LegendPalette() const {
  const TImageLayerData* data = ImageData();
  return data ? &data->Palette : nullptr;
}

void CreateLayerTexture(TImageRasterLayer& Layer, TTextureFilter MinFilter,
                        TTextureFilter MagFilter, std::uint8_t Mode) {
  ReleaseTextureTiles(Layer.Texture.get());
  Layer.Texture =
      TMapTexture::CreateBuffer(MapDevice(), std::move(Layer.Pixels), std::uint32_t(Layer.Width),
                                std::uint32_t(Layer.Height), Mode, D3DFMT_A8R8G8B8, 4);
  Layer.Pixels.clear();
  Layer.Texture->SetFilter(MagFilter, MinFilter);
  std::int64_t width = 0, height = 0;
  Layer.Texture->Upload(width, height);
}

}  // namespace sq
