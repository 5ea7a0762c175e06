#pragma once

#include "UObject/Object.h"

class UMaterial;
class UStaticMesh;

// Assets found by object path ("/Engine/BasicShapes/Cube.Cube"). The engine's own are built in and
// live as long as the process; a project registers its own paths. Lookups ignore case.
struct FEngineAssets
{
	static UObject* Find(const FString& ObjectPath);
	static bool Exists(const FString& ObjectPath);
	// The project's assets ("/Game/..."), also those its Content folder describes (materials as
	// <package>.json); the registry keeps ownership. Replaces an earlier one; registering none hides what
	// the Content folder has at that path until Unregister.
	static void Register(const FString& ObjectPath, UObject* Asset);
	static void Unregister(const FString& ObjectPath);

	static UStaticMesh* GetBasicShape(const FString& ShapeName);
	static UMaterial* GetBasicShapeMaterial();
};

namespace ELoadFlags
{
enum Type : uint32
{
	LOAD_None = 0,
	LOAD_Quiet = 1 << 0,
	LOAD_NoWarn = 1 << 1,
};
} // namespace ELoadFlags
using ELoadFlags::LOAD_NoWarn;
using ELoadFlags::LOAD_None;
using ELoadFlags::LOAD_Quiet;

// Null (with a warning unless told to be quiet) when nothing of class T is at the path.
template <typename T>
T* LoadObject(UObject* Outer, const FString& Path, const FString& Filename = FString(), uint32 LoadFlags = LOAD_None)
{
	UObject* Found = FEngineAssets::Find(Path);
	T* Typed = Cast<T>(Found);
	if (!Typed && !(LoadFlags & (LOAD_Quiet | LOAD_NoWarn)))
	{
		UE_LOG(LogTemp, Warning, "Couldn't load %s", *Path);
	}
	return Typed;
}

struct FPackageName
{
	// "/Engine/BasicShapes/Cube" (the package part of an object path) names a known asset.
	static bool DoesPackageExist(const FString& LongPackageName);
};
