/*
 * Owns a world's actors from spawn to deletion and drives them each frame. SpawnActor places and
 * lists an actor, FinishSpawn initializes it, and DestroyActor unlists it at once but leaves its
 * memory to FlushPendingDestroy at the end of the tick, so pointers held during a frame stay
 * readable. NoteActorsChanged goes with each change to the actor list, and the version number
 * ActorsVersion tells the kept tick lists when to be rebuilt. Tick runs the groups up to
 * post-physics, then due timers, then the late groups. Collision queries are passed on to the
 * physics scene.
 */
#include "Engine/World.h"

#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/SphereComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/GameStateBase.h"
#include "GameFramework/PlayerController.h"

DEFINE_LOG_CATEGORY_STATIC(LogWorld, Log, All);
DEFINE_LOG_CATEGORY_STATIC(LogSpawn, Log, All);

// Finds both bare options and those with a value, ignoring case: the key "listen" matches "Listen"
// as well as "listen=1".
bool FURL::HasOption(const FString& Key) const
{
	for (const FString& Option : Op)
	{
		FString Name = Option;
		// Name begins as the whole option, which covers an option without an equals sign.
		Option.Split("=", &Name, nullptr);
		if (Name.Equals(Key, ESearchCase::IgnoreCase) || Option.Equals(Key, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

// The first match wins when a key is repeated. An option without an equals sign has no value to
// give, so it is skipped even if HasOption finds it.
FString FURL::GetOption(const FString& Key, const FString& Default) const
{
	for (const FString& Option : Op)
	{
		FString Name;
		FString Value;
		if (Option.Split("=", &Name, &Value) && Name.Equals(Key, ESearchCase::IgnoreCase))
		{
			return Value;
		}
	}
	return Default;
}

void FURL::AddOption(const FString& Option)
{
	if (!Option.IsEmpty())
	{
		Op.Add(Option);
	}
}

FString FURL::OptionsString() const
{
	FString Out;
	for (const FString& Option : Op)
	{
		// Each option gets its own leading mark: "listen" and "Name=Bob" give "?listen?Name=Bob".
		Out += "?" + Option;
	}
	return Out;
}

UWorld::UWorld() : TimerManager(std::make_unique<FTimerManager>()), PhysicsScene(std::make_unique<FPhysicsScene>()), DebugDraw(std::make_unique<FDebugDrawList>())
{
}

UWorld::~UWorld()
{
	// Does nothing if the world was already cleaned up. Cleanup deinitializes the subsystems but
	// does not delete them, so they are freed here, after the actors.
	CleanupWorld(EEndPlayReason::Quit);
	for (UWorldSubsystem* Subsystem : Subsystems)
	{
		delete Subsystem;
	}
	Subsystems.Empty();
}

UWorld* UWorld::CreateWorld(UGameInstance* GameInstance, ENetMode InNetMode, const FURL& InURL)
{
	UWorld* World = NewObject<UWorld>(nullptr, UWorld::StaticClass(), FName(InURL.Map.IsEmpty() ? FString("World") : InURL.Map));
	World->OwningGameInstance = GameInstance;
	World->NetMode = InNetMode;
	World->URL = InURL;
	World->MapName = InURL.Map;
	// Comes after the fields above, so a subsystem can read the game instance, net mode and URL
	// while it is being created.
	World->InitializeSubsystems();
	return World;
}

void UWorld::InitializeSubsystems()
{
	if (!Subsystems.IsEmpty())
	{
		return;
	}
	CreateSubsystems(this, Subsystems);
}

// Numbers run per class and are not given back when an actor goes: a class named Door yields
// Door_0, Door_1 and so on.
FName UWorld::MakeActorName(const UClass* Class)
{
	const FName Base = Class->GetFName();
	int32& Counter = NameCounters.FindOrAdd(Base);
	return FName(FString::Printf("%s_%d", *Base.ToString(), Counter++));
}

namespace
{
// Gives the shape used for the spawn test. It returns false when the root is not a capsule, box or
// sphere, or takes no part in queries; the caller then treats the spot as free.
bool GetRootShape(const AActor* Actor, FCollisionShape& OutShape, const UPrimitiveComponent*& OutPrimitive)
{
	const USceneComponent* Root = Actor->GetRootComponent();
	if (const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Root))
	{
		OutShape = Capsule->GetCollisionShape();
	}
	else if (const UBoxComponent* Box = Cast<UBoxComponent>(Root))
	{
		OutShape = Box->GetCollisionShape();
	}
	else if (const USphereComponent* Sphere = Cast<USphereComponent>(Root))
	{
		OutShape = Sphere->GetCollisionShape();
	}
	else
	{
		return false;
	}
	OutPrimitive = Cast<UPrimitiveComponent>(Root);
	return OutPrimitive && OutPrimitive->IsQueryCollisionEnabled();
}
} // namespace

// Decides whether an actor that already stands at its requested place may stay, and may move it a
// little to make room. Returning false tells SpawnActor to discard it.
bool UWorld::FindSpawnSpot(AActor* Actor, ESpawnActorCollisionHandlingMethod Method)
{
	if (Method == ESpawnActorCollisionHandlingMethod::AlwaysSpawn || Method == ESpawnActorCollisionHandlingMethod::Undefined)
	{
		return true;
	}
	FCollisionShape Shape;
	const UPrimitiveComponent* Primitive = nullptr;
	if (!GetRootShape(Actor, Shape, Primitive))
	{
		return true;
	}
	const ECollisionChannel Channel = Primitive->GetCollisionObjectType();
	const FCollisionResponseParams Responses(Primitive->GetCollisionResponseToChannels());
	// The actor itself is passed so that the test ignores it.
	FCollisionQueryParams Params(FName("SpawnCheck"), false, Actor);
	const FQuat Rotation = Actor->GetActorQuat();
	FVector Location = Actor->GetActorLocation();
	if (!PhysicsScene->OverlapBlockingTestByChannel(Location, Rotation, Channel, Shape, Params, Responses))
	{
		return true;
	}
	if (Method == ESpawnActorCollisionHandlingMethod::DontSpawnIfColliding)
	{
		return false;
	}
	// Each push can lead into another obstacle, so up to four are tried. They change only the
	// local Location; the actor moves once the final test finds that place free.
	for (int32 Attempt = 0; Attempt < 4; ++Attempt)
	{
		FVector Adjustment;
		if (!PhysicsScene->ComputePenetrationAdjustment(Adjustment, Location, Rotation, Channel, Shape, Params, Responses))
		{
			break;
		}
		Location += Adjustment;
	}
	const bool bFree = !PhysicsScene->OverlapBlockingTestByChannel(Location, Rotation, Channel, Shape, Params, Responses);
	if (bFree)
	{
		Actor->SetActorLocation(Location);
		return true;
	}
	// Still blocked: the always-spawn variant keeps the actor where it was asked for, not at the
	// last place tried.
	return Method == ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButAlwaysSpawn;
}

AActor* UWorld::SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation, const FActorSpawnParameters& SpawnParameters)
{
	FTransform Transform;
	if (Location)
	{
		Transform.SetLocation(*Location);
	}
	if (Rotation)
	{
		// Checked before the conversion to a quaternion; a bad location is caught by the overload
		// below as part of the transform.
		if (Rotation->ContainsNaN())
		{
			UE_LOG(LogSpawn, Warning, "SpawnActor of %s refused a non-finite rotation", Class ? *Class->GetName() : "none");
			return nullptr;
		}
		Transform.SetRotation(Rotation->Quaternion());
	}
	return SpawnActor(Class, &Transform, SpawnParameters);
}

// Creates an actor, places it, checks the spot and lists it, in that order, so a refused actor
// never appears in the world's lists. Null is returned for a missing, unsuitable or abstract
// class, a world being torn down, a non-finite transform or a blocked spot.
AActor* UWorld::SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters)
{
	if (!Class)
	{
		UE_LOG(LogSpawn, Warning, "SpawnActor failed: no class was given");
		return nullptr;
	}
	if (!Class->IsChildOf(AActor::StaticClass()))
	{
		UE_LOG(LogSpawn, Warning, "SpawnActor failed: %s is not an actor class", *Class->GetName());
		return nullptr;
	}
	if (Class->IsAbstract())
	{
		UE_LOG(LogSpawn, Warning, "SpawnActor failed: %s is abstract", *Class->GetName());
		return nullptr;
	}
	// Cleanup ends play on a fixed list of actors, so one spawned from an end-of-play handler
	// would miss that call.
	if (bIsTearingDown)
	{
		UE_LOG(LogSpawn, Warning, "SpawnActor of %s refused: the world is being torn down", *Class->GetName());
		return nullptr;
	}
	const FTransform SpawnTransform = Transform ? *Transform : FTransform::Identity;
	if (SpawnTransform.ContainsNaN())
	{
		UE_LOG(LogSpawn, Warning, "SpawnActor of %s refused a non-finite transform", *Class->GetName());
		return nullptr;
	}

	FName Name = SpawnParameters.Name;
	if (!Name.IsNone())
	{
		for (const AActor* Existing : Actors)
		{
			if (Existing->GetFName() == Name)
			{
				UE_LOG(LogSpawn, Warning, "An actor named %s already exists; the new one gets a numbered name", *Name.ToString());
				// A taken name does not fail the spawn: clearing it sends the actor to the
				// generated name below.
				Name = NAME_None;
				break;
			}
		}
	}
	if (Name.IsNone())
	{
		Name = MakeActorName(Class);
	}

	AActor* Actor = NewObject<AActor>(this, Class, Name);
	if (!Actor)
	{
		UE_LOG(LogSpawn, Warning, "SpawnActor failed: %s could not be made", *Class->GetName());
		return nullptr;
	}
	if (SpawnParameters.Owner)
	{
		Actor->SetOwner(SpawnParameters.Owner);
	}
	Actor->SetInstigator(SpawnParameters.Instigator);
	Actor->SetRole(ROLE_Authority);
	if (USceneComponent* Root = Actor->GetRootComponent())
	{
		FTransform RootTransform = SpawnTransform;
		// The spawn scale multiplies the scale the class gave its root: 2 on a root of 1.5 gives
		// 3.
		RootTransform.SetScale3D(SpawnTransform.GetScale3D() * Root->GetRelativeScale3D());
		Root->SetWorldTransform(RootTransform);
	}

	// The caller's choice comes first; when it is undefined, the actor's own setting decides.
	const ESpawnActorCollisionHandlingMethod Method = SpawnParameters.SpawnCollisionHandlingOverride != ESpawnActorCollisionHandlingMethod::Undefined ? SpawnParameters.SpawnCollisionHandlingOverride : Actor->SpawnCollisionHandlingMethod;
	if (!FindSpawnSpot(Actor, Method))
	{
		UE_LOG(LogSpawn, Log, "SpawnActor of %s at %s: the spot is blocked, nothing spawned", *Class->GetName(), *SpawnTransform.GetLocation().ToString());
		// Deleted directly, since the actor is in no list yet and has not been through
		// FinishSpawn.
		delete Actor;
		return nullptr;
	}

	Actors.Add(Actor);
	NoteActorsChanged();
	// Keeps the lists handed out by GetActorListOfClassInternal current. IsA puts the actor into
	// the lists of its base classes too.
	for (const std::unique_ptr<FClassActors>& Entry : ActorsByClass)
	{
		if (Actor->IsA(Entry->Class))
		{
			Entry->Actors.Add(Actor);
		}
	}
	// With deferred construction the actor is listed but not initialized, and the caller must
	// complete it with FinishSpawningActor; until then NotifyActorsBeginPlay passes over it.
	if (!SpawnParameters.bDeferConstruction)
	{
		FinishSpawn(Actor);
	}
	return Actor;
}

// Completes a deferred spawn. A second call, or one for an actor this world doesn't list, does
// nothing.
void UWorld::FinishSpawningActor(AActor* Actor, const FTransform& Transform)
{
	if (!IsValid(Actor) || Actor->IsActorInitialized() || !Actors.Contains(Actor))
	{
		return;
	}
	// A non-finite transform is dropped, so the actor keeps the place it was spawned at.
	if (!Transform.ContainsNaN())
	{
		Actor->SetActorTransform(Transform);
	}
	FinishSpawn(Actor);
}

// The shared last stage of both spawn paths: components are registered before they are
// initialized, and the actor hears of it after that.
void UWorld::FinishSpawn(AActor* Actor)
{
	Actor->PreInitializeComponents();
	Actor->RegisterAllComponents();
	// Walks a copy because initializing a component may add or remove others.
	for (UActorComponent* Component : TArray<UActorComponent*>(Actor->GetComponents()))
	{
		if (Component->IsRegistered() && Component->bWantsInitializeComponent && !Component->HasBeenInitialized())
		{
			Component->InitializeComponent();
		}
	}
	Actor->PostInitializeComponents();
	// An actor that arrives after play began starts at once; earlier ones wait for
	// NotifyActorsBeginPlay. The checks are needed because the hooks above may have destroyed the
	// actor.
	if (bBegunPlay && IsValid(Actor) && !Actor->IsActorBeingDestroyed())
	{
		Actor->DispatchBeginPlay();
	}
}

// Removes an actor from play immediately and queues its memory for later. Returns false for null
// or an actor of another world, and true when destruction is already under way.
bool UWorld::DestroyActor(AActor* Actor, bool bNetForce)
{
	if (!Actor || Actor->GetWorld() != this)
	{
		return false;
	}
	if (Actor->IsActorBeingDestroyed() || Actor->IsGarbage())
	{
		return true;
	}
	// Set before the Destroyed hook, so a nested call made from that hook returns early instead of
	// starting over.
	Actor->SetActorIsBeingDestroyed();
	Actor->Destroyed();
	// Delegates bound to the actor must not fire once it is freed.
	TimerManager->ClearAllTimersForObject(Actor);
	Actor->UnregisterAllComponents();
	Actor->MarkAsGarbage();
	for (UActorComponent* Component : Actor->GetComponents())
	{
		Component->MarkAsGarbage();
	}
	Actors.RemoveSingle(Actor);
	NoteActorsChanged();
	for (const std::unique_ptr<FClassActors>& Entry : ActorsByClass)
	{
		Entry->Actors.RemoveSingle(Actor);
	}
	// The world's own shortcuts are cleared in the same step, as they would otherwise outlive the
	// actor.
	if (reinterpret_cast<UObject*>(AuthorityGameMode) == Actor)
	{
		AuthorityGameMode = nullptr;
	}
	if (reinterpret_cast<UObject*>(GameState) == Actor)
	{
		GameState = nullptr;
	}
	DeferDelete(Actor);
	return true;
}

void UWorld::DeferDelete(UObject* Object)
{
	// Listing an object twice is harmless: the flush frees it once.
	if (Object)
	{
		Object->MarkAsGarbage();
		// Needed for components as well as actors: the tick lists hold raw pointers, and the
		// changed version makes them be rebuilt before the next use.
		NoteActorsChanged();
		// The liveness record is shared, so it can still be read after the object is gone.
		PendingDelete.Add(TPair<UObject*, std::shared_ptr<FObjectLiveness>>(Object, Object->GetLiveness()));
	}
}

void UWorld::FlushPendingDestroy()
{
	// Destructors may queue more objects, so this repeats until nothing is left. Each batch is
	// moved out first, which keeps those additions away from the array being walked.
	while (!PendingDelete.IsEmpty())
	{
		TArray<TPair<UObject*, std::shared_ptr<FObjectLiveness>>> Batch = std::move(PendingDelete);
		PendingDelete.Reset();
		for (const auto& [Object, Liveness] : Batch)
		{
			// Something freed earlier in the batch may have taken this one with it.
			if (Liveness->Object == Object)
			{
				delete Object;
			}
		}
	}
}

// Returns a separate copy without dying actors, so callers can spawn or destroy while they walk
// it.
TArray<AActor*> UWorld::GetActorsInSpawnOrder() const
{
	TArray<AActor*> Out;
	Out.Reserve(Actors.Num());
	for (AActor* Actor : Actors)
	{
		if (IsValid(Actor) && !Actor->IsActorBeingDestroyed())
		{
			Out.Add(Actor);
		}
	}
	return Out;
}

// Returns a live list, not a snapshot: SpawnActor and DestroyActor change it, so a caller that
// does either while iterating needs a copy. The first request for a class scans all actors and
// keeps the result. The reference survives later requests for other classes because each list is
// held through its own pointer, but it ends with CleanupWorld.
const TArray<AActor*>& UWorld::GetActorListOfClassInternal(const UClass* Class) const
{
	if (Class == AActor::StaticClass())
	{
		return Actors;
	}
	// The classes are searched apart from their lists: a search then reads a line or two.
	for (int32 i = 0; i < ActorsByClassKeys.Num(); ++i)
	{
		if (ActorsByClassKeys[i] == Class)
		{
			return ActorsByClass[i]->Actors;
		}
	}
	auto Entry = std::make_unique<FClassActors>();
	Entry->Class = Class;
	for (AActor* Actor : Actors)
	{
		if (Actor->IsA(Class))
		{
			Entry->Actors.Add(Actor);
		}
	}
	// Both arrays grow together, so a key's index is also its list's index.
	ActorsByClass.Add(std::move(Entry));
	ActorsByClassKeys.Add(Class);
	return ActorsByClass.Last()->Actors;
}

int32 UWorld::GetNumActors() const
{
	return GetActorsInSpawnOrder().Num();
}

// Prefers a local controller wherever it stands in spawn order, and otherwise gives the first
// valid controller, or null if there is none.
APlayerController* UWorld::GetFirstPlayerController() const
{
	APlayerController* First = nullptr;
	for (AActor* Actor : Actors)
	{
		if (APlayerController* PC = Cast<APlayerController>(Actor); PC && IsValid(PC))
		{
			if (PC->IsLocalController())
			{
				return PC;
			}
			if (!First)
			{
				First = PC;
			}
		}
	}
	return First;
}

TArray<APlayerController*> UWorld::GetPlayerControllers() const
{
	TArray<APlayerController*> Out;
	for (AActor* Actor : Actors)
	{
		if (APlayerController* PC = Cast<APlayerController>(Actor); PC && IsValid(PC))
		{
			Out.Add(PC);
		}
	}
	return Out;
}

TArray<AController*> UWorld::GetControllers() const
{
	TArray<AController*> Out;
	for (AActor* Actor : Actors)
	{
		if (AController* C = Cast<AController>(Actor); C && IsValid(C))
		{
			Out.Add(C);
		}
	}
	return Out;
}

// With a game mode the start is handed to its StartPlay. This method does not set bBegunPlay
// itself; NotifyActorsBeginPlay does.
void UWorld::BeginPlay()
{
	if (bBegunPlay)
	{
		return;
	}
	if (AuthorityGameMode)
	{
		AuthorityGameMode->StartPlay();
	}
	else
	{
		NotifyActorsBeginPlay();
	}
}

void UWorld::NotifyActorsBeginPlay()
{
	if (bBegunPlay)
	{
		return;
	}
	// Set before the walk, so an actor spawned by another's BeginPlay is started by FinishSpawn;
	// it is not in the copy walked here.
	bBegunPlay = true;
	for (AActor* Actor : GetActorsInSpawnOrder())
	{
		// An earlier BeginPlay may have destroyed this actor, and an unfinished deferred one
		// starts later through FinishSpawn.
		if (IsValid(Actor) && Actor->IsActorInitialized())
		{
			Actor->DispatchBeginPlay();
		}
	}
	for (UWorldSubsystem* Subsystem : Subsystems)
	{
		Subsystem->OnWorldBeginPlay(*this);
	}
}

namespace
{
// Looks at whether components could ever tick, not at whether they are enabled or registered now.
bool HasComponentInGroup(const AActor& Actor, ETickingGroup Group)
{
	for (const UActorComponent* Component : Actor.GetComponents())
	{
		if (Component->PrimaryComponentTick.TickGroup == Group && Component->PrimaryComponentTick.bCanEverTick)
		{
			return true;
		}
	}
	return false;
}

// On a dedicated server the actor's tick function must also allow ticking there.
bool WantsActorTick(const AActor& Actor, ETickingGroup Group, bool bDedicated)
{
	const FActorTickFunction& Tick = Actor.PrimaryActorTick;
	return Tick.TickGroup == Group && Actor.IsActorTickEnabled() && !(bDedicated && !Tick.bAllowTickOnDedicatedServer);
}

// Saves up time between ticks and hands over the whole sum. With an interval of 0.5 and frames of
// 0.2, the first frame ticks at once with 0.2; after that, three frames add up to 0.6 and the
// actor ticks with 0.6. Nothing is carried over, since the actor has received all of it.
void RunActorTick(AActor& Actor, ELevelTick TickType, float DeltaSeconds)
{
	FActorTickFunction& Tick = Actor.PrimaryActorTick;
	Tick.AccumulatedTime += DeltaSeconds;
	if (Tick.TickInterval <= 0.0f || !Tick.bEverTicked || Tick.AccumulatedTime >= Tick.TickInterval)
	{
		const float Delta = Tick.AccumulatedTime;
		Tick.AccumulatedTime = 0.0f;
		Tick.bEverTicked = true;
		Actor.TickActor(Delta, TickType, Tick);
	}
}
} // namespace

// Sorts what may tick by group, so TickGroup need not search all actors. Each group has one flat
// component array, and each entry marks its actor's stretch in it: if the first actor adds 2
// components and the next 3, the second entry starts at 2 and counts 3.
void UWorld::RebuildTickLists()
{
	for (int32 Group = 0; Group < TG_MAX; ++Group)
	{
		TickEntries[Group].Reset();
		TickComponents[Group].Reset();
	}
	// A component that can never tick does nothing in its tick. One that can but is not registered
	// yet may be registered by another's tick and then tick in the same group: such an actor is walked
	// as a whole.
	for (int32 ActorIndex = 0; ActorIndex < TickActors.Num(); ++ActorIndex)
	{
		const AActor* Actor = TickActors[ActorIndex];
		int32 Firsts[TG_MAX];
		bool bUnregistered[TG_MAX] = {};
		for (int32 Group = 0; Group < TG_MAX; ++Group)
		{
			Firsts[Group] = TickComponents[Group].Num();
		}
		for (UActorComponent* Component : Actor->GetComponents())
		{
			const FActorComponentTickFunction& Tick = Component->PrimaryComponentTick;
			// The group is used as an array index, so a value outside the range is left out.
			if (Tick.bCanEverTick && Tick.TickGroup < TG_MAX)
			{
				TickComponents[Tick.TickGroup].Add(Component);
				bUnregistered[Tick.TickGroup] |= !Component->IsRegistered();
			}
		}
		const FActorTickFunction& Tick = Actor->PrimaryActorTick;
		for (int32 Group = 0; Group < TG_MAX; ++Group)
		{
			// Only the lasting ability to tick is recorded. Whether the tick is enabled is asked
			// in TickGroup, so switching it on or off needs no rebuild.
			const bool bActor = Tick.bCanEverTick && Tick.TickGroup == Group;
			const int32 NumComponents = TickComponents[Group].Num() - Firsts[Group];
			if (bActor || NumComponents > 0)
			{
				TickEntries[Group].Add(FTickEntry{ActorIndex, bActor, bUnregistered[Group], Firsts[Group], NumComponents});
			}
		}
	}
	TickListsVersion = ActorsVersion;
}

// The path that needs no kept lists: it reads the actor's present state and components. It serves
// entries that must be walked whole and the rest of a group after a change.
void UWorld::TickActorInGroup(AActor* Actor, ETickingGroup Group, ELevelTick TickType, float DeltaSeconds)
{
	const bool bActorInGroup = WantsActorTick(*Actor, Group, NetMode == NM_DedicatedServer);
	// Most actors have nothing in most groups: that is seen from the actor's own fields (it stays
	// allocated until the frame ends), before the costlier look at whether it is still alive.
	if (!bActorInGroup && !HasComponentInGroup(*Actor, Group))
	{
		return;
	}
	if (!IsValid(Actor) || !Actor->HasActorBegunPlay())
	{
		return;
	}
	if (bActorInGroup)
	{
		RunActorTick(*Actor, TickType, DeltaSeconds);
	}
	TickComponentsInGroup(Actor, Group, TickType, DeltaSeconds);
}

void UWorld::TickComponentsInGroup(AActor* Actor, ETickingGroup Group, ELevelTick TickType, float DeltaSeconds)
{
	// Checked again because the actor's own tick, just run by the caller, may have destroyed it.
	if (!IsValid(Actor) || !HasComponentInGroup(*Actor, Group))
	{
		return;
	}
	// A tick may add or remove components; walk a copy, skipping the ones destroyed meanwhile.
	ComponentScratch.Reset();
	// ComponentScratch is a single buffer shared by all calls, so this method must not be entered
	// again while the loop below is running.
	ComponentScratch.Append(Actor->GetComponents());
	for (UActorComponent* Component : ComponentScratch)
	{
		// The group is read again for each component, as an earlier tick may have changed it.
		if (Component->PrimaryComponentTick.TickGroup == Group && IsValid(Component) && IsValid(Actor))
		{
			Component->ConditionalTick(DeltaSeconds, TickType);
		}
	}
}

void UWorld::TickGroup(ETickingGroup Group, ELevelTick TickType, float DeltaSeconds)
{
	// The actor list was taken at the start of the frame: spawned actors wait for the next one. What
	// may tick in the group is kept from the last change; once something changes during the group, the
	// rest of it is walked actor by actor, as the kept lists would not show it.
	if (TickListsVersion != ActorsVersion)
	{
		// Uses the TickActors taken at the start of the frame. Actors destroyed since then may
		// still be in it, which holds up because their memory lasts until the flush and the loop
		// tests each with IsValid.
		RebuildTickLists();
	}
	const uint64 Version = ActorsVersion;
	const bool bDedicated = NetMode == NM_DedicatedServer;
	// The pointer stays good throughout the loop, as the component arrays change only in
	// RebuildTickLists, which runs before it.
	UActorComponent* const* Components = TickComponents[Group].GetData();
	for (const FTickEntry& Entry : TickEntries[Group])
	{
		AActor* Actor = TickActors[Entry.ActorIndex];
		if (Entry.bWalkWhole)
		{
			TickActorInGroup(Actor, Group, TickType, DeltaSeconds);
		}
		else if (IsValid(Actor) && Actor->HasActorBegunPlay())
		{
			if (Entry.bActor && WantsActorTick(*Actor, Group, bDedicated))
			{
				RunActorTick(*Actor, TickType, DeltaSeconds);
			}
			// The actor's own tick changed something, so its components are taken from the actor
			// and not from the kept stretch.
			if (ActorsVersion != Version)
			{
				TickComponentsInGroup(Actor, Group, TickType, DeltaSeconds);
			}
			else
			{
				// A component tick may destroy the actor or a later component, hence both checks.
				// A component added here is not in the stretch and is not reached by this loop.
				for (int32 i = 0; i < Entry.NumComponents && IsValid(Actor); ++i)
				{
					UActorComponent* Component = Components[Entry.FirstComponent + i];
					if (IsValid(Component))
					{
						Component->ConditionalTick(DeltaSeconds, TickType);
					}
				}
			}
		}
		// Entries follow the order of TickActors, so going on from the next index repeats no actor
		// and also reaches those that had no entry in this group.
		if (ActorsVersion != Version)
		{
			for (int32 ActorIndex = Entry.ActorIndex + 1; ActorIndex < TickActors.Num(); ++ActorIndex)
			{
				TickActorInGroup(TickActors[ActorIndex], Group, TickType, DeltaSeconds);
			}
			return;
		}
	}
}

// Runs one frame. A pause tick moves real time and the frame counter but not game time, timers or
// actors; a time-only tick moves game time and runs timers without ticking actors.
void UWorld::Tick(ELevelTick TickType, float DeltaSeconds)
{
	// A negative or non-finite delta would spoil the running clocks, so it counts as zero.
	if (!std::isfinite(DeltaSeconds) || DeltaSeconds < 0.0f)
	{
		DeltaSeconds = 0.0f;
	}
	bInTick = true;
	++FrameCounter;
	DeltaTimeSeconds = DeltaSeconds;
	RealTimeSeconds += DeltaSeconds;
	if (TickType != LEVELTICK_PauseTick)
	{
		TimeSeconds += DeltaSeconds;
	}
	if (TickType != LEVELTICK_PauseTick)
	{
		// The timer clock moves before the actors tick and the due timers run after the physics
		// groups, so a timer set in those groups is measured from this frame's time.
		TimerManager->AdvanceTime(DeltaSeconds);
	}
	DebugDraw->Expire(TimeSeconds);
	// The list is taken again only after a change, and it then stays fixed for the whole frame.
	if (TickActorsVersion != ActorsVersion)
	{
		TickActors.Reset();
		for (AActor* Actor : Actors)
		{
			if (IsValid(Actor) && !Actor->IsActorBeingDestroyed())
			{
				TickActors.Add(Actor);
			}
		}
		TickActorsVersion = ActorsVersion;
		// The tick lists hold places in this list, so they are made again from it.
		TickListsVersion = 0;
	}
	if (TickType != LEVELTICK_PauseTick && TickType != LEVELTICK_TimeOnly)
	{
		for (ETickingGroup Group : {TG_PrePhysics, TG_StartPhysics, TG_DuringPhysics, TG_EndPhysics, TG_PostPhysics})
		{
			TickGroup(Group, TickType, DeltaSeconds);
		}
	}
	if (TickType != LEVELTICK_PauseTick)
	{
		// Callbacks may spawn or destroy actors; the changed version makes the next TickGroup
		// rebuild its lists.
		TimerManager->RunDueTimers();
	}
	if (TickType != LEVELTICK_PauseTick && TickType != LEVELTICK_TimeOnly)
	{
		for (ETickingGroup Group : {TG_PostUpdateWork, TG_LastDemotable, TG_NewlySpawned})
		{
			TickGroup(Group, TickType, DeltaSeconds);
		}
	}
	bInTick = false;
	// Must come after the last group, since TickActors and the tick lists may still point at
	// destroyed objects until then.
	FlushPendingDestroy();
}

// Ends play, shuts down the subsystems, drops the timers and then frees the actors. Subsystems are
// still there while actors end play, and actors are still allocated while subsystems shut down.
void UWorld::CleanupWorld(EEndPlayReason::Type Reason)
{
	if (bIsTearingDown)
	{
		return;
	}
	// Set first: it makes a repeated call return and SpawnActor refuse from here on.
	bIsTearingDown = true;
	// A copy, because ending play may destroy actors and so change the list.
	const TArray<AActor*> Remaining = GetActorsInSpawnOrder();
	for (AActor* Actor : Remaining)
	{
		if (IsValid(Actor))
		{
			Actor->RouteEndPlay(Reason);
		}
	}
	for (int32 i = Subsystems.Num() - 1; i >= 0; --i)
	{
		Subsystems[i]->Deinitialize();
	}
	// A fresh manager drops all timers with their delegates before the objects they may be bound
	// to are freed.
	TimerManager = std::make_unique<FTimerManager>();
	for (AActor* Actor : Actors)
	{
		Actor->UnregisterAllComponents();
		DeferDelete(Actor);
	}
	// The lists are emptied before the flush, so code run by a destructor finds no half-deleted
	// actors in them.
	Actors.Empty();
	ActorsByClass.Empty();
	ActorsByClassKeys.Empty();
	NoteActorsChanged();
	AuthorityGameMode = nullptr;
	GameState = nullptr;
	FlushPendingDestroy();
	DebugDraw->Flush();
}

// Generates a const method that calls the physics scene's method of the same name. Params and Args
// bring their own parentheses, which keep the commas inside from splitting them into more macro
// arguments.
#define BM_FORWARD_QUERY(Name, Params, Args) \
	bool UWorld::Name Params const \
	{ \
		return PhysicsScene->Name Args; \
	}

BM_FORWARD_QUERY(LineTraceSingleByChannel, (FHitResult & OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam), (OutHit, Start, End, TraceChannel, Params, ResponseParam))
BM_FORWARD_QUERY(LineTraceMultiByChannel, (TArray<FHitResult> & OutHits, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam), (OutHits, Start, End, TraceChannel, Params, ResponseParam))
BM_FORWARD_QUERY(LineTraceSingleByObjectType, (FHitResult & OutHit, const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionQueryParams& Params), (OutHit, Start, End, ObjectQueryParams, Params))
BM_FORWARD_QUERY(LineTraceMultiByObjectType, (TArray<FHitResult> & OutHits, const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionQueryParams& Params), (OutHits, Start, End, ObjectQueryParams, Params))
BM_FORWARD_QUERY(SweepSingleByChannel, (FHitResult & OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam), (OutHit, Start, End, Rot, TraceChannel, CollisionShape, Params, ResponseParam))
BM_FORWARD_QUERY(SweepMultiByChannel, (TArray<FHitResult> & OutHits, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam), (OutHits, Start, End, Rot, TraceChannel, CollisionShape, Params, ResponseParam))
BM_FORWARD_QUERY(SweepSingleByObjectType, (FHitResult & OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params), (OutHit, Start, End, Rot, ObjectQueryParams, CollisionShape, Params))
BM_FORWARD_QUERY(SweepMultiByObjectType, (TArray<FHitResult> & OutHits, const FVector& Start, const FVector& End, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params), (OutHits, Start, End, Rot, ObjectQueryParams, CollisionShape, Params))
BM_FORWARD_QUERY(OverlapMultiByChannel, (TArray<FOverlapResult> & OutOverlaps, const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam), (OutOverlaps, Pos, Rot, TraceChannel, CollisionShape, Params, ResponseParam))
BM_FORWARD_QUERY(OverlapMultiByObjectType, (TArray<FOverlapResult> & OutOverlaps, const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params), (OutOverlaps, Pos, Rot, ObjectQueryParams, CollisionShape, Params))
BM_FORWARD_QUERY(OverlapBlockingTestByChannel, (const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam), (Pos, Rot, TraceChannel, CollisionShape, Params, ResponseParam))
BM_FORWARD_QUERY(OverlapAnyTestByObjectType, (const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params), (Pos, Rot, ObjectQueryParams, CollisionShape, Params))

#undef BM_FORWARD_QUERY

bool UWorld::LineTraceTestByChannel(const FVector& Start, const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	// The scene's single trace needs somewhere to put its hit; only the yes or no is passed on.
	FHitResult Hit;
	return PhysicsScene->LineTraceSingleByChannel(Hit, Start, End, TraceChannel, Params, ResponseParam);
}

bool UWorld::LineTraceTestByObjectType(const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionQueryParams& Params) const
{
	FHitResult Hit;
	return PhysicsScene->LineTraceSingleByObjectType(Hit, Start, End, ObjectQueryParams, Params);
}

// Null when the world has no game instance.
UGameViewportClient* UWorld::GetGameViewport() const
{
	return OwningGameInstance ? OwningGameInstance->GetGameViewportClient() : nullptr;
}
