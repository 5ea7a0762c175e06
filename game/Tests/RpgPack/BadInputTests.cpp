// Packs written badly on purpose: every problem is reported in order, nothing crashes, and a
// single slip gives exactly one problem that names its file and key path.

#include "PackFixture.h"
#include "RpgPackSubsystem.h"

#include "Misc/Paths.h"
#include "Serialization/JsonSerializer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The order in which the loader is expected to report. A file's position here is also its index in
// PerFile, so a further file needs an entry here and a change of each literal 11 below.
const char* const DriverOrder[] = {"manifest.json", "world_bible.json", "progression.json", "abilities.json", "classes.json", "enemies.json",
	"items.json", "loot.json", "world_map.json", "npcs.json", "quests.json"};

// A problem starts with the file's name, followed by ":" when it concerns the file as a whole or
// by "/" when a key path comes next: "abilities.json/abilities/3: ..." gives 3. Anything else
// gives -1, which the caller treats as a failure.
int32 FileIndexOf(const FString& Problem)
{
	for (int32 i = 0; i < 11; ++i)
	{
		const FString Name(DriverOrder[i]);
		if (Problem.StartsWith(Name + ":", ESearchCase::CaseSensitive) || Problem.StartsWith(Name + "/", ESearchCase::CaseSensitive))
		{
			return i;
		}
	}
	return -1;
}
} // namespace

// The texts are all well-formed JSON with values of the wrong type or size, so the parser accepts
// them and the checks on single fields have to find the trouble.
TEST(BadPackTest, EveryFileMangled)
{
	FPackFixture Fixture;
	Fixture.Write("manifest.json", R"({"pack_id": [], "schema_version": "NaN", "title": {}, "seed": 1e308, "level_cap": -1e308})");
	Fixture.Write("world_bible.json", R"({"title": null, "tagline": [1], "tone": 3, "setting": true, "factions": ["a", "b"], "regions": {"id": "x"}})");
	Fixture.Write("progression.json", R"({"xp_to_next": [1e308, -1e308, "nan", [], {}, "99999999999"]})");
	Fixture.Write("abilities.json", R"({"abilities": ["slash", 5, null, {"id": 5, "base_power": "inf", "cast_time_s": "-", "effect": []}, {"effect": {}}]})");
	Fixture.Write("classes.json", R"({"classes": [{"base_stats": [], "growth_per_level": {"health": "1e5"}, "abilities": ["x"], "weapon_types": [1, [2]]}]})");
	Fixture.Write("enemies.json", R"({"enemies": [{"level_range": "1-2", "look": {"tint": 12345, "scale": "big"}, "region_ids": {}, "is_boss": []}]})");
	Fixture.Write("items.json", R"({"items": [{"required_level": 1e300, "value_gold": -1e300, "stats": "none"}]})");
	Fixture.Write("loot.json", R"({"loot_tables": [{"gold": [1e308, "x"], "entries": [[], "y"], "drop_chance": "often"}]})");
	Fixture.Write("world_map.json", R"({"regions": [{"town": 1, "landmarks": [{"position": "NaN"}, 7]}, "x"]})");
	Fixture.Write("npcs.json", R"({"npcs": [{"lines": "hello"}, [], {"id": {"a": 1}}]})");
	Fixture.Write("quests.json", R"({"quests": [{"objectives": [{"count": -1e308}, null], "reward": [], "is_main": "maybe"}]})");

	FRpgPack Pack;
	TArray<FString> Errors;
	// The load fails, yet Pack keeps what could be read; the value checks near the end of the test
	// rely on that.
	EXPECT_FALSE(Fixture.Load(Pack, Errors));

	// Every file has its say, in the driver's order, and nothing else is said.
	int32 Previous = 0;
	TArray<int32> PerFile;
	PerFile.SetNum(11);
	for (const FString& Error : Errors)
	{
		const int32 Index = FileIndexOf(Error);
		ASSERT_GE(Index, 0) << Str(Error);
		// Indices may repeat but not fall: a file's problems stand together, and the files follow
		// the driver's order.
		EXPECT_GE(Index, Previous) << Str(Error);
		Previous = Index;
		++PerFile[Index];
	}
	for (int32 i = 0; i < 11; ++i)
	{
		// Progression elements are never refused: bad ones count as 0.
		EXPECT_EQ(PerFile[i] > 0, i != 2) << DriverOrder[i];
	}
	// A sample of what it says.
	auto Has = [&Errors](const char* Text) { return Errors.Contains(FString(Text)); };
	// The text "NaN" counts as 0 here, so the complaint is about an unsupported version rather
	// than a missing field.
	EXPECT_TRUE(Has("manifest.json: schema_version 0 is not supported (runtime supports 1)"));
	EXPECT_TRUE(Has("world_bible.json/factions/1: expected an object"));
	EXPECT_TRUE(Has("world_bible.json: missing or invalid string field 'main_conflict'"));
	EXPECT_TRUE(Has("world_bible.json: missing or invalid array field 'regions'"));
	EXPECT_TRUE(Has("abilities.json/abilities/3: missing or invalid number field 'base_power'"));
	EXPECT_TRUE(Has("abilities.json/abilities/4/effect: missing or invalid string field 'type'"));
	EXPECT_TRUE(Has("classes.json/classes/0: 'weapon_types' must contain only strings"));
	EXPECT_TRUE(Has("classes.json/classes/0/abilities/0: expected an object"));
	EXPECT_TRUE(Has("enemies.json/enemies/0: 'level_range' must have exactly two numbers"));
	EXPECT_TRUE(Has("loot.json/loot_tables/0/entries/1: expected an object"));
	EXPECT_TRUE(Has("world_map.json/regions/1: expected an object"));
	EXPECT_TRUE(Has("npcs.json/npcs/2: missing or invalid string field 'id'"));
	EXPECT_TRUE(Has("quests.json/quests/0/objectives/1: expected an object"));

	// Huge numbers saturate rather than wrap.
	EXPECT_EQ(Pack.Manifest.Seed, INT64_MAX);
	EXPECT_EQ(Pack.Manifest.LevelCap, INT32_MIN);
	// 1e308 and -1e308 stop at the 32-bit limits; "nan", the list and the object give 0; the
	// quoted "99999999999" is read as a number and, being above 2147483647, stops at the limit
	// too.
	EXPECT_EQ(Pack.XpToNext, (TArray<int32>{INT32_MAX, INT32_MIN, 0, 0, 0, INT32_MAX}));
	EXPECT_EQ(Pack.Items[0].RequiredLevel, INT32_MAX);
	EXPECT_EQ(Pack.Items[0].ValueGold, INT32_MIN);
	EXPECT_EQ(Pack.LootTables[0].GoldMin, INT32_MAX);
	// Unlike the level cap, the -1e308 given here doesn't end at INT32_MIN: the count comes out as
	// 1.
	EXPECT_EQ(Pack.Quests[0].Objectives[0].Count, 1);
	EXPECT_FLOAT_EQ(Pack.Map[0].Landmarks[0].Position, 0.05f);

	// The same folder gives the same list again.
	FRpgPack Again;
	TArray<FString> AgainErrors;
	Fixture.Load(Again, AgainErrors);
	EXPECT_EQ(AgainErrors, Errors);
}

TEST(BadPackTest, OneTypoGivesOneProblemNamingItsPlace)
{
	struct FCase
	{
		const char* File;
		TArray<FPackEdit> Edits;
		std::string Expected;
	};
	// The first two cases misspell a key with a pair of edits, one for the right key and one for
	// the wrong; only the missing key is reported, not the unknown one. "1O" ends in a letter, so
	// it isn't read as a number. In the last case the field itself is well formed and the fault
	// shows only when the table is checked against the items, hence a message without a key path.
	const std::vector<FCase> Cases = {
		{"abilities.json", {{"abilities/1/cooldown_s", ""}, {"abilities/1/coldown_s", "10"}}, "abilities.json/abilities/1: missing or invalid number field 'cooldown_s'"},
		{"quests.json", {{"quests/0/objectives/0/target", ""}, {"quests/0/objectives/0/taget", "\"wolf\""}},
			"quests.json/quests/0/objectives/0: missing or invalid string field 'target'"},
		{"classes.json", {{"classes/0/base_stats/armor", "\"1O\""}}, "classes.json/classes/0/base_stats: missing or invalid number field 'armor'"},
		{"loot.json", {{"loot_tables/0/entries/0/item_id", "\"swrod\""}}, "loot.json: table 'wolf_loot' drops unknown item 'swrod'"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Expected);
		FPackFixture Fixture;
		Fixture.Edit(Case.File, Case.Edits);
		const TArray<FString> Errors = Fixture.Problems();
		// Exactly one problem: a slip must not set off further complaints about the same record.
		ASSERT_EQ(Errors.Num(), 1) << JoinLines(Errors);
		EXPECT_EQ(Str(Errors[0]), Case.Expected);
	}

	// A syntax slip: the file is named, with the parser's own account of where it broke.
	FPackFixture Fixture;
	std::string Text = FPackFixture::SoundFile("enemies.json");
	// The key with its quotes is 9 characters long, so the offset 9 lands on the colon after it;
	// the assertion below guards the erase against a wrong position.
	const size_t Colon = Text.find("\"is_boss\":") + 9;
	ASSERT_EQ(Text[Colon], ':');
	Text.erase(Colon, 1);
	Fixture.Write("enemies.json", Text);
	const TArray<FString> Errors = Fixture.Problems();
	ASSERT_EQ(Errors.Num(), 1) << JoinLines(Errors);
	// With position 0 rfind can match only at the very start, so this tests for a prefix.
	EXPECT_EQ(Str(Errors[0]).rfind("enemies.json: not valid JSON (", 0), 0u) << Str(Errors[0]);
	EXPECT_GT(Errors[0].Len(), FString("enemies.json: not valid JSON ()").Len());
}

TEST(BadPackTest, HostileFilesGiveOneProblemEach)
{
	struct FCase
	{
		const char* Name;
		std::string Text;
	};
	// As many brackets are closed as opened, so depth is the only thing wrong with this text.
	const std::string Deep = std::string(10000, '[') + std::string(10000, ']');
	const std::vector<FCase> Cases = {
		{"bytes that are not UTF-8", std::string("{\"items\": [{\"id\": \"\xC3\x28\xFF\"}]}")},
		{"ten thousand levels of nesting", "{\"items\": " + Deep + "}"},
		{"a number beyond double", R"({"items": [{"id": "x", "required_level": 1e999}]})"},
		{"a lone byte order mark", "\xEF\xBB\xBF"},
		{"text after the document", R"({"items": []} {"items": []})"},
	};
	// The pack loaded before stays in use through every one of them.
	FPackFixture Good;
	const std::unique_ptr<URpgPackSubsystem> Packs(NewObject<URpgPackSubsystem>());
	TArray<FString> GoodErrors;
	ASSERT_TRUE(Packs->LoadPack(Good.Dir(), GoodErrors)) << JoinLines(GoodErrors);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FPackFixture Fixture;
		Fixture.Write("items.json", Case.Text);
		TArray<FString> Errors;
		EXPECT_FALSE(Packs->LoadPack(Fixture.Dir(), Errors));
		ASSERT_GE(Errors.Num(), 1);
		EXPECT_EQ(Str(Errors[0]).rfind("items.json", 0), 0u) << JoinLines(Errors);
		// A failed load must leave the pack in use alone: the folder is still the good one, and
		// "sword" is found although the fixture's items.json is broken.
		EXPECT_EQ(Str(Packs->GetPackDirectory()), Str(Good.Dir()));
		EXPECT_NE(Packs->FindItem("sword"), nullptr);
	}
}

TEST(BadPackTest, OversizedFileIsRefusedUnread)
{
	FPackFixture Fixture;
	const std::string Path(*FPaths::Combine(Fixture.Dir(), "items.json"));
	// A sparse gigabyte: refused by its size, never read into memory.
	std::filesystem::resize_file(Path, 1ull << 30);
	const TArray<FString> Errors = Fixture.Problems();
	ASSERT_EQ(Errors.Num(), 1) << JoinLines(Errors);
	// The limit is taken from the serializer, so it can change without breaking the test as long
	// as it stays below the file's 2^30 = 1073741824 bytes.
	EXPECT_EQ(Str(Errors[0]), Str(FString::Printf("items.json: not valid JSON (text larger than %d bytes)", static_cast<int64>(FJsonSerializer::MaxTextBytes))));
}
