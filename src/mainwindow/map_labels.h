#pragma once
// The on-map labels of loaded products (LayerMapLabels, drawn at the lower left of the map or at
// a custom position): made and restyled from each item's map-label settings, the local-radar
// labels named after the sites that show their product, freed when a product goes. Main thread
// only.

#include "engine/screen_elements.h"

namespace sq {

// Creates the label of (Category, Item) unless its "showMapLabel" is "0", restyles an existing
// one from the item's settings (its own font, colour, custom position), then renews the
// local-radar labels.
void ApplyMapLabelSettings(int Category, int Item);

// Gives every local-radar label the identifiers of the sites that show (or are loading) its
// product; a label no site shows is freed.
void UpdateLocalRadarLabels();

// Frees the label of (Category, Item), when it has one.
void FreeMapLabel(int Category, int Item);

// Frees every label and its own font.
void ClearMapLabels();

// What a label shows of its catalogue item (the frame's label source); false outside the
// catalogue.
bool MapLabelItemState(std::int32_t Category, std::int32_t Item, TLabelItemState& State);

}  // namespace sq
