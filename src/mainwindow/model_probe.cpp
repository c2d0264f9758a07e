/*
 * Answers a click on the map with the forecast grid's value at that point. ProbeModelGrid copies
 * what it needs from the armed item's layer into a TProbeSubject and supplies the function that
 * runs the probe program. ModelProbeMessage then picks the reader: NDFD keeps its frames as lines
 * of one output, while the other models keep one file per frame. Both readers leave wording and
 * blending to TProbeMessage. SetDataProbe must have armed ModelProbeState first, and a click
 * normally uses that up.
 */
#include "mainwindow/model_probe.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/map_types.h"
#include "foundations/coordinates.h"
#include "foundations/numbers.h"
#include "foundations/text_fields.h"
#include "mainwindow/map.h"
#include "models/pointer_position.h"
#include "models/product_catalogue.h"
#include "models/program_settings.h"
#include "products/degrib_bridge.h"
#include "products/feed_times.h"
#include "products/model_grids.h"

namespace sq {

TModelProbeState ModelProbeState;

// This also drops the DataProbeDisarmed callback, which has to be set again afterwards.
void ResetModelProbeState() { ModelProbeState = {}; }

namespace {

// The probe program answers within this time, or the click shows nothing.
constexpr std::chrono::milliseconds kProbeTimeLimit{2000};

// A value equal to this counts as no data: it shows no message and is never blended with a
// neighbouring frame.
constexpr double NoDataValue = 9999;

const char* ModelFolder(int Item) {
  static const char* const folders[] = {"ndfd", "gfs", "nam", "rap"};
  return folders[std::clamp(Item, 0, 3)];
}

// Strips spaces and tabs only. Text made of nothing else returns early, since there is no first
// character to cut from.
std::string Trimmed(const std::string& Text) {
  const auto first = Text.find_first_not_of(" \t");
  return first == std::string::npos ? ""
                                    : Text.substr(first, Text.find_last_not_of(" \t") - first + 1);
}

// Text that is no number gives none instead of an exception, so callers can still show it as it
// stands.
std::optional<double> Number(const std::string& Text) {
  try {
    return StrToFloat(Trimmed(Text));
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// The fields of output line Index; fewer than five fields count as none.
std::optional<TExplodeArray> LineFields(const std::string& Output, int Index) {
  const TExplodeArray lines = TextLines(Output);
  if (Index < 0 || std::size_t(Index) >= lines.size())
    return std::nullopt;
  // Field 0 opens the message, field 1 follows the value and field 4 is the value itself. The
  // count check below is what lets the other functions read index 4 without a test of their own.
  TExplodeArray fields = Explode(", ", lines[std::size_t(Index)]);
  if (fields.size() < 5)
    return std::nullopt;
  return fields;
}

// Words the message for one click and works out where the loop stands between two frames. It keeps
// a reference to the subject, which must therefore outlive it.
class TProbeMessage {
public:
  TProbeMessage(const TProbeSubject& Subject, const std::string& Where)
      : subject_(Subject), where_(Where) {
    const double last = Subject.FrameTimes.empty() ? 0 : double(Subject.FrameTimes.size() - 1);
    // A position that is not finite becomes 0 before the conversion to int, which is undefined for
    // NaN. With 10 frames, position 3.25 gives n_ = 9, i_ = 3 and r_ = 0.25, and position 12 is
    // held at 9.
    f_ = std::isfinite(Subject.FramePosition) ? std::clamp(Subject.FramePosition, 0.0, last) : 0;
    n_ = last;
    i_ = int(f_);
    r_ = f_ - i_;
  }

  std::string Text(const TExplodeArray& Fields, TDateTime Time, const std::string& Value) const {
    return Fields[0] + " at " + where_ + " valid " + FormatShortDate(Time) + " " +
           FormatLongTime(Time) + " UTC\r\n\r\n" + Value + " " + Fields[1];
  }

  int Frame() const { return i_; }

  // A loop frame's value; Next gives the following frame's fields when they are asked for.
  std::optional<std::string> Loop(const TExplodeArray& Fields,
                                  const std::function<std::optional<TExplodeArray>()>& Next) const {
    const std::optional<double> value = Number(Fields[4]);
    const TDateTime shown = FrameTime(std::size_t(std::nearbyint(f_)));
    if (!value)
      return Text(Fields, shown, Fields[4]);
    if (*value == NoDataValue)
      return std::nullopt;
    if (!subject_.Continuous)
      return Text(Fields, shown, Fields[4]);
    // The last frame has no follower to blend with. An empty frame list ends here too, as both f_
    // and n_ are 0.
    if (f_ >= n_)
      return Text(Fields, FrameTime(std::size_t(i_)), Fields[4]);
    const std::optional<TExplodeArray> next = Next();
    const std::optional<double> following = next ? Number((*next)[4]) : std::nullopt;
    // Without a value of the next frame the frame shown is probed alone.
    if (!following || *following == NoDataValue)
      return Text(Fields, shown, Fields[4]);
    // Value and valid time are blended by the same fraction. With 10 at 12:00, 14 at 15:00 and r_
    // = 0.25, the message shows 11.000 at 12:45.
    const float blended = float(*value + (*following - *value) * r_);
    const TDateTime a = FrameTime(std::size_t(i_)), b = FrameTime(std::size_t(i_) + 1);
    return Text(Fields, a + (b - a) * r_, FormatFloat("0.000", blended));
  }

private:
  // An index outside the list, as with an empty one, falls back to the layer's own data time.
  TDateTime FrameTime(std::size_t Index) const {
    return Index < subject_.FrameTimes.size() ? subject_.FrameTimes[Index] : subject_.DataTime;
  }

  const TProbeSubject& subject_;
  std::string where_;
  double f_ = 0, n_ = 0, r_ = 0;
  int i_ = 0;
};

// One program run covers the whole loop, because each frame is a line of the same output. The next
// frame therefore costs no second run.
std::optional<std::string> ProbeNdfd(const TProbeSubject& Subject, const TProbeMessage& Message,
                                     const TProbeRunner& Run) {
  const std::optional<std::string> output = Run("model/ndfd/grid.bin");
  if (!output)
    return std::nullopt;
  // Raw output is returned before any line is picked or checked, so it is shown even where the
  // normal message would find no data.
  if (Subject.RawText)
    return *output;
  // A blank value field counts as a missing line. Loop would otherwise take it for text and show a
  // message without a value.
  const auto valued = [&](int Line) -> std::optional<TExplodeArray> {
    std::optional<TExplodeArray> fields = LineFields(*output, Line);
    if (!fields || Trimmed((*fields)[4]).empty())
      return std::nullopt;
    return fields;
  };
  if (Subject.SingleGrid) {
    const std::optional<TExplodeArray> fields = valued(Subject.ProbeBase);
    // Text that is no number does not equal NoDataValue, so it passes this test and is shown
    // unchanged.
    if (!fields || Number((*fields)[4]) == NoDataValue)
      return std::nullopt;
    return Message.Text(*fields, Subject.DataTime, (*fields)[4]);
  }
  if (!Subject.Animated)
    return std::nullopt;
  const int line = Subject.ProbeBase - Message.Frame();
  const std::optional<TExplodeArray> fields = valued(line);
  if (!fields)
    return std::nullopt;
  return Message.Loop(*fields, [&] { return valued(line - 1); });
}

// Each frame has a file of its own and its values are on the second output line, index 1.
std::optional<std::string> ProbeModel(const TProbeSubject& Subject, const TProbeMessage& Message,
                                      const TProbeRunner& Run) {
  const std::string stem = std::string("model/") + ModelFolder(Subject.Item) + "/grid";
  if (Subject.SingleGrid) {
    const std::optional<std::string> output = Run(stem + ".bin");
    if (!output)
      return std::nullopt;
    if (Subject.RawText)
      return *output;
    const std::optional<TExplodeArray> fields = LineFields(*output, 1);
    if (!fields || Number((*fields)[4]) == NoDataValue)
      return std::nullopt;
    return Message.Text(*fields, Subject.DataTime, (*fields)[4]);
  }
  if (!Subject.Animated)
    return std::nullopt;
  // File numbers fall as the loop advances: with ProbeBase 10, frame 3 reads grid6.bin and the
  // following frame grid5.bin.
  const int k = Subject.ProbeBase - Message.Frame() - 1;
  const std::optional<std::string> output = Run(stem + std::to_string(k) + ".bin");
  if (!output)
    return std::nullopt;
  if (Subject.RawText)
    return *output;
  const std::optional<TExplodeArray> fields = LineFields(*output, 1);
  if (!fields)
    return std::nullopt;
  // The next file is probed only when Loop calls this, so a second program run happens just for
  // blended frames. At k = 0 there is no lower file, and Loop then shows the current frame alone.
  return Message.Loop(*fields, [&]() -> std::optional<TExplodeArray> {
    const std::optional<std::string> next =
        k >= 1 ? Run(stem + std::to_string(k - 1) + ".bin") : std::nullopt;
    return next ? LineFields(*next, 1) : std::nullopt;
  });
}

}  // namespace

// Disarming leaves category and item as they were, so the last armed item stays known.
void SetDataProbe(int Category, int Item, bool On) {
  ModelProbeState.DataProbeActive = On;
  if (On) {
    ModelProbeState.DataProbeCategory = Category;
    ModelProbeState.DataProbeItem = Item;
  }
}

std::optional<std::string> ModelProbeMessage(const TProbeSubject& Subject, const std::string& Where,
                                             const TProbeRunner& Run) {
  const TProbeMessage message(Subject, Where);
  if (Subject.Item == 0)
    return ProbeNdfd(Subject, message, Run);
  if (Subject.Item >= 1 && Subject.Item <= 3)
    return ProbeModel(Subject, message, Run);
  return std::nullopt;
}

void ProbeModelGrid(int X, int Y) {
  if (!ModelProbeState.DataProbeActive || ModelProbeState.DataProbeItem < 0 ||
      ModelProbeState.DataProbeItem > 4)
    return;
  TWeatherProductCategoryItem* item =
      CatalogueItem(ModelProbeState.DataProbeCategory, ModelProbeState.DataProbeItem);
  // A busy item returns before the disarming below, so the probe stays armed for another click.
  if (!item || item->Busy)
    return;
  // The click is used up here, before the layer is looked at: an item without a grid layer still
  // disarms the probe. The category and item stay readable for the callback and for the rest of
  // this function.
  if (!ModelProbeState.ProbeKeyHeld) {
    ModelProbeState.DataProbeActive = false;
    if (ModelProbeState.DataProbeDisarmed)
      ModelProbeState.DataProbeDisarmed(ModelProbeState.DataProbeCategory,
                                        ModelProbeState.DataProbeItem);
  }
  const TModelGridLayer* layer = ItemModelGridLayer(*item);
  if (!layer)
    return;
  const TMapPoint geo = MapPointToGeo(ScreenToMap(X, Y, 0, false), true);
  TProbeSubject subject;
  subject.Item = ModelProbeState.DataProbeItem;
  subject.SingleGrid = layer->SingleGrid;
  subject.Animated = layer->Animation != nullptr;
  subject.Continuous = layer->Animation && layer->Animation->Continuous;
  subject.FramePosition = layer->Animation ? GetAnimationFrame(*layer->Animation, 1) : 0;
  subject.ProbeBase = layer->ProbeBase;
  subject.DataTime = layer->DataTime;
  subject.FrameTimes = layer->FrameTimes;
  subject.RawText = ProgramSettings.RawProbeText;
  const std::optional<std::string> message = ModelProbeMessage(
      subject, FormatCursorPosition(true, geo.X, geo.Y), [&](const std::string& File) {
        const std::string path = ModelProductLinks().CacheFolder + File;
        std::error_code error;
        // The error code overload reports a failed lookup as a missing file instead of throwing.
        if (!std::filesystem::exists(path, error))
          return std::optional<std::string>();
        // The point goes out as latitude, then longitude, hence Y before X.
        const TRunResult run = RunAndCapture(
            {DegribProgramPath(), path, "-P", "-pnt", FloatToStr(geo.Y) + "," + FloatToStr(geo.X)},
            kProbeTimeLimit);
        // A failed or timed-out run gives empty text rather than none. LineFields finds too few
        // fields in it, so outside raw mode no message appears.
        return std::optional<std::string>(run.Succeeded() ? run.Output : std::string());
      });
  if (message)
    ShowMessage(*message);
}

}  // namespace sq
