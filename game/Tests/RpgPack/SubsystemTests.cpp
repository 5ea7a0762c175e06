/*
 * Checks how the subsystem picks, loads and serves a pack, both through a game instance's start-up
 * and by calling LoadPack on a subsystem made alone. Start-up takes the folder from the -RpgPack
 * option, else from Packs/current.txt, else from Packs/Current. Start-up tests therefore create
 * FStartup, put files in place and call Start last, since the choice is made while the instance
 * initializes. Project folder and command line are process-wide, so two FStartup objects must not
 * be alive at once. The last test pins the defaults of the pack records.
 */
#include "PackFixture.h"
#include "RpgPackSubsystem.h"

#include "Logging/LogMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
// A project folder of its own (with Packs/) and a command line, for one game instance's start-up.
class FStartup
{
public:
	// Creates Packs at once, because WriteCurrentTxt and CopyPack need that parent folder.
	explicit FStartup(const FString& CommandLine)
	{
		FPaths::SetProjectDirOverride(Project.Path());
		FCommandLine::Set(CommandLine);
		std::filesystem::create_directories(std::string(*PacksDir()));
	}
	// Clears the process-wide settings so that the next test does not inherit them. The body runs
	// before the members are destroyed; then the instance goes first, the project folder next and
	// the log capture last.
	~FStartup()
	{
		FPaths::SetProjectDirOverride(FString());
		FCommandLine::Set(FString());
	}

	FString PacksDir() const { return FPaths::Combine(Project.Path(), "Packs"); }
	// A failed ASSERT returns from this helper alone: the test is marked as failed but carries on.
	void WriteCurrentTxt(const FString& Text) const { ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *FPaths::Combine(PacksDir(), "current.txt"))); }
	// Copies the fixture's files into a folder of the project.
	void CopyPack(const FPackFixture& Fixture, const FString& To) const
	{
		std::filesystem::copy(std::string(*Fixture.Dir()), std::string(*To), std::filesystem::copy_options::recursive);
	}

	// Init creates the subsystems, so the pack has been looked for by the time this returns. The
	// returned pointer is good as long as this FStartup lives and Start is not called again.
	URpgPackSubsystem* Start()
	{
		Instance.reset(NewObject<UGameInstance>());
		Instance->Init();
		return Instance->GetSubsystem<URpgPackSubsystem>();
	}

	// Exists before Start is called, so it catches the messages logged during start-up.
	FLogCapture Log;

private:
	FTempFolder Project;
	std::unique_ptr<UGameInstance> Instance;
};

const char* const NoPackAt = "No Game Pack at %s. Pass -RpgPack=<folder> or copy a pack there.";
} // namespace

TEST(PackSubsystemStartupTest, OptionNamesTheFolder)
{
	FPackFixture Fixture;
	FStartup Startup(FString::Printf("-nullrhi -RpgPack=\"%s\"", *Fixture.Dir()));
	URpgPackSubsystem* Packs = Startup.Start();
	ASSERT_NE(Packs, nullptr);
	EXPECT_TRUE(Packs->IsPackLoaded());
	// The option's quotes are not part of the stored path.
	EXPECT_EQ(Str(Packs->GetPackDirectory()), Str(Fixture.Dir()));
	EXPECT_TRUE(Startup.Log.Contains("Loaded Game Pack 'Fixture Pack' (fixture): 1 classes, 2 abilities, 1 enemies, 2 items.", ELogVerbosity::Log));
}

TEST(PackSubsystemStartupTest, MissingOptionFolderOnlyWarns)
{
	FPackFixture Fixture;
	FStartup Startup("-RpgPack=/nonexistent/rpg/pack");
	// current.txt would name a sound pack; the option wins and current.txt is never read.
	Startup.CopyPack(Fixture, FPaths::Combine(Startup.PacksDir(), "Current"));
	Startup.WriteCurrentTxt("Current");
	URpgPackSubsystem* Packs = Startup.Start();
	ASSERT_NE(Packs, nullptr);
	EXPECT_FALSE(Packs->bLoaded);
	// A missing option folder is just a warning in the log, with nothing kept for the player; a
	// missing folder named by current.txt does leave a problem.
	EXPECT_TRUE(Packs->LoadErrors.IsEmpty());
	EXPECT_TRUE(Startup.Log.Contains(FString::Printf(NoPackAt, "/nonexistent/rpg/pack"), ELogVerbosity::Warning));
}

TEST(PackSubsystemStartupTest, BlankCurrentTxtUsesPacksCurrent)
{
	// A current.txt of nothing but white space must act like no file at all; nullptr stands for
	// the missing file.
	for (const char* Text : std::initializer_list<const char*>{"  \r\n\t", nullptr})
	{
		SCOPED_TRACE(Text ? "blank" : "missing");
		FPackFixture Fixture;
		FStartup Startup("-nullrhi");
		if (Text)
		{
			Startup.WriteCurrentTxt(Text);
		}
		Startup.CopyPack(Fixture, FPaths::Combine(Startup.PacksDir(), "Current"));
		URpgPackSubsystem* Packs = Startup.Start();
		ASSERT_NE(Packs, nullptr);
		EXPECT_TRUE(Packs->bLoaded);
		EXPECT_EQ(Str(Packs->PackDirectory), Str(FPaths::Combine(FPaths::ProjectDir(), "Packs", "Current")));
	}
}

TEST(PackSubsystemStartupTest, NoPackAnywhereWarnsAboutPacksCurrent)
{
	FStartup Startup("");
	URpgPackSubsystem* Packs = Startup.Start();
	ASSERT_NE(Packs, nullptr);
	EXPECT_FALSE(Packs->bLoaded);
	EXPECT_TRUE(Startup.Log.Contains(FString::Printf(NoPackAt, *FPaths::Combine(FPaths::ProjectDir(), "Packs", "Current")), ELogVerbosity::Warning));
}

TEST(PackSubsystemStartupTest, RelativeCurrentTxtIsUnderPacks)
{
	FPackFixture Fixture;
	FStartup Startup("");
	Startup.CopyPack(Fixture, FPaths::Combine(Startup.PacksDir(), "mine"));
	// The space and the line break are trimmed, and the name is resolved against Packs, not the
	// project or working folder. The stored path is made absolute.
	Startup.WriteCurrentTxt(" mine\n");
	URpgPackSubsystem* Packs = Startup.Start();
	ASSERT_NE(Packs, nullptr);
	EXPECT_TRUE(Packs->bLoaded);
	const FString Expected = FPaths::ConvertRelativePathToFull(FPaths::Combine(Startup.PacksDir(), "mine"));
	EXPECT_EQ(Str(Packs->PackDirectory), Str(Expected));
	EXPECT_FALSE(FPaths::IsRelative(Packs->PackDirectory));
}

TEST(PackSubsystemStartupTest, CurrentTxtNamingAMissingFolderKeepsOneProblem)
{
	FStartup Startup("");
	Startup.WriteCurrentTxt("/nonexistent/chosen/pack\n");
	URpgPackSubsystem* Packs = Startup.Start();
	ASSERT_NE(Packs, nullptr);
	EXPECT_FALSE(Packs->bLoaded);
	ASSERT_EQ(Packs->LoadErrors.Num(), 1);
	// The player's text leaves out the path, which is kept in AttemptedPackDirectory and written
	// to the log.
	EXPECT_EQ(Str(Packs->LoadErrors[0]), "Packs/current.txt names a folder that isn't there. Run quenmire play <pack> again.");
	EXPECT_EQ(Str(Packs->AttemptedPackDirectory), "/nonexistent/chosen/pack");
	EXPECT_TRUE(Startup.Log.Contains("Packs/current.txt names /nonexistent/chosen/pack, which isn't there. Run quenmire play <pack> again.", ELogVerbosity::Warning));
}

TEST(PackSubsystemStartupTest, BrokenPackKeepsItsProblemsForThePlayer)
{
	FPackFixture Fixture;
	Fixture.Edit("manifest.json", {{"schema_version", ""}});
	FStartup Startup(FString("-RpgPack=") + Fixture.Dir());
	URpgPackSubsystem* Packs = Startup.Start();
	ASSERT_NE(Packs, nullptr);
	EXPECT_FALSE(Packs->bLoaded);
	// One removed field gives two problems: the missing number, and the version 0 that is read in
	// its place.
	ASSERT_EQ(Packs->LoadErrors.Num(), 2);
	EXPECT_EQ(Str(Packs->LoadErrors[0]), "manifest.json: missing or invalid number field 'schema_version'");
	EXPECT_EQ(Str(Packs->AttemptedPackDirectory), Str(Fixture.Dir()));
	EXPECT_TRUE(Startup.Log.Contains("manifest.json: schema_version 0 is not supported (runtime supports 1)", ELogVerbosity::Error));
	EXPECT_TRUE(Startup.Log.Contains(FString::Printf("Game Pack at %s failed to load (2 errors); keeping the previous pack.", *Fixture.Dir()), ELogVerbosity::Error));
}

TEST(PackSubsystemStartupTest, FolderWithoutPackFilesIsNoPack)
{
	FTempFolder Empty;
	// A folder named like a pack file does not count as one.
	std::filesystem::create_directories(std::string(*FPaths::Combine(Empty.Path(), "manifest.json")));
	FStartup Startup(FString("-RpgPack=") + Empty.Path());
	URpgPackSubsystem* Packs = Startup.Start();
	ASSERT_NE(Packs, nullptr);
	EXPECT_FALSE(Packs->bLoaded);
	EXPECT_TRUE(Packs->LoadErrors.IsEmpty());
	// An empty attempted folder, together with no errors, tells "no pack found" apart from "a pack
	// was found but is broken".
	EXPECT_TRUE(Packs->AttemptedPackDirectory.IsEmpty());
}

namespace
{
// Skips the game instance, so no start-up search runs and the test decides what is loaded. The
// caller owns the object.
std::unique_ptr<URpgPackSubsystem> LooseSubsystem()
{
	return std::unique_ptr<URpgPackSubsystem>(NewObject<URpgPackSubsystem>());
}
} // namespace

TEST(PackSubsystemTest, FailedLoadKeepsThePreviousPack)
{
	std::unique_ptr<URpgPackSubsystem> Packs = LooseSubsystem();
	EXPECT_EQ(Str(Packs->GetPackDirectory()), "");
	EXPECT_EQ(Packs->FindEnemy("wolf"), nullptr);

	FPackFixture Good;
	TArray<FString> Errors;
	ASSERT_TRUE(Packs->LoadPack(Good.Dir(), Errors)) << JoinLines(Errors);
	const FRpgEnemyDef* Wolf = Packs->FindEnemy("wolf");
	ASSERT_NE(Wolf, nullptr);

	FPackFixture Bad;
	Bad.Edit("enemies.json", {{"enemies/0/is_boss", ""}});
	// A changed title would show up below if a failed load replaced even part of the old pack.
	Bad.Edit("manifest.json", {{"title", "\"Other\""}});
	FLogCapture Log;
	// LoadPack appends to the caller's list without clearing it. The old entry is logged and
	// counted too, so one new problem gives "2 errors".
	TArray<FString> BadErrors = {"from before"};
	EXPECT_FALSE(Packs->LoadPack(Bad.Dir(), BadErrors));
	ASSERT_EQ(BadErrors.Num(), 2);
	EXPECT_EQ(Str(BadErrors[1]), "enemies.json/enemies/0: missing or invalid boolean field 'is_boss'");
	EXPECT_TRUE(Log.Contains("from before", ELogVerbosity::Error));
	EXPECT_TRUE(Log.Contains(FString::Printf("Game Pack at %s failed to load (2 errors); keeping the previous pack.", *Bad.Dir()), ELogVerbosity::Error));

	EXPECT_TRUE(Packs->IsPackLoaded());
	EXPECT_EQ(Str(Packs->PackDirectory), Str(Good.Dir()));
	EXPECT_EQ(Str(Packs->Pack.Manifest.Title), "Fixture Pack");
	// The same address, not just an equal record: pointers handed out earlier survive a failed
	// load.
	EXPECT_EQ(Packs->FindEnemy("wolf"), Wolf);
	EXPECT_EQ(Packs->EnemyIndexById.Num(), 1);
	// A direct call reports through the caller's array and leaves LoadErrors alone.
	EXPECT_TRUE(Packs->LoadErrors.IsEmpty());
}

TEST(PackSubsystemTest, LookupsIgnoreCaseAndTheLastDuplicateWins)
{
	FPackFixture Fixture;
	// Both items now share one id, since names ignore case. Both stay in the array, but the lookup
	// finds the later one, "Potion".
	Fixture.Edit("items.json", {{"items/1/id", "\"SWORD\""}});
	Fixture.Edit("loot.json", {{"loot_tables/0/entries/1", ""}});
	std::unique_ptr<URpgPackSubsystem> Packs = LooseSubsystem();
	TArray<FString> Errors;
	ASSERT_TRUE(Packs->LoadPack(Fixture.Dir(), Errors)) << JoinLines(Errors);

	ASSERT_EQ(Packs->Pack.Items.Num(), 2);
	const FRpgItemDef* Sword = Packs->FindItem("sword");
	ASSERT_NE(Sword, nullptr);
	EXPECT_EQ(Str(Sword->Name), "Potion");
	// Lookups return pointers into the pack's own arrays, not copies.
	EXPECT_EQ(Packs->FindNpc("ELDER"), &Packs->Pack.Npcs[0]);
	EXPECT_EQ(Packs->FindAbility("Drink"), &Packs->Pack.Abilities[1]);
	EXPECT_EQ(Packs->FindClass("warrior"), &Packs->Pack.Classes[0]);
	EXPECT_EQ(Packs->FindLootTable("wolf_loot"), &Packs->Pack.LootTables[0]);
	EXPECT_EQ(Packs->FindQuest("talk"), &Packs->Pack.Quests[1]);
	EXPECT_EQ(Packs->FindQuest(FName()), nullptr);
	EXPECT_EQ(Packs->FindItem("potion"), nullptr);
}

TEST(PackSubsystemTest, PackCopyIsIndependent)
{
	FPackFixture Fixture;
	std::unique_ptr<URpgPackSubsystem> Packs = LooseSubsystem();
	TArray<FString> Errors;
	ASSERT_TRUE(Packs->LoadPack(Fixture.Dir(), Errors));
	FRpgPack Copy = Packs->GetPackCopy();
	// Changes the copy at three depths: a top array, an array inside a record and one string in
	// such an array. A copy that shared any of these would alter the loaded pack.
	Copy.Items.Empty();
	Copy.Classes[0].WeaponTypes.Add("axe");
	Copy.Npcs[0].Lines[0] = "changed";
	EXPECT_EQ(Packs->Pack.Items.Num(), 2);
	EXPECT_EQ(Packs->Pack.Classes[0].WeaponTypes.Num(), 1);
	EXPECT_EQ(Str(Packs->Pack.Npcs[0].Lines[0]), "Wolves again.");
}

// These values hold for records built in code. The reader stores 0 for a missing required_level,
// level or unlock_level, even though the default is 1.
TEST(PackRecordsTest, Defaults)
{
	const FRpgPack Pack;
	EXPECT_EQ(Pack.Manifest.LevelCap, 20);
	EXPECT_EQ(Pack.Manifest.SchemaVersion, 0);
	EXPECT_EQ(Pack.Manifest.Seed, 0);
	EXPECT_TRUE(Pack.Abilities.IsEmpty() && Pack.Quests.IsEmpty() && Pack.XpToNext.IsEmpty());
	// -1 marks a cast time that was not given, as 0 is a valid value of its own.
	EXPECT_EQ(FRpgAbilityDef().CastTimeSeconds, -1.0f);
	EXPECT_FALSE(FRpgAbilityDef().bHasEffect);
	EXPECT_EQ(FRpgEnemyDef().MinLevel, 1);
	EXPECT_EQ(FRpgEnemyDef().MaxLevel, 1);
	EXPECT_EQ(FRpgEnemyDef().LookScale, 0.0f);
	EXPECT_EQ(FRpgEnemyDef().LookTint, FLinearColor(1, 1, 1, 1));
	EXPECT_EQ(FRpgLandmark().Position, 0.5f);
	EXPECT_EQ(FRpgQuestObjective().Count, 1);
	EXPECT_EQ(FRpgLootEntry().Weight, 1.0f);
	EXPECT_EQ(FRpgItemDef().RequiredLevel, 1);
	EXPECT_EQ(FRpgQuestDef().Level, 1);
	EXPECT_EQ(FRpgClassAbility().UnlockLevel, 1);
	EXPECT_EQ(FRpgRegion().MinLevel, 1);
	EXPECT_EQ(FRpgRegion().MaxLevel, 1);
	EXPECT_TRUE(FRpgItemDef().Id.IsNone());
	// The lookups by id in any case rest on this comparison.
	EXPECT_EQ(FName("Wolf"), FName("wOLF"));
	EXPECT_TRUE(FName("").IsNone());
}
