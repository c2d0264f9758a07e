#pragma once
// Puts every state struct of the product units, and those of the map engine and foundations
// below them, back to its initial value, as at program start: a test's cases then run alike in
// one process or in many.

namespace sq {

void ResetProductsState();

}  // namespace sq
