/*
 * Ties a player to its controller and lets a local player's subsystems be looked up by type.
 */
#pragma once

#include "Subsystems/LocalPlayerSubsystem.h"
#include "UObject/Object.h"

class APlayerController;

// Someone a player controller plays for: a local player of this copy, or (later) a remote
// connection.
class UPlayer : public UObject
{
	GENERATED_BODY(UPlayer, UObject)

public:
	APlayerController* PlayerController = nullptr;
};

class ULocalPlayer : public UPlayer
{
	GENERATED_BODY(ULocalPlayer, UPlayer)

public:
	~ULocalPlayer() override;

	int32 ControllerId = 0;

	// Returns the first subsystem in list order that casts to T, so a shared base class yields
	// only the earliest match; null when none fits.
	template <typename T>
	T* GetSubsystem() const
	{
		for (ULocalPlayerSubsystem* Subsystem : GetSubsystems())
		{
			if (T* Typed = Cast<T>(Subsystem))
			{
				return Typed;
			}
		}
		return nullptr;
	}
	template <typename T>
	static T* GetSubsystem(const ULocalPlayer* LocalPlayer)
	{
		return LocalPlayer ? LocalPlayer->GetSubsystem<T>() : nullptr;
	}

private:
	const TArray<ULocalPlayerSubsystem*>& GetSubsystems() const;

	// Mutable so that the const GetSubsystems() may change the list and its flag.
	mutable TArray<ULocalPlayerSubsystem*> Subsystems;
	mutable bool bSubsystemsMade = false;
};
