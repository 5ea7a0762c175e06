#pragma once

#include "Subsystems/Subsystem.h"

class UWorld;

// One of each kind is made for every world when it is created (after its net mode is known, so a kind
// can decline a dedicated server in ShouldCreateSubsystem); it dies with the world.
class UWorldSubsystem : public USubsystem
{
	GENERATED_BODY(UWorldSubsystem, USubsystem)

public:
	UWorld* GetWorld() const override;
	UWorld* GetWorldRef() const { return GetWorld(); }
	// Called once every actor of the map has begun play.
	virtual void OnWorldBeginPlay(UWorld& InWorld) {}
};
