#pragma once
// Puts the state struct of every unit of the program (those of the main window's units, the
// layer selector's and every folder below them) and the program settings back to their initial
// values and uninstalls their hooks (the map's interaction host too), as at program start: a test's
// cases then run alike in one process or in many. The map engine is released on the way. The
// product catalogue is not among them: its items are built and emptied by BuildProductCatalogue and
// their owners.

namespace sq {

void ResetProgramState();

}  // namespace sq
