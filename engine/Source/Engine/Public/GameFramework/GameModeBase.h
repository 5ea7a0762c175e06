#pragma once

#include "GameFramework/Info.h"
#include "Templates/SubclassOf.h"

class AController;
class AGameStateBase;
class AHUD;
class APawn;
class APlayerController;
class APlayerStart;
class APlayerState;
class UPlayer;

// Who a joining player is to the platform (the networking layer fills it).
struct FUniqueNetIdRepl
{
	FString Id;
	bool IsValid() const { return !Id.IsEmpty(); }
	FString ToString() const { return Id; }
};

// The rules of the match; only where the game has authority.
class AGameModeBase : public AInfo
{
	GENERATED_BODY(AGameModeBase, AInfo)

public:
	AGameModeBase();

	TSubclassOf<AGameStateBase> GameStateClass;
	TSubclassOf<APlayerController> PlayerControllerClass;
	TSubclassOf<APlayerState> PlayerStateClass;
	TSubclassOf<AHUD> HUDClass;
	TSubclassOf<APawn> DefaultPawnClass;
	AGameStateBase* GameState = nullptr;
	FString OptionsString;

	// Start-up, on every map load: InitGame, then for each local player Login and PostLogin (which
	// restarts the player), then StartPlay, which begins play for every actor.
	virtual void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage);
	virtual void InitGameState();
	virtual void StartPlay();
	bool HasMatchStarted() const;

	// Joining: a non-empty ErrorMessage refuses the player.
	virtual void PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage);
	// Makes the player's controller and player state; null (with ErrorMessage) when refused.
	virtual APlayerController* Login(UPlayer* NewPlayer, ENetRole InRemoteRole, const FString& Portal, const FString& Options, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage);
	virtual void PostLogin(APlayerController* NewPlayer);
	virtual void Logout(AController* Exiting);
	virtual void HandleStartingNewPlayer(APlayerController* NewPlayer);
	virtual bool PlayerCanRestart(APlayerController* Player);

	// Spawning players.
	virtual void RestartPlayer(AController* NewPlayer);
	virtual void RestartPlayerAtPlayerStart(AController* NewPlayer, AActor* StartSpot);
	virtual void RestartPlayerAtTransform(AController* NewPlayer, const FTransform& SpawnTransform);
	virtual AActor* ChoosePlayerStart(AController* Player);
	AActor* FindPlayerStart(AController* Player, const FString& IncomingName = FString());
	virtual UClass* GetDefaultPawnClassForController(AController* InController);
	virtual APawn* SpawnDefaultPawnAtTransform(AController* NewPlayer, const FTransform& SpawnTransform);
	virtual void FinishRestartPlayer(AController* NewPlayer, const FRotator& StartRotation);
	virtual void InitStartSpot(AActor* StartSpot, AController* NewPlayer) {}
	virtual void SetPlayerDefaults(APawn* PlayerPawn) {}

	// Sets the player state's name (no name-change event here).
	virtual void ChangeName(AController* Controller, const FString& NewName, bool bNameChange);
	// Players with a player state that is not only a spectator.
	virtual int32 GetNumPlayers();
	virtual int32 GetNumSpectators();

	void PreInitializeComponents() override;

protected:
	virtual APlayerController* SpawnPlayerController(ENetRole InRemoteRole, const FString& Options);
	int32 NextPlayerId = 256;
};
