/*
 * Links a movement component to the scene component it moves and passes moves on to it. The target
 * is found at registration or, failing that, at initialisation, and defaults to the owner's root.
 * Moves go through MoveUpdatedComponent, which refuses non-finite values before they reach the
 * scene.
 */
#include "GameFramework/MovementComponent.h"

#include "Collision/CollisionTypes.h"
#include "Components/PrimitiveComponent.h"
#include "GameFramework/Actor.h"

DEFINE_LOG_CATEGORY_STATIC(LogMovement, Log, All);

UMovementComponent::UMovementComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
	PrimaryComponentTick.TickGroup = TG_PrePhysics;
	// InitializeComponent below is called only with this set.
	bWantsInitializeComponent = true;
}

void UMovementComponent::SetUpdatedComponent(USceneComponent* NewUpdatedComponent)
{
	UpdatedComponent = NewUpdatedComponent;
	// Null when the component is not a primitive, so test it separately from UpdatedComponent.
	UpdatedPrimitive = Cast<UPrimitiveComponent>(NewUpdatedComponent);
}

void UMovementComponent::OnRegister()
{
	Super::OnRegister();
	if (!UpdatedComponent && bAutoRegisterUpdatedComponent && GetOwner())
	{
		SetUpdatedComponent(GetOwner()->GetRootComponent());
	}
}

void UMovementComponent::InitializeComponent()
{
	Super::InitializeComponent();
	// A second chance for an owner whose root was not there yet at registration.
	if (!UpdatedComponent && bAutoRegisterUpdatedComponent && GetOwner())
	{
		SetUpdatedComponent(GetOwner()->GetRootComponent());
	}
}

bool UMovementComponent::MoveUpdatedComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	if (!UpdatedComponent)
	{
		return false;
	}
	if (Delta.ContainsNaN() || NewRotation.ContainsNaN())
	{
		UE_LOG(LogMovement, Warning, "%s refused a non-finite move", *GetName());
		return false;
	}
	return UpdatedComponent->MoveComponent(Delta, NewRotation, bSweep, OutHit, Teleport);
}

bool UMovementComponent::SafeMoveUpdatedComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult& OutHit, ETeleportType Teleport)
{
	return MoveUpdatedComponent(Delta, NewRotation, bSweep, &OutHit, Teleport);
}
