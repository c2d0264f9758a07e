#pragma once
// The text side of the forecast grid products (NDFD, GFS, NAM, RAP, marine grids): the
// decoder's metadata read into numbers, the model runs, the requests to the model output
// service and the NDFD sector boxes. Plain functions of their inputs, no files, no windows.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "foundations/coordinates.h"
#include "foundations/globals.h"

namespace sq {

// What the grid builds read of the decoder's "-C -Met" text.
struct TGribMetadata {
  int Nx = 0, Ny = 0;
  double Lat1 = 0, Lon1 = 0, Lat2 = 0, Lon2 = 0;
  double Minimum = 0, Maximum = 0;
  bool ReferenceKnown = false;
  TDateTime ReferenceTime = 0;  // UTC
  double ForecastHours = 0;
  std::string Units;  // the output grid's unit without its brackets, at most 8 characters
  // The valid time: the reference time plus the forecast hours, rounded to whole hours.
  TDateTime ValidTime() const;
};

// Reads the metadata text: "Section | Label | Value" lines; a value that is no number leaves
// its field as it was. Later messages' lines overwrite earlier ones.
TGribMetadata ParseGribMetadata(const std::string& Text);

// The decoder's time text "M/D/YYYY HH:MM" (UTC); none when it is no such time.
std::optional<TDateTime> ParseGribTime(const std::string& Text);

enum class TGridModel { Gfs = 1, Nam = 2, Rap = 3 };

// The model's folder name: "gfs", "nam", "rap".
const char* ModelFolderName(TGridModel Model);

using TRunTime = std::chrono::sys_seconds;

// The newest NAM run: the latest 00, 06, 12 or 18 UTC hour not after Now, 6 hours earlier when
// less than 2.85 hours have passed since it.
TRunTime NamRunTime(TRunTime Now);
// The RAP run: Now less 2 hours, minutes kept.
TRunTime RapRunTime(TRunTime Now);
// A "modelrun" text of ten digits (YYYYMMDDHH); none for any other text.
std::optional<TRunTime> ParseModelRun(const std::string& Text);

// A geographic box in decimal texts as the service takes them.
struct TAreaTexts {
  std::string West, East, North, South;
};

// The GFS area part of a request: the user's area from two corners (each text must be a
// number; EConvertError otherwise), the whole globe for region 19, else the NDFD sector box.
std::string GfsAreaPart(bool CustomArea, const std::string& Ca1X, const std::string& Ca1Y,
                        const std::string& Ca2X, const std::string& Ca2Y, int RegionIndex);

// The model service path (and query) of one forecast hour: HourIndex is the index into the
// model's hours list and HourText its line; Level and Variable the product's lines.
std::string ModelRequestPath(TGridModel Model, const std::string& HourText, int HourIndex,
                             const std::string& Level, const std::string& Variable,
                             const std::string& AreaPart, TRunTime Run);

// The two corners (X longitude, Y latitude) of NDFD sector SectorIndex; CONUS for 0, 19 and
// any index outside 1..18.
std::array<TMapPoint2D, 2> NdfdSectorBounds(int SectorIndex);

// The 20 sector codes in the order of "regionIdx".
extern const std::array<const char*, 20> NdfdSectorCodes;

// The NDFD element file's request path for a sector code.
std::string NdfdRequestPath(const std::string& SectorCode, const std::string& ElementFile);

// The NDFD products of a region (a sector code): the listing's "ds." lines between the region's
// "AR." header and the next header, with the caption from the product names ("caption|file") or the
// line itself.
struct TNdfdProducts {
  std::vector<std::string> Files;
  std::vector<std::string> Captions;
};
TNdfdProducts NdfdRegionProducts(const std::vector<std::string>& Listing,
                                 const std::vector<std::string>& ProductNames,
                                 const std::string& RegionCode);

// The palette and whether the palette's own scale is switched off for an NDFD element file.
struct TNdfdPaletteChoice {
  const char* Palette;
  bool NoScale;
};
TNdfdPaletteChoice NdfdPaletteFor(const std::string& ElementFile);

// The power of two above Size (256 gives 512): the texture side of a grid of that size.
std::uint32_t GridTextureSide(int Size);

}  // namespace sq
