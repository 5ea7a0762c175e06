#pragma once

#include "CoreTypes.h"

// What concerns the whole program rather than one copy of the game: the one window has one focus.
struct FApp
{
	// The volume every sound keeps while the window has no focus (0 silences the game then).
	static void SetUnfocusedVolumeMultiplier(float InVolumeMultiplier);
	static float GetUnfocusedVolumeMultiplier();
};
