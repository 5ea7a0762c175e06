// The built-in formulas check passes on any case it cannot find, so an empty or half-written golden
// file would pass it too. These tests make sure the file really holds the cases.

#include "Dom/JsonObject.h"
#include "Misc/FileHelper.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// Null stands for both an unreadable file and text that does not parse into a JSON object, so
// callers must check the pointer before using it.
TSharedPtr<FJsonObject> LoadGolden()
{
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, BM_GOLDEN_FILE))
	{
		return nullptr;
	}
	TSharedPtr<FJsonObject> Root;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Root))
	{
		return nullptr;
	}
	return Root;
}

struct FFormulaKeys
{
	const char* Array;
	// An initializer_list does not own its elements. These stay valid because Formulas is
	// initialised in place at namespace scope, which keeps the backing arrays alive as long as the
	// table.
	std::initializer_list<const char*> NumberKeys;
};

const FFormulaKeys Formulas[] = {
	{"stat_at_level", {"result", "level", "growth", "base"}},
	{"ability_power", {"result", "weapon_damage", "primary_stat", "level", "power_per_level", "base_power"}},
	{"mitigation", {"result", "attacker_level", "armor"}},
	{"xp_to_next", {"result", "level"}},
	{"xp_for_kill", {"result", "enemy_level", "xp_base"}},
	{"cast_time", {"result", "cast_time_s", "cooldown_s"}},
};

// Finds the case whose inputs are exactly these and returns its result, or NaN.
double ResultFor(const FJsonObject& Root, const char* Array, std::initializer_list<std::pair<const char*, double>> Inputs,
	const char* Shape = nullptr)
{
	const TArray<TSharedPtr<FJsonValue>>* Cases = nullptr;
	if (!Root.TryGetArrayField(Array, Cases))
	{
		return NAN;
	}
	for (const TSharedPtr<FJsonValue>& Value : *Cases)
	{
		const TSharedPtr<FJsonObject> Case = Value->AsObject();
		bool bMatch = Case.IsValid();
		// Only the listed inputs are compared, and the first match in file order wins. Asking for
		// base_power 0 and weapon_damage 50, for example, accepts a case with any level.
		for (const auto& [Key, Expected] : Inputs)
		{
			double Actual = 0;
			// bMatch comes first so that a null Case is never dereferenced. Equality has no
			// tolerance, so an input such as 7.99 must parse to the same double as the literal in
			// the test.
			bMatch = bMatch && Case->TryGetNumberField(Key, Actual) && Actual == Expected;
		}
		FString CaseShape;
		bMatch = bMatch && (!Shape || (Case->TryGetStringField("shape", CaseShape) && CaseShape == FString(Shape)));
		double Result = 0;
		// A matching case without a numeric result is passed over and the search goes on.
		if (bMatch && Case->TryGetNumberField("result", Result))
		{
			return Result;
		}
	}
	// NaN fails both EXPECT_EQ and EXPECT_NEAR, so a missing case cannot pass, even where 0 is
	// expected.
	return NAN;
}

} // namespace

TEST(GoldenFormulaFile, EveryFormulaHasCompleteCases)
{
	const TSharedPtr<FJsonObject> Root = LoadGolden();
	ASSERT_TRUE(Root.IsValid()) << BM_GOLDEN_FILE << " is missing or not a JSON object";
	for (const FFormulaKeys& Formula : Formulas)
	{
		SCOPED_TRACE(Formula.Array);
		const TArray<TSharedPtr<FJsonValue>>* Cases = nullptr;
		ASSERT_TRUE(Root->TryGetArrayField(Formula.Array, Cases));
		// An empty array has to fail here, because the loop below would then check nothing.
		EXPECT_GE(Cases->Num(), 5);
		for (int32 i = 0; i < Cases->Num(); ++i)
		{
			SCOPED_TRACE(i);
			ASSERT_EQ((*Cases)[i]->Type, EJson::Object);
			const TSharedPtr<FJsonObject> Case = (*Cases)[i]->AsObject();
			for (const char* Key : Formula.NumberKeys)
			{
				EXPECT_TRUE(Case->HasTypedField<EJson::Number>(Key)) << Key;
			}
			// Converting to std::string compares the text; == on two const char pointers would
			// compare addresses.
			if (std::string(Formula.Array) == "cast_time")
			{
				EXPECT_TRUE(Case->HasTypedField<EJson::String>("shape"));
			}
		}
	}
}

TEST(GoldenFormulaFile, HoldsTheWorkedValues)
{
	const TSharedPtr<FJsonObject> Root = LoadGolden();
	ASSERT_TRUE(Root.IsValid());
	const FJsonObject& R = *Root;
	constexpr double Tolerance = 0.0001;
	EXPECT_NEAR(ResultFor(R, "ability_power", {{"base_power", 10}, {"power_per_level", 2}, {"level", 3}, {"weapon_damage", 5}, {"primary_stat", 20}}), 22.8, Tolerance);
	EXPECT_NEAR(ResultFor(R, "ability_power", {{"base_power", 0}, {"weapon_damage", 50}}), 0, Tolerance);
	// These three values fit armor / (armor + 60) at level 1: 60 / 120 is 0.5, and -60 gives a
	// zero denominator. For -100 the quotient would be 2.5, yet 0 is expected.
	EXPECT_NEAR(ResultFor(R, "mitigation", {{"armor", 60}, {"attacker_level", 1}}), 0.5, Tolerance);
	EXPECT_NEAR(ResultFor(R, "mitigation", {{"armor", -60}, {"attacker_level", 1}}), 0, Tolerance) << "a zero denominator removes nothing";
	EXPECT_NEAR(ResultFor(R, "mitigation", {{"armor", -100}, {"attacker_level", 1}}), 0, Tolerance);
	EXPECT_EQ(ResultFor(R, "xp_to_next", {{"level", 1}}), 100);
	EXPECT_EQ(ResultFor(R, "xp_to_next", {{"level", 2}}), 303);
	EXPECT_EQ(ResultFor(R, "xp_to_next", {{"level", 3}}), 580);
	EXPECT_EQ(ResultFor(R, "xp_to_next", {{"level", 4}}), 919);
	EXPECT_EQ(ResultFor(R, "xp_for_kill", {{"xp_base", 0.4}, {"enemy_level", 2}}), 1);
	// If the inputs are multiplied, 7.5 becomes 7 here while 0.8 becomes 1 above, so neither
	// rounding down alone nor rounding to nearest gives both.
	EXPECT_EQ(ResultFor(R, "xp_for_kill", {{"xp_base", 2.5}, {"enemy_level", 3}}), 7);
	EXPECT_NEAR(ResultFor(R, "cast_time", {{"cast_time_s", 0}, {"cooldown_s", 30}}, "cone"), 0, Tolerance);
	// With cast_time_s at -1 the result depends on cooldown and shape: a cone gets 1 at cooldown 8
	// but 0 at 7.99, and a dash gets 0 even at 20. An explicit 0 stays 0.
	EXPECT_NEAR(ResultFor(R, "cast_time", {{"cast_time_s", -1}, {"cooldown_s", 8}}, "Cone"), 1, Tolerance);
	EXPECT_NEAR(ResultFor(R, "cast_time", {{"cast_time_s", -1}, {"cooldown_s", 7.99}}, "cone"), 0, Tolerance);
	EXPECT_NEAR(ResultFor(R, "cast_time", {{"cast_time_s", -1}, {"cooldown_s", 20}}, "dash"), 0, Tolerance);
	EXPECT_NEAR(ResultFor(R, "cast_time", {{"cast_time_s", 2.5}}, "cone"), 2.5, Tolerance);
	EXPECT_NEAR(ResultFor(R, "stat_at_level", {{"level", 1}, {"base", 100}, {"growth", 10}}), 100, Tolerance);
	// Level 0 is not raised to 1: both values fit base + growth * (level - 1), here 100 - 10.
	EXPECT_NEAR(ResultFor(R, "stat_at_level", {{"level", 0}, {"base", 100}, {"growth", 10}}), 90, Tolerance);
}
