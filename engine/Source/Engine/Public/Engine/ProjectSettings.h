#pragma once

#include "CoreMinimal.h"

// The engine-side settings of the project (Config/DefaultEngine.json and Config/DefaultInput.json).
struct FProjectSettings
{
	FString ProjectName = "Brackenmoor";
	// Map names as the maps folder knows them ("/Game/Maps/Template" or "Template").
	FString GameDefaultMap;
	FString ServerDefaultMap;
	FString GlobalDefaultGameMode;
	FString GameInstanceClass = "GameInstance";
	FString DefaultInputComponentClass = "InputComponent";
	FString DefaultPlayerInputClass;

	// Reads the config folder. False, with a readable reason, when a file is missing or malformed or
	// names no default map.
	static bool Load(const FString& ConfigDir, FProjectSettings& Out, FString& OutError);
};
