/*
 * Pins the results of the RpgFormulas functions with plain calls, without a pack or a folder.
 * Ordinary values stand beside the edges: levels at or below zero, NaN, denominators of zero and
 * results too large for int32. Whole-number and simple results are compared exactly, so a change
 * in rounding shows up here.
 */
#include "RpgFormulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace RpgFormulas;

TEST(FormulaTest, StatAtLevel)
{
	EXPECT_EQ(StatAtLevel(100.0, 10.0, 1), 100.0);
	EXPECT_EQ(StatAtLevel(100.0, 10.0, 0), 90.0);
	EXPECT_EQ(StatAtLevel(100.0, -5.0, 5), 80.0);
	// The level step has to be computed wider than int32: INT32_MIN - 1 is -2147483649, which
	// int32 cannot hold.
	EXPECT_EQ(StatAtLevel(0.0, 1.0, INT32_MIN), -2147483649.0);
}

TEST(FormulaTest, AbilityPower)
{
	EXPECT_NEAR(AbilityPower(10.0, 2.0, 3, 5.0, 20.0), 22.8, 1e-12);
	EXPECT_EQ(AbilityPower(0.0, 2.0, 3, 50.0, 20.0), 0.0);
	EXPECT_EQ(AbilityPower(-1.0, 2.0, 3, 50.0, 20.0), 0.0);
	EXPECT_EQ(AbilityPower(std::numeric_limits<double>::quiet_NaN(), 2.0, 3, 50.0, 20.0), 0.0);
	EXPECT_EQ(AbilityPower(10.0, 2.0, 1, 0.0, 0.0), 10.0);
}

TEST(FormulaTest, Mitigation)
{
	EXPECT_EQ(Mitigation(60.0, 1), 0.5);
	EXPECT_EQ(Mitigation(0.0, 7), 0.0);
	// The values fit armour / (armour + 50 + 10 * level): here 150 / 300.
	EXPECT_EQ(Mitigation(150.0, 10), 0.5);
	EXPECT_GT(Mitigation(1e6, 1), 0.999);
	// Armour that brings the denominator to zero or below removes nothing instead of dividing by zero.
	EXPECT_EQ(Mitigation(-60.0, 1), 0.0);
	EXPECT_EQ(Mitigation(-100.0, 1), 0.0);
	EXPECT_EQ(Mitigation(10.0, -6), 0.0);
	EXPECT_TRUE(std::isfinite(Mitigation(-59.0, 1)));
}

TEST(FormulaTest, XpToNext)
{
	// The values fit 100 * level^1.6 rounded to nearest: level 3 gives about 579.95, so 580.
	const std::vector<std::pair<int32, int32>> Cases = {{1, 100}, {2, 303}, {3, 580}, {4, 919}, {0, 0}, {-3, 0}, {20, 12068}};
	for (const auto& [Level, Expected] : Cases)
	{
		EXPECT_EQ(XpToNext(Level), Expected) << "level " << Level;
	}
	EXPECT_EQ(XpToNext(INT32_MAX), INT32_MAX);
}

TEST(FormulaTest, XpForKill)
{
	EXPECT_EQ(XpForKill(0.4, 2), 1);
	// 7.5 is cut to 7, not rounded to 8; results below 1 are raised to 1.
	EXPECT_EQ(XpForKill(2.5, 3), 7);
	EXPECT_EQ(XpForKill(0.0, 10), 1);
	EXPECT_EQ(XpForKill(-2.0, 3), 1);
	EXPECT_EQ(XpForKill(3.0, 4), 12);
	EXPECT_EQ(XpForKill(1e300, 1000), INT32_MAX);
}

TEST(FormulaTest, CastTime)
{
	struct FCase
	{
		const char* Shape;
		double Cooldown;
		double CastTime;
		double Expected;
	};
	// A cast time of zero or more is taken as given. A negative one gives 1 second for the four
	// attack shapes from a cooldown of 8 upward, and 0 otherwise.
	const std::vector<FCase> Cases = {
		{"cone", 30.0, 0.0, 0.0},
		{"Cone", 8.0, -1.0, 1.0},
		{"cone", 7.99, -1.0, 0.0},
		{"melee_arc", 8.0, -1.0, 1.0},
		{"PROJECTILE", 12.0, -1.0, 1.0},
		{"area_circle", 9.0, -0.5, 1.0},
		{"dash", 20.0, -1.0, 0.0},
		{"self_buff", 60.0, -1.0, 0.0},
		{"summon", 60.0, -1.0, 0.0},
		{"beam", 60.0, -1.0, 0.0},
		{"", 60.0, -1.0, 0.0},
		{"dash", 1.0, 2.5, 2.5},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(CastTime(FName(Case.Shape), Case.Cooldown, Case.CastTime), Case.Expected) << Case.Shape << " " << Case.Cooldown << " " << Case.CastTime;
	}
}
