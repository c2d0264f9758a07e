/*
 * Trims a setting's text, then accepts "true" or a non-zero 64-bit integer, so "0" fails.
 */
#include "products/item_settings.h"

#include "foundations/globals.h"
#include "foundations/numbers.h"

namespace sq {

bool SettingTextIsTrue(const std::string& Text) {
  const std::string value = Trim(Text);
  std::int64_t number = 0;
  return SameText(value, "true") || (TryStrToInt64(value, number) && number != 0);
}

}  // namespace sq
