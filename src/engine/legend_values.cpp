/*
 * Computes the legend's colours, labels, opacity and times from plain values, without keeping any
 * state. Empty palettes, empty frame lists and values that are not finite are caught before they
 * reach an index or a conversion.
 */
#include "engine/legend_values.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "foundations/numbers.h"

namespace sq {

std::vector<TD3DColor> LegendStripRow(const TColorPalette& Palette, int Width) {
  std::vector<TD3DColor> row;
  if (Palette.Entries.empty() || Width < 1)
    return row;
  const double first = Palette.Entries.front().Value;
  const double last = Palette.Entries.back().Value;
  row.reserve(std::size_t(Width));
  // Dividing by Width keeps the last value itself off the strip: 0 to 100 over 4 pixels samples 0,
  // 25, 50 and 75.
  for (int x = 0; x < Width; ++x)
    row.push_back(PaletteColorAt(Palette, true, first + (last - first) * x / Width));
  return row;
}

std::vector<std::string> LegendValueLabels(const TColorPalette& Palette, float MinValue,
                                           float MaxValue) {
  double low = MinValue, high = MaxValue;
  if (MinValue == 0 && MaxValue == 0 && !Palette.Entries.empty()) {
    low = Palette.Entries.front().Value;
    high = Palette.Entries.back().Value;
  }
  const double range = high - low;
  std::vector<std::string> labels;
  // A range of 0 to 40 gives 0, 10, 20, 30 and 40. A value that is not finite becomes an empty
  // label, so there are still five.
  for (int i = 0; i <= 4; ++i) {
    const double value = low + range * i / 4;
    if (!std::isfinite(value))
      labels.push_back("");
    else if (range >= 5)
      labels.push_back(std::to_string(Round(value)));
    else
      labels.push_back(FormatFloat(range < 0.02 ? "0.0000" : "0.00", value));
  }
  return labels;
}

int LegendAlphaStep(int Alpha, bool PointerInside) {
  const int target = PointerInside ? 240 : 45;
  // From 100 towards 240 the step is 14; at 235 it is 0.5, which rounds to 0.
  return Alpha + int(Round((target - Alpha) / 10.0));
}

TDateTime LegendFrameTime(const std::vector<TDateTime>& FrameTimes, double Frame, bool Continuous) {
  if (FrameTimes.empty())
    return 0;
  const double last = double(FrameTimes.size() - 1);
  // Keeps the conversion to an index within the list; NaN or infinity counts as frame 0.
  const double p = std::isfinite(Frame) ? std::clamp(Frame, 0.0, last) : 0.0;
  if (!Continuous)
    return FrameTimes[std::size_t(Round(p))];
  const std::size_t i = std::size_t(p);
  // The last frame has no successor to blend with. Before it, position 0.5 between times 10.0 and
  // 10.5 gives 10.25.
  if (p >= last)
    return FrameTimes[i];
  return FrameTimes[i] + (p - double(i)) * (FrameTimes[i + 1] - FrameTimes[i]);
}

std::string LegendTimedName(const std::string& Name, TDateTime DataTime) {
  using namespace std::chrono;
  if (!std::isfinite(DataTime) || std::fabs(DataTime) > 3e6)  // beyond any calendar we show
    return Name;
  // Whole minutes since 30 December 1899, rounded to the millisecond first as dates are.
  const auto milliseconds = std::llround(DataTime * 86'400'000.0);
  const sys_time<std::chrono::milliseconds> moment =
      sys_days(year(1899) / December / 30) + std::chrono::milliseconds(milliseconds);
  // Rounding down, not towards zero, keeps the time of day positive before the epoch: -0.25 is 29
  // December 1899, 18:00.
  const sys_days day = floor<days>(moment);
  const year_month_day date(day);
  const hh_mm_ss time(floor<minutes>(moment - day));
  char text[64];
  std::snprintf(text, sizeof text, " %u/%u/%d %02d:%02d UTC", unsigned(date.month()),
                unsigned(date.day()), int(date.year()), int(time.hours().count()),
                int(time.minutes().count()));
  return Name + text;
}

}  // namespace sq
