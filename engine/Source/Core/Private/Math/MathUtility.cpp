/*
 * Builds random numbers and ranges on the C library generator, whose single state RandInit seeds.
 */
#include "Math/MathUtility.h"

#include <cstdlib>

int32 FMath::Rand()
{
	return std::rand();
}

void FMath::RandInit(int32 Seed)
{
	std::srand(static_cast<unsigned>(Seed));
}

float FMath::FRand()
{
	return static_cast<float>(std::rand()) / (static_cast<float>(RAND_MAX) + 1.0f);
}

int32 FMath::RandRange(int32 Min, int32 Max)
{
	if (Max <= Min)
	{
		return Min;
	}
	// 64 bits are needed because the full int32 span overflows 32.
	const int64 Range = static_cast<int64>(Max) - Min + 1;
	// The modulo folds a rounded-up FRand of 1 back to Min.
	return static_cast<int32>(Min + static_cast<int64>(FRand() * static_cast<double>(Range)) % Range);
}

double FMath::FRandRange(double Min, double Max)
{
	return Min + (Max - Min) * FRand();
}
