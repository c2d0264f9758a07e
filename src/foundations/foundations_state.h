#pragma once
// Puts every state struct of the foundation units back to its initial value, uninstalls their
// hooks and forgets the active world file and the published view, as at program start: a test's
// cases then run alike in one process or in many.

namespace sq {

void ResetFoundationsState();

}  // namespace sq
