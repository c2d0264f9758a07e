#pragma once
// Puts every state struct of the foundation units back to its initial value, uninstalls their
// hooks and forgets the active world file, the published view and the program folders, as at
// program start: a test's cases then run alike in one process or in many.

namespace sq {

void ResetFoundationsState();

}  // namespace sq
