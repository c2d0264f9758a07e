#pragma once
// What the user adds to the map, kept in the per-machine data folder: the home location
// ("home.dat", text), the map markers ("markers.dat"), the placefile list ("placefiles.dat") and
// the user shapefile list ("shapefiles.dat"), the last three files of fixed-size little-endian
// records, read to the end and rewritten whole after each change.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/coordinates.h"
#include "foundations/map_data.h"

namespace sq {

inline constexpr std::string_view HomeFileName = "home.dat";
inline constexpr std::string_view MarkersFileName = "markers.dat";
inline constexpr std::string_view PlacefileListFileName = "placefiles.dat";
inline constexpr std::string_view ShapefileListFileName = "shapefiles.dat";

// How reading a list file went. Truncated: the file ends inside a record; the whole records
// before it were read. Failed: the file could not be read; the list is empty.
enum class TListFileRead { Missing, Read, Truncated, Failed };

struct THomeLocation {
  bool Defined = false;
  bool ConditionsReady = false;
  TMapPoint Position;    // map coordinates
  std::string ZoneCode;  // the nearest forecast zone, for the home alerts
  std::string Conditions;
};

// Reads "home.dat" (longitude, latitude, zone code; one per line) into HomeLocation, the
// position converted to map coordinates. A missing file, or one whose first two lines are not
// numbers, leaves no home location and gives false.
bool LoadHomeLocation(const std::filesystem::path& FileName);

// Writes "home.dat" from a geographic position and a zone code. Raises EInOutError.
void SaveHomeLocation(const std::filesystem::path& FileName, const TMapPoint& Position,
                      std::string_view ZoneCode);

// The code of the forecast zone entry nearest to the position (plain distance in degrees, the
// first of equally near entries). Zones holds code, latitude text and longitude text per entry;
// entries whose numbers do not read are passed over. Empty text when none reads.
std::string NearestZoneCode(double Longitude, double Latitude,
                            std::span<const std::string_view> Zones = ForecastZones);

// A map marker; markers.dat holds one 80-byte record per marker: the position (three doubles,
// map coordinates), the name as a length byte and 50 characters, 5 padding bytes.
struct TMapMarker {
  TMapPoint Position;
  std::string Name;
  friend bool operator==(const TMapMarker&, const TMapMarker&) = default;
};

inline constexpr std::size_t MarkerRecordSize = 80;
inline constexpr std::size_t MarkerNameCapacity = 50;

// When the file exists, replaces Markers by its records.
TListFileRead LoadMarkers(const std::filesystem::path& FileName);
// Writes every marker, in order. Raises EInOutError.
void SaveMarkers(const std::filesystem::path& FileName);

// A name the marker dialog accepts: not blank, at most 50 characters.
bool IsValidMarkerName(std::string_view Name);
// Appends a marker at a map position, named as typed.
void AddMarker(const TMapPoint& Position, std::string_view Name);
// Removes the marker at Index, moving the later ones down; false when there is no such marker.
bool RemoveMarker(int Index);

// One entry of placefiles.dat, a 5,132-byte record: the source (1,024 characters), the title
// (4,096 characters), their full lengths, and whether the placefile was hidden.
struct TPlacefileListEntry {
  std::string Source;
  std::string Title;
  std::int32_t SourceLength = 0;
  std::int32_t TitleLength = 0;
  bool Disabled = false;
  friend bool operator==(const TPlacefileListEntry&, const TPlacefileListEntry&) = default;
};

inline constexpr std::size_t PlacefileRecordSize = 5132;

// An entry for a listed placefile: texts as given, lengths their lengths, Disabled when hidden.
TPlacefileListEntry MakePlacefileListEntry(std::string_view Source, std::string_view Title,
                                           bool Visible);

// The whole records of a placefile list file.
std::vector<TPlacefileListEntry> ReadPlacefileList(const std::filesystem::path& FileName,
                                                   TListFileRead& Result);

// What reading the placefile list does with each entry; the main window implements it.
class TPlacefileListHost {
public:
  // A hidden placefile: listed, not loaded.
  virtual void AddListedPlacefile(const std::string& Source, const std::string& Title) = 0;
  virtual void LoadPlacefile(const std::string& Source) = 0;
  virtual void RebuildPlacefileCategory() = 0;

protected:
  ~TPlacefileListHost() = default;
};

// Reads the placefile list (nothing when the file is missing): hidden entries are listed,
// the others loaded; then the layer selector's placefile category is rebuilt.
TListFileRead LoadPlacefileList(const std::filesystem::path& FileName, TPlacefileListHost& Host);
// The sources LoadPlacefileList loads: those of the shown entries, in order.
std::vector<std::string> ShownPlacefileSources(const std::filesystem::path& FileName);

// Writes the list, unless it is being read. Raises EInOutError.
void SavePlacefileList(const std::filesystem::path& FileName,
                       const std::vector<TPlacefileListEntry>& Entries);

// One user shapefile; shapefiles.dat holds a 2,060-byte record per entry: the ".shp" path and
// the style file (1,024 characters each), their lengths and the visibility.
struct TUserShapefile {
  std::string ShapefilePath;
  std::string StyleFile;
  std::int32_t ShapefilePathLength = 0;
  std::int32_t StyleFileLength = 0;
  bool Visible = false;
  bool Removed = false;  // not written
  int LayerIndex = 0;    // the layer's slot in the map's layer list
  friend bool operator==(const TUserShapefile&, const TUserShapefile&) = default;
};

inline constexpr std::size_t ShapefileRecordSize = 2060;

struct TUserListsState {
  THomeLocation HomeLocation;
  std::vector<TMapMarker> Markers;
  // Set while the list is read at start-up, so that saving it meanwhile does nothing.
  bool PlacefileListLoading = false;
  std::vector<TUserShapefile> UserShapefiles;
};
extern TUserListsState UserListsState;
// Back to the state of a fresh start.
void ResetUserListsState();

// Creates, shows and fills the layer of one listed shapefile (path and style file already cut
// to their lengths) and gives its slot; the main window supplies it.
using TShapefileLayerMaker = std::function<int(const TUserShapefile& Entry, const std::string& Path,
                                               const std::string& StyleFile)>;

// Replaces UserShapefiles by the file's records, making each one's layer; a missing file is
// created empty (raises EInOutError when it cannot be).
TListFileRead LoadUserShapefiles(const std::filesystem::path& FileName,
                                 const TShapefileLayerMaker& MakeLayer);

// Writes the entries that are not removed, in order. Raises EInOutError.
void SaveUserShapefiles(const std::filesystem::path& FileName);

}  // namespace sq
