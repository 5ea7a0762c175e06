// The sample pack is what a fresh checkout plays, so beyond loading cleanly it has to give every
// system of the game something to chew on. These tests walk it and say what is missing.

#include "RpgPackLoader.h"
#include "RpgPackTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

const FString& SamplePackDir()
{
	static const FString Dir(BM_SAMPLE_PACK_DIR);
	return Dir;
}

// What one load gave, kept together so that a failed load can still be reported by a test along
// with its messages.
struct FLoadedSample
{
	FRpgPack Pack;
	TArray<FString> Problems;
	bool bLoaded = false;
};

// Reads the pack from disk on the first call and keeps it for the rest of the run, since the
// initialiser of a function-local static runs once. All the tests share this const copy, so
// pointers into it stay valid and can be compared between calls.
const FLoadedSample& Sample()
{
	static const FLoadedSample Loaded = []
	{
		FLoadedSample Result;
		Result.bLoaded = LoadPackFromDirectory(SamplePackDir(), Result.Pack, Result.Problems);
		return Result;
	}();
	return Loaded;
}

// Gives the pack even after a failed load, in whatever state the loader left it.
// LoadsWithNoProblems is the test that tells of such a failure; the others may then fail as a
// consequence.
const FRpgPack& Pack() { return Sample().Pack; }

std::string Str(const FString& Text) { return std::string(*Text); }
std::string Str(const FName& Name) { return Str(Name.ToString()); }

// Returns the first ability with this id, or null when there is none. The pointer leads into the
// shared pack, so the caller doesn't own it. The other Find helpers work the same way on their own
// lists.
const FRpgAbilityDef* FindAbility(FName Id)
{
	for (const FRpgAbilityDef& Ability : Pack().Abilities)
	{
		if (Ability.Id == Id)
		{
			return &Ability;
		}
	}
	return nullptr;
}

const FRpgEnemyDef* FindEnemy(FName Id)
{
	for (const FRpgEnemyDef& Enemy : Pack().Enemies)
	{
		if (Enemy.Id == Id)
		{
			return &Enemy;
		}
	}
	return nullptr;
}

const FRpgQuestDef* FindQuest(FName Id)
{
	for (const FRpgQuestDef& Quest : Pack().Quests)
	{
		if (Quest.Id == Id)
		{
			return &Quest;
		}
	}
	return nullptr;
}

const FRpgNpcDef* FindNpc(FName Id)
{
	for (const FRpgNpcDef& Npc : Pack().Npcs)
	{
		if (Npc.Id == Id)
		{
			return &Npc;
		}
	}
	return nullptr;
}

// The map is a list apart from World.Regions, and the two are joined by region id alone. Null
// means that the region has no map entry.
const FRpgMapRegion* FindMapEntry(FName RegionId)
{
	for (const FRpgMapRegion& Entry : Pack().Map)
	{
		if (Entry.RegionId == RegionId)
		{
			return &Entry;
		}
	}
	return nullptr;
}

// Each word is made into an FName before it is compared, so case doesn't matter here either.
bool IsOneOf(FName Word, std::initializer_list<const char*> Words)
{
	for (const char* Candidate : Words)
	{
		if (Word == FName(Candidate))
		{
			return true;
		}
	}
	return false;
}

// The effects a consumable is allowed to have; one that burns or stuns would fail the item test.
bool IsSelfEffect(FName Type) { return IsOneOf(Type, {"heal", "shield", "haste", "armor_up"}); }

// Whether the game gives this ability a cast bar, by the pack's cast-time rule.
bool HasCastTime(const FRpgAbilityDef& Ability)
{
	// Zero or more is a time the pack gave: 0 is instant whatever the cooldown, 1.5 gets a cast
	// bar. A negative time means that none was given, and then shape and cooldown decide.
	if (Ability.CastTimeSeconds >= 0)
	{
		return Ability.CastTimeSeconds > 0;
	}
	// A projectile without a time gets a cast bar at a cooldown of 8 seconds but not at 7.9. A
	// dash, self_buff or summon gets none at any cooldown.
	return IsOneOf(Ability.Shape, {"melee_arc", "projectile", "cone", "area_circle"}) && Ability.CooldownSeconds >= 8;
}

// Camp and dungeon-room levels the world layout asks a region's enemies for.
TArray<int32> EncounterLevels(const FRpgRegion& Region)
{
	const int32 Min = Region.MinLevel;
	// A region whose maximum lies below its minimum counts as one level wide, so Max - Min below
	// can't be negative.
	const int32 Max = std::max(Region.MaxLevel, Region.MinLevel);
	TArray<int32> Levels;
	for (int32 k = 0; k < 5; ++k)
	{
		// Points at 0.1, 0.3, 0.5, 0.7 and 0.9 of the range, rounded to the nearest level by
		// adding a half before the floor. Levels 1 to 7 give 1.6, 2.8, 4.0, 5.2 and 6.4, hence 2,
		// 3, 4, 5 and 6.
		const float H = static_cast<float>(k) * 0.2f + 0.1f;
		Levels.Add(static_cast<int32>(std::floor(static_cast<float>(Min) + H * static_cast<float>(Max - Min) + 0.5f)));
	}
	// Adds the top three levels, or fewer in a narrow range: 5, 6 and 7 for levels 1 to 7, but 4
	// and 5 for levels 4 to 5. A level may stand in the list twice, which only makes the caller
	// check it again.
	for (int32 Level = std::max(Max - 2, Min); Level <= Max; ++Level)
	{
		Levels.Add(Level);
	}
	return Levels;
}

// Allows one level of slack on either side, so an enemy of levels 3 to 5 fits encounters of levels
// 2 to 6. Bosses are left out, so a region can't pass with its boss alone.
bool FightsAt(const FRpgEnemyDef& Enemy, FName RegionId, int32 Level)
{
	return !Enemy.bIsBoss && Enemy.RegionIds.Contains(RegionId) && Enemy.MinLevel <= Level + 1 && Enemy.MaxLevel >= Level - 1;
}

} // namespace

TEST(SamplePack, LoadsWithNoProblems)
{
	// Each message becomes a failure of its own, so a single run lists every problem and not just
	// that the load failed.
	for (const FString& Problem : Sample().Problems)
	{
		ADD_FAILURE() << Str(Problem);
	}
	EXPECT_TRUE(Sample().bLoaded) << "from " << Str(SamplePackDir());
	EXPECT_EQ(Pack().Manifest.SchemaVersion, 1);
	EXPECT_FALSE(Pack().Manifest.PackId.IsNone());
	EXPECT_FALSE(Pack().Manifest.Title.IsEmpty());
}

TEST(SamplePack, HasTheShapeTheBuiltInCheckExpects)
{
	const FRpgPack& P = Pack();
	EXPECT_EQ(P.Manifest.LevelCap, 20);
	// Nineteen steps lead from level 1 to level 20.
	EXPECT_EQ(P.XpToNext.Num(), 19);
	EXPECT_EQ(P.Classes.Num(), 3);
	EXPECT_EQ(P.World.Regions.Num(), 3);
	// Asserted because the lines below index Map[0]; the quest count is asserted before Quests[0]
	// for the same reason.
	ASSERT_EQ(P.Map.Num(), 3);
	EXPECT_TRUE(P.Map[0].bHasTown);
	EXPECT_FALSE(P.Map[0].TownName.IsEmpty());
	EXPECT_FALSE(P.Map[0].Landmarks.IsEmpty());
	EXPECT_EQ(P.Npcs.Num(), 6);
	ASSERT_GT(P.Quests.Num(), 4);
	EXPECT_FALSE(P.Quests[0].Objectives.IsEmpty());
	EXPECT_FALSE(P.Abilities.IsEmpty());
	bool bHasBoss = false;
	for (const FRpgEnemyDef& Enemy : P.Enemies)
	{
		bHasBoss = bHasBoss || Enemy.bIsBoss;
	}
	EXPECT_TRUE(bHasBoss);
}

TEST(SamplePack, ProgressionRisesAndEveryStepCanBeEarned)
{
	// XpToNext[i] is the step out of level i + 1, hence the numbers in the messages. Starting from
	// 0 lets the first step be judged by the minimum of 1 alone. Equal neighbours pass; only a
	// drop fails.
	int32 Previous = 0;
	for (int32 i = 0; i < Pack().XpToNext.Num(); ++i)
	{
		const int32 Step = Pack().XpToNext[i];
		EXPECT_GE(Step, 1) << "level " << i + 1 << " would stop levelling";
		EXPECT_GE(Step, Previous) << "level " << i + 1;
		Previous = Step;
	}
}

TEST(SamplePack, RegionsAreLaidOutFromKnownBiomesUpToTheCap)
{
	const TArray<FRpgRegion>& Regions = Pack().World.Regions;
	// Regions[0] and Last() further down need at least one region.
	ASSERT_FALSE(Regions.IsEmpty());
	TSet<FName> Biomes;
	int32 PreviousMax = 0;
	for (const FRpgRegion& Region : Regions)
	{
		SCOPED_TRACE(Str(Region.Id));
		EXPECT_TRUE(IsOneOf(Region.Biome, {"forest", "swamp", "desert", "tundra", "mountains", "plains", "coast",
											   "volcanic", "ruins", "caverns"}))
			<< Str(Region.Biome);
		Biomes.Add(Region.Biome);
		EXPECT_LE(Region.MinLevel, Region.MaxLevel);
		// A region may start at the level where the one before it ended: 1 to 7 followed by 7 to
		// 13 passes, followed by 6 to 13 fails.
		EXPECT_GE(Region.MinLevel, PreviousMax) << "levels should rise along the road";
		PreviousMax = Region.MaxLevel;
		EXPECT_NE(FindMapEntry(Region.Id), nullptr) << "no world-map entry";
	}
	EXPECT_EQ(Regions[0].MinLevel, 1);
	EXPECT_EQ(Regions.Last().MaxLevel, Pack().Manifest.LevelCap);
	// The set drops duplicates, so the two counts agree only when no biome is used twice.
	EXPECT_EQ(Biomes.Num(), Regions.Num()) << "each region should look different";

	// A region without a town gets a waystone; the sample shows both kinds.
	bool bSomeWithoutTown = false;
	for (const FRpgMapRegion& Entry : Pack().Map)
	{
		bSomeWithoutTown = bSomeWithoutTown || !Entry.bHasTown;
		for (const FRpgLandmark& Landmark : Entry.Landmarks)
		{
			EXPECT_GE(Landmark.Position, 0.05f);
			EXPECT_LE(Landmark.Position, 0.95f);
			EXPECT_FALSE(Landmark.Name.IsEmpty());
			EXPECT_FALSE(Landmark.Description.IsEmpty());
		}
	}
	EXPECT_TRUE(bSomeWithoutTown);
}

TEST(SamplePack, EveryClassHasAFullBarAStartingWeaponAndAPrimaryStat)
{
	TSet<FName> PrimaryStats;
	for (const FRpgClassDef& Class : Pack().Classes)
	{
		SCOPED_TRACE(Str(Class.Id));
		EXPECT_TRUE(IsOneOf(Class.PrimaryStat, {"strength", "dexterity", "intelligence"})) << Str(Class.PrimaryStat);
		PrimaryStats.Add(Class.PrimaryStat);
		EXPECT_GT(Class.BaseStats.Health, 0.f);
		EXPECT_GT(Class.BaseStats.Resource, 0.f);

		// With at most six abilities and at least one unlocking at each of levels 1 to 6, a class
		// that passes has exactly six, one for each level. A seventh ability, or one that unlocks
		// later, can't be added without breaking this test.
		EXPECT_LE(Class.Abilities.Num(), 6) << "the bar holds six";
		for (int32 Level = 1; Level <= 6; ++Level)
		{
			bool bUnlocksHere = false;
			for (const FRpgClassAbility& Entry : Class.Abilities)
			{
				bUnlocksHere = bUnlocksHere || (Entry.UnlockLevel == Level && FindAbility(Entry.AbilityId) != nullptr);
			}
			EXPECT_TRUE(bUnlocksHere) << "nothing unlocks at level " << Level;
		}

		bool bStartingWeapon = false;
		for (const FRpgItemDef& Item : Pack().Items)
		{
			// The weapon's type must be one the class can use. ItemsFillEverySlotAndCanAllBeFound
			// lets these level 1 weapons be absent from all loot and rewards, so this is the test
			// that ties them to a class.
			if (Item.Slot == FName("main_hand") && Class.WeaponTypes.Contains(Item.WeaponType) && Item.RequiredLevel <= 1)
			{
				bStartingWeapon = true;
			}
		}
		EXPECT_TRUE(bStartingWeapon) << "a new hero would start unarmed";
	}
	// Three stats are accepted above and three different ones are needed, so each is the primary
	// stat of some class.
	EXPECT_EQ(PrimaryStats.Num(), 3);
}

TEST(SamplePack, AbilitiesCoverEveryShapeEffectAndCastKind)
{
	TSet<FName> Shapes;
	TSet<FName> Effects;
	bool bExplicitCast = false;
	bool bExplicitInstantThatWouldCast = false;
	bool bDerivedCast = false;
	bool bInstant = false;
	for (const FRpgAbilityDef& Ability : Pack().Abilities)
	{
		Shapes.Add(Ability.Shape);
		// The type is read only when the ability has an effect, so a left-over or default value
		// isn't counted.
		if (Ability.bHasEffect)
		{
			Effects.Add(Ability.Effect.Type);
		}
		bExplicitCast = bExplicitCast || Ability.CastTimeSeconds > 0;
		// The negative time comes first, so HasCastTime can only answer true here through its rule
		// for shape and cooldown.
		bDerivedCast = bDerivedCast || (Ability.CastTimeSeconds < 0 && HasCastTime(Ability));
		bInstant = bInstant || !HasCastTime(Ability);
		// The explicit 0 wins over the long cooldown, so an ability counted here has been counted
		// as instant too.
		bExplicitInstantThatWouldCast = bExplicitInstantThatWouldCast ||
			(Ability.CastTimeSeconds == 0 && Ability.CooldownSeconds >= 8);
	}
	for (const char* Shape : {"melee_arc", "projectile", "cone", "area_circle", "dash", "self_buff", "summon"})
	{
		EXPECT_TRUE(Shapes.Contains(FName(Shape))) << Shape;
	}
	for (const char* Effect : {"heal", "shield", "haste", "armor_up", "knockback", "lifesteal", "burn", "poison", "slow", "stun"})
	{
		EXPECT_TRUE(Effects.Contains(FName(Effect))) << Effect;
	}
	EXPECT_TRUE(bExplicitCast);
	EXPECT_TRUE(bDerivedCast);
	EXPECT_TRUE(bInstant);
	EXPECT_TRUE(bExplicitInstantThatWouldCast);
}

TEST(SamplePack, EveryCampAndDungeonRoomFindsEnemies)
{
	for (const FRpgRegion& Region : Pack().World.Regions)
	{
		// One ordinary enemy that fits is enough for a level. A region of levels 1 to 7 is asked
		// about 2 to 6 and then 5 to 7, so a gap at level 6 is reported twice.
		for (int32 Level : EncounterLevels(Region))
		{
			bool bFound = false;
			for (const FRpgEnemyDef& Enemy : Pack().Enemies)
			{
				bFound = bFound || FightsAt(Enemy, Region.Id, Level);
			}
			EXPECT_TRUE(bFound) << Str(Region.Id) << " has no enemy for level " << Level;
		}
	}
}

TEST(SamplePack, EnemiesCoverEveryBehaviourAndTheFinalBossEndsTheGame)
{
	TSet<FName> Behaviours;
	TSet<FName> LootTableIds;
	for (const FRpgLootTable& Table : Pack().LootTables)
	{
		LootTableIds.Add(Table.Id);
	}
	bool bFinalBoss = false;
	for (const FRpgEnemyDef& Enemy : Pack().Enemies)
	{
		SCOPED_TRACE(Str(Enemy.Id));
		Behaviours.Add(Enemy.Behaviour);
		EXPECT_TRUE(LootTableIds.Contains(Enemy.LootTable));
		EXPECT_FALSE(Enemy.RegionIds.IsEmpty());
		EXPECT_GT(Enemy.BaseStats.Health, 0.f);
		EXPECT_GT(Enemy.XpBase, 0.f);
		// Flag and behaviour must agree both ways: a flagged boss that behaves like a caster
		// fails, and so does boss behaviour without the flag.
		EXPECT_EQ(Enemy.bIsBoss, Enemy.Behaviour == FName("boss"));
		// A tint with a wrong number of digits reads as transparent black.
		EXPECT_GT(Enemy.LookTint.A, 0.f) << "tint";
		for (FName AbilityId : Enemy.Abilities)
		{
			EXPECT_NE(FindAbility(AbilityId), nullptr) << Str(AbilityId);
		}
		// A final boss is a boss whose top level reaches the cap. The quest test uses the same
		// condition for the last kill, so the two have to change together.
		bFinalBoss = bFinalBoss || (Enemy.bIsBoss && Enemy.MaxLevel >= Pack().Manifest.LevelCap);
	}
	for (const char* Behaviour : {"ranged_kiter", "caster", "swarm", "melee_skirmisher", "melee_brute", "boss"})
	{
		EXPECT_TRUE(Behaviours.Contains(FName(Behaviour))) << Behaviour;
	}
	EXPECT_TRUE(bFinalBoss) << "no boss reaches the level cap, so the game cannot be won";

	// Each region ends in a boss of its own.
	for (const FRpgRegion& Region : Pack().World.Regions)
	{
		bool bBossHere = false;
		for (const FRpgEnemyDef& Enemy : Pack().Enemies)
		{
			bBossHere = bBossHere || (Enemy.bIsBoss && Enemy.RegionIds.Contains(Region.Id));
		}
		EXPECT_TRUE(bBossHere) << Str(Region.Id);
	}
}

TEST(SamplePack, ItemsFillEverySlotAndCanAllBeFound)
{
	TSet<FName> Slots;
	TSet<FName> Rarities;
	int32 HighestRequired = 0;
	// Ids that a loot table or a quest reward can give. Chances and weights play no part here;
	// LootTablesPayOut looks at those.
	TSet<FName> Obtainable;
	for (const FRpgLootTable& Table : Pack().LootTables)
	{
		for (const FRpgLootEntry& Entry : Table.Entries)
		{
			Obtainable.Add(Entry.ItemId);
		}
	}
	for (const FRpgQuestDef& Quest : Pack().Quests)
	{
		if (!Quest.RewardItem.IsNone())
		{
			Obtainable.Add(Quest.RewardItem);
		}
	}
	bool bPotion = false;
	for (const FRpgItemDef& Item : Pack().Items)
	{
		SCOPED_TRACE(Str(Item.Id));
		Slots.Add(Item.Slot);
		Rarities.Add(Item.Rarity);
		HighestRequired = std::max(HighestRequired, Item.RequiredLevel);
		EXPECT_GE(Item.RequiredLevel, 1);
		// Main-hand weapons of level 1 are let off the search for a source, as they are what a new
		// hero starts with.
		const bool bStartingWeapon = Item.Slot == FName("main_hand") && Item.RequiredLevel <= 1;
		if (!bStartingWeapon)
		{
			EXPECT_TRUE(Obtainable.Contains(Item.Id)) << "no loot table or reward gives it";
		}
		if (Item.Slot == FName("main_hand"))
		{
			EXPECT_FALSE(Item.WeaponType.IsNone());
		}
		if (Item.Slot == FName("consumable"))
		{
			const FRpgAbilityDef* Ability = FindAbility(Item.OnUseAbility);
			// Asserted because the pointer is used on the next line. A failure ends the whole
			// test, so the items after it go unchecked in that run.
			ASSERT_NE(Ability, nullptr);
			EXPECT_TRUE(Ability->bHasEffect && IsSelfEffect(Ability->Effect.Type));
			bPotion = true;
		}
	}
	for (const char* Slot : {"head", "chest", "hands", "legs", "feet", "main_hand", "off_hand", "ring", "amulet"})
	{
		EXPECT_TRUE(Slots.Contains(FName(Slot))) << Slot;
	}
	EXPECT_TRUE(bPotion);
	EXPECT_GE(Rarities.Num(), 3);
	EXPECT_GE(HighestRequired, 15);
	// The starting kit hands out the first potion in the file.
	for (const FRpgItemDef& Item : Pack().Items)
	{
		if (Item.Slot == FName("consumable"))
		{
			EXPECT_EQ(Item.RequiredLevel, 1) << Str(Item.Id) << " is the starting potion";
			// Only the first consumable in file order is the starting one, so later potions may
			// ask for a higher level.
			break;
		}
	}
}

TEST(SamplePack, LootTablesPayOut)
{
	for (const FRpgLootTable& Table : Pack().LootTables)
	{
		SCOPED_TRACE(Str(Table.Id));
		EXPECT_GE(Table.DropChance, 0.f);
		EXPECT_LE(Table.DropChance, 1.f);
		// Equal bounds are allowed and make a fixed sum; 0 and 0 make a table that gives no gold.
		EXPECT_LE(Table.GoldMin, Table.GoldMax);
		EXPECT_GE(Table.GoldMin, 0);
		EXPECT_FALSE(Table.Entries.IsEmpty());
		for (const FRpgLootEntry& Entry : Table.Entries)
		{
			EXPECT_GT(Entry.Weight, 0.f) << Str(Entry.ItemId);
		}
	}
}

TEST(SamplePack, TownspeopleStandInTowns)
{
	for (const FRpgNpcDef& Npc : Pack().Npcs)
	{
		SCOPED_TRACE(Str(Npc.Id));
		const FRpgMapRegion* Entry = FindMapEntry(Npc.RegionId);
		// The region needs a map entry before it can be asked about its town.
		ASSERT_NE(Entry, nullptr);
		EXPECT_TRUE(Entry->bHasTown) << "would have no town to stand in";
		EXPECT_FALSE(Npc.Name.IsEmpty());
		EXPECT_FALSE(Npc.Role.IsEmpty());
		EXPECT_FALSE(Npc.Greeting.IsEmpty());
	}
}

TEST(SamplePack, QuestsFormAMainChainToTheFinalBossWithSideQuests)
{
	TSet<FName> ObjectiveKinds;
	int32 SideQuests = 0;
	bool bXp = false;
	bool bGold = false;
	bool bItem = false;
	bool bNoItem = false;
	const FRpgQuestDef* ChainStart = nullptr;
	int32 MainQuests = 0;
	for (const FRpgQuestDef& Quest : Pack().Quests)
	{
		SCOPED_TRACE(Str(Quest.Id));
		for (const FRpgQuestObjective& Objective : Quest.Objectives)
		{
			ObjectiveKinds.Add(Objective.Type);
			EXPECT_FALSE(Objective.Text.IsEmpty());
		}
		EXPECT_FALSE(Quest.Objectives.IsEmpty());
		EXPECT_GE(Quest.Level, 1);
		for (const FString* Text : {&Quest.Summary, &Quest.Offer, &Quest.Progress, &Quest.Complete})
		{
			EXPECT_FALSE(Text->IsEmpty());
		}
		// These flags add up over all the quests: one may give XP and another gold. At least one
		// must give an item and at least one must give none.
		bXp = bXp || Quest.RewardXp > 0;
		bGold = bGold || Quest.RewardGold > 0;
		bItem = bItem || !Quest.RewardItem.IsNone();
		bNoItem = bNoItem || Quest.RewardItem.IsNone();
		const FRpgNpcDef* Giver = FindNpc(Quest.Giver);
		ASSERT_NE(Giver, nullptr);
		ASSERT_NE(FindNpc(Quest.TurnIn), nullptr);

		if (!Quest.bIsMain)
		{
			++SideQuests;
			// What follows concerns the main chain, so a side quest's requirement isn't looked at
			// here.
			continue;
		}
		++MainQuests;
		// A main quest without a requirement starts the chain. If a second one turns up, the
		// failure is recorded and the walk below begins from that later one.
		if (Quest.Requires.IsNone())
		{
			EXPECT_EQ(ChainStart, nullptr) << "a second main quest without a requirement";
			ChainStart = &Quest;
		}
		else
		{
			const FRpgQuestDef* Before = FindQuest(Quest.Requires);
			ASSERT_NE(Before, nullptr);
			EXPECT_TRUE(Before->bIsMain) << "the main chain leans on a side quest";
		}
	}
	for (const char* Kind : {"kill", "talk", "go_to"})
	{
		EXPECT_TRUE(ObjectiveKinds.Contains(FName(Kind))) << Kind;
	}
	EXPECT_GE(SideQuests, 3);
	EXPECT_TRUE(bXp && bGold && bItem && bNoItem);
	ASSERT_NE(ChainStart, nullptr);
	// Compares addresses, not contents, which works because Pack() returns the same object each
	// time.
	EXPECT_EQ(ChainStart, &Pack().Quests[0]) << "the journal's first quest should start the story";

	// Walk the chain from its start: one main quest follows each, and the last kills the final boss.
	const FRpgQuestDef* Current = ChainStart;
	// The start counts as walked, so a chain of one quest ends with 1.
	int32 Walked = 1;
	for (;;)
	{
		const FRpgQuestDef* Next = nullptr;
		for (const FRpgQuestDef& Quest : Pack().Quests)
		{
			// The requirement points backwards, so the next quest is found by searching for one
			// that names the current. The search goes on after a hit; otherwise a second follower
			// would go unnoticed.
			if (Quest.bIsMain && Quest.Requires == Current->Id)
			{
				EXPECT_EQ(Next, nullptr) << "the main chain forks after " << Str(Current->Id);
				Next = &Quest;
			}
		}
		if (!Next)
		{
			break;
		}
		Current = Next;
		++Walked;
		// Puts a bound on the endless loop: with 5 main quests, reaching 6 ends the test.
		ASSERT_LE(Walked, MainQuests) << "the main chain loops";
	}
	// Main quests that require each other in a ring are never reached from the start and leave
	// this count short.
	EXPECT_EQ(Walked, MainQuests) << "some main quests are not on the chain";
	bool bKillsFinalBoss = false;
	for (const FRpgQuestObjective& Objective : Current->Objectives)
	{
		// Current is now the last quest of the chain. Only a kill objective's target is looked up,
		// since the other kinds don't name enemies; Enemy stays null for those.
		const FRpgEnemyDef* Enemy = Objective.Type == FName("kill") ? FindEnemy(Objective.Target) : nullptr;
		bKillsFinalBoss = bKillsFinalBoss || (Enemy && Enemy->bIsBoss && Enemy->MaxLevel >= Pack().Manifest.LevelCap);
	}
	EXPECT_TRUE(bKillsFinalBoss) << Str(Current->Id) << " should send the hero after the final boss";
}

TEST(SamplePack, EverythingIsWrittenForThePlayer)
{
	const FRpgWorldBible& World = Pack().World;
	for (const FString* Text : {&World.Title, &World.Tagline, &World.Tone, &World.Setting, &World.MainConflict})
	{
		EXPECT_FALSE(Text->IsEmpty());
	}
	EXPECT_FALSE(World.Factions.IsEmpty());
	for (const FRpgRegion& Region : World.Regions)
	{
		EXPECT_FALSE(Region.Name.IsEmpty());
		EXPECT_FALSE(Region.Description.IsEmpty());
	}
	for (const FRpgAbilityDef& Ability : Pack().Abilities)
	{
		EXPECT_FALSE(Ability.Name.IsEmpty()) << Str(Ability.Id);
		EXPECT_FALSE(Ability.Description.IsEmpty()) << Str(Ability.Id);
	}
	for (const FRpgClassDef& Class : Pack().Classes)
	{
		EXPECT_FALSE(Class.Name.IsEmpty()) << Str(Class.Id);
		EXPECT_FALSE(Class.Description.IsEmpty()) << Str(Class.Id);
	}
	for (const FRpgEnemyDef& Enemy : Pack().Enemies)
	{
		EXPECT_FALSE(Enemy.Name.IsEmpty()) << Str(Enemy.Id);
		EXPECT_FALSE(Enemy.Description.IsEmpty()) << Str(Enemy.Id);
	}
	for (const FRpgItemDef& Item : Pack().Items)
	{
		EXPECT_FALSE(Item.Name.IsEmpty()) << Str(Item.Id);
		EXPECT_FALSE(Item.Description.IsEmpty()) << Str(Item.Id);
	}
	for (const FRpgMapRegion& Entry : Pack().Map)
	{
		// A region without a town may leave the town's description empty.
		if (Entry.bHasTown)
		{
			EXPECT_FALSE(Entry.TownDescription.IsEmpty()) << Str(Entry.TownName);
		}
	}
}
