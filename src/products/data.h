#pragma once
// Grid rasterising: decoded grids become data images, 24-bit bitmaps (bytes blue, green, red)
// whose red channel holds the value as a data level 0..255 and whose green byte 1 marks a
// point without a value. The raster layers colour them through their palettes.

#include <cstdint>
#include <string>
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
// latitude/longitude rectangle of its layer; row t describes image row Rows - 1 - t. The NDFD,
// NAM and RAP builds fill it before they rasterise.
extern std::vector<std::vector<TModelGridCell>> ModelGridIndex;

// The data image of frame FrameIndex of a binary grid file (32-bit little-endian floats,
// Columns per row, Rows rows per frame). NoData 0 means no value counts as missing. Grid is
// sized to Rows x Columns and takes the values when KeepValues is set. Throws
// EInOutError when the file holds fewer frames than asked for, std::invalid_argument
// for a size beyond any grid product. A missing file gives an image of level 0 everywhere.
QImage RasterizeGrid(int Columns, int Rows, const std::string& FileName, TFltFile& Grid,
                     int NoData, int FrameIndex, bool UseIndexTable, bool FlipRows, bool Scale,
                     double InMinimum, double InMaximum, double OutMaximum, bool KeepValues);

// The data image of the decoder's CSV output (a header line, then one line per point whose
// last ValueWidth characters hold the value), columns turned half a revolution so that a grid
// starting at 0° longitude starts at -180°. A missing file gives an all-zero image.
QImage RasterizeCsvGrid(int Columns, int Rows, const std::string& FileName, int ValueWidth,
                        bool FlipRows, bool Mirror, double Scale, int NoData);

}  // namespace sq
