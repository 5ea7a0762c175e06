#pragma once

#include "Subsystems/Subsystem.h"

class ULocalPlayer;

// One of each kind is made for a local player the first time any is asked for; it dies with the player.
class ULocalPlayerSubsystem : public USubsystem
{
	GENERATED_BODY(ULocalPlayerSubsystem, USubsystem)

public:
	ULocalPlayer* GetLocalPlayer() const;
};
