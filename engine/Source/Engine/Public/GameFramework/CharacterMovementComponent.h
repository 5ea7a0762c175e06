#pragma once

#include "Collision/CharacterMovementCore.h"
#include "GameFramework/PawnMovementComponent.h"
#include "UObject/WeakObjectPtr.h"

class ACharacter;
class UCapsuleComponent;

// Moves a character's capsule over the collision geometry: walking (speed capped by MaxWalkSpeed,
// stepping, sliding along walls), falling under gravity and landing, jumps and launches, and turning
// toward the movement at RotationRate. It runs where the character is simulated: on the authority, and
// on the owning client for a locally controlled character; a character with no controller does not
// move unless bRunPhysicsWithNoController is set.
class UCharacterMovementComponent : public UPawnMovementComponent, public FCharacterMovementSettings
{
	GENERATED_BODY(UCharacterMovementComponent, UPawnMovementComponent)

public:
	UCharacterMovementComponent();

	// World gravity before GravityScale, units per second squared.
	static constexpr float DefaultGravityZ = -980.0f;

	EMovementMode MovementMode = MOVE_Walking;
	bool bRunPhysicsWithNoController = false;

	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
	void SetUpdatedComponent(USceneComponent* NewUpdatedComponent) override;

	ACharacter* GetCharacterOwner() const { return CharacterOwner; }
	float GetMaxSpeed() const override;
	float GetGravityZ() const { return DefaultGravityZ * GravityScale; }

	void SetMovementMode(EMovementMode NewMovementMode);
	bool IsMovingOnGround() const override { return MovementMode == MOVE_Walking || MovementMode == MOVE_NavWalking; }
	bool IsFalling() const override { return MovementMode == MOVE_Falling; }
	bool IsWalking() const { return IsMovingOnGround(); }
	// The movement input of the last tick, times MaxAcceleration.
	FVector GetCurrentAcceleration() const { return State.Acceleration; }
	const FFindFloorResult& GetCurrentFloor() const { return State.CurrentFloor; }

	// The velocity replaces the current one on the next tick and the character starts falling.
	virtual void Launch(const FVector& LaunchVel);
	FVector GetPendingLaunchVelocity() const { return State.PendingLaunchVelocity; }
	// Leaves the ground at JumpZVelocity; false when not walking or movement is off.
	virtual bool DoJump(bool bReplayingMoves = false);
	bool IsJumpAllowed() const { return MovementMode != MOVE_None; }
	void StopMovementImmediately() override;
	// No movement at all (nor gravity) until a movement mode is set again.
	void DisableMovement() { SetMovementMode(MOVE_None); }

	// One tick of movement with the given input, whatever the owner's role; TickComponent calls it.
	void PerformMovement(float DeltaTime, const FVector& InputVector);

protected:
	void OnRegister() override;

private:
	// Fills MovingCapsule each tick; its query parameters are made again only when the owner changed.
	bool RefreshMovingCapsule();
	void OnMovementModeChanged(EMovementMode PreviousMovementMode);
	void UpdateBase();

	ACharacter* CharacterOwner = nullptr;
	UCapsuleComponent* Capsule = nullptr;
	FCharacterMovementState State;
	TWeakObjectPtr<UPrimitiveComponent> LastBase;
	bool bWarnedNonFinite = false;
	FCharacterCapsule MovingCapsule;
	const AActor* CapsuleParamsOwner = nullptr;
	bool bCapsuleParamsBuilt = false;
};
