/*
 * Copies a product's display settings from its text settings into the layer that draws it.
 * ApplyPaletteSettings is the main path: it applies chroma keys and filters first, then picks the
 * colour mode and builds the lookup texture, handing that texture to the animated layer if there
 * is one. ApplyContourSettings is separate and tolerates missing keys. An item without image layer
 * data still has its chroma key and filter settings parsed, so a malformed one can raise there
 * too.
 */
#include "products/display_settings.h"

#include <cctype>

#include "engine/palette_texture.h"
#include "engine/render.h"
#include "foundations/numbers.h"
#include "products/image_products.h"

namespace sq {

namespace {

TImageLayerData* LayerDataOf(TWeatherProductCategoryItem& Item) {
  return Item.Layer ? Item.Layer->ImageData() : nullptr;
}

int DisplayIntegerSetting(const TWeatherProductCategoryItem& Item, const std::string& Name) {
  return StrToInt(ItemSetting(Item, Name));
}

// Booleans as the settings store writes them ("-1", "0") and their spelled-out forms.
bool BooleanSetting(const TWeatherProductCategoryItem& Item, const std::string& Name) {
  std::string text = ItemSetting(Item, Name);
  for (char& c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  if (text == "-1" || text == "1" || text == "true")
    return true;
  if (text == "0" || text == "false")
    return false;
  // Empty text ends here as well, which is how ApplyContourSettings notices an absent key.
  throw EConvertError("'" + text + "' is not a valid boolean value");
}

}  // namespace

void ApplyChromaKeySettings(TWeatherProductCategoryItem& Item) {
  TImageLayerData* layer = LayerDataOf(Item);
  const int count = DisplayIntegerSetting(Item, "chromaKeyCount");
  // The keys are built in a local list, so a setting that fails to convert leaves the layer's
  // earlier keys whole. A negative count gives an empty list, which clears them.
  std::vector<TChromaKey> keys(std::size_t(std::max(count, 0)));
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    const auto color = std::uint32_t(DisplayIntegerSetting(Item, "chromaKeyColor" + n));
    // Red sits in the low byte: 0x0080FF gives red 255, green 128, blue 0.
    keys[k].Red = std::uint8_t(color);
    keys[k].Green = std::uint8_t(color >> 8);
    keys[k].Blue = std::uint8_t(color >> 16);
    keys[k].Leniency = std::uint8_t(DisplayIntegerSetting(Item, "chromaKeyLeniency" + n));
    keys[k].Alpha = std::uint8_t(DisplayIntegerSetting(Item, "chromaKeyNewTrans" + n));
  }
  if (layer)
    layer->TransparentColors = std::move(keys);
}

void ApplyFilterSettings(TWeatherProductCategoryItem& Item) {
  static constexpr std::uint8_t Bits[] = {ImageFlagNoise, ImageFlagInfrared, ImageFlagWaterVapor,
                                          ImageFlagLandMask};
  std::uint8_t flags = 0;
  const int count = DisplayIntegerSetting(Item, "filterCount");
  for (int k = 1; k <= count; ++k) {
    const int filter = DisplayIntegerSetting(Item, "filter" + std::to_string(k));
    // Filters 0 and 2 together give ImageFlagNoise | ImageFlagWaterVapor. The range test guards
    // the array index; other numbers are ignored.
    if (filter >= 0 && filter <= 3)
      flags |= Bits[filter];
  }
  if (TImageLayerData* layer = LayerDataOf(Item))
    layer->Flags = flags;
}

const TColorPalette* FindPalette(const TWeatherProductCategoryItem& Item,
                                 std::string_view SettingName) {
  const std::string name = ItemSetting(Item, SettingName);
  const TImageProductLinks& links = ImageProductLinks();
  // A built-in palette hides a user palette of the same name.
  if (const TColorPalette* builtIn = NamedPalette(links.BuiltInPalettes, name))
    return builtIn;
  return NamedPalette(links.UserPalettes, name);
}

void ApplyPaletteSettings(TWeatherProductCategoryItem& Item,
                          const TWeatherProductCategoryItem& PaletteItem,
                          TTextureFilter TextureFilter, const TColorPalette* DataPalette,
                          bool Scaled, bool FullRange, const TProductCall& Call) {
  ApplyChromaKeySettings(Item);
  ApplyFilterSettings(Item);
  TImageLayerData* layer = LayerDataOf(Item);
  if (!layer)
    return;
  layer->ColorMode = std::uint8_t(DisplayIntegerSetting(Item, "enchancementMode"));
  layer->Smoother.Filter = TextureFilter;
  const TColorPalette* colors = FindPalette(Item, "colorPal");
  // The legend strip shows the item's palette, also for an image drawn in its own colours.
  if (colors)
    CopyPalette(*colors, layer->Palette);
  if (layer->ColorMode == ColorModeSource)
    return;
  // Without the smoothing shader the smoothing modes fall back to their palette modes, also
  // when no palette is named.
  if (!SmoothingShaderReady()) {
    if (layer->ColorMode == ColorModeDataValue)
      layer->ColorMode = ColorModePalette;
    else if (layer->ColorMode == ColorModeRedData)
      layer->ColorMode = ColorModePaletteOffset;
  }
  if (!colors)
    return;
  if (layer->ColorMode == ColorModePalette || layer->ColorMode == ColorModeDataValue) {
    // A palette passed by the caller goes before the one named in PaletteItem's settings. With
    // neither, an empty palette is stored, so the remap of an earlier product does not linger.
    const TColorPalette* remap = DataPalette ? DataPalette : FindPalette(PaletteItem, "dataPal");
    layer->Smoother.ValuePalette = remap ? *remap : TColorPalette{};
  }
  // The last entry is taken as the top value, so the palette's entries need to be in ascending
  // order.
  if (!layer->Palette.Entries.empty())
    layer->Smoother.MaxValue = layer->Palette.Entries.back().Value;
  layer->Smoother.LookupTexture.reset();
  PaletteToTexture(layer->Palette, layer->Smoother.LookupTexture, Scaled, FullRange,
                   Call.DataMaximum, Call.DataMinimum);
  // The loop drawer reads the lookup and top value from the animated layer itself.
  if (TMapAnimatedRasterLayer* loop = Item.Layer ? Item.Layer->RasterLoop() : nullptr) {
    // The texture is moved, not shared, so after this the loop holds it and the layer's smoother
    // does not.
    loop->LookupTexture = std::move(layer->Smoother.LookupTexture);
    loop->MaxValue = layer->Smoother.MaxValue;
  }
}

// The seven contour values; raises EConvertError at the first missing or malformed one, after
// storing those before it.
void ReadContour(const TWeatherProductCategoryItem& Item, TMapImageContour& Contour) {
  // The order matters when a key is missing: the fields above it already have new values and those
  // below keep their old ones.
  Contour.Smoothing = BooleanSetting(Item, "contourSmoothing");
  Contour.Borders = BooleanSetting(Item, "contourBorders");
  Contour.DisplayRaster = BooleanSetting(Item, "contourDisplayRaster");
  Contour.RolloverText = BooleanSetting(Item, "contourRolloverText");
  Contour.Color = TColor(DisplayIntegerSetting(Item, "contourColor"));
  Contour.Smoothness = DisplayIntegerSetting(Item, "contourSmoothness");
  Contour.Step = std::uint8_t(DisplayIntegerSetting(Item, "contourStep"));
}

void ApplyContourSettings(TWeatherProductCategoryItem& Item) {
  if (!Item.Layer)
    return;
  try {
    if (TImageRasterLayer* layer = Item.Layer->ImageRaster()) {
      layer->UseContours = BooleanSetting(Item, "useContours");
      ReadContour(Item, layer->Contour);
      layer->DrawContours = layer->UseContours;
    } else if (TImageAnimatedRasterLayer* loop = Item.Layer->ImageLoop()) {
      // Done before any setting is read, so front() below has an element and the loop starts from
      // default contour values.
      loop->Contours.assign(1, TMapImageContour{});
      loop->FluidContours = BooleanSetting(Item, "contourFluidAnimation");
      loop->UseContours = BooleanSetting(Item, "useContours");
      ReadContour(Item, loop->Contours.front());
      // A loop with fluid contours sets this to false unless it is a single frame: useContours and
      // contourFluidAnimation both true with singleframe false gives false. Being assigned last,
      // it keeps its former value if an earlier key fails.
      loop->DrawContours =
          loop->UseContours && (BooleanSetting(Item, "singleframe") || !loop->FluidContours);
    }
  } catch (const EConvertError&) {
    // A product without contour keys keeps its contour fields.
  }
}

}  // namespace sq
