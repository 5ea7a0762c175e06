#pragma once

#include "Misc/Paths.h"
#include "RpgWorldLayout.h"

#include <initializer_list>

// Small packs built in code for the layout tests.
namespace WorldTestPacks
{
// A file of the source tree by its path from the root, found from the project folder (so from the
// test binary) rather than from the working directory.
inline FString InTree(const char* PathFromRoot)
{
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectDir(), "..", PathFromRoot));
}

inline FRpgRegion Region(const char* Id, const char* Name, const char* Biome, int32 MinLevel, int32 MaxLevel)
{
	FRpgRegion R;
	R.Id = FName(Id);
	R.Name = Name;
	R.Biome = FName(Biome);
	R.MinLevel = MinLevel;
	R.MaxLevel = MaxLevel;
	return R;
}

inline FRpgEnemyDef Enemy(const char* Id, std::initializer_list<const char*> RegionIds, int32 MinLevel, int32 MaxLevel, bool bBoss = false, const char* Name = "")
{
	FRpgEnemyDef E;
	E.Id = FName(Id);
	E.Name = Name;
	for (const char* RegionId : RegionIds)
	{
		E.RegionIds.Add(FName(RegionId));
	}
	E.MinLevel = MinLevel;
	E.MaxLevel = MaxLevel;
	E.bIsBoss = bBoss;
	return E;
}

inline FRpgMapRegion MapEntry(const char* RegionId, bool bHasTown, const char* TownName = "")
{
	FRpgMapRegion M;
	M.RegionId = FName(RegionId);
	M.bHasTown = bHasTown;
	M.TownName = TownName;
	return M;
}

inline FRpgLandmark Landmark(const char* Id, float Position, const char* Side)
{
	FRpgLandmark L;
	L.Id = FName(Id);
	L.Name = Id;
	L.Kind = FName("cairn");
	L.Position = Position;
	L.Side = FName(Side);
	return L;
}

// A pack of Count regions cycling through a few biomes, each with two ordinary enemies, a town in every
// third region and a landmark in every other, and one boss per region.
inline FRpgPack Generated(int32 Count, int64 Seed)
{
	static const char* const Biomes[] = {"plains", "forest", "swamp", "mountains", "desert", "ruins", "caverns", "coast", "tundra", "volcanic"};
	FRpgPack Pack;
	Pack.Manifest.Seed = Seed;
	for (int32 i = 0; i < Count; ++i)
	{
		const FString Id = FString::Printf("region_%d", i);
		const int32 Min = 1 + i * 3;
		Pack.World.Regions.Add(Region(*Id, *FString::Printf("The Region %d", i), Biomes[i % 10], Min, Min + 4));
		Pack.Enemies.Add(Enemy(*FString::Printf("grunt_%d", i), {*Id}, Min, Min + 2));
		Pack.Enemies.Add(Enemy(*FString::Printf("brute_%d", i), {*Id}, Min + 2, Min + 4));
		Pack.Enemies.Add(Enemy(*FString::Printf("boss_%d", i), {*Id}, Min + 4, Min + 5, true, "The Boss"));
		FRpgMapRegion Entry = MapEntry(*Id, i % 3 == 0, "Town");
		if (i % 2 == 1)
		{
			Entry.Landmarks.Add(Landmark(*FString::Printf("mark_%d", i), 0.45f, i % 4 == 1 ? "left" : "right"));
		}
		Pack.Map.Add(Entry);
	}
	return Pack;
}
}
