#include "products/display_settings.h"

#include <cctype>

#include "engine/palette_texture.h"
#include "engine/render.h"
#include "foundations/numbers.h"
#include "products/image_products.h"

namespace sq {

namespace {

TImageRasterLayer* RasterLayerOf(TWeatherProductCategoryItem& Item) {
  return dynamic_cast<TImageRasterLayer*>(Item.Layer.get());
}

int IntegerSetting(const TWeatherProductCategoryItem& Item, const std::string& Name) {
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
  throw EConvertError("'" + text + "' is not a valid boolean value");
}

const TColorPalette* LastNamed(const std::vector<TMapColorPalette>* List, const std::string& Name) {
  const TColorPalette* found = nullptr;
  if (List)
    for (const auto& palette : *List)
      if (palette.Name == Name)
        found = &palette.Colors;
  return found;
}

}  // namespace

void ApplyChromaKeySettings(TWeatherProductCategoryItem& Item) {
  TImageRasterLayer* layer = RasterLayerOf(Item);
  const int count = IntegerSetting(Item, "chromaKeyCount");
  std::vector<TChromaKey> keys(std::size_t(std::max(count, 0)));
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    const auto color = std::uint32_t(IntegerSetting(Item, "chromaKeyColor" + n));
    keys[k].Red = std::uint8_t(color);
    keys[k].Green = std::uint8_t(color >> 8);
    keys[k].Blue = std::uint8_t(color >> 16);
    keys[k].Leniency = std::uint8_t(IntegerSetting(Item, "chromaKeyLeniency" + n));
    keys[k].Alpha = std::uint8_t(IntegerSetting(Item, "chromaKeyNewTrans" + n));
  }
  if (layer)
    layer->TransparentColors = std::move(keys);
}

void ApplyFilterSettings(TWeatherProductCategoryItem& Item) {
  static constexpr std::uint8_t Bits[] = {ImageFlagNoise, ImageFlagInfrared, ImageFlagWaterVapor,
                                          ImageFlagLandMask};
  std::uint8_t flags = 0;
  const int count = IntegerSetting(Item, "filterCount");
  for (int k = 1; k <= count; ++k) {
    const int filter = IntegerSetting(Item, "filter" + std::to_string(k));
    if (filter >= 0 && filter <= 3)
      flags |= Bits[filter];
  }
  if (TImageRasterLayer* layer = RasterLayerOf(Item))
    layer->Flags = flags;
}

const TColorPalette* FindPalette(const TWeatherProductCategoryItem& Item, std::string_view SettingName) {
  const std::string name = ItemSetting(Item, SettingName);
  const TImageProductLinks& links = ImageProductLinks();
  if (const TColorPalette* builtIn = LastNamed(links.BuiltInPalettes, name))
    return builtIn;
  return LastNamed(links.UserPalettes, name);
}

void ApplyPaletteSettings(TWeatherProductCategoryItem& Item, const TWeatherProductCategoryItem& PaletteItem,
                          TTextureFilter TextureFilter, const TColorPalette* DataPalette,
                          bool Scaled, bool FullRange, const TProductCall& Call) {
  ApplyChromaKeySettings(Item);
  ApplyFilterSettings(Item);
  TImageRasterLayer* layer = RasterLayerOf(Item);
  if (!layer)
    return;
  layer->ColorMode = std::uint8_t(IntegerSetting(Item, "enchancementMode"));
  layer->Smoother.Filter = TextureFilter;
  if (layer->ColorMode == ColorModeSource)
    return;
  if (!SmoothingShaderReady) {
    if (layer->ColorMode == ColorModeDataValue)
      layer->ColorMode = ColorModePalette;
    else if (layer->ColorMode == ColorModeRedData)
      layer->ColorMode = ColorModePaletteOffset;
  }
  const TColorPalette* colors = FindPalette(Item, "colorPal");
  if (!colors)
    return;
  CopyPalette(*colors, layer->Palette);
  if (layer->ColorMode == ColorModePalette || layer->ColorMode == ColorModeDataValue) {
    const TColorPalette* remap = DataPalette ? DataPalette : FindPalette(PaletteItem, "dataPal");
    layer->Smoother.ValuePalette = remap ? *remap : TColorPalette{};
  }
  if (!layer->Palette.Entries.empty())
    layer->Smoother.MaxValue = layer->Palette.Entries.back().Value;
  layer->Smoother.LookupTexture.reset();
  PaletteToTexture(layer->Palette, layer->Smoother.LookupTexture, Scaled, FullRange,
                   Call.DataMaximum, Call.DataMinimum);
}

void ApplyContourSettings(TWeatherProductCategoryItem& Item) {
  TImageRasterLayer* layer = RasterLayerOf(Item);
  if (!layer)
    return;
  try {
    layer->UseContours = BooleanSetting(Item, "useContours");
    TMapImageContour& contour = layer->Contour;
    contour.Smoothing = BooleanSetting(Item, "contourSmoothing");
    contour.Borders = BooleanSetting(Item, "contourBorders");
    contour.DisplayRaster = BooleanSetting(Item, "contourDisplayRaster");
    contour.RolloverText = BooleanSetting(Item, "contourRolloverText");
    contour.Color = TColor(IntegerSetting(Item, "contourColor"));
    contour.Smoothness = IntegerSetting(Item, "contourSmoothness");
    contour.Step = std::uint8_t(IntegerSetting(Item, "contourStep"));
    layer->DrawContours = layer->UseContours;
  } catch (const EConvertError&) {
    // A product without contour keys keeps its contour fields.
  }
}

}  // namespace sq
