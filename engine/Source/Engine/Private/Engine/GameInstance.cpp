#include "Engine/GameInstance.h"

UGameInstance* UGameInstanceSubsystem::GetGameInstance() const
{
	return Cast<UGameInstance>(GetOuter());
}

UGameInstance::~UGameInstance()
{
	Shutdown();
}

void UGameInstance::Init()
{
	if (bInitialized)
	{
		return;
	}
	bInitialized = true;
	FSubsystemCollectionBase Collection;
	for (UClass* Class : UClass::GetDerivedClasses<UGameInstanceSubsystem>())
	{
		if (Class->IsAbstract())
		{
			continue;
		}
		UGameInstanceSubsystem* Subsystem = NewObject<UGameInstanceSubsystem>(this, Class);
		if (!Subsystem)
		{
			continue;
		}
		if (!Subsystem->ShouldCreateSubsystem(this))
		{
			delete Subsystem;
			continue;
		}
		Subsystems.Add(Subsystem);
		Subsystem->Initialize(Collection);
	}
}

void UGameInstance::Shutdown()
{
	if (!bInitialized || bShutDown)
	{
		return;
	}
	bShutDown = true;
	for (int32 i = Subsystems.Num() - 1; i >= 0; --i)
	{
		Subsystems[i]->Deinitialize();
	}
	for (UGameInstanceSubsystem* Subsystem : Subsystems)
	{
		delete Subsystem;
	}
	Subsystems.Empty();
}
