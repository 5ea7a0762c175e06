#pragma once

#include "CoreTypes.h"

// What happened to an action this frame. With the default trigger (none set on the mapping) an action
// is Started on the first frame its value is non-zero, Triggered on every non-zero frame including the
// first, and Completed on the frame it returns to zero.
enum class ETriggerEvent : uint8
{
	None = 0,
	Triggered = 1 << 0,
	Started = 1 << 1,
	Ongoing = 1 << 2,
	Canceled = 1 << 3,
	Completed = 1 << 4,
};

enum class ETriggerState : uint8
{
	None,
	Ongoing,
	Triggered,
};
