#pragma once
// What the legend window shows and how it fades, apart from its widgets and textures: the colour
// strip of a palette legend, the five value labels under it, the opacity step towards the
// pointer, and the data time of a looping layer's current frame.

#include <cstdint>
#include <string>
#include <vector>

#include "foundations/colors.h"
#include "foundations/globals.h"

namespace sq {

// One row of Width device colours: pixel x shows the palette's blended colour of
// first + (last - first) * x / Width, first and last being the values of its first and last
// entries. Empty for an empty palette or a width below 1.
std::vector<TD3DColor> LegendStripRow(const TColorPalette& Palette, int Width);

// The five labels under the strip, for MinValue .. MaxValue when either is not 0, else for the
// palette's first .. last values: whole numbers when the range is 5 or more, else "0.0000"
// below a range of 0.02 and "0.00" otherwise.
std::vector<std::string> LegendValueLabels(const TColorPalette& Palette, float MinValue,
                                           float MaxValue);

// The window's opacity after one timer tick: a tenth of the way towards 240 with the pointer
// over the window, 45 without (rounded halves to even, so it rests 5 short of the target).
int LegendAlphaStep(int Alpha, bool PointerInside);

// The data time of frame position Frame (limited to the frames there are) of a looping layer:
// the nearest frame's time, or with Continuous the time between the frame and the next one.
// 0 when there are no frame times.
TDateTime LegendFrameTime(const std::vector<TDateTime>& FrameTimes, double Frame, bool Continuous);

// An entry's caption with its data time: Name, the date (month/day/year), the time "hh:mm" and
// "UTC", separated by blanks.
std::string LegendTimedName(const std::string& Name, TDateTime DataTime);

}  // namespace sq
