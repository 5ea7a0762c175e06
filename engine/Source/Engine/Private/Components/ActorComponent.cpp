/*
 * Drives the life of a component: it attaches to the actor it was created in, registers,
 * initializes, begins play, ticks and is torn down. Each step is guarded by a flag, so repeated
 * calls do nothing, and a component registered late catches up with an actor already in play.
 * Registration changes are reported to the world, which keeps the tick lists.
 */
#include "Components/ActorComponent.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"

UActorComponent::UActorComponent()
{
	PrimaryComponentTick.bCanEverTick = false;
}

void UActorComponent::PostInitProperties()
{
	Super::PostInitProperties();
	if (!OwnerPrivate)
	{
		if (AActor* Actor = Cast<AActor>(GetOuter()))
		{
			Actor->AddOwnedComponent(this);
		}
	}
}

UWorld* UActorComponent::GetWorld() const
{
	return OwnerPrivate ? OwnerPrivate->GetWorld() : Super::GetWorld();
}

ENetMode UActorComponent::GetNetMode() const
{
	const UWorld* World = GetWorld();
	return World ? World->GetNetMode() : NM_Standalone;
}

ENetRole UActorComponent::GetOwnerRole() const
{
	return OwnerPrivate ? OwnerPrivate->GetLocalRole() : ROLE_Authority;
}

void UActorComponent::RegisterComponent()
{
	if (bRegistered || bBeingDestroyed)
	{
		return;
	}
	// Set before OnRegister because code run from there, such as CreatePhysicsState in the
	// primitive component, requires a registered component.
	bRegistered = true;
	NoteTickSetChanged();
	OnRegister();
	if (bAutoActivate && !bIsActive)
	{
		Activate();
	}
	if (OwnerPrivate && OwnerPrivate->IsActorInitialized() && bWantsInitializeComponent && !bHasBeenInitialized)
	{
		InitializeComponent();
	}
	if (OwnerPrivate && OwnerPrivate->HasActorBegunPlay() && !bHasBegunPlay)
	{
		BeginPlay();
	}
}

void UActorComponent::UnregisterComponent()
{
	if (!bRegistered)
	{
		return;
	}
	OnUnregister();
	bRegistered = false;
	NoteTickSetChanged();
}

void UActorComponent::NoteTickSetChanged() const
{
	// The world keeps its lists of what can tick; they follow registration.
	if (UWorld* World = GetWorld())
	{
		World->NoteActorsChanged();
	}
}

void UActorComponent::BeginPlay()
{
	bHasBegunPlay = true;
}

void UActorComponent::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	bHasBegunPlay = false;
}

void UActorComponent::DestroyComponent(bool bPromoteChildren)
{
	if (bBeingDestroyed)
	{
		return;
	}
	// Set first, so a nested destroy call returns early and RegisterComponent refuses from here
	// on.
	bBeingDestroyed = true;
	if (bHasBegunPlay)
	{
		EndPlay(EEndPlayReason::Destroyed);
	}
	if (bHasBeenInitialized)
	{
		UninitializeComponent();
	}
	UnregisterComponent();
	OnComponentDestroyed(false);
	MarkAsGarbage();
	// Kept in a local so the world can still be reached after the component leaves its owner's
	// list.
	AActor* Owner = OwnerPrivate;
	if (Owner)
	{
		Owner->RemoveOwnedComponent(this);
	}
	if (UWorld* World = Owner ? Owner->GetWorld() : nullptr)
	{
		World->DeferDelete(this);
	}
	else if (!Owner)
	{
		// With no owner the memory goes at once, so callers must not touch the component
		// afterwards.
		delete this;
	}
}

void UActorComponent::ConditionalTick(float FrameDeltaSeconds, ELevelTick TickType)
{
	FActorComponentTickFunction& Tick = PrimaryComponentTick;
	if (!bRegistered || !bHasBegunPlay || bBeingDestroyed || !IsComponentTickEnabled())
	{
		return;
	}
	if (!Tick.bAllowTickOnDedicatedServer && GetNetMode() == NM_DedicatedServer)
	{
		return;
	}
	Tick.AccumulatedTime += FrameDeltaSeconds;
	// The first tick ignores the interval. With an interval of 0.1 and frames of 0.04, later ticks
	// wait for 0.04, 0.08, 0.12 and then receive 0.12; the excess is not carried over, as the sum
	// restarts at zero.
	if (Tick.TickInterval > 0.0f && Tick.bEverTicked && Tick.AccumulatedTime < Tick.TickInterval)
	{
		return;
	}
	const float Delta = Tick.AccumulatedTime;
	Tick.AccumulatedTime = 0.0f;
	Tick.bEverTicked = true;
	TickComponent(Delta, TickType, &Tick);
}
