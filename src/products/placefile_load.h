#pragma once
// Placefile loading: the slots of the placefile list, loading a placefile from a path or URL into
// a slot (on a loader thread when the settings ask for it), reloading, unloading, the request
// address that tells a placefile server where the user looks, and the icon and image downloads
// of placefile layers.
//
// Placefiles, WeatherMap and every device object are touched on the main thread only; a loader
// thread downloads and parses and hands everything else over.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/placefile.h"
#include "products/download.h"

namespace sq {

// What loading needs from the main window.
struct TPlacefileLoadHooks {
  std::function<std::string()> SelectedRadarSite;                // the site box's site id
  std::function<void(const std::string& Text)> SetDialogStatus;  // when the dialog exists
  // A load has ended (placed, failed or refused by the parse): the layer-order box, when
  // visible, is filled again and the layer selector shows the placefile's status.
  std::function<void()> LoadEnded;
};

// The status of a placefile whose download failed, shown on its layer selector button.
inline constexpr const char* PlacefileDownloadFailedStatus = "Download failed.";

struct TPlacefileLoadState {
  // The loaded placefiles by slot; a slot may be empty (an unloaded placefile). Slot numbers stay:
  // the list grows only at its end. Main thread only.
  std::vector<std::shared_ptr<TMapPlacefileLayer>> Placefiles;
  TPlacefileLoadHooks PlacefileLoadHooks;
  // Loads placefiles on threads (the settings' PlacefilesAsync).
  bool PlacefilesAsync = false;
  // The loader and file download threads started in this run. Main thread only.
  std::vector<std::unique_ptr<TDownloadThread>> PlacefileThreads;
};
extern TPlacefileLoadState PlacefileLoadState;
// Back to the state of a fresh start: the loader and download threads are cancelled and joined
// first (as ShutdownPlacefileLoaders does).
void ResetPlacefileLoadState();

// Makes placefile layers download their icon and image files through HttpDownload and read
// TIFF icon sheets through the program's TIFF reader.
void InstallPlacefileDownloads();

// Url with "lat=", "&lon=" (the selected radar site, "000.000") and "&version=1.2" appended after
// "?" (or "&" when it already has a query); unchanged when the site is not a known radar site.
std::string PlacefileRequestUrl(const std::string& Url);

// Loads Source (a path or URL) into slot Slot (-1 or out of range: a new slot at the end). A
// source already loaded (trimmed, any letter case) is refused unless Reload or IgnoreDuplicate,
// with a message when ShowErrors. May still run on its thread when it returns.
void LoadPlacefile(const std::string& Source, std::int32_t Slot, bool ShowErrors, bool Visible,
                   bool IgnoreDuplicate, bool Reload);

// Whether a placefile in a slot is still on its way: its loader is at work, or its parse waits for
// an icon or image download.
bool PlacefilesLoading();

// Takes the placefile in Slot out of the map and frees its textures, sprites, fonts and polygon
// geometry; unless KeepLayer also frees the layer and empties the slot. Nothing for an empty or
// missing slot.
void UnloadPlacefile(std::int32_t Slot, bool KeepLayer);

// The slot of the N-th loaded placefile (from 0, empty slots skipped); the number of loaded
// placefiles when there are fewer.
std::int32_t PlacefileSlotOf(std::int32_t N);
// The layer in slot PlacefileSlotOf(N); null when there is none.
TMapPlacefileLayer* PlacefileAt(std::int32_t N);

// The local file a URL placefile of that slot is downloaded into.
std::string PlacefileDownloadFile(std::int32_t Slot);

// Parses again every placefile layer whose icon or image download has arrived (the main window's
// PlacefileTimer).
void ReparseArrivedPlacefiles();

// A placefile of the list that was hidden: listed in a new slot, not loaded (Disabled).
void AddListedPlacefile(const std::string& Source, const std::string& Title);

// Unloads the placefile in Slot and lists it there again, hidden and not loaded, with its source
// and title. Nothing for an empty or missing slot.
void DisablePlacefile(std::int32_t Slot);

// Records the extension a placefile file download was served with, for the layer in Slot.
void RecordPlacefileServerExt(std::int32_t Slot, const std::string& Extension);

// Waits for every loader and file download thread, and every placefile parse begun at start-up
// that no load took, to end and frees them; main thread, before the map and the engine are
// released.
void ShutdownPlacefileLoaders();

}  // namespace sq
