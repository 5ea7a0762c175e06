#pragma once

#include "Collision/PhysicsScene.h"

enum EMovementMode : uint8
{
	MOVE_None,
	MOVE_Walking,
	MOVE_NavWalking,
	MOVE_Falling,
	MOVE_Swimming,
	MOVE_Flying,
	MOVE_Custom,
	MOVE_MAX,
};

// Tunables of character movement, with the engine's defaults.
struct FCharacterMovementSettings
{
	float MaxWalkSpeed = 600.0f;
	float MaxAcceleration = 2048.0f;
	float BrakingDecelerationWalking = 2048.0f;
	float BrakingDecelerationFalling = 0.0f;
	float GroundFriction = 8.0f;
	float BrakingFrictionFactor = 2.0f;
	float FallingLateralFriction = 0.0f;
	float AirControl = 0.05f;
	float GravityScale = 1.0f;
	float JumpZVelocity = 420.0f;
	float MaxStepHeight = 45.0f;
	// cos(44.765 degrees): steeper surfaces are walls.
	float WalkableFloorZ = 0.71f;
	float TerminalVelocity = 4000.0f;
	bool bOrientRotationToMovement = false;
	// Degrees per second; a negative rate turns at once.
	FRotator RotationRate = FRotator(0.0, 360.0, 0.0);
	bool bCanWalkOffLedges = true;
};

// What the floor under a walking character is.
struct FFindFloorResult
{
	bool bBlockingHit = false;
	bool bWalkableFloor = false;
	// From the capsule's bottom down to the floor.
	float FloorDist = 0.0f;
	FHitResult HitResult;

	bool IsWalkableFloor() const { return bBlockingHit && bWalkableFloor; }
	void Clear() { *this = FFindFloorResult(); }
};

// The last floor a full search found, with everything that search depended on: the same search from the
// same place over a scene unchanged around it finds the same floor, so it is not made again.
struct FFloorSearchMemo
{
	bool bValid = false;
	// Whether the last floor search was answered from here.
	bool bLastReused = false;
	const FPhysicsScene* Scene = nullptr;
	uint64 Stamp = 0;
	FVector Location;
	double Radius = 0.0;
	double HalfHeight = 0.0;
	float MaxStepHeight = 0.0f;
	float WalkableFloorZ = 0.0f;
	ECollisionChannel Channel = ECC_Pawn;
	FCollisionResponseParams Responses;
	FCollisionQueryParams Params;
	FFindFloorResult Floor;
};

// The part of the movement state that carries from tick to tick.
struct FCharacterMovementState
{
	FVector Velocity;
	EMovementMode MovementMode = MOVE_Walking;
	FVector PendingLaunchVelocity;
	bool bPendingLaunch = false;
	// The acceleration input asked for during the last tick (input x MaxAcceleration).
	FVector Acceleration;
	FFindFloorResult CurrentFloor;
	FFloorSearchMemo FloorMemo;
	FSweepMemo SweepMemo;
};

// The moving capsule and how it meets the world: its object type as the channel, its responses, and
// the query parameters (the owner is ignored so the capsule never hits itself).
struct FCharacterCapsule
{
	FVector Location;
	FQuat Rotation;
	double Radius = 42.0;
	double HalfHeight = 96.0;
	ECollisionChannel Channel = ECC_Pawn;
	FCollisionResponseParams Responses;
	FCollisionQueryParams Params;
};

// One tick of character movement over the collision scene: walking on walkable surfaces, stepping,
// sliding along walls, falling under gravity and landing, launches, and turning toward the input.
// InputVector is the tick's movement input in world space (its size is clamped to 1). Returns false,
// changing nothing, when any input is not finite.
bool SimulateCharacterMovement(const FPhysicsScene& Scene, const FCharacterMovementSettings& Settings, FCharacterMovementState& State, FCharacterCapsule& Capsule, const FVector& InputVector, float DeltaTime, float GravityZ);
