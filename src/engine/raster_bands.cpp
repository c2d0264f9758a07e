#include "engine/raster_bands.h"

#include <algorithm>
#include <cmath>

namespace sq {

namespace {

// Rows of pixels per band: bands follow the image's patches closely while a tile still takes
// only some dozens of draws.
constexpr int kBandRows = 32;
// A linear sample at texel coordinate t reads the texels around t - 0.5 and t + 0.5; the margins
// are wider, so that rounding in the graphics pipeline can never reach past them.
constexpr double kTexelMargin = 2;
constexpr double kPixelMargin = 1;

int ClampedFloor(double Value, int Low, int High) {
  return static_cast<int>(
      std::clamp(std::floor(Value), static_cast<double>(Low), static_cast<double>(High)));
}

int ClampedCeil(double Value, int Low, int High) {
  return static_cast<int>(
      std::clamp(std::ceil(Value), static_cast<double>(Low), static_cast<double>(High)));
}

bool Finite(const TTexelsOnScreen& Texels) {
  return std::isfinite(Texels.OriginX) && std::isfinite(Texels.ScaleX) &&
         std::isfinite(Texels.OriginY) && std::isfinite(Texels.ScaleY) && Texels.ScaleX != 0 &&
         Texels.ScaleY != 0;
}

// The columns of pixels whose samples can reach texel columns First to End (excluded).
gfx::PixelRect ColumnsOf(double First, double End, const TTexelsOnScreen& Texels,
                         int ViewportWidth) {
  double a = Texels.OriginX + Texels.ScaleX * (First - kTexelMargin);
  double b = Texels.OriginX + Texels.ScaleX * (End + kTexelMargin);
  if (a > b)
    std::swap(a, b);
  return {ClampedFloor(a - kPixelMargin, 0, ViewportWidth), 0,
          ClampedCeil(b + kPixelMargin + 1, 0, ViewportWidth), 0};
}

// The rectangles of one band: a run of shown block columns each, left to right, runs that meet
// on the screen joined.
std::vector<gfx::PixelRect> BandRects(const std::vector<bool>& ShownColumns,
                                      const TTexelsOnScreen& Texels, int ViewportWidth, int Top,
                                      int Bottom) {
  std::vector<gfx::PixelRect> runs;
  const int columns = static_cast<int>(ShownColumns.size());
  for (int c = 0; c < columns;) {
    if (!ShownColumns[static_cast<std::size_t>(c)]) {
      ++c;
      continue;
    }
    int end = c;
    while (end < columns && ShownColumns[static_cast<std::size_t>(end)])
      ++end;
    gfx::PixelRect run =
        ColumnsOf(static_cast<double>(c) * TTexelBlocks::kSize,
                  static_cast<double>(end) * TTexelBlocks::kSize, Texels, ViewportWidth);
    run.top = Top;
    run.bottom = Bottom;
    if (run.left < run.right)
      runs.push_back(run);
    c = end;
  }
  std::sort(runs.begin(), runs.end(),
            [](const gfx::PixelRect& A, const gfx::PixelRect& B) { return A.left < B.left; });
  std::vector<gfx::PixelRect> joined;
  for (const gfx::PixelRect& run : runs) {
    if (!joined.empty() && run.left <= joined.back().right)
      joined.back().right = std::max(joined.back().right, run.right);
    else
      joined.push_back(run);
  }
  return joined;
}

bool SameColumns(const std::vector<gfx::PixelRect>& A, const gfx::PixelRect* B) {
  for (std::size_t i = 0; i < A.size(); ++i)
    if (A[i].left != B[i].left || A[i].right != B[i].right)
      return false;
  return true;
}

}  // namespace

std::vector<gfx::PixelRect> ShownRasterBands(const TTexelBlocks& Blocks,
                                             const TTexelsOnScreen& Texels, int ViewportWidth,
                                             int ViewportHeight) {
  std::vector<gfx::PixelRect> bands;
  if (!Blocks.Known() || !Finite(Texels))
    return bands;
  const double rows = static_cast<double>(Blocks.Rows) * TTexelBlocks::kSize;
  const double y0 = Texels.OriginY, y1 = Texels.OriginY + Texels.ScaleY * rows;
  const int top = ClampedFloor(std::min(y0, y1) - kPixelMargin, 0, ViewportHeight);
  const int bottom = ClampedCeil(std::max(y0, y1) + kPixelMargin + 1, 0, ViewportHeight);
  std::size_t previous = 0, previousCount = 0;  // the last band's rectangles in bands
  std::vector<bool> shownColumns(static_cast<std::size_t>(Blocks.Columns));
  for (int band = top; band < bottom; band += kBandRows) {
    const int end = std::min(band + kBandRows, bottom);
    // The block rows that the band's pixel centres (rows band to end - 1) can sample.
    double ta = (band - kPixelMargin - Texels.OriginY) / Texels.ScaleY;
    double tb = (end - 1 + kPixelMargin - Texels.OriginY) / Texels.ScaleY;
    if (ta > tb)
      std::swap(ta, tb);
    const int first = ClampedFloor((ta - kTexelMargin) / TTexelBlocks::kSize, 0, Blocks.Rows);
    const int last = ClampedFloor((tb + kTexelMargin) / TTexelBlocks::kSize, -1, Blocks.Rows - 1);
    std::fill(shownColumns.begin(), shownColumns.end(), false);
    for (int row = first; row <= last; ++row)
      for (int column = 0; column < Blocks.Columns; ++column)
        if (Blocks.At(column, row))
          shownColumns[static_cast<std::size_t>(column)] = true;
    const auto rects = BandRects(shownColumns, Texels, ViewportWidth, band, end);
    // A band whose columns are those of the band above only lengthens its rectangles.
    if (!rects.empty() && rects.size() == previousCount && bands.back().bottom == band &&
        SameColumns(rects, &bands[previous])) {
      for (std::size_t i = previous; i < bands.size(); ++i)
        bands[i].bottom = end;
      continue;
    }
    previous = bands.size();
    previousCount = rects.size();
    bands.insert(bands.end(), rects.begin(), rects.end());
  }
  return bands;
}

}  // namespace sq
