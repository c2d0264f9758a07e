/*
 * Turns a model choice into the name and value pairs a layer is loaded with, and builds the run
 * lists offered for NAM and RAP. Everything works from its arguments alone and shares no state.
 * ModelChoiceSettings does not check the custom area, so ModelChoiceProblem has to be asked first;
 * otherwise an unpicked corner is written out as 0, 0.
 */
#include "mainwindow/model_choice.h"

#include <algorithm>

#include "foundations/numbers.h"
#include "mainwindow/status_polling.h"

namespace sq {

namespace {

const char* Switch(bool On) { return On ? "-1" : "0"; }

// With a limit of 180, 200 gives 180 and -200 gives -180. A NaN fails both comparisons and ends as
// -Limit, so the result is always a number in range.
double Clamped(double Value, double Limit) {
  return Value > Limit ? Limit : Value >= -Limit ? Value : -Limit;
}

// The hour counts from the run's own midnight and has no leading zero: a 06:00 run gives "6".
std::string HourText(TRunTime Run) {
  const auto day = std::chrono::floor<std::chrono::days>(Run);
  return std::to_string(std::chrono::floor<std::chrono::hours>(Run - day).count());
}

std::vector<std::string> RunList(TRunTime Latest, int Count, std::chrono::hours Step) {
  std::vector<std::string> runs{"Latest (" + HourText(Latest) + "Z)"};
  // Entry 0 is the newest run, so k starts at 1 and entry k lies k steps back: with a 12Z run and
  // 6-hour steps, entry 1 is 06Z and entry 2 is 00Z.
  for (int k = 1; k <= Count; ++k)
    runs.push_back(RunStamp(std::chrono::floor<std::chrono::hours>(Latest) - Step * k));
  return runs;
}

}  // namespace

int ModelChoiceCategory(const TModelChoice& Choice) {
  return Choice.Model != ChoiceNdfd && Choice.Contours ? 11 : 10;
}

std::string ModelChoiceProblem(const TModelChoice& Choice) {
  // A request needs the area's two corners: a pick of one corner is no area yet.
  const TMapPoint2D unset{0, 0};
  if (Choice.CustomArea && (Choice.Anchor == unset || Choice.Corner == unset))
    return "Custom area not defined.";
  return {};
}

std::vector<std::pair<std::string, std::string>> ModelChoiceSettings(const TModelChoice& Choice) {
  std::vector<std::pair<std::string, std::string>> settings{
      {"regionIdx", std::to_string(Choice.Region)},
      {"productIdx", std::to_string(Choice.Product)},
      {"timeIdx", std::to_string(Choice.Hour)},
      {"singleframe", Switch(!Choice.Animation)}};
  if (Choice.Model == ChoiceNdfd)
    return settings;
  // Index 0 writes "0" because its list entry is a caption such as "Latest (12Z)", not a run
  // stamp.
  settings.emplace_back("modelrun", Choice.RunIndex > 0 ? Choice.RunText : "0");
  if (Choice.Model == ChoiceGfs) {
    settings.emplace_back("customarea", Switch(Choice.CustomArea));
    settings.emplace_back("ca1X", FloatToStr(Clamped(Choice.Anchor.X, 180)));
    settings.emplace_back("ca1Y", FloatToStr(Clamped(Choice.Anchor.Y, 90)));
    settings.emplace_back("ca2X", FloatToStr(Clamped(Choice.Corner.X, 180)));
    settings.emplace_back("ca2Y", FloatToStr(Clamped(Choice.Corner.Y, 90)));
    settings.emplace_back("listtag1", Switch(Choice.ZeroHourCaptions));
  }
  return settings;
}

std::vector<std::string> NamRunList(TRunTime Now) {
  return RunList(NamRunTime(Now), 70, std::chrono::hours(6));
}

std::vector<std::string> RapRunList(TRunTime Now) {
  return RunList(RapRunTime(Now), 12, std::chrono::hours(1));
}

bool GfsZeroHourCaptionsWanted(bool Animation, int HourIndex) {
  return !Animation && HourIndex == 0;
}

}  // namespace sq
