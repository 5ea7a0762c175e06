/*
 * Checks the generated ground from its parts upward: the noise functions against known numbers and
 * a brute-force search, then whole textures, pictures read from disk, and material instances. The
 * helpers in the unnamed namespace read texels back and quantise expected colours, so that a baked
 * texture can be compared with GroundTexelColor at the same spot. A generated texture is shared
 * while it lives, which tests check by comparing pointers. Tests of warnings keep one FLogCapture
 * for their whole length, so counts taken from it depend on what has run before.
 */
#include "Engine/EngineAssets.h"
#include "Engine/Texture2D.h"
#include "Logging/LogMacros.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Misc/MD5.h"
#include "RpgGroundTexture.h"
#include "RpgWorldLayout.h"
#include "WorldBuilderTestWorld.h"

#include <gtest/gtest.h>

#include <memory>

using namespace RpgGroundNoise;

namespace
{
// Hashes the raw bytes of level 0, so a changed texel or a swapped channel order changes the
// digest, while the smaller levels have no part in it.
FString Mip0Digest(const UTexture2D* Texture)
{
	const TArray<uint8>& Data = Texture->GetPlatformData()->Mips[0].Data;
	return FMD5::HashBytes(Data.GetData(), static_cast<uint64>(Data.Num()));
}

FColor TexelAt(const UTexture2D* Texture, int32 I, int32 J)
{
	const TArray<uint8>& Data = Texture->GetPlatformData()->Mips[0].Data;
	const int32 Size = Texture->GetSizeX();
	const uint8* P = &Data[(J * Size + I) * 4];
	return FColor(P[2], P[1], P[0], P[3]);
}

// Turns a linear colour into sRGB bytes. Colours are clamped to 0..1 first and alpha is forced to
// 1, so comparisons made through this helper say nothing about alpha.
FColor Quantised(const FLinearColor& C)
{
	return FLinearColor(FMath::Clamp(C.R, 0.0f, 1.0f), FMath::Clamp(C.G, 0.0f, 1.0f), FMath::Clamp(C.B, 0.0f, 1.0f), 1.0f).ToFColor(true);
}

// Counts lines, not occurrences: a line that holds the text twice adds one.
int32 LinesContaining(const FLogCapture& Log, const FString& Text)
{
	int32 N = 0;
	for (const FLogLine& Line : Log.GetLines())
	{
		N += Line.Text.Contains(Text) ? 1 : 0;
	}
	return N;
}

// Texture coordinate of the middle of a texel, for textures 512 across: texel 0 gives 0.5 / 512,
// texel 511 gives 511.5 / 512.
float Centre(int32 Index)
{
	return (static_cast<float>(Index) + 0.5f) / 512.0f;
}

} // namespace

TEST(GroundNoiseTest, HashAndPosModGiveTheKnownValues)
{
	struct FCase
	{
		int32 X, Y, Seed;
		// Numerator of the expected hash over 65535: 29142 stands for about 0.4447.
		int32 Sixteen;
	};
	for (const FCase& C : {FCase{0, 0, 0, 0}, FCase{1, 0, 0, 29142}, FCase{0, 1, 0, 42021}, FCase{0, 0, 1, 13914}, FCase{3, 5, 11, 9762}})
	{
		EXPECT_FLOAT_EQ(Hash(C.X, C.Y, C.Seed), static_cast<float>(C.Sixteen) / 65535.0f) << C.X << "," << C.Y << "," << C.Seed;
	}
	// Unlike the % operator, which gives -1 for -9 % 4, the result stays in 0..3, so negative
	// lattice indices wrap to a valid cell.
	EXPECT_EQ(PosMod(-1, 4), 3);
	EXPECT_EQ(PosMod(4, 4), 0);
	EXPECT_EQ(PosMod(-9, 4), 3);
	// By the usual formula (0.1 - 0.2) / (0.12 - 0.2) = 1.25, which clamps to 1; at x = 0.3 the
	// quotient is -1.25 and clamps to 0.
	EXPECT_FLOAT_EQ(Smoothstep(0.2f, 0.12f, 0.1f), 1.0f) << "edges given high first rise as x falls";
	EXPECT_FLOAT_EQ(Smoothstep(0.2f, 0.12f, 0.3f), 0.0f);
	EXPECT_FLOAT_EQ(Smoothstep(0.0f, 1.0f, 0.5f), 0.5f);
}

TEST(GroundNoiseTest, NoiseRepeatsOverTheTileAndMeetsItsCorners)
{
	for (const float U : {0.013f, 0.37f, 0.91f})
	{
		for (const float V : {0.07f, 0.55f})
		{
			// Adding 1 to u moves a whole period of 64 cells. The comparison allows a small error
			// because u + 1 keeps fewer fractional bits than u.
			EXPECT_NEAR(ValueNoise(U + 1.0f, V, 64, 32, 23), ValueNoise(U, V, 64, 32, 23), 1e-4f);
			EXPECT_NEAR(ValueNoise(U, V + 1.0f, 64, 32, 23), ValueNoise(U, V, 64, 32, 23), 1e-4f);
			// With a count of 1 the fractal sum must reduce to plain value noise of period 4 both
			// ways and the same seed; with 4 it must still stay within 0..1.
			EXPECT_FLOAT_EQ(FractalNoise(U, V, 4, 1, 11), ValueNoise(U, V, 4, 4, 11));
			const float F = FractalNoise(U, V, 4, 4, 11);
			EXPECT_GE(F, 0.0f);
			EXPECT_LE(F, 1.0f);
		}
	}
	// On lattice points the noise is the corner's hash, wrapped by the period.
	EXPECT_FLOAT_EQ(ValueNoise(0.25f, 0.5f, 8, 4, 5), Hash(2, 2, 5));
	// u = 1 scales to column 8, which wraps to column 0. In the check before it, 0.25 * 8 = 2 and
	// 0.5 * 4 = 2 give corner (2, 2).
	EXPECT_FLOAT_EQ(ValueNoise(1.0f, 0.0f, 8, 4, 5), Hash(0, 0, 5));
}

TEST(GroundNoiseTest, CellNoiseFindsTheNearestFeaturePoint)
{
	const int32 Cells = 8;
	const int32 Seed = 53;
	for (int32 k = 0; k < 200; ++k)
	{
		// 37 and 91 share no factor with 200, so each coordinate takes all 200 steps once, in a
		// scattered order. The small offsets keep samples off the cell borders, which lie at
		// multiples of 25/200.
		const float U = static_cast<float>((k * 37) % 200) / 200.0f + 0.0013f;
		const float V = static_cast<float>((k * 91) % 200) / 200.0f + 0.0007f;
		const FCell Cell = CellNoise(U, V, Cells, Seed);
		EXPECT_LE(Cell.D1, Cell.D2);
		// Every feature point of the tile, tried in all nine neighbouring copies of the tile.
		float Best = 1e9f;
		float BestValue = -1.0f;
		for (int32 j = 0; j < Cells; ++j)
		{
			for (int32 i = 0; i < Cells; ++i)
			{
				for (int32 ox = -1; ox <= 1; ++ox)
				{
					for (int32 oy = -1; oy <= 1; ++oy)
					{
						// A feature point sits between 0.15 and 0.85 of its cell. The hash takes
						// the unshifted i and j, so each copy of the tile has the same points;
						// only the position moves by whole tiles. Distances are in cells, hence U
						// * Cells.
						const float PX = static_cast<float>(i + ox * Cells) + 0.15f + 0.7f * Hash(i, j, Seed);
						const float PY = static_cast<float>(j + oy * Cells) + 0.15f + 0.7f * Hash(i, j, Seed + 7);
						const float D = FMath::Sqrt((PX - U * Cells) * (PX - U * Cells) + (PY - V * Cells) * (PY - V * Cells));
						if (D < Best)
						{
							Best = D;
							BestValue = Hash(i, j, Seed + 13);
						}
					}
				}
			}
		}
		EXPECT_NEAR(Cell.D1, Best, 1e-4f) << U << "," << V;
		// The value has its own seed offset, so it shows that the right feature point was picked
		// and not merely one at a similar distance.
		EXPECT_FLOAT_EQ(Cell.Value, BestValue) << U << "," << V;
	}
}

TEST(GroundNoiseTest, BricksOfOddRowsAreOffsetByHalfABrick)
{
	// Row 0 starts a brick at u = 0, row 1 half a brick later: the same u lies in different bricks.
	const FBrick Even = BrickCell(0.01f, 0.1f, 4, 4, 9);
	// v = 0.3 gives 0.3 * 4 = 1.2, so row 1; v = 0.1 above gives row 0.
	const FBrick Odd = BrickCell(0.01f, 0.3f, 4, 4, 9);
	EXPECT_FLOAT_EQ(Even.Value, Hash(0, 0, 9));
	EXPECT_FLOAT_EQ(Odd.Value, Hash(0, 1, 9));
	EXPECT_NEAR(Even.Edge, 0.04f, 1e-5f) << "near the left joint, measured in row heights";
	// v = -0.1 scales to -0.4, row -1, which wraps to row 3. There u = 0.2 scales to 0.8 and the
	// half-brick shift makes it 1.3, so column 1; without the shift it would be column 0.
	EXPECT_FLOAT_EQ(BrickCell(0.2f, -0.1f, 4, 4, 9).Value, Hash(1, 3, 9)) << "negative rows are odd too";
}

TEST(GroundTextureTest, MipChainAveragesTwoByTwo)
{
	TArray<FColor> Pixels;
	for (int32 i = 0; i < 16; ++i)
	{
		// Each channel climbs at its own rate or stays fixed, so mixed-up channels can't pass the
		// averages below.
		Pixels.Add(FColor(static_cast<uint8>(i * 10), static_cast<uint8>(i), 255, static_cast<uint8>(i * 3)));
	}
	std::unique_ptr<UTexture2D> Texture(MakeTexture(std::move(Pixels), 4));
	ASSERT_NE(Texture, nullptr);
	EXPECT_TRUE(Texture->SRGB);
	EXPECT_TRUE(Texture->NeverStream);
	EXPECT_EQ(Texture->AddressX, TA_Wrap);
	EXPECT_EQ(Texture->AddressY, TA_Wrap);
	EXPECT_EQ(Texture->GetPixelFormat(), PF_B8G8R8A8);
	ASSERT_EQ(Texture->GetNumMips(), 3);
	const FTexture2DMipMap& Half = Texture->GetPlatformData()->Mips[1];
	EXPECT_EQ(Half.SizeX, 2);
	// Texel (1, 0) of level 1 averages texels 2, 3, 6 and 7 of level 0, byte by byte (B, G, R, A).
	EXPECT_EQ(Half.Data[4 + 0], (255 * 4) >> 2);
	// The sum is 18 and 18 >> 2 is 4: averages round down, not to nearest. Alpha likewise goes
	// from 54 to 13.
	EXPECT_EQ(Half.Data[4 + 1], (2 + 3 + 6 + 7) >> 2);
	EXPECT_EQ(Half.Data[4 + 2], (20 + 30 + 60 + 70) >> 2);
	EXPECT_EQ(Half.Data[4 + 3], (6 + 9 + 18 + 21) >> 2);
	const FTexture2DMipMap& One = Texture->GetPlatformData()->Mips[2];
	EXPECT_EQ(One.SizeX, 1);
	EXPECT_EQ(One.Data.Num(), 4);
	EXPECT_GT(Texture->ResourceVersion, 0);

	TArray<FColor> Wrong;
	// A size of 4 needs 16 pixels.
	Wrong.SetNum(5);
	EXPECT_EQ(MakeTexture(std::move(Wrong), 4), nullptr) << "pixels that don't fill the square make nothing";
}

// Pinned fingerprints of level 0 of each generated texture: they change only when the patterns do.
TEST(GroundTextureTest, GeneratedTexturesAreTheSameEveryTime)
{
	struct FCase
	{
		const char* Biome;
		const char* Digest;
	};
	const FCase Cases[] = {
		{"forest", "6ac05aabb0a62f16b8d919ef773a8790"},
		{"swamp", "811d3bdfa112d221742b941a37924049"},
		{"desert", "797db30e91bdd3b807146ab530e2209f"},
		{"tundra", "59acec51d629f83d8a69421ff492eb87"},
		{"mountains", "e6e5f6f826171ce2235650934d0ff8ac"},
		{"plains", "c9c626746bfc0c14b8c8d2270e769206"},
		{"coast", "944062c9648ec9c2122b2c06615bbb6a"},
		{"volcanic", "52916d191528f2f23e672727fbc0bf58"},
		{"ruins", "14a7d8bd4636590690a39567a5621235"},
		{"caverns", "983a6cb067af99740d1fdac171af5d66"},
		{"no_such_biome", "47995698f688143c785cfd2c9db367aa"},
	};
	for (const FCase& C : Cases)
	{
		UTexture2D* Texture = MakeBiomeGroundTexture(FName(C.Biome));
		ASSERT_NE(Texture, nullptr) << C.Biome;
		EXPECT_EQ(Texture->GetSizeX(), 512);
		// 512 is 2 to the 9th, and halving it down to 1 gives ten levels.
		EXPECT_EQ(Texture->GetNumMips(), 10);
		EXPECT_STREQ(*Mip0Digest(Texture), C.Digest) << C.Biome;
		// This has to run before the delete, since sharing holds for a living texture.
		EXPECT_EQ(MakeBiomeGroundTexture(FName(C.Biome)), Texture) << "made once while it lives";
		delete Texture;
	}
	const char* const FloorDigests[2] = {"46f3c8ba0aed975a4f4c7864401ed0c8", "571415efbb21109c5430c4d4fd5eb6d9"};
	for (int32 Style = 0; Style < 2; ++Style)
	{
		UTexture2D* Texture = MakeDungeonFloorTexture(Style);
		ASSERT_NE(Texture, nullptr);
		EXPECT_STREQ(*Mip0Digest(Texture), FloorDigests[Style]) << "floor style " << Style;
		delete Texture;
	}
}

TEST(GroundTextureTest, BiomeNamesIgnoreCaseAndUnknownOnesGetGrassOnTheFallbackColour)
{
	UTexture2D* Lower = MakeBiomeGroundTexture(FName("ruins"));
	// FName compares without case, so both spellings ask for the same texture.
	EXPECT_EQ(MakeBiomeGroundTexture(FName("RUINS")), Lower);
	const FLinearColor Base(0.3f, 0.6f, 0.2f, 1.0f);
	EXPECT_EQ(Quantised(GroundTexelColor("RUINS", Base, 0.3f, 0.7f)), Quantised(GroundTexelColor("ruins", Base, 0.3f, 0.7f)));
	delete Lower;

	UTexture2D* Unknown = MakeBiomeGroundTexture(FName("glass_wastes"));
	ASSERT_NE(Unknown, nullptr);
	const FLinearColor Fallback(0.4f, 0.5f, 0.25f, 1.0f);
	// Columns 0 and 511 are the outer texels, where a wrong half-texel offset or a slipped row
	// would show.
	for (const int32 I : {0, 77, 300, 511})
	{
		for (const int32 J : {0, 140, 511})
		{
			// Ties the baked picture to the colour function: an unknown biome must equal the
			// forest pattern computed on the fallback colour.
			EXPECT_EQ(TexelAt(Unknown, I, J), Quantised(GroundTexelColor("forest", Fallback, Centre(I), Centre(J)))) << I << "," << J;
		}
	}
	delete Unknown;
	// Grassland biomes share one pattern; only their base colours tell them apart.
	EXPECT_EQ(Quantised(GroundTexelColor("plains", Base, 0.1f, 0.2f)), Quantised(GroundTexelColor("forest", Base, 0.1f, 0.2f)));
}

TEST(GroundTextureTest, GroundPicturesMustBeSquarePowersOfTwo)
{
	FTempFolder Folder("pictures");
	FLogCapture Log;

	EXPECT_EQ(LoadGroundPicture(Folder.File("missing.png")), nullptr);
	// Has to come before the other loads, whose warnings contain the same words and land in the
	// same log.
	EXPECT_EQ(LinesContaining(Log, "ground picture"), 0) << "a missing picture is silent";

	const FString Garbage = Folder.File("garbage.png");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString("not a picture at all"), Garbage));
	EXPECT_EQ(LoadGroundPicture(Garbage), nullptr);
	EXPECT_TRUE(Log.Contains(FString::Printf("Couldn't read the ground picture %s", *Garbage), ELogVerbosity::Warning));

	const FString Wide = Folder.File("wide.png");
	// Both sides are powers of two, so it is the unequal sides that get this one refused; the 300
	// x 300 picture below is square and fails on its size.
	ASSERT_TRUE(WriteSolidBmp(Wide, 512, 256, 10, 20, 30));
	EXPECT_EQ(LoadGroundPicture(Wide), nullptr);
	EXPECT_TRUE(Log.Contains(FString::Printf("The ground picture %s is 512x256: it needs to be square and 256, 512 or 1024 across", *Wide), ELogVerbosity::Warning));

	const FString Odd = Folder.File("odd.png");
	ASSERT_TRUE(WriteSolidBmp(Odd, 300, 300, 10, 20, 30));
	EXPECT_EQ(LoadGroundPicture(Odd), nullptr);
	EXPECT_TRUE(Log.Contains(FString::Printf("The ground picture %s is 300x300: it needs to be square and 256, 512 or 1024 across", *Odd), ELogVerbosity::Warning));

	// A small file claiming a huge picture is refused before anything is decoded.
	const FString Huge = Folder.File("huge.png");
	ASSERT_TRUE(WriteSolidBmp(Huge, 1, 1, 10, 20, 30));
	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Huge));
	// A BMP header keeps its width at byte 18 and its height at byte 22, low byte first. Bytes 00
	// 20 make 0x2000 = 8192, and the upper bytes are already zero from the 1 x 1 picture. As 8192
	// is a power of two, the shape rule alone would not refuse it.
	for (const int32 Offset : {18, 22})
	{
		Bytes[Offset] = 0x00;
		Bytes[Offset + 1] = 0x20;  // 8192
	}
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Huge));
	EXPECT_EQ(LoadGroundPicture(Huge), nullptr);
	EXPECT_TRUE(Log.Contains(FString::Printf("Couldn't read the ground picture %s", *Huge), ELogVerbosity::Warning));

	const FString Big = Folder.File("big.png");
	ASSERT_TRUE(WriteSolidBmp(Big, 2048, 2048, 200, 100, 50));
	std::unique_ptr<UTexture2D> Texture(LoadGroundPicture(Big));
	ASSERT_NE(Texture, nullptr) << "any square power of two passes";
	EXPECT_EQ(Texture->GetSizeX(), 2048);
	EXPECT_EQ(Texture->GetNumMips(), 12);
	EXPECT_EQ(TexelAt(Texture.get(), 5, 9), FColor(200, 100, 50, 255));
	const FTexture2DMipMap& Last = Texture->GetPlatformData()->Mips.Last();
	// Byte 2 is red in B, G, R, A order. Four equal bytes average to themselves, (4 * 200) >> 2 =
	// 200, at each level.
	EXPECT_EQ(Last.Data[2], 200) << "a flat picture keeps its colour down to 1 x 1";
}

TEST(GroundMaterialTest, WithoutTheAssetEveryRequestWarnsAndGivesNone)
{
	FNoGroundMaterial NoMaterial;
	FLogCapture Log;
	std::unique_ptr<UTexture2D> Texture(UTexture2D::CreateTransient(4, 4));
	EXPECT_EQ(GetGroundMaterial(), nullptr);
	EXPECT_EQ(MakeGroundMaterial(Texture.get(), nullptr, false, 4.0f), nullptr);
	// One line for each of the two calls above: the warning is repeated, not given once per run.
	EXPECT_EQ(Log.Count("No ground material in this build (/Game/Quenmire/Generated/M_RpgGround_v1): the ground keeps its plain colours"), 2);
	EXPECT_EQ(GetStarterGroundTexture(FName("forest")), nullptr) << "no starter content here";
	EXPECT_EQ(GetStarterGroundTexture(FName("desert")), nullptr);
}

TEST(GroundMaterialTest, RockOnSetsTheRockTextureAndRockOffZeroesTheMix)
{
	FGroundMaterialAsset Asset;
	ASSERT_EQ(GetGroundMaterial(), Asset.Material);
	UTexture2D* Ground = UTexture2D::CreateTransient(4, 4);
	std::unique_ptr<UObject> Owner(NewObject<UObject>());
	Ground->SetOuter(Owner.get());
	// The material exists here, so the null result comes from the missing texture.
	EXPECT_EQ(MakeGroundMaterial(nullptr, Owner.get(), true, 7.0f), nullptr) << "no texture, no instance";

	UMaterialInstanceDynamic* Plain = MakeGroundMaterial(Ground, Owner.get(), false, 4.0f);
	ASSERT_NE(Plain, nullptr);
	UTexture* Found = nullptr;
	ASSERT_TRUE(Plain->GetTextureParameterValue(FName("Ground"), Found));
	EXPECT_EQ(Found, Ground);
	float Value = -1.0f;
	ASSERT_TRUE(Plain->GetScalarParameterValue(FName("TileMetres"), Value));
	EXPECT_FLOAT_EQ(Value, 4.0f);
	ASSERT_TRUE(Plain->GetScalarParameterValue(FName("FarMix"), Value));
	// Zero here against 0.5 and 0.75 on the rocky instance shows that rock off writes the mix
	// values itself rather than leaving the defaults.
	EXPECT_FLOAT_EQ(Value, 0.0f);
	ASSERT_TRUE(Plain->GetScalarParameterValue(FName("Variety"), Value));
	EXPECT_FLOAT_EQ(Value, 0.0f);
	EXPECT_FALSE(Plain->GetTextureParameterValue(FName("Rock"), Found));

	UMaterialInstanceDynamic* Rocky = MakeGroundMaterial(Ground, Owner.get(), true, 7.0f);
	ASSERT_NE(Rocky, nullptr);
	ASSERT_TRUE(Rocky->GetTextureParameterValue(FName("Rock"), Found));
	ASSERT_NE(Found, nullptr);
	// Works as a pointer comparison because the generated mountains texture is shared while it
	// lives.
	EXPECT_EQ(Found, MakeBiomeGroundTexture(FName("mountains"))) << "the generated rock stands in for the starter one";
	ASSERT_TRUE(Rocky->GetScalarParameterValue(FName("FarMix"), Value));
	EXPECT_FLOAT_EQ(Value, 0.5f) << "the material's own default";
	ASSERT_TRUE(Rocky->GetScalarParameterValue(FName("Variety"), Value));
	EXPECT_FLOAT_EQ(Value, 0.75f);
}
