#include "RpgFormulas.h"

#include <cmath>

namespace RpgFormulas
{
namespace
{
// Levels are subtracted in 64 bits so that the lowest int32 level cannot overflow.
double LevelsAboveFirst(int32 Level)
{
	return static_cast<double>(static_cast<int64>(Level) - 1);
}

// Nearest whole number, a half going to the even neighbour; fractions within 1e-8 of a half count as one.
double RoundHalfToEven(double X)
{
	double Whole = 0.0;
	double Fraction = std::modf(X, &Whole);
	if (std::fabs(Fraction - 0.5) <= 1e-8)
	{
		Fraction = 0.5;
	}
	else if (std::fabs(Fraction + 0.5) <= 1e-8)
	{
		Fraction = -0.5;
	}
	if (std::fabs(Fraction) == 0.5)
	{
		const bool bWholeIsEven = std::fmod(Whole, 2.0) == 0.0;
		return bWholeIsEven ? Whole : Whole + (Fraction > 0.0 ? 1.0 : -1.0);
	}
	if (Fraction > 0.5)
	{
		return Whole + 1.0;
	}
	if (Fraction < -0.5)
	{
		return Whole - 1.0;
	}
	return Whole;
}
} // namespace

double StatAtLevel(double Base, double Growth, int32 Level)
{
	return Base + LevelsAboveFirst(Level) * Growth;
}

double AbilityPower(double BasePower, double PowerPerLevel, int32 Level, double WeaponDamage, double PrimaryStat)
{
	if (!(BasePower > 0.0))
	{
		return 0.0;
	}
	const double Sum = LevelsAboveFirst(Level) * PowerPerLevel + BasePower + WeaponDamage;
	const double Factor = PrimaryStat * 0.01 + 1.0;
	return Sum * Factor;
}

double Mitigation(double Armor, int32 AttackerLevel)
{
	const double Denominator = static_cast<double>(AttackerLevel) * 10.0 + Armor + 50.0;
	// Armour at or below -(10 x level + 50) would divide by zero or flip the sign; it removes nothing.
	if (!(Denominator > 0.0))
	{
		return 0.0;
	}
	return Armor / Denominator;
}

int32 XpToNext(int32 Level)
{
	const double X = std::pow(static_cast<double>(Level), 1.6) * 100.0;
	// A negative level has no real power (NaN); the saturating conversion makes it 0.
	return SaturatingToInt32(RoundHalfToEven(X));
}

int32 XpForKill(double XpBase, int32 EnemyLevel)
{
	const double P = XpBase * static_cast<double>(EnemyLevel);
	return FMath::Max(SaturatingToInt32(std::floor(P)), 1);
}

double CastTime(FName Shape, double CooldownSeconds, double CastTimeSeconds)
{
	if (CastTimeSeconds >= 0.0)
	{
		return CastTimeSeconds;
	}
	static const FName MeleeArc("melee_arc");
	static const FName Projectile("projectile");
	static const FName Cone("cone");
	static const FName AreaCircle("area_circle");
	const bool bCastShape = Shape == MeleeArc || Shape == Projectile || Shape == Cone || Shape == AreaCircle;
	return bCastShape && CooldownSeconds >= 8.0 ? 1.0 : 0.0;
}
} // namespace RpgFormulas
