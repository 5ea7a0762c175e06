#pragma once

#include "GameFramework/Actor.h"

// An actor with no place in the world, holding match state.
class AInfo : public AActor
{
	GENERATED_BODY(AInfo, AActor)

public:
	AInfo();
};
