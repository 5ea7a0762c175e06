/*
 * Checks what a kill pays and how a loot table is rolled. The kill test plants a table with a
 * certain outcome, kills enemies through their combat component and compares each hero's
 * experience, gold and head slot. The loot test skips the kill, calls DropLoot on tables of its
 * own and also counts the random numbers taken. The lookup helpers return references into the
 * match's pack, so an edit through them changes the data that later kills are paid from.
 */
#include "MatchTestWorld.h"
#include "RpgCombatComponent.h"
#include "RpgEnemyCharacter.h"
#include "RpgFormulas.h"

#include <climits>

namespace
{
FRpgEnemyDef& EnemyDef(FMatchCopy& Copy, const char* Id)
{
	for (FRpgEnemyDef& Def : Copy.Pack().Enemies)
	{
		if (Def.Id == FName(Id))
		{
			return Def;
		}
	}
	// The failure is recorded first; the first record is then returned only because a reference
	// must refer to something.
	ADD_FAILURE() << Id;
	return Copy.Pack().Enemies[0];
}

FRpgLootTable& LootTable(FMatchCopy& Copy, const char* Id)
{
	for (FRpgLootTable& Table : Copy.Pack().LootTables)
	{
		if (Table.Id == FName(Id))
		{
			return Table;
		}
	}
	ADD_FAILURE() << Id;
	return Copy.Pack().LootTables[0];
}

ARpgPlayerCharacter* SpawnHero(FMatchCopy& Copy, const FVector& At)
{
	ARpgPlayerCharacter* Hero = Copy.World()->SpawnActor<ARpgPlayerCharacter>(At, FRotator::ZeroRotator);
	EXPECT_NE(Hero, nullptr);
	return Hero;
}
} // namespace

TEST(KillTest, EveryHeroGetsTheSameExperienceAndOneHeroTheLoot)
{
	FMatchCopy Copy;
	// Equal gold bounds, a drop chance of 1 and a single entry leave nothing to luck: the paid
	// hero must get exactly 4 gold and the hood.
	FRpgLootTable& Table = LootTable(Copy, "heath_common");
	Table.GoldMin = 4;
	Table.GoldMax = 4;
	Table.DropChance = 1.0f;
	Table.Entries = {FRpgLootEntry{FName("felt_hood"), 1.0f}};
	Copy.Play();
	ARpgGameMode* GameMode = Copy.GameMode();
	ARpgPlayerCharacter* First = Copy.Hero();
	const FVector At = First->GetActorLocation();
	ARpgPlayerCharacter* Second = SpawnHero(Copy, At + FVector(300.0, 0.0, 0.0));
	ARpgPlayerCharacter* Third = SpawnHero(Copy, At + FVector(0.0, 300.0, 0.0));
	const TArray<ARpgPlayerCharacter*> Heroes = {First, Second, Third};

	const FRpgEnemyDef& Brigand = EnemyDef(Copy, "heath_brigand");
	struct FCase
	{
		const char* Killer; // "hero 2", "enemy" or "none"
		int32 Paid;         // the index of the hero that gets the loot
		bool bKillerDead;
	};
	// In the last case hero 2 dies first and is then credited with the kill: a dead killer still
	// gets the loot. Without a hero as killer it goes to the first hero.
	const FCase Cases[] = {{"hero 2", 1, false}, {"enemy", 0, false}, {"none", 0, false}, {"hero 2", 1, true}};
	for (const FCase& Case : Cases)
	{
		for (ARpgPlayerCharacter* Hero : Heroes)
		{
			// The checks compare totals, not gains, so the experience, gold and equipment of the
			// last case must be gone before the next one.
			Hero->ChangeClass(0);
		}
		if (Case.bKillerDead)
		{
			Second->Combat->Die(nullptr);
		}
		ARpgEnemyCharacter* Victim = GameMode->SpawnEnemy(Brigand, 2, At + FVector(3000.0, 0.0, 0.0));
		ARpgEnemyCharacter* Other = GameMode->SpawnEnemy(Brigand, 2, At + FVector(3000.0, 500.0, 0.0));
		ASSERT_NE(Victim, nullptr);
		const FString Killer = Case.Killer;
		Victim->Combat->Die(Killer == "hero 2" ? Second->Combat : Killer == "enemy" ? Other->Combat : nullptr);
		const int32 Experience = RpgFormulas::XpForKill(Brigand.XpBase, Victim->Combat->Level);
		// With 0 experience the comparisons below would pass even if nobody were paid.
		ASSERT_GE(Experience, 1);
		for (int32 i = 0; i < Heroes.Num(); ++i)
		{
			EXPECT_EQ(Heroes[i]->Xp, Experience) << Case.Killer << ", hero " << i + 1 << " is paid in full, alive or not";
			EXPECT_EQ(Heroes[i]->Gold, i == Case.Paid ? 4 : 0) << Case.Killer << ", hero " << i + 1;
			EXPECT_EQ(Heroes[i]->Equipment.FindRef(FName("head")), i == Case.Paid ? FName("felt_hood") : FName()) << Case.Killer << ", hero " << i + 1;
		}
		Other->Destroy();
		Second->Combat->Revive();
	}
	// Two of the four cases, "enemy" and "none", pay the first hero; the two kills by hero 2 must
	// not show up in this player's messages.
	EXPECT_EQ(Copy.CountMessages("Equipped Shepherd's Felt Hood (common)."), 2) << "the first hero's own loot is shown to its player";

	// A record gone from the pack pays nothing; a loot table gone from it gives nothing.
	for (ARpgPlayerCharacter* Hero : Heroes)
	{
		Hero->ChangeClass(0);
	}
	ARpgEnemyCharacter* Stranger = GameMode->SpawnEnemy(Brigand, 2, At + FVector(3000.0, 0.0, 0.0));
	Stranger->EnemyId = FName("gone_from_the_pack");
	Stranger->Combat->Die(First->Combat);
	EnemyDef(Copy, "heath_brigand").LootTable = FName("gone_table");
	GameMode->SpawnEnemy(Brigand, 2, At + FVector(3000.0, 0.0, 0.0))->Combat->Die(First->Combat);
	EXPECT_EQ(First->Gold, 0);
	// One kill's worth, not two: the stranger paid nothing, and the missing table took away only
	// the loot.
	EXPECT_EQ(First->Xp, RpgFormulas::XpForKill(Brigand.XpBase, 2));
	EXPECT_EQ(Second->Xp, First->Xp);
}

TEST(LootTest, GoldDropChanceAndWeights)
{
	FMatchCopy Copy;
	Copy.Play();
	ARpgGameMode* GameMode = Copy.GameMode();
	ARpgPlayerCharacter* Hero = Copy.Hero();
	const TArray<FRpgLootEntry> Two = {FRpgLootEntry{FName("felt_hood"), 0.0f}, FRpgLootEntry{FName("bog_boots"), 0.0f}};
	struct FCase
	{
		const char* What;
		int32 GoldMin;
		int32 GoldMax;
		float DropChance;
		TArray<FRpgLootEntry> Entries;
		int32 GoldLow; // the gold lies in [GoldLow, GoldHigh]
		int32 GoldHigh;
		const char* Item; // null: no item; "any": one of the entries
		int32 Draws;
	};
	// The draws are 2 when no entry is picked and 3 when one is, even if the picked item is
	// unknown. INT_MIN to INT_MAX holds 2^32 values, which 32 bits can't count; that range gives
	// its lower bound and takes one draw fewer.
	const FCase Cases[] = {
		{"gold range 5 to 3", 5, 3, 0.0f, {}, 5, 5, nullptr, 2},
		{"gold 1 to 6", 1, 6, 0.0f, {}, 1, 6, nullptr, 2},
		{"a range too wide for 32 bits", INT_MIN, INT_MAX, 0.0f, {}, INT_MIN, INT_MIN, nullptr, 1},
		{"weights 0 and 0", 0, 0, 1.0f, Two, 0, 0, "felt_hood", 3},
		{"no entries", 0, 0, 1.0f, {}, 0, 0, nullptr, 2},
		{"an entry gone from the pack", 0, 0, 1.0f, {FRpgLootEntry{FName("gone_item"), 1.0f}}, 0, 0, nullptr, 3},
		{"weights 1 and 3", 0, 0, 1.0f, {FRpgLootEntry{FName("felt_hood"), 1.0f}, FRpgLootEntry{FName("bog_boots"), 3.0f}}, 0, 0, "any", 3},
	};
	for (const FCase& Case : Cases)
	{
		for (int32 Seed = 1; Seed <= 40; ++Seed)
		{
			Hero->ChangeClass(0);
			Hero->Gold = 0;
			FRpgLootTable Table;
			Table.GoldMin = Case.GoldMin;
			Table.GoldMax = Case.GoldMax;
			Table.DropChance = Case.DropChance;
			Table.Entries = Case.Entries;
			GameMode->RandomStream.Initialize(Seed * 7919);
			// A twin stream with the same seed: after Draws calls of GetFraction its state matches
			// the game's only if DropLoot moved its stream on by as many steps.
			FRandomStream Expected(Seed * 7919);
			GameMode->DropLoot(Table, Hero);
			EXPECT_GE(Hero->Gold, Case.GoldLow) << Case.What;
			EXPECT_LE(Hero->Gold, Case.GoldHigh) << Case.What;
			for (int32 i = 0; i < Case.Draws; ++i)
			{
				Expected.GetFraction();
			}
			EXPECT_EQ(GameMode->RandomStream.GetCurrentState(), Expected.GetCurrentState()) << Case.What << ": " << Case.Draws << " draws";
			const bool bItem = !Hero->Equipment.FindRef(FName("head")).IsNone() || !Hero->Equipment.FindRef(FName("feet")).IsNone();
			EXPECT_EQ(bItem, Case.Item != nullptr) << Case.What;
			// Which of the two items falls depends on the seed, so "any" asks only for a filled
			// slot.
			if (Case.Item && FString(Case.Item) != "any")
			{
				EXPECT_EQ(Hero->Equipment.FindRef(FName("head")), FName(Case.Item)) << Case.What;
			}
		}
	}
	// Gold saturates rather than wrapping round.
	Hero->Gold = INT_MAX - 1;
	// 2147483646 + 1000 is past the 32-bit limit, so the sum must stop at INT_MAX.
	FRpgLootTable Rich;
	Rich.GoldMin = 1000;
	Rich.GoldMax = 1000;
	GameMode->DropLoot(Rich, Hero);
	EXPECT_EQ(Hero->Gold, INT_MAX);
}
