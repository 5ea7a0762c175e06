#pragma once

#include "Math/MathUtility.h"

#include <cmath>

// Gradient noise on the unit lattice, in a header so that code sampling it many times a call (the terrain)
// has it inlined; FMath::PerlinNoise2D is this same function. The permutation below is fixed for good: the
// terrain of every copy of the game is made from it, so changing a single entry moves every hill in every
// world.
namespace PerlinNoise
{
namespace Detail
{
inline constexpr uint8 Permutation[256] = {
	 76, 218,  72,  23,  45,   9, 145,  62, 194, 193,  85, 225,  22, 196, 149,  37,
	 38,  17, 216, 214, 164,  74, 162,  96, 155, 200, 120, 207,  70,  66, 103, 187,
	148,   1, 172,  84, 204, 212,  86, 159, 140, 229, 139,  31,  40,   5, 173, 132,
	186,  27,  15,  14, 176, 201, 144,  83,  63, 111, 210, 152, 106, 116, 190, 224,
	 56, 203, 133, 131,  75, 119,  82, 206, 240, 197, 231, 142, 250,  57,  71, 183,
	252, 102, 220, 235,  91, 165,  54,  92,   4,  29,  55,  11,  26,  60, 185, 126,
	 98, 135,  81, 161,  68, 105, 158, 125,   8, 180, 138, 213, 233,  35, 178, 154,
	  0,  97, 130, 209, 247,  78, 189,  51, 198,  79, 166, 219,  80, 238,  34,  95,
	179,  59, 188, 128, 246, 121, 236,  61, 195,   3,  43, 146,  16,  19,  10, 249,
	150, 157,  88, 253,  36,  58, 227,  44, 114, 151,  90, 245, 217, 137, 129, 243,
	199,  21, 113,   2, 163,   6, 124, 205,  46, 228,  67, 147, 153, 110, 169, 100,
	237,  99,  42, 255, 177, 123,  13, 184,  53, 222,  18,  24, 122, 211, 208, 104,
	107,  32, 254, 241, 109, 108, 118,  39, 171, 115, 141, 251, 221,  94,  28,  41,
	242,  12,  33,  89,  93,  49,  65, 117,  87, 101, 191, 167, 127, 223, 175, 244,
	156, 168,  69,  64, 143,  52, 226, 160,  25,  77, 234, 232,  30,  48,  20, 174,
	182, 230, 170, 192, 181, 248, 112, 134, 215,  47,   7, 202,  73, 239, 136,  50
};

inline uint32 LatticeHash(uint32 IX, uint32 IY)
{
	return Permutation[(Permutation[IX & 255u] + IY) & 255u];
}

// The gradient of a lattice hash: by Hash & 7, x, x + y, y, -x + y, -x, -x - y, -y, x - y, as the sum
// of the two components with their signs from a table (a branch on the random hash would be mispredicted
// half the time). Only the sign of a zero result can differ from the plain expressions.
inline constexpr float GradientX[8] = {1.0f, 1.0f, 0.0f, -1.0f, -1.0f, -1.0f, 0.0f, 1.0f};
inline constexpr float GradientY[8] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, -1.0f, -1.0f, -1.0f};

inline float Gradient(uint32 Hash, float X, float Y)
{
	const uint32 H = Hash & 7u;
	return GradientX[H] * X + GradientY[H] * Y;
}

inline float Fade(float T)
{
	return T * T * T * (T * (T * 6.0f - 15.0f) + 10.0f);
}

inline float LerpF(float A, float B, float Alpha)
{
	return A + Alpha * (B - A);
}

// Floor of a finite float and its lattice cell modulo 256. Written out because floorf is a library call
// on the baseline x86-64 target; the result is exactly floorf's.
inline void FloorCell(float Value, float& OutFloor, uint32& OutCell)
{
	if (std::fabs(Value) < 8388608.0f)
	{
		int32 I = static_cast<int32>(Value);
		if (Value < static_cast<float>(I))
		{
			--I;
		}
		// Zero keeps its sign, as floorf keeps it.
		OutFloor = Value == 0.0f ? Value : static_cast<float>(I);
		OutCell = static_cast<uint32>(I) & 255u;
	}
	else
	{
		// Every float this large is a whole number already.
		OutFloor = Value;
		OutCell = static_cast<uint32>(static_cast<uint64>(SaturatingToInt64(Value)) & 255u);
	}
}
} // namespace Detail

// The noise at a point given in double precision and taken in single precision; 0 where either
// coordinate is not finite. Always inlined: callers take several samples at once, which then overlap.
[[gnu::always_inline]] inline float Noise2D(double InX, double InY)
{
	using namespace Detail;
	const float X = static_cast<float>(InX);
	const float Y = static_cast<float>(InY);
	if (!std::isfinite(X) || !std::isfinite(Y))
	{
		return 0.0f;
	}
	float FloorX, FloorY;
	uint32 IX, IY;
	FloorCell(X, FloorX, IX);
	FloorCell(Y, FloorY, IY);
	const float FX = X - FloorX;
	const float FY = Y - FloorY;
	const float U = Fade(FX);
	const float V = Fade(FY);

	const float N00 = Gradient(LatticeHash(IX, IY), FX, FY);
	const float N10 = Gradient(LatticeHash(IX + 1u, IY), FX - 1.0f, FY);
	const float N01 = Gradient(LatticeHash(IX, IY + 1u), FX, FY - 1.0f);
	const float N11 = Gradient(LatticeHash(IX + 1u, IY + 1u), FX - 1.0f, FY - 1.0f);

	return LerpF(LerpF(N00, N10, U), LerpF(N01, N11, U), V);
}
} // namespace PerlinNoise
