#pragma once
// Map files (".qzmap"): optional view lines ("C" longitude "," latitude, "Z" map scale), then one
// block per shown product: "-W-" category "-" item (a catalogue product) or "-R-" product "-"
// site (a local-radar layer), CR LF, the layer settings' text form, "$".

#include <array>
#include <filesystem>
#include <string>

#include "foundations/coordinates.h"
#include "foundations/map_data.h"
#include "foundations/layer_settings.h"
#include "models/product_catalogue.h"

namespace sq {

struct TMapFilesState {
  // True while one product load is to fetch every requested site of that product.
  bool LocalRadarBatchLoad = false;
  // Product loads started by the last opened map file.
  int JobLayersRequested = 0;
};
extern TMapFilesState MapFilesState;
// Back to the state of a fresh start.
void ResetMapFilesState();

// What opening and saving a map file needs of the main window.
class TMapFileHost : public TCatalogueAccess {
public:
  virtual void ClearMap() = 0;
  // The view centre in world space (map column, negated map row) and the map scale.
  virtual double ViewCenterX() const = 0;
  virtual double ViewCenterY() const = 0;
  virtual double MapScale() const = 0;
  // A smooth move to a map-coordinate target and scale.
  virtual void QueueCameraFlight(const TMapPoint& Target, int DurationMs, bool ZoomOutIn,
                                 double TargetScale) = 0;
  // Sets the view at once (world-space centre, also as the saved centre) and its scale.
  virtual void SetView(double CenterX, double CenterY, double Scale) = 0;
  // Draws one frame and switches the base outline layers for the new view.
  virtual void ViewChanged() = 0;
  // Whether a catalogue item is saved: it has a visible layer, or no layer and is loading.
  virtual bool ItemSaved(int Category, int Item) const = 0;
  // Whether the local-radar layer of a product and site exists and is visible.
  virtual bool LocalRadarLayerVisible(int Product, int Site) const = 0;

protected:
  ~TMapFileHost() = default;
};

// The text of a map file of the current map (with the view lines when WithView).
std::string MapFileText(TMapFileHost& Host, bool WithView);

// Writes MapFileText to FileName. Raises EInOutError.
void SaveMapFile(const std::filesystem::path& FileName, bool WithView, TMapFileHost& Host);

enum class TMapFileOpen { Opened, Missing, Refused };

struct TMapFileResult {
  TMapFileOpen Outcome = TMapFileOpen::Missing;
  std::string Error;  // why a file was refused, its control bytes escaped
};

// Replaces the current map by the file's: clears the map, moves the view, fills each named
// item's settings and loads the products, local-radar sites in one load per product. The whole
// file is checked before anything changes: a block naming a category, item, product or site
// that does not exist, a "-R-" header that is not two integers, or a settings line that does not
// read refuses the file and leaves the map as it was. A missing file changes nothing.
TMapFileResult OpenMapFile(const std::filesystem::path& FileName, TMapFileHost& Host);

// Brings the map to a recorded map state (a map file's text without view lines) without clearing
// it: each named item takes the block's settings and is loaded when it has no layer (a loaded
// one re-applies its settings); a local-radar product is loaded for its first named site when
// that is the product's "tagIdx" site and the product has no layer. Checked whole first, as a
// map file is: a refused text changes nothing. JobLayersRequested counts the loads started.
TMapFileResult RestoreMapState(const std::string& MapText, TMapFileHost& Host);

}  // namespace sq
