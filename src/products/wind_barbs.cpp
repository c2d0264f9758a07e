/*
 * Picks an icon by scanning 5-unit limits upward: 12 stops at 15 (i = 3), giving 2.
 */
#include "products/wind_barbs.h"

namespace sq {

int WindBarbIndex(double Speed) {
  if (!(Speed >= 0))
    return 0;
  for (int i = 0; i <= 36; ++i)
    if (5.0 * i > Speed)
      return i - 1;
  return 36;
}

}  // namespace sq
