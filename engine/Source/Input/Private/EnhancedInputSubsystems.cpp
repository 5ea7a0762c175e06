/*
 * Lets a local player's mapping contexts be changed without knowing where its player input lives.
 * Each call looks the input up afresh through GetPlayerInput and passes the work on, so nothing is
 * queued: a call made before the input exists has no effect.
 */
#include "EnhancedInputSubsystems.h"

#include "Engine/Player.h"
#include "GameFramework/PlayerController.h"

UEnhancedPlayerInput* UEnhancedInputLocalPlayerSubsystem::GetPlayerInput() const
{
	// An input given directly wins over the one found through the player's controller.
	if (UEnhancedPlayerInput* Given = PlayerInput.Get())
	{
		return Given;
	}
	const ULocalPlayer* LocalPlayer = GetLocalPlayer();
	const APlayerController* Controller = LocalPlayer ? LocalPlayer->PlayerController : nullptr;
	// Also null when the controller's input is of another class, since the cast then fails.
	return Controller ? Cast<UEnhancedPlayerInput>(Controller->PlayerInput) : nullptr;
}

DEFINE_LOG_CATEGORY_STATIC(LogEnhancedInputSubsystem, Log, All);

void UEnhancedInputLocalPlayerSubsystem::AddMappingContext(const UInputMappingContext* MappingContext, int32 Priority, const FModifyContextOptions& Options)
{
	if (UEnhancedPlayerInput* Input = GetPlayerInput())
	{
		Input->AddMappingContext(MappingContext, Priority, Options);
		return;
	}
	// Adding is the one change that warns when dropped; with no input there is nothing to remove
	// or clear.
	UE_LOG(LogEnhancedInputSubsystem, Warning, "AddMappingContext: this local player has no enhanced player input yet; the mapping context is not added.");
}

void UEnhancedInputLocalPlayerSubsystem::RemoveMappingContext(const UInputMappingContext* MappingContext, const FModifyContextOptions& Options)
{
	if (UEnhancedPlayerInput* Input = GetPlayerInput())
	{
		Input->RemoveMappingContext(MappingContext, Options);
	}
}

void UEnhancedInputLocalPlayerSubsystem::ClearAllMappings()
{
	if (UEnhancedPlayerInput* Input = GetPlayerInput())
	{
		Input->ClearAllMappings();
	}
}

bool UEnhancedInputLocalPlayerSubsystem::HasMappingContext(const UInputMappingContext* MappingContext) const
{
	const UEnhancedPlayerInput* Input = GetPlayerInput();
	return Input && Input->HasMappingContext(MappingContext);
}
