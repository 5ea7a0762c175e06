#pragma once

#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class AActor;
class UWorld;

// A piece of behaviour or data an actor owns. Made in the actor's constructor (CreateDefaultSubobject)
// or later with NewObject(Actor) and RegisterComponent.
class UActorComponent : public UObject
{
	GENERATED_BODY(UActorComponent, UObject)

public:
	UActorComponent();

	FActorComponentTickFunction PrimaryComponentTick;
	TArray<FName> ComponentTags;
	// Made active when registered unless cleared.
	bool bAutoActivate = true;
	bool bWantsInitializeComponent = false;

	AActor* GetOwner() const { return OwnerPrivate; }
	template <typename T>
	T* GetOwner() const { return Cast<T>(OwnerPrivate); }
	UWorld* GetWorld() const override;
	ENetMode GetNetMode() const;
	bool IsNetMode(ENetMode Mode) const { return GetNetMode() == Mode; }
	// The owner's role; a component without an owner has authority.
	ENetRole GetOwnerRole() const;

	void RegisterComponent();
	void UnregisterComponent();
	bool IsRegistered() const { return bRegistered; }
	// Unregisters the component, ends its play and frees it at the end of the frame.
	virtual void DestroyComponent(bool bPromoteChildren = false);
	bool IsBeingDestroyed() const { return bBeingDestroyed; }

	virtual void InitializeComponent() { bHasBeenInitialized = true; }
	virtual void UninitializeComponent() { bHasBeenInitialized = false; }
	bool HasBeenInitialized() const { return bHasBeenInitialized; }
	virtual void BeginPlay();
	virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);
	bool HasBegunPlay() const { return bHasBegunPlay; }

	virtual void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) {}
	void SetComponentTickEnabled(bool bEnabled) { PrimaryComponentTick.SetTickFunctionEnable(bEnabled); }
	bool IsComponentTickEnabled() const { return PrimaryComponentTick.bCanEverTick && PrimaryComponentTick.IsTickFunctionEnabled(); }
	void SetComponentTickInterval(float Seconds) { PrimaryComponentTick.TickInterval = Seconds; }
	float GetComponentTickInterval() const { return PrimaryComponentTick.TickInterval; }

	virtual void Activate(bool bReset = false) { bIsActive = true; }
	virtual void Deactivate() { bIsActive = false; }
	void SetActive(bool bNewActive, bool bReset = false) { bNewActive ? Activate(bReset) : Deactivate(); }
	bool IsActive() const { return bIsActive; }

	// Replicated components send their properties with their actor.
	void SetIsReplicatedByDefault(bool bInReplicates) { bReplicates = bInReplicates; }
	void SetIsReplicated(bool bInReplicates) { bReplicates = bInReplicates; }
	bool GetIsReplicated() const { return bReplicates; }

	bool ComponentHasTag(FName Tag) const { return !Tag.IsNone() && ComponentTags.Contains(Tag); }

	void PostInitProperties() override;

	// Engine side: called by the owner and the world.
	void SetOwnerInternal(AActor* NewOwner) { OwnerPrivate = NewOwner; }
	void ConditionalTick(float FrameDeltaSeconds, ELevelTick TickType);

protected:
	virtual void OnRegister() {}
	virtual void OnUnregister() {}
	virtual void OnComponentDestroyed(bool bDestroyingHierarchy) {}

private:
	void NoteTickSetChanged() const;

	AActor* OwnerPrivate = nullptr;
	bool bRegistered = false;
	bool bHasBegunPlay = false;
	bool bHasBeenInitialized = false;
	bool bBeingDestroyed = false;
	bool bIsActive = false;
	bool bReplicates = false;
};
