#pragma once

#include "RawInputEvent.h"

class APlayerController;

// Hands a raw event to a local player as its controller's input mode says: in game-only and
// game-and-UI play the player input takes it (widgets, when there are any, come first in game and
// UI); in UI-only play the player input gets nothing but a focus loss. True when the player input
// took the event.
struct FInputRouting
{
	static bool Deliver(APlayerController& Controller, const FRawInputEvent& Event);
};
