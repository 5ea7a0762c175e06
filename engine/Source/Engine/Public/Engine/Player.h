#pragma once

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
	int32 ControllerId = 0;
};
