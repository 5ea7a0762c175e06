#pragma once

#include "CoreMinimal.h"
#include "GameFramework/GameModeBase.h"
#include "Math/RandomStream.h"
#include "RpgWorldLayout.h"
#include "UObject/WeakObjectPtr.h"

class ACharacter;
class ARpgEnemyCharacter;
class ARpgPlayerCharacter;
class UGameInstance;
class URpgCombatComponent;
struct FRpgEnemyDef;
struct FRpgLootTable;

// The pack-load text of the copy: empty when a pack is loaded. With no pack and no kept problem it
// first tries the sample pack beside the project folder.
FString PackLoadMessage(UGameInstance* GameInstance);

// Stands a character on the ground below it: the built world's terrain height, else whatever
// world-static surface a straight line down finds (it stays where it is without one).
void SnapToGround(ACharacter* Character);

// One camp of the layout as the match goes on.
struct FRpgCampState
{
	TArray<TWeakObjectPtr<ARpgEnemyCharacter>> Enemies;
	bool bSpawned = false;
	bool bDone = false;
	double RespawnAt = 0.0;
};

// A point of interest of the teleport test; only x and y are used.
struct FRpgTeleportTarget
{
	FString Name;
	FVector Location = FVector::ZeroVector;
};

// The match on the host: the world's layout and identity, admission of players of the same build,
// heroes placed at the start and brought back after a death, townspeople in their towns, the
// teleport test; and every frame the places heroes reach, the camps they wake, the dungeon doors, the
// arena's waves, what a kill pays and the final boss's victory.
UCLASS(Config = Game, Transient)
class ARpgGameMode : public AGameModeBase
{
	GENERATED_BODY(ARpgGameMode, AGameModeBase)

public:
	ARpgGameMode();

	TArray<TWeakObjectPtr<ARpgEnemyCharacter>> AliveEnemies;
	int32 Wave = 0;
	double NextWaveTime = 0.0;
	bool bWaveDue = true;
	bool bVictory = false;
	FString PackError;
	FRandomStream RandomStream;
	bool bNoWorld = false;
	FRpgWorldLayout Layout;
	TArray<FRpgCampState> CampStates;
	TMap<TWeakObjectPtr<ARpgPlayerCharacter>, int32> HeroRegion;
	TMap<TWeakObjectPtr<ARpgPlayerCharacter>, int32> HeroTown;
	TMap<TWeakObjectPtr<ARpgPlayerCharacter>, int32> TeleportCursor;
	TMap<TWeakObjectPtr<ARpgPlayerCharacter>, TSet<int32>> HeroLandmarks;
	TMap<TWeakObjectPtr<ARpgPlayerCharacter>, int32> HeroArea;
	TMap<TWeakObjectPtr<ARpgPlayerCharacter>, double> HeroDoorTime;
	TArray<FRpgTeleportTarget> TeleportTargets;
	double NextStatusTime = 0.0;
	int32 JoinCount = 0;

	void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage) override;
	void StartPlay() override;
	void PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage) override;
	void PostLogin(APlayerController* NewPlayer) override;
	void Logout(AController* Exiting) override;
	void RestartPlayer(AController* NewPlayer) override;

	// Where a new hero starts.
	FVector StartPoint() const;
	// Where a hero that fell at Location comes back: its region's marker.
	FVector SpawnSpotNear(const FVector& Location) const;
	void RespawnHero(TWeakObjectPtr<ARpgPlayerCharacter> Hero);
	// A hero's death: the message, the sound and the respawn three seconds later.
	void OnPlayerDied(ARpgPlayerCharacter* Hero);
	void MovePlayerTo(ARpgPlayerCharacter* Hero, const FVector& Point, float Yaw);
	void SpawnTownspeople();
	void TeleportTest(ARpgPlayerCharacter* Hero);
	void BuildTeleportTargets();

	void Tick(float DeltaSeconds) override;
	// A kill on the host: experience for every hero, the loot for the killer (or the first hero),
	// victory for the final boss. Killer may be null.
	void OnEnemyKilled(ARpgEnemyCharacter* Enemy, URpgCombatComponent* Killer);
	// Null when the engine refuses the spawn.
	ARpgEnemyCharacter* SpawnEnemy(const FRpgEnemyDef& Def, int32 Level, const FVector& Point);
	// A message to every player.
	void BroadcastMessage(const FString& Text);
	// Gold, then at most one item; at most three draws.
	void DropLoot(const FRpgLootTable& Table, ARpgPlayerCharacter* Hero);
	void TrackRegions();
	void UseDungeonDoors(ARpgPlayerCharacter* Hero, double Now);
	void SpawnCampIfNear(int32 CampIndex);
	void SpawnWave();
	FVector FindRallyPoint() const;
	// The dedicated server's status line.
	void DescribePlayers() const;

private:
	// Kills and places reached advance the hero's quest journal.
	void TellQuestsOfKill(ARpgPlayerCharacter* Hero, FName EnemyId);
	void TellQuestsOfPlace(ARpgPlayerCharacter* Hero, FName PlaceId);
	// The points the live cameras of this world look at; they wake camps as heroes do. There is no
	// live camera yet.
	TArray<FVector> LiveCameraShotPoints() const;
	void UpdateCamps(const TArray<ARpgPlayerCharacter*>& Heroes, double Now);
	void TrackHeroPlaces(ARpgPlayerCharacter* Hero, double Now);
	void TickArena(double Now);

	// The host switch reopens the first standalone map of the copy as a listen server, once.
	void StartMultiplayer();
};
