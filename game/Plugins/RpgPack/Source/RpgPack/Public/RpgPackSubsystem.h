#pragma once

#include "CoreMinimal.h"
#include "Engine/GameInstance.h"
#include "RpgPackTypes.h"
#include "Subsystems/GameInstanceSubsystem.h"

// Owns the one loaded Game Pack of a game instance and answers lookups of its records by id.
// The game reads the members below but never changes them: only LoadPack (and Initialize, for the
// start-up problems) writes them.
UCLASS()
class URpgPackSubsystem : public UGameInstanceSubsystem
{
	GENERATED_BODY(URpgPackSubsystem, UGameInstanceSubsystem)

public:
	void Initialize(FSubsystemCollectionBase& Collection) override;

	UFUNCTION(BlueprintPure)
	FRpgPack GetPackCopy() const { return Pack; }
	UFUNCTION(BlueprintPure)
	FString GetPackDirectory() const { return PackDirectory; }
	UFUNCTION(BlueprintPure)
	bool IsPackLoaded() const { return bLoaded; }

	// Loads PackDir; on success it replaces the pack, otherwise everything stays as it was and the
	// problems are in OutErrors.
	UFUNCTION(BlueprintCallable)
	bool LoadPack(const FString& PackDir, TArray<FString>& OutErrors);

	// A pointer into Pack, valid until the next successful LoadPack: look records up again rather than
	// keep them across a pack change. With duplicate ids the last record wins.
	const FRpgAbilityDef* FindAbility(FName Id) const;
	const FRpgClassDef* FindClass(FName Id) const;
	const FRpgEnemyDef* FindEnemy(FName Id) const;
	const FRpgItemDef* FindItem(FName Id) const;
	const FRpgLootTable* FindLootTable(FName Id) const;
	const FRpgNpcDef* FindNpc(FName Id) const;
	const FRpgQuestDef* FindQuest(FName Id) const;

	UPROPERTY()
	FRpgPack Pack;
	// Exactly as it was passed to LoadPack; pictures and sounds lie under it.
	FString PackDirectory;
	bool bLoaded = false;
	// Problems of the start-up load, kept for the player, and the folder they concern.
	TArray<FString> LoadErrors;
	FString AttemptedPackDirectory;

	TMap<FName, int32> AbilityIndexById;
	TMap<FName, int32> ClassIndexById;
	TMap<FName, int32> EnemyIndexById;
	TMap<FName, int32> ItemIndexById;
	TMap<FName, int32> LootTableIndexById;
	TMap<FName, int32> NpcIndexById;
	TMap<FName, int32> QuestIndexById;

private:
	void RebuildIndices();
};
