/*
 * Builds a walking pawn around a capsule root and a movement component, and holds the jump and
 * launch requests that the component acts on. Jump only raises a flag; the component's tick reads
 * it, tests CanJump and counts the jump once it has started. Landing comes back the other way,
 * through Landed and ResetJumpState, which return the count to zero.
 */
#include "GameFramework/Character.h"

#include "Components/CapsuleComponent.h"
#include "GameFramework/CharacterMovementComponent.h"

DEFINE_LOG_CATEGORY_STATIC(LogCharacter, Log, All);

const FName ACharacter::CapsuleComponentName("CollisionCylinder");
const FName ACharacter::CharacterMovementComponentName("CharMoveComp");

ACharacter::ACharacter()
{
	CapsuleComponent = CreateDefaultSubobject<UCapsuleComponent>(CapsuleComponentName);
	CapsuleComponent->InitCapsuleSize(34.0f, 88.0f);
	CapsuleComponent->SetCollisionProfileName(UCollisionProfile::Pawn_ProfileName);
	// The capsule is the root, so moving it moves the whole actor.
	RootComponent = CapsuleComponent;
	bUseControllerRotationYaw = true;
	AutoPossessAI = EAutoPossessAI::PlacedInWorld;
	CharacterMovement = CreateDefaultSubobject<UCharacterMovementComponent>(CharacterMovementComponentName);
	// Characters are seen on every copy, where they stand and how they move.
	bReplicates = true;
	SetReplicateMovement(true);
}

UPawnMovementComponent* ACharacter::GetMovementComponent() const
{
	return CharacterMovement;
}

bool ACharacter::CanJump() const
{
	const UPawnMovementComponent* Movement = GetMovementComponent();
	return Movement && JumpCurrentCount < JumpMaxCount && (Movement->IsMovingOnGround() || JumpCurrentCount > 0);
}

void ACharacter::Jump()
{
	bPressedJump = true;
}

void ACharacter::StopJumping()
{
	bPressedJump = false;
}

void ACharacter::ResetJumpState()
{
	bPressedJump = false;
	JumpCurrentCount = 0;
}

void ACharacter::LaunchCharacter(FVector LaunchVelocity, bool bXYOverride, bool bZOverride)
{
	if (LaunchVelocity.ContainsNaN())
	{
		UE_LOG(LogCharacter, Warning, "%s refused a non-finite launch", *GetName());
		return;
	}
	UPawnMovementComponent* Movement = GetMovementComponent();
	if (!Movement)
	{
		return;
	}
	// An axis without its override adds to the present velocity: at (300, 0, 0), a launch of (0,
	// 0, 500) with both flags off asks for (300, 0, 500), and with bXYOverride on it asks for (0,
	// 0, 500).
	FVector Final = LaunchVelocity;
	const FVector Current = Movement->Velocity;
	if (!bXYOverride)
	{
		Final.X += Current.X;
		Final.Y += Current.Y;
	}
	if (!bZOverride)
	{
		Final.Z += Current.Z;
	}
	CharacterMovement->Launch(Final);
}

void ACharacter::SetBase(UPrimitiveComponent* NewBase, const FName BoneName, bool bNotifyActor)
{
	MovementBase = NewBase;
}

void ACharacter::Landed(const FHitResult& Hit)
{
	JumpCurrentCount = 0;
}
