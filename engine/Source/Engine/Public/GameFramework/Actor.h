#pragma once

#include "Components/SceneComponent.h"
#include "Engine/EngineTypes.h"
#include "TimerManager.h"
#include "UObject/WeakObjectPtr.h"

class APawn;
class UGameInstance;
struct FHitResult;

// Something placed in a world. Spawned through UWorld::SpawnActor; destroyed through Destroy, which
// ends its play at once and frees it at the end of the frame.
class AActor : public UObject
{
	GENERATED_BODY(AActor, UObject)

public:
	AActor();
	~AActor() override;

	FActorTickFunction PrimaryActorTick;
	TArray<FName> Tags;
	// Collision handling used when a spawn asks for none.
	ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingMethod = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	// Life span applied when play begins; 0 lives for ever.
	float InitialLifeSpan = 0.0f;
	bool bReplicates = false;
	bool bAlwaysRelevant = false;
	bool bOnlyRelevantToOwner = false;
	float NetUpdateFrequency = 100.0f;

	// Components.
	template <typename T>
	T* CreateDefaultSubobject(FName SubobjectName)
	{
		return static_cast<T*>(CreateDefaultSubobject(SubobjectName, T::StaticClass()));
	}
	UActorComponent* CreateDefaultSubobject(FName SubobjectName, UClass* Class);
	USceneComponent* GetRootComponent() const { return RootComponent; }
	bool SetRootComponent(USceneComponent* NewRootComponent);
	const TArray<UActorComponent*>& GetComponents() const { return OwnedComponents; }
	template <typename T>
	void GetComponents(TArray<T*>& OutComponents) const
	{
		OutComponents.Reset();
		for (UActorComponent* Component : OwnedComponents)
		{
			if (T* Typed = Cast<T>(Component); Typed && !Component->IsBeingDestroyed())
			{
				OutComponents.Add(Typed);
			}
		}
	}
	UActorComponent* FindComponentByClass(const UClass* Class) const;
	template <typename T>
	T* FindComponentByClass() const { return static_cast<T*>(FindComponentByClass(T::StaticClass())); }
	UActorComponent* GetComponentByClass(const UClass* Class) const { return FindComponentByClass(Class); }
	void RegisterAllComponents();
	void UnregisterAllComponents();

	// Transform, through the root component (the origin and no rotation without one).
	FVector GetActorLocation() const;
	FRotator GetActorRotation() const;
	FQuat GetActorQuat() const;
	FVector GetActorScale3D() const;
	FTransform GetActorTransform() const;
	// World X without a root component.
	FVector GetActorForwardVector() const;
	FVector GetActorRightVector() const;
	FVector GetActorUpVector() const;
	bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	bool SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport = ETeleportType::None);
	bool SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport = ETeleportType::None);
	bool SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	bool SetActorLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetActorScale3D(const FVector& NewScale3D);
	bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void AddActorWorldOffset(const FVector& DeltaLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void AddActorWorldRotation(const FRotator& DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void AddActorLocalRotation(const FRotator& DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	// Moves without sweeping; false for a non-finite target.
	virtual bool TeleportTo(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest = false, bool bNoCheck = false);
	double GetDistanceTo(const AActor* OtherActor) const;
	double GetHorizontalDistanceTo(const AActor* OtherActor) const;
	virtual void GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const;

	// Ownership.
	virtual void SetOwner(AActor* NewOwner);
	AActor* GetOwner() const { return Owner.Get(); }
	template <typename T>
	T* GetOwner() const { return Cast<T>(Owner.Get()); }
	APawn* GetInstigator() const;
	void SetInstigator(APawn* InInstigator);

	// Lifecycle.
	virtual void PreInitializeComponents() {}
	virtual void PostInitializeComponents() { bActorInitialized = true; }
	virtual void BeginPlay();
	virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);
	virtual void Tick(float DeltaSeconds) {}
	// Called when the actor is destroyed; the base ends play.
	virtual void Destroyed();
	bool Destroy(bool bNetForce = false, bool bShouldModifyLevel = true);
	virtual void SetLifeSpan(float InLifespan);
	float GetLifeSpan() const;
	bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }
	bool HasActorBegunPlay() const { return bActorHasBegunPlay; }
	bool IsActorInitialized() const { return bActorInitialized; }

	// Ticking.
	void SetActorTickEnabled(bool bEnabled) { PrimaryActorTick.SetTickFunctionEnable(bEnabled); }
	bool IsActorTickEnabled() const { return PrimaryActorTick.bCanEverTick && PrimaryActorTick.IsTickFunctionEnabled(); }
	void SetActorTickInterval(float TickInterval) { PrimaryActorTick.TickInterval = TickInterval; }
	float GetActorTickInterval() const { return PrimaryActorTick.TickInterval; }

	// Visibility and collision of the whole actor.
	virtual void SetActorHiddenInGame(bool bNewHidden);
	bool IsHidden() const { return bHidden; }
	void SetHidden(bool bInHidden) { SetActorHiddenInGame(bInHidden); }
	virtual void SetActorEnableCollision(bool bNewActorEnableCollision);
	bool GetActorEnableCollision() const { return bActorEnableCollision; }

	bool ActorHasTag(FName Tag) const { return !Tag.IsNone() && Tags.Contains(Tag); }

	// Network.
	ENetRole GetLocalRole() const { return Role; }
	ENetRole GetRemoteRole() const { return RemoteRole; }
	bool HasAuthority() const { return Role == ROLE_Authority; }
	// Engine side (the replication layer sets the roles of the copies it makes).
	void SetRole(ENetRole InRole) { Role = InRole; }
	void SetRemoteRoleForBackwardsCompat(ENetRole InRemoteRole) { RemoteRole = InRemoteRole; }
	void SetReplicates(bool bInReplicates);
	bool GetIsReplicated() const { return bReplicates; }
	void SetReplicateMovement(bool bInReplicateMovement) { bReplicateMovement = bInReplicateMovement; }
	bool IsReplicatingMovement() const { return bReplicateMovement; }
	ENetMode GetNetMode() const;
	bool IsNetMode(ENetMode Mode) const { return GetNetMode() == Mode; }
	// The player controller this actor belongs to through its owner chain, if any.
	class APlayerController* GetOwningPlayerController() const;
	// True when a local player owns the actor, so calls to its owning client run here.
	virtual bool IsOwnedByLocalPlayer() const;

	UWorld* GetWorld() const override;
	FTimerManager& GetWorldTimerManager() const;
	UGameInstance* GetGameInstance() const;
	template <typename T>
	T* GetGameInstance() const { return Cast<T>(GetGameInstance()); }

	// Engine side.
	void DispatchBeginPlay();
	void RouteEndPlay(const EEndPlayReason::Type EndPlayReason);
	void TickActor(float DeltaSeconds, ELevelTick TickType, FActorTickFunction& ThisTickFunction);
	void AddOwnedComponent(UActorComponent* Component);
	void RemoveOwnedComponent(UActorComponent* Component);
	void SetActorIsBeingDestroyed() { bActorIsBeingDestroyed = true; }
	// Whether the actor was in the map file (and not spawned during play).
	bool bNetLoadOnClient = true;
	bool bPlacedInWorld = false;

protected:
	USceneComponent* RootComponent = nullptr;

private:
	TArray<UActorComponent*> OwnedComponents;
	TWeakObjectPtr<AActor> Owner;
	TWeakObjectPtr<AActor> Instigator;
	FTimerHandle TimerHandle_LifeSpanExpired;
	float PendingLifeSpan = 0.0f;
	ENetRole Role = ROLE_Authority;
	ENetRole RemoteRole = ROLE_None;
	bool bReplicateMovement = false;
	bool bHidden = false;
	bool bActorEnableCollision = true;
	bool bActorHasBegunPlay = false;
	bool bActorIsBeingDestroyed = false;
	bool bActorInitialized = false;
	bool bEndPlayRouted = false;
};
