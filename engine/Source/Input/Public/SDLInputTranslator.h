#pragma once

#include "RawInputEvent.h"

class APlayerController;
class UEnhancedPlayerInput;

// SDL's event type, declared here so that this header does not bring SDL in. Only the engine loop and
// the platform tests include this header; game code never does.
union SDL_Event;

// Turns SDL window events into raw input events: keys by their layout meaning (keycode), falling back
// to the key's position (scancode) on layouts whose keys give no known character; mouse buttons; mouse
// motion with y up positive (SDL's y grows downwards); the wheel as a scroll-key tap plus a wheel
// delta; cursor leaving the window; focus loss. Key auto-repeat and touch-made mouse events give
// nothing. Needs no window or video subsystem.
struct FSDLInputTranslator
{
	// Appends the events for one SDL event; false when it has none for input.
	static bool Translate(const SDL_Event& Event, TArray<FRawInputEvent>& OutEvents);
	// Translates and hands the events to a player's input.
	static bool Feed(const SDL_Event& Event, UEnhancedPlayerInput& PlayerInput);
	// Translates and routes the events by the controller's input mode (FInputRouting).
	static bool Feed(const SDL_Event& Event, APlayerController& Controller);
	// The key for an SDL keycode and scancode; invalid when neither is known.
	static FKey KeyFromSDL(int32 Keycode, int32 Scancode);
};
