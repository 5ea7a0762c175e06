/*
 * Holds a socket, typically for a camera, at the end of an arm reaching back from the component,
 * and shortens the arm when something blocks it. Each tick computes ArmEnd with a collision sweep
 * and then updates the attached children, which can read it through GetSocketTransform. When the
 * component moves between ticks, ArmEnd is recomputed without a sweep.
 */
#include "GameFramework/SpringArmComponent.h"

#include "Collision/CollisionTypes.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"

const FName USpringArmComponent::SocketName("SpringEndpoint");

USpringArmComponent::USpringArmComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
	// Ticking after physics lets the arm follow where this frame's simulation left its owner.
	PrimaryComponentTick.TickGroup = TG_PostPhysics;
}

// An axis that isn't inherited keeps the component's own angle, and so do all three when the pawn
// has no controller.
FRotator USpringArmComponent::GetTargetRotation() const
{
	FRotator Desired = GetComponentRotation();
	if (bUsePawnControlRotation)
	{
		if (const APawn* Pawn = Cast<APawn>(GetOwner()); Pawn && Pawn->GetController())
		{
			const FRotator Control = Pawn->GetControlRotation();
			if (bInheritPitch)
			{
				Desired.Pitch = Control.Pitch;
			}
			if (bInheritYaw)
			{
				Desired.Yaw = Control.Yaw;
			}
			if (bInheritRoll)
			{
				Desired.Roll = Control.Roll;
			}
		}
	}
	return Desired;
}

void USpringArmComponent::UpdateDesiredArmLocation(bool bDoTrace)
{
	const FRotator Rotation = GetTargetRotation();
	const FVector Origin = GetComponentLocation() + TargetOffset;
	// TargetOffset shifts the origin along world axes, while SocketOffset turns with the arm. With
	// no rotation, a length of 300 and a SocketOffset of (0, 0, 50) put the end at (-300, 0, 50)
	// from the origin.
	FVector End = Origin - Rotation.Vector() * TargetArmLength + Rotation.RotateVector(SocketOffset);
	if (bDoTrace && bDoCollisionTest && TargetArmLength > 0.0f)
	{
		if (const UWorld* World = GetWorld())
		{
			// The owner is ignored, or the sweep would hit the very pawn the arm is attached to.
			FCollisionQueryParams Params(FName("SpringArm"), false, GetOwner());
			FHitResult Hit;
			if (World->SweepSingleByChannel(Hit, Origin, End, FQuat::Identity, ECC_Camera, FCollisionShape::MakeSphere(ProbeSize), Params))
			{
				// This is the centre of the probe sphere at the hit, so the end stays about
				// ProbeSize away from the surface.
				End = Hit.Location;
			}
		}
	}
	ArmEnd = FTransform(Rotation.Quaternion(), End);
	// While this is set, OnUpdateTransform leaves ArmEnd alone, so the swept result can't be
	// replaced by the unswept one.
	bUpdating = true;
	for (USceneComponent* Child : TArray<USceneComponent*>(GetAttachChildren()))
	{
		Child->UpdateComponentToWorld();
	}
	bUpdating = false;
}

FTransform USpringArmComponent::GetSocketTransform(FName InSocketName) const
{
	if (InSocketName == SocketName)
	{
		return ArmEnd;
	}
	return ComponentToWorld;
}

void USpringArmComponent::OnUpdateTransform(ETeleportType Teleport)
{
	Super::OnUpdateTransform(Teleport);
	if (!bUpdating)
	{
		const FRotator Rotation = GetTargetRotation();
		const FVector Origin = GetComponentLocation() + TargetOffset;
		ArmEnd = FTransform(Rotation.Quaternion(), Origin - Rotation.Vector() * TargetArmLength + Rotation.RotateVector(SocketOffset));
	}
}

void USpringArmComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	UpdateDesiredArmLocation(true);
}
