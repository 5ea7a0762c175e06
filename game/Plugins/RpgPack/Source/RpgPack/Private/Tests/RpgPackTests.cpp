/*
 * Tests the pack loader and the balance formulas against files on disk. One test loads the sample
 * pack and checks its contents, one loads a folder that does not exist and counts the problems,
 * and one recomputes the cases of a golden JSON file. The tests share no state, only the helpers
 * that build paths and read cases. Failed checks are recorded as they happen and do not end a
 * test, so later checks must cope with an empty pack.
 */
#include "Dom/JsonObject.h"
#include "Misc/AutomationTest.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "RpgFormulas.h"
#include "RpgPackLoader.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

namespace
{
// The automation framework wants both parts: a context the test may run in and one filter that
// groups it.
constexpr uint32 RpgPackTestFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;

// Sample pack and golden file lie beside the project folder.
FString BesideProject(const FString& RelativePath)
{
	// With the project in /work/game, "packs/sample" becomes /work/packs/sample; the conversion to
	// a full path also resolves the "..".
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectDir(), "..", RelativePath));
}

bool HasBoss(const FRpgPack& Pack) { return Pack.Enemies.ContainsByPredicate([](const FRpgEnemyDef& Enemy) { return Enemy.bIsBoss; }); }
} // namespace

// Each check reports the line of its registration as its source line (24, 53 and 65): keep them there.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FRpgPackLoadSampleTest, "RpgPack.Loader.LoadsSamplePack", RpgPackTestFlags)

bool FRpgPackLoadSampleTest::RunTest(const FString& Parameters)
{
	FRpgPack Pack;
	TArray<FString> Errors;
	const bool bOk = LoadPackFromDirectory(BesideProject("packs/sample"), Pack, Errors);
	// Passing on each problem makes the test log say what is wrong with the pack, not just that
	// loading failed.
	for (const FString& Error : Errors)
	{
		AddError(Error);
	}

	TestTrue("sample pack loads", bOk);
	TestEqual("level cap", Pack.Manifest.LevelCap, 20);
	// One entry fewer than the level cap of 20, the same relation ValidatePack demands.
	TestEqual("xp entries", Pack.XpToNext.Num(), 19);
	TestEqual("classes", Pack.Classes.Num(), 3);
	TestEqual("regions", Pack.World.Regions.Num(), 3);
	TestTrue("has abilities", !Pack.Abilities.IsEmpty());
	TestTrue("has enemies", !Pack.Enemies.IsEmpty());
	TestTrue("has a boss", HasBoss(Pack));
	TestEqual("map regions", Pack.Map.Num(), 3);
	// A failed check above does not stop the test, so the emptiness test must come before Map[0]
	// is touched.
	TestTrue("starting town", !Pack.Map.IsEmpty() && Pack.Map[0].bHasTown && !Pack.Map[0].TownName.IsEmpty());
	TestTrue("landmarks", !Pack.Map.IsEmpty() && !Pack.Map[0].Landmarks.IsEmpty());
	TestEqual("npcs", Pack.Npcs.Num(), 6);
	TestTrue("quests", Pack.Quests.Num() > 4);
	TestTrue("quest objectives", !Pack.Quests.IsEmpty() && !Pack.Quests[0].Objectives.IsEmpty());
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FRpgPackMissingDirTest, "RpgPack.Loader.ReportsMissingFiles", RpgPackTestFlags)

bool FRpgPackMissingDirTest::RunTest(const FString& Parameters)
{
	FRpgPack Pack;
	TArray<FString> Errors;

	TestFalse("missing pack fails", LoadPackFromDirectory(BesideProject("packs/does_not_exist"), Pack, Errors));
	// Each file reported as missing gives exactly one problem. The validator must stay out of it:
	// on an empty pack it would add a ninth, since 0 experience entries do not fit the default cap
	// of 20. Eight is also far below MaxKept, so no summary line is added.
	TestEqual("one error per file", Errors.Num(), 8);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FRpgFormulasGoldenTest, "RpgPack.Formulas.MatchGenerator", RpgPackTestFlags)

namespace
{
// An absolute difference, used for the formulas that give doubles; the integer formulas are
// compared exactly.
constexpr double GoldenTolerance = 0.0001;

// The conversions of the pack files apply: a numeric string counts as its number; anything missing reads 0.
double CaseNumber(const FJsonObject& Case, const char* Key)
{
	return Case.GetNumberField(Key);
}

// Levels, and the expected results of the integer formulas, are truncated toward zero.
int32 CaseInt(const FJsonObject& Case, const char* Key)
{
	return SaturatingToInt32(CaseNumber(Case, Key));
}

// A missing array has no cases; an element that is no object reads as an empty one (both after the
// JSON value's warning).
template <typename TCheck>
void ForEachCase(const FJsonObject& Golden, const char* ArrayKey, TCheck&& Check)
{
	// Static so that the reference given to Check stays valid. Such a case is still checked, with
	// its numbers read as 0.
	static const FJsonObject EmptyCase;
	for (const TSharedPtr<FJsonValue>& Element : Golden.GetArrayField(ArrayKey))
	{
		// The conditional gives a temporary pointer whose life this reference extends to the end
		// of the loop body, so the object stays alive while Check runs.
		const TSharedPtr<FJsonObject>& Object = Element.IsValid() ? Element->AsObject() : TSharedPtr<FJsonObject>();
		Check(Object.IsValid() ? *Object : EmptyCase);
	}
}
} // namespace

bool FRpgFormulasGoldenTest::RunTest(const FString& Parameters)
{
	const FString File = BesideProject("tests/golden/formulas.json");
	FString Text;
	// Without the file there is nothing to compare, so the test ends here with an error that names
	// it.
	if (!FFileHelper::LoadFileToString(Text, *File))
	{
		AddError("tests/golden/formulas.json not found");
		return false;
	}
	TSharedPtr<FJsonObject> Golden;
	// ForEachCase is given *Golden, so a null object has to be caught here as well as a parse
	// error.
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Golden) || !Golden.IsValid())
	{
		AddError("tests/golden/formulas.json is not valid JSON");
		return false;
	}

	// Base and Growth are both doubles, so swapping them in the call would still compile; the
	// named locals show which field goes where.
	ForEachCase(*Golden, "stat_at_level", [this](const FJsonObject& Case)
		{
			const double Result = CaseNumber(Case, "result");
			const int32 Level = CaseInt(Case, "level");
			const double Growth = CaseNumber(Case, "growth");
			const double Base = CaseNumber(Case, "base");
			TestEqual("StatAtLevel", RpgFormulas::StatAtLevel(Base, Growth, Level), Result, GoldenTolerance);
		});
	ForEachCase(*Golden, "ability_power", [this](const FJsonObject& Case)
		{
			const double Result = CaseNumber(Case, "result");
			const double WeaponDamage = CaseNumber(Case, "weapon_damage");
			const double PrimaryStat = CaseNumber(Case, "primary_stat");
			const int32 Level = CaseInt(Case, "level");
			const double PowerPerLevel = CaseNumber(Case, "power_per_level");
			const double BasePower = CaseNumber(Case, "base_power");
			TestEqual("AbilityPower", RpgFormulas::AbilityPower(BasePower, PowerPerLevel, Level, WeaponDamage, PrimaryStat), Result, GoldenTolerance);
		});
	ForEachCase(*Golden, "mitigation", [this](const FJsonObject& Case)
		{
			const double Result = CaseNumber(Case, "result");
			const int32 AttackerLevel = CaseInt(Case, "attacker_level");
			const double Armor = CaseNumber(Case, "armor");
			TestEqual("Mitigation", RpgFormulas::Mitigation(Armor, AttackerLevel), Result, GoldenTolerance);
		});
	// Compared without tolerance. The expected value is cut to a whole number first, so 83.9 in
	// the file would be compared as 83.
	ForEachCase(*Golden, "xp_to_next", [this](const FJsonObject& Case)
		{
			const int32 Result = CaseInt(Case, "result");
			const int32 Level = CaseInt(Case, "level");
			TestEqual("XpToNext", RpgFormulas::XpToNext(Level), Result);
		});
	ForEachCase(*Golden, "xp_for_kill", [this](const FJsonObject& Case)
		{
			const int32 Result = CaseInt(Case, "result");
			const int32 EnemyLevel = CaseInt(Case, "enemy_level");
			const double XpBase = CaseNumber(Case, "xp_base");
			TestEqual("XpForKill", RpgFormulas::XpForKill(XpBase, EnemyLevel), Result);
		});
	// A missing cast_time_s reads 0, not the -1 an FRpgAbilityDef starts with, so a case for a
	// derived cast time has to give a negative number itself.
	ForEachCase(*Golden, "cast_time", [this](const FJsonObject& Case)
		{
			const double Result = CaseNumber(Case, "result");
			const double CastTimeSeconds = CaseNumber(Case, "cast_time_s");
			const double CooldownSeconds = CaseNumber(Case, "cooldown_s");
			const FName Shape(Case.GetStringField("shape"));
			TestEqual("CastTime", RpgFormulas::CastTime(Shape, CooldownSeconds, CastTimeSeconds), Result, GoldenTolerance);
		});
	return true;
}
