#pragma once

#include "GameFramework/Actor.h"
#include "Templates/SubclassOf.h"

class AController;
class APlayerState;
class UPawnMovementComponent;

// An actor a controller can possess.
class APawn : public AActor
{
	GENERATED_BODY(APawn, AActor)

public:
	APawn();

	bool bUseControllerRotationPitch = false;
	bool bUseControllerRotationYaw = true;
	bool bUseControllerRotationRoll = false;
	EAutoPossessAI::Type AutoPossessAI = EAutoPossessAI::PlacedInWorld;
	TSubclassOf<AController> AIControllerClass;

	AController* GetController() const;
	template <typename T>
	T* GetController() const { return Cast<T>(GetController()); }
	APlayerState* GetPlayerState() const;
	template <typename T>
	T* GetPlayerState() const { return Cast<T>(GetPlayerState()); }
	virtual FRotator GetControlRotation() const;
	FRotator GetBaseAimRotation() const { return GetControlRotation(); }
	bool IsLocallyControlled() const;
	bool IsPlayerControlled() const;
	bool IsBotControlled() const;

	// Authority only: called when a controller takes the pawn, before its BeginPlay for a pawn spawned at
	// map load.
	virtual void PossessedBy(AController* NewController);
	virtual void UnPossessed();
	// Makes and possesses an AI controller of AIControllerClass.
	void SpawnDefaultController();

	// Movement input, gathered until the movement component takes it.
	virtual void AddMovementInput(FVector WorldDirection, float ScaleValue = 1.0f, bool bForce = false);
	FVector GetPendingMovementInputVector() const { return ControlInputVector; }
	FVector GetLastMovementInputVector() const { return LastControlInputVector; }
	FVector ConsumeMovementInputVector();
	void Internal_AddMovementInput(FVector WorldAccel, bool bForce = false);
	virtual void AddControllerYawInput(float Val);
	virtual void AddControllerPitchInput(float Val);
	virtual UPawnMovementComponent* GetMovementComponent() const;
	virtual FVector GetVelocity() const;
	void FaceRotation(FRotator NewControlRotation, float DeltaTime = 0.0f);

	void PostInitializeComponents() override;
	void Destroyed() override;
	void Tick(float DeltaSeconds) override;
	// Engine side.
	void SetControllerInternal(AController* NewController);
	void SetPlayerStateInternal(APlayerState* NewPlayerState);

private:
	TWeakObjectPtr<AController> Controller;
	TWeakObjectPtr<APlayerState> PlayerState;
	FVector ControlInputVector;
	FVector LastControlInputVector;
};
