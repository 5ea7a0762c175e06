/*
 * Drives a character each tick: it takes the gathered input, starts a requested jump, then lets
 * SimulateCharacterMovement advance velocity, mode and capsule pose before copying the results
 * back to the component and the scene. Velocity and MovementMode are the component's own values;
 * State holds the simulation's working copy, refreshed from them before each step. Mode changes
 * end in OnMovementModeChanged, which tells the character about landings and about losing its
 * base.
 */
#include "GameFramework/CharacterMovementComponent.h"

#include "Components/CapsuleComponent.h"
#include "Engine/World.h"
#include "GameFramework/Character.h"

DEFINE_LOG_CATEGORY_STATIC(LogCharacterMovement, Log, All);

UCharacterMovementComponent::UCharacterMovementComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
}

void UCharacterMovementComponent::OnRegister()
{
	Super::OnRegister();
	CharacterOwner = Cast<ACharacter>(GetOwner());
	if (!UpdatedComponent && CharacterOwner)
	{
		SetUpdatedComponent(CharacterOwner->GetCapsuleComponent());
	}
}

void UCharacterMovementComponent::SetUpdatedComponent(USceneComponent* NewUpdatedComponent)
{
	Super::SetUpdatedComponent(NewUpdatedComponent);
	Capsule = Cast<UCapsuleComponent>(NewUpdatedComponent);
	CharacterOwner = Cast<ACharacter>(GetOwner());
}

float UCharacterMovementComponent::GetMaxSpeed() const
{
	return MovementMode == MOVE_None ? 0.0f : MaxWalkSpeed;
}

void UCharacterMovementComponent::SetMovementMode(EMovementMode NewMovementMode)
{
	if (NewMovementMode == MovementMode)
	{
		return;
	}
	const EMovementMode Previous = MovementMode;
	MovementMode = NewMovementMode;
	State.MovementMode = NewMovementMode;
	if (NewMovementMode == MOVE_None)
	{
		Velocity = FVector::ZeroVector;
		// A launch left pending would otherwise still be waiting when movement is switched on
		// again.
		State.bPendingLaunch = false;
		State.PendingLaunchVelocity = FVector::ZeroVector;
	}
	if (NewMovementMode != MOVE_Walking && NewMovementMode != MOVE_NavWalking)
	{
		State.CurrentFloor.Clear();
	}
	OnMovementModeChanged(Previous);
}

void UCharacterMovementComponent::OnMovementModeChanged(EMovementMode PreviousMovementMode)
{
	if (!CharacterOwner)
	{
		return;
	}
	if (IsMovingOnGround() && PreviousMovementMode == MOVE_Falling)
	{
		// Landed gets the floor hit first; ResetJumpState then also drops the jump press, so a
		// jump held through the landing needs a fresh Jump call.
		CharacterOwner->Landed(State.CurrentFloor.HitResult);
		CharacterOwner->ResetJumpState();
	}
	if (!IsMovingOnGround())
	{
		UpdateBase();
	}
}

void UCharacterMovementComponent::UpdateBase()
{
	UPrimitiveComponent* NewBase = IsMovingOnGround() && State.CurrentFloor.IsWalkableFloor() ? State.CurrentFloor.HitResult.GetComponent() : nullptr;
	// SetBase is called only on a change. Without an owner LastBase stays as it was, so the change
	// is still reported once there is an owner.
	if (LastBase != NewBase && CharacterOwner)
	{
		LastBase = NewBase;
		CharacterOwner->SetBase(NewBase);
	}
}

void UCharacterMovementComponent::Launch(const FVector& LaunchVel)
{
	if (LaunchVel.ContainsNaN())
	{
		UE_LOG(LogCharacterMovement, Warning, "%s refused a non-finite launch", *GetName());
		return;
	}
	if (MovementMode == MOVE_None)
	{
		return;
	}
	// The launch is stored, not applied: a second one before the next simulation step replaces the
	// first.
	State.PendingLaunchVelocity = LaunchVel;
	State.bPendingLaunch = true;
}

bool UCharacterMovementComponent::DoJump(bool bReplayingMoves)
{
	if (!IsMovingOnGround() || !IsJumpAllowed())
	{
		return false;
	}
	// Max keeps a faster rise: with JumpZVelocity at 420, a character moving up at 600 keeps 600
	// and one at rest gets 420.
	Velocity.Z = FMath::Max(Velocity.Z, static_cast<double>(JumpZVelocity));
	SetMovementMode(MOVE_Falling);
	return true;
}

void UCharacterMovementComponent::StopMovementImmediately()
{
	Velocity = FVector::ZeroVector;
	State.Velocity = FVector::ZeroVector;
	State.bPendingLaunch = false;
	State.PendingLaunchVelocity = FVector::ZeroVector;
}

bool UCharacterMovementComponent::RefreshMovingCapsule()
{
	FCharacterCapsule& Out = MovingCapsule;
	if (!UpdatedComponent)
	{
		return false;
	}
	static const FCharacterCapsule Defaults;
	Out.Location = UpdatedComponent->GetComponentLocation();
	Out.Rotation = UpdatedComponent->GetComponentQuat();
	Out.Radius = Capsule ? Capsule->GetScaledCapsuleRadius() : Defaults.Radius;
	Out.HalfHeight = Capsule ? Capsule->GetScaledCapsuleHalfHeight() : Defaults.HalfHeight;
	Out.Channel = UpdatedPrimitive ? UpdatedPrimitive->GetCollisionObjectType() : Defaults.Channel;
	Out.Responses = UpdatedPrimitive ? FCollisionResponseParams(UpdatedPrimitive->GetCollisionResponseToChannels()) : Defaults.Responses;
	// Kept from tick to tick while the owner stays the same (building them anew allocates).
	static const FName MovementTag("CharacterMovement");
	const AActor* Owner = GetOwner();
	// The query is built with the owner as the ignored actor, so a new owner needs new params;
	// pose, size and responses are read afresh on each call.
	if (!bCapsuleParamsBuilt || CapsuleParamsOwner != Owner)
	{
		Out.Params = FCollisionQueryParams(MovementTag, false, Owner);
		CapsuleParamsOwner = Owner;
		bCapsuleParamsBuilt = true;
	}
	return true;
}

void UCharacterMovementComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	// Consumed before the early returns, so input given while movement is inactive does not pile
	// up and act later.
	const FVector Input = ConsumeInputVector();
	if (!UpdatedComponent || !IsActive())
	{
		return;
	}
	// A simulated proxy follows what the authority sends; it does not simulate on its own.
	const ENetRole Role = GetOwnerRole();
	if (Role == ROLE_SimulatedProxy)
	{
		return;
	}
	if (CharacterOwner && !CharacterOwner->GetController() && !bRunPhysicsWithNoController)
	{
		return;
	}
	if (Role == ROLE_AutonomousProxy && CharacterOwner && !CharacterOwner->IsLocallyControlled())
	{
		return;
	}
	// The order matters: the count goes up only after DoJump has succeeded, so a refused jump
	// costs nothing.
	if (CharacterOwner && CharacterOwner->bPressedJump && CharacterOwner->CanJump() && DoJump())
	{
		++CharacterOwner->JumpCurrentCount;
	}
	PerformMovement(DeltaTime, Input);
}

void UCharacterMovementComponent::PerformMovement(float DeltaTime, const FVector& InputVector)
{
	UWorld* World = GetWorld();
	FPhysicsScene* Scene = World ? World->GetPhysicsScene() : nullptr;
	if (!Scene || !RefreshMovingCapsule())
	{
		return;
	}
	FCharacterCapsule& Body = MovingCapsule;
	State.Velocity = Velocity;
	State.MovementMode = MovementMode;
	const EMovementMode Before = MovementMode;
	// On failure Velocity, MovementMode and the scene transform keep their values; the warning
	// appears once per component, not every tick.
	if (!SimulateCharacterMovement(*Scene, *this, State, Body, InputVector, DeltaTime, DefaultGravityZ))
	{
		if (!bWarnedNonFinite)
		{
			UE_LOG(LogCharacterMovement, Warning, "%s refused a movement tick with non-finite input, settings or transform", *GetName());
			bWarnedNonFinite = true;
		}
		return;
	}
	Velocity = State.Velocity;
	UpdatedComponent->SetWorldLocationAndRotation(Body.Location, Body.Rotation, false, nullptr, ETeleportType::None);
	if (State.MovementMode != Before)
	{
		MovementMode = State.MovementMode;
		OnMovementModeChanged(Before);
	}
	if (IsMovingOnGround())
	{
		// The ground can change without a mode change, as when walking from one component onto
		// another.
		UpdateBase();
	}
}
