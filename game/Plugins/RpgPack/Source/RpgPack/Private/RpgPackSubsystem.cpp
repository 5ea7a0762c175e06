/*
 * Finds the Game Pack folder at startup, loads it and looks up its records by id. Initialize takes
 * the folder from the command line, else from Packs/current.txt, else Packs/Current, and passes it
 * to LoadPack. LoadPack reads into a fresh pack and replaces the current one only on success, then
 * rebuilds the id maps. These maps hold array positions, so the arrays and maps must change
 * together. The Find methods return pointers into the arrays, so do not keep them across a later
 * load.
 */
#include "RpgPackSubsystem.h"

#include "HAL/FileManager.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "RpgPackLoader.h"
#include "RpgPackLog.h"

namespace
{
// The folder Packs/current.txt names, made absolute; empty when the file is missing, unreadable or blank.
FString ReadCurrentPackFile()
{
	const FString PacksDir = FPaths::Combine(FPaths::ProjectDir(), "Packs");
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *FPaths::Combine(PacksDir, "current.txt")))
	{
		return FString();
	}
	Text.TrimStartAndEndInline();
	if (Text.IsEmpty())
	{
		return FString();
	}
	const FString Folder = FPaths::IsRelative(Text) ? FPaths::Combine(PacksDir, Text) : Text;
	return FPaths::ConvertRelativePathToFull(Folder);
}

// Stores positions rather than pointers. When two records share an id, the later one replaces the
// earlier in the map.
template <typename TRecord>
void IndexById(const TArray<TRecord>& Records, TMap<FName, int32>& OutIndex)
{
	OutIndex.Empty();
	for (int32 Index = 0; Index < Records.Num(); ++Index)
	{
		OutIndex.Add(Records[Index].Id, Index);
	}
}

// An unknown id gives null. The range check also covers a position that no longer fits the array.
template <typename TRecord>
const TRecord* FindById(const TArray<TRecord>& Records, const TMap<FName, int32>& Index, FName Id)
{
	const int32* Found = Index.Find(Id);
	return Found && Records.IsValidIndex(*Found) ? &Records[*Found] : nullptr;
}
} // namespace

void URpgPackSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Super::Initialize(Collection);

	FString Folder;
	// A folder on the command line wins, and current.txt is then not read at all.
	if (!FParse::Value(FCommandLine::Get(), "RpgPack=", Folder))
	{
		Folder = ReadCurrentPackFile();
		if (Folder.IsEmpty())
		{
			Folder = FPaths::Combine(FPaths::ProjectDir(), "Packs", "Current");
		}
		else if (!FPaths::DirectoryExists(Folder))
		{
			UE_LOG(LogRpgPack, Warning, "Packs/current.txt names %s, which isn't there. Run quenmire play <pack> again.", *Folder);
			LoadErrors.Add("Packs/current.txt names a folder that isn't there. Run quenmire play <pack> again.");
			AttemptedPackDirectory = Folder;
			return;
		}
	}

	// Having no pack here is only a warning and leaves LoadErrors empty, unlike a missing folder
	// that current.txt names.
	if (!FPaths::DirectoryExists(Folder))
	{
		UE_LOG(LogRpgPack, Warning, "No Game Pack at %s. Pass -RpgPack=<folder> or copy a pack there.", *Folder);
		return;
	}

	TArray<FString> Errors;
	if (!LoadPack(Folder, Errors))
	{
		// A folder without a single pack file is no pack at all rather than a broken one.
		TArray<FString> JsonFiles;
		IFileManager::Get().FindFiles(JsonFiles, *Folder, "json");
		if (!JsonFiles.IsEmpty())
		{
			LoadErrors = std::move(Errors);
			AttemptedPackDirectory = Folder;
		}
	}
}

bool URpgPackSubsystem::LoadPack(const FString& PackDir, TArray<FString>& OutErrors)
{
	FRpgPack Fresh;
	const int32 EarlierEntries = OutErrors.Num();
	int64 ProblemCount = 0;
	if (!LoadPackFromDirectory(PackDir, Fresh, OutErrors, ProblemCount))
	{
		// The list holds only the first problems and a line counting the rest; the count is of them all.
		for (const FString& Error : OutErrors)
		{
			UE_LOG(LogRpgPack, Error, "%s", *Error);
		}
		// OutErrors may hold lines from before this call, and the loop above logs those too, so
		// they are added in: 2 earlier lines and 300 problems give 302.
		UE_LOG(LogRpgPack, Error, "Game Pack at %s failed to load (%d errors); keeping the previous pack.", *PackDir, EarlierEntries + ProblemCount);
		return false;
	}

	// The indices are rebuilt from Pack, so the move has to come first.
	Pack = std::move(Fresh);
	PackDirectory = PackDir;
	bLoaded = true;
	RebuildIndices();
	UE_LOG(LogRpgPack, Log, "Loaded Game Pack '%s' (%s): %d classes, %d abilities, %d enemies, %d items.", *Pack.Manifest.Title, *Pack.Manifest.PackId.ToString(),
		Pack.Classes.Num(), Pack.Abilities.Num(), Pack.Enemies.Num(), Pack.Items.Num());
	return true;
}

// A record type that gets a Find method needs its line here, or its map would keep positions from
// the previous pack.
void URpgPackSubsystem::RebuildIndices()
{
	IndexById(Pack.Abilities, AbilityIndexById);
	IndexById(Pack.Classes, ClassIndexById);
	IndexById(Pack.Enemies, EnemyIndexById);
	IndexById(Pack.Items, ItemIndexById);
	IndexById(Pack.LootTables, LootTableIndexById);
	IndexById(Pack.Npcs, NpcIndexById);
	IndexById(Pack.Quests, QuestIndexById);
}

const FRpgAbilityDef* URpgPackSubsystem::FindAbility(FName Id) const { return FindById(Pack.Abilities, AbilityIndexById, Id); }
const FRpgClassDef* URpgPackSubsystem::FindClass(FName Id) const { return FindById(Pack.Classes, ClassIndexById, Id); }
const FRpgEnemyDef* URpgPackSubsystem::FindEnemy(FName Id) const { return FindById(Pack.Enemies, EnemyIndexById, Id); }
const FRpgItemDef* URpgPackSubsystem::FindItem(FName Id) const { return FindById(Pack.Items, ItemIndexById, Id); }
const FRpgLootTable* URpgPackSubsystem::FindLootTable(FName Id) const { return FindById(Pack.LootTables, LootTableIndexById, Id); }
const FRpgNpcDef* URpgPackSubsystem::FindNpc(FName Id) const { return FindById(Pack.Npcs, NpcIndexById, Id); }
const FRpgQuestDef* URpgPackSubsystem::FindQuest(FName Id) const { return FindById(Pack.Quests, QuestIndexById, Id); }
