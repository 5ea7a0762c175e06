/*
 * Ties a controller to at most one pawn and keeps the control rotation it steers by. The pawn is
 * held weakly, so GetPawn gives null once the pawn is destroyed, and callers must test the result.
 */
#pragma once

#include "GameFramework/Actor.h"

class APawn;
class APlayerState;

// Drives a pawn: a player's controller or an AI.
class AController : public AActor
{
	GENERATED_BODY(AController, AActor)

public:
	AController();

	APlayerState* PlayerState = nullptr;
	bool bWantsPlayerState = false;

	virtual void Possess(APawn* InPawn);
	virtual void UnPossess();
	APawn* GetPawn() const { return Pawn.Get(); }
	template <typename T>
	T* GetPawn() const { return Cast<T>(Pawn.Get()); }
	// APlayerState is only declared here, so the compiler cannot convert it to UObject by itself;
	// the cast relies on UObject lying at the very start of the object.
	template <typename T>
	T* GetPlayerState() const { return Cast<T>(reinterpret_cast<UObject*>(PlayerState)); }
	virtual FRotator GetControlRotation() const { return ControlRotation; }
	virtual void SetControlRotation(const FRotator& NewRotation);
	virtual bool IsLocalController() const;
	bool IsPlayerController() const;
	virtual void InitPlayerState();
	void GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const override;
	void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const;

	void Destroyed() override;
	// Engine side: a client's copy learns its pawn from the host.
	void SetPawnInternal(APawn* InPawn);

protected:
	virtual void OnPossess(APawn* InPawn);
	virtual void OnUnPossess() {}

	TWeakObjectPtr<APawn> Pawn;
	FRotator ControlRotation;
};
