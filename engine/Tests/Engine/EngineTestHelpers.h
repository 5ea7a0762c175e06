/*
 * Gives a test an empty world under its own game instance without loading a map; the test spawns
 * actors through the arrow operator and advances frames with Tick.
 */
#pragma once

#include "Engine/GameInstance.h"
#include "Engine/World.h"

#include <gtest/gtest.h>

#include <memory>

// A game instance with one empty world of the given net mode.
struct FTestWorld
{
	std::unique_ptr<UGameInstance> GameInstance;
	std::unique_ptr<UWorld> World;

	explicit FTestWorld(ENetMode Mode = NM_Standalone)
	{
		GameInstance.reset(NewObject<UGameInstance>());
		GameInstance->Init();
		World.reset(UWorld::CreateWorld(GameInstance.get(), Mode));
	}
	~FTestWorld()
	{
		// The world was created against the game instance, so it goes first.
		World.reset();
		GameInstance->Shutdown();
	}

	UWorld* operator->() const { return World.get(); }
	UWorld& operator*() const { return *World; }
	void Tick(float Delta = 1.0f / 30.0f, int32 Frames = 1)
	{
		for (int32 i = 0; i < Frames; ++i)
		{
			World->Tick(LEVELTICK_All, Delta);
		}
	}
};
