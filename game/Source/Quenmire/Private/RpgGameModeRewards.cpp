/*
 * Runs play from Tick and pays for kills: in a built world it wakes camps, tracks where each hero
 * is and works the dungeon doors, and in the arena it sends waves. Camps and waves both place
 * enemies through SpawnEnemy, and weak pointers to them are pruned once they fall, which is how a
 * camp or wave is known to be beaten. A dying enemy calls OnEnemyKilled for experience, quests,
 * loot and perhaps victory, after which nothing more spawns. Maps keyed by hero remember the last
 * known places, so messages don't repeat every tick.
 */
#include "Components/CapsuleComponent.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/PlayerState.h"
#include "Kismet/GameplayStatics.h"
#include "Quenmire.h"
#include "RpgCombatComponent.h"
#include "RpgEnemyCharacter.h"
#include "RpgFormulas.h"
#include "RpgGameMode.h"
#include "RpgLiveCamera.h"
#include "RpgGameState.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"
#include "RpgQuestComponent.h"
#include "RpgPlayerController.h"

#include <cmath>
#include <limits>

namespace
{
// Null unless a pack is fully loaded, so callers need to test only one pointer.
URpgPackSubsystem* LoadedPacksOf(const UObject* Context)
{
	UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(Context);
	URpgPackSubsystem* Packs = GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
	return Packs && Packs->bLoaded ? Packs : nullptr;
}

// With bLivingOnly false the fallen are included. Kills pay them too, and their level counts
// towards the strength of a wave.
TArray<ARpgPlayerCharacter*> HeroesOf(UWorld* World, bool bLivingOnly)
{
	TArray<ARpgPlayerCharacter*> Heroes;
	if (World)
	{
		for (TActorIterator<ARpgPlayerCharacter> It(World); It; ++It)
		{
			if (!bLivingOnly || !It->Combat->bDead)
			{
				Heroes.Add(*It);
			}
		}
	}
	return Heroes;
}

FVector LocationOf(const AActor* Actor)
{
	const USceneComponent* Root = Actor->GetRootComponent();
	return Root ? Root->GetComponentLocation() : FVector::ZeroVector;
}

// A pointer alone isn't enough: a dead enemy stays in the world, hidden, for a short while before
// it is destroyed.
bool IsStanding(const TWeakObjectPtr<ARpgEnemyCharacter>& Enemy)
{
	const ARpgEnemyCharacter* Alive = Enemy.Get();
	return IsValid(Alive) && !Alive->IsActorBeingDestroyed() && !Alive->Combat->bDead;
}

// Returns a reference into the map. Don't keep it across another insertion into that same map,
// which may move the values.
template <typename V>
V& FindOrStart(TMap<TWeakObjectPtr<ARpgPlayerCharacter>, V>& Map, const TWeakObjectPtr<ARpgPlayerCharacter>& Key, const V& Start)
{
	V* Found = Map.Find(Key);
	return Found ? *Found : Map.Add(Key, Start);
}

// Near a door or gate: 260 across and less than 400 up or down.
bool IsAtDoor(const FVector& Hero, const FVector& Door)
{
	// 260 squared is 67600. The height limit keeps a door from catching a hero far above or below
	// it.
	return FVector::DistSquared2D(Hero, Door) < 67600.0 && std::fabs(Hero.Z - Door.Z) < 400.0;
}
} // namespace

void ARpgGameMode::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	const double Now = World->GetTimeSeconds();
	if (World->IsNetMode(NM_DedicatedServer) && Now >= NextStatusTime)
	{
		NextStatusTime = Now + 60.0;
		DescribePlayers();
	}
	// Without a valid pack there is nothing to spawn or track, but the status line above still
	// appears.
	if (!PackError.IsEmpty())
	{
		return;
	}
	if (bVictory)
	{
		// The final boss stands in a dungeon's last room: its doors keep working, or the winners would
		// be shut in with its body.
		if (!bNoWorld)
		{
			for (ARpgPlayerCharacter* Hero : HeroesOf(World, true))
			{
				UseDungeonDoors(Hero, Now);
			}
		}
		return;
	}
	// Pruned before the branch, because TickArena takes an empty list to mean the wave is beaten.
	AliveEnemies.RemoveAll([](const TWeakObjectPtr<ARpgEnemyCharacter>& Enemy) { return !IsStanding(Enemy); });
	if (!bNoWorld)
	{
		TrackRegions();
		return;
	}
	TickArena(Now);
}

// An empty field makes a wave due 4 seconds later, and SpawnWave runs when that time comes. If it
// places nothing, the list is still empty on the next tick and the wait begins again.
void ARpgGameMode::TickArena(double Now)
{
	if (AliveEnemies.IsEmpty() && !bWaveDue)
	{
		bWaveDue = true;
		NextWaveTime = Now + 4.0;
	}
	if (bWaveDue)
	{
		if (Now >= NextWaveTime && NextWaveTime > 0.0)
		{
			bWaveDue = false;
			SpawnWave();
		}
		else if (NextWaveTime <= 0.0)
		{
			NextWaveTime = Now + 4.0;
		}
	}
	if (ARpgGameState* RpgState = Cast<ARpgGameState>(GameState))
	{
		// Zero tells readers of the game state that no wave is being waited for.
		RpgState->NextWaveTime = bWaveDue ? NextWaveTime : 0.0;
		RpgState->Wave = Wave;
	}
}

void ARpgGameMode::DescribePlayers() const
{
	TArray<FString> Items;
	for (const ARpgPlayerCharacter* Hero : HeroesOf(GetWorld(), false))
	{
		const APlayerState* State = Hero->GetPlayerState();
		FString Place = "the arena";
		if (!bNoWorld && !Layout.Regions.IsEmpty())
		{
			Place = Layout.Regions[Layout.RegionIndexAt(static_cast<float>(LocationOf(Hero).X))].Name;
		}
		Items.Add(FString::Printf("%s (level %d %s, %s%s)", State ? *State->GetPlayerName() : "?", Hero->Combat->Level, *Hero->GetDisplayName(), *Place, Hero->Combat->bDead ? ", fallen" : ""));
	}
	UE_LOG(LogQuenmire, Display, "%d playing, %d enemies about%s%s", Items.Num(), AliveEnemies.Num(), Items.IsEmpty() ? "" : ": ", *FString::Join(Items, "; "));
}

void ARpgGameMode::OnEnemyKilled(ARpgEnemyCharacter* Enemy, URpgCombatComponent* Killer)
{
	const URpgPackSubsystem* Packs = LoadedPacksOf(this);
	const FRpgEnemyDef* Def = Packs && Enemy ? Packs->FindEnemy(Enemy->EnemyId) : nullptr;
	// An enemy whose record can't be found pays nothing and can't bring victory.
	if (!Def)
	{
		return;
	}
	// The record may go with the pack while heroes are paid; keep what is needed.
	const FRpgEnemyDef Killed = *Def;
	// Every hero receives this full amount, fallen ones included; it isn't divided among them.
	const int32 Experience = RpgFormulas::XpForKill(Killed.XpBase, Enemy->Combat->Level);
	const TArray<ARpgPlayerCharacter*> Heroes = HeroesOf(GetWorld(), false);
	for (ARpgPlayerCharacter* Hero : Heroes)
	{
		Hero->AddXp(Experience);
		TellQuestsOfKill(Hero, Killed.Id);
	}
	// Loot has a single owner: the hero who struck the killing blow, or the first hero in the list
	// when the killer isn't one.
	ARpgPlayerCharacter* Recipient = Killer ? Cast<ARpgPlayerCharacter>(Killer->GetOwner()) : nullptr;
	if (!Recipient && !Heroes.IsEmpty())
	{
		Recipient = Heroes[0];
	}
	if (Recipient && !Killed.LootTable.IsNone())
	{
		if (const FRpgLootTable* Table = Packs->FindLootTable(Killed.LootTable))
		{
			DropLoot(*Table, Recipient);
		}
	}
	// Only a boss whose range reaches the level cap ends the game. With a cap of 20, one for
	// levels 18 to 20 does and one for 10 to 15 doesn't.
	if (Killed.bIsBoss && Killed.MaxLevel >= Packs->Pack.Manifest.LevelCap)
	{
		// This flag stops spawning in Tick; the one on the game state passes the news on.
		bVictory = true;
		if (ARpgGameState* RpgState = Cast<ARpgGameState>(GameState))
		{
			RpgState->bVictory = true;
		}
		BroadcastMessage(FString::Printf("%s is defeated. You have won %s!", *Killed.Name, *Packs->Pack.World.Title));
	}
}

// Gold is paid on each call, before and apart from the chance of an item.
void ARpgGameMode::DropLoot(const FRpgLootTable& Table, ARpgPlayerCharacter* Hero)
{
	if (!Hero)
	{
		return;
	}
	// Both ends count: 5 to 10 gives a range of 6, a draw of 0 to 5, and so 5 to 10 gold. A
	// maximum below the minimum gives a range of 1 and exactly GoldMin. The 64-bit type holds
	// differences that would overflow 32 bits.
	const int64 Range = static_cast<int64>(FMath::Max(Table.GoldMax, Table.GoldMin)) - Table.GoldMin + 1;
	// A range too wide for 32 bits is no range: the least gold, without a draw.
	const int64 Gold = Range <= std::numeric_limits<int32>::max() ? Table.GoldMin + static_cast<int64>(RandomStream.RandHelper(static_cast<int32>(Range))) : Table.GoldMin;
	// Added in 64 bits and then clamped, so a full purse stays at the maximum instead of wrapping
	// round to a negative sum.
	Hero->Gold = static_cast<int32>(FMath::Clamp<int64>(static_cast<int64>(Hero->Gold) + Gold, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()));

	// The draw stays below 1, so a chance of 1 always goes on to the entries.
	if (RandomStream.GetFraction() > Table.DropChance || Table.Entries.IsEmpty())
	{
		return;
	}
	float Sum = 0.0f;
	for (const FRpgLootEntry& Entry : Table.Entries)
	{
		Sum += Entry.Weight;
	}
	// Each entry takes a share of the sum in proportion to its weight. With weights 1 and 3 and a
	// draw of 0.5, d starts at 2, the first entry leaves 1, and the second brings it to -2 and is
	// picked.
	float d = RandomStream.GetFraction() * Sum;
	const FRpgLootEntry* Picked = nullptr;
	for (const FRpgLootEntry& Entry : Table.Entries)
	{
		d -= Entry.Weight;
		if (!(d > 0.0f))
		{
			Picked = &Entry;
			break;
		}
	}
	const URpgPackSubsystem* Packs = LoadedPacksOf(this);
	// An entry naming an item the pack doesn't have gives nothing.
	if (const FRpgItemDef* Item = Picked && Packs ? Packs->FindItem(Picked->ItemId) : nullptr)
	{
		Hero->TellPlayer(Hero->ReceiveLoot(*Item));
	}
}

void ARpgGameMode::TrackRegions()
{
	const double Now = GetWorld()->GetTimeSeconds();
	const TArray<ARpgPlayerCharacter*> Heroes = HeroesOf(GetWorld(), true);
	// Camps are judged once against all living heroes together; the places below are followed hero
	// by hero.
	UpdateCamps(Heroes, Now);
	for (ARpgPlayerCharacter* Hero : Heroes)
	{
		TrackHeroPlaces(Hero, Now);
	}
}

void ARpgGameMode::UpdateCamps(const TArray<ARpgPlayerCharacter*>& Heroes, double Now)
{
	// What a live camera looks at wakes camps just as a hero does, so it has something to show
	// without anyone near.
	TArray<FVector> Watchers = LiveCameraShotPoints();
	for (const ARpgPlayerCharacter* Hero : Heroes)
	{
		Watchers.Add(LocationOf(Hero));
	}
	// Stops at the shorter of the two arrays, as the same index is used in both.
	for (int32 i = 0; i < CampStates.Num() && i < Layout.Camps.Num(); ++i)
	{
		FRpgCampState& State = CampStates[i];
		const FRpgLayoutCamp& Camp = Layout.Camps[i];
		if (State.bSpawned)
		{
			State.Enemies.RemoveAll([](const TWeakObjectPtr<ARpgEnemyCharacter>& Enemy) { return !IsStanding(Enemy); });
			// The last enemy has fallen. An ordinary camp may return after 240 seconds, while a
			// boss camp is done for good.
			if (State.Enemies.IsEmpty())
			{
				State.bSpawned = false;
				State.bDone = Camp.bBoss;
				State.RespawnAt = Now + 240.0;
			}
			continue;
		}
		// Nobody watching leaves the nearest distance at the float maximum, past every camp's radius.
		if (State.bDone || Now < State.RespawnAt || Watchers.IsEmpty())
		{
			continue;
		}
		double Nearest = std::numeric_limits<float>::max();
		for (const FVector& Point : Watchers)
		{
			Nearest = FMath::Min(Nearest, FVector::Dist2D(Camp.Location, Point));
		}
		// A RespawnAt of 0 means the camp has never been beaten, and coming within its radius is
		// enough. A return also needs everyone farther than 3000, so enemies don't appear in front
		// of a hero: with a radius of 5000, someone at 4000 brings them back and someone at 2000
		// holds them off.
		if (Nearest < Camp.Radius && (State.RespawnAt == 0.0 || Nearest > 3000.0))
		{
			SpawnCampIfNear(i);
		}
	}
}

void ARpgGameMode::TrackHeroPlaces(ARpgPlayerCharacter* Hero, double Now)
{
	// Comes before the position is read, since a door may move the hero and the messages should
	// speak of the new place.
	UseDungeonDoors(Hero, Now);
	const FVector At = LocationOf(Hero);
	const TWeakObjectPtr<ARpgPlayerCharacter> Key(Hero);

	const int32 Area = Layout.AreaIndexAt(At);
	// Starting from INDEX_NONE, which also means outside every site, a hero who begins in the open
	// gets no message.
	int32& KnownArea = FindOrStart(HeroArea, Key, int32(INDEX_NONE));
	if (Area != KnownArea)
	{
		if (Layout.Sites.IsValidIndex(KnownArea))
		{
			Hero->TellPlayer(FString::Printf("You leave %s.", *Layout.Sites[KnownArea].Name));
		}
		if (Layout.Sites.IsValidIndex(Area))
		{
			Hero->TellPlayer(FString::Printf("You enter %s.", *Layout.Sites[Area].Name));
		}
		KnownArea = Area;
	}

	const int32 RegionIndex = Layout.RegionIndexAt(static_cast<float>(At.X));
	// Regions can't be empty here, because Tick only comes this way when bNoWorld is false.
	const FRpgLayoutRegion& Region = Layout.Regions[RegionIndex];
	int32& KnownRegion = FindOrStart(HeroRegion, Key, int32(INDEX_NONE));
	// No region is known at first, so the region a hero starts in is announced too.
	if (RegionIndex != KnownRegion)
	{
		KnownRegion = RegionIndex;
		Hero->TellPlayer(FString::Printf("Entering %s (levels %d-%d).", *Region.Name, Region.MinLevel, Region.MaxLevel));
	}

	// Reported on every tick, not just on arrival, so a hero who takes up a quest while already
	// standing there is still noticed.
	TellQuestsOfPlace(Hero, Region.Id);
	for (const FRpgLayoutLandmark& Landmark : Layout.Landmarks)
	{
		// 6250000 is 2500 squared, the same reach that counts as finding the landmark below.
		if (FVector::DistSquared2D(At, Landmark.Location) < 6250000.0)
		{
			TellQuestsOfPlace(Hero, Landmark.Id);
		}
	}

	const int32 Town = Layout.TownAt(At);
	int32& KnownTown = FindOrStart(HeroTown, Key, int32(INDEX_NONE));
	if (Town != KnownTown)
	{
		// Updated on leaving as well, so coming back to a town shows its description again.
		KnownTown = Town;
		if (Layout.Towns.IsValidIndex(Town) && !Layout.Towns[Town].Description.IsEmpty())
		{
			Hero->TellPlayer(FString::Printf("%s: %s", *Layout.Towns[Town].Name, *Layout.Towns[Town].Description));
		}
	}

	// Unlike regions and towns, a landmark stays in this set once found and is announced to a hero
	// only once.
	TSet<int32>& Found = HeroLandmarks.FindOrAdd(Key);
	for (int32 i = 0; i < Layout.Landmarks.Num(); ++i)
	{
		const FRpgLayoutLandmark& Landmark = Layout.Landmarks[i];
		if (!Found.Contains(i) && FVector::DistSquared2D(At, Landmark.Location) < 6250000.0)
		{
			Found.Add(i);
			Hero->TellPlayer(FString::Printf("Found %s. %s", *Landmark.Name, *Landmark.Description));
		}
	}
}

// Moves a hero through a dungeon door in either direction. Living heroes are sent here each tick,
// so standing at the door is all that is needed.
void ARpgGameMode::UseDungeonDoors(ARpgPlayerCharacter* Hero, double Now)
{
	const TWeakObjectPtr<ARpgPlayerCharacter> Key(Hero);
	// A hero without an entry reads as 0, so the first door answers at once.
	if (!Hero || Now < HeroDoorTime.FindRef(Key) || Layout.Sites.IsEmpty())
	{
		return;
	}
	const FVector At = LocationOf(Hero);
	const int32 Area = Layout.AreaIndexAt(At);
	// Outside every site, only a site's outer door can be used. Inside one, either of its two
	// gates leads back out to the approach.
	if (Area == INDEX_NONE)
	{
		const FRpgLayoutSite* Door = Layout.Sites.FindByPredicate([&](const FRpgLayoutSite& Site) { return IsAtDoor(At, Site.Location); });
		if (!Door)
		{
			return;
		}
		MovePlayerTo(Hero, Door->EntryPoint, 90.0f);
	}
	else
	{
		const FRpgLayoutSite& Site = Layout.Sites[Area];
		if (!IsAtDoor(At, Site.FirstGatePoint) && !IsAtDoor(At, Site.LastGatePoint))
		{
			return;
		}
		MovePlayerTo(Hero, Site.Approach, Site.Side <= 0.0f ? 90.0f : -90.0f);
	}
	// The pause keeps a hero who arrives within reach of a door from being sent straight back on
	// the next tick.
	HeroDoorTime.Add(Key, Now + 1.5);
}

// Measures no distance itself: UpdateCamps has settled that someone is near and that the camp may
// spawn.
void ARpgGameMode::SpawnCampIfNear(int32 CampIndex)
{
	const URpgPackSubsystem* Packs = LoadedPacksOf(this);
	if (!Packs || !CampStates.IsValidIndex(CampIndex) || !Layout.Camps.IsValidIndex(CampIndex))
	{
		return;
	}
	FRpgCampState& State = CampStates[CampIndex];
	const FRpgLayoutCamp& Camp = Layout.Camps[CampIndex];
	State.bSpawned = true;
	const int32 n = Camp.EnemyIds.Num();
	for (int32 k = 0; k < n; ++k)
	{
		const FRpgEnemyDef* Def = Packs->FindEnemy(Camp.EnemyIds[k]);
		if (!Def)
		{
			continue;
		}
		// Four enemies stand at 0, 90, 180 and 270 degrees on a circle of 450, and a boss takes
		// the centre. An id without a record leaves its place empty, since n still counts it.
		const FVector Offset = Camp.bBoss ? FVector::ZeroVector : FVector(450.0, 0.0, 0.0).RotateAngleAxis(k * 360.0 / n, FVector::UpVector);
		const double X = Camp.Location.X + Offset.X;
		const double Y = Camp.Location.Y + Offset.Y;
		const FVector Point(X, Y, Layout.HeightAt(static_cast<float>(X), static_cast<float>(Y)));
		if (ARpgEnemyCharacter* Enemy = SpawnEnemy(*Def, Camp.Level, Point))
		{
			// Gives the enemy a place to walk back to. Without a home it would have no leash and
			// follow a hero anywhere.
			Enemy->HomeLocation = Point;
			Enemy->bHasHome = true;
			if (Camp.SiteIndex != -1)
			{
				Enemy->SightRange = 1500.0f;
			}
			State.Enemies.Add(Enemy);
		}
		if (Camp.bBoss)
		{
			if (Layout.Sites.IsValidIndex(Camp.SiteIndex))
			{
				BroadcastMessage(FString::Printf("%s waits in %s.", *Def->Name, *Layout.Sites[Camp.SiteIndex].Name));
			}
			else
			{
				BroadcastMessage(FString::Printf("%s waits ahead.", *Def->Name));
			}
		}
	}
	// Nothing could be placed. Marking the camp done keeps UpdateCamps from trying again on every
	// tick.
	if (State.Enemies.IsEmpty())
	{
		State.bSpawned = false;
		State.bDone = true;
	}
}

// The common way in for camps and waves. The new enemy joins AliveEnemies here, which the arena
// watches to see when a wave is over.
ARpgEnemyCharacter* ARpgGameMode::SpawnEnemy(const FRpgEnemyDef& Def, int32 Level, const FVector& Point)
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return nullptr;
	}
	const bool bWorld = !bNoWorld && !Layout.Regions.IsEmpty();
	FVector Location = Point;
	if (bWorld)
	{
		Location.Z = Layout.HeightAt(static_cast<float>(Point.X), static_cast<float>(Point.Y));
	}
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButAlwaysSpawn;
	// Starts 200 above the point, clear of the ground. ApplyEnemyDefAtLevel then sets its size and
	// snaps it down.
	ARpgEnemyCharacter* Enemy = World->SpawnActor<ARpgEnemyCharacter>(Location + FVector(0.0, 0.0, 200.0), FRotator::ZeroRotator, Params);
	if (!Enemy)
	{
		return nullptr;
	}
	if (bWorld)
	{
		if (UCapsuleComponent* Capsule = Enemy->GetCapsuleComponent())
		{
			Capsule->SetCollisionResponseToChannel(ECC_WorldStatic, ECR_Ignore);
		}
	}
	Enemy->ApplyEnemyDefAtLevel(Def, Level);
	AliveEnemies.Add(Enemy);
	return Enemy;
}

void ARpgGameMode::SpawnWave()
{
	const URpgPackSubsystem* Packs = LoadedPacksOf(this);
	if (!Packs)
	{
		return;
	}
	const TArray<FRpgEnemyDef>& Enemies = Packs->Pack.Enemies;
	// Becomes the highest level among the heroes, and at least 1 when there are none. All enemies
	// of the wave are spawned for this level.
	int32 a = 1;
	for (const ARpgPlayerCharacter* Hero : HeroesOf(GetWorld(), false))
	{
		a = FMath::Max(a, Hero->Combat->Level);
	}
	Wave += 1;
	const int32 n = Wave;
	if (n % 5 == 0)
	{
		const FRpgEnemyDef* Boss = nullptr;
		for (const FRpgEnemyDef& Def : Enemies)
		{
			// Every fifth wave takes the boss with the highest MinLevel that is at most one level
			// above the heroes; among equals the earlier record stays. If none fits, an ordinary
			// wave follows.
			if (Def.bIsBoss && Def.MinLevel <= a + 1 && (!Boss || Def.MinLevel > Boss->MinLevel))
			{
				Boss = &Def;
			}
		}
		if (Boss)
		{
			// Spawning may not keep the pack's array where it is: work from a copy.
			const FRpgEnemyDef Chosen = *Boss;
			BroadcastMessage(FString::Printf("Wave %d: %s approaches!", n, *Chosen.Name));
			const FVector Point = FindRallyPoint() + FVector(2200.0, 0.0, 0.0).RotateAngleAxis(RandomStream.GetFraction() * 360.0, FVector::UpVector);
			SpawnEnemy(Chosen, a, Point);
			return;
		}
	}
	TArray<FRpgEnemyDef> Candidates;
	for (const FRpgEnemyDef& Def : Enemies)
	{
		// At level 5 a record for levels 6 to 9 fits, one level ahead, while one for 1 to 4 is
		// outgrown.
		if (!Def.bIsBoss && Def.MinLevel <= a + 1 && Def.MaxLevel >= a)
		{
			Candidates.Add(Def);
		}
	}
	if (Candidates.IsEmpty())
	{
		int32 Best = std::numeric_limits<int32>::max();
		for (const FRpgEnemyDef& Def : Enemies)
		{
			if (!Def.bIsBoss)
			{
				// With no record in range, the nearest are used: at level 10, a record for 1 to 4
				// is 6 away and one for 14 to 20 is 4 away, so the second is taken. Equal
				// distances are all kept. The 64-bit difference can't overflow.
				const int32 Distance = static_cast<int32>(FMath::Min(std::llabs(static_cast<int64>(Def.MinLevel) - a), std::llabs(static_cast<int64>(Def.MaxLevel) - a)));
				if (Distance < Best)
				{
					Best = Distance;
					Candidates.Reset();
				}
				if (Distance == Best)
				{
					Candidates.Add(Def);
				}
			}
		}
	}
	if (Candidates.IsEmpty())
	{
		return;
	}
	// Whole-number division: wave 1 brings 2 enemies, wave 4 brings 4, and from wave 12 on it
	// stays at 8.
	const int32 Count = FMath::Min(2 + n / 2, 8);
	const FVector Rally = FindRallyPoint();
	for (int32 i = 0; i < Count; ++i)
	{
		// Drawn anew for each enemy, so the same kind may come more than once.
		const FRpgEnemyDef& Def = Candidates[RandomStream.RandHelper(Candidates.Num())];
		// Places the enemy 1400 to 2200 from the rally point, in any direction.
		const float Distance = 1400.0f + RandomStream.GetFraction() * 800.0f;
		const double Angle = FMath::DegreesToRadians(static_cast<double>(RandomStream.GetFraction()) * 360.0);
		SpawnEnemy(Def, a, Rally + FVector(Distance * std::cos(Angle), Distance * std::sin(Angle), 0.0));
	}
	BroadcastMessage(FString::Printf("Wave %d: %d enemies.", n, Count));
}

// Waves gather around the first living hero. With everyone fallen, the first player start serves,
// and the origin if the level has none.
FVector ARpgGameMode::FindRallyPoint() const
{
	const TArray<ARpgPlayerCharacter*> Living = HeroesOf(GetWorld(), true);
	if (!Living.IsEmpty())
	{
		return LocationOf(Living[0]);
	}
	if (GetWorld())
	{
		for (TActorIterator<APlayerStart> It(GetWorld()); It; ++It)
		{
			return It->GetActorLocation();
		}
	}
	return FVector::ZeroVector;
}

void ARpgGameMode::BroadcastMessage(const FString& Text)
{
	if (Text.IsEmpty())
	{
		return;
	}
	// The game state carries the message to the players; without one it goes only to the log.
	if (ARpgGameState* RpgState = Cast<ARpgGameState>(GameState))
	{
		RpgState->MulticastMessage(Text);
		return;
	}
	UE_LOG(LogQuenmire, Log, "%s", *Text);
}

void ARpgGameMode::TellQuestsOfKill(ARpgPlayerCharacter* Hero, FName EnemyId)
{
	if (Hero && Hero->Quests)
	{
		Hero->Quests->OnEnemyKilled(EnemyId);
	}
}

void ARpgGameMode::TellQuestsOfPlace(ARpgPlayerCharacter* Hero, FName PlaceId)
{
	if (Hero && Hero->Quests)
	{
		Hero->Quests->OnReachedPlace(PlaceId);
	}
}

// Needs a world, which Tick has checked before UpdateCamps asks. Controllers without a live camera
// add no point.
TArray<FVector> ARpgGameMode::LiveCameraShotPoints() const
{
	TArray<FVector> Points;
	for (TActorIterator<ARpgPlayerController> It(GetWorld()); It; ++It)
	{
		if (const ARpgLiveCamera* Camera = It->LiveCamera)
		{
			Points.Add(Camera->FocusPoint);
		}
	}
	return Points;
}
