/*
 * Builds a small sound pack on disk and lets tests damage it in a controlled way. The texts below
 * are the source of truth: the constructor writes them into a fresh temporary folder, and an edit
 * parses one of them again, changes the JSON tree and writes it back. Loading then goes through
 * the real loader on that folder, so tests see the problems a user would get. The folder is
 * deleted with its fixture. Helpers at the end parse JSON and turn engine strings into standard
 * ones for comparison and messages.
 */
#include "PackFixture.h"

#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <unistd.h>

namespace
{
FString MakeTempFolder()
{
	// The process id keeps parallel test processes apart, and the atomic counter keeps folders
	// within one process apart: process 4711 gets rpgpack-test-4711-0, then rpgpack-test-4711-1.
	static std::atomic<int> Counter{0};
	const std::filesystem::path Path = std::filesystem::temp_directory_path() /
		("rpgpack-test-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++));
	// Process ids are reused, so a run that was killed may have left a folder of this name with
	// files in it.
	std::filesystem::remove_all(Path);
	std::filesystem::create_directories(Path);
	return FString(Path.string());
}

// The level cap of 3 goes with the two entries in SoundProgression, one for each step from level 1
// to 3. Change them together.
const char* const SoundManifest = R"({"pack_id": "fixture", "schema_version": 1, "title": "Fixture Pack", "seed": 42, "level_cap": 3})";

// Woods leaves out controlling_faction, so the fixture also covers an absent optional field.
const char* const SoundWorldBible = R"({
  "title": "Fixture World", "tagline": "A small world", "tone": "plain", "setting": "fields", "main_conflict": "wolves",
  "factions": [{"id": "farmers", "name": "Farmers", "description": "They farm.", "disposition": "friendly"}],
  "regions": [
    {"id": "meadow", "name": "Meadow", "description": "Grass.", "biome": "grassland", "level_range": [1, 2], "controlling_faction": "farmers"},
    {"id": "woods", "name": "Woods", "description": "Trees.", "biome": "forest", "level_range": [2, 3]}
  ]
})";

const char* const SoundProgression = R"({"xp_to_next": [100, 300]})";

const char* const SoundAbilities = R"({"abilities": [
  {"id": "slash", "name": "Slash", "description": "A cut.", "shape": "melee_arc", "damage_type": "physical",
   "base_power": 10, "power_per_level": 1, "cooldown_s": 1, "resource_cost": 0, "range_m": 2},
  {"id": "drink", "name": "Drink", "description": "Heals.", "shape": "self_buff", "damage_type": "holy",
   "base_power": 0, "power_per_level": 0, "cooldown_s": 10, "resource_cost": 0, "range_m": 0,
   "effect": {"type": "heal", "magnitude": 30, "duration_s": 0}}
]})";

const char* const SoundClasses = R"({"classes": [
  {"id": "warrior", "name": "Warrior", "description": "Hits things.", "role": "melee", "primary_stat": "strength", "resource": "rage",
   "base_stats": {"health": 100, "resource": 50, "strength": 10, "dexterity": 5, "intelligence": 2, "armor": 10},
   "growth_per_level": {"health": 10, "resource": 0, "strength": 2, "dexterity": 1, "intelligence": 0, "armor": 1},
   "abilities": [{"ability_id": "slash", "unlock_level": 1}], "weapon_types": ["sword"]}
]})";

// The ids tie the texts together: the wolf names the ability slash, the table wolf_loot and the
// region meadow. Renaming an id means following it through the other files, or the pack is no
// longer sound.
const char* const SoundEnemies = R"({"enemies": [
  {"id": "wolf", "name": "Wolf", "description": "Grey.", "family": "beast", "behaviour": "swarm", "level_range": [1, 2],
   "base_stats": {"health": 20, "damage": 3, "armor": 0}, "growth_per_level": {"health": 4, "damage": 1, "armor": 0},
   "abilities": ["slash"], "xp_base": 2, "loot_table": "wolf_loot", "region_ids": ["meadow"], "is_boss": false}
]})";

const char* const SoundItems = R"({"items": [
  {"id": "sword", "name": "Sword", "description": "Sharp.", "slot": "main_hand", "weapon_type": "sword", "rarity": "common",
   "required_level": 1, "value_gold": 5, "stats": {"weapon_damage": 5}},
  {"id": "potion", "name": "Potion", "description": "Red.", "slot": "consumable", "rarity": "common",
   "required_level": 1, "on_use_ability": "drink", "stats": {}}
]})";

// Both entries must exist in SoundItems; the potion in turn names the ability drink.
const char* const SoundLoot = R"({"loot_tables": [
  {"id": "wolf_loot", "drop_chance": 0.5, "gold": [1, 3], "entries": [{"item_id": "sword", "weight": 1}, {"item_id": "potion", "weight": 3}]}
]})";

const char* const SoundWorldMap = R"({"regions": [
  {"region_id": "meadow", "town": {"name": "Millby", "description": "A mill."},
   "landmarks": [{"id": "old_oak", "name": "Old Oak", "kind": "tree", "description": "Big.", "position": 0.3, "side": "left"}]},
  {"region_id": "woods", "landmarks": []}
]})";

const char* const SoundNpcs = R"({"npcs": [
  {"id": "elder", "name": "Elder Ann", "role": "Elder", "region_id": "meadow", "greeting": "Welcome.", "lines": ["Wolves again."]}
]})";

// Quests lean on most other files: elder in the npcs, wolf in the enemies, old_oak in the world
// map and sword in the items. The second quest requires the first.
const char* const SoundQuests = R"({"quests": [
  {"id": "wolves", "name": "Wolves", "is_main": true, "level": 1, "giver": "elder", "turn_in": "elder",
   "summary": "Kill wolves.", "offer": "Please?", "progress": "Well?", "complete": "Thanks.",
   "objectives": [{"type": "kill", "target": "wolf", "count": 2, "text": "Kill two wolves"},
                  {"type": "go_to", "target": "old_oak", "count": 1, "text": "Visit the oak"}],
   "reward": {"xp": 10, "gold": 5, "item": "sword"}},
  {"id": "talk", "name": "Talk", "is_main": false, "level": 2, "requires": "wolves", "giver": "elder", "turn_in": "elder",
   "summary": "Talk.", "offer": "Chat?", "progress": "Hm?", "complete": "Bye.",
   "objectives": [{"type": "talk", "target": "elder", "count": 1, "text": "Talk to Ann"}], "reward": {"xp": 5, "gold": 0}}
]})";

// The eight required files come first, in the order the loader reports them, then the three
// optional ones. SoundFile pairs this list with its texts by index.
const char* const FileNames[] = {"manifest.json", "world_bible.json", "progression.json", "abilities.json", "classes.json", "enemies.json",
	"items.json", "loot.json", "world_map.json", "npcs.json", "quests.json"};
} // namespace

std::string FPackFixture::SoundFile(const FString& FileName)
{
	// Must keep the order and length of FileNames; the loop bound of 11 has to grow with them.
	const char* const Texts[] = {SoundManifest, SoundWorldBible, SoundProgression, SoundAbilities, SoundClasses, SoundEnemies, SoundItems,
		SoundLoot, SoundWorldMap, SoundNpcs, SoundQuests};
	for (int32 i = 0; i < 11; ++i)
	{
		if (FileName.Equals(FileNames[i]))
		{
			return Texts[i];
		}
	}
	ADD_FAILURE() << "no such fixture file " << *FileName;
	return std::string();
}

FPackFixture::FPackFixture() : Folder(MakeTempFolder())
{
	// Every test therefore starts from a complete pack and takes away or damages what it needs.
	for (const char* FileName : FileNames)
	{
		Write(FileName, SoundFile(FileName));
	}
}

FPackFixture::~FPackFixture()
{
	// With an error code remove_all reports failure instead of throwing, and an exception leaving
	// a destructor would end the test program.
	std::error_code Ec;
	std::filesystem::remove_all(std::string(*Folder), Ec);
}

void FPackFixture::Write(const FString& FileName, const std::string& Text) const
{
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(Text), *FPaths::Combine(Folder, FileName)));
}

void FPackFixture::Remove(const FString& FileName) const
{
	std::error_code Ec;
	// A file that is already gone is no error here.
	std::filesystem::remove(std::string(*FPaths::Combine(Folder, FileName)), Ec);
}

namespace
{
TSharedPtr<FJsonValue> ParseValue(const std::string& Json)
{
	TSharedPtr<FJsonValue> Value;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Json)), Value))
	{
		// Marks the test as failed but lets it run on, since ASSERT cannot be used in a function
		// that returns a value.
		ADD_FAILURE() << "edit value does not parse: " << Json;
	}
	return Value;
}

// The value at the end of Path ("enemies/0/look"), or null when some step is missing.
TSharedPtr<FJsonValue> Walk(const TSharedPtr<FJsonValue>& Root, const TArray<FString>& Steps, int32 Count)
{
	TSharedPtr<FJsonValue> At = Root;
	// Count lets the caller stop early. For "loot_tables/0/entries/0/item_id" Edit passes 4 of the
	// 5 steps and gets the entry object that holds item_id.
	for (int32 i = 0; i < Count && At.IsValid(); ++i)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
		if (At->Type == EJson::Object && At->TryGetObject(Object))
		{
			At = (*Object)->TryGetField(Steps[i]);
		}
		else if (At->Type == EJson::Array && At->TryGetArray(Array) && Array->IsValidIndex(FCString::Atoi(*Steps[i])))
		{
			// Array steps are decimal indexes counted from 0.
			At = (*Array)[FCString::Atoi(*Steps[i])];
		}
		else
		{
			// A scalar on the way, or an index outside the array, ends the walk.
			return nullptr;
		}
	}
	return At;
}
} // namespace

void FPackFixture::Edit(const FString& FileName, const TArray<FPackEdit>& Edits) const
{
	// Starts from the sound text, not from the file on disk, so a second Edit of the same file
	// undoes the first. Pass changes that belong together in one call.
	TSharedPtr<FJsonValue> Root = ParseValue(SoundFile(FileName));
	// Edits apply in order to the same tree, so a path must fit what the earlier edits left.
	for (const FPackEdit& Edit : Edits)
	{
		TArray<FString> Steps;
		FString(Edit.Path).ParseIntoArray(Steps, "/");
		// Ensures that Last() exists and that the count of parent steps is not negative.
		ASSERT_FALSE(Steps.IsEmpty());
		const TSharedPtr<FJsonValue> Parent = Walk(Root, Steps, Steps.Num() - 1);
		ASSERT_TRUE(Parent.IsValid()) << Edit.Path;
		const FString& Last = Steps.Last();
		const TSharedPtr<FJsonObject>* Object = nullptr;
		if (Parent->Type == EJson::Object && Parent->TryGetObject(Object))
		{
			(*Object)->RemoveField(Last);
			if (!Edit.Value.empty())
			{
				(*Object)->SetField(Last, ParseValue(Edit.Value));
			}
		}
		else
		{
			// The parent must be a container; this also makes the cast on the next line valid. The
			// array is changed in place, inside Root.
			ASSERT_EQ(Parent->Type, EJson::Array) << Edit.Path;
			TArray<TSharedPtr<FJsonValue>>& Array = static_cast<FJsonValueArray&>(*Parent).GetMutableValue();
			const int32 Index = FCString::Atoi(*Last);
			// Array edits replace or remove an existing element; they cannot append one.
			ASSERT_TRUE(Array.IsValidIndex(Index)) << Edit.Path;
			if (Edit.Value.empty())
			{
				// Later elements move down by one, which matters to the edits that follow.
				Array.RemoveAt(Index);
			}
			else
			{
				Array[Index] = ParseValue(Edit.Value);
			}
		}
	}
	const TSharedPtr<FJsonObject>* Top = nullptr;
	// Root is tested first, so a text that did not parse is not dereferenced.
	ASSERT_TRUE(Root.IsValid() && Root->TryGetObject(Top));
	Write(FileName, Str(FJsonSerializer::ToCondensedString(*Top)));
}

bool FPackFixture::Load(FRpgPack& OutPack, TArray<FString>& OutErrors) const
{
	return LoadPackFromDirectory(Folder, OutPack, OutErrors);
}

TArray<FString> FPackFixture::Problems() const
{
	FRpgPack Pack;
	TArray<FString> Errors;
	// The result is dropped on purpose: callers judge the load by the problem list.
	Load(Pack, Errors);
	return Errors;
}

FTempFolder::FTempFolder() : Folder(MakeTempFolder()) {}

FTempFolder::~FTempFolder()
{
	std::error_code Ec;
	std::filesystem::remove_all(std::string(*Folder), Ec);
}

TSharedPtr<FJsonObject> ParseObject(const std::string& Json)
{
	TSharedPtr<FJsonObject> Object;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Json)), Object))
	{
		ADD_FAILURE() << "fixture JSON does not parse: " << Json;
		// An empty object instead of null, because callers dereference the result at once.
		return MakeShared<FJsonObject>();
	}
	return Object;
}

// The copy is made from a character pointer, so it ends at the first NUL in the text.
std::string Str(const FString& Text) { return std::string(*Text); }
std::string Str(const FName& Name) { return Str(Name.ToString()); }

std::string JoinLines(const TArray<FString>& Lines)
{
	std::string Out;
	for (const FString& Line : Lines)
	{
		Out += Str(Line);
		Out += "\n";
	}
	return Out;
}
