// Packs made to hurt whoever loads them (a client loads what a host sends): floods of problems, stop
// requests during a load, and small texts that would read wrongly.

#include "PackFixture.h"
#include "RpgPackSubsystem.h"

#include "CoreGlobals.h"
#include "Engine/GameInstance.h"
#include "UObject/Object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An abilities.json of Count empty records: each one lacks all ten required fields.
std::string EmptyAbilities(int32 Count)
{
	std::string Text = "{\"abilities\": [";
	Text.reserve(static_cast<size_t>(Count) * 3 + 32);
	for (int32 i = 0; i < Count; ++i)
	{
		Text += i == 0 ? "{}" : ",{}";
	}
	return Text + "]}";
}
} // namespace

TEST(HostilePackTest, AFloodOfProblemsKeepsTheFirstAndCountsTheRest)
{
	constexpr int32 Records = 200000;
	constexpr int64 PerRecord = 10;
	FPackFixture Fixture;
	Fixture.Write("abilities.json", EmptyAbilities(Records));

	FRpgPack Pack;
	TArray<FString> Errors;
	int64 Count = 0;
	EXPECT_FALSE(LoadPackFromDirectory(Fixture.Dir(), Pack, Errors, Count));
	EXPECT_EQ(Count, Records * PerRecord);
	// The first problems in order, then one line for the rest.
	ASSERT_EQ(Errors.Num(), FRpgPackProblems::MaxKept + 1);
	EXPECT_EQ(Str(Errors[0]), "abilities.json/abilities/0: missing or invalid string field 'id'");
	EXPECT_EQ(Str(Errors[10]), "abilities.json/abilities/1: missing or invalid string field 'id'");
	EXPECT_EQ(Str(Errors.Last()), Str(FString::Printf("...and %d more problems", Records * PerRecord - FRpgPackProblems::MaxKept)));

	// The subsystem logs what it kept and the full count, not two million lines.
	const std::unique_ptr<UGameInstance> Instance(NewObject<UGameInstance>());
	Instance->Init();
	URpgPackSubsystem* Packs = Instance->GetSubsystem<URpgPackSubsystem>();
	ASSERT_NE(Packs, nullptr);
	FLogCapture Log;
	TArray<FString> SubsystemErrors;
	EXPECT_FALSE(Packs->LoadPack(Fixture.Dir(), SubsystemErrors));
	EXPECT_EQ(SubsystemErrors, Errors);
	int64 LogBytes = 0;
	for (const FLogLine& Line : Log.GetLines())
	{
		LogBytes += Line.Text.Len();
	}
	EXPECT_LT(LogBytes, 1 << 20);
	EXPECT_TRUE(Log.Contains(FString::Printf("Game Pack at %s failed to load (%d errors); keeping the previous pack.", *Fixture.Dir(), Records * PerRecord)));
}

TEST(HostilePackTest, ProblemsCarryingLongIdsAreCut)
{
	// The validator writes ids as the pack spells them; a megabyte id must not make a megabyte line.
	const std::string LongId(1 << 20, 'x');
	FPackFixture Fixture;
	Fixture.Edit("loot.json", {{"loot_tables/0/entries/0/item_id", "\"" + LongId + "\""}});
	const TArray<FString> Errors = Fixture.Problems();
	ASSERT_EQ(Errors.Num(), 1) << JoinLines(Errors).substr(0, 300);
	EXPECT_LE(Errors[0].Len(), FRpgPackProblems::MaxProblemLength + 3);
	EXPECT_EQ(Str(Errors[0]).rfind("loot.json: table 'wolf_loot' drops unknown item 'xxx", 0), 0u);
	EXPECT_TRUE(Errors[0].EndsWith("..."));
}

TEST(HostilePackTest, AStopRequestEndsTheLoadBetweenFiles)
{
	// The request can't be taken back, so it is made in a child process of its own.
	EXPECT_EXIT(
		{
			FPackFixture Fixture;
			FRpgPack Pack;
			TArray<FString> Errors;
			RequestEngineExit();
			const bool bLoaded = Fixture.Load(Pack, Errors);
			const bool bAsExpected = !bLoaded && Errors.Num() == 1 && Errors[0].Equals(FString("manifest.json: not read, the game is stopping"), ESearchCase::CaseSensitive);
			std::exit(bAsExpected ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "");
}

TEST(HostilePackTest, SmallTextsSayWhatIsWrong)
{
	struct FCase
	{
		const char* Name;
		const char* File;
		TArray<FPackEdit> Edits;
		std::vector<std::string> Problems;
	};
	const std::vector<FCase> Cases = {
		{"level cap far below one", "manifest.json", {{"level_cap", "-2147483649"}}, {"manifest.json: 'level_cap' must be at least 1"}},
		{"level cap zero", "manifest.json", {{"level_cap", "0"}}, {"manifest.json: 'level_cap' must be at least 1"}},
		{"level cap a half", "manifest.json", {{"level_cap", "\"0.5\""}}, {"manifest.json: 'level_cap' must be at least 1"}},
		{"id with a NUL", "abilities.json", {{"abilities/0/id", "\"sla\\u0000sh\""}}, {"abilities.json/abilities/0: 'id' must not contain control characters"}},
		{"pack id with a bell", "manifest.json", {{"pack_id", "\"fix\\u0007ture\""}}, {"manifest.json: 'pack_id' must not contain control characters"}},
		{"reference with a delete", "enemies.json", {{"enemies/0/loot_table", "\"wolf\\u007floot\""}}, {"enemies.json/enemies/0: 'loot_table' must not contain control characters"}},
		{"name list element with a tab", "enemies.json", {{"enemies/0/region_ids/0", "\"mea\\tdow\""}},
			{"enemies.json/enemies/0: 'region_ids' must not contain control characters"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FPackFixture Fixture;
		Fixture.Edit(Case.File, Case.Edits);
		const TArray<FString> Errors = Fixture.Problems();
		std::vector<std::string> Got;
		for (const FString& Error : Errors)
		{
			Got.push_back(Str(Error));
		}
		EXPECT_EQ(Got, Case.Problems);
	}

	// Letters beyond ASCII are no control characters.
	FPackFixture Accented;
	Accented.Edit("manifest.json", {{"pack_id", "\"F\\u00fcnf \\u00c9tapes\""}});
	EXPECT_TRUE(Accented.Problems().IsEmpty()) << JoinLines(Accented.Problems());
}
