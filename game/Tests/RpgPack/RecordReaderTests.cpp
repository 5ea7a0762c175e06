// Each case breaks or bends one record of the sound fixture pack and expects exactly the listed
// problems (the validator adds none to a sound pack, and does not run after a reading problem).

#include "PackFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// One row of a table. Edits change File in a fresh copy of the fixture pack, Problems is the exact
// list the load must report, and Check, if set, looks at the pack that came out. An empty Problems
// list also means that the load must succeed.
struct FReaderCase
{
	const char* Name;
	const char* File;
	// A path walks object keys and zero-based array indexes, so "abilities/1/effect/magnitude" is
	// a field of the second ability. Values are JSON text: a string needs its own escaped quotes,
	// as in "\"burn\"", while a bare null is the JSON null.
	TArray<FPackEdit> Edits;
	std::vector<std::string> Problems;
	// Also runs when problems are expected, so a row can pin down what a failed read leaves in the
	// pack.
	std::function<void(const FRpgPack&)> Check;
};

// Builds a new fixture, pack and error list for each row, so no edit or result leaks into the next
// one. The EXPECT checks let later rows run after one has failed.
void RunCases(const std::vector<FReaderCase>& Cases)
{
	for (const FReaderCase& Case : Cases)
	{
		// All rows share the assertions below, so the name is what tells a reader which row
		// failed.
		SCOPED_TRACE(Case.Name);
		FPackFixture Fixture;
		// Must come before Load, which has to see the edited file.
		Fixture.Edit(Case.File, Case.Edits);
		FRpgPack Pack;
		TArray<FString> Errors;
		const bool bOk = Fixture.Load(Pack, Errors);
		std::vector<std::string> Got;
		for (const FString& Error : Errors)
		{
			Got.push_back(Str(Error));
		}
		// Compares whole lists, so a changed order, a repeated problem or an extra one fails the
		// row, not just a missing one.
		EXPECT_EQ(Got, Case.Problems);
		// The return value has to agree with the list: true exactly when no problem is expected.
		EXPECT_EQ(bOk, Case.Problems.empty());
		// Rows that pass nullptr hold an empty function, and calling that would throw. An ASSERT
		// inside a check leaves just the lambda, so the remaining rows still run.
		if (Case.Check)
		{
			Case.Check(Pack);
		}
	}
}
} // namespace

// Shows which faults are reported and which are let through. An effect that is not an object
// counts as absent without a problem, but an effect object lacking its magnitude is a problem. In
// the table order row the edits name range_m first, yet the problem for name comes first: the
// reader's own field order decides.
TEST(RecordReaderTest, Abilities)
{
	RunCases({
		{"cast time missing derives", "abilities.json", {}, {}, [](const FRpgPack& P) { EXPECT_FLOAT_EQ(P.Abilities[0].CastTimeSeconds, -1.0f); }},
		{"cast time zero is kept", "abilities.json", {{"abilities/0/cast_time_s", "0"}}, {}, [](const FRpgPack& P) { EXPECT_FLOAT_EQ(P.Abilities[0].CastTimeSeconds, 0.0f); }},
		{"effect without magnitude", "abilities.json", {{"abilities/1/effect/magnitude", ""}},
			{"abilities.json/abilities/1/effect: missing or invalid number field 'magnitude'"},
			[](const FRpgPack& P)
			{
				// One bad field does not discard the effect: it stays present, the magnitude
				// becomes 0 and the type is still read.
				EXPECT_TRUE(P.Abilities[1].bHasEffect);
				EXPECT_FLOAT_EQ(P.Abilities[1].Effect.Magnitude, 0.0f);
				EXPECT_EQ(Str(P.Abilities[1].Effect.Type), "heal");
			}},
		{"effect that is a string is absent", "abilities.json", {{"abilities/0/effect", "\"burn\""}}, {}, [](const FRpgPack& P) { EXPECT_FALSE(P.Abilities[0].bHasEffect); }},
		{"effect that is null is absent", "abilities.json", {{"abilities/0/effect", "null"}}, {}, [](const FRpgPack& P) { EXPECT_FALSE(P.Abilities[0].bHasEffect); }},
		{"problems keep table order", "abilities.json", {{"abilities/0/range_m", ""}, {"abilities/0/name", "null"}},
			{"abilities.json/abilities/0: missing or invalid string field 'name'", "abilities.json/abilities/0: missing or invalid number field 'range_m'"}, nullptr},
		{"number as text and key in another case", "abilities.json", {{"abilities/0/cooldown_s", ""}, {"abilities/0/Cooldown_S", "\"4.5\""}}, {},
			[](const FRpgPack& P) { EXPECT_FLOAT_EQ(P.Abilities[0].CooldownSeconds, 4.5f); }},
		{"number that is no number", "abilities.json", {{"abilities/0/base_power", "\"ten\""}}, {"abilities.json/abilities/0: missing or invalid number field 'base_power'"},
			[](const FRpgPack& P) { EXPECT_FLOAT_EQ(P.Abilities[0].BasePower, 0.0f); }},
		{"element that is no object", "abilities.json", {{"abilities/0", "\"slash\""}}, {"abilities.json/abilities/0: expected an object"},
			[](const FRpgPack& P)
			{
				// The bad element is skipped, not stored as an empty record, so "drink" moves from
				// index 1 in the file to index 0 in the pack. Indexes in problem texts are those
				// of the file and can differ from those in the pack.
				ASSERT_EQ(P.Abilities.Num(), 1);
				EXPECT_EQ(Str(P.Abilities[0].Id), "drink");
			}},
		{"array missing", "abilities.json", {{"abilities", ""}}, {"abilities.json: missing or invalid array field 'abilities'"}, nullptr},
	});
}

// A missing object gives one problem for the object and none for the fields inside it, while a
// missing field inside a present object is named with the longer path and leaves its neighbours
// intact (health stays 10). Whole numbers drop their fraction, so 2.5 becomes 2. A missing
// unlock_level is stored as 0, although a new FRpgClassAbility starts at 1.
TEST(RecordReaderTest, Classes)
{
	RunCases({
		{"growth missing", "classes.json", {{"classes/0/growth_per_level", ""}}, {"classes.json/classes/0: missing or invalid object field 'growth_per_level'"},
			[](const FRpgPack& P) { EXPECT_FLOAT_EQ(P.Classes[0].GrowthPerLevel.Health, 0.0f); }},
		{"growth without armor", "classes.json", {{"classes/0/growth_per_level/armor", ""}},
			{"classes.json/classes/0/growth_per_level: missing or invalid number field 'armor'"},
			[](const FRpgPack& P) { EXPECT_FLOAT_EQ(P.Classes[0].GrowthPerLevel.Health, 10.0f); }},
		{"unlock level missing", "classes.json", {{"classes/0/abilities/0/unlock_level", ""}},
			{"classes.json/classes/0/abilities/0: missing or invalid number field 'unlock_level'"},
			[](const FRpgPack& P) { EXPECT_EQ(P.Classes[0].Abilities[0].UnlockLevel, 0); }},
		{"unlock level truncated", "classes.json", {{"classes/0/abilities/0/unlock_level", "2.5"}}, {},
			[](const FRpgPack& P) { EXPECT_EQ(P.Classes[0].Abilities[0].UnlockLevel, 2); }},
		{"class ability that is no object", "classes.json", {{"classes/0/abilities/0", "5"}}, {"classes.json/classes/0/abilities/0: expected an object"},
			[](const FRpgPack& P) { EXPECT_TRUE(P.Classes[0].Abilities.IsEmpty()); }},
		{"weapon types with non-strings", "classes.json", {{"classes/0/weapon_types", "[\"sword\", null, {}, 3]"}},
			{"classes.json/classes/0: 'weapon_types' must contain only strings", "classes.json/classes/0: 'weapon_types' must contain only strings"},
			[](const FRpgPack& P)
			{
				// Of "sword", null, {} and 3, the null and the object are dropped with one problem
				// each, which is why the same text is expected twice. The number is kept as text,
				// so "3" ends up at index 1.
				ASSERT_EQ(P.Classes[0].WeaponTypes.Num(), 2);
				EXPECT_EQ(Str(P.Classes[0].WeaponTypes[1]), "3");
			}},
		{"weapon types missing", "classes.json", {{"classes/0/weapon_types", ""}}, {"classes.json/classes/0: missing or invalid array field 'weapon_types'"}, nullptr},
	});
}

// Required fields are strict, while the look is lenient: without one, or with values of the wrong
// kind, the defaults stay and nothing is reported. A missing level range gives two problems, since
// the check for two numbers still runs after the array was not found; a range of three numbers
// fails just that second check.
TEST(RecordReaderTest, Enemies)
{
	RunCases({
		{"region ids with a number and a null", "enemies.json", {{"enemies/0/region_ids", "[7, null]"}}, {"enemies.json/enemies/0: 'region_ids' must contain only strings"},
			[](const FRpgPack& P)
			{
				// 7 is turned into the text "7"; the null is reported and skipped.
				ASSERT_EQ(P.Enemies[0].RegionIds.Num(), 1);
				EXPECT_EQ(Str(P.Enemies[0].RegionIds[0]), "7");
			}},
		{"level range missing", "enemies.json", {{"enemies/0/level_range", ""}},
			{"enemies.json/enemies/0: missing or invalid array field 'level_range'", "enemies.json/enemies/0: 'level_range' must have exactly two numbers"},
			[](const FRpgPack& P)
			{
				// An unreadable range leaves both ends at their default of 1, unlike a missing
				// single number such as unlock_level, which is stored as 0.
				EXPECT_EQ(P.Enemies[0].MinLevel, 1);
				EXPECT_EQ(P.Enemies[0].MaxLevel, 1);
			}},
		{"level range of three", "enemies.json", {{"enemies/0/level_range", "[1, 2, 3]"}}, {"enemies.json/enemies/0: 'level_range' must have exactly two numbers"}, nullptr},
		{"no look keeps defaults", "enemies.json", {}, {},
			[](const FRpgPack& P)
			{
				// 0 here means that the pack gave no scale, so it is not a size to draw with.
				EXPECT_FLOAT_EQ(P.Enemies[0].LookScale, 0.0f);
				EXPECT_EQ(P.Enemies[0].LookTint, FLinearColor::White);
			}},
		{"look with scale and tint", "enemies.json", {{"enemies/0/look", R"({"scale": 1.5, "tint": "#ff0000", "art_hint": "grey"})"}}, {},
			[](const FRpgPack& P)
			{
				EXPECT_FLOAT_EQ(P.Enemies[0].LookScale, 1.5f);
				// The text has no alpha, which becomes 1. The channels are all 0 or 1, values that
				// a gamma conversion would not change, so this row does not tell whether the tint
				// is converted.
				EXPECT_EQ(P.Enemies[0].LookTint, FLinearColor(1.0f, 0.0f, 0.0f, 1.0f));
				EXPECT_EQ(Str(P.Enemies[0].ArtHint), "grey");
			}},
		{"look of wrong kinds adds nothing", "enemies.json", {{"enemies/0/look", R"({"scale": "big", "tint": [1]})"}}, {},
			[](const FRpgPack& P) { EXPECT_EQ(P.Enemies[0].LookTint, FLinearColor::White); }},
		{"boss flag from text", "enemies.json", {{"enemies/0/is_boss", "\"Yes\""}}, {}, [](const FRpgPack& P) { EXPECT_TRUE(P.Enemies[0].bIsBoss); }},
		{"boss flag missing", "enemies.json", {{"enemies/0/is_boss", ""}}, {"enemies.json/enemies/0: missing or invalid boolean field 'is_boss'"}, nullptr},
		{"base stats not an object", "enemies.json", {{"enemies/0/base_stats", "[20, 3, 0]"}}, {"enemies.json/enemies/0: missing or invalid object field 'base_stats'"}, nullptr},
		{"growth without damage", "enemies.json", {{"enemies/0/growth_per_level/damage", ""}},
			{"enemies.json/enemies/0/growth_per_level: missing or invalid number field 'damage'"}, nullptr},
		{"keys of every kind in another case", "enemies.json",
			{{"enemies/0/is_boss", ""}, {"enemies/0/IS_BOSS", "true"}, {"enemies/0/base_stats", ""}, {"enemies/0/Base_Stats", R"({"HEALTH": 30, "damage": 3, "Armor": 1})"},
				{"enemies/0/region_ids", ""}, {"enemies/0/Region_IDs", R"(["woods"])"}},
			{},
			[](const FRpgPack& P)
			{
				// Key case is ignored for booleans, objects, arrays and also for keys inside a
				// nested object, as HEALTH and Armor show.
				EXPECT_TRUE(P.Enemies[0].bIsBoss);
				EXPECT_FLOAT_EQ(P.Enemies[0].BaseStats.Health, 30.0f);
				EXPECT_FLOAT_EQ(P.Enemies[0].BaseStats.Armor, 1.0f);
				ASSERT_EQ(P.Enemies[0].RegionIds.Num(), 1);
				EXPECT_EQ(Str(P.Enemies[0].RegionIds[0]), "woods");
			}},
	});
}

// The stats object is required but its keys are not: an armor of "x" is passed over without a
// problem and the health beside it is still read. Gold follows the same two-number rule as level
// ranges, so a missing array gives two problems and a short one gives one.
TEST(RecordReaderTest, ItemsAndLoot)
{
	RunCases({
		{"required level missing", "items.json", {{"items/0/required_level", ""}}, {"items.json/items/0: missing or invalid number field 'required_level'"},
			[](const FRpgPack& P) { EXPECT_EQ(P.Items[0].RequiredLevel, 0); }},
		{"value gold optional, empty stats", "items.json", {}, {},
			[](const FRpgPack& P)
			{
				// This row has no edits: the fixture's second item has no value_gold and an empty
				// stats object, and both simply give zeros. The first item's damage of 5 shows
				// that the zero is not what every item gets.
				EXPECT_EQ(P.Items[1].ValueGold, 0);
				EXPECT_FLOAT_EQ(P.Items[1].Stats.WeaponDamage, 0.0f);
				EXPECT_FLOAT_EQ(P.Items[0].Stats.WeaponDamage, 5.0f);
				EXPECT_EQ(Str(P.Items[1].OnUseAbility), "drink");
			}},
		{"stats missing", "items.json", {{"items/0/stats", ""}}, {"items.json/items/0: missing or invalid object field 'stats'"}, nullptr},
		{"stats keys are optional", "items.json", {{"items/0/stats", R"({"armor": "x", "health": 7})"}}, {},
			[](const FRpgPack& P) { EXPECT_FLOAT_EQ(P.Items[0].Stats.Health, 7.0f); }},
		{"gold of one number", "loot.json", {{"loot_tables/0/gold", "[5]"}}, {"loot.json/loot_tables/0: 'gold' must have exactly two numbers"},
			[](const FRpgPack& P)
			{
				// With [5] neither end is taken, so the 5 does not show up as a minimum on its
				// own.
				EXPECT_EQ(P.LootTables[0].GoldMin, 0);
				EXPECT_EQ(P.LootTables[0].GoldMax, 0);
			}},
		{"gold in any order", "loot.json", {{"loot_tables/0/gold", "[10, 3]"}}, {},
			[](const FRpgPack& P)
			{
				// The pair is stored as written and not sorted, so GoldMin can be greater than
				// GoldMax in a pack that loaded without problems.
				EXPECT_EQ(P.LootTables[0].GoldMin, 10);
				EXPECT_EQ(P.LootTables[0].GoldMax, 3);
			}},
		{"gold missing", "loot.json", {{"loot_tables/0/gold", ""}},
			{"loot.json/loot_tables/0: missing or invalid array field 'gold'", "loot.json/loot_tables/0: 'gold' must have exactly two numbers"}, nullptr},
		{"entry weight missing", "loot.json", {{"loot_tables/0/entries/1/weight", ""}}, {"loot.json/loot_tables/0/entries/1: missing or invalid number field 'weight'"},
			[](const FRpgPack& P) { EXPECT_FLOAT_EQ(P.LootTables[0].Entries[1].Weight, 0.0f); }},
		{"entry that is no object", "loot.json", {{"loot_tables/0/entries/0", "\"sword\""}}, {"loot.json/loot_tables/0/entries/0: expected an object"}, nullptr},
	});
}

// Landmark positions are clamped to 0.05 to 0.95 without a problem: 2 becomes 0.95 and -1 becomes
// 0.05. A missing position is reported, read as 0 and then clamped to 0.05, so the record's
// default of 0.5 does not survive. A town that is not an object means no town, but a town object
// has to be complete.
TEST(RecordReaderTest, WorldMapAndNpcs)
{
	RunCases({
		{"town without description", "world_map.json", {{"regions/0/town/description", ""}},
			{"world_map.json/regions/0/town: missing or invalid string field 'description'"},
			[](const FRpgPack& P)
			{
				EXPECT_TRUE(P.Map[0].bHasTown);
				EXPECT_EQ(Str(P.Map[0].TownName), "Millby");
			}},
		{"town that is no object", "world_map.json", {{"regions/0/town", "\"Millby\""}}, {}, [](const FRpgPack& P) { EXPECT_FALSE(P.Map[0].bHasTown); }},
		{"position above the range", "world_map.json", {{"regions/0/landmarks/0/position", "2"}}, {},
			[](const FRpgPack& P) { EXPECT_FLOAT_EQ(P.Map[0].Landmarks[0].Position, 0.95f); }},
		{"position below the range", "world_map.json", {{"regions/0/landmarks/0/position", "-1"}}, {},
			[](const FRpgPack& P) { EXPECT_FLOAT_EQ(P.Map[0].Landmarks[0].Position, 0.05f); }},
		{"position missing", "world_map.json", {{"regions/0/landmarks/0/position", ""}},
			{"world_map.json/regions/0/landmarks/0: missing or invalid number field 'position'"},
			[](const FRpgPack& P) { EXPECT_FLOAT_EQ(P.Map[0].Landmarks[0].Position, 0.05f); }},
		{"landmarks missing", "world_map.json", {{"regions/1/landmarks", ""}}, {"world_map.json/regions/1: missing or invalid array field 'landmarks'"}, nullptr},
		{"lines of mixed kinds", "npcs.json", {{"npcs/0/lines", R"(["Hi", 5, null, {}, ""])"}}, {},
			[](const FRpgPack& P)
			{
				// Lines are read more leniently than weapon_types or region_ids: null and {} are
				// dropped without a problem. The number becomes text and the empty string is kept,
				// which leaves "Hi", "5" and "" in that order.
				ASSERT_EQ(P.Npcs[0].Lines.Num(), 3);
				EXPECT_EQ(Str(P.Npcs[0].Lines[1]), "5");
				EXPECT_EQ(Str(P.Npcs[0].Lines[2]), "");
			}},
		{"lines missing or no array", "npcs.json", {{"npcs/0/lines", "\"Hi\""}}, {}, [](const FRpgPack& P) { EXPECT_TRUE(P.Npcs[0].Lines.IsEmpty()); }},
		{"role is text", "npcs.json", {{"npcs/0/role", "7"}}, {}, [](const FRpgPack& P) { EXPECT_EQ(Str(P.Npcs[0].Role), "7"); }},
		{"greeting missing", "npcs.json", {{"npcs/0/greeting", ""}}, {"npcs.json/npcs/0: missing or invalid string field 'greeting'"}, nullptr},
	});
}

// Objective counts are raised to at least 1, so 0 and -5 both give 1 without a problem. A missing
// count is reported and still ends up as 1, whereas a missing quest level stays at 0. Flags accept
// a number, so 1 reads as true.
TEST(RecordReaderTest, Quests)
{
	RunCases({
		{"reward missing", "quests.json", {{"quests/0/reward", ""}}, {"quests.json/quests/0: missing or invalid object field 'reward'"},
			[](const FRpgPack& P)
			{
				// Nothing of the reward is filled in, and the one problem names the object, not xp
				// or gold.
				EXPECT_EQ(P.Quests[0].RewardXp, 0);
				EXPECT_EQ(P.Quests[0].RewardGold, 0);
				EXPECT_TRUE(P.Quests[0].RewardItem.IsNone());
			}},
		{"reward without xp", "quests.json", {{"quests/0/reward/xp", ""}}, {"quests.json/quests/0/reward: missing or invalid number field 'xp'"}, nullptr},
		{"count zero and negative give one", "quests.json", {{"quests/0/objectives/0/count", "0"}, {"quests/0/objectives/1/count", "-5"}}, {},
			[](const FRpgPack& P)
			{
				EXPECT_EQ(P.Quests[0].Objectives[0].Count, 1);
				EXPECT_EQ(P.Quests[0].Objectives[1].Count, 1);
			}},
		{"count missing", "quests.json", {{"quests/0/objectives/0/count", ""}}, {"quests.json/quests/0/objectives/0: missing or invalid number field 'count'"},
			[](const FRpgPack& P) { EXPECT_EQ(P.Quests[0].Objectives[0].Count, 1); }},
		{"level missing stores zero", "quests.json", {{"quests/1/level", ""}}, {"quests.json/quests/1: missing or invalid number field 'level'"},
			[](const FRpgPack& P) { EXPECT_EQ(P.Quests[1].Level, 0); }},
		{"objective that is no object", "quests.json", {{"quests/0/objectives/1", "\"go\""}}, {"quests.json/quests/0/objectives/1: expected an object"},
			[](const FRpgPack& P) { EXPECT_EQ(P.Quests[0].Objectives.Num(), 1); }},
		{"main flag as number", "quests.json", {{"quests/1/is_main", "1"}}, {}, [](const FRpgPack& P) { EXPECT_TRUE(P.Quests[1].bIsMain); }},
	});
}

// A missing schema version is read as 0, and the version check then rejects that 0, hence two
// problems. The fraction is dropped before the check, so 1.9 passes as 1. Truncation goes toward
// zero: a seed of -3.9 becomes -3, not -4. A missing level_cap is stored as 0 instead of the
// record's default of 20.
TEST(RecordReaderTest, ManifestAndWorldBible)
{
	RunCases({
		{"schema version missing", "manifest.json", {{"schema_version", ""}},
			{"manifest.json: missing or invalid number field 'schema_version'", "manifest.json: schema_version 0 is not supported (runtime supports 1)"}, nullptr},
		{"schema version two", "manifest.json", {{"schema_version", "2"}}, {"manifest.json: schema_version 2 is not supported (runtime supports 1)"}, nullptr},
		{"schema version as text", "manifest.json", {{"schema_version", "\"1\""}}, {}, nullptr},
		{"schema version truncated", "manifest.json", {{"schema_version", "1.9"}}, {}, nullptr},
		{"negative seed truncated", "manifest.json", {{"seed", "-3.9"}}, {}, [](const FRpgPack& P) { EXPECT_EQ(P.Manifest.Seed, -3); }},
		{"seed missing", "manifest.json", {{"seed", ""}}, {"manifest.json: missing or invalid number field 'seed'"}, [](const FRpgPack& P) { EXPECT_EQ(P.Manifest.Seed, 0); }},
		{"level cap missing stores zero", "manifest.json", {{"level_cap", ""}}, {"manifest.json: missing or invalid number field 'level_cap'"},
			[](const FRpgPack& P) { EXPECT_EQ(P.Manifest.LevelCap, 0); }},
		{"key in another case", "manifest.json", {{"pack_id", ""}, {"Pack_ID", "\"Mixed\""}}, {}, [](const FRpgPack& P) { EXPECT_EQ(P.Manifest.PackId, FName("mixed")); }},
		{"region without level range", "world_bible.json", {{"regions/1/level_range", ""}},
			{"world_bible.json/regions/1: missing or invalid array field 'level_range'", "world_bible.json/regions/1: 'level_range' must have exactly two numbers"},
			[](const FRpgPack& P)
			{
				// World bible regions treat a missing range as enemies do: two problems, and both
				// ends stay at 1.
				EXPECT_EQ(P.World.Regions[1].MinLevel, 1);
				EXPECT_EQ(P.World.Regions[1].MaxLevel, 1);
			}},
		{"level range of a fraction and a text", "world_bible.json", {{"regions/0/level_range", "[2.7, \"5\"]"}}, {},
			[](const FRpgPack& P)
			{
				// Each end is converted by itself: 2.7 is cut to 2 and the text "5" is read as the
				// number 5.
				EXPECT_EQ(P.World.Regions[0].MinLevel, 2);
				EXPECT_EQ(P.World.Regions[0].MaxLevel, 5);
			}},
		{"faction name as number", "world_bible.json", {{"factions/0/name", "7"}}, {}, [](const FRpgPack& P) { EXPECT_EQ(Str(P.World.Factions[0].Name), "7"); }},
		{"faction name null", "world_bible.json", {{"factions/0/name", "null"}}, {"world_bible.json/factions/0: missing or invalid string field 'name'"}, nullptr},
		{"faction that is a string", "world_bible.json", {{"factions/0", "\"farmers\""}}, {"world_bible.json/factions/0: expected an object"},
			[](const FRpgPack& P) { EXPECT_TRUE(P.World.Factions.IsEmpty()); }},
		{"controlling faction optional", "world_bible.json", {{"regions/0/controlling_faction", "[]"}}, {},
			[](const FRpgPack& P) { EXPECT_TRUE(P.World.Regions[0].ControllingFaction.IsNone()); }},
	});
}
