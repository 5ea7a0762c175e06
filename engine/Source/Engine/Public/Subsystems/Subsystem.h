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
