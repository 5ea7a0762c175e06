#pragma once

#include "GameFramework/Actor.h"

class UCapsuleComponent;

// Where a player may start: a standing capsule's place and facing.
class APlayerStart : public AActor
{
	GENERATED_BODY(APlayerStart, AActor)

public:
	APlayerStart();

	FName PlayerStartTag;
	UCapsuleComponent* GetCapsuleComponent() const { return CapsuleComponent; }

private:
	UCapsuleComponent* CapsuleComponent = nullptr;
};
