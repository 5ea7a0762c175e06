#pragma once

#include "Commandlets/Commandlet.h"

// Makes the project's assets in the editor. The game build has no editor, so it makes none.
UCLASS(Transient)
class URpgMakeAssetsCommandlet : public UCommandlet
{
	GENERATED_BODY(URpgMakeAssetsCommandlet, UCommandlet)

public:
	int32 Main(const FString& Params) override;
};
