/*
 * Finds the subsystem's world by casting its outer, else null.
 */
#include "Subsystems/WorldSubsystem.h"

#include "Engine/World.h"

UWorld* UWorldSubsystem::GetWorld() const
{
	return Cast<UWorld>(GetOuter());
}
