#pragma once
// The radar image products: the national mosaic (0/0) and the seven local radar products of
// category 1, each showing one raster layer per radar site, with their world files; and the
// radar status page that marks sites up or down.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "products/image_products.h"

namespace sq {

// The radar image service's products: the seven of category 1 and two more (vertically
// integrated liquid and echo tops) that only the local radar loop shows.
constexpr int RadarProductCodeCount = 9;

// The three-letter product code of local radar product Index ("N0R" .. "NET"); "" otherwise.
std::string RadarProductCode(int Index);

struct TRadarProductsState {
  // Product assembly's copy of the local radar marks, taken by each request phase. A build that a
  // local-radar download starts loads the sites its own request carried instead.
  TLocalRadarMarks LocalRadarLoadSites;
};
extern TRadarProductsState RadarProductsState;
// Back to the state of a fresh start.
void ResetRadarProductsState();

// The state the status page text gives each of SiteIds, in order: true (up) when the 50
// characters before the id's first mention hold "black", else false (down) when they hold
// "white"; nothing for an empty id, an id the page does not name or a cell of neither colour.
std::vector<std::optional<bool>> RadarSiteStates(std::string_view Page,
                                                 const std::vector<std::string>& SiteIds);

// Sets each radar site's up flag from the saved status page, where the page gives one, and
// colours the radar-site points.
void ParseRadarStatusPage(const std::string& FileName);

void RegisterRadarProducts();

}  // namespace sq
