#pragma once

#include "EnhancedInputComponent.h"
#include "GameFramework/PlayerInput.h"
#include "RawInputEvent.h"
#include "UObject/WeakObjectPtr.h"

#include <unordered_set>
#include <vector>

class UInputAction;
class UInputMappingContext;

struct FModifyContextOptions
{
	// Keys held when the context is added or removed do nothing for actions until they are released,
	// so the key press that changed the mapping does not also fire in the new one.
	bool bIgnoreAllPressedKeysUntilRelease = true;
	bool bForceImmediately = true;
	bool bNotifyUserSettings = false;
};

// The player input of Enhanced Input (the class the project settings name), one per player controller:
// the raw key state, the player's applied mapping contexts and each action's trigger state. Nothing in
// it is shared between players or copies.
//
// Frames: events arrive at any time; ProcessInputStack starts a frame by taking the events received
// since the previous one, evaluates the actions and calls the bound handlers. Until the next
// ProcessInputStack, WasJustPressed and the mouse delta answer for that frame, so code running after
// the handlers in the same frame sees the same presses.
//
// Several keys feeding one action in the same frame add up, axis by axis (W and D give (1, 1), W and
// S give (0, 0)); a yes/no action is on while the sum is non-zero. A key used by an action with
// bConsumeInput in a higher-priority context is not seen by lower-priority contexts.
class UEnhancedPlayerInput : public UPlayerInput
{
	GENERATED_BODY(UEnhancedPlayerInput, UPlayerInput)

public:
	// Raw input. Pressed and Released change the held state; other events are ignored. A press of a
	// held key (auto-repeat) is ignored. Axes are not keys that go down: use InputMouseMotion.
	bool InputKey(const FKey& Key, EInputEvent Event);
	// DeltaYUp: positive when the mouse moved up.
	void InputMouseMotion(double DeltaX, double DeltaYUp);
	void InputMouseWheel(double Delta);
	void SetMousePosition(const FVector2D& Position);
	void ClearMousePosition() { bHasMousePosition = false; }
	void ReceiveEvent(const FRawInputEvent& Event);

	bool WasJustPressed(FName KeyName) const override;
	bool WasJustReleased(FName KeyName) const override;
	bool IsPressed(FName KeyName) const override;
	FVector2D GetMouseDelta() const override { return FrameMouseDelta; }
	double GetMouseWheelDelta() const { return FrameWheelDelta; }
	bool GetMousePosition(float& OutX, float& OutY) const override;
	void FlushPressedKeys() override;

	// What a key contributes to actions this frame: 1 on X for a button held or pressed in this frame,
	// the frame's movement for the mouse axes (Mouse2D on X and Y), otherwise zero.
	FVector GetRawKeyValue(const FKey& Key) const;

	// Adding a context already applied changes its priority. Higher priorities are evaluated first.
	void AddMappingContext(const UInputMappingContext* Context, int32 Priority, const FModifyContextOptions& Options = FModifyContextOptions());
	void RemoveMappingContext(const UInputMappingContext* Context, const FModifyContextOptions& Options = FModifyContextOptions());
	void ClearAllMappings(const FModifyContextOptions& Options = FModifyContextOptions());
	bool HasMappingContext(const UInputMappingContext* Context, int32* OutPriority = nullptr) const;

	void ProcessInputStack(const TArray<UInputComponent*>& InputComponentStack, float DeltaTime, bool bGamePaused) override;

	// This frame's state of an action; null for an action no applied context has mapped.
	const FInputActionInstance* FindActionInstanceData(const UInputAction* Action) const;
	FInputActionValue GetActionValue(const UInputAction* Action) const;
	// The events an action raised this frame (an ETriggerEvent bit mask).
	uint8 GetActionEvents(const UInputAction* Action) const;
	bool IsKeyIgnoredUntilReleased(const FKey& Key) const { return Ignored.contains(Key.GetFName()); }

private:
	struct FAppliedContext
	{
		TWeakObjectPtr<UInputMappingContext> Context;
		int32 Priority = 0;
	};
	struct FActionState
	{
		TWeakObjectPtr<UInputAction> Action;
		FInputActionInstance Instance;
		ETriggerState State = ETriggerState::None;
		uint8 Events = 0;
		bool bMappedThisFrame = false;
		FVector Sum = FVector(0.0, 0.0, 0.0);
	};

	void BeginFrame();
	bool IsDownThisFrame(const FName& Key) const { return Held.contains(Key) || JustPressed.contains(Key); }
	void IgnoreHeldKeys(const FModifyContextOptions& Options);
	void EvaluateActions(float DeltaTime);
	FActionState& FindOrAddState(const UInputAction* Action);
	const FActionState* FindState(const UInputAction* Action) const;

	TArray<FAppliedContext> AppliedContexts;
	std::vector<FActionState> ActionStates;
	std::unordered_set<FName> Held;
	std::unordered_set<FName> JustPressed;
	std::unordered_set<FName> JustReleased;
	std::unordered_set<FName> PendingPressed;
	std::unordered_set<FName> PendingReleased;
	FVector2D PendingMouseDelta = FVector2D(0.0, 0.0);
	FVector2D FrameMouseDelta = FVector2D(0.0, 0.0);
	double PendingWheelDelta = 0.0;
	double FrameWheelDelta = 0.0;
	FVector2D MousePosition = FVector2D(0.0, 0.0);
	bool bHasMousePosition = false;

	std::unordered_set<FName> Ignored;
	// Keys that went down and up again before a context change in the same frame: they count as not
	// held for the next evaluation.
	std::unordered_set<FName> IgnoredTaps;
};
