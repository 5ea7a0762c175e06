#pragma once

#include "GameFramework/MovementComponent.h"

class APawn;

// Movement that a pawn drives with its input vector.
class UPawnMovementComponent : public UMovementComponent
{
	GENERATED_BODY(UPawnMovementComponent, UMovementComponent)

public:
	APawn* GetPawnOwner() const;
	virtual void AddInputVector(FVector WorldVector, bool bForce = false);
	FVector GetPendingInputVector() const;
	FVector GetLastInputVector() const;
	// Takes the pending input and clears it.
	FVector ConsumeInputVector();
	virtual bool IsMovingOnGround() const { return false; }
	virtual bool IsFalling() const { return false; }
};
