#pragma once

#include "CoreMinimal.h"
#include "Math/RandomStream.h"
#include "RpgPackTypes.h"

// The plan of the whole world, computed from the pack and the dungeon-test flag alone. Every copy of the
// game computes it for itself, so every field (each float included) must come out the same everywhere.

struct FRpgLayoutRegion
{
	int32 Index = 0;
	FName Id;
	FString Name;
	FName Biome;
	int32 MinLevel = 1;
	int32 MaxLevel = 1;
	float StartX = 0.0f;
	float EndX = 0.0f;
	FVector Marker = FVector::ZeroVector;
};

struct FRpgLayoutCamp
{
	FVector Location = FVector::ZeroVector;
	int32 RegionIndex = 0;
	int32 Level = 1;
	TArray<FName> EnemyIds;
	bool bBoss = false;
	int32 SiteIndex = -1;
	float Radius = 7000.0f;
};

struct FRpgLayoutTown
{
	FString Name;
	FString Description;
	FVector Location = FVector::ZeroVector;
	int32 RegionIndex = 0;
};

struct FRpgLayoutLandmark
{
	FName Id;
	FString Name;
	FName Kind;
	FString Description;
	FVector Location = FVector::ZeroVector;
	int32 RegionIndex = 0;
};

struct FRpgLayoutRoom
{
	FVector Center = FVector::ZeroVector;
	double HalfX = 800.0;
	double HalfY = 800.0;
	// Doorways: 1 in the +x wall, 2 in the -x wall, 4 in the +y wall, 8 in the -y wall.
	uint8 DoorMask = 0;
	int32 CampIndex = -1;
};

struct FRpgLayoutSite
{
	FString Name;
	bool bUnderground = true;
	int32 RegionIndex = 0;
	FName BossId;
	FVector Location = FVector::ZeroVector;
	FVector Approach = FVector::ZeroVector;
	float Side = 1.0f;
	FVector EntryPoint = FVector::ZeroVector;
	FVector FirstGatePoint = FVector::ZeroVector;
	FVector LastGatePoint = FVector::ZeroVector;
	uint8 LastGateDirection = 0;
	float FloorZ = 0.0f;
	TArray<FRpgLayoutRoom> Rooms;
	FBox2D Area;
	int32 BossCamp = -1;
};

struct FRpgBiome
{
	FString Name;
	FLinearColor GroundColor;
	float Relief = 400.0f;
	int32 PropCount = 400;
};

// The biome row of that name (compared as a name), or the fallback row.
FRpgBiome FindBiome(FName Biome);

// The enemies fit for a camp of that region and level, bosses never among them.
TArray<const FRpgEnemyDef*> PickEnemiesForTag(const FRpgPack& Pack, FName RegionId, int32 Level);

// A name fit to follow "of": a leading "The " (any case) becomes "the ".
FString MakePlaceName(const FString& Text);

// Derived from a layout by Make so that HeightAt need not walk every flatten point and town nor look
// biomes up: a grid of 2048-unit squares, each with the flatten points and towns whose reach touches it,
// in layout order; each point's flat height, each region's relief and the sine of the road's phase.
// It is not part of the layout's format and gives exactly the heights of the plain formula. Code that
// changes a finished layout's flatten points, towns, noise offset or regions calls BuildQueryIndex again;
// a layout without an index (or whose number of flatten points or towns no longer matches it) is answered
// by walking every point and town.
struct FRpgLayoutQueryIndex
{
	float RoadPhase = 0.0f;
	float SinRoadPhase = 0.0f;
	TArray<FName> RegionBiomes;
	TArray<float> RegionReliefs;
	int32 NumPoints = -1;
	int32 NumTowns = -1;
	double GridMinX = 0.0;
	double GridMinY = 0.0;
	int32 GridX = 0;
	int32 GridY = 0;
	// Per cell (row by row in y), where its points and its towns start; one more entry closes the last.
	TArray<int32> CellStart;
	TArray<int32> CellPoints;
	TArray<int32> TownStart;
	TArray<int32> CellTowns;
	TArray<float> FlatHeight;
};

struct FRpgWorldLayout
{
	TArray<FRpgLayoutRegion> Regions;
	TArray<FRpgLayoutCamp> Camps;
	TArray<FRpgLayoutTown> Towns;
	TArray<FRpgLayoutLandmark> Landmarks;
	TArray<FRpgLayoutSite> Sites;
	bool bDungeonTest = false;
	FVector StartPoint = FVector::ZeroVector;
	int32 Seed = 0;
	// x, y of a point and, in z, the radius around which the terrain is flattened; the order matters.
	TArray<FVector> FlattenPoints;
	FVector2D NoiseOffset = FVector2D::ZeroVector;
	float RoadPhase = 0.0f;

	FRpgLayoutQueryIndex QueryIndex;

	static FRpgWorldLayout Make(const FRpgPack& Pack, bool bDungeonTest);

	float RoadY(float X) const;
	void AddSite(int32 RegionIndex, float X, float Side, FName BossId);
	void PlaceDungeon(FRpgLayoutSite& Site, int32 SiteIndex, const FRpgPack& Pack, FRandomStream& Stream);

	float HeightAt(float X, float Y) const;
	float HillHeight(float X) const;
	float HillNoise(float X, float Y) const;
	int32 RegionIndexAt(float X) const;
	int32 TownAt(const FVector& Point) const;
	int32 AreaIndexAt(const FVector& Point) const;
	float EndX() const;
	bool IsInPlayArea(const FVector& Point) const;
	bool IsNearRoadOrTown(float X, float Y) const;

	// Makes QueryIndex for the current flatten points; Make calls it.
	void BuildQueryIndex();
};
