#pragma once

#include "Components/ActorComponent.h"

// The input component a player controller makes for itself; the project setting names its class
// (the input module provides the Enhanced Input one).
class UInputComponent : public UActorComponent
{
	GENERATED_BODY(UInputComponent, UActorComponent)

public:
	int32 Priority = 0;
	bool bBlockInput = false;
};
