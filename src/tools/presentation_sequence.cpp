/*
 * Turns recorded user actions into separator-ended text events and reads such events back into
 * typed steps. The event builders write the fields and SequenceFileText joins the events; on the
 * way back SplitSequence cuts the text and ReadSequenceStep parses one event at a time. Numbers
 * pass through IntegerField or FloatField, which raise ESequenceStep for text that does not read.
 * The functions share no state, so events can be read in any order.
 */
#include "tools/presentation_sequence.h"

#include <cmath>
#include <limits>

#include "foundations/globals.h"
#include "foundations/numbers.h"

namespace sq {

namespace {

// Field Index of the event as an integer; an empty field reads as 0.
template <typename T>
T IntegerField(const std::vector<std::string>& Fields, std::size_t Index,
               const std::string& Event) {
  // A missing field is an error but an empty one is not: "C,5,,2" reads its category as 0, while
  // "C,5,2" is refused for want of an item.
  if (Index >= Fields.size())
    throw ESequenceStep("Sequence step \"" + Event + "\" has too few fields");
  const std::string field = Trim(Fields[Index]);
  std::int64_t value = 0;
  if (!field.empty() && !TryStrToInt64(field, value))
    throw ESequenceStep("'" + field + "' is not a valid integer value");
  // Checked before the cast, so 3000000000 in an int field is refused instead of turning into
  // another number.
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
    throw ESequenceStep("'" + field + "' is out of range");
  return static_cast<T>(value);
}

double FloatField(const std::vector<std::string>& Fields, std::size_t Index,
                  const std::string& Event) {
  if (Index >= Fields.size())
    throw ESequenceStep("Sequence step \"" + Event + "\" has too few fields");
  const std::string field = Trim(Fields[Index]);
  double value = 0;
  // Infinities and NaN are refused even when the text converts, so a camera step holds finite
  // numbers only.
  if (!field.empty() && (!TryStrToFloat(field, value) || !std::isfinite(value)))
    throw ESequenceStep("'" + field + "' is not a valid floating point value");
  return value;
}

std::string Joined(char Letter, std::uint32_t Tick, const std::string& Rest) {
  return std::string(1, Letter) + "," + std::to_string(Tick) + (Rest.empty() ? "" : "," + Rest);
}

}  // namespace

std::vector<std::string> SplitSequence(const std::string& Text) {
  return Explode(std::string(1, SequenceSeparator), Text);
}

std::optional<TSequenceStep> ReadSequenceStep(const std::string& Event) {
  if (Trim(Event).empty())
    return std::nullopt;
  const std::vector<std::string> fields = Explode(",", Event);
  TSequenceStep step;
  // Taken from the trimmed event, so blanks before the letter do no harm. A letter without a tick
  // field, such as a bare "E", gets time 0.
  step.Letter = Trim(Event)[0];
  step.Time = fields.size() > 1 ? IntegerField<std::int64_t>(fields, 1, Event) : 0;
  switch (step.Letter) {
    case 'M':
      step.Scale = FloatField(fields, 2, Event);
      step.CenterX = FloatField(fields, 3, Event);
      step.CenterY = FloatField(fields, 4, Event);
      break;
    case 'C':
    case 'R':
      step.First = IntegerField<int>(fields, 2, Event);
      step.Second = IntegerField<int>(fields, 3, Event);
      break;
    case 'S': {
      // The map text runs to the end of the event and may itself hold ",".
      const std::size_t first = Event.find(',');
      // In "S,40,a,b" the commas found are at 1 and 4, so the map text is "a,b". Without a second
      // comma the map text is empty and nothing is raised.
      const std::size_t second = first == std::string::npos ? first : Event.find(',', first + 1);
      step.MapText = second == std::string::npos ? std::string() : Event.substr(second + 1);
      break;
    }
    default: break;
  }
  return step;
}

std::int64_t SequenceStepTime(const std::string& Event) {
  // A step that does not read counts as time 0, so callers get a number without handling an
  // exception.
  try {
    const std::optional<TSequenceStep> step = ReadSequenceStep(Event);
    return step ? step->Time : 0;
  } catch (const ESequenceStep&) {
    return 0;
  }
}

std::string CameraEvent(std::uint32_t Tick, double Scale, double CenterX, double CenterY) {
  return Joined('M', Tick,
                FloatToStr(Scale) + "," + FloatToStr(CenterX) + "," + FloatToStr(CenterY));
}

std::string CatalogueEvent(std::uint32_t Tick, int Category, int Item) {
  return Joined('C', Tick, std::to_string(Category) + "," + std::to_string(Item));
}

std::string RadarMenuEvent(std::uint32_t Tick, int Product, int Site) {
  return Joined('R', Tick, std::to_string(Product) + "," + std::to_string(Site));
}

std::string MapStateEvent(std::uint32_t Tick, const std::string& MapText) {
  // Joined would drop the comma after the tick when the map text is empty; here it stays, as in
  // "S,40,".
  return std::string("S,") + std::to_string(Tick) + "," + MapText;
}

std::string EndEvent(std::uint32_t Tick) { return Joined('E', Tick, ""); }

std::string SequenceFileText(const std::vector<std::string>& Events) {
  std::string text;
  for (const std::string& event : Events)
    text += event + SequenceSeparator;
  return text;
}

}  // namespace sq
