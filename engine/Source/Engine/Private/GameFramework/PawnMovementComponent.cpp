/*
 * Passes movement input between a movement component and the pawn that owns it. The pending and
 * last vectors live in the pawn and no copy is kept here; if the owner is not a pawn, input is
 * dropped and reads give the zero vector.
 */
#include "GameFramework/PawnMovementComponent.h"

#include "GameFramework/Pawn.h"

APawn* UPawnMovementComponent::GetPawnOwner() const
{
	return Cast<APawn>(GetOwner());
}

void UPawnMovementComponent::AddInputVector(FVector WorldVector, bool bForce)
{
	if (APawn* Pawn = GetPawnOwner())
	{
		Pawn->Internal_AddMovementInput(WorldVector, bForce);
	}
}

FVector UPawnMovementComponent::GetPendingInputVector() const
{
	const APawn* Pawn = GetPawnOwner();
	return Pawn ? Pawn->GetPendingMovementInputVector() : FVector::ZeroVector;
}

FVector UPawnMovementComponent::GetLastInputVector() const
{
	const APawn* Pawn = GetPawnOwner();
	return Pawn ? Pawn->GetLastMovementInputVector() : FVector::ZeroVector;
}

FVector UPawnMovementComponent::ConsumeInputVector()
{
	APawn* Pawn = GetPawnOwner();
	return Pawn ? Pawn->ConsumeMovementInputVector() : FVector::ZeroVector;
}
