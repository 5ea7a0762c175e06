#include "CoreGlobals.h"

#include <atomic>

namespace
{
// Lock-free, so a signal handler may set it.
std::atomic<bool> GEngineExitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
} // namespace

bool IsEngineExitRequested()
{
	return GEngineExitRequested.load(std::memory_order_relaxed);
}

void RequestEngineExit()
{
	GEngineExitRequested.store(true, std::memory_order_relaxed);
}
