// The three checks the program carries, run against trees of our own making beside a project folder.

#include "PackFixture.h"

#include "Misc/AutomationTest.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace
{
// A repository-shaped folder: game/ is the project, and the checks look beside it.
class FCheckTree
{
public:
	// Root is a member, so its folder exists before this body runs. The project override is static
	// state shared by the whole process: while two trees are alive, the later one decides where
	// the checks look.
	FCheckTree()
	{
		std::filesystem::create_directories(std::string(*FPaths::Combine(Root.Path(), "game")));
		FPaths::SetProjectDirOverride(FPaths::Combine(Root.Path(), "game"));
	}
	// The body runs before Root is destroyed, so the override is dropped while the folder it names
	// still exists. It also drops the override of another tree that is still alive, so finish with
	// the older tree first.
	~FCheckTree() { FPaths::SetProjectDirOverride(FString()); }

	void WriteGolden(const std::string& Text) const
	{
		// The tests/golden folders are not made beforehand, so the save has to create them. A
		// failed ASSERT leaves this helper alone, and the calling test runs on with the failure
		// recorded.
		ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(Text), *FPaths::Combine(Root.Path(), "tests", "golden", "formulas.json")));
	}
	void PlaceSample(const FPackFixture& Fixture) const
	{
		const std::string To(*FPaths::Combine(Root.Path(), "packs", "sample"));
		// The recursive copy creates just the last folder of its target, so packs/ has to be there
		// first. The fixture's files then land directly in packs/sample.
		std::filesystem::create_directories(To);
		std::filesystem::copy(std::string(*Fixture.Dir()), To, std::filesystem::copy_options::recursive);
	}

	// Runs one check by its test name; gives its result and errors.
	static bool Run(const char* Name, std::vector<std::string>& OutErrors)
	{
		FAutomationTestBase* Check = FAutomationTestFramework::Get().FindTest(Name);
		// EXPECT rather than ASSERT, because ASSERT needs a function that returns void; the null
		// case is then left by hand, with OutErrors untouched.
		EXPECT_NE(Check, nullptr) << Name;
		if (!Check)
		{
			return false;
		}
		const bool bResult = Check->Execute(FString());
		// Clearing here means OutErrors holds the errors of this run alone, so one vector can
		// serve several runs.
		OutErrors.clear();
		for (const FString& Error : Check->GetErrors())
		{
			OutErrors.push_back(Str(Error));
		}
		// A check can return true and still have recorded errors, so both must be clean for a
		// pass.
		return bResult && !Check->HasAnyErrors();
	}

private:
	FTempFolder Root;
};

// Golden cases that must pass although they are awkward: keys in another order, a level written as
// a string, 303.9 read for a whole-number result of 303, and a kill without xp_base that still
// earns 1. The cast time of 1.00005 differs from 1 by 0.00005, inside the tolerance of 0.0001.
// Later tests replace pieces of this text by exact match, so spacing matters.
const char* const GoodGolden = R"({
  "stat_at_level": [{"result": 100, "level": 1, "growth": 10, "base": 100}, {"result": 90, "level": 0, "growth": 10, "base": 100}],
  "ability_power": [{"result": 22.8, "weapon_damage": 5, "primary_stat": 20, "level": 3, "power_per_level": 2, "base_power": 10}],
  "mitigation": [{"result": 0.5, "attacker_level": 1, "armor": 60}, {"result": 0, "attacker_level": 1, "armor": -60}],
  "xp_to_next": [{"result": 303.9, "level": 2}, {"result": 100, "level": "1"}],
  "xp_for_kill": [{"result": 7, "enemy_level": 3, "xp_base": 2.5}, {"result": 1, "enemy_level": 3}],
  "cast_time": [{"result": 1.00005, "cast_time_s": -1, "cooldown_s": 8, "shape": "cone"}, {"result": 0, "cast_time_s": -1, "cooldown_s": 20, "shape": "dash"}]
})";
} // namespace

TEST(BuiltInCheckTest, RegisteredUnderTheirNames)
{
	struct FCase
	{
		const char* Name;
		const char* Instance;
		// The source line each check reports for itself. Moving a check within RpgPackTests means
		// changing the number here.
		int32 Line;
	};
	const std::vector<FCase> Cases = {
		{"RpgPack.Loader.LoadsSamplePack", "FRpgPackLoadSampleTest", 24},
		{"RpgPack.Loader.ReportsMissingFiles", "FRpgPackMissingDirTest", 53},
		{"RpgPack.Formulas.MatchGenerator", "FRpgFormulasGoldenTest", 65},
	};
	const TArray<FString> Names = FAutomationTestFramework::Get().GetTestNames();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_TRUE(Names.Contains(FString(Case.Name)));
		FAutomationTestBase* Check = FAutomationTestFramework::Get().FindTest(Case.Name);
		// Stops the test before the null pointer would be used below.
		ASSERT_NE(Check, nullptr);
		EXPECT_EQ(Str(Check->GetTestName()), Case.Instance);
		EXPECT_EQ(Check->GetTestFlags(), static_cast<uint32>(EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter));
		EXPECT_FALSE(Check->IsComplexTask());
		EXPECT_FALSE(Check->IsStressTest());
		EXPECT_EQ(Check->GetRequiredDeviceNum(), 1u);
		EXPECT_EQ(Str(FPaths::GetBaseFilename(Check->GetTestSourceFileName())), "RpgPackTests");
		EXPECT_EQ(Check->GetTestSourceFileLine(), Case.Line);
		// A check that is not complex lists itself once, under its full name, with one empty
		// parameter.
		TArray<FString> Tests;
		TArray<FString> Parameters;
		Check->GetTests(Tests, Parameters);
		EXPECT_EQ(Tests, TArray<FString>{FString(Case.Name)});
		EXPECT_EQ(Parameters, TArray<FString>{FString()});
	}
}

TEST(BuiltInCheckTest, GoldenFormulasPassWithinTolerance)
{
	FCheckTree Tree;
	Tree.WriteGolden(GoodGolden);
	std::vector<std::string> Errors;
	EXPECT_TRUE(FCheckTree::Run("RpgPack.Formulas.MatchGenerator", Errors));
	// The message is evaluated just when the expectation fails, so front() is not called on an
	// empty vector.
	EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST(BuiltInCheckTest, GoldenCaseThatDiffersFailsWithTheFormulasName)
{
	struct FCase
	{
		std::string From;
		std::string To;
		std::string Error;
	};
	// Each replacement breaks one case. Fractional results are compared with a tolerance and say
	// so in the message; whole-number ones, such as 8 against 7, are compared exactly.
	const std::vector<FCase> Cases = {
		{R"("result": 1.00005)", R"("result": 1.001)", "Expected 'CastTime' to be 1.001000, but it was 1.000000 and outside tolerance 0.000100."},
		{R"("result": 7,)", R"("result": 8,)", "Expected 'XpForKill' to be 8, but it was 7."},
		{R"("result": 22.8)", R"("result": 22.9)", "Expected 'AbilityPower' to be 22.900000, but it was 22.800000 and outside tolerance 0.000100."},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.To);
		std::string Text = GoodGolden;
		const size_t At = Text.find(Case.From);
		// Catches a change to GoodGolden that leaves a case with nothing to replace; otherwise
		// replace() would throw on npos.
		ASSERT_NE(At, std::string::npos);
		Text.replace(At, Case.From.size(), Case.To);
		FCheckTree Tree;
		Tree.WriteGolden(Text);
		std::vector<std::string> Errors;
		EXPECT_FALSE(FCheckTree::Run("RpgPack.Formulas.MatchGenerator", Errors));
		// One error shows that the untouched cases still pass beside the altered one.
		ASSERT_EQ(Errors.size(), 1u);
		EXPECT_EQ(Errors[0], Case.Error);
	}
}

TEST(BuiltInCheckTest, GoldenFileMissingOrBroken)
{
	{
		// Each block has its own tree, so no golden file from one block is seen by the next.
		FCheckTree Tree;
		std::vector<std::string> Errors;
		EXPECT_FALSE(FCheckTree::Run("RpgPack.Formulas.MatchGenerator", Errors));
		EXPECT_EQ(Errors, std::vector<std::string>{"tests/golden/formulas.json not found"});
	}
	// Text that breaks off and sound JSON whose top level is an array give the same message.
	for (const char* Text : {"{\"mitigation\": [", "[]"})
	{
		FCheckTree Tree;
		Tree.WriteGolden(Text);
		std::vector<std::string> Errors;
		EXPECT_FALSE(FCheckTree::Run("RpgPack.Formulas.MatchGenerator", Errors));
		EXPECT_EQ(Errors, std::vector<std::string>{"tests/golden/formulas.json is not valid JSON"});
	}
	{
		// An element that is no case reads as all zeros, which the formula meets.
		FCheckTree Tree;
		// Mitigation of armour 0 at level 0 is 0, which equals the missing result. In the second
		// array level and growth read as 0, so the stat stays 2 + 0 * (0 - 1) = 2.
		Tree.WriteGolden(R"({"mitigation": ["not a case", 5], "stat_at_level": [{"result": 2, "base": 2}]})");
		std::vector<std::string> Errors;
		EXPECT_TRUE(FCheckTree::Run("RpgPack.Formulas.MatchGenerator", Errors));
	}
	{
		// A missing array gives no cases; the others are still held to the formulas.
		FCheckTree Tree;
		Tree.WriteGolden(R"({"xp_to_next": [{"result": 580, "level": 3}]})");
		std::vector<std::string> Errors;
		EXPECT_TRUE(FCheckTree::Run("RpgPack.Formulas.MatchGenerator", Errors));
	}
}

TEST(BuiltInCheckTest, MissingFolderCheckPasses)
{
	FCheckTree Tree;
	std::vector<std::string> Errors;
	EXPECT_TRUE(FCheckTree::Run("RpgPack.Loader.ReportsMissingFiles", Errors));
}

TEST(BuiltInCheckTest, SampleCheckReportsProblemsThenExpectations)
{
	FCheckTree Tree;
	std::vector<std::string> Errors;
	EXPECT_FALSE(FCheckTree::Run("RpgPack.Loader.LoadsSamplePack", Errors));
	// Eight required files give errors 0 to 7, and the first failed expectation follows at 8. More
	// expectations may fail after it, hence at least nine.
	ASSERT_GE(Errors.size(), 9u);
	EXPECT_EQ(Errors[0], "manifest.json: file is missing or unreadable");
	EXPECT_EQ(Errors[7], "loot.json: file is missing or unreadable");
	EXPECT_EQ(Errors[8], "Expected 'sample pack loads' to be true.");

	// The small fixture pack loads but is not the sample's shape.
	FPackFixture Fixture;
	// Takes the project override over from Tree, which has no pack.
	FCheckTree Small;
	Small.PlaceSample(Fixture);
	EXPECT_FALSE(FCheckTree::Run("RpgPack.Loader.LoadsSamplePack", Errors));
	// The fixture is sound, so 'sample pack loads' is missing from this list. The numbers are the
	// fixture's own: level cap 3, two xp entries, one class, two regions, one npc. A record added
	// to the fixture has to be followed here.
	const std::vector<std::string> Expected = {"Expected 'level cap' to be 20, but it was 3.", "Expected 'xp entries' to be 19, but it was 2.",
		"Expected 'classes' to be 3, but it was 1.", "Expected 'regions' to be 3, but it was 2.", "Expected 'has a boss' to be true.",
		"Expected 'map regions' to be 3, but it was 2.", "Expected 'npcs' to be 6, but it was 1.", "Expected 'quests' to be true."};
	EXPECT_EQ(Errors, Expected);
}
