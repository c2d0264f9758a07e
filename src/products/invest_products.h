#pragma once
// The ATCF products of catalogue category 6: the model tracks of the active system (item 6),
// the invest systems' best tracks (7) and their model tracks (8). The request phases list the
// hurricane centre's ATCF folders and fetch the decks that changed; the build phases read the
// decks into InvestSystems and draw them.

#include <string>
#include <vector>

#include "engine/map_types.h"
#include "products/atcf_decks.h"

namespace sq {

inline constexpr int ForecastModelsItem = 6, InvestSystemsItem = 7, InvestModelsItem = 8;

struct TInvestProductsState {
  // The invest systems of the last build of item 7 or 8.
  std::vector<TInvestSystem> InvestSystems;
};
extern TInvestProductsState InvestProductsState;
// Back to the state of a fresh start.
void ResetInvestProductsState();

// Registers the branches of items 6, 7 and 8 (the tropical products' links serve them).
void InstallInvestProducts();

struct TDeckRequest {
  std::string Path;  // the service path: "/atcf/btk/bal012013.dat"
  std::string File;
};
// The download list of the decks named in both listings that are dated within a day of Day,
// each to Folder under its own name.
std::vector<TDeckRequest> ListedDecks(const std::string& Folder,
                                      const std::string& BestTrackListing,
                                      const std::string& AidsListing, TDateTime Day);
// ListedDecks, and the other deck files of Folder are deleted. Nothing (and nothing deleted)
// when both listings equal their copies of the last call ("prev." files), which are then written.
std::vector<TDeckRequest> BuildInvestRequests(const std::string& Folder,
                                              const std::string& BestTrackListing,
                                              const std::string& AidsListing, TDateTime Day);

// The systems of the deck files in Folder: best tracks "b<code>.dat" paired with aids
// "a<code>.dat.gz" by their code, kept when their last position lies within 7 days of NowUtc
// and they are chosen: StormId ("AL01") names one basin and number; without it IncludeAll
// keeps every system, else only "INVEST" and "NONAME" ones.
std::vector<TInvestSystem> ParseInvests(const std::string& Folder, bool IncludeAll,
                                        const std::string& StormId, TDateTime NowUtc);

// (B, G, R) of a model's track: magenta for "AP" techniques, else the next colour of the
// 12-colour table (Counter advances).
TColorTriple ModelTrackColor(const std::string& Technique, int& Counter);

// "Invest Filter": empty keeps every system; else the number and basin run together ("90AL").
bool PassesInvestFilter(const TInvestSystem& System, const std::string& Filter);

// One object per model of the systems passing Filter (groups 0 Models, 1 LateModels,
// 2 Ensemble), all items hidden until the group filter shows them.
std::vector<TShapeObject> ModelTrackObjects(const std::vector<TInvestSystem>& Systems,
                                            const std::string& Filter);
// One object per system passing Filter: its best track.
std::vector<TShapeObject> InvestSystemObjects(const std::vector<TInvestSystem>& Systems,
                                              const std::string& Filter);

// Shows the items of the group Group ("Models, Late Models, or Ensembles") and hides the others.
void FilterModelTracks(TMapShapeLayer& Layer, int Group);

}  // namespace sq
