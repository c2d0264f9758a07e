/*
 * One atomic flag holds the request; relaxed order is enough because no other data is published
 * through it.
 */
#include "foundations/termination.h"

#include <atomic>

namespace sq {

namespace {

std::atomic<bool> requested{false};
// An atomic built on a lock could deadlock inside a handler.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

void RequestTermination() noexcept { requested.store(true, std::memory_order_relaxed); }

bool TerminationRequested() noexcept { return requested.load(std::memory_order_relaxed); }

void ResetTermination() noexcept { requested.store(false, std::memory_order_relaxed); }

}  // namespace sq
