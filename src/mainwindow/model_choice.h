#pragma once
// The head bar's model choice as data: the lists its boxes offer (NAM and RAP runs, which GFS
// captions) and the layer settings "Load" writes for the chosen
// item. No widgets here; the head bar shows and edits these.

#include <string>
#include <utility>
#include <vector>

#include "foundations/coordinates.h"
#include "products/model_grid_texts.h"

namespace sq {

enum : int { ChoiceNdfd = 0, ChoiceGfs = 1, ChoiceNam = 2, ChoiceRap = 3 };

struct TModelChoice {
  int Model = ChoiceNdfd;
  int Region = 0;
  int Product = 0;
  int Hour = 0;
  int RunIndex = 0;     // 0: the newest run
  std::string RunText;  // the run list's selected entry
  bool Animation = false;
  bool Contours = false;
  bool CustomArea = false;
  TMapPoint2D Anchor, Corner;     // the custom area's corners, longitude and latitude; (0, 0) unset
  bool ZeroHourCaptions = false;  // the GFS product box holds the 0-hour captions
};

// The category "Load" fills: contours (11) for a model other than NDFD with "Contours", else 10.
int ModelChoiceCategory(const TModelChoice& Choice);

// "Custom area not defined." when the custom area is chosen and a corner was not picked; empty
// when the choice can load.
std::string ModelChoiceProblem(const TModelChoice& Choice);

// The settings "Load" writes, in order, as (name, value); corners clamped to the globe.
std::vector<std::pair<std::string, std::string>> ModelChoiceSettings(const TModelChoice& Choice);

// The run list of the NAM ("Latest (HZ)" then 70 runs 6 hours apart) and RAP ("Latest (HZ)"
// then 12 runs an hour apart) box at Now.
std::vector<std::string> NamRunList(TRunTime Now);
std::vector<std::string> RapRunList(TRunTime Now);

// The GFS product box shows the 0-hour captions exactly without animation at hour entry 0.
bool GfsZeroHourCaptionsWanted(bool Animation, int HourIndex);

}  // namespace sq
