#pragma once

#include "CoreMinimal.h"
#include "RpgPackTypes.h"

// Small numeric helpers of the world layout. Each is written out so that the same arithmetic, in the same
// precision, runs on every copy.
namespace RpgLayoutMath
{
// Rounded to the nearest whole number, halves upward, in single precision; saturates into int32.
inline int32 RoundHalfUpToInt(float Value)
{
	return SaturatingToInt32(static_cast<double>(std::floor(Value + 0.5f)));
}

// An index below Count from a fraction, truncated, never Count itself.
inline int32 IndexFromFraction(float Fraction, int32 Count)
{
	if (Count <= 0)
	{
		return 0;
	}
	const int32 Index = SaturatingToInt32(static_cast<double>(Fraction * static_cast<float>(Count)));
	return Index < Count ? (Index < 0 ? 0 : Index) : Count - 1;
}

inline float Smoothstep01(float T)
{
	const float S = FMath::Clamp(T, 0.0f, 1.0f);
	return S * S * (3.0f - 2.0f * S);
}

inline bool TextEqualsIgnoreCase(const FString& A, const char* B)
{
	return A.Equals(FString(B), ESearchCase::IgnoreCase);
}

// The enemy definition of that id; the last one when the pack repeats an id, as every lookup answers.
inline const FRpgEnemyDef* FindEnemyDef(const FRpgPack& Pack, FName Id)
{
	if (Id.IsNone())
	{
		return nullptr;
	}
	for (int32 i = Pack.Enemies.Num() - 1; i >= 0; --i)
	{
		if (Pack.Enemies[i].Id == Id)
		{
			return &Pack.Enemies[i];
		}
	}
	return nullptr;
}
}
