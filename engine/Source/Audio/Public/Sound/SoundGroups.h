#pragma once

#include "CoreTypes.h"

// The group a wave belongs to (music, effects, ...), as the engine numbers them.
enum ESoundGroup : uint8
{
	SOUNDGROUP_Default = 0,
	SOUNDGROUP_Effects = 1,
	SOUNDGROUP_UI = 2,
	SOUNDGROUP_Music = 3,
	SOUNDGROUP_Voice = 4,
};
