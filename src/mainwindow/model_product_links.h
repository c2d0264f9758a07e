#pragma once
// What the forecast grid products take from the main window: the installed index tables, the
// model cache, the GFS run list and its deferred loads, the loop strip and the legend.

#include <functional>
#include <string>

#include "products/model_grids.h"

namespace sq {

// The links of the main window; RemoveLegend drops a layer's legend entry.
TModelProductLinks MainWindowModelProductLinks(std::function<void(const TMapLayer*)> RemoveLegend);

// The forecast hour (as the GFS file names write it) whose file in the newest run's folder
// confirms that run: the hour a GFS request will use; for hours past the run folder's "master"
// files, its last one.
std::string GfsRequestHour();

// Loads the GFS items that waited for the run list, once it has arrived.
void LoadDeferredGfsProducts();

// The program's model cache "data/map_cache/": the program rewrites it, so it is the writable
// twin under the per-machine data folder.
std::string ProgramModelCacheFolder();

// Help > Debug > "Use AppData for Model Layers": the model grids go to the download cache when
// On, else to the program's model cache.
void UseAppDataForModelLayers(bool On);

}  // namespace sq
