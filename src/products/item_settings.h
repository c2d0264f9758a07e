#pragma once
// Reading the values of a catalogue item's settings as the product branches and option dialogs
// take them.

#include <string>

namespace sq {

// A Boolean setting's text: "-1" (any non-zero integer) or "true" in any letter case is true,
// anything else false.
bool SettingTextIsTrue(const std::string& Text);

}  // namespace sq
