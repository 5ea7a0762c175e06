#pragma once

#include "UObject/Object.h"

class UInputComponent;

// What the engine side of a player controller needs of its player input: the per-frame step and the
// raw key state, keys given by name (a key converts to its name). It names no input type, so the
// controller can hold one without knowing the input module; the class made is the project setting's
// DefaultPlayerInputClass (UEnhancedPlayerInput).
class UPlayerInput : public UObject
{
	GENERATED_BODY(UPlayerInput, UObject)

public:
	// Once per frame, before the controller's own per-frame code: takes the events received since the
	// previous frame and calls the handlers of the input stack that this frame's input fires.
	virtual void ProcessInputStack(const TArray<UInputComponent*>& InputComponentStack, float DeltaTime, bool bGamePaused) {}

	// Went down in this frame (also when it came up again within the frame).
	virtual bool WasJustPressed(FName KeyName) const { return false; }
	virtual bool WasJustReleased(FName KeyName) const { return false; }
	// Held now.
	virtual bool IsPressed(FName KeyName) const { return false; }
	// This frame's mouse movement in pixels, y up positive.
	virtual FVector2D GetMouseDelta() const { return FVector2D(0.0, 0.0); }
	// The cursor in window pixels; false while unknown (before any motion, or outside the window).
	virtual bool GetMousePosition(float& OutX, float& OutY) const { return false; }
	// Releases every held key (focus loss, a change of input mode).
	virtual void FlushPressedKeys() {}
};
