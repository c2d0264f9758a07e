#pragma once
// Puts every state struct of the map engine's units, and those of the foundations below it, back
// to its initial value and uninstalls their hooks (the video clock's included), as at program
// start: a test's cases then run alike in one process or in many. The engine is released first.

namespace sq {

void ResetEngineState();

}  // namespace sq
