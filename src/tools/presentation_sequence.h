#pragma once
// Presentation sequences (".qzsequence"): what the user did with the map, as events each followed
// by the record separator (character 30). Within an event the fields are separated by ","; the
// first is the event letter, the second the tick count when it was recorded:
//   M,tick,scale,centre x,centre y   a camera view
//   C,tick,category,item             a product button of the layer selector or a layer menu
//   R,tick,product,site              a radar menu choice
//   S,tick,map text                  the whole map state (a map file without its view lines)
//   E,tick                           the end of the recording
// Sequence files come from anywhere: every number is checked before a step acts.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sq {

constexpr char SequenceSeparator = '\x1e';

// A step that cannot be played: a number that does not read, or one outside its table.
class ESequenceStep : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TSequenceStep {
  char Letter = 0;
  std::int64_t Time = 0;  // the recorded tick; 0 when the field is empty
  double Scale = 0;       // M
  double CenterX = 0;     // M
  double CenterY = 0;     // M
  int First = 0;          // C: category; R: local-radar product
  int Second = 0;         // C: item; R: radar site
  std::string MapText;    // S: everything after the second ",", commas included
};

// The events of a sequence file's text, in order; the text after the last separator is the
// last (usually empty) event.
std::vector<std::string> SplitSequence(const std::string& Text);

// The step of one event; nothing for a blank event. Raises ESequenceStep, naming the event,
// when a field the letter needs is missing or is not a number. Letters other than M, C, R, S
// and E give a step that does nothing.
std::optional<TSequenceStep> ReadSequenceStep(const std::string& Event);

// The recorded tick of an event, 0 when it is blank or its tick does not read.
std::int64_t SequenceStepTime(const std::string& Event);

// The events as recorded.
std::string CameraEvent(std::uint32_t Tick, double Scale, double CenterX, double CenterY);
std::string CatalogueEvent(std::uint32_t Tick, int Category, int Item);
std::string RadarMenuEvent(std::uint32_t Tick, int Product, int Site);
std::string MapStateEvent(std::uint32_t Tick, const std::string& MapText);
std::string EndEvent(std::uint32_t Tick);

// The file text: every event followed by the separator.
std::string SequenceFileText(const std::vector<std::string>& Events);

// What playing a step does to the program; implemented by the main window, which checks the
// numbers against its tables and raises ESequenceStep for those outside them.
class TSequenceActions {
public:
  // Moves the view to the world-space centre and scale: flying for FlightMs milliseconds,
  // zooming out and in on the way, or at once when FlightMs is 0.
  virtual void MoveCamera(double Scale, double CenterX, double CenterY, int FlightMs) = 0;
  // A click on the product button of the layer selector for (Category, Item).
  virtual void ClickCatalogueProduct(int Category, int Item) = 0;
  // The radar menu's choice of a local-radar product at a site.
  virtual void ChooseRadarProduct(int Product, int Site) = 0;
  // Loads the layers of a map state that are not on the map and gives loaded ones its settings.
  virtual void RestoreMapState(const std::string& MapText) = 0;
  // Ends every played step: base layers for the view and the city labels.
  virtual void SequenceStepDone() = 0;

protected:
  ~TSequenceActions() = default;
};

}  // namespace sq
