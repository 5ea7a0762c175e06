#pragma once

#include "Subsystems/Subsystem.h"

class UGameInstance;

// One of each kind is made for every game instance when it starts, before the first level loads.
class UGameInstanceSubsystem : public USubsystem
{
	GENERATED_BODY(UGameInstanceSubsystem, USubsystem)

public:
	UGameInstance* GetGameInstance() const;
};
