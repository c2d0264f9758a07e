/*
 * Keeps the legend's entry list in LegendState and derives captions and textures from it. Entries
 * come in through AppendLegendEntry. A removal is a rebuild: LegendEntriesWithout copies the
 * entries that stay, and these can be appended again once ClearLegendEntries has emptied the list.
 * Captions take a fixed data time from the layer, or, for a looping layer, the time ShownFrameTime
 * works out from the animation's present position. Creating textures needs the map context to be
 * current, so SetLegendTexture and ClearLegendEntries ask for it first.
 */
#include "engine/legend.h"

#include <algorithm>

#include "engine/legend_values.h"
#include "engine/render.h"

namespace sq {

TLegendState LegendState;

void ResetLegendState() { LegendState = {}; }

// Gives nothing unless the layer is time-stamped, has an animation and has frame times;
// AnimatedLegendCaptions then leaves its caption alone.
std::optional<TShownFrameTime> TMapAnimatedRasterLayer::ShownFrameTime() const {
  if (!TimeStamped || !Animation || FrameTimes.empty())
    return std::nullopt;
  return TShownFrameTime{
      LegendFrameTime(FrameTimes, GetAnimationFrame(*Animation, 1), Animation->Continuous),
      CatalogueItem};
}

int AppendLegendEntry(TMapLayer* Layer, const std::string& Name, bool MakeTexture,
                      const std::string& Units, float MinValue, float MaxValue) {
  if (!Layer)
    return -1;
  // Refused before anything is changed, so a result of -1 leaves the list, the animated flag and
  // the layer untouched.
  if (Layer->PaletteLegend) {
    const TColorPalette* palette = Layer->LegendPalette();
    if (!palette || palette->Entries.empty())
      return -1;
  }
  TQZLegendEntry entry;
  entry.Name = Name;
  entry.Layer = Layer;
  entry.Units = Units;
  entry.MakeTexture = MakeTexture;
  entry.MinValue = MinValue;
  entry.MaxValue = MaxValue;
  LegendState.LegendEntries.push_back(std::move(entry));
  // Raised here and lowered when the list is cleared, so clearing and appending again brings it up
  // to date after a removal.
  if (Layer->HasFrameTimes())
    LegendState.LegendHasAnimatedLayer = true;
  Layer->InLegend = true;
  return int(LegendState.LegendEntries.size()) - 1;
}

std::optional<std::vector<TQZLegendEntry>> LegendEntriesWithout(const TMapLayer* Layer,
                                                                bool OnlyFirst) {
  const auto belongs = [Layer](const TQZLegendEntry& Entry) { return Entry.Layer == Layer; };
  // No value means there is nothing to remove; an empty vector means that the last entry goes.
  if (std::none_of(LegendState.LegendEntries.begin(), LegendState.LegendEntries.end(), belongs))
    return std::nullopt;
  std::vector<TQZLegendEntry> kept;
  bool firstGone = false;
  for (const TQZLegendEntry& entry : LegendState.LegendEntries) {
    // For entries of layers A, B, A, removing A leaves B, or with OnlyFirst B, A.
    if (belongs(entry) && !(OnlyFirst && firstGone)) {
      firstGone = true;
      continue;
    }
    // The values follow the member order, in which MaxValue stands before MinValue. The texture
    // cannot be copied, hence nullptr.
    kept.push_back(TQZLegendEntry{entry.Name, entry.Layer, entry.Units, entry.MakeTexture, nullptr,
                                  entry.MaxValue, entry.MinValue});
  }
  return kept;
}

void ClearLegendEntries() {
  // The context is asked for only when a texture exists, so a list without textures clears without
  // a device.
  const bool anyTexture =
      std::any_of(LegendState.LegendEntries.begin(), LegendState.LegendEntries.end(),
                  [](const TQZLegendEntry& Entry) { return Entry.Texture != nullptr; });
  if (anyTexture && !MakeMapContextCurrent()) {
    // The device and its context are gone, and with them the textures' storage: there is no
    // context left to delete the names in, so only the handles go.
    for (TQZLegendEntry& entry : LegendState.LegendEntries)
      if (entry.Texture)
        entry.Texture->Abandon();
  }
  LegendState.LegendEntries.clear();
  LegendState.LegendHasAnimatedLayer = false;
}

std::string LegendEntryCaption(const TQZLegendEntry& Entry) {
  if (!Entry.Layer || !Entry.Layer->TimeStamped)
    return Entry.Name;
  return LegendTimedName(Entry.Name, Entry.Layer->DataTime);
}

std::vector<TLegendCaption> AnimatedLegendCaptions() {
  std::vector<TLegendCaption> captions;
  if (!LegendState.LegendHasAnimatedLayer)
    return captions;
  for (std::size_t i = 0; i < LegendState.LegendEntries.size(); ++i) {
    const TMapLayer* layer = LegendState.LegendEntries[i].Layer;
    const std::optional<TShownFrameTime> shown = layer ? layer->ShownFrameTime() : std::nullopt;
    if (!shown)
      continue;
    const TDateTime time = shown->Time;
    // A negative coordinate marks a layer without a catalogue item. The entry is read again after
    // this call, so the callback must not remove entries.
    if (shown->CatalogueItem.X >= 0 && shown->CatalogueItem.Y >= 0 &&
        LegendState.LegendFrameTimeShown)
      LegendState.LegendFrameTimeShown(shown->CatalogueItem, time);
    captions.push_back({i, LegendTimedName(LegendState.LegendEntries[i].Name, time)});
  }
  return captions;
}

bool SetLegendTexture(TQZLegendEntry& Entry, const std::vector<TD3DColor>& Pixels) {
  // Exactly 512 × 32 = 16384 pixels are accepted, since Fill gets a pointer and a row size but no
  // count.
  if (Pixels.size() != std::size_t(LegendTextureWidth) * LegendTextureHeight ||
      !MakeMapContextCurrent())
    return false;
  std::vector<TD3DColor> keyed(Pixels);
  std::replace(keyed.begin(), keyed.end(), LegendTextureKey, TD3DColor(0));
  auto texture = std::make_unique<gfx::Texture>();
  // Device colours are stored blue, green, red, alpha: the texture's byte order.
  if (!texture->Create(LegendTextureWidth, LegendTextureHeight) ||
      !texture->Fill(reinterpret_cast<const std::uint8_t*>(keyed.data()),
                     LegendTextureWidth * int(sizeof(TD3DColor))))
    return false;
  // Entry changes only after both steps have succeeded; a failure leaves it as it was.
  Entry.Texture = std::move(texture);
  return true;
}

// The pointers are borrowed: they hold until an entry's texture is replaced or the list is
// cleared.
std::vector<const gfx::Texture*> LegendTextures() {
  std::vector<const gfx::Texture*> textures;
  for (const TQZLegendEntry& entry : LegendState.LegendEntries)
    if (entry.Texture)
      textures.push_back(entry.Texture.get());
  return textures;
}

}  // namespace sq
