/*
 * Checks the exact text and order of the messages ValidatePack gives for a pack whose references
 * don't resolve. The sound pack comes from the fixture; each case copies it, breaks the copy in
 * memory and compares the whole list of messages, so an extra message fails as surely as a missing
 * one. The later tests cover the case of ids and the lowest level cap. The last one edits the
 * fixture's files instead and goes through its load, to show how the validator's messages stand
 * beside those from reading.
 */
#include "PackFixture.h"
#include "RpgPackValidator.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// A failed load is told through EXPECT, because ASSERT returns from the function and so can't be
// used in one that has a value to return. The pack is returned by value and outlives the fixture.
FRpgPack SoundPack()
{
	FPackFixture Fixture;
	FRpgPack Pack;
	TArray<FString> Errors;
	EXPECT_TRUE(Fixture.Load(Pack, Errors)) << JoinLines(Errors);
	return Pack;
}

// Turned into std::string so that gtest can compare the list with a plain vector and print both
// when they differ.
std::vector<std::string> Validate(const FRpgPack& Pack)
{
	TArray<FString> Errors;
	ValidatePack(Pack, Errors);
	std::vector<std::string> Out;
	for (const FString& Error : Errors)
	{
		Out.push_back(Str(Error));
	}
	return Out;
}
} // namespace

TEST(ValidatorTest, EachBrokenReferenceGivesItsMessage)
{
	struct FCase
	{
		const char* Name;
		std::function<void(FRpgPack&)> Break;
		std::vector<std::string> Expected;
	};
	// The indexes rely on the order of the fixture's files: Enemies[0] is 'wolf', Items[1] is
	// 'potion', Quests[0] is 'wolves' and Quests[1] is 'talk'. Reordering the fixture breaks these
	// cases.
	const std::vector<FCase> Cases = {
		{"sound pack", [](FRpgPack&) {}, {}},
		{"class ability", [](FRpgPack& P) { P.Classes[0].Abilities[0].AbilityId = "kick"; }, {"classes.json: class 'warrior' uses unknown ability 'kick'"}},
		{"enemy problems stand together, in order",
			[](FRpgPack& P)
			{
				// Copied before the wolf is broken, so the bear keeps a sound ability list and
				// loot table and has only its region wrong.
				FRpgEnemyDef Second = P.Enemies[0];
				Second.Id = "bear";
				Second.RegionIds = {FName("cave")};
				P.Enemies[0].Abilities = {FName("bite")};
				P.Enemies[0].LootTable = "wolf_drops";
				// 'meadow' is known and stands between two unknown regions, so the check has to go
				// on past both a bad and a good one.
				P.Enemies[0].RegionIds = {FName("swamp"), FName("meadow"), FName("hills")};
				P.Enemies.Add(Second);
			},
			{"enemies.json: enemy 'wolf' uses unknown ability 'bite'", "enemies.json: enemy 'wolf' uses unknown loot table 'wolf_drops'",
				"enemies.json: enemy 'wolf' is in unknown region 'swamp'", "enemies.json: enemy 'wolf' is in unknown region 'hills'",
				"enemies.json: enemy 'bear' is in unknown region 'cave'"}},
		{"enemy without loot table", [](FRpgPack& P) { P.Enemies[0].LootTable = FName(); }, {"enemies.json: enemy 'wolf' uses unknown loot table ''"}},
		{"item use", [](FRpgPack& P) { P.Items[1].OnUseAbility = "gulp"; }, {"items.json: item 'potion' uses unknown ability 'gulp'"}},
		{"item without use is fine", [](FRpgPack& P) { P.Items[1].OnUseAbility = FName(); }, {}},
		{"loot entry", [](FRpgPack& P) { P.LootTables[0].Entries[0].ItemId = "axe"; }, {"loot.json: table 'wolf_loot' drops unknown item 'axe'"}},
		{"map region", [](FRpgPack& P) { P.Map[1].RegionId = "desert"; }, {"world_map.json: unknown region 'desert'"}},
		{"townsperson on a landmark", [](FRpgPack& P) { P.Npcs[0].RegionId = "old_oak"; }, {"npcs.json: 'elder' lives in unknown region 'old_oak'"}},
		{"giver and turn-in unknown: once",
			[](FRpgPack& P)
			{
				P.Quests[0].Giver = "bob";
				P.Quests[0].TurnIn = "bob";
			},
			{"quests.json: quest 'wolves' is given or handed in by someone not in npcs.json"}},
		{"turn-in unknown", [](FRpgPack& P) { P.Quests[1].TurnIn = FName(); }, {"quests.json: quest 'talk' is given or handed in by someone not in npcs.json"}},
		{"requires", [](FRpgPack& P) { P.Quests[1].Requires = "sheep"; }, {"quests.json: quest 'talk' requires unknown quest 'sheep'"}},
		{"reward item", [](FRpgPack& P) { P.Quests[0].RewardItem = "crown"; }, {"quests.json: quest 'wolves' rewards unknown item 'crown'"}},
		{"kill a townsperson", [](FRpgPack& P) { P.Quests[0].Objectives[0].Target = "elder"; },
			{"quests.json: quest 'wolves' has a kill objective with unknown target 'elder'"}},
		{"talk to an enemy", [](FRpgPack& P) { P.Quests[1].Objectives[0].Target = "wolf"; },
			{"quests.json: quest 'talk' has a talk objective with unknown target 'wolf'"}},
		{"kill in another case is kill", [](FRpgPack& P) { P.Quests[0].Objectives[0].Type = "KILL"; }, {}},
		{"go to a region", [](FRpgPack& P) { P.Quests[0].Objectives[1].Target = "woods"; }, {}},
		{"go to a townsperson", [](FRpgPack& P) { P.Quests[0].Objectives[1].Target = "elder"; },
			{"quests.json: quest 'wolves' has a go_to objective with unknown target 'elder'"}},
		{"unknown type searches places", [](FRpgPack& P) { P.Quests[0].Objectives[1].Type = "Wander"; }, {}},
		{"unknown type as written",
			[](FRpgPack& P)
			{
				// 'Wander' passes above because its target is still a place. Here the target is an
				// enemy, so the search among places fails, and the message keeps the type's
				// capital letter.
				P.Quests[0].Objectives[1].Type = "Stroll";
				P.Quests[0].Objectives[1].Target = "wolf";
			},
			{"quests.json: quest 'wolves' has a Stroll objective with unknown target 'wolf'"}},
		{"objective without target", [](FRpgPack& P) { P.Quests[1].Objectives[0].Target = FName(); },
			{"quests.json: quest 'talk' has a talk objective with unknown target ''"}},
		{"progression too short",
			[](FRpgPack& P)
			{
				// A cap of 20 needs 20 - 1 = 19 steps, so 18 entries are one short and the 19 of
				// the next case fit.
				P.Manifest.LevelCap = 20;
				P.XpToNext.SetNum(18);
			},
			{"progression.json: needs 19 xp_to_next entries, has 18"}},
		{"progression fits", [](FRpgPack& P)
			{
				P.Manifest.LevelCap = 20;
				P.XpToNext.SetNum(19);
			},
			{}},
		{"a broken pack is reported in file order",
			[](FRpgPack& P)
			{
				// The edits go progression, quest, item, while the messages are expected the other
				// way round. Needing 2 entries means the fixture's own level cap is 3.
				P.XpToNext.Empty();
				P.Quests[0].RewardItem = "crown";
				P.Items[1].OnUseAbility = "gulp";
			},
			{"items.json: item 'potion' uses unknown ability 'gulp'", "quests.json: quest 'wolves' rewards unknown item 'crown'",
				"progression.json: needs 2 xp_to_next entries, has 0"}},
	};
	// Loaded once and copied for each case, so one case's damage doesn't reach the next.
	const FRpgPack Sound = SoundPack();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FRpgPack Pack = Sound;
		Case.Break(Pack);
		EXPECT_EQ(Validate(Pack), Case.Expected);
	}
}

TEST(ValidatorTest, IdsMatchWithoutCase)
{
	FRpgPack Pack = SoundPack();
	// FName equality ignores case, so 'WOLF' finds the enemy 'wolf' and 'Meadow' the region
	// 'meadow'.
	Pack.Quests[0].Objectives[0].Target = "WOLF";
	Pack.Enemies[0].RegionIds = {FName("Meadow")};
	EXPECT_TRUE(Validate(Pack).empty());
}

TEST(ValidatorTest, LowestLevelCapDoesNotOverflow)
{
	FRpgPack Pack = SoundPack();
	// The entries needed are the cap minus one, and INT32_MIN - 1 = -2147483649 doesn't fit in 32
	// bits. The message comes out right only if the subtraction is done in a wider type.
	Pack.Manifest.LevelCap = INT32_MIN;
	const std::vector<std::string> Problems = Validate(Pack);
	ASSERT_EQ(Problems.size(), 1u);
	EXPECT_EQ(Problems[0], "progression.json: needs -2147483649 xp_to_next entries, has 2");
}

TEST(ValidatorTest, RunsOnlyAfterACleanRead)
{
	FPackFixture Fixture;
	// A broken reference and a reading problem in an optional file: only the reading problem is told.
	Fixture.Edit("loot.json", {{"loot_tables/0/entries/0/item_id", "\"axe\""}});
	Fixture.Edit("npcs.json", {{"npcs/0/greeting", ""}});
	TArray<FString> Errors = Fixture.Problems();
	ASSERT_EQ(Errors.Num(), 1) << JoinLines(Errors);
	EXPECT_EQ(Str(Errors[0]), "npcs.json/npcs/0: missing or invalid string field 'greeting'");

	// The sound townspeople go back while the edit to loot.json stays, which leaves the
	// validator's message as the one problem.
	Fixture.Write("npcs.json", FPackFixture::SoundFile("npcs.json"));
	FRpgPack Pack;
	// Drops the message of the first load, so the one counted below can only come from the second.
	Errors.Empty();
	// A problem of the validator alone fails the load as well.
	EXPECT_FALSE(Fixture.Load(Pack, Errors));
	ASSERT_EQ(Errors.Num(), 1) << JoinLines(Errors);
	EXPECT_EQ(Str(Errors[0]), "loot.json: table 'wolf_loot' drops unknown item 'axe'");
}
