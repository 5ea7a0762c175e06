#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

// A task run instead of the game: `Brackenmoor -run=<Name>` makes the class <Name>Commandlet (or <Name>)
// and exits with what Main returns.
UCLASS(Abstract, Transient)
class UCommandlet : public UObject
{
	GENERATED_BODY(UCommandlet, UObject)

public:
	// Params is the whole command line.
	virtual int32 Main(const FString& Params) { return 0; }
};
