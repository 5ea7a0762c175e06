/*
 * Supplies the ground pictures and the material that shows them. Biome grounds and dungeon floors
 * are computed texel by texel from noise that wraps at the edges, so they tile without seams;
 * other pictures come from an image file or the starter content. Baked and imported pixels both
 * end in MakeTexture, which adds the mip chain, and MakeGroundMaterial puts a finished texture
 * into a material instance. The caches hold weak pointers, so whoever uses a texture must keep it
 * alive, or the next request bakes it again.
 */
#include "RpgGroundTexture.h"

#include "Engine/EngineAssets.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "Engine/Texture2D.h"
#include "ImageUtils.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Misc/Paths.h"
#include "Quenmire.h"
#include "RpgWorldLayout.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "UObject/WeakObjectPtr.h"

#include <cmath>
#include <functional>

// The textures one copy of the game made, known while something keeps them alive.
struct FGroundTextureCache
{
	TMap<FName, TWeakObjectPtr<UTexture2D>> Biomes;
	// Slot 1 holds the brick floor of style 1, slot 0 the plank floor that any other style gets.
	TWeakObjectPtr<UTexture2D> Floors[2];
};

// A host and its clients in one process each keep their own textures: one copy's world going away
// never takes another copy's ground with it.
class URpgGroundTextureCache : public UGameInstanceSubsystem
{
	GENERATED_BODY(URpgGroundTextureCache, UGameInstanceSubsystem)

public:
	FGroundTextureCache Cache;
};

namespace
{
// A power of two, so the mip chain halves evenly: 512, 256 and so on down to 1, ten levels in all.
constexpr int32 GeneratedSize = 512;
const TCHAR* const GroundMaterialPackage = "/Game/Quenmire/Generated/M_RpgGround_v1";
const TCHAR* const GroundMaterialName = "M_RpgGround_v1";
const TCHAR* const StarterTexturePackages = "/Game/StarterContent/Textures/";

using RpgGroundNoise::Smoothstep;

FLinearColor Rgb(float R, float G, float B)
{
	return FLinearColor(R, G, B, 1.0f);
}

FLinearColor Scaled(float K, const FLinearColor& C)
{
	return Rgb(K * C.R, K * C.G, K * C.B);
}

FLinearColor LerpRgb(const FLinearColor& P, const FLinearColor& Q, float T)
{
	return Rgb(P.R + (Q.R - P.R) * T, P.G + (Q.G - P.G) * T, P.B + (Q.B - P.B) * T);
}

float LerpF(float P, float Q, float T)
{
	return P + (Q - P) * T;
}

int32 FloorInt(float X)
{
	return static_cast<int32>(std::floor(X));
}

bool IsBiome(const FString& Biome, const char* Name)
{
	return Biome.Equals(FString(Name), ESearchCase::IgnoreCase);
}

// Calls Texel once for each of the 512 x 512 texels and takes linear colour from it.
UTexture2D* BakeTexture(const std::function<FLinearColor(float, float)>& Texel)
{
	TArray<FColor> Pixels;
	Pixels.SetNum(GeneratedSize * GeneratedSize);
	for (int32 j = 0; j < GeneratedSize; ++j)
	{
		// Samples sit at texel centres, from 0.5/512 to 511.5/512. U and V therefore stay inside 0
		// to 1, and the first and last rows don't repeat each other.
		const float V = (static_cast<float>(j) + 0.5f) / static_cast<float>(GeneratedSize);
		for (int32 i = 0; i < GeneratedSize; ++i)
		{
			const float U = (static_cast<float>(i) + 0.5f) / static_cast<float>(GeneratedSize);
			const FLinearColor C = Texel(U, V);
			// The colour functions may go past 1, for example where a bright base is scaled up, so
			// values are limited before they become bytes.
			const FLinearColor Clamped(FMath::Clamp(C.R, 0.0f, 1.0f), FMath::Clamp(C.G, 0.0f, 1.0f), FMath::Clamp(C.B, 0.0f, 1.0f), 1.0f);
			// True asks for sRGB encoding, which has to agree with the SRGB flag MakeTexture sets,
			// or the ground would show too dark or too pale.
			Pixels[j * GeneratedSize + i] = Clamped.ToFColor(true);
		}
	}
	return RpgGroundNoise::MakeTexture(std::move(Pixels), GeneratedSize);
}

TWeakObjectPtr<UMaterialInterface>& GroundMaterialCache()
{
	static TWeakObjectPtr<UMaterialInterface> Cache;
	return Cache;
}

// Built on first use. Biomes without an entry, such as desert and tundra, have no starter texture.
const TMap<FName, FString>& StarterTable()
{
	static const TMap<FName, FString> Table = [] {
		TMap<FName, FString> T;
		T.Add(FName("forest"), "T_Ground_Grass_D");
		T.Add(FName("plains"), "T_Ground_Grass_D");
		T.Add(FName("swamp"), "T_Ground_Moss_D");
		T.Add(FName("mountains"), "T_Rock_Slate_D");
		T.Add(FName("caverns"), "T_Rock_Slate_D");
		T.Add(FName("volcanic"), "T_Rock_Basalt_D");
		T.Add(FName("ruins"), "T_CobbleStone_Rough_D");
		T.Add(FName("coast"), "T_Ground_Gravel_D");
		return T;
	}();
	return Table;
}
// Without a world (tools, tests) the made textures are shared by the whole process.
FGroundTextureCache& CacheFor(const UObject* WorldContext)
{
	UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(WorldContext);
	if (URpgGroundTextureCache* PerCopy = GameInstance ? GameInstance->GetSubsystem<URpgGroundTextureCache>() : nullptr)
	{
		return PerCopy->Cache;
	}
	static FGroundTextureCache Shared;
	return Shared;
}
} // namespace

namespace RpgGroundNoise
{
// The same inputs give the same value on each run, which keeps the textures repeatable. The sums
// are unsigned so that overflow and negative coordinates wrap in a defined way. The low 16 bits
// divided by 65535 give a result from 0 to 1, both ends included.
float Hash(int32 X, int32 Y, int32 Seed)
{
	uint32 H = static_cast<uint32>(X) * 374761393u + static_cast<uint32>(Y) * 668265263u + static_cast<uint32>(Seed) * 2246822519u;
	H = (H ^ (H >> 13)) * 1274126177u;
	H = H ^ (H >> 16);
	return static_cast<float>(H & 0xFFFFu) * (1.0f / 65535.0f);
}

// Wraps a cell index into 0 to B-1 for a positive B, where plain % would keep the minus sign: -1
// with B = 8 gives 7, and 8 gives 0.
int32 PosMod(int32 A, int32 B)
{
	check(B != 0);
	return (B + A % B) % B;
}

// A may be larger than B, which turns the curve round: with A = 0.2 and B = 0.12, X = 0.12 gives
// 1, 0.16 gives 0.5 and 0.2 gives 0. Equal values would divide by zero.
float Smoothstep(float A, float B, float X)
{
	check(A != B);
	const float T = FMath::Clamp((X - A) / (B - A), 0.0f, 1.0f);
	return T * T * (3.0f - 2.0f * T);
}

// Blends the hashes of the four surrounding grid corners, so the result stays within 0 to 1. The
// periods count grid cells across the texture and must be whole numbers above zero.
float ValueNoise(float U, float V, int32 PeriodX, int32 PeriodY, int32 Seed)
{
	const float X = static_cast<float>(PeriodX) * U;
	const float Y = static_cast<float>(PeriodY) * V;
	const int32 IX = FloorInt(X);
	const int32 IY = FloorInt(Y);
	const float FX = X - static_cast<float>(IX);
	const float FY = Y - static_cast<float>(IY);
	// The eased fractions have no slope at the grid lines, which hides the creases a straight
	// blend would leave.
	const float SX = FX * FX * (3.0f - 2.0f * FX);
	const float SY = FY * FY * (3.0f - 2.0f * FY);
	// Wrapping the corners makes the edges meet: with a period of 4, U = 0.95 falls between
	// columns 3 and 4, and column 4 is read as column 0.
	auto Corner = [&](int32 A, int32 B) { return Hash(PosMod(IX + A, PeriodX), PosMod(IY + B, PeriodY), Seed); };
	const float Bottom = LerpF(Corner(0, 0), Corner(1, 0), SX);
	const float Top = LerpF(Corner(0, 1), Corner(1, 1), SX);
	return LerpF(Bottom, Top, SY);
}

float FractalNoise(float U, float V, int32 Period, int32 Octaves, int32 Seed)
{
	float Sum = 0.0f;
	float Weights = 0.0f;
	float Weight = 1.0f;
	int32 P = Period;
	for (int32 k = 0; k < Octaves; ++k)
	{
		Sum += ValueNoise(U, V, P, P, Seed + 101 * k) * Weight;
		Weights += Weight;
		Weight *= 0.5f;
		P *= 2;
	}
	return Weights > 0.0f ? Sum / Weights : 0.0f;
}

// Scatters one point in each grid cell and returns the distances to the nearest two, in cell
// widths, with a random value belonging to the nearest.
FCell CellNoise(float U, float V, int32 Cells, int32 Seed)
{
	const float X = static_cast<float>(Cells) * U;
	const float Y = static_cast<float>(Cells) * V;
	const int32 CX = FloorInt(X);
	const int32 CY = FloorInt(Y);
	FCell Out;
	for (int32 j = CY - 1; j <= CY + 1; ++j)
	{
		for (int32 i = CX - 1; i <= CX + 1; ++i)
		{
			const int32 WI = PosMod(i, Cells);
			const int32 WJ = PosMod(j, Cells);
			// The hash uses the wrapped index but the position uses the plain one, so a point
			// beyond the seam lies at its true distance and matches its twin on the other side.
			// The offset keeps points between 0.15 and 0.85 of their cell.
			const float PX = static_cast<float>(i) + 0.15f + 0.7f * Hash(WI, WJ, Seed);
			const float PY = static_cast<float>(j) + 0.15f + 0.7f * Hash(WI, WJ, Seed + 7);
			const float D = std::sqrt((PX - X) * (PX - X) + (PY - Y) * (PY - Y));
			if (D < Out.D1)
			{
				// The old nearest has to move down to second place before it is overwritten.
				Out.D2 = Out.D1;
				Out.D1 = D;
				Out.Value = Hash(WI, WJ, Seed + 13);
			}
			else if (D < Out.D2)
			{
				Out.D2 = D;
			}
		}
	}
	return Out;
}

FBrick BrickCell(float U, float V, int32 Columns, int32 Rows, int32 Seed)
{
	const float Y = static_cast<float>(Rows) * V;
	const int32 Row = FloorInt(Y);
	const float FY = Y - static_cast<float>(Row);
	// Odd rows shift by half a brick. Rows must be even, or the top and bottom rows would have the
	// same shift where the texture repeats.
	const float Offset = (Row % 2 != 0) ? 0.5f : 0.0f;
	const float X = static_cast<float>(Columns) * U + Offset;
	const int32 Col = FloorInt(X);
	const float FX = X - static_cast<float>(Col);
	FBrick Out;
	Out.Value = Hash(PosMod(Col, Columns), PosMod(Row, Rows), Seed);
	// Distance to the nearest joint, in row heights. The sideways part is rescaled so joints are
	// equally wide both ways: with 3 columns and 4 rows, 0.1 of a brick's width counts as 0.133.
	Out.Edge = FMath::Min(FMath::Min(FY, 1.0f - FY), FMath::Min(FX, 1.0f - FX) * static_cast<float>(Rows) / static_cast<float>(Columns));
	return Out;
}

// B is the biome's base colour, which the noise lightens, darkens or covers. Names are compared
// without regard to case, and a name that no branch knows gets the grassy ground at the end.
FLinearColor GroundTexelColor(const FString& Biome, const FLinearColor& B, float U, float V)
{
	const float Fn = FractalNoise(U, V, 4, 4, 11);
	const float Vn = ValueNoise(U, V, 64, 64, 23);
	const bool bCoast = IsBiome(Biome, "coast");
	if (IsBiome(Biome, "desert") || bCoast)
	{
		// 75.398224 is 24 pi, so twelve whole ripples fit from V = 0 to 1 and meet at the seam.
		// The noise term bends them by up to one and a half waves.
		const float W = std::sin(9.424778f * FractalNoise(U, V, 3, 3, 31) + 75.398224f * V);
		const float K = (W + Fn - 0.5f) * 0.08f + 0.94f + 0.1f * ValueNoise(U, V, 128, 128, 37);
		FLinearColor Colour = Scaled(K, B);
		if (bCoast)
		{
			const FCell C = CellNoise(U, V, 24, 41);
			// Fewer than half of the cells get a pebble. It is solid up to 0.12 cell widths from
			// its point and fades out at 0.2.
			if (C.D1 < 0.2f && C.Value < 0.45f)
			{
				const float S = Smoothstep(0.2f, 0.12f, C.D1);
				const float M = 0.6f * C.Value + 0.7f;
				Colour = LerpRgb(Colour, Rgb(0.42f * M, 0.41f * M, 0.38f * M), S);
			}
		}
		return Colour;
	}
	if (IsBiome(Biome, "tundra"))
	{
		const float G = Smoothstep(0.45f, 0.75f, FractalNoise(U, V, 3, 3, 43));
		FLinearColor Colour = LerpRgb(Rgb(1.02f * B.R, 1.02f * B.G, 1.02f * B.B), Rgb(0.78f * B.R, 0.84f * B.G, 0.98f * B.B), G);
		// Only the peaks of the fine noise pass, which leaves scattered bright glints.
		if (ValueNoise(U, V, 128, 128, 47) > 0.93f)
		{
			Colour = LerpRgb(Colour, Rgb(1.0f, 1.0f, 1.0f), 0.6f);
		}
		return Colour;
	}
	const bool bVolcanic = IsBiome(Biome, "volcanic");
	if (IsBiome(Biome, "mountains") || IsBiome(Biome, "caverns") || bVolcanic)
	{
		const FCell C = CellNoise(U, V, 8, 53);
		// The first bracket is (0.85 + 0.3 Fn) * (0.93 + 0.14 Vn) multiplied out, from about 0.79
		// to 1.23. The second gives each stone a shade of its own.
		const float K = (0.042f * Fn * Vn + 0.279f * Fn + 0.119f * Vn + 0.7905f) * (0.45f * C.Value + 0.75f);
		// D2 and D1 are equal on the border between two stones, so a small difference marks a
		// crack. It is full at 0, half at 0.035 and gone from 0.07.
		const float M = 1.0f - Smoothstep(0.0f, 0.07f, C.D2 - C.D1);
		const FLinearColor Crack = bVolcanic ? Rgb(0.85f, 0.25f, 0.04f) : Scaled(0.4f, B);
		return LerpRgb(Scaled(K, B), Crack, M);
	}
	if (IsBiome(Biome, "ruins"))
	{
		const FBrick Brick = BrickCell(U, V, 8, 8, 59);
		// Roughly one brick in eight falls below this and is left out, showing the same green that
		// fills the joints.
		if (Brick.Value >= 0.12f)
		{
			const float L = (0.4f * Brick.Value + 0.8f) * (0.16f * Vn + 0.92f);
			const float S = Smoothstep(0.02f, 0.07f, Brick.Edge);
			return LerpRgb(Rgb(0.16f, 0.24f, 0.10f), Scaled(L, B), S);
		}
		return Rgb(0.064f * Vn + 0.128f, 0.096f * Vn + 0.192f, 0.04f * Vn + 0.08f);
	}
	const bool bSwamp = IsBiome(Biome, "swamp");
	// Again a product multiplied out, (0.72 + 0.56 Fn) * (0.85 + 0.3 Vn), running from 0.612 to
	// 1.472.
	const float M = 0.168f * Fn * Vn + 0.476f * Fn + 0.216f * Vn + 0.612f;
	FLinearColor Colour = Scaled(M, B);
	const float Q = ValueNoise(U, V, 128, 128, 61);
	if (Q > 0.78f)
	{
		Colour = Scaled(1.2f, Colour);
	}
	else if (Q < 0.18f)
	{
		Colour = Scaled(0.78f, Colour);
	}
	const float T = Smoothstep(0.62f, 0.75f, FractalNoise(U, V, 5, 3, 67));
	const FLinearColor Patch = bSwamp ? Rgb(0.042f * Vn + 0.119f, 0.033f * Vn + 0.0935f, 0.018f * Vn + 0.051f)
	                                  : Rgb(0.081f * Vn + 0.2295f, 0.057f * Vn + 0.1615f, 0.033f * Vn + 0.0935f);
	Colour = LerpRgb(Colour, Patch, T);
	if (bSwamp)
	{
		// Laid on last, so dark pools cover the bare patches where the two meet.
		const float P = Smoothstep(0.66f, 0.72f, FractalNoise(U, V, 4, 3, 71));
		Colour = LerpRgb(Colour, Rgb(0.05f, 0.08f, 0.07f), P);
	}
	return Colour;
}

// Expects V from 0 up to but not including 1, as BakeTexture gives it, because the plank rows
// below are not wrapped.
FLinearColor DungeonFloorTexel(int32 Style, float U, float V)
{
	const float D = ValueNoise(U, V, 64, 64, 83);
	if (Style == 1)
	{
		const FBrick Brick = BrickCell(U, V, 3, 4, 89);
		const float E = 0.4f * Brick.Value + 0.8f;
		const float F = Smoothstep(0.01f, 0.04f, Brick.Edge);
		const float Red = LerpF(0.06f, (0.1936f + 0.0528f * D) * E, F);
		const float GreenBlue = LerpF(0.06f, (0.1848f + 0.0504f * D) * E, F);
		return Rgb(Red, GreenBlue, GreenBlue);
	}
	const float Y = 12.0f * V;
	const int32 Row = FloorInt(Y);
	const float YF = Y - static_cast<float>(Row);
	// Each row of planks starts at its own offset, so the plank ends don't line up from row to
	// row.
	const float X = 3.0f * U + Hash(Row, 0, 97);
	const float XF = X - std::floor(X);
	// Dividing by 12 and 3 turns both distances into fractions of the texture, so the gaps along
	// and between planks are equally wide.
	const float J = FMath::Min(FMath::Min(YF, 1.0f - YF) / 12.0f, FMath::Min(XF, 1.0f - XF) / 3.0f);
	const float S = Smoothstep(0.0015f, 0.006f, J);
	// The grain noise is 16 and 32 times finer across the planks than along them, which draws it
	// out into streaks.
	const float K = (0.8f + 0.35f * Hash(Row, 1, 107)) * (1.0f + 0.2f * ValueNoise(U, V, 12, 192, 103) + 0.3f * ValueNoise(U, V, 3, 96, 101));
	const FLinearColor Board = Rgb(0.32f * K, 0.208f * K, 0.112f * K);
	return LerpRgb(Rgb(0.08f, 0.05f, 0.03f), Board, S);
}

// Takes over the pixels and returns null if their number isn't Size * Size. Size should be a power
// of two, since halving an odd level would drop its last row and column.
UTexture2D* MakeTexture(TArray<FColor>&& InPixels, int32 Size)
{
	TArray<FColor> Pixels = std::move(InPixels);
	if (Size < 1 || Pixels.Num() != Size * Size)
	{
		return nullptr;
	}
	UTexture2D* Texture = UTexture2D::CreateTransient(Size, Size, PF_B8G8R8A8);
	if (!Texture || !Texture->GetPlatformData() || Texture->GetPlatformData()->Mips.Num() == 0)
	{
		delete Texture;
		return nullptr;
	}
	Texture->SRGB = true;
	Texture->NeverStream = true;
	// Wrapping lets the ground repeat the picture; with clamping, the edge texels would smear over
	// everything past the first tile.
	Texture->AddressX = TA_Wrap;
	Texture->AddressY = TA_Wrap;
	Texture->LODGroup = TEXTUREGROUP_World;

	FTexturePlatformData* Data = Texture->GetPlatformData();
	TArray<uint8> Level;
	Level.SetNum(Size * Size * 4);
	for (int32 i = 0; i < Size * Size; ++i)
	{
		// Written channel by channel in the B, G, R, A order that PF_B8G8R8A8 asks for, whatever
		// the layout of FColor.
		Level[i * 4 + 0] = Pixels[i].B;
		Level[i * 4 + 1] = Pixels[i].G;
		Level[i * 4 + 2] = Pixels[i].R;
		Level[i * 4 + 3] = Pixels[i].A;
	}
	Data->Mips.SetNum(1);
	Data->Mips[0].SizeX = Size;
	Data->Mips[0].SizeY = Size;
	Data->Mips[0].Data = Level;
	int32 S = Size;
	while (S > 1)
	{
		const int32 Half = S / 2;
		TArray<uint8> Next;
		Next.SetNum(Half * Half * 4);
		for (int32 y = 0; y < Half; ++y)
		{
			for (int32 x = 0; x < Half; ++x)
			{
				for (int32 c = 0; c < 4; ++c)
				{
					const int32 A = Level[((2 * y) * S + 2 * x) * 4 + c];
					const int32 B = Level[((2 * y) * S + 2 * x + 1) * 4 + c];
					const int32 C = Level[((2 * y + 1) * S + 2 * x) * 4 + c];
					const int32 D = Level[((2 * y + 1) * S + 2 * x + 1) * 4 + c];
					// The mean of a 2 x 2 block, rounded down. The sum is at most 1020, which
					// gives 255, so it fits a byte again.
					Next[(y * Half + x) * 4 + c] = static_cast<uint8>((A + B + C + D) >> 2);
				}
			}
		}
		FTexture2DMipMap& Mip = Data->Mips.AddDefaulted_GetRef();
		Mip.SizeX = Half;
		Mip.SizeY = Half;
		// The copy has to come before Next is moved into Level, which serves as the source for the
		// following, smaller level.
		Mip.Data = Next;
		Level = std::move(Next);
		S = Half;
	}
	// Called after the last level is in place, since this is what hands the mips over for
	// rendering.
	Texture->UpdateResource();
	return Texture;
}
} // namespace RpgGroundNoise

UTexture2D* MakeBiomeGroundTexture(FName Biome, const UObject* WorldContext)
{
	FGroundTextureCache& Cache = CacheFor(WorldContext);
	// An entry can outlive its texture. Get returns null in that case, and the new bake below
	// replaces the entry.
	if (const TWeakObjectPtr<UTexture2D>* Slot = Cache.Biomes.Find(Biome))
	{
		if (UTexture2D* Live = Slot->Get())
		{
			return Live;
		}
	}
	const FLinearColor Base = FindBiome(Biome).GroundColor;
	const FString Name = Biome.ToString();
	// Capturing by reference works because BakeTexture calls the function before it returns and
	// doesn't keep it.
	UTexture2D* Texture = BakeTexture([&](float U, float V) { return RpgGroundNoise::GroundTexelColor(Name, Base, U, V); });
	Cache.Biomes.Add(Biome, TWeakObjectPtr<UTexture2D>(Texture));
	return Texture;
}

UTexture2D* MakeDungeonFloorTexture(int32 Style, const UObject* WorldContext)
{
	// Slot refers to the cache entry itself, so the assignment below is what stores the new
	// texture.
	TWeakObjectPtr<UTexture2D>& Slot = CacheFor(WorldContext).Floors[Style == 1 ? 1 : 0];
	if (UTexture2D* Live = Slot.Get())
	{
		return Live;
	}
	const int32 Which = Style == 1 ? 1 : 0;
	UTexture2D* Texture = BakeTexture([Which](float U, float V) { return RpgGroundNoise::DungeonFloorTexel(Which, U, V); });
	Slot = TWeakObjectPtr<UTexture2D>(Texture);
	return Texture;
}

// Returns null for a missing, unreadable or badly sized file. Nothing is cached, so each call
// reads the file and makes a new texture.
UTexture2D* LoadGroundPicture(const FString& Path)
{
	if (Path.IsEmpty() || !FPaths::FileExists(Path))
	{
		return nullptr;
	}
	UTexture2D* Picture = FImageUtils::ImportFileAsTexture2D(Path);
	if (!Picture || !Picture->GetPlatformData() || Picture->GetPlatformData()->Mips.Num() == 0)
	{
		delete Picture;
		UE_LOG(LogQuenmire, Warning, "Couldn't read the ground picture %s", *Path);
		return nullptr;
	}
	const int32 Width = Picture->GetSizeX();
	const int32 Height = Picture->GetSizeY();
	// A power of two shares no bits with the number below it: 512 & 511 is 0, while 500 & 499 is
	// 496 and is refused. MakeTexture needs this to halve evenly.
	if (Width != Height || Width < 1 || (Width & (Width - 1)) != 0)
	{
		delete Picture;
		UE_LOG(LogQuenmire, Warning, "The ground picture %s is %dx%d: it needs to be square and 256, 512 or 1024 across", *Path, Width, Height);
		return nullptr;
	}
	const TArray<uint8>& Bytes = Picture->GetPlatformData()->Mips[0].Data;
	TArray<FColor> Pixels;
	Pixels.SetNum(Width * Width);
	for (int32 i = 0; i < Width * Width; ++i)
	{
		Pixels[i] = FColor(Bytes[i * 4 + 2], Bytes[i * 4 + 1], Bytes[i * 4 + 0], Bytes[i * 4 + 3]);
	}
	// Bytes refers to memory inside Picture, so the pixels must be copied out before this.
	delete Picture;
	return RpgGroundNoise::MakeTexture(std::move(Pixels), Width);
}

UTexture2D* LoadStarterTexture(const FString& TextureName)
{
	const FString Package = FString(StarterTexturePackages) + TextureName;
	// Asking first lets a build without the starter content return null without attempting a load.
	if (!FPackageName::DoesPackageExist(Package))
	{
		return nullptr;
	}
	return LoadObject<UTexture2D>(nullptr, Package + "." + TextureName, FString(), LOAD_NoWarn | LOAD_Quiet);
}

UTexture2D* GetStarterGroundTexture(FName Biome)
{
	const FString* Name = StarterTable().Find(Biome);
	return Name ? LoadStarterTexture(*Name) : nullptr;
}

UMaterialInterface* GetGroundMaterial()
{
	// Only a successful load is remembered. While the material is missing, each call looks again
	// and logs the warning again.
	if (UMaterialInterface* Live = GroundMaterialCache().Get())
	{
		return Live;
	}
	const FString Package(GroundMaterialPackage);
	if (FPackageName::DoesPackageExist(Package))
	{
		if (UMaterialInterface* Loaded = LoadObject<UMaterialInterface>(nullptr, Package + "." + GroundMaterialName, FString(), LOAD_NoWarn | LOAD_Quiet))
		{
			GroundMaterialCache() = TWeakObjectPtr<UMaterialInterface>(Loaded);
			return Loaded;
		}
	}
	UE_LOG(LogQuenmire, Warning, "No ground material in this build (%s): the ground keeps its plain colours", *Package);
	return nullptr;
}

// Returns null if the material or the texture is missing, so callers need a plain colour to fall
// back on. Outer owns the instance and also selects the texture cache for the rock picture.
UMaterialInstanceDynamic* MakeGroundMaterial(UTexture2D* Texture, UObject* Outer, bool bRock, float TileMetres)
{
	UMaterialInterface* Material = GetGroundMaterial();
	if (!Material || !Texture)
	{
		return nullptr;
	}
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Material, Outer);
	if (!Instance)
	{
		return nullptr;
	}
	Instance->SetTextureParameterValue(FName("Ground"), Texture);
	Instance->SetScalarParameterValue(FName("TileMetres"), TileMetres);
	if (bRock)
	{
		UTexture2D* Rock = LoadStarterTexture("T_Rock_Slate_D");
		if (!Rock)
		{
			// Without the starter slate the baked mountains ground stands in, so the Rock
			// parameter doesn't depend on optional content.
			Rock = MakeBiomeGroundTexture(FName("mountains"), Outer);
		}
		Instance->SetTextureParameterValue(FName("Rock"), Rock);
	}
	else
	{
		// Without rock, both parameters are set to zero; with it, they keep the values the
		// material itself defines.
		Instance->SetScalarParameterValue(FName("FarMix"), 0.0f);
		Instance->SetScalarParameterValue(FName("Variety"), 0.0f);
	}
	return Instance;
}
