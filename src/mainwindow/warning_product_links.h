#pragma once
// What the warning, watch, county advisory and statement products take from the main window:
// its settings reader, label fonts, advisory colours and filter, the county outline folder and
// the warnings index flag; and the texts the map's click handlers show for their labels.

#include <functional>
#include <string>

#include "products/warning_products.h"

namespace sq {

// The colour of an advisory whose event is not among the listed ones (code 255).
inline constexpr TColor UnknownAdvisoryColor = 0xC0C0C0;

// The links of the main window; CountiesLoaderRunning drives its Thread1 timer.
TWarningProductLinks MainWindowWarningProductLinks(
    std::function<void(bool Started)> CountiesLoaderRunning);

// The text of record Index of the warnings (Item 1) or statements (Item 3) list; "" when there
// is no such record.
std::string ListedWarningText(int Item, int Index);

}  // namespace sq
