#pragma once

#include "Components/ActorComponent.h"

class USceneComponent;
class UPrimitiveComponent;

// Moves its owner's root component. Velocity is in units per second.
class UMovementComponent : public UActorComponent
{
	GENERATED_BODY(UMovementComponent, UActorComponent)

public:
	UMovementComponent();

	FVector Velocity;
	// Takes the owner's root when none is set.
	bool bAutoRegisterUpdatedComponent = true;

	virtual void SetUpdatedComponent(USceneComponent* NewUpdatedComponent);
	USceneComponent* UpdatedComponent = nullptr;
	UPrimitiveComponent* UpdatedPrimitive = nullptr;

	virtual void StopMovementImmediately() { Velocity = FVector::ZeroVector; }
	virtual float GetMaxSpeed() const { return 0.0f; }
	// Moves the updated component; false when the move was refused (non-finite) or blocked at once.
	bool SafeMoveUpdatedComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult& OutHit, ETeleportType Teleport = ETeleportType::None);
	bool MoveUpdatedComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit = nullptr, ETeleportType Teleport = ETeleportType::None);
	void UpdateComponentVelocity() {}

	void InitializeComponent() override;
	void OnRegister() override;
};
