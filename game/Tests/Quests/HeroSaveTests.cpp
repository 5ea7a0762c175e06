/*
 * Exercises the hero's save from memory to disk: the JSON text is built and read back, odd values
 * are cut to what a hero can have, and the files are named, claimed, moved aside and written by
 * the autosave. MakeSaveJson and ApplySaveJson work on the hero alone, while ApplySaveOnce adds a
 * one-time guard and a place that waits for the next tick. SaveFilePath hands out a name per
 * running copy of the game, and ReadSaveFile returns text only when the hero could use it. The
 * tests share the fixture's Hero, Q and Copy, so the order of calls within a test matters.
 */
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "QuestTestWorld.h"
#include "RpgCombatComponent.h"
#include "RpgVocabulary.h"

namespace
{
struct FHeroSave : FQuestGame
{
	FString SavesFolder() const { return FPaths::Combine(FPaths::ProjectSavedDir(), "RpgSaves"); }
	// Joins the entries as name=count in the map's own order, so a comparison with more than one
	// entry would depend on that order. An empty map gives an empty string.
	FString CountsOf(const TMap<FName, int32>& Map) const
	{
		FString Out;
		for (const TPair<FName, int32>& Entry : Map)
		{
			Out += (Out.IsEmpty() ? "" : ",") + Entry.Key.ToString() + "=" + FString::FromInt(Entry.Value);
		}
		return Out;
	}
};
} // namespace

TEST_F(FHeroSave, KnownHeroWritesExactBytes)
{
	// The class change comes first, and the axe in the expected main_hand is never equipped here:
	// it is what the hero wears once it is a warden.
	Hero->ChangeClass(0);
	Hero->Combat->Level = 4;
	Hero->Xp = 130;
	Hero->Gold = 57;
	Hero->Equipment.Add(FName("head"), FName("felt_hood"));
	// A count of zero still has to appear in the text, so an emptied potion slot is kept.
	Hero->Consumables.Add(FName("myrtle_draught"), 0);
	Hero->Bag = {FName("bog_boots")};
	Q->AddQuest(Quest("rat_cull"));
	Q->OnEnemyKilled(FName("gorse_rat"));
	// The pending place is written in preference to where the hero stands. Whole numbers lose
	// their fraction: 212.0 becomes 212, while 1520.5 stays.
	Hero->PendingSaveLocation = FVector(1520.5, -300.25, 212.0);
	// Compared byte for byte, so CRLF line ends, tab indents and the order of the keys are all
	// part of the format.
	const FString Expected =
		"{\r\n\t\"version\": 1,\r\n\t\"class\": \"warden\",\r\n\t\"level\": 4,\r\n\t\"xp\": 130,\r\n\t\"gold\": 57,\r\n"
		"\t\"equipment\": {\r\n\t\t\"main_hand\": \"peatcutters_axe\",\r\n\t\t\"head\": \"felt_hood\"\r\n\t},\r\n"
		"\t\"consumables\": {\r\n\t\t\"myrtle_draught\": 0\r\n\t},\r\n"
		"\t\"bag\": [\r\n\t\t\"bog_boots\"\r\n\t],\r\n"
		"\t\"quests\": {\r\n\t\t\"active\": [\r\n\t\t\t{\r\n\t\t\t\t\"id\": \"rat_cull\",\r\n\t\t\t\t\"progress\": [\r\n\t\t\t\t\t1\r\n\t\t\t\t]\r\n\t\t\t}\r\n\t\t],\r\n\t\t\"done\": []\r\n\t},\r\n"
		"\t\"location\": [\r\n\t\t1520.5,\r\n\t\t-300.25,\r\n\t\t212\r\n\t]\r\n}";
	EXPECT_EQ(Hero->MakeSaveJson(), Expected);

	// The text comes back as the same hero.
	ARpgPlayerCharacter* Fresh = Copy.World()->SpawnActor<ARpgPlayerCharacter>(Hero->GetActorLocation(), FRotator::ZeroRotator);
	ASSERT_TRUE(Fresh->ApplySaveJson(Expected));
	// No tick runs between reading and writing, so the location must come from the pending place
	// just read, not from the spot where the actor was spawned.
	EXPECT_EQ(Fresh->MakeSaveJson(), Expected);
}

TEST_F(FHeroSave, EveryKeyIsReadWithinWhatAHeroCanHave)
{
	// Taken from the pack, so the row with level 99 follows the cap when the pack changes.
	const int32 Cap = Copy.Pack().Manifest.LevelCap;
	struct FCase
	{
		const char* Json;
		bool bApplied;
		int32 Level;
		int32 Gold;
		const char* Worn;    // slot=item,...; null: not checked
		const char* Potions; // null: not checked
		int32 BagCount;      // -1: not checked
		bool bWarned;
	};
	FString TwentyFive = "[";
	for (int32 i = 0; i < 25; ++i)
	{
		TwentyFive += FString(i ? "," : "") + "\"bog_boots\"";
	}
	TwentyFive += "]";
	// This string must outlive the table, because a row keeps only the pointer from *BigBag. Of
	// its 25 boots, 20 are expected in the bag.
	const FString BigBag = FString("{\"class\":\"warden\",\"level\":2,\"bag\":") + TwentyFive + "}";
	// Values above a limit are cut with a warning (level 99 to the cap, gold 1e20 to 2147483647),
	// while negative ones are raised to the minimum silently (level -3 to 1, gold -5 to 0). A
	// refused save must leave level and gold as they were, so the lich_king row expects 1 and 0,
	// not 20 and 9.
	const FCase Cases[] = {
		{R"({"class":"warden","level":99})", true, Cap, 0, nullptr, nullptr, -1, true},
		{R"({"class":"warden","level":-3,"xp":-50})", true, 1, 0, nullptr, nullptr, -1, false},
		{R"({"class":"warden","level":3,"gold":1e20})", true, 3, 2147483647, nullptr, nullptr, -1, true},
		{R"({"class":"warden","level":3,"gold":-5})", true, 3, 0, nullptr, nullptr, -1, false},
		{*BigBag, true, 2, 0, nullptr, nullptr, 20, true},
		// A ring worn on the head, a potion in a hand, an item too high for the hero: left out.
		{R"({"class":"warden","level":1,"equipment":{"head":"tin_moor_ring","main_hand":"myrtle_draught","ring":"drowned_gold_ring","x1":"felt_hood","legs":"wool_breeches"}})", true, 1, 0, "legs=wool_breeches", nullptr, -1, true},
		// Potions only for potion items; counts saturate.
		{R"({"class":"warden","level":1,"consumables":{"myrtle_draught":1e30,"felt_hood":4}})", true, 1, 0, nullptr, "myrtle_draught=2147483647", -1, true},
		{R"({"class":"warden","level":1,"consumables":{"myrtle_draught":0}})", true, 1, 0, nullptr, "myrtle_draught=0", -1, false},
		// A class this pack doesn't have, or not a save at all: nothing changes.
		{R"({"class":"lich_king","level":20,"gold":9})", false, 1, 0, nullptr, nullptr, -1, false},
		{R"({"class":"warden","level":5)", false, 1, 0, nullptr, nullptr, -1, true},
		{"[1,2,3]", false, 1, 0, nullptr, nullptr, -1, true},
	};
	for (const FCase& Case : Cases)
	{
		// Runs before the log capture opens, so nothing the class change logs is counted as a
		// warning about the save.
		Hero->ChangeClass(0);
		FLogCapture Log;
		EXPECT_EQ(Hero->ApplySaveJson(FString(Case.Json)), Case.bApplied) << Case.Json;
		EXPECT_EQ(Hero->Combat->Level, Case.Level) << Case.Json;
		EXPECT_EQ(Hero->Gold, Case.Gold) << Case.Json;
		EXPECT_EQ(Hero->Xp, 0) << Case.Json;
		if (Case.Worn)
		{
			FString Worn;
			for (const TPair<FName, FName>& Entry : Hero->Equipment)
			{
				Worn += (Worn.IsEmpty() ? "" : ",") + Entry.Key.ToString() + "=" + Entry.Value.ToString();
			}
			EXPECT_EQ(Worn, FString(Case.Worn)) << Case.Json;
		}
		if (Case.Potions)
		{
			EXPECT_EQ(CountsOf(Hero->Consumables), FString(Case.Potions)) << Case.Json;
		}
		if (Case.BagCount >= 0)
		{
			EXPECT_EQ(Hero->Bag.Num(), Case.BagCount) << Case.Json;
		}
		// One warning per save, however much was wrong with it: the equipment row drops four of
		// its five entries and still expects exactly one.
		int32 Warnings = 0;
		for (const FLogLine& Line : Log.GetLines())
		{
			Warnings += Line.Verbosity == ELogVerbosity::Warning ? 1 : 0;
		}
		EXPECT_EQ(Warnings, Case.bWarned ? 1 : 0) << Case.Json;
	}
}

TEST_F(FHeroSave, ASaveIsAppliedOnceAndPlacesTheHero)
{
	// ApplySaveOnce takes a save only while this flag is clear, so it is cleared to let the first
	// call through. That call sets it again, which is why level 7 below has no effect.
	Hero->bSaveApplied = false;
	const FVector Spawn = Hero->GetActorLocation();
	Hero->ApplySaveOnce(R"({"class":"warden","level":3,"location":[1500,200,0]})");
	EXPECT_EQ(Copy.CountMessages("Welcome back: your level 3 Road-Warden is loaded."), 1);
	Hero->ApplySaveOnce(R"({"class":"warden","level":7})");
	EXPECT_EQ(Hero->Combat->Level, 3) << "a later save is ignored";
	ASSERT_TRUE(Hero->PendingSaveLocation.IsSet());
	EXPECT_TRUE(Hero->MakeSaveJson().Contains("\"location\": [\r\n\t\t1500,\r\n\t\t200,\r\n\t\t0")) << "a save before the placement keeps the saved place";
	// The move happens in the tick, not in ApplySaveOnce. Height is left unchecked, as only X and
	// Y are compared.
	Copy.Tick(0.1);
	EXPECT_NEAR(Hero->GetActorLocation().X, 1500.0, 1.0);
	EXPECT_NEAR(Hero->GetActorLocation().Y, 200.0, 1.0);

	// Off the map (and no dungeon there): the hero stays where it stands.
	for (const char* Place : {"[1500,9000,0]", "[-7000,0,0]", "[1e308,0,0]"})
	{
		// Both the position and the flag are put back for each place, so one round can't hide the
		// result of another. 1e308 is still a finite double, so it parses as a number and has to
		// be turned down as a place.
		Hero->SetActorLocation(Spawn, false, nullptr, ETeleportType::TeleportPhysics);
		Hero->bSaveApplied = false;
		Hero->ApplySaveOnce(FString::Printf(R"({"class":"warden","level":3,"location":%s})", Place));
		Copy.Tick(0.1);
		EXPECT_NEAR(Hero->GetActorLocation().X, Spawn.X, 1.0) << Place;
		EXPECT_NEAR(Hero->GetActorLocation().Y, Spawn.Y, 1.0) << Place;
	}
}

TEST_F(FHeroSave, CopiesClaimNamesOfTheirOwn)
{
	const FString Folder = SavesFolder();
	// This copy holds the plain name until the end of the test, which the numbered names below
	// rely on.
	const FString Own = SaveFilePath(Hero, FName("vale"));
	EXPECT_EQ(FPaths::GetCleanFilename(Own), "vale.json");
	EXPECT_EQ(SaveFilePath(Hero, FName("VALE")), FPaths::Combine(Folder, "vale.json")) << "a name is claimed once per copy";
	EXPECT_EQ(SaveFilePath(Hero, NAME_None), FString());
	EXPECT_EQ(SaveFilePath(Hero, FName("../..")), FString()) << "nothing of a folder survives the cleaning";
	// Slash, backslash and colon are dropped rather than replaced, so a/b\c:d becomes abcd.
	EXPECT_EQ(FPaths::GetCleanFilename(SaveFilePath(Hero, FName("a/b\\c:d"))), "abcd.json");

	// Other copies of the game (each with its own claims) get the numbered names, then share the plain one.
	TArray<std::unique_ptr<FMatchCopy>> Others;
	// Copies 2 to 8 get vale_copy2 to vale_copy8. The ninth finds all eight names taken and falls
	// back to vale, which does not count as a copy's path.
	for (int32 i = 2; i <= 9; ++i)
	{
		// Kept in the array so that every copy stays alive and goes on holding its claim while the
		// next one asks.
		Others.Add(std::make_unique<FMatchCopy>());
		Others.Last()->Play();
		FLogCapture Log;
		const FString Path = SaveFilePath(Others.Last()->World(), FName("vale"));
		const FString Name = i <= 8 ? FString::Printf("vale_copy%d", i) : FString("vale");
		EXPECT_EQ(FPaths::GetCleanFilename(Path), Name + ".json");
		EXPECT_EQ(IsCopySavePath(Path), i <= 8);
		if (i <= 8)
		{
			EXPECT_TRUE(Log.Contains(FString::Printf("Another copy of the game on this PC is using the save vale; this one saves as %s.", *Name), ELogVerbosity::Display));
			// FileSize gives -1 for a file that isn't there, so zero or more proves the lock file
			// exists, even if it is empty.
			EXPECT_GE(IFileManager::Get().FileSize(*(Path + ".lock")), 0);
		}
	}
	// Destroying the copies releases their claims. The fixture's own copy still has vale, so the
	// newcomer gets vale_copy2 and not the plain name.
	Others.Empty();
	std::unique_ptr<FMatchCopy> Later = std::make_unique<FMatchCopy>();
	Later->Play();
	EXPECT_EQ(FPaths::GetCleanFilename(SaveFilePath(Later->World(), FName("vale"))), "vale_copy2.json") << "a copy that ends frees its name";

	// The command line is shared by the whole process, so it is put back afterwards. The check
	// between uses EXPECT, which lets the restoring line run even on a failure.
	const FString Old = FCommandLine::Get();
	FCommandLine::Set(*(Old + " -RpgSave=bob/x"));
	EXPECT_EQ(FPaths::GetCleanFilename(SaveFilePath(Hero, FName("vale"))), "vale_bobx.json");
	FCommandLine::Set(*Old);
}

TEST_F(FHeroSave, AnUnusableSaveIsMovedAsideNotOverwritten)
{
	const FString Path = SaveFilePath(Hero, Copy.Pack().Manifest.PackId);
	// Leftovers from an earlier run could shift the numbering, and the loop below expects exactly
	// 1, 2 and 3.
	for (int32 i = 1; i <= 3; ++i)
	{
		IFileManager::Get().Delete(*FString::Printf("%s.unreadable%d", *Path, i));
	}
	// Three bytes over the limit: MaxSaveBytes + 1 blanks and the two brackets. Blanks before a
	// value are legal JSON.
	const FString Huge = FString(std::string(ARpgPlayerCharacter::MaxSaveBytes + 1, ' ')) + "{}";
	const FString Bodies[] = {"{\"class\":\"warden\",\"level\":", "{\"class\":\"lich_king\"}", Huge};
	int32 n = 0;
	for (const FString& Body : Bodies)
	{
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Body, *Path));
		FLogCapture Log;
		EXPECT_EQ(ReadSaveFile(Hero, Path), FString()) << n;
		// A size of -1 means the file is gone from its usual path. With the kept text compared
		// below, this shows a move and not a copy.
		EXPECT_EQ(IFileManager::Get().FileSize(*Path), -1) << n;
		FString Kept;
		EXPECT_TRUE(FFileHelper::LoadFileToString(Kept, *FString::Printf("%s.unreadable%d", *Path, n + 1))) << n;
		EXPECT_EQ(Kept, Body) << n;
		int32 Warned = 0;
		for (const FLogLine& Line : Log.GetLines())
		{
			Warned += Line.Text.Contains("can't be used") ? 1 : 0;
		}
		EXPECT_EQ(Warned, 1) << n;
		++n;
	}
	// The path is usable again after three bad files, and a sound save comes back unaltered even
	// without a version key.
	ASSERT_TRUE(FFileHelper::SaveStringToFile("{\"class\":\"warden\",\"level\":2}", *Path));
	EXPECT_EQ(ReadSaveFile(Hero, Path), "{\"class\":\"warden\",\"level\":2}");
}

TEST_F(FHeroSave, AutosaveWritesTheHostsOwnHero)
{
	const FString Path = SaveFilePath(Hero, Copy.Pack().Manifest.PackId);
	// Cleared first, so that a size of -1 after 29 seconds really means nothing has been written
	// yet. The second tick brings the total to 30.5.
	IFileManager::Get().Delete(*Path);
	Hero->Gold = 321;
	Copy.Tick(29.0);
	EXPECT_EQ(IFileManager::Get().FileSize(*Path), -1) << "the first autosave comes after 30 seconds";
	Copy.Tick(1.5);
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *Path));
	EXPECT_TRUE(Text.Contains("\"gold\": 321"));
}
