/*
 * Holds the records a pack is read into, from the single manifest up to FRpgPack, which gathers
 * them all. The element readers append a default record and then fill it, so the initial values
 * here are what a field keeps until it is read. Cross references are plain ids that ValidatePack
 * checks after reading, not pointers, which is why a pack can be copied or moved as a whole
 * without fixing anything up.
 */
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

// The Game Pack in memory: plain value records, data only. Records refer to each other by id; a hero
// refers to its class by its index in FRpgPack::Classes.

USTRUCT(BlueprintType)
struct FRpgManifest
{
	GENERATED_BODY()

	FName PackId;
	int32 SchemaVersion = 0;
	FString Title;
	int64 Seed = 0;
	// Tied to FRpgPack::XpToNext, which must hold exactly one entry fewer: 19 for a cap of 20.
	int32 LevelCap = 20;
};

USTRUCT(BlueprintType)
struct FRpgFaction
{
	GENERATED_BODY()

	FName Id;
	FString Name;
	FString Description;
	FName Disposition;
};

USTRUCT(BlueprintType)
struct FRpgRegion
{
	GENERATED_BODY()

	FName Id;
	FString Name;
	FString Description;
	FName Biome;
	int32 MinLevel = 1;
	int32 MaxLevel = 1;
	// ValidatePack does not compare this with Factions, so code that looks the faction up must
	// handle finding none.
	FName ControllingFaction;
};

USTRUCT(BlueprintType)
struct FRpgWorldBible
{
	GENERATED_BODY()

	FString Title;
	FString Tagline;
	FString Tone;
	FString Setting;
	FString MainConflict;
	TArray<FRpgFaction> Factions;
	TArray<FRpgRegion> Regions;
};

USTRUCT(BlueprintType)
struct FRpgEffect
{
	GENERATED_BODY()

	FName Type;
	float Magnitude = 0.0f;
	float DurationSeconds = 0.0f;
};

USTRUCT(BlueprintType)
struct FRpgAbilityDef
{
	GENERATED_BODY()

	FName Id;
	FString Name;
	FString Description;
	FName Shape;
	FName DamageType;
	float BasePower = 0.0f;
	float PowerPerLevel = 0.0f;
	float CooldownSeconds = 0.0f;
	float ResourceCost = 0.0f;
	float Range = 0.0f;
	float Radius = 0.0f;
	// Negative: derived from the shape and cooldown.
	float CastTimeSeconds = -1.0f;
	// Tells a missing effect from one whose numbers are zero, which Effect alone cannot do because
	// its fields start at zero.
	bool bHasEffect = false;
	FRpgEffect Effect;
	FString VfxHint;
};

USTRUCT(BlueprintType)
struct FRpgStatBlock
{
	GENERATED_BODY()

	float Health = 0.0f;
	float Resource = 0.0f;
	float Strength = 0.0f;
	float Dexterity = 0.0f;
	float Intelligence = 0.0f;
	float Armor = 0.0f;
};

USTRUCT(BlueprintType)
struct FRpgClassAbility
{
	GENERATED_BODY()

	FName AbilityId;
	int32 UnlockLevel = 1;
};

USTRUCT(BlueprintType)
struct FRpgClassDef
{
	GENERATED_BODY()

	FName Id;
	FString Name;
	FString Description;
	FName Role;
	FName PrimaryStat;
	FName Resource;
	FRpgStatBlock BaseStats;
	// Uses the same block as BaseStats, so each stat has its growth under the same field name;
	// StatAtLevel takes such a pair together with a level.
	FRpgStatBlock GrowthPerLevel;
	TArray<FRpgClassAbility> Abilities;
	TArray<FName> WeaponTypes;
};

USTRUCT(BlueprintType)
struct FRpgEnemyStats
{
	GENERATED_BODY()

	float Health = 0.0f;
	float Damage = 0.0f;
	float Armor = 0.0f;
};

USTRUCT(BlueprintType)
struct FRpgEnemyDef
{
	GENERATED_BODY()

	FName Id;
	FString Name;
	FString Description;
	FName Family;
	FName Faction;
	FName Behaviour;
	int32 MinLevel = 1;
	int32 MaxLevel = 1;
	FRpgEnemyStats BaseStats;
	FRpgEnemyStats GrowthPerLevel;
	TArray<FName> Abilities;
	float XpBase = 0.0f;
	// Must name a record in FRpgPack::LootTables; unlike an item's OnUseAbility, the none name
	// gets no exemption.
	FName LootTable;
	TArray<FName> RegionIds;
	bool bIsBoss = false;
	// Zero or less: the scale follows the behaviour.
	float LookScale = 0.0f;
	// White: the standard enemy colour.
	FLinearColor LookTint = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
	FString ArtHint;
};

USTRUCT(BlueprintType)
struct FRpgItemStats
{
	GENERATED_BODY()

	float WeaponDamage = 0.0f;
	float Health = 0.0f;
	float Resource = 0.0f;
	float Strength = 0.0f;
	float Dexterity = 0.0f;
	float Intelligence = 0.0f;
	float Armor = 0.0f;
};

USTRUCT(BlueprintType)
struct FRpgItemDef
{
	GENERATED_BODY()

	FName Id;
	FString Name;
	FString Description;
	FName Slot;
	FName WeaponType;
	FName Rarity;
	int32 RequiredLevel = 1;
	FRpgItemStats Stats;
	// The none name means using the item triggers no ability; another id must exist in
	// FRpgPack::Abilities.
	FName OnUseAbility;
	int32 ValueGold = 0;
	FString IconPrompt;
};

USTRUCT(BlueprintType)
struct FRpgLootEntry
{
	GENERATED_BODY()

	FName ItemId;
	float Weight = 1.0f;
};

USTRUCT(BlueprintType)
struct FRpgLootTable
{
	GENERATED_BODY()

	FName Id;
	float DropChance = 0.0f;
	int32 GoldMin = 0;
	int32 GoldMax = 0;
	TArray<FRpgLootEntry> Entries;
};

USTRUCT(BlueprintType)
struct FRpgLandmark
{
	GENERATED_BODY()

	FName Id;
	FString Name;
	FName Kind;
	FString Description;
	float Position = 0.5f;
	FName Side;
};

// Adds map details to a region that FRpgWorldBible defines; RegionId must match one there. The ids
// of its landmarks count as places, next to the region ids, when quest targets are checked.
USTRUCT(BlueprintType)
struct FRpgMapRegion
{
	GENERATED_BODY()

	FName RegionId;
	bool bHasTown = false;
	FString TownName;
	FString TownDescription;
	TArray<FRpgLandmark> Landmarks;
};

USTRUCT(BlueprintType)
struct FRpgNpcDef
{
	GENERATED_BODY()

	FName Id;
	FString Name;
	FString Role;
	FName RegionId;
	FString Appearance;
	FString Greeting;
	TArray<FString> Lines;
};

USTRUCT(BlueprintType)
struct FRpgQuestObjective
{
	GENERATED_BODY()

	FName Type;
	// Which records this id refers to depends on Type: an enemy for "kill", an NPC for "talk",
	// otherwise a region or a landmark.
	FName Target;
	int32 Count = 1;
	FString Text;
};

USTRUCT(BlueprintType)
struct FRpgQuestDef
{
	GENERATED_BODY()

	FName Id;
	FString Name;
	bool bIsMain = false;
	int32 Level = 1;
	// The none name means no earlier quest is needed.
	FName Requires;
	// Giver and TurnIn must both be ids in FRpgPack::Npcs; they are looked up separately, so they
	// may be the same NPC or two different ones.
	FName Giver;
	FName TurnIn;
	FString Summary;
	FString Offer;
	FString Progress;
	FString Complete;
	TArray<FRpgQuestObjective> Objectives;
	int32 RewardXp = 0;
	int32 RewardGold = 0;
	// The none name means the quest rewards no item.
	FName RewardItem;
};

// The whole pack as one value: copying it copies each array with its records. The subsystem hands
// out pointers into these arrays and keeps indices by id, so adding, removing or reordering
// records in a pack in use would leave both pointing at the wrong place.
USTRUCT(BlueprintType)
struct FRpgPack
{
	GENERATED_BODY()

	FRpgManifest Manifest;
	FRpgWorldBible World;
	// Element i: the experience to rise from level i+1 to level i+2.
	TArray<int32> XpToNext;
	TArray<FRpgAbilityDef> Abilities;
	TArray<FRpgClassDef> Classes;
	TArray<FRpgEnemyDef> Enemies;
	TArray<FRpgItemDef> Items;
	TArray<FRpgLootTable> LootTables;
	TArray<FRpgMapRegion> Map;
	TArray<FRpgNpcDef> Npcs;
	TArray<FRpgQuestDef> Quests;
};
