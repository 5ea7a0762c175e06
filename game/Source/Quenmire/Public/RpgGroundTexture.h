#pragma once

#include "CoreMinimal.h"

class UMaterialInstanceDynamic;
class UMaterialInterface;
class UObject;
class UTexture2D;

// Seamless noise for the ground textures: every function repeats with period 1 in u and in v.
namespace RpgGroundNoise
{
// A number in [0, 1] from a lattice point and a seed.
float Hash(int32 X, int32 Y, int32 Seed);
// a mod b in [0, b).
int32 PosMod(int32 A, int32 B);
// 0 at A, 1 at B; the edges may be given high first.
float Smoothstep(float A, float B, float X);
float ValueNoise(float U, float V, int32 PeriodX, int32 PeriodY, int32 Seed);
float FractalNoise(float U, float V, int32 Period, int32 Octaves, int32 Seed);

struct FCell
{
	float D1 = 9.0f;
	float D2 = 9.0f;
	float Value = 0.0f;
};
// Distances (in cells) to the nearest and second nearest feature point, and the nearest one's value.
FCell CellNoise(float U, float V, int32 Cells, int32 Seed);

struct FBrick
{
	float Value = 0.0f;
	// Distance to the nearest joint, in row heights.
	float Edge = 0.0f;
};
FBrick BrickCell(float U, float V, int32 Columns, int32 Rows, int32 Seed);

// Linear RGB of a biome's ground at (u, v) on the base colour B.
FLinearColor GroundTexelColor(const FString& Biome, const FLinearColor& B, float U, float V);
// Style 0 wooden planks, 1 flagstones.
FLinearColor DungeonFloorTexel(int32 Style, float U, float V);

// A transient wrap-around sRGB texture with its full mip chain (2 x 2 averages) from size x size
// pixels, taken over by the call; none when the engine can't make it.
UTexture2D* MakeTexture(TArray<FColor>&& Pixels, int32 Size);
} // namespace RpgGroundNoise

// Generated textures are cached by biome name (ignoring case) and by floor style while something keeps
// them alive, per copy of the game (the copy of WorldContext's world; without one, per process).
UTexture2D* MakeBiomeGroundTexture(FName Biome, const UObject* WorldContext = nullptr);
UTexture2D* MakeDungeonFloorTexture(int32 Style, const UObject* WorldContext = nullptr);

// A pack's square power-of-two picture (none when missing, unreadable or misshapen).
UTexture2D* LoadGroundPicture(const FString& Path);
UTexture2D* GetStarterGroundTexture(FName Biome);
UTexture2D* LoadStarterTexture(const FString& TextureName);

// The tiling ground material of this build, or none (with a warning) when the build has none.
UMaterialInterface* GetGroundMaterial();
// A dynamic instance of the ground material showing Texture, or none. Outer also names the copy whose
// generated rock texture stands in for the starter one.
UMaterialInstanceDynamic* MakeGroundMaterial(UTexture2D* Texture, UObject* Outer, bool bRock, float TileMetres);
