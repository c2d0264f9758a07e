/*
 * Loads and saves the user's own lists: home location, map markers, placefiles and shapefiles. The
 * last three are files of fixed-size records, which ReadRecords and WriteRecords handle with a
 * decode and encode pair for each type. Home location, markers and shapefiles are kept in
 * UserListsState, while placefile entries are handed to a host as they are loaded. UserListsState
 * also carries the flag that stops the placefile list from being saved during its own loading.
 */
#include "models/user_lists.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "foundations/globals.h"
#include "foundations/record_files.h"
#include "foundations/text_fields.h"

namespace sq {

namespace fs = std::filesystem;

TUserListsState UserListsState;

void ResetUserListsState() { UserListsState = {}; }

namespace {

// Reads every whole record of a list file; a tail shorter than a record is left out and
// reported as Truncated.
template <typename Record, typename Decode>
std::vector<Record> ReadRecords(const fs::path& FileName, std::size_t RecordSize,
                                Decode DecodeRecord, TListFileRead& Result) {
  // Result is set on each return path, so callers may pass it uninitialised. A file that fails to
  // read and a missing one both give an empty list; only Result tells them apart.
  std::vector<Record> records;
  std::optional<std::string> bytes;
  try {
    bytes = ReadWholeFile(FileName);
  } catch (const EInOutError&) {
    Result = TListFileRead::Failed;
    return records;
  }
  if (!bytes) {
    Result = TListFileRead::Missing;
    return records;
  }
  std::string_view all = *bytes;
  // The condition asks for a whole record: with 100-byte records, 250 bytes give those at 0 and
  // 100, and the leftover 50 make the result Truncated. Empty content gives no records and counts
  // as Read.
  for (std::size_t at = 0; at + RecordSize <= all.size(); at += RecordSize)
    records.push_back(DecodeRecord(TRecordReader(all.substr(at, RecordSize))));
  Result = all.size() % RecordSize ? TListFileRead::Truncated : TListFileRead::Read;
  return records;
}

// All records are encoded before the file is touched, so the replacement happens in one step. An
// empty list writes empty content.
template <typename Record, typename Encode>
void WriteRecords(const fs::path& FileName, const std::vector<Record>& Records,
                  Encode EncodeRecord) {
  std::string bytes;
  for (const Record& record : Records)
    bytes += EncodeRecord(record);
  ReplaceFile(FileName, bytes);
}

// Text cut to a stored length; a negative length gives empty text.
std::string CutText(const std::string& Text, std::int64_t Length) {
  // Clamping comes before the cast because a negative count would turn into a huge one and keep
  // the whole text. For "abc", length 5 gives "abc" and length -2 gives "".
  return Text.substr(0,
                     std::size_t(std::clamp<std::int64_t>(Length, 0, std::int64_t(Text.size()))));
}

// Widened first, because the absolute value of the lowest 32-bit integer does not fit in 32 bits.
std::int64_t AbsoluteLength(std::int32_t Length) { return std::llabs(std::int64_t{Length}); }

// The source a shown entry's placefile is loaded from.
std::string ShownSource(const TPlacefileListEntry& Entry) {
  return CutText(Entry.Source, Entry.SourceLength);
}

// Limits the size before narrowing, so a huge text cannot produce a negative length.
std::int32_t StoredLength(std::string_view Text) {
  return std::int32_t(std::min<std::size_t>(Text.size(), std::numeric_limits<std::int32_t>::max()));
}

// The name starts at 24, after three 8-byte coordinates. EncodeMarker must use the same offsets.
TMapMarker DecodeMarker(const TRecordReader& In) {
  return TMapMarker{TMapPoint{In.F64(0), In.F64(8), In.F64(16)},
                    In.ShortString(24, MarkerNameCapacity)};
}

std::string EncodeMarker(const TMapMarker& Marker) {
  TRecordWriter out(MarkerRecordSize);
  out.F64(0, Marker.Position.X);
  out.F64(8, Marker.Position.Y);
  out.F64(16, Marker.Position.Z);
  out.ShortString(24, MarkerNameCapacity, Marker.Name);
  return out.Bytes();
}

// Source takes 1024 bytes and Title 4096, so the two lengths follow at 5120 and 5124 and the flag
// at 5128. The lengths come from the file unchecked; CutText limits them when the texts are used.
TPlacefileListEntry DecodePlacefileEntry(const TRecordReader& In) {
  return TPlacefileListEntry{In.Chars(0, 1024), In.Chars(1024, 4096), In.I32(5120), In.I32(5124),
                             In.Boolean(5128)};
}

std::string EncodePlacefileEntry(const TPlacefileListEntry& Entry) {
  TRecordWriter out(PlacefileRecordSize);
  out.Chars(0, 1024, Entry.Source);
  out.Chars(1024, 4096, Entry.Title);
  out.I32(5120, Entry.SourceLength);
  out.I32(5124, Entry.TitleLength);
  out.Boolean(5128, Entry.Disabled);
  return out.Bytes();
}

TUserShapefile DecodeShapefileEntry(const TRecordReader& In) {
  TUserShapefile entry;
  entry.ShapefilePath = In.Chars(0, 1024);
  entry.StyleFile = In.Chars(1024, 1024);
  entry.ShapefilePathLength = In.I32(2048);
  entry.StyleFileLength = In.I32(2052);
  entry.Visible = In.Boolean(2056);
  return entry;
}

// Only these five fields are stored. LayerIndex is assigned anew by LoadUserShapefiles, and
// Removed entries are dropped by SaveUserShapefiles.
std::string EncodeShapefileEntry(const TUserShapefile& Entry) {
  TRecordWriter out(ShapefileRecordSize);
  out.Chars(0, 1024, Entry.ShapefilePath);
  out.Chars(1024, 1024, Entry.StyleFile);
  out.I32(2048, Entry.ShapefilePathLength);
  out.I32(2052, Entry.StyleFileLength);
  out.Boolean(2056, Entry.Visible);
  return out.Bytes();
}

}  // namespace

bool LoadHomeLocation(const fs::path& FileName) {
  // Cleared first, so each failing path below leaves the home undefined, though its earlier
  // position and zone code remain in place.
  UserListsState.HomeLocation.Defined = false;
  try {
    std::optional<std::string> bytes = ReadWholeFile(FileName);
    if (!bytes)
      return false;
    std::vector<std::string> lines = TextLines(*bytes);
    if (lines.size() < 2)
      return false;
    // Both numbers are converted before anything is stored, so a malformed line changes nothing
    // further. The zone code on the third line is optional.
    TMapPoint geographic{StrToFloat(lines[0]), StrToFloat(lines[1]), 0};
    UserListsState.HomeLocation.ZoneCode = lines.size() > 2 ? lines[2] : std::string();
    UserListsState.HomeLocation.Position = GeoPointToMap(geographic, false);
    UserListsState.HomeLocation.Defined = true;
    return true;
  } catch (const EInOutError&) {
    return false;
  } catch (const EConvertError&) {
    return false;
  }
}

// The coordinates are written as given, and LoadHomeLocation converts them with GeoPointToMap.
// Position must therefore be geographic, not the converted HomeLocation.Position. The home in
// memory is not updated.
void SaveHomeLocation(const fs::path& FileName, const TMapPoint& Position,
                      std::string_view ZoneCode) {
  ReplaceFile(FileName, FloatToStr(Position.X) + "\r\n" + FloatToStr(Position.Y) + "\r\n" +
                            std::string(ZoneCode) + "\r\n");
}

// Zones is a flat sequence of triples: code, latitude, longitude. Distance is measured plainly in
// degrees: from longitude -95, latitude 36, a zone at 37, -95 is 1 away and beats one at 36, -98,
// which is 3 away. Triples with unreadable numbers and an incomplete tail are skipped; with no
// usable triple the result is empty.
std::string NearestZoneCode(double Longitude, double Latitude,
                            std::span<const std::string_view> Zones) {
  std::string_view code;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 2 < Zones.size(); i += 3) {
    double latitude = 0, longitude = 0;
    if (!TryStrToFloat(std::string(Zones[i + 1]), latitude) ||
        !TryStrToFloat(std::string(Zones[i + 2]), longitude))
      continue;
    double distance = std::hypot(longitude - Longitude, latitude - Latitude);
    // The strict comparison lets the earlier zone win a tie.
    if (distance < best) {
      best = distance;
      code = Zones[i];
    }
  }
  return std::string(code);
}

TListFileRead LoadMarkers(const fs::path& FileName) {
  TListFileRead result;
  std::vector<TMapMarker> read =
      ReadRecords<TMapMarker>(FileName, MarkerRecordSize, DecodeMarker, result);
  // A missing file keeps the markers in memory, whereas a failed read replaces them with an empty
  // list and a truncated file with its whole records.
  if (result != TListFileRead::Missing)
    UserListsState.Markers = std::move(read);
  return result;
}

void SaveMarkers(const fs::path& FileName) {
  WriteRecords(FileName, UserListsState.Markers, EncodeMarker);
}

// Trimming serves only to refuse blank names; the length is checked on the untrimmed bytes, which
// are what gets stored. AddMarker does not check, so callers do it first.
bool IsValidMarkerName(std::string_view Name) {
  return !Trim(std::string(Name)).empty() && Name.size() <= MarkerNameCapacity;
}

void AddMarker(const TMapPoint& Position, std::string_view Name) {
  UserListsState.Markers.push_back(TMapMarker{Position, std::string(Name)});
}

bool RemoveMarker(int Index) {
  // The sign is tested before the cast, which would turn a negative index into a large one. After
  // a removal the later markers move down by one, so indexes held elsewhere must be refreshed.
  if (Index < 0 || std::size_t(Index) >= UserListsState.Markers.size())
    return false;
  UserListsState.Markers.erase(UserListsState.Markers.begin() + Index);
  return true;
}

// The lengths count the full texts and can exceed the 1024 and 4096 bytes a record has for them;
// CutText tolerates that on loading.
TPlacefileListEntry MakePlacefileListEntry(std::string_view Source, std::string_view Title,
                                           bool Visible) {
  return TPlacefileListEntry{std::string(Source), std::string(Title), StoredLength(Source),
                             StoredLength(Title), !Visible};
}

std::vector<TPlacefileListEntry> ReadPlacefileList(const fs::path& FileName,
                                                   TListFileRead& Result) {
  return ReadRecords<TPlacefileListEntry>(FileName, PlacefileRecordSize, DecodePlacefileEntry,
                                          Result);
}

TListFileRead LoadPlacefileList(const fs::path& FileName, TPlacefileListHost& Host) {
  // Set for the whole load and cleared by the destructor on every exit, exceptions included.
  // Without it, a save triggered by a host call would overwrite the file with a half-loaded list.
  struct TLoadingFlag {
    TLoadingFlag() { UserListsState.PlacefileListLoading = true; }
    ~TLoadingFlag() { UserListsState.PlacefileListLoading = false; }
  } loading;
  TListFileRead result;
  std::vector<TPlacefileListEntry> entries = ReadPlacefileList(FileName, result);
  if (result == TListFileRead::Missing)
    return result;
  for (const TPlacefileListEntry& entry : entries) {
    // Disabled entries are only listed, with the stored title, and the sign of their lengths is
    // ignored: -12 still means 12 characters. For a shown entry a negative length gives an empty
    // source.
    if (entry.Disabled)
      Host.AddListedPlacefile(CutText(entry.Source, AbsoluteLength(entry.SourceLength)),
                              CutText(entry.Title, AbsoluteLength(entry.TitleLength)));
    else
      Host.LoadPlacefile(ShownSource(entry));
  }
  Host.RebuildPlacefileCategory();
  return result;
}

// Reads the file without touching UserListsState or a host. The read result is dropped, so a
// missing or unreadable file simply gives an empty list.
std::vector<std::string> ShownPlacefileSources(const fs::path& FileName) {
  TListFileRead result;
  std::vector<std::string> sources;
  for (const TPlacefileListEntry& entry : ReadPlacefileList(FileName, result))
    if (!entry.Disabled)
      sources.push_back(ShownSource(entry));
  return sources;
}

void SavePlacefileList(const fs::path& FileName, const std::vector<TPlacefileListEntry>& Entries) {
  if (UserListsState.PlacefileListLoading)
    return;
  WriteRecords(FileName, Entries, EncodePlacefileEntry);
}

TListFileRead LoadUserShapefiles(const fs::path& FileName, const TShapefileLayerMaker& MakeLayer) {
  // Unlike LoadMarkers, this drops the old list before reading, so it is gone even when the file
  // is missing or fails to read.
  UserListsState.UserShapefiles.clear();
  TListFileRead result;
  std::vector<TUserShapefile> entries =
      ReadRecords<TUserShapefile>(FileName, ShapefileRecordSize, DecodeShapefileEntry, result);
  if (result == TListFileRead::Missing) {
    // Creates an empty list file, so the next load finds one.
    ReplaceFile(FileName, "");
    return result;
  }
  for (TUserShapefile& entry : entries) {
    // MakeLayer receives the entry before it is moved into the list, and the index it returns ties
    // the two together.
    entry.LayerIndex = MakeLayer(entry, CutText(entry.ShapefilePath, entry.ShapefilePathLength),
                                 CutText(entry.StyleFile, entry.StyleFileLength));
    UserListsState.UserShapefiles.push_back(std::move(entry));
  }
  return result;
}

// Removed entries are left out of the file but stay in memory, so positions in UserShapefiles do
// not change on saving.
void SaveUserShapefiles(const fs::path& FileName) {
  std::vector<TUserShapefile> kept;
  for (const TUserShapefile& entry : UserListsState.UserShapefiles)
    if (!entry.Removed)
      kept.push_back(entry);
  WriteRecords(FileName, kept, EncodeShapefileEntry);
}

}  // namespace sq
