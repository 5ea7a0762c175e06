/*
 * Ties an actor to its components, its place in the world and its lifetime. Transform calls go to
 * the root component; with no root the getters give neutral values and the setters move nothing.
 * Play starts in DispatchBeginPlay, whose flags RouteEndPlay later reads so that one start gets at
 * most one EndPlay. The world is the actor's outer, and timers, net mode and destruction are
 * reached through it.
 */
#include "GameFramework/Actor.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"

DEFINE_LOG_CATEGORY_STATIC(LogActor, Log, All);

AActor::AActor()
{
	PrimaryActorTick.bCanEverTick = false;
}

AActor::~AActor()
{
	// Components die with their actor; children first so no parent is freed under a child.
	TArray<UActorComponent*> Components = OwnedComponents;
	// The list is emptied before anything is deleted, so a component that removes itself while
	// dying can't disturb the loop, which runs over the copy.
	OwnedComponents.Empty();
	for (int32 i = Components.Num() - 1; i >= 0; --i)
	{
		delete Components[i];
	}
}

UActorComponent* AActor::CreateDefaultSubobject(FName SubobjectName, UClass* Class)
{
	if (!Class || !Class->IsChildOf(UActorComponent::StaticClass()))
	{
		return nullptr;
	}
	UActorComponent* Component = NewObject<UActorComponent>(this, Class, SubobjectName);
	// The first scene component made becomes the root. A plain component made earlier leaves the
	// place open, and later scene components don't take it over.
	if (Component && !RootComponent)
	{
		if (USceneComponent* Scene = Cast<USceneComponent>(Component))
		{
			RootComponent = Scene;
		}
	}
	return Component;
}

bool AActor::SetRootComponent(USceneComponent* NewRootComponent)
{
	// A root must already belong to this actor. Null passes the test and clears the root; the old
	// root stays in OwnedComponents either way.
	if (NewRootComponent && NewRootComponent->GetOwner() != this)
	{
		return false;
	}
	RootComponent = NewRootComponent;
	return true;
}

void AActor::AddOwnedComponent(UActorComponent* Component)
{
	// Adding twice is harmless: a component is listed once, in the order it first came, and its
	// owner is set only then.
	if (Component && !OwnedComponents.Contains(Component))
	{
		OwnedComponents.Add(Component);
		Component->SetOwnerInternal(this);
	}
}

void AActor::RemoveOwnedComponent(UActorComponent* Component)
{
	OwnedComponents.Remove(Component);
	// Without this the transform calls would keep going through a component the actor no longer
	// owns.
	if (RootComponent == Component)
	{
		RootComponent = nullptr;
	}
}

UActorComponent* AActor::FindComponentByClass(const UClass* Class) const
{
	for (UActorComponent* Component : OwnedComponents)
	{
		// The first match in the order of adding wins. Subclasses of Class count, and a component
		// on its way out is passed over.
		if (Component && Component->IsA(Class) && !Component->IsBeingDestroyed())
		{
			return Component;
		}
	}
	return nullptr;
}

void AActor::RegisterAllComponents()
{
	// Parents before children, so every world transform is right when its body is made.
	TArray<UActorComponent*> Components = OwnedComponents;
	// The root is registered here and met again in the loop, and a shared parent turns up in the
	// chain of each child, so RegisterComponent has to accept repeated calls.
	if (RootComponent)
	{
		RootComponent->RegisterComponent();
	}
	for (UActorComponent* Component : Components)
	{
		USceneComponent* Scene = Cast<USceneComponent>(Component);
		if (Scene)
		{
			TArray<USceneComponent*> Chain;
			for (USceneComponent* P = Scene; P; P = P->GetAttachParent())
			{
				// Inserting at the front turns the walk upwards into an order from the top down: a
				// mesh on an arm on the root gives root, arm, mesh.
				Chain.Insert(P, 0);
			}
			for (USceneComponent* P : Chain)
			{
				// The chain can lead into another actor when this one is attached to it. Those
				// parents are left for their own actor to register.
				if (P->GetOwner() == this)
				{
					P->RegisterComponent();
				}
			}
		}
		else
		{
			Component->RegisterComponent();
		}
	}
}

void AActor::UnregisterAllComponents()
{
	TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
	{
		Component->UnregisterComponent();
	}
}

FVector AActor::GetActorLocation() const
{
	return RootComponent ? RootComponent->GetComponentLocation() : FVector::ZeroVector;
}

FRotator AActor::GetActorRotation() const
{
	return RootComponent ? RootComponent->GetComponentRotation() : FRotator::ZeroRotator;
}

FQuat AActor::GetActorQuat() const
{
	return RootComponent ? RootComponent->GetComponentQuat() : FQuat::Identity;
}

FVector AActor::GetActorScale3D() const
{
	return RootComponent ? RootComponent->GetComponentScale() : FVector::OneVector;
}

FTransform AActor::GetActorTransform() const
{
	return RootComponent ? RootComponent->GetComponentTransform() : FTransform::Identity;
}

FVector AActor::GetActorForwardVector() const
{
	return RootComponent ? RootComponent->GetForwardVector() : FVector::ForwardVector;
}

FVector AActor::GetActorRightVector() const
{
	return RootComponent ? RootComponent->GetRightVector() : FVector::RightVector;
}

FVector AActor::GetActorUpVector() const
{
	return RootComponent ? RootComponent->GetUpVector() : FVector::UpVector;
}

bool AActor::SetActorLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	if (!RootComponent || NewLocation.ContainsNaN())
	{
		// Tested again so that only a bad location is logged, not a missing root.
		if (NewLocation.ContainsNaN())
		{
			UE_LOG(LogActor, Warning, "%s refused a non-finite location", *GetName());
		}
		return false;
	}
	const FVector Before = RootComponent->GetComponentLocation();
	RootComponent->SetWorldLocation(NewLocation, bSweep, OutHit, Teleport);
	// Without a sweep, getting here is success. With one, any movement counts, even if it stopped
	// short: from X 0 towards X 100, a stop at 40 gives true and a stop at 0 gives false. Asking
	// for the place the actor is already in also gives true.
	return !bSweep || !RootComponent->GetComponentLocation().Equals(Before) || NewLocation.Equals(Before);
}

bool AActor::SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport)
{
	return SetActorRotation(NewRotation.Quaternion(), Teleport);
}

bool AActor::SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport)
{
	if (!RootComponent || NewRotation.ContainsNaN())
	{
		return false;
	}
	RootComponent->SetWorldRotation(NewRotation, false, nullptr, Teleport);
	return true;
}

bool AActor::SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	return SetActorLocationAndRotation(NewLocation, NewRotation.Quaternion(), bSweep, OutHit, Teleport);
}

bool AActor::SetActorLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	// Both parts are checked before either is applied, so a bad rotation doesn't leave the actor
	// half moved. After that the result is true even if a sweep was blocked; OutHit is where to
	// look for that.
	if (!RootComponent || NewLocation.ContainsNaN() || NewRotation.ContainsNaN())
	{
		if (RootComponent)
		{
			UE_LOG(LogActor, Warning, "%s refused a non-finite transform", *GetName());
		}
		return false;
	}
	RootComponent->SetWorldLocationAndRotation(NewLocation, NewRotation, bSweep, OutHit, Teleport);
	return true;
}

void AActor::SetActorScale3D(const FVector& NewScale3D)
{
	if (RootComponent)
	{
		RootComponent->SetWorldScale3D(NewScale3D);
	}
}

bool AActor::SetActorTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	if (!RootComponent || NewTransform.ContainsNaN())
	{
		return false;
	}
	RootComponent->SetWorldTransform(NewTransform, bSweep, OutHit, Teleport);
	return true;
}

void AActor::AddActorWorldOffset(const FVector& Delta, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	if (RootComponent)
	{
		RootComponent->AddWorldOffset(Delta, bSweep, OutHit, Teleport);
	}
}

void AActor::AddActorWorldRotation(const FRotator& Delta, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	if (RootComponent)
	{
		RootComponent->AddWorldRotation(Delta, bSweep, OutHit, Teleport);
	}
}

void AActor::AddActorLocalRotation(const FRotator& Delta, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	if (RootComponent)
	{
		RootComponent->AddLocalRotation(Delta, bSweep, OutHit, Teleport);
	}
}

bool AActor::TeleportTo(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest, bool bNoCheck)
{
	if (!RootComponent || DestLocation.ContainsNaN() || DestRotation.ContainsNaN())
	{
		return false;
	}
	if (!bIsATest)
	{
		RootComponent->SetWorldLocationAndRotation(DestLocation, DestRotation, false, nullptr, ETeleportType::TeleportPhysics);
	}
	return true;
}

double AActor::GetDistanceTo(const AActor* OtherActor) const
{
	// A null actor gives 0, the same as an actor in the same spot, so callers that care must test
	// for null first.
	return OtherActor ? FVector::Dist(GetActorLocation(), OtherActor->GetActorLocation()) : 0.0;
}

double AActor::GetHorizontalDistanceTo(const AActor* OtherActor) const
{
	// Height is ignored: from (0, 0, 0) to (3, 4, 100) is 5.
	return OtherActor ? FVector::Dist2D(GetActorLocation(), OtherActor->GetActorLocation()) : 0.0;
}

void AActor::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
	OutLocation = GetActorLocation();
	OutRotation = GetActorRotation();
}

void AActor::SetOwner(AActor* NewOwner)
{
	// Climbs from the new owner to the top. If A is owned by B, making A the owner of B meets B on
	// the way up and is refused. GetOwningPlayerController climbs the same links and relies on
	// them ending. Null skips the loop and clears the owner.
	for (AActor* A = NewOwner; A; A = A->Owner.Get())
	{
		if (A == this)
		{
			UE_LOG(LogActor, Warning, "%s can't be owned by %s: that would make a loop", *GetName(), *NewOwner->GetName());
			return;
		}
	}
	Owner = NewOwner;
}

void AActor::BeginPlay()
{
	// Components that are registered begin with their actor.
	TArray<UActorComponent*> Components = OwnedComponents;
	// Runs over a copy because a component's BeginPlay may add or remove components.
	for (UActorComponent* Component : Components)
	{
		if (Component->IsRegistered() && !Component->HasBegunPlay() && !Component->IsBeingDestroyed())
		{
			Component->BeginPlay();
		}
	}
}

void AActor::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	if (UWorld* World = GetWorld())
	{
		// The actor's own timers are cleared before its components end play.
		World->GetTimerManager().ClearAllTimersForObject(this);
	}
	TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
	{
		if (Component->HasBegunPlay())
		{
			Component->EndPlay(EndPlayReason);
		}
	}
}

void AActor::DispatchBeginPlay()
{
	if (bActorHasBegunPlay || bActorIsBeingDestroyed || IsGarbage())
	{
		return;
	}
	// Must come before SetLifeSpan, which only stores the value while this flag is false and would
	// start no timer.
	bActorHasBegunPlay = true;
	// Lets RouteEndPlay work again for this new start.
	bEndPlayRouted = false;
	// A lifespan set before play wins over the default: pending 5 with initial 10 gives 5, pending
	// 0 gives 10.
	const float LifeSpan = PendingLifeSpan > 0.0f ? PendingLifeSpan : InitialLifeSpan;
	if (LifeSpan > 0.0f)
	{
		SetLifeSpan(LifeSpan);
	}
	BeginPlay();
}

void AActor::RouteEndPlay(const EEndPlayReason::Type EndPlayReason)
{
	if (bEndPlayRouted)
	{
		return;
	}
	// Set before EndPlay runs, so a call that comes back here from inside it returns at once.
	bEndPlayRouted = true;
	// An actor that never began play gets no EndPlay, yet still counts as routed.
	if (bActorHasBegunPlay)
	{
		EndPlay(EndPlayReason);
	}
	bActorHasBegunPlay = false;
}

void AActor::Destroyed()
{
	// Does nothing if play was already ended for another reason, so EndPlay keeps the first reason
	// given.
	RouteEndPlay(EEndPlayReason::Destroyed);
}

bool AActor::Destroy(bool bNetForce, bool bShouldModifyLevel)
{
	// Asking again while the actor is going away counts as success, which makes repeated calls
	// harmless.
	if (bActorIsBeingDestroyed || IsGarbage())
	{
		return true;
	}
	UWorld* World = GetWorld();
	if (!World)
	{
		return false;
	}
	return World->DestroyActor(this, bNetForce);
}

void AActor::SetLifeSpan(float InLifespan)
{
	UWorld* World = GetWorld();
	// Too early for a timer, so the value is kept for DispatchBeginPlay to pick up.
	if (!World || !bActorHasBegunPlay)
	{
		PendingLifeSpan = InLifespan;
		return;
	}
	PendingLifeSpan = 0.0f;
	FTimerManager& Timers = World->GetTimerManager();
	// Zero, negative, infinite and NaN values all end in the other branch, which cancels any
	// running countdown and lets the actor live on.
	if (InLifespan > 0.0f && std::isfinite(InLifespan))
	{
		// Fires once. The weak binding drops the call if the actor is gone by then.
		Timers.SetTimer(TimerHandle_LifeSpanExpired, FTimerDelegate::CreateWeakLambda(this, [this] { Destroy(); }), InLifespan, false);
	}
	else
	{
		Timers.ClearTimer(TimerHandle_LifeSpanExpired);
	}
}

float AActor::GetLifeSpan() const
{
	const UWorld* World = GetWorld();
	if (!World || !bActorHasBegunPlay)
	{
		return PendingLifeSpan > 0.0f ? PendingLifeSpan : InitialLifeSpan;
	}
	const float Remaining = World->GetTimerManager().GetTimerRemaining(TimerHandle_LifeSpanExpired);
	// The timer manager answers with a negative number when no timer is running; callers see 0
	// instead.
	return Remaining < 0.0f ? 0.0f : Remaining;
}

void AActor::TickActor(float DeltaSeconds, ELevelTick TickType, FActorTickFunction& ThisTickFunction)
{
	// Keeps Tick from running before play has begun or once destruction has started.
	if (!bActorHasBegunPlay || bActorIsBeingDestroyed || IsGarbage())
	{
		return;
	}
	Tick(DeltaSeconds);
}

void AActor::SetActorHiddenInGame(bool bNewHidden)
{
	bHidden = bNewHidden;
}

void AActor::SetActorEnableCollision(bool bNewActorEnableCollision)
{
	// An unchanged value returns early and spares a pass over the bodies.
	if (bActorEnableCollision == bNewActorEnableCollision)
	{
		return;
	}
	bActorEnableCollision = bNewActorEnableCollision;
	for (UActorComponent* Component : OwnedComponents)
	{
		if (UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component))
		{
			Primitive->UpdateBodyCollision();
		}
	}
}

void AActor::SetReplicates(bool bInReplicates)
{
	bReplicates = bInReplicates;
	// Only an authoritative actor with no remote role yet is given one; a role chosen earlier is
	// kept.
	if (bReplicates && RemoteRole == ROLE_None && Role == ROLE_Authority)
	{
		RemoteRole = ROLE_SimulatedProxy;
	}
	// The net driver hands out ids from what it last saw of the world's actors.
	if (UWorld* World = GetWorld())
	{
		World->NoteActorsChanged();
	}
}

ENetMode AActor::GetNetMode() const
{
	const UWorld* World = GetWorld();
	return World ? World->GetNetMode() : NM_Standalone;
}

APlayerController* AActor::GetOwningPlayerController() const
{
	// Starts with the actor itself, then climbs its owners. A weapon owned by a pawn finds the
	// player controller that the pawn holds.
	for (const AActor* A = this; A; A = A->Owner.Get())
	{
		if (const APlayerController* PC = Cast<APlayerController>(A))
		{
			return const_cast<APlayerController*>(PC);
		}
		// A controller that is also the pawn's owner is skipped here because the next step of the
		// loop reaches it anyway.
		if (const APawn* Pawn = Cast<APawn>(A); Pawn && Pawn->GetController() && Pawn->GetController() != A->Owner.Get())
		{
			if (APlayerController* PC = Cast<APlayerController>(Pawn->GetController()))
			{
				return PC;
			}
		}
	}
	return nullptr;
}

APawn* AActor::GetInstigator() const
{
	return Cast<APawn>(Instigator.Get());
}

void AActor::SetInstigator(APawn* InInstigator)
{
	Instigator = InInstigator;
}

bool AActor::IsOwnedByLocalPlayer() const
{
	const APlayerController* PC = GetOwningPlayerController();
	return PC && PC->IsLocalController();
}

UWorld* AActor::GetWorld() const
{
	// Null when the outer isn't a world, which is why the callers here test the result.
	return Cast<UWorld>(GetOuter());
}

FTimerManager& AActor::GetWorldTimerManager() const
{
	UWorld* World = GetWorld();
	// Returns a reference, so there is no null to fall back on: call this only on an actor that is
	// in a world.
	check(World);
	return World->GetTimerManager();
}

UGameInstance* AActor::GetGameInstance() const
{
	const UWorld* World = GetWorld();
	return World ? World->GetGameInstance() : nullptr;
}
