#pragma once

#include "Engine/GameInstance.h"
#include "Engine/World.h"

#include <memory>

// A game instance with one empty world of the given net mode; no level, no players.
struct FFeedbackTestWorld
{
	std::unique_ptr<UGameInstance> GameInstance;
	std::unique_ptr<UWorld> World;

	explicit FFeedbackTestWorld(ENetMode Mode = NM_Standalone)
	{
		GameInstance.reset(NewObject<UGameInstance>());
		GameInstance->Init();
		World.reset(UWorld::CreateWorld(GameInstance.get(), Mode));
		World->BeginPlay();
	}
	~FFeedbackTestWorld()
	{
		World->CleanupWorld();
		World.reset();
		GameInstance->Shutdown();
	}

	UWorld* Get() const { return World.get(); }
	void Tick(float Delta, int32 Frames = 1)
	{
		for (int32 i = 0; i < Frames; ++i)
		{
			World->Tick(LEVELTICK_All, Delta);
		}
	}
};
