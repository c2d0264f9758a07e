#pragma once
// Grid rasterising: decoded grids become data images, 24-bit bitmaps (bytes blue, green, red)
// whose red channel holds the value as a data level 0..255 and whose green byte 1 marks a
// point without a value. The raster layers colour them through their palettes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "foundations/globals.h"

namespace sq {

// The source cell of one data-image pixel in a projected model grid.
struct TModelGridCell {
  std::int32_t Column = 0;
  std::int32_t Row = 0;
};

// Rows of source cells, one per data-image pixel, that remap a projected model grid into the
// latitude/longitude rectangle of its layer; row t describes image row Rows - 1 - t.
using TModelGridTable = std::vector<std::vector<TModelGridCell>>;

struct TDataState {
  // The table the NDFD, NAM and RAP builds fill before they rasterise.
  TModelGridTable ModelGridIndex;
};
extern TDataState DataState;
// Back to the state of a fresh start.
void ResetDataState();

// The table held in Bytes: Nx x Ny pairs of little-endian 32-bit column and row, row after row.
// Nothing when Bytes is not exactly that size or the grid is empty.
std::optional<TModelGridTable> ModelGridIndexCells(std::string_view Bytes, int Nx, int Ny);

// One point of a data image: its level 0..255, or no value.
struct TDataPoint {
  std::uint8_t Level = 0;
  bool NoData = false;
};

// A data image as plain points, row after row from the top; every point starts at level 0.
struct TDataRaster {
  // Raises std::invalid_argument for a size beyond any grid product.
  TDataRaster(int ColumnCount, int RowCount);
  TDataPoint& At(int Row, int Column) {
    return Points[std::size_t(Row) * std::size_t(Columns) + std::size_t(Column)];
  }
  const TDataPoint& At(int Row, int Column) const {
    return Points[std::size_t(Row) * std::size_t(Columns) + std::size_t(Column)];
  }

  int Columns = 0, Rows = 0;
  std::vector<TDataPoint> Points;
};

// How the values of a binary grid become data levels.
struct TGridLevels {
  int NoData = 0;              // the value that marks a point without one; 0: none does
  bool UseIndexTable = false;  // each pixel takes its source cell from the index table
  bool FlipRows = false;       // the image's top row is the grid's last
  bool Scale = false;          // InMinimum..InMaximum onto 0..OutMaximum, else the low byte
  double InMinimum = 0, InMaximum = 0, OutMaximum = 255;
  bool KeepValues = false;  // every point scaled, none marked, and the values kept
};

struct TGridFrameRaster {
  TDataRaster Raster;
  TFltFile Values;  // Rows x Columns with KeepValues, else empty
};

// The data raster of one frame of a binary grid: Columns x Rows little-endian 32-bit floats, row
// after row. With UseIndexTable a pixel the table does not reach, or whose source cell lies in
// the grid's first row or column, has no value. Nothing when FrameBytes is not one whole frame;
// std::invalid_argument for a size beyond any grid product.
std::optional<TGridFrameRaster> RasterizeGridFrame(std::string_view FrameBytes, int Columns,
                                                   int Rows, const TGridLevels& Levels,
                                                   const TModelGridTable& IndexTable);

// The data image of frame FrameIndex of a binary grid file (32-bit little-endian floats,
// Columns per row, Rows rows per frame). NoData 0 means no value counts as missing. Grid is
// sized to Rows x Columns and takes the values when KeepValues is set. Throws
// EInOutError when the file holds fewer frames than asked for, std::invalid_argument
// for a size beyond any grid product. A missing file gives an image of level 0 everywhere.
QImage RasterizeGrid(int Columns, int Rows, const std::string& FileName, TFltFile& Grid, int NoData,
                     int FrameIndex, bool UseIndexTable, bool FlipRows, bool Scale,
                     double InMinimum, double InMaximum, double OutMaximum, bool KeepValues);

// The data image of the decoder's CSV output (a header line, then one line per point whose
// last ValueWidth characters hold the value), columns turned half a revolution so that a grid
// starting at 0° longitude starts at -180°. A missing file gives an all-zero image.
QImage RasterizeCsvGrid(int Columns, int Rows, const std::string& FileName, int ValueWidth,
                        bool FlipRows, bool Mirror, double Scale, int NoData);

// The data raster of the decoder's CSV text, as RasterizeCsvGrid places it: value NoData counts
// as 0, each value is multiplied by Scale and its nearest integer's low byte is the level. A line
// without a number leaves its point at level 0, and so do the points after the text's end.
// std::invalid_argument for a size beyond any grid product.
TDataRaster RasterizeCsvText(std::string_view Text, int Columns, int Rows, int ValueWidth,
                             bool FlipRows, bool Mirror, double Scale, int NoData);

// Image files of products (GeoTIFF and PNG) into 24-bit images (bytes blue, green, red) that a
// raster layer converts. Downloaded images are bounded: no side above MaxImageSide, no more
// than MaxImagePixels pixels, no file above MaxImageFileBytes.
constexpr std::uint32_t MaxImageSide = 16384;
constexpr std::uint64_t MaxImagePixels = std::uint64_t(64) << 20;
constexpr std::int64_t MaxImageFileBytes = std::int64_t(512) << 20;
bool ImageSizeAllowed(std::uint64_t Width, std::uint64_t Height);

// The first image of a GIF file as a 24-bit image of the file's screen size, its transparent
// colour (and anything outside the image) black. Raises EInOutError when the file is missing,
// no GIF, truncated or beyond the size limit.
QImage LoadGifImage(const std::string& FileName);

// Exchanges bytes 0 and 2 of each of Width x Height 32-bit pixels.
void SwapRedBlue(std::uint32_t Width, std::uint32_t Height, std::uint8_t* Pixels);

// The TIFF read through libtiff as RGBA, upright, alpha dropped; a null image when libtiff
// cannot open the file. Raises std::runtime_error "Unable to create TBitmap buffer" when the
// image is beyond the size limit.
QImage LoadTiffWithLibTiff(const std::string& FileName);

// libtiff's image, or when libtiff cannot open the file the program's own reader's. Raises
// EInOutError "Picture reading failed!" when the own reader could not read every row.
QImage LoadTiffImage(const std::string& FileName);

// Writes the TIFF as a BMP file, replacing BitmapFile. With UseLibTiff a file libtiff cannot
// open leaves BitmapFile deleted.
void TiffToBitmapFile(const std::string& TiffFile, const std::string& BitmapFile, bool UseLibTiff);

// Draws the PNG into Bitmap, at its own size, or with Stretch stretched to Width x Height;
// black pixels of the PNG leave Bitmap's pixels as they were, others blend by their alpha.
// Raises EInOutError when the file is missing or no readable PNG.
void LoadPngImage(const std::string& FileName, QImage& Bitmap, bool Stretch, int Width, int Height);

}  // namespace sq
