/*
 * Builds each random value from exactly one GetFraction draw, which advances State through
 * MutateSeed.
 */
#include "Math/RandomStream.h"

#include <cstring>

float FRandomStream::GetFraction()
{
	MutateSeed();
	// The top 23 bits of State fill the mantissa of a float in [1, 2); subtracting 1 leaves [0,
	// 1).
	const uint32 Bits = 0x3F800000u | (State >> 9);
	float One;
	std::memcpy(&One, &Bits, sizeof(One));
	return One - 1.0f;
}

int32 FRandomStream::RandHelper(int32 N)
{
	// Drawn before N is tested, so an empty range still advances the stream.
	const float Fraction = GetFraction();
	if (N <= 0)
	{
		return 0;
	}
	const float Scaled = Fraction * static_cast<float>(N);
	// Above 2^24, N itself rounds when widened to float and the product can reach N.
	const int32 Index = static_cast<int32>(Scaled);
	return Index < N ? Index : N - 1;
}

int32 FRandomStream::RandRange(int32 Min, int32 Max)
{
	if (Max <= Min)
	{
		GetFraction();
		return Min;
	}
	// The full int32 span holds 2^32 values, hence 64 bits.
	const int64 Range = static_cast<int64>(Max) - Min + 1;
	const float Fraction = GetFraction();
	const int64 Offset = static_cast<int64>(Fraction * static_cast<float>(Range));
	const int64 Result = Min + (Offset < Range ? Offset : Range - 1);
	return static_cast<int32>(Result);
}

double FRandomStream::FRandRange(double Min, double Max)
{
	return Min + (Max - Min) * static_cast<double>(GetFraction());
}
