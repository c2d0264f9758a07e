#pragma once
// The program's request to end (SIGTERM or SIGINT). The signal handler sets it; long work that
// keeps the main thread from its event loop (a placefile parse, a frame of a huge layer) asks it
// between pieces and stops early, so the program ends within seconds in every state.

namespace sq {

// Marks the request; safe inside a signal handler.
void RequestTermination() noexcept;
// True once termination was requested.
bool TerminationRequested() noexcept;
// Forgets the request (tests).
void ResetTermination() noexcept;

}  // namespace sq
