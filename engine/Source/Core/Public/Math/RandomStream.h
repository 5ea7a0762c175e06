#pragma once

#include "CoreTypes.h"

// A seeded stream of pseudo-random numbers. Its algorithm is part of the world format: every copy of the
// game must draw the same numbers from the same seed, so nothing here may change.
struct FRandomStream
{
	FRandomStream() = default;
	explicit FRandomStream(int32 InSeed) { Initialize(InSeed); }

	void Initialize(int32 InSeed)
	{
		InitialSeed = InSeed;
		State = static_cast<uint32>(InSeed);
	}
	void Reset() { State = static_cast<uint32>(InitialSeed); }
	int32 GetInitialSeed() const { return InitialSeed; }
	int32 GetCurrentSeed() const { return static_cast<int32>(State); }
	uint32 GetCurrentState() const { return State; }

	// Advances the state and returns it.
	uint32 GetUnsignedInt()
	{
		MutateSeed();
		return State;
	}

	// A fraction in [0, 1) made from the top 23 bits of the advanced state.
	float GetFraction();
	float FRand() { return GetFraction(); }

	// An index below N: the fraction times N in single precision, truncated. 0 when N is not positive.
	int32 RandHelper(int32 N);

	// Min plus the fraction times (Max - Min + 1) in single precision, truncated; Min when Max is not above
	// Min. Always one draw.
	int32 RandRange(int32 Min, int32 Max);

	// Min + (Max - Min) * fraction, in double precision.
	double FRandRange(double Min, double Max);

	bool operator==(const FRandomStream& Other) const { return State == Other.State && InitialSeed == Other.InitialSeed; }

private:
	void MutateSeed() { State = State * 196314165u + 907633515u; }

	int32 InitialSeed = 0;
	uint32 State = 0;
};
