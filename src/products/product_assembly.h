#pragma once
// The product assembly frame: the one operation that turns a catalogue product into a map layer.
// A call in the request phase marks the item busy and lets the product's branch start its
// download; the download service's completion calls LoadProduct again with Downloaded set, and
// the build phase lets the branch parse the files and build the layer, then runs the common
// finishing steps (busy cleared, "Last Updated " and the time, legend, panels).
//
// Each product's own request and build steps are branches registered by category and item;
// everything of the main window that the frame touches goes through the product host that the
// main window installs. All of it runs on the main thread.

#include "products/catalogue_item.h"
#include "products/download.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace sq {

struct TProductAssemblyState {
  // The values of the current call, written by LoadProduct just before each AssembleProduct, which
  // copies them into its call record at once: a nested call overwrites these globals, while the
  // outer call goes on with its own record.
  int ProductCategory = 0;
  int ProductItem = 0;
  bool ProductDownloaded = false;  // false: request phase; true: build phase
  bool ProductVisible = false;     // the built layer is to be shown
};
extern TProductAssemblyState ProductAssemblyState;
// Back to the state of a fresh start.
void ResetProductAssemblyState();

// The status an item shows when its download failed (or its request started none).
inline constexpr const char* ProductFailedStatus = "Error: Data Source is Down";
// The status an item shows when its files arrived but its build could not read them.
inline constexpr const char* ProductUnreadableStatus = "Error: Downloaded Data Could Not Be Read";

// One call: what it assembles, and flags cleared at its entry that branches set.
struct TProductCall {
  int Category = 0;
  int Item = 0;
  bool Downloaded = false;    // false: request phase; true: build phase
  bool Visible = false;       // the built layer is to be shown
  bool NoSiteChosen = false;  // a local-radar product had no site yet ("tagIdx" was "-1")
  bool KeepStatus = false;    // the finishing steps keep the branch's own status text
  bool NewLayer = false;      // the item had no layer before this build
  double DataMinimum = 0;     // the value range a data branch found, for the legend
  double DataMaximum = 0;
  bool SkipFinishingSteps = false;  // the branch has ended the call itself
  // Why the build could not use all it downloaded ("" when it could), and those downloads.
  std::string BuildFailure;
  std::vector<std::string> UnusableDownloads;
};

// Tells the call that its build cannot use Downloads (files the download service stored), for
// Reason. The build goes on with its other sources; when it returns, the item keeps the layer
// the build installed, shows ProductUnreadableStatus, its host hears Reason, and Downloads (with
// the files unpacked from them) leave the cache, as a build that raised.
void FailBuild(TProductCall& Call, const std::string& Reason,
               const std::vector<std::string>& Downloads);

// One phase of a product branch: the catalogue item and the call's flags.
using TProductPhase = std::function<void(TWeatherProductCategoryItem& Item, TProductCall& Call)>;

struct TProductBranch {
  TProductPhase Request;
  TProductPhase Build;
};

// Registers the branch of (category, item); item -1 registers the branch that serves every item
// of the category without a branch of its own.
void RegisterProductBranch(int Category, int Item, TProductBranch Branch);
void ClearProductBranches();

// What the frame needs of the main window, besides the download service's calls.
class TProductHost : public TDownloadHost {
public:
  // The catalogue item, or nullptr outside the catalogue.
  virtual TWeatherProductCategoryItem* CatalogueItem(int Category, int Item) = 0;
  virtual std::string GetLayerSetting(int Category, int Item, const std::string& Name) = 0;
  virtual void SetLayerSetting(int Category, int Item, const std::string& Name,
                               const std::string& Value) = 0;

  virtual void EnsureLoopControls() {}
  virtual void ApplyMapLabelSettings(int Category, int Item) {}
  virtual void UpdateCaptions() {}
  virtual void RenderMapFrame(bool DrawNavigator, bool RefreshCache, bool DuringVideo) {}
  // Gives the animation held at Reference (a loop layer's animation field) a row on the loop
  // strip.
  virtual void AddLoopAnimation(TMapLayerAnimation* const* Reference) {}
  // Drops the loop strip's row of the animation held at Reference, with every link to it.
  virtual void RemoveLoopAnimation(TMapLayerAnimation* const* Reference) {}
  // Removes the layer's entry from the legend window, when the window exists.
  virtual void RemoveLayerLegend(TMapLayer& Layer) {}
  virtual void ApplyItemZIndex(int Category, int Item) {}
  // Appends layer to the weather map and gives its slot.
  virtual int AddLayerToMap(const std::shared_ptr<TMapLayer>& Layer) = 0;
  // Gives the item's layer its units text, loop item and legend suppression, then adds the
  // item's legend entry when its layer defines one and has none yet.
  virtual void AddItemLegend(int Category, int Item, double DataMinimum, double DataMaximum) {}
  // Updates the item's buttons on the layer selector and repaints it.
  virtual void UpdateItemButtons(int Category, int Item) {}
  // Refills the layer-order panel when it is shown.
  virtual void RefreshLayerOrderPanel() {}
  // The product's build has finished (the command-line job counts them).
  virtual void ProductLoaded(int Category, int Item) {}
  // The product's download or build failed (reason says why); it has stopped being busy and is
  // tried again on its next refresh. A command-line job stops waiting for it.
  virtual void ProductFailed(int Category, int Item, const std::string& Reason) {}

  void ProductDownloadFailed(int Category, int Item, const std::string& Reason) final;
};

// Installs the host for the frame and the download service (nullptr: none). Main thread only.
void InstallProductHost(TProductHost* Host);
// The installed host, or nullptr.
TProductHost* InstalledProductHost();
// Draws the map again through the installed host, if any.
void RenderProductFrame();

// Runs the current call (ProductCategory, ProductItem, ProductDownloaded, ProductVisible).
void AssembleProduct();

// The layer as the kind named by the second argument's type, as the layer answers; null when it
// is another kind.
inline TMapShapeLayer* LayerOfKind(TMapLayer& Layer, std::type_identity<TMapShapeLayer>) {
  return Layer.ShapeLayer();
}
inline TImageRasterLayer* LayerOfKind(TMapLayer& Layer, std::type_identity<TImageRasterLayer>) {
  return Layer.ImageRaster();
}
inline TImageAnimatedRasterLayer* LayerOfKind(TMapLayer& Layer,
                                              std::type_identity<TImageAnimatedRasterLayer>) {
  return Layer.ImageLoop();
}

// The layer as the kind Kind; a layer of another kind is an error (std::bad_cast).
template <typename Kind>
Kind& LayerAs(TMapLayer& Layer) {
  if (Kind* kind = LayerOfKind(Layer, std::type_identity<Kind>{}))
    return *kind;
  throw std::bad_cast();
}

// The first steps of a build: the item's layer, created as a Layer when it has none (the call's
// NewLayer is set then). A layer of another kind is an error (std::bad_cast).
template <typename Layer>
Layer& ProductLayer(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  Call.NewLayer = Item.Layer == nullptr;
  if (Call.NewLayer)
    Item.Layer = std::make_shared<Layer>();
  return LayerAs<Layer>(*Item.Layer);
}

// The item's layer when it is a shape layer (the kind the point, outline and text products
// build); null when the item has no layer or one of another kind.
TMapShapeLayer* ItemShapeLayer(const TWeatherProductCategoryItem& Item);

// The last steps of a build, once the branch has filled the layer: registers it with the weather
// map when the item has no slot yet, applies the item's z-order, shows a new layer (a refreshed
// one only when the call asks for it) and fades it in over ten frames, unless the item refreshes
// silently and the layer existed.
void PresentProductLayer(TWeatherProductCategoryItem& Item, const TProductCall& Call);

// Milliseconds of a monotonic clock: the tick count kept in LastTick.
std::int64_t TickCount64();

}  // namespace sq
