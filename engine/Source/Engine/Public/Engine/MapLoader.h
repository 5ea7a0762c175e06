#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

class UWorld;

// One actor of a map file.
struct FMapActorData
{
	FString ClassName;
	FString Name;
	FTransform Transform;
	TSharedPtr<FJsonObject> Properties;
};

// A template level: a small JSON file under Content/Maps/ holding {"Actors": [...]}. Each actor has a
// "Class" (a registered actor class), and may have a "Name", "Location" [x, y, z], "Rotation"
// [pitch, yaw, roll] in degrees and "Scale" [x, y, z]; what a class reads besides: "StaticMesh" (an
// object path) and "Color" for mesh actors, "Size" [x, y, thickness] for a landscape, "Intensity",
// "Color" (sRGB) and "LowerColor" for lights, and "Tags" and "HiddenInGame" for any actor.
struct FMapData
{
	FString MapName;
	TArray<FMapActorData> Actors;
};

struct FMapLoader
{
	// "/Game/Maps/Template" -> <project>/Content/Maps/Template.json. False for a name that is not a
	// plain file name.
	static bool ResolveMapFile(const FString& MapName, FString& OutPath, FString& OutError);
	// False, with a readable reason, for a missing or malformed file.
	static bool LoadMapFile(const FString& MapName, FMapData& Out, FString& OutError);
	static bool ParseMap(const FString& MapName, const FString& Text, FMapData& Out, FString& OutError);
	// Spawns the map's actors as placed in the world (a class that is missing is skipped with a warning).
	static int32 SpawnMapActors(UWorld& World, const FMapData& Map);
};
