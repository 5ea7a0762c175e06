#pragma once

#include "UObject/Object.h"

class FSubsystemCollectionBase
{
public:
	virtual ~FSubsystemCollectionBase() = default;
};

class USubsystem : public UObject
{
	GENERATED_BODY(USubsystem, UObject)

public:
	virtual bool ShouldCreateSubsystem(UObject* Outer) const { return true; }
	virtual void Initialize(FSubsystemCollectionBase& Collection) {}
	virtual void Deinitialize() {}
};

// Makes one subsystem of every concrete class derived from T for Outer and initialises each as it is
// made, leaving out the kinds whose ShouldCreateSubsystem declines Outer.
template <typename T>
void CreateSubsystems(UObject* Outer, TArray<T*>& OutSubsystems)
{
	FSubsystemCollectionBase Collection;
	for (UClass* Class : UClass::GetDerivedClasses<T>())
	{
		T* Subsystem = Class->IsAbstract() ? nullptr : NewObject<T>(Outer, Class);
		if (!Subsystem)
		{
			continue;
		}
		if (!Subsystem->ShouldCreateSubsystem(Outer))
		{
			delete Subsystem;
			continue;
		}
		OutSubsystems.Add(Subsystem);
		Subsystem->Initialize(Collection);
	}
}
