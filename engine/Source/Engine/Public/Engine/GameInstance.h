#pragma once

#include "Subsystems/GameInstanceSubsystem.h"

// One running copy of the game. Several can live in one process (a host and its clients in tests);
// everything a copy owns hangs off its game instance.
class UGameInstance : public UObject
{
	GENERATED_BODY(UGameInstance, UObject)

public:
	~UGameInstance() override;

	// Makes and initialises every game-instance subsystem the program knows, once.
	virtual void Init();
	virtual void Shutdown();
	bool IsInitialized() const { return bInitialized; }

	template <typename T>
	T* GetSubsystem() const
	{
		for (UGameInstanceSubsystem* Subsystem : Subsystems)
		{
			if (T* Found = Cast<T>(Subsystem))
			{
				return Found;
			}
		}
		return nullptr;
	}
	const TArray<UGameInstanceSubsystem*>& GetSubsystems() const { return Subsystems; }

private:
	TArray<UGameInstanceSubsystem*> Subsystems;
	bool bInitialized = false;
	bool bShutDown = false;
};
