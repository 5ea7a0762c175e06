#pragma once

#include "InputCoreTypes.h"

// One raw input event, as the platform layer delivers it (see SDLInputTranslator.h) or a test makes it.
struct FRawInputEvent
{
	enum class EKind : uint8
	{
		KeyDown,
		KeyUp,
		// Delta in pixels, y up positive; Position in window pixels from the top left.
		MouseMotion,
		MouseWheel,
		// The cursor left the window: the position is unknown until the next motion.
		MouseLeave,
		// The window lost focus: every held key is released (their key-up events will not come).
		FocusLost,
	};

	EKind Kind = EKind::KeyDown;
	FKey Key;
	FVector2D Delta = FVector2D(0.0, 0.0);
	FVector2D Position = FVector2D(0.0, 0.0);
	bool bHasPosition = false;

	static FRawInputEvent KeyDown(const FKey& Key) { return {EKind::KeyDown, Key}; }
	static FRawInputEvent KeyUp(const FKey& Key) { return {EKind::KeyUp, Key}; }
};
