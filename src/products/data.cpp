/*
 * Turns decoded grids and downloaded picture files into QImages for the raster layers. Grid bytes
 * or CSV text first become a TDataRaster of levels, which DataImage then packs into 24-bit pixels;
 * the functions that take a file name wrap this path and give a blank image when the file is
 * missing. Grid sizes pass CheckSize before memory is taken, while the libtiff and GIF loaders use
 * ImageSizeAllowed. The shared state is DataState.ModelGridIndex, which has to be filled before
 * RasterizeGrid is called with UseIndexTable.
 */
#include "products/data.h"

#include <gif_lib.h>
#include <tiffio.h>

#include <QBuffer>

#include "foundations/output_file.h"
#include "foundations/record_files.h"
#include "foundations/text_fields.h"
#include "products/png_unit.h"
#include "products/tiffbmp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace sq {

TDataState DataState;

void ResetDataState() { DataState = {}; }

namespace {

// The renderer's top data level.
constexpr int kDataLevelMax = 255;
// 64 million pixels (an 8192 x 8192 image) is far beyond every grid product.
constexpr long long kMaxPixels = 1LL << 26;
// A CSV line of the decoder is well under this; it bounds how much of a file is read.
constexpr std::size_t kMaxCsvLineBytes = 512;

// Zero is a legal size. One factor is widened before the multiplication, because the product of
// two ints could overflow and slip under the limit: 8192 x 8192 just passes, 8193 x 8192 throws.
void CheckSize(int Columns, int Rows) {
  if (Columns < 0 || Rows < 0 || (long long)Columns * Rows > kMaxPixels) {
    throw std::invalid_argument("grid size " + std::to_string(Columns) + " x " +
                                std::to_string(Rows) + " is out of range");
  }
}

QImage BlankDataImage(int Columns, int Rows) {
  QImage image(Columns, Rows, QImage::Format_BGR888);
  // A new QImage holds uninitialised memory, so without this the pixels would be random levels.
  image.fill(0);
  return image;
}

// The level of a value scaled from InMinimum..InMaximum onto 0..OutMaximum, cut at the top
// level. A constant field (InMinimum = InMaximum) or a NaN gives level 0.
int ScaledLevel(double Value, double InMinimum, double InMaximum, double OutMaximum) {
  // With 0..20 onto 0..255, a value of 5 gives ratio 0.25, then 63.75, then level 64. An empty
  // range divides by zero; the infinity or NaN that results ends in the level 0 return below. A
  // range given high to low also works, since both differences change sign.
  const double ratio = (Value - InMinimum) / (InMaximum - InMinimum);
  const double level = OutMaximum * (ratio > 0 ? ratio : 0);
  if (!std::isfinite(level) || level <= 0) {
    return 0;
  }
  return int(std::min(std::nearbyint(level), double(kDataLevelMax)));
}

// The low byte of the nearest integer, as a byte-sized level: values wrap round past 255.
int LowByteLevel(double Value) {
  if (!std::isfinite(Value)) {
    return 0;
  }
  // 300 becomes 44. fmod keeps the sign of its first operand, so -3 stays -3 and needs the 256
  // added below to become 253.
  const double wrapped = std::fmod(std::nearbyint(Value), 256.0);
  return int(wrapped < 0 ? wrapped + 256 : wrapped);
}

// The bytes of frame FrameIndex of a grid file of Columns x Rows 32-bit values per frame.
std::string ReadFrameBytes(const std::string& FileName, int Columns, int Rows, int FrameIndex) {
  const std::uint64_t frameBytes = std::uint64_t(Columns) * std::uint64_t(Rows) * 4;
  std::string bytes(frameBytes, '\0');
  std::ifstream file(FileName, std::ios::binary);
  // Frames follow each other without a header: for 10 x 5 values a frame is 200 bytes and frame 2
  // starts at byte 400. A negative index reads frame 0.
  file.seekg(std::streamoff(frameBytes * std::uint64_t(std::max(FrameIndex, 0))));
  file.read(bytes.data(), std::streamsize(frameBytes));
  if (!file || std::uint64_t(file.gcount()) != frameBytes) {
    throw EInOutError("grid file " + FileName + " ends before frame " + std::to_string(FrameIndex) +
                      " is complete");
  }
  return bytes;
}

// The bitmap of a data raster: level in the red byte, green 1 where there is no value.
QImage DataImage(const TDataRaster& Raster) {
  QImage image = BlankDataImage(Raster.Columns, Raster.Rows);
  for (int r = 0; r < Raster.Rows; ++r) {
    // Rows are addressed through scanLine because QImage pads them to a multiple of four bytes; 3
    // columns take 9 bytes of data but 12 of storage.
    uchar* line = image.scanLine(r);
    for (int c = 0; c < Raster.Columns; ++c) {
      const TDataPoint point = Raster.At(r, c);
      line[3 * c + 1] = point.NoData ? 1 : 0;
      line[3 * c + 2] = point.Level;
    }
  }
  return image;
}

// The table's source cell for image pixel (Row, Column); a pixel the table does not reach, or
// a cell beyond the grid, falls on (0, 0), which counts as outside the source grid.
TModelGridCell IndexedCell(const TModelGridTable& Table, int Row, int Column, int Columns,
                           int Rows) {
  // The table runs bottom to top: with 100 rows, image row 0 reads table row 99.
  const std::size_t tableRow = std::size_t(Rows - 1 - Row);
  TModelGridCell cell;
  if (tableRow < Table.size() && std::size_t(Column) < Table[tableRow].size()) {
    cell = Table[tableRow][std::size_t(Column)];
  }
  // Brings a position into 0..Count - 1, so the caller can index the grid with it. With Count 100,
  // 100 and above become 0, -3 becomes 3 and -200 becomes 0. The 64-bit type lets the lowest
  // 32-bit number be negated without overflow.
  auto inside = [](std::int64_t Position, int Count) {
    const std::int64_t kept = Position > Count - 1 ? 0 : Position;
    const std::int64_t absolute = kept < 0 ? -kept : kept;
    return std::int32_t(absolute > Count - 1 ? 0 : absolute);
  };
  return {inside(cell.Column, Columns), inside(cell.Row, Rows)};
}

// Reads the number in the last ValueWidth characters, or in the whole line when ValueWidth is 0 or
// the line is shorter. With width 6 the tail "  12.5" gives 12.5. The caller should use Value only
// after a true result.
bool ParseTailValue(std::string_view Line, int ValueWidth, double& Value) {
  if (ValueWidth > 0 && Line.size() > std::size_t(ValueWidth)) {
    Line.remove_prefix(Line.size() - std::size_t(ValueWidth));
  }
  const auto first = Line.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return false;
  }
  Line = Line.substr(first, Line.find_last_not_of(" \t") - first + 1);
  // from_chars accepts neither leading blanks nor a plus sign, so both are taken off first.
  if (!Line.empty() && Line.front() == '+') {
    Line.remove_prefix(1);
  }
  const auto result = std::from_chars(Line.data(), Line.data() + Line.size(), Value);
  // The number must fill the trimmed text, so "12.5x" is refused and not read as 12.5.
  return result.ec == std::errc() && result.ptr == Line.data() + Line.size();
}

}  // namespace

std::optional<TModelGridTable> ModelGridIndexCells(std::string_view Bytes, int Nx, int Ny) {
  constexpr std::size_t CellBytes = 8;
  const std::uint64_t fitting =
      std::uint64_t(std::max(Nx, 0)) * std::uint64_t(std::max(Ny, 0)) * CellBytes;
  // The exact size match keeps the reads below within Bytes: a 3 x 2 table needs 48 bytes.
  if (fitting == 0 || Bytes.size() != fitting)
    return std::nullopt;
  const TRecordReader cells(Bytes);
  TModelGridTable table(static_cast<std::size_t>(Ny),
                        std::vector<TModelGridCell>(static_cast<std::size_t>(Nx)));
  std::size_t at = 0;
  for (auto& row : table)
    for (TModelGridCell& cell : row) {
      // Column comes first in the file, then row, four bytes each, matching the field order of
      // TModelGridCell.
      cell = {cells.I32(at), cells.I32(at + 4)};
      at += CellBytes;
    }
  return table;
}

TDataRaster::TDataRaster(int ColumnCount, int RowCount) : Columns(ColumnCount), Rows(RowCount) {
  // Has to come before the resize, where a negative count would turn into a huge unsigned one.
  CheckSize(Columns, Rows);
  Points.resize(std::size_t(Columns) * std::size_t(Rows));
}

std::optional<TGridFrameRaster> RasterizeGridFrame(std::string_view FrameBytes, int Columns,
                                                   int Rows, const TGridLevels& Levels,
                                                   const TModelGridTable& IndexTable) {
  TGridFrameRaster frame{TDataRaster(Columns, Rows), {}};
  // Ensures that the F32 reads in the loop stay inside FrameBytes, given that the source cells lie
  // inside the grid.
  if (FrameBytes.size() != frame.Raster.Points.size() * 4) {
    return std::nullopt;
  }
  const TRecordReader values(FrameBytes);
  if (Levels.KeepValues) {
    frame.Values.assign(std::size_t(Rows), std::vector<float>(std::size_t(Columns)));
  }
  for (int r = 0; r < Rows; ++r) {
    for (int c = 0; c < Columns; ++c) {
      // FlipRows applies to this direct mapping; the index table replaces the cell entirely, so
      // FlipRows has no effect with it.
      TModelGridCell cell{c, Levels.FlipRows ? Rows - 1 - r : r};
      if (Levels.UseIndexTable) {
        cell = IndexedCell(IndexTable, r, c, Columns, Rows);
      }
      const float value =
          values.F32((std::size_t(cell.Row) * std::size_t(Columns) + std::size_t(cell.Column)) * 4);
      TDataPoint& point = frame.Raster.At(r, c);
      // Tested first, so that with KeepValues neither the index table's border rule nor NoData
      // marks a point, and the values are stored unchanged.
      if (Levels.KeepValues) {
        frame.Values[std::size_t(r)][std::size_t(c)] = value;
        point.Level =
            std::uint8_t(ScaledLevel(value, Levels.InMinimum, Levels.InMaximum, Levels.OutMaximum));
      } else if ((Levels.UseIndexTable && (cell.Row < 1 || cell.Column < 1)) ||
                 (Levels.NoData != 0 && value == float(Levels.NoData))) {
        // Level stays 0 here, so a point without a value differs from a real level 0 by this flag
        // alone. NoData is compared as a float, giving it the same rounding as the grid's stored
        // values.
        point.NoData = true;
      } else if (Levels.Scale) {
        point.Level =
            std::uint8_t(ScaledLevel(value, Levels.InMinimum, Levels.InMaximum, Levels.OutMaximum));
      } else {
        // Negative values are raised to 0 before the low byte is taken; otherwise -1 would wrap to
        // 255.
        point.Level = std::uint8_t(LowByteLevel(std::max(double(value), 0.0)));
      }
    }
  }
  return frame;
}

QImage RasterizeGrid(int Columns, int Rows, const std::string& FileName, TFltFile& Grid, int NoData,
                     int FrameIndex, bool UseIndexTable, bool FlipRows, bool Scale,
                     double InMinimum, double InMaximum, double OutMaximum, bool KeepValues) {
  CheckSize(Columns, Rows);
  // Done before the file test, so the caller gets a grid of the right shape even when the file is
  // missing. Values already in Grid survive the resize and are replaced only with KeepValues.
  Grid.resize(std::size_t(Rows));
  for (auto& row : Grid) {
    row.resize(std::size_t(Columns));
  }
  std::error_code error;
  if (!std::filesystem::exists(FileName, error)) {
    return BlankDataImage(Columns, Rows);
  }
  // The initialiser is positional and must follow the field order of TGridLevels.
  const TGridLevels levels{NoData,    UseIndexTable, FlipRows,   Scale,
                           InMinimum, InMaximum,     OutMaximum, KeepValues};
  // ReadFrameBytes returns exactly one frame or throws, so the optional holds a raster and is used
  // below without a test.
  std::optional<TGridFrameRaster> frame =
      RasterizeGridFrame(ReadFrameBytes(FileName, Columns, Rows, FrameIndex), Columns, Rows, levels,
                         DataState.ModelGridIndex);
  if (KeepValues) {
    Grid = std::move(frame->Values);
  }
  return DataImage(frame->Raster);
}

TDataRaster RasterizeCsvText(std::string_view Text, int Columns, int Rows, int ValueWidth,
                             bool FlipRows, bool Mirror, double Scale, int NoData) {
  TDataRaster raster(Columns, Rows);
  const std::vector<std::string> lines = TextLines(Text);
  std::size_t next = 1;  // after the header
  for (int r = 0; r < Rows; ++r) {
    const int row = FlipRows ? Rows - 1 - r : r;
    for (int c = 0; c < Columns; ++c) {
      if (next >= lines.size()) {
        return raster;
      }
      double value = 0;
      // The line is consumed whether or not it holds a number, which keeps later values on their
      // own points.
      if (!ParseTailValue(lines[next++], ValueWidth, value)) {
        continue;  // an empty line, or no number, leaves the point at level 0
      }
      // The marker is compared before scaling, so NoData is given in the units of the file.
      if (value == NoData) {
        value = 0;
      }
      // With 360 columns, source column 0 lands on 180 and source column 180 on 0.
      const int shifted = (c + Columns / 2) % Columns;
      // Mirroring keeps column 0 in place and swaps the rest: of 360 columns, 1 goes to 359 and
      // 180 stays. The outer remainder turns 360 back into 0.
      const int target = Mirror ? (Columns - shifted) % Columns : shifted;
      raster.At(row, target).Level = std::uint8_t(LowByteLevel(value * Scale));
    }
  }
  return raster;
}

QImage RasterizeCsvGrid(int Columns, int Rows, const std::string& FileName, int ValueWidth,
                        bool FlipRows, bool Mirror, double Scale, int NoData) {
  CheckSize(Columns, Rows);
  std::ifstream file(FileName, std::ios::binary);
  if (!file) {
    return BlankDataImage(Columns, Rows);
  }
  std::error_code error;
  const std::uintmax_t fileBytes = std::filesystem::file_size(FileName, error);
  // Caps the read at one maximum-length line per point plus the header: a 2 x 2 grid reads at most
  // 5 * 512 = 2560 bytes, however large the file is. A failed size query reads nothing and gives
  // an image of level 0.
  std::string text(std::min<std::uintmax_t>(
                       error ? 0 : fileBytes,
                       (std::uintmax_t(Columns) * std::uintmax_t(Rows) + 1) * kMaxCsvLineBytes),
                   '\0');
  file.read(text.data(), std::streamsize(text.size()));
  // Drops the zero bytes left over if fewer bytes arrived than the size promised.
  text.resize(std::size_t(file.gcount()));
  return DataImage(
      RasterizeCsvText(text, Columns, Rows, ValueWidth, FlipRows, Mirror, Scale, NoData));
}

bool ImageSizeAllowed(std::uint64_t Width, std::uint64_t Height) {
  // The sides are tested first, so the product cannot overflow. A picture of 16384 x 4096 just
  // passes, while 16384 x 16384 meets the side limit but has too many pixels. Zero passes, so
  // callers that need a real picture test for it themselves.
  return Width <= MaxImageSide && Height <= MaxImageSide && Width * Height <= MaxImagePixels;
}

void SwapRedBlue(std::uint32_t Width, std::uint32_t Height, std::uint8_t* Pixels) {
  const std::size_t count = std::size_t(Width) * Height;
  for (std::size_t i = 0; i < count; ++i)
    std::swap(Pixels[i * 4], Pixels[i * 4 + 2]);
}

QImage LoadTiffWithLibTiff(const std::string& FileName) {
  TIFF* tif = TIFFOpen(FileName.c_str(), "r");
  // The null image tells LoadTiffImage to try the other reader. An image refused for its size
  // throws instead, so it does not reach that reader.
  if (!tif)
    return {};
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  QImage bitmap;
  if (width > 0 && height > 0 && ImageSizeAllowed(width, height))
    bitmap = QImage(int(width), int(height), QImage::Format_RGB32);
  // Covers a zero side, a size over the limit and a failed allocation. The handle has no owner
  // object, so it is closed before the throw.
  if (bitmap.isNull()) {
    TIFFClose(tif);
    throw std::runtime_error("Unable to create TBitmap buffer");
  }
  // RGBA words (red in the low byte) straight into the image's rows, top row first; a read
  // error keeps whatever libtiff produced.
  bitmap.fill(Qt::black);
  TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<std::uint32_t*>(bitmap.bits()),
                            ORIENTATION_TOPLEFT, 0);
  TIFFClose(tif);
  // libtiff stores red first, while Format_RGB32 has blue first in memory on a little-endian
  // machine. The pixels can be treated as one block because 32-bit rows have no padding.
  SwapRedBlue(width, height, bitmap.bits());
  return bitmap.convertToFormat(QImage::Format_BGR888);
}

namespace {

QImage LoadWithOwnTiffReader(const std::string& FileName) {
  TTIFFBitMap tiff;
  if (!tiff.LoadFromFile(FileName))
    throw EInOutError("Picture reading failed!");
  return tiff.Image;
}

}  // namespace

QImage LoadTiffImage(const std::string& FileName) {
  QImage bitmap = LoadTiffWithLibTiff(FileName);
  return bitmap.isNull() ? LoadWithOwnTiffReader(FileName) : bitmap;
}

void TiffToBitmapFile(const std::string& TiffFile, const std::string& BitmapFile, bool UseLibTiff) {
  std::error_code ignored;
  // Removed before decoding, so when no image can be read, or the libtiff loader throws, no older
  // bitmap is left to be mistaken for the new one.
  std::filesystem::remove(BitmapFile, ignored);
  QImage bitmap;
  if (UseLibTiff) {
    bitmap = LoadTiffWithLibTiff(TiffFile);
  } else {
    TTIFFBitMap tiff;
    tiff.LoadFromFile(TiffFile);
    bitmap = tiff.Image;
  }
  if (bitmap.isNull())
    return;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoded in memory first, so BitmapFile is not touched until the complete BMP exists.
  bitmap.save(&buffer, "BMP");
  ReplaceFile(BitmapFile, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

void LoadPngImage(const std::string& FileName, QImage& Bitmap, bool Stretch, int Width,
                  int Height) {
  QImage image = ReadPngRgba(FileName);
  if (Stretch)
    image = image.scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  // An image that already fits is drawn over, which lets several PNGs be layered; any other is
  // replaced by a black one, losing its contents.
  if (Bitmap.size() != image.size() || Bitmap.format() != QImage::Format_BGR888) {
    Bitmap = QImage(image.size(), QImage::Format_BGR888);
    Bitmap.fill(Qt::black);
  }
  for (int y = 0; y < image.height(); ++y) {
    const std::uint8_t* in = image.constScanLine(y);
    std::uint8_t* out = Bitmap.scanLine(y);
    for (int x = 0; x < image.width(); ++x, in += 4, out += 3) {
      if ((in[0] | in[1] | in[2]) == 0)
        continue;  // black is the image's transparent colour
      const int a = in[3];
      // The source is red first and the target blue first, hence 2 - c. With alpha 128, 200 over
      // 100 gives (25600 + 12700) / 255 = 150.
      for (int c = 0; c < 3; ++c)
        out[c] = std::uint8_t((a * in[2 - c] + (255 - a) * out[c]) / 255);
    }
  }
}

namespace {

// Lets unique_ptr close the file on every way out of LoadGifImage, including its throws.
struct GifCloser {
  void operator()(GifFileType* Gif) const { DGifCloseFile(Gif, nullptr); }
};

// The rows of the first image descriptor, interlaced or not; false on a read error.
bool ReadGifRows(GifFileType* gif, std::vector<GifPixelType>& Pixels) {
  const GifImageDesc& desc = gif->Image;
  Pixels.assign(std::size_t(desc.Width) * std::size_t(desc.Height), 0);
  auto readRow = [&](int Row) {
    return DGifGetLine(gif, Pixels.data() + std::size_t(Row) * std::size_t(desc.Width),
                       desc.Width) == GIF_OK;
  };
  if (!desc.Interlace) {
    for (int row = 0; row < desc.Height; ++row)
      if (!readRow(row))
        return false;
    return true;
  }
  // Interlaced rows arrive in four passes and are stored at their final place. For height 10 the
  // order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
  static constexpr int Starts[] = {0, 4, 2, 1}, Steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int row = Starts[pass]; row < desc.Height; row += Steps[pass])
      if (!readRow(row))
        return false;
  return true;
}

}  // namespace

QImage LoadGifImage(const std::string& FileName) {
  int error = 0;
  const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(FileName.c_str(), &error));
  const auto fail = [&FileName]() { return EInOutError("Unable to read GIF image " + FileName); };
  if (!gif || !ImageSizeAllowed(std::uint64_t(gif->SWidth), std::uint64_t(gif->SHeight)))
    throw fail();
  int transparent = NO_TRANSPARENT_COLOR;
  // Walks the records in file order up to the first image and returns from there, so later frames
  // are not read. Reaching the terminator first means there is no picture and counts as a failure.
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK || type == TERMINATE_RECORD_TYPE)
      throw fail();
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* extension = nullptr;
      if (DGifGetExtension(gif.get(), &code, &extension) != GIF_OK)
        throw fail();
      if (code == GRAPHICS_EXT_FUNC_CODE && extension) {
        GraphicsControlBlock control;
        // The first byte of an extension block is its length, so the payload starts one byte on.
        // The index is kept for the image record that follows.
        if (DGifExtensionToGCB(extension[0], extension + 1, &control) == GIF_OK)
          transparent = control.TransparentColor;
      }
      // The remaining sub-blocks must be read to the end, or the next record type would be taken
      // from the middle of this extension.
      while (extension)
        if (DGifGetExtensionNext(gif.get(), &extension) != GIF_OK)
          throw fail();
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE)
      continue;
    if (DGifGetImageDesc(gif.get()) != GIF_OK)
      throw fail();
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0 ||
        !ImageSizeAllowed(std::uint64_t(desc.Width), std::uint64_t(desc.Height)))
      throw fail();
    std::vector<GifPixelType> pixels;
    if (!ReadGifRows(gif.get(), pixels))
      throw fail();
    // An image's own colour table takes precedence over the file's shared one. With neither, all
    // pixels stay black.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    QImage image(gif->SWidth, gif->SHeight, QImage::Format_BGR888);
    image.fill(Qt::black);
    for (int y = 0; y < desc.Height; ++y) {
      const int row = desc.Top + y;
      if (row < 0 || row >= image.height())
        continue;
      std::uint8_t* out = image.scanLine(row);
      for (int x = 0; x < desc.Width; ++x) {
        const int column = desc.Left + x;
        const int index = pixels[std::size_t(y) * std::size_t(desc.Width) + std::size_t(x)];
        // The image may reach past the screen: at Left 5 on a screen 10 wide, columns from x = 5
        // on are dropped. Indexes beyond the colour table are skipped too, since they have no
        // entry to read.
        if (column < 0 || column >= image.width() || index == transparent || !map ||
            index >= map->ColorCount)
          continue;
        const GifColorType& color = map->Colors[index];
        out[column * 3] = color.Blue;
        out[column * 3 + 1] = color.Green;
        out[column * 3 + 2] = color.Red;
      }
    }
    return image;
  }
}

}  // namespace sq
