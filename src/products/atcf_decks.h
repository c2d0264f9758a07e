#pragma once
// Readers of the hurricane centre's ATCF files: best-track files (b-decks, one line per observed
// position) and aids files (a-decks, one line per forecast position of each model run), and the
// folder listings that name them. Functions from text to plain records; a line with a value that
// does not read is skipped, never placed at 0°N 0°E.

#include <optional>
#include <string>
#include <vector>

#include "foundations/coordinates.h"
#include "foundations/globals.h"

namespace sq {

// One track position.
struct TInvestDatum {
  TMapPoint Position;  // X longitude, Y latitude
  std::string Kind;    // ATCF storm type: "TS", "HU", ...
  double Wind = 0;     // knots
  double Gust = 0;     // knots
  int Pressure = 0;    // millibars
  int Heading = -1;    // degrees; -1 unknown
  int Speed = 0;       // knots
  int Hour = 0;        // forecast hour; 0 for best track
  TDateTime Time = 0;  // valid time (UTC)
};

struct TInvestModel {
  std::string Name;                 // the ATCF technique: "OFCL", "AP01"
  std::vector<TInvestDatum> Track;  // last forecast hour first
};

struct TInvestSystem {
  int Number = 0;     // storm number; 90-99 for invests
  std::string Basin;  // "AL"
  std::string Name;
  std::vector<TInvestDatum> BestTrack;
  std::vector<TInvestModel> Ensemble;    // techniques beginning "AP"
  std::vector<TInvestModel> Models;      // other techniques of the latest run
  std::vector<TInvestModel> LateModels;  // other techniques of the run before
};

// A coordinate in tenths of a degree with its hemisphere letter: "251N" is 25.1, "0803W" -80.3.
// EConvertError when the token is not that.
double AtcfCoordinate(const std::string& Token);

// A best-track file: its positions in file order; number, basin and name from the last line
// that reads. LatestRun gets the date-and-hour text (YYYYMMDDHH) of that line.
TInvestSystem ParseBestTrack(const std::string& Text, std::string& LatestRun);

// Adds the model tracks of an aids file: the runs LatestRun (Models) and the run before it
// (LateModels); "AP" techniques go to Ensemble, "CARQ" lines are left out. With an empty
// LatestRun the newest run of the file counts as the latest.
void AddModelRuns(TInvestSystem& System, std::string LatestRun, const std::string& AidsText);

// The ATCF file names a folder listing names on lines dated within a day of Day (a date at
// midnight): "b" deck names ("bal012013.dat") or "a" deck names ("aal012013.dat.gz"). Lines in
// FTP style ("Jun 05 12:00 name", "Jun 05  2013 name") and in HTML style ("name ... 2013-06-05"
// or "05-Jun-2013") are read; names are taken only when they match the ATCF pattern.
std::vector<std::string> AtcfListingNames(const std::string& Listing, char Deck, TDateTime Day);

// True when Name is an ATCF deck file name of that deck ('a': "aal012013.dat.gz", 'b':
// "bal012013.dat").
bool IsAtcfFileName(const std::string& Name, char Deck);

// The text of a gzip file, at most MaxBytes of it (EInOutError when it is longer or damaged).
std::string GunzipFile(const std::string& FileName, std::size_t MaxBytes);

}  // namespace sq
