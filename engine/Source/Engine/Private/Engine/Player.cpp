/*
 * Creates a local player's subsystems on first request and, at its end, deinitializes them all in
 * reverse order before deleting any.
 */
#include "Engine/Player.h"

ULocalPlayer* ULocalPlayerSubsystem::GetLocalPlayer() const
{
	return Cast<ULocalPlayer>(GetOuter());
}

ULocalPlayer::~ULocalPlayer()
{
	for (int32 i = Subsystems.Num() - 1; i >= 0; --i)
	{
		Subsystems[i]->Deinitialize();
	}
	for (ULocalPlayerSubsystem* Subsystem : Subsystems)
	{
		delete Subsystem;
	}
}

const TArray<ULocalPlayerSubsystem*>& ULocalPlayer::GetSubsystems() const
{
	if (!bSubsystemsMade)
	{
		// Set before creation, so a nested request doesn't create them twice.
		bSubsystemsMade = true;
		CreateSubsystems(const_cast<ULocalPlayer*>(this), Subsystems);
	}
	return Subsystems;
}
