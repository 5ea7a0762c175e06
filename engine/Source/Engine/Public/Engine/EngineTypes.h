/*
 * Shared vocabulary of the engine: network modes and roles, reasons for ending play, spawn,
 * teleport and attachment rules, and the settings that decide when an object ticks. Most of it is
 * plain enums and small value structs that other headers pass by value or reference. The tick
 * structs also carry running state, namely an enable override and the time gathered between ticks.
 */
#pragma once

#include "CoreMinimal.h"

// Numbered as the game's rules read them: standalone 0, dedicated server 1, listen server 2, client 3.
enum ENetMode : uint8
{
	NM_Standalone = 0,
	NM_DedicatedServer = 1,
	NM_ListenServer = 2,
	NM_Client = 3,
	NM_MAX,
};

enum ENetRole : uint8
{
	ROLE_None = 0,
	ROLE_SimulatedProxy,
	ROLE_AutonomousProxy,
	ROLE_Authority,
	ROLE_MAX,
};

namespace EEndPlayReason
{
// An unscoped enum inside a namespace: values read as EEndPlayReason::Quit, the type as
// EEndPlayReason::Type, and they still convert to integers.
enum Type : uint8
{
	Destroyed,
	LevelTransition,
	EndPlayInEditor,
	RemovedFromWorld,
	Quit,
};
} // namespace EEndPlayReason

enum class ESpawnActorCollisionHandlingMethod : uint8
{
	// The actor's own default.
	Undefined,
	AlwaysSpawn,
	AdjustIfPossibleButAlwaysSpawn,
	AdjustIfPossibleButDontSpawnIfColliding,
	DontSpawnIfColliding,
};

enum class ETeleportType : uint8
{
	None,
	TeleportPhysics,
	ResetPhysics,
};

namespace EComponentMobility
{
enum Type : uint8
{
	Static,
	Stationary,
	Movable,
};
} // namespace EComponentMobility

enum class EAttachmentRule : uint8
{
	KeepRelative,
	KeepWorld,
	SnapToTarget,
};

// Location, rotation and scale each follow their own rule, so an attachment can snap its position
// yet keep its world scale.
struct FAttachmentTransformRules
{
	EAttachmentRule LocationRule = EAttachmentRule::KeepRelative;
	EAttachmentRule RotationRule = EAttachmentRule::KeepRelative;
	EAttachmentRule ScaleRule = EAttachmentRule::KeepRelative;
	bool bWeldSimulatedBodies = false;

	FAttachmentTransformRules() = default;
	// Gives all three parts the same rule; for a mix, assign the fields afterwards.
	FAttachmentTransformRules(EAttachmentRule InRule, bool bInWeld) : LocationRule(InRule), RotationRule(InRule), ScaleRule(InRule), bWeldSimulatedBodies(bInWeld) {}

	static const FAttachmentTransformRules KeepRelativeTransform;
	static const FAttachmentTransformRules KeepWorldTransform;
	static const FAttachmentTransformRules SnapToTargetNotIncludingScale;
	static const FAttachmentTransformRules SnapToTargetIncludingScale;
};

struct FDetachmentTransformRules
{
	EAttachmentRule LocationRule = EAttachmentRule::KeepRelative;
	EAttachmentRule RotationRule = EAttachmentRule::KeepRelative;
	EAttachmentRule ScaleRule = EAttachmentRule::KeepRelative;
	bool bCallModify = true;

	FDetachmentTransformRules() = default;
	FDetachmentTransformRules(EAttachmentRule InRule, bool bInCallModify) : LocationRule(InRule), RotationRule(InRule), ScaleRule(InRule), bCallModify(bInCallModify) {}

	static const FDetachmentTransformRules KeepRelativeTransform;
	static const FDetachmentTransformRules KeepWorldTransform;
};

namespace EAutoPossessAI
{
enum Type : uint8
{
	Disabled,
	PlacedInWorld,
	Spawned,
	PlacedInWorldOrSpawned,
};
} // namespace EAutoPossessAI

// Groups run in this order every frame; inside a group, actors tick in spawn order, each before its
// components.
enum ETickingGroup : uint8
{
	TG_PrePhysics = 0,
	TG_StartPhysics,
	TG_DuringPhysics,
	TG_EndPhysics,
	TG_PostPhysics,
	TG_PostUpdateWork,
	TG_LastDemotable,
	TG_NewlySpawned,
	// Being last, this equals the number of groups, 8, and can size an array indexed by group.
	TG_MAX,
};

enum ELevelTick : uint8
{
	LEVELTICK_TimeOnly = 0,
	LEVELTICK_ViewportsOnly,
	LEVELTICK_All,
	LEVELTICK_PauseTick,
};

struct FTickFunction
{
	// Off by default, so a class must opt in. IsTickFunctionEnabled does not look at it: a fresh
	// struct reports enabled while this is still false, so check both.
	bool bCanEverTick = false;
	bool bStartWithTickEnabled = true;
	bool bTickEvenWhenPaused = false;
	bool bAllowTickOnDedicatedServer = true;
	// Seconds between ticks; 0 ticks every frame.
	float TickInterval = 0.0f;
	ETickingGroup TickGroup = TG_PrePhysics;

	// The first call makes the explicit choice win for good; later changes to
	// bStartWithTickEnabled no longer have any effect.
	void SetTickFunctionEnable(bool bInEnabled) { bEnabled = bInEnabled; bEnableSet = true; }
	// With bStartWithTickEnabled false and no explicit call this gives false; after
	// SetTickFunctionEnable(true) it gives true.
	bool IsTickFunctionEnabled() const { return bEnableSet ? bEnabled : bStartWithTickEnabled; }

	// Engine bookkeeping: time gathered since the last tick, for intervals.
	float AccumulatedTime = 0.0f;
	bool bEverTicked = false;

private:
	// Not read until bEnableSet is true, so its initial value does not decide whether ticking
	// starts enabled.
	bool bEnabled = true;
	bool bEnableSet = false;
};

// Adds nothing to the base; a distinct type keeps actor and component tick settings from being
// mixed up.
struct FActorTickFunction : FTickFunction
{
};

struct FActorComponentTickFunction : FTickFunction
{
};

struct FHitResult;
