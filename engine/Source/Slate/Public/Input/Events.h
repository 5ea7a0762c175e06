/*
 * Small value types that carry one input or focus event from the layer to a widget's handlers.
 * Key, character and pointer events share a base that holds the modifier state and the repeat
 * flag, copied in when the event is built, so a later change in the layer does not alter an event
 * being delivered. The fields have getters but no setters, and one event object can thus be
 * offered unchanged to several widgets along a path.
 */
#pragma once

#include "CoreMinimal.h"
#include "InputCoreTypes.h"
#include "Types/SlateEnums.h"

// One flag serves both the left and the right key of a pair, so handlers cannot tell from it which
// side is held.
struct FModifierKeysState
{
	bool bShiftDown = false;
	bool bControlDown = false;
	bool bAltDown = false;

	bool IsShiftDown() const { return bShiftDown; }
	bool IsControlDown() const { return bControlDown; }
	bool IsAltDown() const { return bAltDown; }
};

class FInputEvent
{
public:
	FInputEvent() = default;
	FInputEvent(const FModifierKeysState& InModifiers, bool bInRepeat) : Modifiers(InModifiers), bRepeat(bInRepeat) {}

	const FModifierKeysState& GetModifierKeys() const { return Modifiers; }
	bool IsShiftDown() const { return Modifiers.bShiftDown; }
	bool IsControlDown() const { return Modifiers.bControlDown; }
	bool IsAltDown() const { return Modifiers.bAltDown; }
	bool IsRepeat() const { return bRepeat; }

private:
	FModifierKeysState Modifiers;
	bool bRepeat = false;
};

// A key going down or up.
class FKeyEvent : public FInputEvent
{
public:
	FKeyEvent() = default;
	FKeyEvent(const FKey& InKey, const FModifierKeysState& InModifiers = {}, bool bInRepeat = false) : FInputEvent(InModifiers, bInRepeat), Key(InKey) {}

	const FKey& GetKey() const { return Key; }

private:
	FKey Key;
};

// One typed character (a Unicode code point), as the platform's text input produced it.
class FCharacterEvent : public FInputEvent
{
public:
	FCharacterEvent() = default;
	FCharacterEvent(char32_t InCharacter, const FModifierKeysState& InModifiers = {}, bool bInRepeat = false) : FInputEvent(InModifiers, bInRepeat), Character(InCharacter) {}

	char32_t GetCharacter() const { return Character; }

private:
	// Wide enough for a code point past U+FFFF, which therefore arrives as one event and not as a
	// surrogate pair.
	char32_t Character = 0;
};

// A mouse button, movement or wheel turn at a position in layer space.
class FPointerEvent : public FInputEvent
{
public:
	FPointerEvent() = default;
	// The repeat flag is fixed to false: pointer events do not auto-repeat.
	FPointerEvent(const FVector2D& InPosition, const FKey& InButton = FKey(), float InWheelDelta = 0.0f, const FModifierKeysState& InModifiers = {}) : FInputEvent(InModifiers, false), Position(InPosition), Button(InButton), WheelDelta(InWheelDelta) {}

	const FVector2D& GetScreenSpacePosition() const { return Position; }
	const FKey& GetEffectingButton() const { return Button; }
	// Wheel notches, positive away from the user (scrolls up).
	float GetWheelDelta() const { return WheelDelta; }

private:
	FVector2D Position = FVector2D(0.0, 0.0);
	FKey Button;
	float WheelDelta = 0.0f;
};

// Stands apart from FInputEvent because a focus change can come from code as well as from input,
// and so carries a cause but no modifiers.
class FFocusEvent
{
public:
	FFocusEvent() = default;
	explicit FFocusEvent(EFocusCause InCause) : Cause(InCause) {}
	EFocusCause GetCause() const { return Cause; }

private:
	EFocusCause Cause = EFocusCause::SetDirectly;
};
