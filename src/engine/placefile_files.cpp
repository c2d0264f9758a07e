#include "engine/placefile_files.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/placefile.h"
#include "engine/render.h"
#include "foundations/globals.h"
#include "gfx/image_texture.h"

namespace sq {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 7> ImageExtensions{".png", ".gif", ".jpg", ".jpeg",
                                                          ".bmp", ".tif", ".tiff"};
constexpr std::size_t MaxCacheNameLength = 200;

// The path part of a resolved name: a URL without its query and fragment.
std::string PathPart(const std::string& Resolved) {
  return IsUrl(Resolved) ? Resolved.substr(0, Resolved.find_first_of("?#")) : Resolved;
}

// The extension of the last part of the path, with its dot, in lower case; "" when there is none.
std::string LowerExtension(const std::string& Resolved) {
  const std::string path = PathPart(Resolved);
  const std::string name = path.substr(path.find_last_of("/\\") + 1);
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : LowerCase(name.substr(dot));
}

bool HasDotDotStep(const std::string& Name) {
  std::size_t start = 0;
  for (;;) {
    const auto end = Name.find_first_of("/\\", start);
    if (Name.substr(start, end - start) == "..")
      return true;
    if (end == std::string::npos)
      return false;
    start = end + 1;
  }
}

bool IsAbsoluteName(const std::string& Name) {
  return Name.front() == '/' || Name.front() == '\\' ||
         (Name.size() >= 2 && Name[1] == ':' && std::isalpha(static_cast<unsigned char>(Name[0])));
}

// A readable image file within the size limits; Size receives its size.
bool CheckImageFile(QImageReader& Reader, QSize& Size, std::string& Error) {
  Reader.setAutoTransform(false);
  Size = Reader.size();
  if (!Reader.canRead() || !Size.isValid()) {
    Error = "unreadable image";
    return false;
  }
  if (Size.width() > MaxIconSheetSide || Size.height() > MaxIconSheetSide ||
      static_cast<std::int64_t>(Size.width()) * Size.height() > MaxIconSheetPixels) {
    Error = "image too large";
    return false;
  }
  return true;
}

// The colour type of a PNG file's header (0 greyscale, 2 truecolour, 3 palette, 4 greyscale
// with alpha, 6 truecolour with alpha); -1 when the file has no PNG header.
int PngColorType(const std::string& FileName) {
  constexpr std::string_view signature("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
  constexpr std::size_t colorTypeAt = 25;
  std::array<char, colorTypeAt + 1> header{};
  std::ifstream in(FileName, std::ios::binary);
  if (!in.read(header.data(), header.size()) ||
      std::string_view(header.data(), signature.size()) != signature)
    return -1;
  return static_cast<unsigned char>(header[colorTypeAt]);
}

// How an icon sheet's pixels take their alpha.
struct TSheetAlpha {
  bool Opaque = true;    // every pixel's alpha is 255 before the black key
  bool BlackKey = true;  // pure black becomes transparent
};

// Sheets of every format but PNG are opaque with pure black transparent. Greyscale and
// truecolour PNG sheets are given an opaque alpha channel, which overrides a transparency chunk,
// and take pure black as transparent as well; palette sheets and sheets with an alpha channel
// keep the alpha of their transparency chunk or channel.
TSheetAlpha SheetAlpha(const QByteArray& Format, const std::string& FileName) {
  if (Format.toLower() != "png")
    return {};
  const int colorType = PngColorType(FileName);
  const bool withoutAlpha = colorType == 0 || colorType == 2;
  return {withoutAlpha, withoutAlpha};
}

// A PNG file read without its transparency chunks: the reader would give the pixels that such a
// chunk names transparent no colour at all, where an opaque sheet needs their colour.
QImage ReadPngWithoutTransparency(const std::string& FileName) {
  constexpr qsizetype signatureSize = 8, chunkOverhead = 12;  // length, type and check sum
  QFile file(QString::fromStdString(FileName));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray png = file.readAll();
  QByteArray kept = png.left(signatureSize);
  for (qsizetype at = signatureSize; at < png.size();) {
    const qsizetype length = at + chunkOverhead <= png.size()
                                 ? qsizetype(qFromBigEndian<quint32>(png.constData() + at))
                                 : png.size();
    if (length > png.size() - at - chunkOverhead) {
      kept += png.mid(at);  // a damaged end goes to the reader as it is
      break;
    }
    if (png.mid(at + 4, 4) != "tRNS")
      kept += png.mid(at, chunkOverhead + length);
    at += chunkOverhead + length;
  }
  QBuffer buffer(&kept);
  QImageReader reader(&buffer, "png");
  reader.setAutoTransform(false);
  return reader.read();
}

// Copies a local file into the cache, refusing anything but a regular file.
bool CopyIntoCache(const std::string& From, const std::string& To) {
  std::error_code error;
  if (!fs::is_regular_file(From, error))
    return false;
  fs::copy_file(From, To, fs::copy_options::overwrite_existing, error);
  return !error;
}

// Stops the parse for a download of Url into Target: the parse waits with what it read and goes
// on at Line when the download has arrived.
TPlacefileFileOutcome InterruptForDownload(TMapPlacefileLayer& Layer, const std::string& Url,
                                           const std::string& Target,
                                           const std::string& ReadingFile, std::int64_t Line) {
  if (!PlacefileState.PlacefileHooks.StartDownload)
    return TPlacefileFileOutcome::Failed;
  Layer.ResumeFile = ReadingFile;
  Layer.ResumeLine = Line;
  Layer.ServerExt.clear();
  PlacefileState.PlacefileHooks.StartDownload(Url, Target, Layer.Slot, Layer.RequestRefresh());
  return TPlacefileFileOutcome::Interrupted;
}

void CompleteStatement(TMapPlacefileLayer& Layer) {
  Layer.ResumeFile.clear();
  Layer.ResumeLine = -1;
}

// The file to read: the cache file, with the served document's extension when one was recorded.
std::string FileToRead(const TMapPlacefileLayer& Layer, const std::string& CachePath) {
  if (!IsPlacefileImageExtension(Layer.ServerExt))
    return CachePath;
  return fs::path(CachePath).replace_extension(LowerCase(Layer.ServerExt)).string();
}

// The icon sheet to read: TIFF sheets are first written as a BMP file beside them. Empty when a
// TIFF sheet cannot be converted.
std::string IconSheetToRead(const std::string& File) {
  const std::string extension = LowerExtension(File);
  if (extension != ".tif" && extension != ".tiff")
    return File;
  if (!PlacefileState.PlacefileHooks.TiffToBitmap)
    return {};
  const std::string bitmap = fs::path(File).replace_extension(".bmp").string();
  try {
    PlacefileState.PlacefileHooks.TiffToBitmap(File, bitmap);
  } catch (const std::exception&) {
    return {};
  }
  return bitmap;
}

// Where a statement's file comes from: copied now, downloaded (parse interrupted), or at hand.
TPlacefileFileOutcome FetchIntoCache(TMapPlacefileLayer& Layer, const std::string& Resolved,
                                     const std::string& CachePath, bool DownloadWhenCached,
                                     const std::string& ReadingFile, std::int64_t Line) {
  std::error_code error;
  fs::create_directories(PlacefileSlotFolder(Layer.Slot), error);
  if (!IsUrl(Resolved)) {
    Layer.ServerExt.clear();
    if (!CopyIntoCache(Resolved, CachePath))
      return TPlacefileFileOutcome::Failed;
  } else if (Layer.ResumeFile.empty() && (DownloadWhenCached || !fs::exists(CachePath, error))) {
    return InterruptForDownload(Layer, Resolved, CachePath, ReadingFile, Line);
  }
  CompleteStatement(Layer);
  return TPlacefileFileOutcome::Done;
}

}  // namespace

std::int32_t AcquirePlacefileSprite() {
  while (!PlacefileState.FreePlacefileSprites.empty()) {
    const std::int32_t index = PlacefileState.FreePlacefileSprites.back();
    PlacefileState.FreePlacefileSprites.pop_back();
    // The engine may have been released and set up again since the entry was freed.
    if (const TPointSprite* sprite = PointSpriteAt(index); sprite && sprite->Textures.empty())
      return index;
  }
  return AppendPointSprite();
}

void ReleasePlacefileSprite(std::int32_t SpriteIndex) {
  TPointSprite* sprite = PointSpriteAt(SpriteIndex);
  if (!sprite)
    return;
  sprite->Textures.clear();
  PlacefileState.FreePlacefileSprites.push_back(SpriteIndex);
}

std::string ResolvePlacefileFileName(const std::string& Source, const std::string& QuotedName) {
  const std::string name = StripQuotes(Trim(QuotedName));
  if (name.empty())
    return {};
  if (IsUrl(name))
    return name;
  if (HasDotDotStep(name) || IsAbsoluteName(name))
    return {};
  return CombinePathOrUrl(Source, name);
}

bool IsPlacefileImageExtension(const std::string& Extension) {
  const std::string lower = LowerCase(Extension);
  return std::find(ImageExtensions.begin(), ImageExtensions.end(), lower) != ImageExtensions.end();
}

std::string PlacefileCacheName(const std::string& Resolved) {
  const std::string path = PathPart(Resolved);
  const std::string name = LowerCase(path.substr(path.find_last_of("/\\") + 1));
  const bool plain = !name.empty() && name.size() <= MaxCacheNameLength && name.front() != '.' &&
                     std::none_of(name.begin(), name.end(), [](char C) {
                       return static_cast<unsigned char>(C) < ' ' || C == ':' || C == '%';
                     });
  return plain && IsPlacefileImageExtension(LowerExtension(name)) ? name : std::string();
}

bool CutIconSheet(const std::string& FileName, int Width, int Height, TPlacefileIconSheet& Sheet,
                  std::string& Error) {
  if (Width < 1 || Height < 1) {
    Error = "icon size below one pixel";
    return false;
  }
  QImageReader reader(QString::fromStdString(FileName));
  QSize size;
  if (!CheckImageFile(reader, size, Error))
    return false;
  const QByteArray format = reader.format();
  const TSheetAlpha alpha = SheetAlpha(format, FileName);
  QImage image = format.toLower() == "png" && alpha.Opaque ? ReadPngWithoutTransparency(FileName)
                                                           : reader.read();
  if (image.isNull()) {
    Error = "unreadable image";
    return false;
  }
  const std::uint32_t opaque = alpha.Opaque ? 0xFF000000 : 0;
  image = image.convertToFormat(QImage::Format_ARGB32);
  Sheet.Width = std::min(Width, image.width());
  Sheet.Height = std::min(Height, image.height());
  Sheet.Columns = image.width() / Sheet.Width;
  Sheet.Rows = image.height() / Sheet.Height;
  if (static_cast<std::int64_t>(Sheet.Columns) * Sheet.Rows > MaxIconsPerSheet) {
    Error = "too many icons";
    return false;
  }
  Sheet.Icons.clear();
  for (int r = 0; r < Sheet.Rows; ++r)
    for (int c = 0; c < Sheet.Columns; ++c) {
      std::vector<std::uint32_t> icon(static_cast<std::size_t>(Sheet.Width) * Sheet.Height);
      for (int y = 0; y < Sheet.Height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(image.constScanLine(r * Sheet.Height + y));
        for (int x = 0; x < Sheet.Width; ++x) {
          const std::uint32_t pixel = row[c * Sheet.Width + x] | opaque;
          icon[static_cast<std::size_t>(y) * Sheet.Width + x] =
              alpha.BlackKey && (pixel & 0x00FFFFFF) == 0 ? 0 : pixel;
        }
      }
      Sheet.Icons.push_back(std::move(icon));
    }
  return true;
}

TPlacefileFileOutcome FetchPlacefileIconFile(TMapPlacefileLayer& Layer,
                                             const TPlacefileFileRequest& Request,
                                             const std::string& ReadingFile,
                                             TPlacefileIconSheet& Sheet) {
  const std::string resolved = ResolvePlacefileFileName(Layer.Source, Request.Name);
  const std::string cacheName = resolved.empty() ? std::string() : PlacefileCacheName(resolved);
  if (cacheName.empty() || Request.Number < 1 || Request.Number > 8)
    return TPlacefileFileOutcome::Failed;
  const std::string cachePath = PlacefileSlotFolder(Layer.Slot) + cacheName;
  const TPlacefileFileOutcome fetched =
      FetchIntoCache(Layer, resolved, cachePath, false, ReadingFile, Request.Line);
  if (fetched != TPlacefileFileOutcome::Done)
    return fetched;
  std::string error;
  const std::string sheetFile = IconSheetToRead(FileToRead(Layer, cachePath));
  const bool cut =
      !sheetFile.empty() && CutIconSheet(sheetFile, Request.Width, Request.Height, Sheet, error);
  if (!IsUrl(resolved)) {
    std::error_code ignored;
    fs::remove(cachePath, ignored);
    if (sheetFile != cachePath && !sheetFile.empty())
      fs::remove(sheetFile, ignored);
  }
  return cut ? TPlacefileFileOutcome::Done : TPlacefileFileOutcome::Failed;
}

void InstallPlacefileIconFile(TMapPlacefileLayer& Layer, const TPlacefileFileRequest& Request,
                              const TPlacefileIconSheet& Sheet) {
  TPlacefileIconFile& file = Layer.IconFiles[Request.Number - 1];
  if (file.Loaded)
    ReleasePlacefileSprite(file.SpriteIndex);
  const std::int32_t index = AcquirePlacefileSprite();
  TPointSprite& sprite = *PointSpriteAt(index);
  sprite.Width = static_cast<unsigned>(Sheet.Width);
  sprite.Height = static_cast<unsigned>(Sheet.Height);
  sprite.Flag1 = 1;
  sprite.Flag2 = 1;
  if (MapDevice())
    for (const auto& pixels : Sheet.Icons) {
      auto texture = std::make_unique<gfx::Texture>();
      if (texture->Create(Sheet.Width, Sheet.Height))
        texture->Fill(reinterpret_cast<const std::uint8_t*>(pixels.data()), Sheet.Width * 4);
      sprite.Textures.push_back(std::move(texture));
    }
  file.Width = Sheet.Width;
  file.Height = Sheet.Height;
  file.HotX = std::min(Request.HotX, Request.Width);
  file.HotY = std::min(Request.HotY, Request.Height);
  file.SpriteIndex = index;
  file.Loaded = true;
}

TPlacefileFileOutcome FetchPlacefileImage(TMapPlacefileLayer& Layer,
                                          const TPlacefileFileRequest& Request,
                                          const std::string& ReadingFile, std::string& File) {
  const std::string resolved = ResolvePlacefileFileName(Layer.Source, Request.Name);
  if (resolved.empty())
    return TPlacefileFileOutcome::Failed;
  // The image is read by its content, so a name that ends in no image kind (a script's address)
  // still names an image; the cache copy then goes without that ending.
  std::string extension = LowerExtension(resolved);
  if (!IsPlacefileImageExtension(extension))
    extension.clear();
  const std::string cachePath =
      PlacefileSlotFolder(Layer.Slot) + "tempimage" + std::to_string(Layer.Slot) + extension;
  const TPlacefileFileOutcome fetched =
      FetchIntoCache(Layer, resolved, cachePath, true, ReadingFile, Request.Line);
  if (fetched != TPlacefileFileOutcome::Done)
    return fetched;
  File = FileToRead(Layer, cachePath);
  // A file at hand that is no readable image (a server's error page) or beyond the size limits
  // only leaves the image without its texture; the rest of the placefile is drawn.
  QImageReader reader(QString::fromStdString(File));
  QSize size;
  std::string error;
  if (!CheckImageFile(reader, size, error))
    File.clear();
  return TPlacefileFileOutcome::Done;
}

void InstallPlacefileImage(TMapPlacefileLayer& Layer, const std::string& File) {
  auto texture = std::make_unique<gfx::Texture>();
  int width = 0, height = 0;
  if (MapDevice() && !File.empty())
    gfx::LoadTextureFromFile(*texture, File, kOpaqueBlack, width, height);
  Layer.Textures.push_back(std::move(texture));
}

}  // namespace sq
