#pragma once
// Small parsers of observation text: wind groups ("SW 12G25") and names.

#include <string>

namespace sq {

// The first run of digits; "0" when there is none.
std::string LeadingNumberText(const std::string& Text);

// The first run of digits of a wind group; "Calm" when there is none.
std::string WindSpeedText(const std::string& WindGroup);

// Every digit after the first capital "G", joined; "NA" when there is none. "SW 12G25" gives
// "25".
std::string WindGustText(const std::string& WindGroup);

// The wind group without digits and capital "G"; "No Direction" when that is "CALM" in any
// case. "SW 12G25" gives "SW ".
std::string WindDirectionText(const std::string& WindGroup);

// Letters after a letter in lower case, every other small letter capitalised: "LIGHT RAIN"
// gives "Light Rain", "t-storm" "T-Storm". Lower-casing follows Windows-1252.
std::string ProperCase(const std::string& Text);

}  // namespace sq
