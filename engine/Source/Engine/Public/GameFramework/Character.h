#pragma once

#include "GameFramework/Pawn.h"

class UCapsuleComponent;
class UPrimitiveComponent;
class UCharacterMovementComponent;

// A walking pawn: a capsule root (object type Pawn) and character movement.
class ACharacter : public APawn
{
	GENERATED_BODY(ACharacter, APawn)

public:
	ACharacter();

	static const FName CapsuleComponentName;
	static const FName CharacterMovementComponentName;

	UCapsuleComponent* GetCapsuleComponent() const { return CapsuleComponent; }
	UCharacterMovementComponent* GetCharacterMovement() const { return CharacterMovement; }
	UPawnMovementComponent* GetMovementComponent() const override;

	bool bPressedJump = false;
	int32 JumpMaxCount = 1;
	int32 JumpCurrentCount = 0;
	virtual void Jump();
	virtual void StopJumping();
	virtual bool CanJump() const;
	// Replaces the velocity (each part only when its override is set, else adds to it) and starts a fall.
	virtual void LaunchCharacter(FVector LaunchVelocity, bool bXYOverride, bool bZOverride);
	// The thing the character stands on; none while falling.
	virtual void SetBase(UPrimitiveComponent* NewBase, const FName BoneName = NAME_None, bool bNotifyActor = true);
	UPrimitiveComponent* GetMovementBase() const { return MovementBase.Get(); }
	virtual void Landed(const FHitResult& Hit);
	void ResetJumpState();

protected:
	UCapsuleComponent* CapsuleComponent = nullptr;
	UCharacterMovementComponent* CharacterMovement = nullptr;
	// The base may be destroyed while the character stands still on it.
	TWeakObjectPtr<UPrimitiveComponent> MovementBase;
};
