#pragma once

#include "EnhancedPlayerInput.h"
#include "Subsystems/Subsystem.h"

// The local player's door to Enhanced Input: adds and removes mapping contexts on that player's input.
// Made with the local player as outer; it works on the player input it is given (the local player's
// controller's).
class UEnhancedInputLocalPlayerSubsystem : public USubsystem
{
	GENERATED_BODY(UEnhancedInputLocalPlayerSubsystem, USubsystem)

public:
	void SetPlayerInput(UEnhancedPlayerInput* InPlayerInput) { PlayerInput = InPlayerInput; }
	UEnhancedPlayerInput* GetPlayerInput() const { return PlayerInput.Get(); }

	void AddMappingContext(const UInputMappingContext* MappingContext, int32 Priority, const FModifyContextOptions& Options = FModifyContextOptions());
	void RemoveMappingContext(const UInputMappingContext* MappingContext, const FModifyContextOptions& Options = FModifyContextOptions());
	void ClearAllMappings();
	bool HasMappingContext(const UInputMappingContext* MappingContext) const;

private:
	TWeakObjectPtr<UEnhancedPlayerInput> PlayerInput;
};
