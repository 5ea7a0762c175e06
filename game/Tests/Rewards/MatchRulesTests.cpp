/*
 * Plays whole matches to check the game mode's rules: camps waking, clearing and returning,
 * messages about places, dungeon doors, victory and arena waves. The tests put the hero somewhere,
 * tick the match and then read the camp states, the game mode or the controller's messages. Camps,
 * places and doors are looked at during a tick, so a move shows its effect only after the next
 * one, while a final boss's death counts at once. A camp's layout and its state are found at the
 * same index.
 */
#include "MatchTestWorld.h"
#include "RpgCombatComponent.h"
#include "RpgEnemyCharacter.h"

namespace
{
// A point on the strip farther than every camp's radius from every camp, so that nothing wakes.
FVector QuietSpot(const FRpgWorldLayout& Layout)
{
	// Three lanes are tried at every 250 units of X, and the first point that clears every camp's
	// radius by more than 500 is taken.
	for (float X = -5000.0f; X < Layout.EndX(); X += 250.0f)
	{
		for (float Y : {-7500.0f, 0.0f, 7500.0f})
		{
			bool bQuiet = true;
			for (const FRpgLayoutCamp& Camp : Layout.Camps)
			{
				bQuiet = bQuiet && FVector::Dist2D(Camp.Location, FVector(X, Y, 0.0)) > Camp.Radius + 500.0;
			}
			if (bQuiet)
			{
				return FVector(X, Y, Layout.HeightAt(X, Y) + 150.0);
			}
		}
	}
	ADD_FAILURE() << "no quiet spot";
	return FVector::ZeroVector;
}

// Point's own height is ignored: the hero is set 150 above the ground at its X and Y. Refilling
// the health undoes damage taken since the last move, so the hero lasts through a long test.
void PutHero(ARpgPlayerCharacter* Hero, const FRpgWorldLayout& Layout, const FVector& Point)
{
	Hero->SetActorLocation(FVector(Point.X, Point.Y, Layout.HeightAt(static_cast<float>(Point.X), static_cast<float>(Point.Y)) + 150.0), false, nullptr, ETeleportType::TeleportPhysics);
	Hero->Combat->Health = Hero->Combat->MaxHealth;
}

void KillAll(FRpgCampState& State)
{
	for (const TWeakObjectPtr<ARpgEnemyCharacter>& Enemy : State.Enemies)
	{
		if (Enemy.IsValid())
		{
			Enemy->Combat->Die(nullptr);
		}
	}
}

// Picks a camp outside the dungeons (SiteIndex -1), without a boss and with at least two enemies,
// so that the tests see a group and not a single spawn.
int32 FirstOpenCamp(const FRpgWorldLayout& Layout)
{
	for (int32 i = 0; i < Layout.Camps.Num(); ++i)
	{
		if (Layout.Camps[i].SiteIndex == -1 && !Layout.Camps[i].bBoss && Layout.Camps[i].EnemyIds.Num() >= 2)
		{
			return i;
		}
	}
	return INDEX_NONE;
}
} // namespace

TEST(CampTest, ACampWakesIsClearedAndComesBackOnlyWhenSomeoneIsNearButNotTooNear)
{
	FMatchCopy Copy;
	Copy.Play();
	ARpgGameMode* GameMode = Copy.GameMode();
	const FRpgWorldLayout& Layout = GameMode->Layout;
	ARpgPlayerCharacter* Hero = Copy.Hero();
	const int32 c = FirstOpenCamp(Layout);
	ASSERT_NE(c, INDEX_NONE);
	const FRpgLayoutCamp& Camp = Layout.Camps[c];
	FRpgCampState& State = GameMode->CampStates[c];
	const FVector Quiet = QuietSpot(Layout);
	// Near enough to wake it, too far to stop its return.
	const FVector Near = Camp.Location + FVector(0.0, Camp.Location.Y > 0.0 ? -4000.0 : 4000.0, 0.0);
	// Both points lie towards Y = 0 from the camp, whichever side it is on. 2500 is inside the
	// 3000 that holds back a return, 4000 is outside it.
	const FVector TooNear = Camp.Location + FVector(0.0, Camp.Location.Y > 0.0 ? -2500.0 : 2500.0, 0.0);

	PutHero(Hero, Layout, Quiet);
	Copy.Tick(0.1);
	EXPECT_FALSE(State.bSpawned) << "nobody near";

	PutHero(Hero, Layout, TooNear);
	Copy.Tick(1.0 / 30.0);
	ASSERT_TRUE(State.bSpawned) << "the first time, any distance within the radius wakes it";
	ASSERT_EQ(State.Enemies.Num(), Camp.EnemyIds.Num());
	for (int32 k = 0; k < State.Enemies.Num(); ++k)
	{
		const ARpgEnemyCharacter* Enemy = State.Enemies[k].Get();
		EXPECT_TRUE(Enemy->bHasHome);
		EXPECT_NEAR(FVector::Dist2D(Enemy->HomeLocation, Camp.Location), 450.0, 0.01) << "on a ring of 450";
		EXPECT_EQ(Enemy->EnemyId, Camp.EnemyIds[k]);
		EXPECT_TRUE(GameMode->AliveEnemies.Contains(Enemy));
	}

	KillAll(State);
	PutHero(Hero, Layout, Quiet);
	Copy.Tick(1.0 / 30.0);
	// Read after the tick that notices the deaths; the tolerance of 0.05 leaves room for a frame
	// of 1/30 s, about 0.033.
	const double ClearedAt = Copy.World()->GetTimeSeconds();
	EXPECT_FALSE(State.bSpawned);
	EXPECT_FALSE(State.bDone);
	EXPECT_NEAR(State.RespawnAt, ClearedAt + 240.0, 0.05);

	struct FStep
	{
		double SecondsAfterClear;
		const FVector* Where;
		bool bBack;
	};
	const FStep Steps[] = {
		{1.0, &Near, false},     // too soon
		{239.5, &Near, false},   // still too soon
		{241.0, &Quiet, false},  // nobody near
		{241.5, &TooNear, false}, // someone within 3000
		{242.0, &Near, true},
	};
	for (const FStep& Step : Steps)
	{
		// The wait is spent at the quiet spot, so the camp sees the hero at the step's place for
		// one frame only. Waiting at Near instead would let the camp return as soon as the 240 s
		// are over and spoil the later steps.
		PutHero(Hero, Layout, Quiet);
		while (Copy.World()->GetTimeSeconds() < ClearedAt + Step.SecondsAfterClear)
		{
			Copy.GameInstance->Tick(0.5f);
		}
		PutHero(Hero, Layout, *Step.Where);
		Copy.GameInstance->Tick(1.0f / 30.0f);
		EXPECT_EQ(State.bSpawned, Step.bBack) << Step.SecondsAfterClear << " s after";
	}
}

TEST(CampTest, BossCampsAreDoneForGoodAndCampsThatCantSpawnAreDoneAtOnce)
{
	FMatchCopy Copy;
	Copy.Play();
	ARpgGameMode* GameMode = Copy.GameMode();
	FRpgWorldLayout& Layout = GameMode->Layout;
	ARpgPlayerCharacter* Hero = Copy.Hero();
	int32 BossCamp = INDEX_NONE;
	for (int32 i = 0; i < Layout.Camps.Num() && BossCamp == INDEX_NONE; ++i)
	{
		// The loop stops at the first boss camp that belongs to a dungeon; the site index is
		// needed for the dungeon's name in the message checked below.
		BossCamp = Layout.Camps[i].bBoss && Layout.Camps[i].SiteIndex != -1 ? i : INDEX_NONE;
	}
	ASSERT_NE(BossCamp, INDEX_NONE);
	const FRpgLayoutCamp& Camp = Layout.Camps[BossCamp];
	FRpgCampState& State = GameMode->CampStates[BossCamp];
	PutHero(Hero, Layout, Camp.Location + FVector(1500.0, 0.0, 0.0));
	Copy.Tick(1.0 / 30.0);
	ASSERT_TRUE(State.bSpawned);
	ASSERT_EQ(State.Enemies.Num(), 1);
	const ARpgEnemyCharacter* Boss = State.Enemies[0].Get();
	EXPECT_EQ(Boss->HomeLocation.X, Camp.Location.X) << "a boss stands on its camp";
	EXPECT_EQ(Boss->SightRange, 1500.0f) << "in a dungeon";
	const FString Waits = FString::Printf("%s waits in %s.", *Boss->GetDisplayName(), *Layout.Sites[Camp.SiteIndex].Name);
	EXPECT_TRUE(Copy.Controller()->Messages.Contains(Waits)) << *Waits;
	KillAll(State);
	// The last dungeon's boss wins the game, which would stop the camps from being looked at.
	GameMode->bVictory = false;
	Copy.Tick(1.0 / 30.0);
	EXPECT_TRUE(State.bDone);
	EXPECT_FALSE(State.bSpawned);

	// Ids gone from the pack are skipped; with none left the camp never spawns.
	const int32 Open = FirstOpenCamp(Layout);
	ASSERT_NE(Open, INDEX_NONE);
	// The ids are replaced in the live layout, after FirstOpenCamp has counted them, and the camp
	// is then tried directly. It must end as done and not merely as unspawned, or it would look
	// like a camp still waiting for a hero.
	Layout.Camps[Open].EnemyIds = {FName("gone_one"), FName("gone_two")};
	GameMode->SpawnCampIfNear(Open);
	EXPECT_FALSE(GameMode->CampStates[Open].bSpawned);
	EXPECT_TRUE(GameMode->CampStates[Open].bDone);
	EXPECT_TRUE(GameMode->CampStates[Open].Enemies.IsEmpty());
}

TEST(PlacesTest, HeroesAreToldTheirRegionTownLandmarksAndDungeons)
{
	FMatchCopy Copy;
	Copy.Play();
	ARpgGameMode* GameMode = Copy.GameMode();
	FRpgWorldLayout& Layout = GameMode->Layout;
	ARpgPlayerCharacter* Hero = Copy.Hero();
	Copy.Tick(1.0 / 30.0);
	const FRpgLayoutRegion& First = Layout.Regions[Layout.RegionIndexAt(static_cast<float>(Hero->GetActorLocation().X))];
	EXPECT_EQ(Copy.CountMessages(FString::Printf("Entering %s (levels %d-%d).", *First.Name, First.MinLevel, First.MaxLevel)), 1) << "on the first frame";
	Copy.Tick(0.5);
	EXPECT_EQ(Copy.CountMessages(FString::Printf("Entering %s (levels %d-%d).", *First.Name, First.MinLevel, First.MaxLevel)), 1) << "once";

	ASSERT_FALSE(Layout.Landmarks.IsEmpty());
	const FRpgLayoutLandmark& Landmark = Layout.Landmarks[0];
	const FString Found = FString::Printf("Found %s. %s", *Landmark.Name, *Landmark.Description);
	// Leaving for the quiet spot between the visits makes the second one a fresh arrival, so the
	// single message shows that the landmark is remembered and not just that the hero stood still.
	for (int32 Visit = 0; Visit < 2; ++Visit)
	{
		PutHero(Hero, Layout, Landmark.Location + FVector(2400.0, 0.0, 0.0));
		Copy.Tick(1.0 / 30.0);
		PutHero(Hero, Layout, QuietSpot(Layout));
		Copy.Tick(1.0 / 30.0);
	}
	EXPECT_EQ(Copy.CountMessages(Found), 1) << "each landmark is found once";

	// Two towns within 2200 of each other: the hero counts in the first of the layout.
	ASSERT_FALSE(Layout.Towns.IsEmpty());
	// A copy, because inserting into the array can move its elements; the reference Town is taken
	// only after the insert for the same reason.
	FRpgLayoutTown Second = Layout.Towns[0];
	Second.Name = "Second Town";
	Second.Description = "Not this one.";
	Second.Location += FVector(1500.0, 0.0, 0.0);
	Layout.Towns.Insert(Second, 1);
	const FRpgLayoutTown& Town = Layout.Towns[0];
	const FString Welcome = FString::Printf("%s: %s", *Town.Name, *Town.Description);
	// The hero may have been welcomed already during the first tick, so only the increase counts.
	const int32 Welcomed = Copy.CountMessages(Welcome);
	// This spot is 1400 from the first town and only 100 from the second, both within 2200: the
	// order decides, not the distance.
	PutHero(Hero, Layout, Town.Location + FVector(1400.0, 0.0, 0.0));
	Copy.Tick(1.0 / 30.0);
	EXPECT_EQ(Copy.CountMessages(Welcome), Welcomed + 1);
	EXPECT_EQ(Copy.CountMessages("Second Town: Not this one."), 0);
}

TEST(DoorTest, DoorsMoveHeroesInAndOutWithALockOut)
{
	FMatchCopy Copy;
	Copy.Play();
	ARpgGameMode* GameMode = Copy.GameMode();
	const FRpgWorldLayout& Layout = GameMode->Layout;
	ARpgPlayerCharacter* Hero = Copy.Hero();
	ASSERT_FALSE(Layout.Sites.IsEmpty());
	const FRpgLayoutSite& Site = Layout.Sites[0];
	Copy.Tick(1.0 / 30.0);

	Hero->SetActorLocation(Site.Location + FVector(100.0, 100.0, 100.0), false, nullptr, ETeleportType::TeleportPhysics);
	Copy.GameInstance->Tick(1.0f / 30.0f);
	EXPECT_NEAR(Hero->GetActorLocation().X, Site.EntryPoint.X, 1.0);
	EXPECT_NEAR(Hero->GetActorLocation().Y, Site.EntryPoint.Y, 1.0);
	EXPECT_NEAR(Hero->GetActorRotation().Yaw, 90.0, 0.01);
	Copy.GameInstance->Tick(1.0f / 30.0f);
	EXPECT_EQ(Copy.CountMessages(FString::Printf("You enter %s.", *Site.Name)), 1);

	const FVector Gate = Site.FirstGatePoint;
	struct FStep
	{
		double After;
		bool bMovedOut;
	};
	// Two frames have passed since the hero was put at the door, so this is the time before the
	// first of them. The steps at 1.4 and 1.6 s then bracket the end of the lock-out.
	const double MovedAt = Copy.World()->GetTimeSeconds() - 2.0 / 30.0;
	for (const FStep& Step : {FStep{1.4, false}, FStep{1.6, true}})
	{
		while (Copy.World()->GetTimeSeconds() < MovedAt + Step.After)
		{
			// The hero is put back at the gate before every frame, so the lock-out alone decides
			// when the door works.
			Hero->SetActorLocation(Gate + FVector(0.0, 0.0, 100.0), false, nullptr, ETeleportType::TeleportPhysics);
			Copy.GameInstance->Tick(1.0f / 30.0f);
			if (FVector::Dist2D(Hero->GetActorLocation(), Site.Approach) < 1.0)
			{
				// Another round would set the hero back at the gate and hide that it got out.
				break;
			}
		}
		EXPECT_EQ(FVector::Dist2D(Hero->GetActorLocation(), Site.Approach) < 1.0, Step.bMovedOut) << Step.After << " s after the first door";
	}
	EXPECT_NEAR(Hero->GetActorRotation().Yaw, Site.Side <= 0.0f ? 90.0 : -90.0, 0.01) << "facing the road";
	Copy.GameInstance->Tick(1.0f / 30.0f);
	EXPECT_EQ(Copy.CountMessages(FString::Printf("You leave %s.", *Site.Name)), 1);
}

TEST(VictoryTest, TheFinalBossWinsAndTheRulesStopButTheDoorsStillOpen)
{
	FMatchCopy Copy;
	Copy.Play();
	ARpgGameMode* GameMode = Copy.GameMode();
	const FRpgWorldLayout& Layout = GameMode->Layout;
	ARpgPlayerCharacter* Hero = Copy.Hero();
	const FRpgEnemyDef* Final = nullptr;
	for (const FRpgEnemyDef& Def : Copy.Pack().Enemies)
	{
		// Keeps the last boss whose top level reaches the cap, while the loop below keeps the
		// first one that stays under it.
		Final = Def.bIsBoss && Def.MaxLevel >= Copy.Pack().Manifest.LevelCap ? &Def : Final;
	}
	ASSERT_NE(Final, nullptr);
	const FRpgEnemyDef* Lesser = nullptr;
	for (const FRpgEnemyDef& Def : Copy.Pack().Enemies)
	{
		Lesser = !Lesser && Def.bIsBoss && Def.MaxLevel < Copy.Pack().Manifest.LevelCap ? &Def : Lesser;
	}
	ASSERT_NE(Lesser, nullptr);
	const FVector At = Hero->GetActorLocation();
	GameMode->SpawnEnemy(*Lesser, 5, At + FVector(3000.0, 0.0, 0.0))->Combat->Die(Hero->Combat);
	EXPECT_FALSE(GameMode->bVictory) << "not every boss is the last";

	const FString Won = FString::Printf("%s is defeated. You have won %s!", *Final->Name, *Copy.Pack().World.Title);
	GameMode->SpawnEnemy(*Final, 20, At + FVector(3000.0, 0.0, 0.0))->Combat->Die(Hero->Combat);
	EXPECT_TRUE(GameMode->bVictory);
	EXPECT_TRUE(Copy.GameState()->bVictory);
	EXPECT_EQ(Copy.CountMessages(Won), 1);
	// The literal pins the wording to the sample pack's names, so that Won isn't compared only
	// with text built from the same fields.
	EXPECT_EQ(Won, "Corrag, the Drowned King is defeated. You have won The Drowned Moor!");

	// No more regions or camps.
	const int32 c = FirstOpenCamp(Layout);
	// 4000 is the distance at which a camp came back in the first test, so here the victory is
	// what keeps it asleep.
	PutHero(Hero, Layout, Layout.Camps[c].Location + FVector(0.0, 4000.0, 0.0));
	Copy.Tick(0.2);
	EXPECT_FALSE(GameMode->CampStates[c].bSpawned);
	const int32 Said = Copy.Controller()->Messages.Num();
	PutHero(Hero, Layout, Layout.Regions.Last().Marker);
	Copy.Tick(0.2);
	EXPECT_EQ(Copy.Controller()->Messages.Num(), Said) << "no region is told";
	// The winners can still walk out of the boss's dungeon.
	const FRpgLayoutSite& Site = Layout.Sites.Last();
	Hero->SetActorLocation(Site.LastGatePoint + FVector(0.0, 0.0, 100.0), false, nullptr, ETeleportType::TeleportPhysics);
	Copy.GameInstance->Tick(1.0f / 30.0f);
	EXPECT_LT(FVector::Dist2D(Hero->GetActorLocation(), Site.Approach), 1.0);

	// Nobody is credited with this kill and bVictory is already set; neither keeps the message
	// from being sent.
	GameMode->SpawnEnemy(*Final, 20, At + FVector(3000.0, 0.0, 0.0))->Combat->Die(nullptr);
	EXPECT_EQ(Copy.CountMessages(Won), 2) << "a second final boss is announced again";

	// A pack error stops the rules as well.
	GameMode->bVictory = false;
	// bVictory has just been cleared, so only the error can be what stops the camp from waking.
	GameMode->PackError = "broken";
	PutHero(Hero, Layout, Layout.Camps[c].Location + FVector(0.0, 4000.0, 0.0));
	Copy.Tick(0.2);
	EXPECT_FALSE(GameMode->CampStates[c].bSpawned);
}

TEST(WaveTest, TheArenasWavesGrowAndEveryFifthBringsABoss)
{
	FMatchCopy Copy;
	// Without regions the match runs as an arena of waves. The list must be emptied before Play,
	// since the mode is already settled when Play returns.
	Copy.Pack().World.Regions.Empty();
	Copy.Play();
	ARpgGameMode* GameMode = Copy.GameMode();
	ASSERT_TRUE(GameMode->bNoWorld);
	ARpgPlayerCharacter* Hero = Copy.Hero();
	Hero->Combat->Team = URpgCombatComponent::TeamTownspeople; // enemies can't hurt it while waves stand about

	Copy.Tick(3.9);
	EXPECT_EQ(GameMode->Wave, 0) << "the first wave comes 4 seconds after the first frame";
	// A time above 0 announces the coming wave; it is back at 0 once the wave is there.
	EXPECT_GT(Copy.GameState()->NextWaveTime, 0.0);
	Copy.Tick(0.2);
	EXPECT_EQ(GameMode->Wave, 1);
	EXPECT_EQ(GameMode->AliveEnemies.Num(), 2);
	EXPECT_EQ(Copy.GameState()->Wave, 1);
	EXPECT_EQ(Copy.GameState()->NextWaveTime, 0.0);
	EXPECT_EQ(Copy.CountMessages("Wave 1: 2 enemies."), 1);
	for (const TWeakObjectPtr<ARpgEnemyCharacter>& Enemy : GameMode->AliveEnemies)
	{
		const double Distance = FVector::Dist2D(Enemy->GetActorLocation(), Hero->GetActorLocation());
		EXPECT_GE(Distance, 1300.0);
		EXPECT_LE(Distance, 2300.0);
		EXPECT_FALSE(Enemy->bHasHome);
	}
	// A copy of the list is walked, since a death can change AliveEnemies and disturb a loop over
	// the list itself.
	for (const TWeakObjectPtr<ARpgEnemyCharacter>& Enemy : TArray<TWeakObjectPtr<ARpgEnemyCharacter>>(GameMode->AliveEnemies))
	{
		Enemy->Combat->Die(nullptr);
	}
	Copy.Tick(3.9);
	EXPECT_EQ(GameMode->Wave, 1) << "the next wave 4 seconds after the last enemy fell";
	Copy.Tick(0.3);
	EXPECT_EQ(GameMode->Wave, 2);

	// Wave counts, with no boss low enough for the hero: every fifth wave is an ordinary one.
	const int32 Counts[] = {2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8};
	// The expected sizes follow 2 + n / 2 in whole numbers: wave 1 gives 2, wave 4 gives 4 and
	// wave 13 gives 8.
	for (int32 n = 1; n <= 13; ++n)
	{
		// SpawnWave adds one itself, so the number is set to the wave before. Earlier waves are
		// still alive, hence the difference from Before rather than a total.
		GameMode->Wave = n - 1;
		const int32 Before = GameMode->AliveEnemies.Num();
		GameMode->SpawnWave();
		EXPECT_EQ(GameMode->AliveEnemies.Num() - Before, Counts[n - 1]) << "wave " << n;
		EXPECT_EQ(Copy.Controller()->Messages.Last(), FString::Printf("Wave %d: %d enemies.", n, Counts[n - 1]));
	}
	// With the hero at level 20 the final boss is low enough.
	Hero->Combat->Level = 20;
	// 9 becomes 10, a multiple of 5, and the boss comes in place of the 2 + 10 / 2 = 7 ordinary
	// enemies.
	GameMode->Wave = 9;
	const int32 Before = GameMode->AliveEnemies.Num();
	GameMode->SpawnWave();
	EXPECT_EQ(GameMode->AliveEnemies.Num() - Before, 1) << "the boss alone";
	EXPECT_EQ(Copy.Controller()->Messages.Last(), "Wave 10: Corrag, the Drowned King approaches!");
	EXPECT_NEAR(FVector::Dist2D(GameMode->AliveEnemies.Last()->GetActorLocation(), Hero->GetActorLocation()), 2200.0, 150.0);

	// A pack without ordinary enemies: the wave number moves on, nothing comes, nothing is said.
	Copy.Pack().Enemies.RemoveAll([](const FRpgEnemyDef& Def) { return !Def.bIsBoss; });
	const int32 Said = Copy.Controller()->Messages.Num();
	// 11 becomes 12, which is no fifth wave, so no boss is due in place of the ordinary enemies
	// that were removed.
	GameMode->Wave = 11;
	GameMode->SpawnWave();
	EXPECT_EQ(GameMode->Wave, 12);
	EXPECT_EQ(Copy.Controller()->Messages.Num(), Said);
}
