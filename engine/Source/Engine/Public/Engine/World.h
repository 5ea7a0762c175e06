#pragma once

#include "Collision/PhysicsScene.h"
#include "Engine/DebugDrawList.h"
#include "Engine/EngineTypes.h"
#include "GameFramework/Actor.h"
#include "Net/RemoteCall.h"
#include "Subsystems/WorldSubsystem.h"
#include "TimerManager.h"

#include <memory>

class AGameModeBase;
class AGameStateBase;
class APlayerController;
class AController;
class UGameInstance;
class UGameViewportClient;
class APawn;
class UNetDriver;

// Where a world was loaded from: the map and its options ("?listen?Name=Value").
struct FURL
{
	FString Protocol = "unreal";
	FString Host;
	// 0 until the game instance gives the map its port.
	int32 Port = 0;
	FString Map;
	TArray<FString> Op;

	bool HasOption(const FString& Key) const;
	// The value of "Key=Value"; Default when absent.
	FString GetOption(const FString& Key, const FString& Default = FString()) const;
	void AddOption(const FString& Option);
	FString OptionsString() const;
};

struct FActorSpawnParameters
{
	FName Name;
	AActor* Owner = nullptr;
	APawn* Instigator = nullptr;
	ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::Undefined;
	// Leaves BeginPlay (and the component registration) to FinishSpawning.
	bool bDeferConstruction = false;
	bool bNoFail = false;
};

// One loaded map: its actors in spawn order, time, timers, collision scene, subsystems, the game
// mode (on the authority) and game state.
class UWorld : public UObject
{
	GENERATED_BODY(UWorld, UObject)

public:
	UWorld();
	~UWorld() override;

	// A ready world (subsystems made) for the game instance; the caller owns it.
	static UWorld* CreateWorld(UGameInstance* GameInstance, ENetMode NetMode, const FURL& URL = FURL());

	UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }
	UGameInstance* GetGameInstance() const { return OwningGameInstance; }
	// The game instance's viewport; none without one (a dedicated server, a headless test copy).
	UGameViewportClient* GetGameViewport() const;
	template <typename T>
	T* GetGameInstance() const { return Cast<T>(OwningGameInstance); }

	ENetMode GetNetMode() const { return NetMode; }
	bool IsNetMode(ENetMode Mode) const { return NetMode == Mode; }
	void SetNetMode(ENetMode InNetMode) { NetMode = InNetMode; }
	bool IsGameWorld() const { return true; }
	bool IsPlayInEditor() const { return false; }
	bool IsServer() const { return NetMode != NM_Client; }

	// Game time since the world started, in seconds.
	double GetTimeSeconds() const { return TimeSeconds; }
	double GetRealTimeSeconds() const { return RealTimeSeconds; }
	double GetUnpausedTimeSeconds() const { return TimeSeconds; }
	double GetAudioTimeSeconds() const { return TimeSeconds; }
	float GetDeltaSeconds() const { return DeltaTimeSeconds; }
	uint64 GetFrameCounter() const { return FrameCounter; }

	FTimerManager& GetTimerManager() const { return *TimerManager; }
	FPhysicsScene* GetPhysicsScene() const { return PhysicsScene.get(); }
	FDebugDrawList& GetDebugDrawList() const { return *DebugDraw; }

	// Spawning. Returns null (with a log line) when the class is missing or abstract, the transform is
	// not finite, or the collision handling refuses the spot.
	AActor* SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	AActor* SpawnActor(UClass* Class, const FVector* Location = nullptr, const FRotator* Rotation = nullptr, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	template <typename T>
	T* SpawnActor(const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(T::StaticClass(), static_cast<const FTransform*>(nullptr), SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(T::StaticClass(), &Location, &Rotation, SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(UClass* Class, const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(Class ? Class : T::StaticClass(), &Location, &Rotation, SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(Class ? Class : T::StaticClass(), &Transform, SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(UClass* Class, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(Class ? Class : T::StaticClass(), static_cast<const FTransform*>(nullptr), SpawnParameters));
	}
	template <typename T>
	T* SpawnActorDeferred(UClass* Class, const FTransform& Transform, AActor* Owner = nullptr, APawn* Instigator = nullptr, ESpawnActorCollisionHandlingMethod CollisionHandling = ESpawnActorCollisionHandlingMethod::Undefined)
	{
		FActorSpawnParameters Params;
		Params.Owner = Owner;
		Params.Instigator = Instigator;
		Params.SpawnCollisionHandlingOverride = CollisionHandling;
		Params.bDeferConstruction = true;
		return Cast<T>(SpawnActor(Class ? Class : T::StaticClass(), &Transform, Params));
	}
	// Completes a deferred spawn.
	void FinishSpawningActor(AActor* Actor, const FTransform& Transform);

	// Ends the actor's play at once; its memory goes at the end of the frame.
	bool DestroyActor(AActor* Actor, bool bNetForce = false);
	// Every actor in spawn order, destroyed ones left out.
	TArray<AActor*> GetActorsInSpawnOrder() const;
	const TArray<AActor*>& GetActorListInternal() const { return Actors; }
	// The actors of Class and its subclasses in spawn order, as GetActorListInternal filtered by class
	// (destroyed ones are already gone; the caller skips those not valid). Kept up to date as actors
	// spawn and go from the first time a class is asked for, so a search run by every enemy every tick
	// doesn't walk every actor.
	const TArray<AActor*>& GetActorListOfClassInternal(const UClass* Class) const;
	int32 GetNumActors() const;

	// The game mode lives only where the game has authority (null on clients).
	AGameModeBase* GetAuthGameMode() const { return AuthorityGameMode; }
	template <typename T>
	T* GetAuthGameMode() const { return Cast<T>(reinterpret_cast<UObject*>(AuthorityGameMode)); }
	AGameStateBase* GetGameState() const { return GameState; }
	template <typename T>
	T* GetGameState() const { return Cast<T>(reinterpret_cast<UObject*>(GameState)); }
	void SetGameMode(AGameModeBase* InGameMode) { AuthorityGameMode = InGameMode; }
	void SetGameState(AGameStateBase* InGameState) { GameState = InGameState; }

	APlayerController* GetFirstPlayerController() const;
	TArray<APlayerController*> GetPlayerControllers() const;
	TArray<AController*> GetControllers() const;

	template <typename T>
	T* GetSubsystem() const
	{
		for (UWorldSubsystem* Subsystem : Subsystems)
		{
			if (T* Found = Cast<T>(Subsystem))
			{
				return Found;
			}
		}
		return nullptr;
	}

	// Play: BeginPlay for every actor, and for every actor spawned from now on as it spawns.
	void BeginPlay();
	bool HasBegunPlay() const { return bBegunPlay; }
	// Begins play for every actor of the world (the game mode's StartPlay leads here).
	void NotifyActorsBeginPlay();
	// One frame: time, actor and component ticks by group, timers, then the frame's destroyed
	// objects are freed.
	void Tick(ELevelTick TickType, float DeltaSeconds);
	// Ends play for every actor and frees them; the world can then be deleted.
	void CleanupWorld(EEndPlayReason::Type Reason = EEndPlayReason::LevelTransition);
	bool IsTearingDown() const { return bIsTearingDown; }
	// Frees what was destroyed during the frame (the world does this at the end of each tick).
	void FlushPendingDestroy();
	// Objects handed to the world to free at the end of the frame.
	void DeferDelete(UObject* Object);

	FURL URL;
	FString GetMapName() const { return MapName; }
	void SetMapName(const FString& InMapName) { MapName = InMapName; }

	// Collision queries, answered by the world's collision scene.
	bool LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool LineTraceMultiByChannel(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool LineTraceTestByChannel(const FVector& Start, const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool LineTraceSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool LineTraceMultiByObjectType(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool LineTraceTestByObjectType(const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool SweepMultiByChannel(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool SweepSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool SweepMultiByObjectType(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool OverlapMultiByChannel(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool OverlapMultiByObjectType(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool OverlapBlockingTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool OverlapAnyTestByObjectType(const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;

	// The network layer that carries remote calls (none in a standalone game).
	IRemoteCallSink* GetRemoteCallSink() const { return RemoteCallSink; }
	void SetRemoteCallSink(IRemoteCallSink* InSink) { RemoteCallSink = InSink; }
	// The world's network (null in a standalone game). Its game instance owns it.
	UNetDriver* GetNetDriver() const { return NetDriver; }
	void SetNetDriver(UNetDriver* InNetDriver) { NetDriver = InNetDriver; }

	// Engine side.
	void SetGameInstance(UGameInstance* InGameInstance) { OwningGameInstance = InGameInstance; }
	void InitializeSubsystems();
	// Grows whenever an actor comes or goes, a component is registered or unregistered, or an actor's
	// replication is switched: what is kept from the actor list (the tick lists, the net driver's ids)
	// is checked against it.
	void NoteActorsChanged() { ++ActorsVersion; }
	uint64 GetActorsVersion() const { return ActorsVersion; }

private:
	void TickGroup(ETickingGroup Group, ELevelTick TickType, float DeltaSeconds);
	void TickActorInGroup(AActor* Actor, ETickingGroup Group, ELevelTick TickType, float DeltaSeconds);
	void TickComponentsInGroup(AActor* Actor, ETickingGroup Group, ELevelTick TickType, float DeltaSeconds);
	void RebuildTickLists();
	FName MakeActorName(const UClass* Class);
	bool FindSpawnSpot(AActor* Actor, ESpawnActorCollisionHandlingMethod Method);
	void FinishSpawn(AActor* Actor);

	UGameInstance* OwningGameInstance = nullptr;
	ENetMode NetMode = NM_Standalone;
	FString MapName;
	double TimeSeconds = 0.0;
	double RealTimeSeconds = 0.0;
	float DeltaTimeSeconds = 0.0f;
	uint64 FrameCounter = 0;
	bool bBegunPlay = false;
	bool bIsTearingDown = false;
	bool bInTick = false;
	std::unique_ptr<FTimerManager> TimerManager;
	std::unique_ptr<FPhysicsScene> PhysicsScene;
	std::unique_ptr<FDebugDrawList> DebugDraw;
	TArray<AActor*> Actors;
	struct FClassActors
	{
		const UClass* Class = nullptr;
		TArray<AActor*> Actors;
	};
	// Each list stays where it is while more are added (callers hold references).
	mutable TArray<std::unique_ptr<FClassActors>> ActorsByClass;
	mutable TArray<const UClass*> ActorsByClassKeys;
	// The actors of the frame being ticked, kept from frame to frame while none comes or goes.
	TArray<AActor*> TickActors;
	TArray<UActorComponent*> ComponentScratch;
	uint64 ActorsVersion = 1;
	uint64 TickActorsVersion = 0;
	uint64 TickListsVersion = 0;
	// Per group, the actors of TickActors that can tick there themselves or have components that can, in
	// order, each with its run of those components. Tick groups and bCanEverTick are read when the lists
	// are made (they are settled in constructors); whether a tick is enabled is read every frame.
	struct FTickEntry
	{
		int32 ActorIndex = 0;
		bool bActor = false;
		bool bWalkWhole = false;
		int32 FirstComponent = 0;
		int32 NumComponents = 0;
	};
	TArray<FTickEntry> TickEntries[TG_MAX];
	TArray<UActorComponent*> TickComponents[TG_MAX];
	TArray<TPair<UObject*, std::shared_ptr<FObjectLiveness>>> PendingDelete;
	TArray<UWorldSubsystem*> Subsystems;
	TMap<FName, int32> NameCounters;
	AGameModeBase* AuthorityGameMode = nullptr;
	AGameStateBase* GameState = nullptr;
	IRemoteCallSink* RemoteCallSink = nullptr;
	UNetDriver* NetDriver = nullptr;
};
