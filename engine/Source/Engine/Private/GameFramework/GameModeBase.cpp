/*
 * Sets up a match on the authority and brings players into it. Early initialisation registers the
 * mode with the world and spawns the game state; Login then creates a controller, and PostLogin
 * lists its player state, sets the HUD and starts the player. Starting runs from RestartPlayer
 * through a chosen start spot to RestartPlayerAtTransform, which spawns and possesses a pawn when
 * the controller has none. These restart stages can be entered separately, so they check the
 * controller again.
 */
#include "GameFramework/GameModeBase.h"

#include "Engine/Player.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Character.h"
#include "GameFramework/GameStateBase.h"
#include "GameFramework/HUD.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/PlayerState.h"

DEFINE_LOG_CATEGORY_STATIC(LogGameMode, Log, All);

AGameModeBase::AGameModeBase()
{
	GameStateClass = AGameStateBase::StaticClass();
	PlayerControllerClass = APlayerController::StaticClass();
	PlayerStateClass = APlayerState::StaticClass();
	HUDClass = AHUD::StaticClass();
	DefaultPawnClass = APawn::StaticClass();
}

void AGameModeBase::PreInitializeComponents()
{
	Super::PreInitializeComponents();
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	// Registered before the game state is spawned, because the state asks the world for its game
	// mode while it initialises.
	World->SetGameMode(this);
	FActorSpawnParameters Params;
	Params.Instigator = GetInstigator();
	UClass* StateClass = GameStateClass ? GameStateClass.Get() : AGameStateBase::StaticClass();
	GameState = World->SpawnActor<AGameStateBase>(StateClass, Params);
	World->SetGameState(GameState);
	if (GameState)
	{
		GameState->AuthorityGameMode = this;
	}
	InitGameState();
}

void AGameModeBase::InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage)
{
	OptionsString = Options;
}

void AGameModeBase::InitGameState()
{
}

void AGameModeBase::StartPlay()
{
	if (GameState)
	{
		// The game state raises its replicated flag and then starts the actors; without one, the
		// world is told directly.
		GameState->HandleBeginPlay();
	}
	else if (UWorld* World = GetWorld())
	{
		World->NotifyActorsBeginPlay();
	}
}

bool AGameModeBase::HasMatchStarted() const
{
	return GameState && GameState->HasMatchStarted();
}

void AGameModeBase::PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
}

APlayerController* AGameModeBase::SpawnPlayerController(ENetRole InRemoteRole, const FString& Options)
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return nullptr;
	}
	FActorSpawnParameters Params;
	Params.Instigator = GetInstigator();
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	UClass* ControllerClass = PlayerControllerClass ? PlayerControllerClass.Get() : APlayerController::StaticClass();
	APlayerController* NewPC = World->SpawnActor<APlayerController>(ControllerClass, Params);
	if (NewPC)
	{
		// The role decides whose controller this is: with ROLE_AutonomousProxy, IsLocalController
		// returns false on a server.
		NewPC->SetRemoteRoleForBackwardsCompat(InRemoteRole);
	}
	return NewPC;
}

APlayerController* AGameModeBase::Login(UPlayer* NewPlayer, ENetRole InRemoteRole, const FString& Portal, const FString& Options, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
	if (!ErrorMessage.IsEmpty())
	{
		return nullptr;
	}
	APlayerController* NewPC = SpawnPlayerController(InRemoteRole, Options);
	if (!NewPC)
	{
		ErrorMessage = "Failed to spawn a player controller";
		return nullptr;
	}
	if (NewPC->PlayerState)
	{
		// Ids are handed out in login order, and one is used up only when there is a player state
		// to carry it.
		NewPC->PlayerState->SetPlayerId(NextPlayerId++);
	}
	if (NewPlayer)
	{
		NewPC->SetPlayer(NewPlayer);
	}
	return NewPC;
}

void AGameModeBase::PostLogin(APlayerController* NewPlayer)
{
	if (!NewPlayer)
	{
		return;
	}
	if (GameState && NewPlayer->PlayerState)
	{
		// The state may be listed already, from InitPlayerState or the game state's own scan;
		// adding it again has no effect.
		GameState->AddPlayerState(NewPlayer->PlayerState);
	}
	NewPlayer->ClientSetHUD(HUDClass);
	HandleStartingNewPlayer(NewPlayer);
}

void AGameModeBase::HandleStartingNewPlayer(APlayerController* NewPlayer)
{
	if (PlayerCanRestart(NewPlayer))
	{
		RestartPlayer(NewPlayer);
	}
}

bool AGameModeBase::PlayerCanRestart(APlayerController* Player)
{
	// A missing player state does not stop a restart; only one marked as spectator-only does.
	return Player && !Player->IsActorBeingDestroyed() && !(Player->PlayerState && Player->PlayerState->IsOnlyASpectator());
}

void AGameModeBase::Logout(AController* Exiting)
{
	if (Exiting && GameState && Exiting->PlayerState)
	{
		GameState->RemovePlayerState(Exiting->PlayerState);
	}
}

AActor* AGameModeBase::ChoosePlayerStart(AController* Player)
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return nullptr;
	}
	for (TActorIterator<APlayerStart> It(World); It; ++It)
	{
		return *It;
	}
	return nullptr;
}

AActor* AGameModeBase::FindPlayerStart(AController* Player, const FString& IncomingName)
{
	if (UWorld* World = GetWorld(); World && !IncomingName.IsEmpty())
	{
		const FName Tag(IncomingName);
		for (TActorIterator<APlayerStart> It(World); It; ++It)
		{
			if (It->PlayerStartTag == Tag)
			{
				return *It;
			}
		}
	}
	// An empty name, or a tag that no start carries, falls back to the general choice.
	return ChoosePlayerStart(Player);
}

UClass* AGameModeBase::GetDefaultPawnClassForController(AController* InController)
{
	return DefaultPawnClass.Get();
}

void AGameModeBase::RestartPlayer(AController* NewPlayer)
{
	if (!NewPlayer || NewPlayer->IsActorBeingDestroyed())
	{
		return;
	}
	AActor* StartSpot = FindPlayerStart(NewPlayer);
	if (!StartSpot)
	{
		UE_LOG(LogGameMode, Warning, "RestartPlayer: no player start found; %s starts at the origin", *NewPlayer->GetName());
	}
	RestartPlayerAtPlayerStart(NewPlayer, StartSpot);
}

void AGameModeBase::RestartPlayerAtPlayerStart(AController* NewPlayer, AActor* StartSpot)
{
	if (!NewPlayer)
	{
		return;
	}
	FTransform Transform;
	if (StartSpot)
	{
		// Only yaw is kept so the pawn stands upright: a start turned to pitch -20, yaw 90 gives
		// (0, 90, 0).
		Transform = FTransform(FRotator(0.0, StartSpot->GetActorRotation().Yaw, 0.0), StartSpot->GetActorLocation());
	}
	RestartPlayerAtTransform(NewPlayer, Transform);
	InitStartSpot(StartSpot, NewPlayer);
}

void AGameModeBase::RestartPlayerAtTransform(AController* NewPlayer, const FTransform& SpawnTransform)
{
	if (!NewPlayer || NewPlayer->IsActorBeingDestroyed())
	{
		return;
	}
	if (SpawnTransform.ContainsNaN())
	{
		UE_LOG(LogGameMode, Warning, "RestartPlayerAtTransform refused a non-finite transform for %s", *NewPlayer->GetName());
		return;
	}
	// A controller that already has a pawn keeps it where it stands; only its control rotation and
	// defaults are set again below.
	if (!NewPlayer->GetPawn() && GetDefaultPawnClassForController(NewPlayer))
	{
		if (APawn* NewPawn = SpawnDefaultPawnAtTransform(NewPlayer, SpawnTransform))
		{
			// Possess also pushes out an AI controller that the pawn may have spawned for itself
			// while initialising.
			NewPlayer->Possess(NewPawn);
		}
	}
	if (NewPlayer->GetPawn())
	{
		FinishRestartPlayer(NewPlayer, SpawnTransform.Rotator());
	}
}

APawn* AGameModeBase::SpawnDefaultPawnAtTransform(AController* NewPlayer, const FTransform& SpawnTransform)
{
	UWorld* World = GetWorld();
	UClass* PawnClass = GetDefaultPawnClassForController(NewPlayer);
	if (!World || !PawnClass)
	{
		return nullptr;
	}
	FActorSpawnParameters Params;
	Params.Instigator = GetInstigator();
	// Collision at the start may shift the pawn but does not stop the spawn.
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButAlwaysSpawn;
	APawn* Pawn = World->SpawnActor<APawn>(PawnClass, SpawnTransform, Params);
	if (!Pawn)
	{
		UE_LOG(LogGameMode, Warning, "Couldn't spawn a pawn of class %s", *PawnClass->GetName());
	}
	return Pawn;
}

void AGameModeBase::FinishRestartPlayer(AController* NewPlayer, const FRotator& StartRotation)
{
	// Comes after Possess, which has copied the pawn's full rotation, and replaces it with yaw
	// alone.
	NewPlayer->SetControlRotation(FRotator(0.0, StartRotation.Yaw, 0.0));
	SetPlayerDefaults(NewPlayer->GetPawn());
}

void AGameModeBase::ChangeName(AController* Controller, const FString& NewName, bool bNameChange)
{
	if (Controller && Controller->PlayerState && !NewName.IsEmpty())
	{
		Controller->PlayerState->SetPlayerName(NewName);
	}
}

int32 AGameModeBase::GetNumPlayers()
{
	int32 Count = 0;
	if (UWorld* World = GetWorld())
	{
		for (APlayerController* PC : World->GetPlayerControllers())
		{
			// Controllers without a player state count neither here nor in GetNumSpectators: of
			// four, one spectating and one stateless, this returns 2 and the other 1.
			if (PC->PlayerState && !PC->PlayerState->IsOnlyASpectator())
			{
				++Count;
			}
		}
	}
	return Count;
}

int32 AGameModeBase::GetNumSpectators()
{
	int32 Count = 0;
	if (UWorld* World = GetWorld())
	{
		for (APlayerController* PC : World->GetPlayerControllers())
		{
			if (PC->PlayerState && PC->PlayerState->IsOnlyASpectator())
			{
				++Count;
			}
		}
	}
	return Count;
}
