#pragma once
// Placefile parses begun ahead of their load: the placefiles a start-up will load are parsed on
// threads of their own while the window, the background and the map files load, and the layer's
// parse takes over what was read instead of reading the file again. A begun parse is taken only
// when nothing that its result depends on changed meanwhile: the same file (device, inode, size
// and modification time), the same georeference and the same limits; otherwise the layer parses
// the file itself, as it would have without. A parse that read the whole file also makes the
// drawing plan of its commands there, so that a layer placed shown has little left to do.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "engine/placefile_draw.h"
#include "engine/placefile_parser.h"
#include "foundations/coordinates.h"

namespace sq {

// Starts parsing the local file FileName on a thread, positions converted with World. Nothing
// for a URL, a file that is not there, or a file already begun.
void BeginPlacefileParse(const std::string& FileName, const TWorldFile& World,
                         const TPlacefileLimits& Limits);

// What a begun parse read, with the drawing plan of its commands for PlacefileLayerAlpha when it
// read the whole file (else null).
struct TBegunPlacefileParse {
  TPlacefileParseOutput Output;
  std::unique_ptr<TPlacefileDrawingPlan> Plan;
};

// What the parse begun for FileName read, once it has ended, when the file is unchanged since it
// began and World (the georeference now active; null: none) and Limits are those it began with.
// Empty when there is no such parse. The begun parse is done with either way.
std::optional<TBegunPlacefileParse> TakeBegunPlacefileParse(const std::string& FileName,
                                                            const TWorldFile* World,
                                                            const TPlacefileLimits& Limits);

// Stops the begun parses that no load took and waits for their threads (at the program's end).
void DropBegunPlacefileParses();

// How many layer parses took a begun parse in this run.
std::size_t BegunPlacefileParsesTaken();

}  // namespace sq
