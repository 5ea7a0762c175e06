/*
 * Plays the match on a single copy, without a network, and checks what the game mode, the hero and
 * the test commands make of a pack. A typical test edits the loaded pack, calls Play() and then
 * reads the resulting world, hero and messages. Pack edits come before Play(), because the match
 * is set up from the pack as it starts. Heights, towns and regions are mostly compared with the
 * generated layout instead of fixed coordinates, while the teleport list is tied to the sample
 * pack's own names. Game time passes through Copy.Tick, given in seconds.
 */
#include "Components/CapsuleComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "MatchTestWorld.h"
#include "RpgCombatComponent.h"
#include "RpgNpcCharacter.h"
#include "RpgTelegraph.h"
#include "RpgVocabulary.h"

#include <cmath>

namespace
{
// Asks the layout's height function, not the built mesh, and ignores Point.Z. Callers can
// therefore pass a point whose height isn't known yet.
double GroundUnder(const FMatchCopy& Copy, const FVector& Point)
{
	return Copy.GameMode()->Layout.HeightAt(static_cast<float>(Point.X), static_cast<float>(Point.Y));
}

// An actor's location is its capsule's centre, so the half-height is taken off to get the feet.
// The result is the gap to the terrain, negative when the hero is sunk into it.
double FeetAboveGround(const FMatchCopy& Copy, const ARpgPlayerCharacter* Hero)
{
	const FVector At = Hero->GetActorLocation();
	return At.Z - Hero->GetCapsuleComponent()->GetScaledCapsuleHalfHeight() - GroundUnder(Copy, At);
}

// Degrees in [0, 360) of the horizontal direction from Centre to Point.
double AngleFrom(const FVector& Centre, const FVector& Point)
{
	// atan2 gives -180 to 180 degrees, so negative results are moved up by a full turn: a point at
	// (-1, -1) from the centre gives -135, which becomes 225.
	double Angle = FMath::RadiansToDegrees(std::atan2(Point.Y - Centre.Y, Point.X - Centre.X));
	return Angle < 0.0 ? Angle + 360.0 : Angle;
}
} // namespace

TEST(MatchStartTest, TheHostsHeroStartsOnTheGroundAndTownspeopleStandOnTheirRings)
{
	FMatchCopy Copy;
	Copy.Play();
	ARpgGameMode* GameMode = Copy.GameMode();
	ASSERT_NE(GameMode, nullptr) << "the configured game mode is found by its name";
	ASSERT_NE(Copy.GameState(), nullptr);
	EXPECT_FALSE(GameMode->bNoWorld);
	EXPECT_TRUE(GameMode->PackError.IsEmpty());
	EXPECT_TRUE(Copy.GameState()->bWorldBuilt);
	EXPECT_EQ(Copy.GameState()->PackId, Copy.Pack().Manifest.PackId);

	ARpgPlayerCharacter* Hero = Copy.Hero();
	ASSERT_NE(Hero, nullptr);
	const FVector Start = GameMode->StartPoint();
	// The hero starts beside the layout's start point, not on it: 300 less in X and 250 less in Y.
	EXPECT_NEAR(Start.X, GameMode->Layout.StartPoint.X - 300.0, 0.01);
	EXPECT_NEAR(Start.Y, GameMode->Layout.StartPoint.Y - 250.0, 0.01);
	EXPECT_NEAR(Hero->GetActorLocation().X, Start.X, 0.01);
	EXPECT_NEAR(Hero->GetActorLocation().Y, Start.Y, 0.01);
	// Read straight after Play(), the gap must still be close to the 5 units of the placement. The
	// respawn test reads it after ticking and so allows 0 to 10.
	EXPECT_NEAR(FeetAboveGround(Copy, Hero), 5.0, 0.5);
	EXPECT_EQ(Hero->ClassIndex, 0);
	EXPECT_EQ(Hero->Combat->Team, URpgCombatComponent::TeamHeroes);
	EXPECT_EQ(Hero->Combat->Health, Hero->Combat->MaxHealth);

	const TArray<ARpgNpcCharacter*> Townspeople = Copy.All<ARpgNpcCharacter>();
	EXPECT_EQ(Townspeople.Num(), Copy.Pack().Npcs.Num());
	for (const ARpgNpcCharacter* Npc : Townspeople)
	{
		// The check doesn't know which town a person belongs to, so it takes the nearest. Without
		// any town this huge start value would remain and fail the ring check below.
		double Nearest = 1e12;
		for (const FRpgLayoutTown& Town : GameMode->Layout.Towns)
		{
			Nearest = FMath::Min(Nearest, FVector::Dist2D(Town.Location, Npc->GetActorLocation()));
		}
		EXPECT_TRUE(std::abs(Nearest - 750.0) < 0.5 || std::abs(Nearest - 500.0) < 0.5) << *Npc->GetDisplayName() << " stands " << Nearest << " from its town";
	}
}

TEST(MatchStartTest, NineTownspeopleOfOneTownFillTheOuterRingThenTheInnerOne)
{
	FMatchCopy Copy;
	// The region id is needed before the match exists, so a layout is made here from the same
	// pack. Positions are later measured from this town, which holds only while the match's own
	// layout puts it in the same place.
	const FRpgWorldLayout Layout = FRpgWorldLayout::Make(Copy.Pack(), false);
	ASSERT_FALSE(Layout.Towns.IsEmpty());
	const FRpgLayoutTown& Town = Layout.Towns[0];
	// This has to be a copy: the next line empties the array, and a reference into it would
	// dangle.
	const FRpgNpcDef Model = Copy.Pack().Npcs[0];
	Copy.Pack().Npcs.Empty();
	for (int32 i = 1; i <= 9; ++i)
	{
		FRpgNpcDef Npc = Model;
		Npc.Id = FName(FString::Printf("crier_%d", i));
		Npc.Name = FString::Printf("Crier %d", i);
		Npc.RegionId = Layout.Regions[Town.RegionIndex].Id;
		Copy.Pack().Npcs.Add(Npc);
	}
	// One without a town is skipped.
	FRpgNpcDef Lost = Model;
	Lost.Id = "lost";
	Lost.RegionId = "no_such_region";
	Copy.Pack().Npcs.Add(Lost);
	Copy.Play();

	struct FCase
	{
		const char* Id;
		double Angle;
		double Radius;
	};
	// Places are given out in pack order: eight fixed angles on the ring at 750, then the ninth
	// person opens the inner ring at 500 with an angle of its own.
	const FCase Cases[] = {
		{"crier_1", 225.0, 750.0}, {"crier_2", 135.0, 750.0}, {"crier_3", 45.0, 750.0}, {"crier_4", 315.0, 750.0}, {"crier_5", 110.0, 750.0},
		{"crier_6", 250.0, 750.0}, {"crier_7", 70.0, 750.0}, {"crier_8", 290.0, 750.0}, {"crier_9", 237.0, 500.0},
	};
	const TArray<ARpgNpcCharacter*> Townspeople = Copy.All<ARpgNpcCharacter>();
	EXPECT_EQ(Townspeople.Num(), 9);
	for (const FCase& Case : Cases)
	{
		const ARpgNpcCharacter* Found = nullptr;
		for (const ARpgNpcCharacter* Npc : Townspeople)
		{
			Found = Npc->GetNpcId() == FName(Case.Id) ? Npc : Found;
		}
		ASSERT_NE(Found, nullptr) << Case.Id;
		EXPECT_NEAR(AngleFrom(Town.Location, Found->GetActorLocation()), Case.Angle, 0.01) << Case.Id;
		EXPECT_NEAR(FVector::Dist2D(Town.Location, Found->GetActorLocation()), Case.Radius, 0.01) << Case.Id;
		// Facing the centre means the opposite of the outward angle, brought into the range of a
		// yaw. For crier_3, 45 + 180 = 225 becomes -135.
		EXPECT_NEAR(Found->GetActorRotation().Yaw, FRotator::NormalizeAxis(Case.Angle + 180.0), 0.01) << Case.Id << " faces the town";
	}
}

TEST(MatchRespawnTest, AHeroThatFallsInTheSecondRegionComesBackAtItsMarkerOnce)
{
	FMatchCopy Copy;
	Copy.Play();
	ARpgPlayerCharacter* Hero = Copy.Hero();
	ASSERT_NE(Hero, nullptr);
	const FRpgWorldLayout& Layout = Copy.GameMode()->Layout;
	ASSERT_GE(Layout.Regions.Num(), 2);
	const FVector Marker = Layout.Regions[1].Marker;
	// The fall lies 5000 along X and 300 along Y from the marker, so a hero revived where it fell
	// can't pass for one brought back to the marker.
	const FVector FellAt(Marker.X + 5000.0, Marker.Y + 300.0, 0.0);
	Hero->SetActorLocation(FVector(FellAt.X, FellAt.Y, GroundUnder(Copy, FellAt) + 101.0));

	Hero->Combat->Die(nullptr);
	ASSERT_TRUE(Hero->Combat->bDead);
	// The two ticks bracket the three-second wait: still dead after 2.9 seconds, alive after 3.1.
	Copy.Tick(2.9);
	EXPECT_TRUE(Hero->Combat->bDead) << "not back before three seconds";
	EXPECT_EQ(Copy.CountMessages("You have fallen. Respawning..."), 1);

	Copy.Tick(0.2);
	EXPECT_FALSE(Hero->Combat->bDead);
	EXPECT_EQ(Hero->Combat->Health, Hero->Combat->MaxHealth);
	EXPECT_EQ(Hero->Combat->Resource, Hero->Combat->MaxResource);
	EXPECT_NEAR(Hero->GetActorLocation().X, Marker.X, 0.01);
	// The hero returns 400 short of the marker in Y, not on top of it.
	EXPECT_NEAR(Hero->GetActorLocation().Y, Marker.Y - 400.0, 0.01);
	// Placed 5 above the terrain, then standing on the built ground that follows it.
	EXPECT_NEAR(FeetAboveGround(Copy, Hero), 5.0, 5.0);

	// One death, one respawn: nothing moves the hero again.
	const FVector Elsewhere = Layout.Regions[0].Marker + FVector(0.0, 600.0, 0.0);
	Hero->SetActorLocation(FVector(Elsewhere.X, Elsewhere.Y, GroundUnder(Copy, Elsewhere) + 101.0));
	// Four seconds outlast the respawn wait, so a second timer would fire here. By the same rule
	// it would put the hero 400 below region 0's marker in Y, 1000 from where it now stands and
	// far outside the tolerance of 1.
	Copy.Tick(4.0);
	EXPECT_NEAR(Hero->GetActorLocation().X, Elsewhere.X, 1.0);
	EXPECT_NEAR(Hero->GetActorLocation().Y, Elsewhere.Y, 1.0);
	EXPECT_EQ(Copy.CountMessages("You have fallen. Respawning..."), 1);
}

TEST(HeroLevelTest, ExperienceRaisesSeveralLevelsInOneCallAndStopsAtTheCap)
{
	struct FCase
	{
		const char* Name;
		// The entry at index Level - 1 is the experience needed to leave that level.
		TArray<int32> Table;
		int32 Cap;
		int32 Level;
		int32 Xp;
		int32 Amount;
		int32 ExpectedLevel;
		int32 ExpectedXp;
		const char* Message;
	};
	// In the first row, 350 - 100 gives level 2 with 250 left, and 250 - 200 gives level 3 with
	// 50, short of the next 300. In the third row level 2 reads the entry 0, so all 500 stay
	// unspent. With only two entries, level 3 has no cost to read and keeps its 100. Reaching the
	// cap drops the 700 left over from 1000.
	const FCase Cases[] = {
		{"two levels in one call", {100, 200, 300}, 10, 1, 0, 350, 3, 50, "Level up! You are now level 3."},
		{"short of the next level", {100, 200, 300}, 10, 1, 0, 99, 1, 99, nullptr},
		{"an entry of 0 stops levelling", {100, 0, 300}, 10, 2, 0, 500, 2, 500, nullptr},
		{"past the end of the table", {100, 200}, 10, 1, 0, 400, 3, 100, "Level up! You are now level 3."},
		{"reaching the cap empties the experience", {100, 200, 300}, 3, 1, 0, 1000, 3, 0, "Level up! You are now level 3."},
		{"at the cap nothing changes", {100, 200, 300}, 3, 3, 0, 50, 3, 0, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		FMatchCopy Copy;
		Copy.Pack().XpToNext = Case.Table;
		Copy.Pack().Manifest.LevelCap = Case.Cap;
		Copy.Play();
		ARpgPlayerCharacter* Hero = Copy.Hero();
		ASSERT_NE(Hero, nullptr);
		Hero->Combat->Level = Case.Level;
		Hero->Xp = Case.Xp;
		// Whatever was said while the match started is dropped, so the exact comparisons below see
		// only what AddXp says.
		Copy.Controller()->Messages.Empty();
		Hero->AddXp(Case.Amount);
		EXPECT_EQ(Hero->Combat->Level, Case.ExpectedLevel) << Case.Name;
		EXPECT_EQ(Hero->Xp, Case.ExpectedXp) << Case.Name;
		if (Case.Message)
		{
			// Comparing the whole list also proves that a gain of two levels is announced once,
			// with the final level.
			EXPECT_EQ(Copy.Controller()->Messages, TArray<FString>({Case.Message})) << Case.Name;
		}
		else
		{
			EXPECT_TRUE(Copy.Controller()->Messages.IsEmpty()) << Case.Name;
		}
	}
}

// With a cap of 2, the first command raises the hero from 1 to 2 and the second only reports the
// cap. The messages aren't emptied beforehand, so the hero must also have been told nothing else.
TEST(HeroLevelTest, TheLevelUpTestSaysSoAtTheCap)
{
	FMatchCopy Copy;
	Copy.Pack().Manifest.LevelCap = 2;
	Copy.Play();
	ARpgPlayerCharacter* Hero = Copy.Hero();
	ASSERT_NE(Hero, nullptr);
	Copy.Controller()->RunTest(0);
	Copy.Controller()->RunTest(0);
	EXPECT_EQ(Hero->Combat->Level, 2);
	EXPECT_EQ(Copy.Controller()->Messages, TArray<FString>({"Test level up: you are now level 2.", "Already at the level cap (2)."}));
}

TEST(HeroStatsTest, ClassGrowthAndWornItemsMakeTheStats)
{
	struct FCase
	{
		FName PrimaryStat;
		float ExpectedPrimary;
	};
	// Base 10 + 2 levels of growth 3 = 16 in the class's primary stat; the first item adds 4 strength and
	// 5 intelligence, the second 1 dexterity.
	const FCase Cases[] = {{"strength", 20.0f}, {"intelligence", 21.0f}, {"dexterity", 17.0f}, {"luck", 0.0f}};
	for (const FCase& Case : Cases)
	{
		FMatchCopy Copy;
		FRpgClassDef& Class = Copy.Pack().Classes[0];
		Class.PrimaryStat = Case.PrimaryStat;
		// The values are health, resource, the three primary stats and armor, as the sums below
		// show. Growth counts the levels gained after the first, so level 3 adds it twice.
		Class.BaseStats = FRpgStatBlock{100.0f, 50.0f, 10.0f, 10.0f, 10.0f, 5.0f};
		Class.GrowthPerLevel = FRpgStatBlock{20.0f, 10.0f, 3.0f, 3.0f, 3.0f, 1.0f};
		ASSERT_GE(Copy.Pack().Items.Num(), 2);
		FRpgItemDef& First = Copy.Pack().Items[0];
		FRpgItemDef& Second = Copy.Pack().Items[1];
		// Item stats have another order: weapon damage, health, resource, strength, dexterity,
		// intelligence, armor. Each nonzero value ends up in a different expected sum, except that
		// both items add armor.
		First.Stats = FRpgItemStats{7.0f, 30.0f, 0.0f, 4.0f, 0.0f, 5.0f, 2.0f};
		Second.Stats = FRpgItemStats{0.0f, 0.0f, 15.0f, 0.0f, 1.0f, 0.0f, 3.0f};
		Copy.Play();
		ARpgPlayerCharacter* Hero = Copy.Hero();
		ASSERT_NE(Hero, nullptr);
		// The starting equipment would add its own stats to the sums, so it goes first.
		Hero->Equipment.Empty();
		Hero->Equipment.Add("main_hand", First.Id);
		Hero->Equipment.Add("ring", Second.Id);
		// An id the pack doesn't have must add nothing and must not spoil the stats of the other
		// two items.
		Hero->Equipment.Add("amulet", "no_such_item");
		Hero->Combat->Level = 3;
		// Equipment and level were written directly, so the new stats come from this call. Passing
		// true also fills health to the new maximum, which the last check of the loop confirms.
		Hero->RecomputeStats(true);
		const URpgCombatComponent& Stats = *Hero->Combat;
		const FString Name = Case.PrimaryStat.ToString();
		EXPECT_FLOAT_EQ(Stats.MaxHealth, 100.0f + 40.0f + 30.0f) << *Name;
		EXPECT_FLOAT_EQ(Stats.MaxResource, 50.0f + 20.0f + 15.0f) << *Name;
		EXPECT_FLOAT_EQ(Stats.Armor, 5.0f + 2.0f + 2.0f + 3.0f) << *Name;
		EXPECT_FLOAT_EQ(Stats.WeaponDamage, 7.0f) << *Name;
		// A primary stat that is none of the three, such as "luck", gives 0, while health,
		// resource and armor are still worked out as usual.
		EXPECT_FLOAT_EQ(Stats.PrimaryStat, Case.ExpectedPrimary) << *Name;
		EXPECT_FLOAT_EQ(Stats.Health, Stats.MaxHealth) << *Name;
	}
}

TEST(HeroClassTest, AClassChangeStartsFreshWithTheLowestLevelWeaponAndTwoPotions)
{
	FMatchCopy Copy;
	FRpgPack& Pack = Copy.Pack();
	FRpgClassDef& Class = Pack.Classes[0];
	// With clubs as the only allowed type, the level-1 swords set up below must be passed over
	// although their required level is lower.
	Class.WeaponTypes = {"club"};
	int32 Weapons = 0;
	int32 Potions = 0;
	for (FRpgItemDef& Item : Pack.Items)
	{
		if (Item.Slot == RpgVocabulary::MainHand)
		{
			// Clubs of levels 3, 2, 2: the first of the two level-2 clubs is the starting weapon.
			const int32 Levels[] = {3, 2, 2};
			Item.WeaponType = Weapons < 3 ? FName("club") : FName("sword");
			Item.RequiredLevel = Weapons < 3 ? Levels[Weapons] : 1;
			++Weapons;
		}
		Potions += Item.Slot == RpgVocabulary::Consumable ? 1 : 0;
	}
	// Three main-hand items become clubs, so a fourth is needed for there to be a sword that could
	// be chosen wrongly.
	ASSERT_GE(Weapons, 4);
	ASSERT_GE(Potions, 1);
	FName Expected;
	FName FirstPotion;
	int32 Seen = 0;
	for (const FRpgItemDef& Item : Pack.Items)
	{
		// Seen goes up only for main-hand items, as the slot is tested first. The second one is
		// the first level-2 club, which must win the tie by pack order.
		if (Item.Slot == RpgVocabulary::MainHand && ++Seen == 2)
		{
			Expected = Item.Id;
		}
		if (FirstPotion.IsNone() && Item.Slot == RpgVocabulary::Consumable)
		{
			FirstPotion = Item.Id;
		}
	}
	Copy.Play();
	ARpgPlayerCharacter* Hero = Copy.Hero();
	ASSERT_NE(Hero, nullptr);
	// Each of these gets a value that differs from a fresh start, so the checks below can tell
	// that it was reset.
	Hero->Xp = 40;
	Hero->Gold = 90;
	Hero->Bag.Add(Expected);
	Hero->Combat->Level = 4;
	Hero->ChooseNextClass();
	// The remainder keeps this right for a pack with a single class, where the next class is class
	// 0 again.
	EXPECT_EQ(Hero->ClassIndex, 1 % Pack.Classes.Num());
	Copy.Controller()->Messages.Empty();
	// Jumping to the last class makes the next change land on class 0, the one limited to clubs
	// above. The checks of weapon, potions and reset values therefore follow this second change.
	Hero->ClassIndex = Pack.Classes.Num() - 1;
	Hero->ChooseNextClass();
	EXPECT_EQ(Hero->ClassIndex, 0) << "the last class wraps round to the first";
	EXPECT_EQ(Copy.Controller()->Messages, TArray<FString>({FString::Printf("You are now a %s.", *Class.Name)}));
	EXPECT_EQ(Hero->Combat->Level, 1);
	EXPECT_EQ(Hero->Xp, 0);
	EXPECT_EQ(Hero->Gold, 0);
	EXPECT_TRUE(Hero->Bag.IsEmpty());
	// The weapon must be the only thing worn, with nothing left over from the class before.
	ASSERT_EQ(Hero->Equipment.Num(), 1);
	EXPECT_EQ(Hero->Equipment.FindChecked(RpgVocabulary::MainHand), Expected);
	ASSERT_EQ(Hero->Consumables.Num(), 1);
	EXPECT_EQ(Hero->Consumables.FindChecked(FirstPotion), 2);
}

TEST(HeroHotbarTest, AbilitiesAreOrderedByUnlockLevelSkippingUnknownOnesUpToSix)
{
	struct FCase
	{
		const char* Name;
		TArray<int32> UnlockLevels; // one per pack ability in pack order; -1 puts in an unknown id
		TArray<int32> ExpectedAbilities;
		TArray<bool> ExpectedUnlocked;
	};
	// Abilities of equal level keep their pack order, so levels 3, 1, 1 give the order 1, 2, 0.
	// The hero is level 1, which leaves the level-3 ability shown but locked. Slots stop at six
	// even when more abilities are unlocked.
	const FCase Cases[] = {
		{"level 3, 1, 1", {3, 1, 1}, {1, 2, 0}, {true, true, false}},
		{"unknown ids take no slot", {-1, 1, -1, 2}, {1, 3}, {true, false}},
		{"eight abilities give six", {1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5}, {true, true, true, true, true, true}},
	};
	for (const FCase& Case : Cases)
	{
		FMatchCopy Copy;
		FRpgPack& Pack = Copy.Pack();
		ASSERT_GE(Pack.Abilities.Num(), 8);
		TArray<FRpgClassAbility> Abilities;
		for (int32 i = 0; i < Case.UnlockLevels.Num(); ++i)
		{
			const int32 Level = Case.UnlockLevels[i];
			// An unknown ability gets level 1, so it would sort among the first slots if it
			// weren't skipped.
			Abilities.Add(FRpgClassAbility{Level < 0 ? FName("no_such_ability") : Pack.Abilities[i].Id, Level < 0 ? 1 : Level});
		}
		Pack.Classes[0].Abilities = Abilities;
		Copy.Play();
		const TArray<FRpgHotbarSlot> Bar = Copy.Hero()->GetHotbar();
		// The loop below uses the bar's indices on the expected arrays, so a longer bar has to end
		// the test here.
		ASSERT_EQ(Bar.Num(), Case.ExpectedAbilities.Num()) << Case.Name;
		for (int32 i = 0; i < Bar.Num(); ++i)
		{
			EXPECT_EQ(Bar[i].Ability->Id.ToString(), Pack.Abilities[Case.ExpectedAbilities[i]].Id.ToString()) << Case.Name << " slot " << i;
			EXPECT_EQ(Bar[i].bUnlocked, Case.ExpectedUnlocked[i]) << Case.Name << " slot " << i;
		}
	}
}

TEST(MatchNoWorldTest, APackWithoutRegionsPlaysWithoutAWorld)
{
	FMatchCopy Copy;
	// This has to happen before Play(), which decides from the regions whether there is a world at
	// all.
	Copy.Pack().World.Regions.Empty();
	Copy.Play();
	ARpgGameMode* GameMode = Copy.GameMode();
	EXPECT_TRUE(GameMode->bNoWorld);
	EXPECT_TRUE(GameMode->TeleportTargets.IsEmpty());
	EXPECT_TRUE(Copy.All<ARpgNpcCharacter>().IsEmpty());
	EXPECT_TRUE(Copy.GameState()->bArena);
	ARpgPlayerCharacter* Hero = Copy.Hero();
	ASSERT_NE(Hero, nullptr);
	// Without a world there is no ground to look for a spot on, so any point asked for gives the
	// start point.
	EXPECT_EQ(GameMode->SpawnSpotNear(FVector(123.0, 456.0, 789.0)), GameMode->StartPoint());
	// Commands that can't work here still answer: the teleport says it has no targets, and the
	// waves say they are off.
	Copy.Controller()->RunTest(2);
	EXPECT_EQ(Copy.Controller()->Messages.Last(), "Nothing to teleport to here (the arena has no world).");
	Copy.Controller()->RunTest(1);
	EXPECT_EQ(Copy.Controller()->Messages.Last(), "Waves and the arena are off in Alpha 1.");
}

TEST(MatchNoWorldTest, APackThatFailedToLoadGivesAHostWithItsProblemAndNoWorld)
{
	FMatchCopy Copy;
	// The failure is written straight into the pack subsystem's result fields, so no broken pack
	// is needed on disk. The match must turn them into one text: the folder first, then each error
	// on its own line.
	Copy.Packs()->bLoaded = false;
	Copy.Packs()->LoadErrors = {"manifest.json: missing", "items.json: broken"};
	Copy.Packs()->AttemptedPackDirectory = "/nowhere";
	Copy.Play();
	ARpgGameMode* GameMode = Copy.GameMode();
	ASSERT_NE(GameMode, nullptr);
	EXPECT_EQ(GameMode->PackError, "The Game Pack in /nowhere didn't load:\nmanifest.json: missing\nitems.json: broken");
	EXPECT_EQ(Copy.GameState()->ServerPackError, GameMode->PackError);
	EXPECT_TRUE(GameMode->bNoWorld);
	EXPECT_TRUE(Copy.All<ARpgNpcCharacter>().IsEmpty());
	// Running on for half a second shows that a match with neither pack nor world gets through its
	// frames.
	Copy.Tick(0.5);
}

TEST(MatchTeleportTest, TheSampleWorldsTargetsInTheirOrder)
{
	FMatchCopy Copy;
	Copy.Play();
	ARpgGameMode* GameMode = Copy.GameMode();
	const TArray<FRpgTeleportTarget>& Targets = GameMode->TeleportTargets;
	TArray<FString> Names;
	for (int32 i = 0; i < Targets.Num(); ++i)
	{
		Names.Add(Targets[i].Name);
		if (i > 0)
		{
			// Targets run by rising X, and equal values may follow each other in either order.
			EXPECT_LE(Targets[i - 1].Location.X, Targets[i].Location.X);
		}
	}
	// Each entry is sorted by its own X, so a dungeon's two entries needn't be neighbours: the
	// last room of Mother Sedge's hall comes after the waystone and first camp of the next region.
	const TArray<FString> Expected = {
		"Town: Hobb's Cross (Hollin Moor)",
		"Landmark: The Lantern Stone (Hollin Moor)",
		"Camp: level 1 (Hollin Moor)",
		"Camp: level 2 (Hollin Moor)",
		"Landmark: Myrtle Hollow (Hollin Moor)",
		"Camp: level 3 (Hollin Moor)",
		"Camp: level 4 (Hollin Moor)",
		"Landmark: Gallows Knoll (Hollin Moor)",
		"Camp: level 5 (Hollin Moor)",
		"Dungeon: the Deep Crypt of Grimble, the Gorse King (underground, Hollin Moor)",
		"Dungeon: before the last room of the Deep Crypt of Grimble, the Gorse King",
		"Town: Stiltwick (The Sallowmere)",
		"Camp: level 7 (The Sallowmere)",
		"Landmark: The Drowned Causeway (The Sallowmere)",
		"Camp: level 8 (The Sallowmere)",
		"Camp: level 9 (The Sallowmere)",
		"Camp: level 10 (The Sallowmere)",
		"Landmark: The Eel Weirs (The Sallowmere)",
		"Camp: level 11 (The Sallowmere)",
		"Dungeon: the Hall of Mother Sedge (above ground, The Sallowmere)",
		"Waystone: The Greywether Tors",
		"Camp: level 14 (The Greywether Tors)",
		"Dungeon: before the last room of the Hall of Mother Sedge",
		"Landmark: The Nine Maidens (The Greywether Tors)",
		"Camp: level 15 (The Greywether Tors)",
		"Camp: level 17 (The Greywether Tors)",
		"Camp: level 18 (The Greywether Tors)",
		"Landmark: Blackwater Tarn (The Greywether Tors)",
		"Camp: level 19 (The Greywether Tors)",
		"Dungeon: the Barrow of Corrag, the Drowned King (underground, The Greywether Tors)",
		"Dungeon: before the last room of the Barrow of Corrag, the Drowned King",
	};
	EXPECT_EQ(Names, Expected);

	ARpgPlayerCharacter* Hero = Copy.Hero();
	ASSERT_NE(Hero, nullptr);
	// Each call moves on to the next target, and the message counts from 1. The second call
	// therefore says 2 and lands on Targets[1].
	Copy.Controller()->RunTest(2);
	Copy.Controller()->RunTest(2);
	EXPECT_EQ(Copy.Controller()->Messages.Last(), FString::Printf("Teleport 2/%d: %s", Targets.Num(), *Targets[1].Name));
	EXPECT_NEAR(Hero->GetActorLocation().X, Targets[1].Location.X, 0.01);
	EXPECT_NEAR(Hero->GetActorLocation().Y, Targets[1].Location.Y, 0.01);
	// No time passes after the teleport, so the hero is still at the full 150 above the terrain
	// and hasn't dropped yet.
	EXPECT_NEAR(Hero->GetActorLocation().Z, GroundUnder(Copy, Targets[1].Location) + 150.0, 0.01);
}

TEST(MatchGroundTest, TelegraphsFollowTheBuiltGroundOnASlope)
{
	FMatchCopy Copy;
	Copy.Play();
	const FRpgWorldLayout& Layout = Copy.GameMode()->Layout;
	// The steepest spot of a stretch near the start.
	FVector Spot = Layout.StartPoint;
	double Steepest = 0.0;
	// Samples a grid 250 apart and compares the heights 600 to either side along X, the same 600
	// that is passed to SpawnTelegraph. Spot ends up where that difference is largest.
	for (double X = Layout.StartPoint.X; X < Layout.StartPoint.X + 20000.0; X += 250.0)
	{
		for (double Y = -6000.0; Y <= 6000.0; Y += 250.0)
		{
			const double Rise = std::abs(Layout.HeightAt(static_cast<float>(X + 600.0), static_cast<float>(Y)) - Layout.HeightAt(static_cast<float>(X - 600.0), static_cast<float>(Y)));
			if (Rise > Steepest)
			{
				Steepest = Rise;
				Spot = FVector(X, Y, 0.0);
			}
		}
	}
	// On flat ground a flat mesh would pass as well, so the test proves something only on a real
	// slope, here more than 50 over 1200.
	ASSERT_GT(Steepest, 50.0) << "the sample world has slopes";
	Spot.Z = Layout.HeightAt(static_cast<float>(Spot.X), static_cast<float>(Spot.Y));
	ARpgTelegraph* Telegraph = SpawnTelegraph(Copy.World(), Spot, FVector::ForwardVector, 600.0f, 180.0f, 2.0f, true);
	ASSERT_NE(Telegraph, nullptr);
	const FProcMeshSection* Base = Telegraph->Mesh->GetProcMeshSection(0);
	ASSERT_NE(Base, nullptr);
	const FTransform Transform = Telegraph->GetActorTransform();
	double Worst = 0.0;
	for (const FVector& Vertex : Base->Vertices)
	{
		// Mesh vertices are relative to the actor, while the layout's heights are in world space,
		// so each vertex is converted first.
		const FVector World = Transform.TransformPosition(Vertex);
		// The base floats BaseLift above the ground on purpose, so that is taken off. Keeping the
		// largest error means a single vertex that leaves the slope fails the test.
		Worst = FMath::Max(Worst, std::abs(World.Z - ARpgTelegraph::BaseLift - Layout.HeightAt(static_cast<float>(World.X), static_cast<float>(World.Y))));
	}
	EXPECT_LT(Worst, 0.5);
}

TEST(MatchMusicTest, MusicByTownAndRegion)
{
	FMatchCopy Copy;
	Copy.Play();
	const ARpgGameState* GameState = Copy.GameState();
	const FRpgWorldLayout& Layout = GameState->Layout;
	ASSERT_FALSE(Layout.Towns.IsEmpty());
	const FRpgLayoutTown& Town = Layout.Towns[0];
	const FName RegionId = Layout.Regions[Town.RegionIndex].Id;
	EXPECT_EQ(GameState->MusicIdAt(Town.Location), FName(RegionId.ToString() + "_town"));
	// 2300 along X is outside the town, so the plain region id is expected. The region is looked
	// up again for that point, as it may lie past the border of the town's region.
	EXPECT_EQ(GameState->MusicIdAt(Town.Location + FVector(2300.0, 0.0, 0.0)), Layout.Regions[Layout.RegionIndexAt(static_cast<float>(Town.Location.X + 2300.0))].Id);
	// Regions follow one another along X, so a point far below the first gets the first region's
	// music and a point far beyond the last gets the last one's.
	EXPECT_EQ(GameState->MusicIdAt(FVector(-1.0e7, 0.0, 0.0)), Layout.Regions[0].Id) << "clamped into the regions";
	EXPECT_EQ(GameState->MusicIdAt(FVector(1.0e7, 0.0, 0.0)), Layout.Regions.Last().Id);
}
