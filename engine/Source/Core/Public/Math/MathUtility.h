/*
 * Scalar maths for the rest of the engine: constants, a double-to-integer conversion with a
 * defined result for every input, and FMath, a struct of static functions. FMath's conversions to
 * int32 round in double first and then go through that conversion, so NaN and huge values give a
 * fixed integer. The interpolation functions keep no state; the caller passes the last result back
 * as Current on the next step.
 */
#pragma once

#include "CoreTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

inline constexpr double UE_PI = 3.141592653589793238462643383279502884;
inline constexpr double UE_DOUBLE_PI = UE_PI;
inline constexpr float UE_FLOAT_PI = 3.14159265358979323846f;
inline constexpr double UE_SMALL_NUMBER = 1.e-8;
inline constexpr double UE_KINDA_SMALL_NUMBER = 1.e-4;
// Just under the largest float, about 3.4028e38, so it stays finite when cast to float.
inline constexpr double UE_BIG_NUMBER = 3.4e+38;
#define PI UE_PI
#define SMALL_NUMBER UE_SMALL_NUMBER
#define KINDA_SMALL_NUMBER UE_KINDA_SMALL_NUMBER

// The one way a double becomes an integer: NaN gives 0, values beyond the target's range clamp to it,
// everything else truncates toward zero.
template <typename TInt>
constexpr TInt SaturatingTruncate(double Value)
{
	static_assert(std::is_integral_v<TInt>);
	// Only NaN is unequal to itself. The plain comparison also works in a constant expression.
	if (!(Value == Value))
	{
		return 0;
	}
	// The lowest value is zero or minus a power of two, so a double holds it exactly.
	constexpr double Lo = static_cast<double>(std::numeric_limits<TInt>::min());
	// The largest double below 2^bits; max() itself rounds up to 2^bits for 64-bit targets.
	constexpr double HiExclusive = static_cast<double>(std::numeric_limits<TInt>::max()) + 1.0;
	// Both bounds are tested before the cast, because casting an out-of-range double to an integer
	// is undefined. For int32, 2147483647.5 is still below the upper bound and truncates to
	// 2147483647, while 2147483648.0 is caught and clamped.
	if (Value <= Lo)
	{
		return std::numeric_limits<TInt>::min();
	}
	if (Value >= HiExclusive)
	{
		return std::numeric_limits<TInt>::max();
	}
	return static_cast<TInt>(Value);
}

inline int32 SaturatingToInt32(double Value) { return SaturatingTruncate<int32>(Value); }
inline int64 SaturatingToInt64(double Value) { return SaturatingTruncate<int64>(Value); }

struct FMath
{
	// Comparisons with NaN are false, so if either argument is NaN, Min returns B and Max returns
	// A.
	template <typename T>
	static constexpr T Min(T A, T B) { return A < B ? A : B; }
	template <typename T>
	static constexpr T Max(T A, T B) { return A < B ? B : A; }
	template <typename T>
	static constexpr T Min3(T A, T B, T C) { return Min(Min(A, B), C); }
	template <typename T>
	static constexpr T Max3(T A, T B, T C) { return Max(Max(A, B), C); }
	// Lo must not exceed Hi. A NaN X fails both tests and comes out as Hi.
	template <typename T>
	static constexpr T Clamp(T X, T Lo, T Hi) { return X < Lo ? Lo : (X < Hi ? X : Hi); }
	template <typename T>
	static constexpr T Abs(T X) { return X < T(0) ? -X : X; }
	template <typename T>
	static constexpr T Sign(T X) { return X > T(0) ? T(1) : (X < T(0) ? T(-1) : T(0)); }
	template <typename T>
	static constexpr T Square(T X) { return X * X; }
	// Alpha is not clamped, so values outside 0 to 1 extrapolate. With an integer T the result is
	// truncated: from 0 to 10 at 0.25 gives 2.
	template <typename T, typename U>
	static constexpr T Lerp(const T& A, const T& B, const U& Alpha) { return static_cast<T>(A + Alpha * (B - A)); }

	static double Sqrt(double X) { return std::sqrt(X); }
	static float Sqrt(float X) { return std::sqrt(X); }
	static double InvSqrt(double X) { return 1.0 / std::sqrt(X); }
	static double Sin(double X) { return std::sin(X); }
	static float Sin(float X) { return std::sin(X); }
	static double Cos(double X) { return std::cos(X); }
	static float Cos(float X) { return std::cos(X); }
	static double Tan(double X) { return std::tan(X); }
	static double Asin(double X) { return std::asin(X); }
	// Rounding can carry the dot product of two unit vectors slightly past 1, where acos would
	// give NaN; the clamp makes that angle 0.
	static double Acos(double X) { return std::acos(Clamp(X, -1.0, 1.0)); }
	static double Atan(double X) { return std::atan(X); }
	static double Atan2(double Y, double X) { return std::atan2(Y, X); }
	static float Atan2(float Y, float X) { return std::atan2(Y, X); }
	static double Pow(double A, double B) { return std::pow(A, B); }
	static float Pow(float A, float B) { return std::pow(A, B); }
	static double Exp(double X) { return std::exp(X); }
	static double Loge(double X) { return std::log(X); }
	// A zero divisor gives 0 instead of NaN. Otherwise the result takes the sign of X: -7 and 3
	// give -1.
	static double Fmod(double X, double Y) { return Y == 0.0 ? 0.0 : std::fmod(X, Y); }
	static float Fmod(float X, float Y) { return Y == 0.0f ? 0.0f : std::fmod(X, Y); }
	static double Floor(double X) { return std::floor(X); }
	static float Floor(float X) { return std::floor(X); }
	static double Ceil(double X) { return std::ceil(X); }
	static float Ceil(float X) { return std::ceil(X); }
	// Measured up from the floor, so -0.25 gives 0.75.
	static double Frac(double X) { return X - std::floor(X); }
	static bool IsNaN(double X) { return std::isnan(X); }
	static bool IsFinite(double X) { return std::isfinite(X); }
	static bool IsNearlyEqual(double A, double B, double Tolerance = UE_SMALL_NUMBER) { return std::fabs(A - B) <= Tolerance; }
	static bool IsNearlyZero(double A, double Tolerance = UE_SMALL_NUMBER) { return std::fabs(A) <= Tolerance; }

	static int32 FloorToInt(double X) { return SaturatingToInt32(std::floor(X)); }
	static int32 CeilToInt(double X) { return SaturatingToInt32(std::ceil(X)); }
	// Halves go upward, not away from zero: 2.5 gives 3 and -2.5 gives -2.
	static int32 RoundToInt(double X) { return SaturatingToInt32(std::floor(X + 0.5)); }
	static int32 TruncToInt(double X) { return SaturatingToInt32(X); }
	static double RoundToDouble(double X) { return std::floor(X + 0.5); }
	// Relies on the default floating-point rounding mode, under which 2.5 gives 2 and 3.5 gives 4.
	static double RoundHalfToEven(double X) { return std::nearbyint(X); }

	static constexpr double DegreesToRadians(double Deg) { return Deg * (UE_PI / 180.0); }
	static constexpr double RadiansToDegrees(double Rad) { return Rad * (180.0 / UE_PI); }

	template <typename T>
	static T GetMappedRangeValueClamped(T InLo, T InHi, T OutLo, T OutHi, T Value)
	{
		const T Den = InHi - InLo;
		// An empty input range would divide by zero, so it maps to OutLo. A reversed range works,
		// since both signs flip: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25.
		const T Alpha = Den == T(0) ? T(0) : Clamp((Value - InLo) / Den, T(0), T(1));
		return OutLo + Alpha * (OutHi - OutLo);
	}
	template <typename T>
	static T SmoothStep(T A, T B, T X)
	{
		// The end tests come before the division, so equal edges act as a plain step: 0 below the
		// edge, 1 from it on.
		if (X < A)
		{
			return T(0);
		}
		if (X >= B)
		{
			return T(1);
		}
		const T F = (X - A) / (B - A);
		// Flat at both ends: a quarter of the way in, F is 0.25 and the result 0.0625 * 2.5 =
		// 0.15625.
		return F * F * (T(3) - T(2) * F);
	}
	static double FInterpTo(double Current, double Target, double DeltaTime, double Speed)
	{
		// A speed of zero or less means no smoothing: the target is reached at once.
		if (Speed <= 0.0)
		{
			return Target;
		}
		const double Dist = Target - Current;
		// Each step covers only a share of what is left, so the last stretch, under 1e-4, is
		// closed by a jump.
		if (Dist * Dist < UE_SMALL_NUMBER)
		{
			return Target;
		}
		// From 0 to 10 with Speed 2 and steps of 0.1, the values are 2, then 3.6. The clamp keeps
		// a long step from overshooting.
		return Current + Dist * Clamp(DeltaTime * Speed, 0.0, 1.0);
	}
	// Works for any vector type with subtraction, scaling and SizeSquared (FVector).
	template <typename V>
	static V VInterpTo(const V& Current, const V& Target, float DeltaTime, float InterpSpeed)
	{
		if (InterpSpeed <= 0.0f)
		{
			return Target;
		}
		const V Dist = Target - Current;
		// The limit applies to the squared length, so the jump happens within 0.01 units, earlier
		// than in FInterpTo.
		if (Dist.SizeSquared() < UE_KINDA_SMALL_NUMBER)
		{
			return Target;
		}
		return Current + Dist * Clamp(static_cast<double>(DeltaTime) * InterpSpeed, 0.0, 1.0);
	}
	// Moves by a fixed amount, not a share: from 0 to 10 at Speed 4 for 0.5 gives 2. Unlike in
	// FInterpTo, a speed of 0 stays put.
	static double FInterpConstantTo(double Current, double Target, double DeltaTime, double Speed)
	{
		const double Dist = Target - Current;
		const double Step = Speed * DeltaTime;
		return std::fabs(Dist) <= Step ? Target : Current + Sign(Dist) * Step;
	}

	// Process-wide C runtime random numbers, for what copies need not agree on.
	static int32 Rand();
	static void RandInit(int32 Seed);
	static float FRand();
	static int32 RandRange(int32 Min, int32 Max);
	static double FRandRange(double Min, double Max);
	static bool RandBool() { return Rand() % 2 == 1; }

	// 2-D gradient noise, signed and centred on 0; the input is taken in single precision.
	static float PerlinNoise2D(const struct FVector2D& Location);
};
