#pragma once
// The legend entries: one per legend-bearing layer, in the order the legend window lists them,
// each with an optional texture that the screen stage draws under the layer's label. The legend
// window keeps its panels beside this list; this unit keeps what needs no widgets: which layers
// may have an entry, the entry list itself, its rebuild after a removal, the captions with data
// times, and the textures. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/map_types.h"
#include "foundations/colors.h"
#include "foundations/globals.h"
#include "gfx/texture.h"

namespace sq {

// Size of an entry's texture, in pixels.
constexpr int LegendTextureWidth = 512, LegendTextureHeight = 32;
// Pixels of this colour in a rendered entry are transparent in its texture.
constexpr TD3DColor LegendTextureKey = 0xFF808080;

struct TQZLegendEntry {
  std::string Name;
  TMapLayer* Layer = nullptr;  // identifies the entry; not owned
  std::string Units;
  bool MakeTexture = false;
  std::unique_ptr<gfx::Texture> Texture;  // the entry as the map shows it; null until rendered
  float MaxValue = 0, MinValue = 0;       // 0 and 0: the palette's range
};

struct TLegendState {
  std::vector<TQZLegendEntry> LegendEntries;
  // Some entry belongs to an animated raster layer, whose caption follows its loop.
  bool LegendHasAnimatedLayer = false;
  // Told the data time a looping layer shows, for the catalogue item that owns the layer.
  std::function<void(TPoint CatalogueItem, TDateTime FrameTime)> LegendFrameTimeShown;
};
extern TLegendState LegendState;
// Back to the state of a fresh start.
void ResetLegendState();

// Appends an entry for Layer (without texture) and marks the layer InLegend; gives its index.
// Nothing is added, and -1 given, for a null layer or a palette legend without palette colours.
int AppendLegendEntry(TMapLayer* Layer, const std::string& Name, bool MakeTexture,
                      const std::string& Units, float MinValue, float MaxValue);

// The entries that stay when Layer's entries go (with OnlyFirst only its first one), in order and
// without textures, ready to be added again; nothing when no entry belongs to Layer.
std::optional<std::vector<TQZLegendEntry>> LegendEntriesWithout(const TMapLayer* Layer,
                                                                bool OnlyFirst);

// Releases every texture and empties the list. The layers are not read: they may be gone.
void ClearLegendEntries();

// The entry's name line: Name, with the layer's data time when the layer is time-stamped.
std::string LegendEntryCaption(const TQZLegendEntry& Entry);

struct TLegendCaption {
  std::size_t Entry = 0;
  std::string Text;
};

// The name lines of the entries whose layers loop, at the frame each loop shows now; each such
// time is also passed to LegendFrameTimeShown for a layer owned by a catalogue item.
std::vector<TLegendCaption> AnimatedLegendCaptions();

// Gives Entry a texture of the rendered entry: LegendTextureWidth x LegendTextureHeight device
// colours, top row first, LegendTextureKey made transparent. Needs the map device; false, with
// no texture, without it or for pixels of another count.
bool SetLegendTexture(TQZLegendEntry& Entry, const std::vector<TD3DColor>& Pixels);

// The entries' textures in list order, for the screen stage (entries without one are left out).
std::vector<const gfx::Texture*> LegendTextures();

}  // namespace sq
