/*
 * Checks that the records of a loaded pack refer to ids that exist, and that the experience table
 * fits the level cap. Ids are first gathered into sets, then each kind of record is walked and its
 * references looked up. Nothing in the pack is changed and no mismatch stops the walk: each
 * becomes one line of text in the problem list, which caps how many are kept.
 */
#include "RpgPackValidator.h"

namespace
{
template <typename TRecord>
TSet<FName> CollectIds(const TArray<TRecord>& Records)
{
	// Duplicate ids collapse into one entry, so they go unreported here. A record without an id
	// puts the none name into the set.
	TSet<FName> Ids;
	for (const TRecord& Record : Records)
	{
		Ids.Add(Record.Id);
	}
	return Ids;
}

// Ids are written as the pack wrote them; the none name (an empty id) as nothing at all.
FString IdText(const FName& Id)
{
	return Id.IsNone() ? FString() : Id.ToString();
}
} // namespace

void ValidatePack(const FRpgPack& Pack, TArray<FString>& OutErrors)
{
	// The wrapper lives for this one call, so Finish belongs here: with 305 problems the list gets
	// 300 lines and one more for the other 5. The overload below leaves Finish to its caller,
	// because it may run only once per list.
	FRpgPackProblems Problems(OutErrors);
	ValidatePack(Pack, Problems);
	Problems.Finish();
}

void ValidatePack(const FRpgPack& Pack, FRpgPackProblems& Problems)
{
	const TSet<FName> AbilityIds = CollectIds(Pack.Abilities);
	const TSet<FName> ItemIds = CollectIds(Pack.Items);
	const TSet<FName> LootTableIds = CollectIds(Pack.LootTables);
	// World.Regions decides which regions exist; the map entries are themselves checked against it
	// further down.
	const TSet<FName> RegionIds = CollectIds(Pack.World.Regions);

	for (const FRpgClassDef& Class : Pack.Classes)
	{
		for (const FRpgClassAbility& Ability : Class.Abilities)
		{
			if (!AbilityIds.Contains(Ability.AbilityId))
			{
				// Capturing the loop variables by reference is fine because AddWith runs the
				// lambda before it returns, or not at all once the list is full.
				Problems.AddWith([&] { return FString::Printf("classes.json: class '%s' uses unknown ability '%s'", *IdText(Class.Id), *IdText(Ability.AbilityId)); });
			}
		}
	}

	for (const FRpgEnemyDef& Enemy : Pack.Enemies)
	{
		for (const FName& AbilityId : Enemy.Abilities)
		{
			if (!AbilityIds.Contains(AbilityId))
			{
				Problems.AddWith([&] { return FString::Printf("enemies.json: enemy '%s' uses unknown ability '%s'", *IdText(Enemy.Id), *IdText(AbilityId)); });
			}
		}
		// The loot table is not optional: the none name is looked up like any other id.
		if (!LootTableIds.Contains(Enemy.LootTable))
		{
			Problems.AddWith([&] { return FString::Printf("enemies.json: enemy '%s' uses unknown loot table '%s'", *IdText(Enemy.Id), *IdText(Enemy.LootTable)); });
		}
		for (const FName& RegionId : Enemy.RegionIds)
		{
			if (!RegionIds.Contains(RegionId))
			{
				Problems.AddWith([&] { return FString::Printf("enemies.json: enemy '%s' is in unknown region '%s'", *IdText(Enemy.Id), *IdText(RegionId)); });
			}
		}
	}

	for (const FRpgItemDef& Item : Pack.Items)
	{
		// The none name means the item has no ability on use, so only a filled-in id is looked up.
		if (!Item.OnUseAbility.IsNone() && !AbilityIds.Contains(Item.OnUseAbility))
		{
			Problems.AddWith([&] { return FString::Printf("items.json: item '%s' uses unknown ability '%s'", *IdText(Item.Id), *IdText(Item.OnUseAbility)); });
		}
	}

	for (const FRpgLootTable& Table : Pack.LootTables)
	{
		for (const FRpgLootEntry& Entry : Table.Entries)
		{
			if (!ItemIds.Contains(Entry.ItemId))
			{
				Problems.AddWith([&] { return FString::Printf("loot.json: table '%s' drops unknown item '%s'", *IdText(Table.Id), *IdText(Entry.ItemId)); });
			}
		}
	}

	for (const FRpgMapRegion& Entry : Pack.Map)
	{
		if (!RegionIds.Contains(Entry.RegionId))
		{
			Problems.AddWith([&] { return FString::Printf("world_map.json: unknown region '%s'", *IdText(Entry.RegionId)); });
		}
	}

	// Places are the regions plus the landmarks of each map entry, so a quest objective can point
	// at either kind.
	TSet<FName> PlaceIds = RegionIds;
	for (const FRpgMapRegion& Entry : Pack.Map)
	{
		for (const FRpgLandmark& Landmark : Entry.Landmarks)
		{
			PlaceIds.Add(Landmark.Id);
		}
	}
	const TSet<FName> NpcIds = CollectIds(Pack.Npcs);
	const TSet<FName> QuestIds = CollectIds(Pack.Quests);
	const TSet<FName> EnemyIds = CollectIds(Pack.Enemies);

	for (const FRpgNpcDef& Npc : Pack.Npcs)
	{
		if (!RegionIds.Contains(Npc.RegionId))
		{
			Problems.AddWith([&] { return FString::Printf("npcs.json: '%s' lives in unknown region '%s'", *IdText(Npc.Id), *IdText(Npc.RegionId)); });
		}
	}

	const FName Kill("kill");
	const FName Talk("talk");
	for (const FRpgQuestDef& Quest : Pack.Quests)
	{
		const FString QuestId = IdText(Quest.Id);
		if (!NpcIds.Contains(Quest.Giver) || !NpcIds.Contains(Quest.TurnIn))
		{
			Problems.AddWith([&] { return FString::Printf("quests.json: quest '%s' is given or handed in by someone not in npcs.json", *QuestId); });
		}
		// Only existence matters. QuestIds was filled before this loop, so a quest may require one
		// that stands later in the file.
		if (!Quest.Requires.IsNone() && !QuestIds.Contains(Quest.Requires))
		{
			Problems.AddWith([&] { return FString::Printf("quests.json: quest '%s' requires unknown quest '%s'", *QuestId, *IdText(Quest.Requires)); });
		}
		if (!Quest.RewardItem.IsNone() && !ItemIds.Contains(Quest.RewardItem))
		{
			Problems.AddWith([&] { return FString::Printf("quests.json: quest '%s' rewards unknown item '%s'", *QuestId, *IdText(Quest.RewardItem)); });
		}
		for (const FRpgQuestObjective& Objective : Quest.Objectives)
		{
			// The objective type picks the id set: "kill" with target "wolf" looks among the
			// enemies, "talk" among the NPCs, and whatever other type among the places.
			const TSet<FName>& Targets = Objective.Type == Kill ? EnemyIds : (Objective.Type == Talk ? NpcIds : PlaceIds);
			if (!Targets.Contains(Objective.Target))
			{
				Problems.AddWith([&] { return FString::Printf("quests.json: quest '%s' has a %s objective with unknown target '%s'", *QuestId, *IdText(Objective.Type), *IdText(Objective.Target)); });
			}
		}
	}

	// A cap of 20 needs 19 entries, for the steps 1 to 2 up to 19 to 20. Adding to the count,
	// rather than subtracting from the cap, avoids overflow when the cap is the lowest int32.
	if (Pack.XpToNext.Num() + 1 != Pack.Manifest.LevelCap)
	{
		Problems.AddWith([&] { return FString::Printf("progression.json: needs %d xp_to_next entries, has %d", static_cast<int64>(Pack.Manifest.LevelCap) - 1, Pack.XpToNext.Num()); });
	}
}
