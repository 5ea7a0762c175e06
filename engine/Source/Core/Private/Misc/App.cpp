/*
 * Keeps one process-wide volume factor in an atomic; the setter clamps to 0..1 and stores 0 for
 * NaN or infinity.
 */
#include "Misc/App.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
std::atomic<float> UnfocusedVolumeMultiplier{0.0f};
}

void FApp::SetUnfocusedVolumeMultiplier(float InVolumeMultiplier)
{
	UnfocusedVolumeMultiplier = std::isfinite(InVolumeMultiplier) ? std::clamp(InVolumeMultiplier, 0.0f, 1.0f) : 0.0f;
}

float FApp::GetUnfocusedVolumeMultiplier()
{
	return UnfocusedVolumeMultiplier;
}
