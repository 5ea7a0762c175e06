/*
 * Pins the random stream, the Perlin noise and the MD5 digest to known results, down to the last
 * bit for states and golden noise values. Layouts are computed from the stream and the noise, so a
 * tiny change in either would alter worlds made from the same seed. The stream tests tie
 * RandHelper, RandRange and FRandRange to GetFraction, which advances the state by one step for
 * each draw.
 */
#include "Math/RandomStream.h"
#include "Misc/MD5.h"
#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct FStreamCase
{
	int32 Seed;
	uint32 States[4];
	float Fractions[4];
};

TEST(RandomStream, FirstDrawsOfKnownSeeds)
{
	// From seed 0 the first state is the increment alone, 907633515 = 0x3619636b; from seed 1 the
	// multiplier 196314165 is added, giving 0x41cce7a0. The fraction is the top 23 bits of the
	// state divided by 2^23.
	const FStreamCase Cases[] = {
		{0, {0x3619636bu, 0x9d6f2492u, 0xf50d3da5u, 0xf6ff3a94u}, {0.211324811f, 0.614977121f, 0.957233191f, 0.964831948f}},
		{1, {0x41cce7a0u, 0x51d3d78bu, 0x1149af32u, 0x6ea670c5u}, {0.257032752f, 0.31963861f, 0.0675305128f, 0.432227135f}},
		{-1, {0x2a65df36u, 0xe90a7199u, 0xd8d0cc18u, 0x7f580463u}, {0.16561687f, 0.910315514f, 0.846935987f, 0.497436762f}},
	};
	for (const FStreamCase& Case : Cases)
	{
		FRandomStream Stream(Case.Seed);
		for (int32 i = 0; i < 4; ++i)
		{
			const float Fraction = Stream.GetFraction();
			EXPECT_EQ(Stream.GetCurrentState(), Case.States[i]) << "seed " << Case.Seed << " draw " << i;
			EXPECT_EQ(Fraction, Case.Fractions[i]) << "seed " << Case.Seed << " draw " << i;
		}
		Stream.Reset();
		EXPECT_EQ(Stream.GetFraction(), Case.Fractions[0]);
	}
}

// A stream whose next draw has every fraction bit set: the largest fraction, 1 - 2^-23.
FRandomStream StreamBeforeLargestFraction()
{
	// The previous state solves a * s + c = 0xFFFFFFFF modulo 2^32; Newton's iteration inverts the odd a.
	uint32 X = 196314165u;
	// An odd number is its own inverse modulo 8, so the start value has 3 correct bits and each
	// step doubles them: 6, 12, 24, 48. Unsigned arithmetic wraps modulo 2^32, as the method
	// needs.
	for (int32 i = 0; i < 5; ++i)
	{
		X *= 2u - 196314165u * X;
	}
	const uint32 Previous = (0xFFFFFFFFu - 907633515u) * X;
	return FRandomStream(static_cast<int32>(Previous));
}

TEST(RandomStream, IndexDrawsStayBelowTheirBound)
{
	// 16777217 has no exact float, and 2147483647 becomes 2^31 in float. Times the largest
	// fraction that is 2147483392, still below the bound.
	const int32 Bounds[] = {1, 2, 3, 4, 7, 1000, 16777216, 16777217, 2147483647};
	for (const int32 N : Bounds)
	{
		FRandomStream Stream = StreamBeforeLargestFraction();
		// Reading a fraction uses up a draw, so a copy is probed and Stream still has the largest
		// fraction ahead of it.
		FRandomStream Probe = Stream;
		EXPECT_EQ(Probe.GetFraction(), 1.0f - 1.0f / 8388608.0f);
		EXPECT_LT(Stream.RandHelper(N), N) << N;
	}
	FRandomStream Stream(5);
	EXPECT_EQ(Stream.RandHelper(0), 0);
	EXPECT_EQ(Stream.RandHelper(-3), 0);
	// The span of 2^32 values does not fit an int32. 2^32 * (1 - 2^-23) = 2^32 - 512, and adding
	// INT32_MIN gives INT32_MAX - 511.
	FRandomStream Wide = StreamBeforeLargestFraction();
	// 2^32 in single precision times the largest fraction: 511 short of the top.
	EXPECT_EQ(Wide.RandRange(INT32_MIN, INT32_MAX), INT32_MAX - 511);
}

TEST(RandomStream, IndexAndRangeDrawsFollowTheFraction)
{
	FRandomStream A(12345);
	FRandomStream B(12345);
	for (int32 i = 0; i < 100; ++i)
	{
		const float Fraction = A.GetFraction();
		EXPECT_EQ(B.RandHelper(6), static_cast<int32>(Fraction * 6.0f));
	}
	FRandomStream C(77);
	FRandomStream D(77);
	const float Fraction = C.GetFraction();
	// The interpolation is done in double; only the fraction comes from single precision.
	EXPECT_EQ(D.FRandRange(650.0, 950.0), 650.0 + 300.0 * static_cast<double>(Fraction));
	FRandomStream E(77);
	EXPECT_EQ(E.RandRange(3, 3), 3);
	EXPECT_NE(E.GetCurrentState(), FRandomStream(77).GetCurrentState()) << "a degenerate range still takes its draw";
}

TEST(PerlinNoise, GoldenValues)
{
	struct FCase
	{
		double X, Y;
		uint32 Bits;
	};
	const FCase Cases[] = {
		{0.5, 0.5, 0xbe000000u},
		{0.25, 0.75, 0x3be98800u},
		{1.3, -2.7, 0xbee0b490u},
		{-0.4, 0.9, 0xbe9ad9c8u},
		{123.456, -654.321, 0x3e51074cu},
		{419.72100734710693, -323.921799659729, 0x3ce35d6au},
		{1000.125, 1000.875, 0x3df7d8e0u},
	};
	for (const FCase& Case : Cases)
	{
		const float Value = FMath::PerlinNoise2D(FVector2D(Case.X, Case.Y));
		uint32 Bits;
		// Comparing the bits also catches a wrong sign of zero or a difference in the last place.
		std::memcpy(&Bits, &Value, sizeof(Bits));
		EXPECT_EQ(Bits, Case.Bits) << "at (" << Case.X << ", " << Case.Y << ") value " << Value;
	}
}

TEST(PerlinNoise, ZeroOnTheLatticeSignedAndPeriodic)
{
	float Lowest = 0.0f;
	float Highest = 0.0f;
	for (int32 i = -300; i <= 300; i += 7)
	{
		for (int32 j = -300; j <= 300; j += 11)
		{
			EXPECT_EQ(FMath::PerlinNoise2D(FVector2D(i, j)), 0.0f);
			const FVector2D P(i * 0.37 + 0.11, j * 0.53 + 0.29);
			const float Value = FMath::PerlinNoise2D(P);
			Lowest = FMath::Min(Lowest, Value);
			Highest = FMath::Max(Highest, Value);
			EXPECT_LE(std::fabs(Value), 1.0f);
		}
	}
	// Without these two bounds, a function that returned 0 everywhere would pass the loop.
	EXPECT_LT(Lowest, -0.3f);
	EXPECT_GT(Highest, 0.3f);
	const FVector2D P(3.25, 7.625);
	// The noise repeats every 256 units on both axes. These coordinates are exact in binary and
	// stay so after the shift, so the values can be compared exactly.
	EXPECT_EQ(FMath::PerlinNoise2D(P), FMath::PerlinNoise2D(FVector2D(P.X + 256.0, P.Y - 512.0)));
	EXPECT_EQ(FMath::PerlinNoise2D(FVector2D(NAN, 1.0)), 0.0f);
	// 1e300 lies outside the range of float and gives 0, as NaN does; 3e38 still fits in a float
	// and must give a finite value.
	EXPECT_EQ(FMath::PerlinNoise2D(FVector2D(1e300, 1.0)), 0.0f);
	EXPECT_TRUE(std::isfinite(FMath::PerlinNoise2D(FVector2D(3e38, -3e38))));
}

TEST(MD5, KnownDigests)
{
	EXPECT_EQ(FMD5::HashAnsiString(""), FString("d41d8cd98f00b204e9800998ecf8427e"));
	EXPECT_EQ(FMD5::HashAnsiString("abc"), FString("900150983cd24fb0d6963f7d28e17f72"));
	EXPECT_EQ(FMD5::HashAnsiString("The quick brown fox jumps over the lazy dog"), FString("9e107d9d372bb6826bd81d3542a419d6"));

	// Feeding 20 and then 23 bytes must give the digest of the whole sentence, so Update has to
	// keep a partly filled block between calls.
	FMD5 Md5;
	const char* Part1 = "The quick brown fox ";
	const char* Part2 = "jumps over the lazy dog";
	Md5.Update(reinterpret_cast<const uint8*>(Part1), std::strlen(Part1));
	Md5.Update(reinterpret_cast<const uint8*>(Part2), std::strlen(Part2));
	uint8 Digest[16];
	Md5.Final(Digest);
	EXPECT_EQ(FMD5::DigestToHex(Digest), FString("9e107d9d372bb6826bd81d3542a419d6"));
	// The object starts over after Final.
	Md5.Update(reinterpret_cast<const uint8*>("abc"), 3);
	Md5.Final(Digest);
	EXPECT_EQ(FMD5::DigestToHex(Digest), FString("900150983cd24fb0d6963f7d28e17f72"));
}
}
