#pragma once

#include "EnhancedPlayerInput.h"
#include "Subsystems/LocalPlayerSubsystem.h"

// The local player's door to Enhanced Input: adds and removes mapping contexts on that player's input,
// the player input of the local player's controller unless one is given.
class UEnhancedInputLocalPlayerSubsystem : public ULocalPlayerSubsystem
{
	GENERATED_BODY(UEnhancedInputLocalPlayerSubsystem, ULocalPlayerSubsystem)

public:
	void SetPlayerInput(UEnhancedPlayerInput* InPlayerInput) { PlayerInput = InPlayerInput; }
	UEnhancedPlayerInput* GetPlayerInput() const;

	void AddMappingContext(const UInputMappingContext* MappingContext, int32 Priority, const FModifyContextOptions& Options = FModifyContextOptions());
	void RemoveMappingContext(const UInputMappingContext* MappingContext, const FModifyContextOptions& Options = FModifyContextOptions());
	void ClearAllMappings();
	bool HasMappingContext(const UInputMappingContext* MappingContext) const;

private:
	TWeakObjectPtr<UEnhancedPlayerInput> PlayerInput;
};
