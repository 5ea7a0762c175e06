/*
 * Checks the gameplay framework as a whole, from map load, login and possession to travel, timers
 * and pawn control. Most tests build FLoadedGame, which loads the template map through a full game
 * instance; tests that need only an empty world use FTestWorld. The startup game mode, pawn and
 * probe append event names to the shared GOrder list, so a position in the list stands for a
 * moment in the call sequence. GOrder outlives a single test, so a test that reads it must reset
 * it before loading a map.
 */
#include "AIController.h"
#include "Components/CapsuleComponent.h"
#include "Components/InputComponent.h"
#include "Engine/LevelActors.h"
#include "Engine/MapLoader.h"
#include "Engine/Player.h"
#include "EngineTestHelpers.h"
#include "EngineUtils.h"
#include "GameFramework/Character.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/GameStateBase.h"
#include "GameFramework/HUD.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/PlayerState.h"
#include "Kismet/GameplayStatics.h"
#include "NetTestHelpers.h"

namespace
{
TArray<FString> GOrder;

class AStartupPawn : public APawn
{
	GENERATED_BODY(AStartupPawn, APawn)

public:
	AStartupPawn()
	{
		UCapsuleComponent* Capsule = CreateDefaultSubobject<UCapsuleComponent>(FName("Capsule"));
		Capsule->InitCapsuleSize(42.0f, 96.0f);
		RootComponent = Capsule;
	}
	void PossessedBy(AController* NewController) override
	{
		// Recorded before the base call, so anything the base class triggers lands later in the
		// list. The other overrides here keep the same order.
		GOrder.Add("Pawn.PossessedBy");
		Super::PossessedBy(NewController);
	}
	void BeginPlay() override
	{
		GOrder.Add("Pawn.BeginPlay");
		Super::BeginPlay();
	}
};

class AStartupGameMode : public AGameModeBase
{
	GENERATED_BODY(AStartupGameMode, AGameModeBase)

public:
	// Set in the constructor so the class is already known when login restarts the player and a
	// default pawn is spawned.
	AStartupGameMode() { DefaultPawnClass = AStartupPawn::StaticClass(); }
	void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage) override
	{
		GOrder.Add("InitGame");
		Super::InitGame(MapName, Options, ErrorMessage);
	}
	void PostLogin(APlayerController* NewPlayer) override
	{
		GOrder.Add("PostLogin");
		Super::PostLogin(NewPlayer);
	}
	void RestartPlayer(AController* NewPlayer) override
	{
		GOrder.Add("RestartPlayer");
		Super::RestartPlayer(NewPlayer);
		// Set while the map loads, as the saved-place placement does: it must run once play has begun.
		GetWorldTimerManager().SetTimerForNextTick([] { GOrder.Add("NextTick"); });
	}
	void StartPlay() override
	{
		GOrder.Add("StartPlay");
		Super::StartPlay();
	}
};

class AOrderProbe : public AActor
{
	GENERATED_BODY(AOrderProbe, AActor)

public:
	void BeginPlay() override
	{
		GOrder.Add("Probe.BeginPlay");
		Super::BeginPlay();
	}
};

int32 IndexOf(const FString& Event)
{
	// Gives the first match, or the negative INDEX_NONE when the event was never recorded. That is
	// why the load test asserts that StartPlay is present before it compares positions.
	return GOrder.Find(Event);
}

struct FLoadedGame
{
	std::unique_ptr<UGameInstance> GameInstance;
	bool bLoaded = false;

	// The game option names the mode class without its A prefix. The travel test passes its own
	// options and so does not ask for AStartupGameMode.
	explicit FLoadedGame(const FString& Options = "?game=StartupGameMode")
	{
		GameInstance.reset(NewObject<UGameInstance>());
		FProjectSettings Settings;
		Settings.GameDefaultMap = "/Game/Maps/Template";
		Settings.ServerDefaultMap = Settings.GameDefaultMap;
		GameInstance->SetProjectSettings(Settings);
		GameInstance->Init();
		FString Error;
		bLoaded = GameInstance->LoadMap("/Game/Maps/Template", Options, Error);
		// Fatal assertions can't be used in a constructor, so a failed load is only recorded here.
		// Tests assert bLoaded themselves before touching the world.
		EXPECT_TRUE(bLoaded) << *Error;
	}
	~FLoadedGame() { GameInstance->Shutdown(); }
	UWorld* World() const { return GameInstance->GetWorld(); }
};
} // namespace

TEST(FrameworkTest, MapLoadRunsInitGameThenLoginThenStartPlay)
{
	GOrder.Reset();
	FLoadedGame Game;
	ASSERT_TRUE(Game.bLoaded);
	ASSERT_GE(IndexOf("StartPlay"), 0);
	EXPECT_LT(IndexOf("InitGame"), IndexOf("PostLogin"));
	EXPECT_LT(IndexOf("PostLogin"), IndexOf("RestartPlayer"));
	// RestartPlayer records itself before its base call spawns and possesses the pawn, so
	// possession must come after it.
	EXPECT_LT(IndexOf("RestartPlayer"), IndexOf("Pawn.PossessedBy"));
	EXPECT_LT(IndexOf("Pawn.PossessedBy"), IndexOf("StartPlay")) << "the local hero is possessed before play begins";
	// The hero is spawned during login, before the world has begun play, so its BeginPlay is held
	// back until StartPlay.
	EXPECT_LT(IndexOf("StartPlay"), IndexOf("Pawn.BeginPlay"));
	EXPECT_EQ(IndexOf("NextTick"), INDEX_NONE) << "a next-tick timer waits for the first frame";
	Game.GameInstance->Tick(1.0f / 60.0f);
	EXPECT_GT(IndexOf("NextTick"), IndexOf("Pawn.BeginPlay"));

	// A pawn spawned once play runs begins at once, before any possession.
	GOrder.Reset();
	Game.World()->SpawnActor<AOrderProbe>();
	// Comparing the whole list, not just one position, also shows that the spawn set off no other
	// recorded event.
	EXPECT_EQ(GOrder, (TArray<FString>{"Probe.BeginPlay"}));
}

TEST(FrameworkTest, TemplateLevelHoldsFloorLandscapeStartAndLights)
{
	FLoadedGame Game;
	ASSERT_TRUE(Game.bLoaded);
	UWorld* World = Game.World();
	bool bFloor = false;
	bool bLandscape = false;
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		// The flags gather over all actors with an or, so the order in which the iterator visits
		// them does not matter.
		bFloor |= It->IsA<AStaticMeshActor>() && It->GetName().Contains("Floor");
		bLandscape |= It->GetClass()->GetName().Contains("Landscape");
	}
	EXPECT_TRUE(bFloor);
	EXPECT_TRUE(bLandscape);
	// A fresh iterator converts to true only if it already stands on an actor, so this asks
	// whether at least one exists.
	EXPECT_TRUE(TActorIterator<APlayerStart>(World));
	EXPECT_TRUE(TActorIterator<ADirectionalLight>(World));
	EXPECT_TRUE(TActorIterator<ASkyLight>(World));

	// The floor blocks a downward trace on the world-static channel at height 0.
	FHitResult Hit;
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, FVector(100, 100, 1000), FVector(100, 100, -1000), ECC_WorldStatic));
	EXPECT_NEAR(Hit.ImpactPoint.Z, 0.0, 0.01);
	EXPECT_TRUE(Hit.GetActor() && Hit.GetActor()->GetName().Contains("Floor"));

	// With the floor's collision off, the landscape underneath answers.
	AActor* Floor = Hit.GetActor();
	Floor->SetActorEnableCollision(false);
	// Hiding is separate from collision: the second trace depends on the collision switch, and the
	// hidden flag is read back at the end.
	Floor->SetActorHiddenInGame(true);
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, FVector(100, 100, 1000), FVector(100, 100, -1000), ECC_WorldStatic));
	EXPECT_TRUE(Hit.GetActor()->GetClass()->GetName().Contains("Landscape"));
	EXPECT_TRUE(Floor->IsHidden());
}

TEST(FrameworkTest, LocalPlayerIsLoggedInWithControllerStateHudAndPawn)
{
	FLoadedGame Game;
	ASSERT_TRUE(Game.bLoaded);
	UWorld* World = Game.World();
	APlayerController* PC = Game.GameInstance->GetFirstLocalPlayerController();
	ASSERT_NE(PC, nullptr);
	EXPECT_TRUE(PC->IsLocalController());
	EXPECT_EQ(UGameplayStatics::GetPlayerController(World, 0), PC);
	ASSERT_NE(PC->PlayerState, nullptr);
	EXPECT_NE(PC->GetHUD(), nullptr);
	EXPECT_NE(PC->InputComponent, nullptr);
	EXPECT_NE(UGameplayStatics::GetPlayerCameraManager(World, 0), nullptr);
	APawn* Pawn = PC->GetPawn();
	ASSERT_NE(Pawn, nullptr);
	EXPECT_TRUE(Pawn->IsA<AStartupPawn>());
	EXPECT_TRUE(Pawn->IsLocallyControlled());
	EXPECT_EQ(Pawn->GetController(), PC);
	EXPECT_EQ(Pawn->GetPlayerState(), PC->PlayerState);
	EXPECT_TRUE(Pawn->GetActorLocation().Equals(FVector(0, 0, 200), 0.01)) << *Pawn->GetActorLocation().ToString();
	EXPECT_EQ(PC->GetViewTarget(), Pawn);

	AGameModeBase* GameMode = World->GetAuthGameMode();
	ASSERT_NE(GameMode, nullptr);
	EXPECT_EQ(GameMode->GetNumPlayers(), 1);
	ASSERT_NE(World->GetGameState(), nullptr);
	EXPECT_EQ(World->GetGameState()->PlayerArray.Num(), 1);
	// Time moves on by half a second first, so the comparison below is not between two zeros.
	Game.GameInstance->Tick(0.5f);
	EXPECT_DOUBLE_EQ(World->GetGameState()->GetServerWorldTimeSeconds(), World->GetTimeSeconds());

	GameMode->ChangeName(PC, "Player 1", false);
	EXPECT_EQ(PC->PlayerState->GetPlayerName(), "Player 1");
	// The player stays logged in with its state intact; these flags alone take the count from 1 to
	// 0.
	PC->PlayerState->SetIsSpectator(true);
	PC->PlayerState->SetIsOnlyASpectator(true);
	EXPECT_EQ(GameMode->GetNumPlayers(), 0) << "only-spectators are not counted as playing";
}

TEST(FrameworkTest, SecondPlayerLogsInAndOutAndRestartsAtATransform)
{
	FLoadedGame Game;
	ASSERT_TRUE(Game.bLoaded);
	AGameModeBase* GameMode = Game.World()->GetAuthGameMode();
	FString Error;
	// A join goes through three steps: PreLogin can refuse by filling Error, Login creates the
	// controller, and PostLogin restarts the player, which gives it a pawn.
	GameMode->PreLogin("?Name=B", "127.0.0.1", FUniqueNetIdRepl(), Error);
	EXPECT_TRUE(Error.IsEmpty());
	// No local player is passed and the remote role is autonomous proxy, so the controller stands
	// for a client elsewhere and must not report itself as local.
	APlayerController* Remote = GameMode->Login(nullptr, ROLE_AutonomousProxy, FString(), "?Name=B", FUniqueNetIdRepl(), Error);
	ASSERT_NE(Remote, nullptr);
	GameMode->PostLogin(Remote);
	EXPECT_FALSE(Remote->IsLocalController());
	EXPECT_EQ(GameMode->GetNumPlayers(), 2);
	ASSERT_NE(Remote->GetPawn(), nullptr);

	// Destroying the pawn clears the controller's pointer at once. With no pawn left to reuse, the
	// restart below has to spawn a new one at the given transform.
	Remote->GetPawn()->Destroy();
	EXPECT_EQ(Remote->GetPawn(), nullptr);
	GameMode->RestartPlayerAtTransform(Remote, FTransform(FVector(500, 0, 300)));
	ASSERT_NE(Remote->GetPawn(), nullptr);
	EXPECT_TRUE(Remote->GetPawn()->GetActorLocation().Equals(FVector(500, 0, 300), 0.01));

	// After the logout and the destroy, both the player count and the game state's PlayerArray
	// must be back to the local player alone.
	GameMode->Logout(Remote);
	Remote->Destroy();
	EXPECT_EQ(GameMode->GetNumPlayers(), 1);
	EXPECT_EQ(Game.World()->GetGameState()->PlayerArray.Num(), 1);
}

TEST(FrameworkTest, PlayerStateDestroyedOnItsOwnLeavesNoDanglingState)
{
	FLoadedGame Game;
	ASSERT_TRUE(Game.bLoaded);
	AGameModeBase* GameMode = Game.World()->GetAuthGameMode();
	FString Error;
	APlayerController* Remote = GameMode->Login(nullptr, ROLE_AutonomousProxy, FString(), "?Name=B", FUniqueNetIdRepl(), Error);
	ASSERT_NE(Remote, nullptr);
	GameMode->PostLogin(Remote);
	ASSERT_NE(Remote->PlayerState, nullptr);
	EXPECT_EQ(GameMode->GetNumPlayers(), 2);

	Remote->PlayerState->Destroy();
	// The state's memory goes at the end of this frame; the controller must not keep pointing at it.
	Game.World()->Tick(LEVELTICK_All, 1.0f / 30.0f);
	EXPECT_EQ(Remote->PlayerState, nullptr);
	// The count falls from 2 to 1 although Logout was never called and the controller still
	// exists, so a controller without a player state is not counted.
	EXPECT_EQ(GameMode->GetNumPlayers(), 1);
	EXPECT_EQ(Game.World()->GetGameState()->PlayerArray.Num(), 1);
}

TEST(FrameworkTest, AIControllersPossessSpawnedPawnsThatAskForThem)
{
	FTestWorld World;
	// FTestWorld does not begin play by itself. Doing it first makes the pawns below count as
	// spawned during play, not as placed in the world.
	World->BeginPlay();
	FActorSpawnParameters Params;
	AStartupPawn* Manual = World->SpawnActor<AStartupPawn>(Params);
	EXPECT_EQ(Manual->GetController(), nullptr) << "placed-in-world pawns only, by default";

	struct FDeferred
	{
		// The possession mode must be set between the deferred spawn and the finish, because
		// finishing the spawn is when the pawn acts on it. A plain SpawnActor would leave no gap
		// in which to change it.
		static AStartupPawn* Spawn(UWorld& W, EAutoPossessAI::Type Mode)
		{
			AStartupPawn* Pawn = W.SpawnActorDeferred<AStartupPawn>(AStartupPawn::StaticClass(), FTransform());
			Pawn->AutoPossessAI = Mode;
			W.FinishSpawningActor(Pawn, FTransform());
			return Pawn;
		}
	};
	AStartupPawn* Enemy = FDeferred::Spawn(*World, EAutoPossessAI::PlacedInWorldOrSpawned);
	ASSERT_NE(Enemy->GetController(), nullptr);
	EXPECT_TRUE(Enemy->GetController()->IsA<AAIController>());
	EXPECT_FALSE(Enemy->IsPlayerControlled());
	AStartupPawn* Townsperson = FDeferred::Spawn(*World, EAutoPossessAI::Disabled);
	EXPECT_EQ(Townsperson->GetController(), nullptr);

	// Fetched while the pawn still links to it. The controller outlives its pawn and must then
	// hold no pointer to it.
	AController* AI = Enemy->GetController();
	Enemy->Destroy();
	EXPECT_EQ(AI->GetPawn(), nullptr);
}

TEST(FrameworkTest, MovementInputGathersUntilConsumed)
{
	FTestWorld World;
	AStartupPawn* Pawn = World->SpawnActor<AStartupPawn>();
	// Each call adds direction times scale: (1, 0, 0) times 1 plus (0, 1, 0) times 0.5 gives (1,
	// 0.5, 0).
	Pawn->AddMovementInput(FVector(1, 0, 0), 1.0f);
	Pawn->AddMovementInput(FVector(0, 1, 0), 0.5f);
	// A direction with a NaN in it must be dropped whole, since adding it would turn the gathered
	// sum into NaN as well.
	Pawn->AddMovementInput(FVector(std::nan(""), 0, 0), 1.0f);
	EXPECT_TRUE(Pawn->GetPendingMovementInputVector().Equals(FVector(1, 0.5, 0)));
	// Consuming returns the sum and clears it, so the same input can't move the pawn twice.
	EXPECT_TRUE(Pawn->ConsumeMovementInputVector().Equals(FVector(1, 0.5, 0)));
	EXPECT_TRUE(Pawn->GetPendingMovementInputVector().IsZero());
}

TEST(FrameworkTest, TravelHappensAfterTheFrame)
{
	FLoadedGame Game("");
	ASSERT_TRUE(Game.bLoaded);
	UWorld* First = Game.World();
	EXPECT_EQ(First->GetNetMode(), NM_Standalone);
	EXPECT_EQ(First->URL.Port, 8008) << "a URL without a port takes the game's";
	const int32 Port = FreePort();
	// This only files a request. The current world stays until the next game instance tick, so
	// code still running in this frame keeps a valid world. First is not used after that tick, as
	// travel replaces it.
	UGameplayStatics::OpenLevel(First, FName("Template"), true, FString::Printf("listen?port=%d", Port));
	EXPECT_EQ(Game.World(), First);
	Game.GameInstance->Tick(0.1f);
	ASSERT_NE(Game.World(), nullptr);
	EXPECT_EQ(Game.World()->GetNetMode(), NM_ListenServer);
	// The port passed as a travel option must come back in the new world's URL in place of the
	// default 8008.
	EXPECT_EQ(Game.World()->URL.Port, Port);
	EXPECT_EQ(UGameplayStatics::GetCurrentLevelName(Game.World()), "Template");
}

TEST(FrameworkTest, OptionsAreReadIgnoringCase)
{
	// Options are split by question marks and are either bare flags or key=value pairs. Rpg begins
	// two of the keys but equals neither, so a lookup must match the whole key.
	const FString Options = "?listen?RpgVersion=alpha1?RpgDungeonTest";
	EXPECT_TRUE(UGameplayStatics::HasOption(Options, "rpgdungeontest"));
	EXPECT_TRUE(UGameplayStatics::HasOption(Options, "Listen"));
	EXPECT_FALSE(UGameplayStatics::HasOption(Options, "Rpg"));
	EXPECT_EQ(UGameplayStatics::ParseOption(Options, "rpgversion"), "alpha1");
	EXPECT_EQ(UGameplayStatics::ParseOption(Options, "Missing"), "");
}

TEST(FrameworkTest, SeveralCopiesInOneProcessKeepTheirOwnState)
{
	FLoadedGame Host;
	FLoadedGame Other;
	ASSERT_TRUE(Host.bLoaded && Other.bLoaded);
	EXPECT_NE(Host.World(), Other.World());
	APlayerController* HostPC = Host.GameInstance->GetFirstLocalPlayerController();
	APlayerController* OtherPC = Other.GameInstance->GetFirstLocalPlayerController();
	ASSERT_TRUE(HostPC && OtherPC);
	EXPECT_NE(HostPC, OtherPC);
	EXPECT_EQ(HostPC->GetWorld(), Host.World());
	EXPECT_EQ(HostPC->GetGameInstance(), Host.GameInstance.get());

	int32 HostCalls = 0;
	FTimerHandle Handle;
	Host.World()->GetTimerManager().SetTimer(Handle, [&HostCalls] { ++HostCalls; }, 0.1f, true);
	// A full second would fire a shared 0.1 second timer many times, so zero calls shows that each
	// copy runs its own timers and clock.
	Other.GameInstance->Tick(1.0f);
	EXPECT_EQ(HostCalls, 0);
	EXPECT_DOUBLE_EQ(Host.World()->GetTimeSeconds(), 0.0);
	Host.GameInstance->Tick(0.25f);
	// The looping timer is due at 0.1 and 0.2 seconds, and 0.25 seconds have passed, so one long
	// frame makes both calls.
	EXPECT_EQ(HostCalls, 2);
	HostPC->GetPawn()->Destroy();
	Host.GameInstance->Tick(0.1f);
	EXPECT_NE(OtherPC->GetPawn(), nullptr);
}

TEST(FrameworkTest, ControlRotationTurnsThePawnOnTheAxesItAsksFor)
{
	FLoadedGame Game;
	ASSERT_TRUE(Game.bLoaded);
	APlayerController* PC = Game.GameInstance->GetFirstLocalPlayerController();
	ASSERT_TRUE(PC && PC->GetPawn());
	APawn* Pawn = PC->GetPawn();
	Pawn->bUseControllerRotationYaw = true;
	// Input is multiplied by these scales, so setting them to 1 makes 30 units of yaw input come
	// out as 30 degrees.
	PC->InputYawScale = 1.0f;
	PC->InputPitchScale = 1.0f;
	PC->AddYawInput(30.0f);
	PC->AddPitchInput(-10.0f);
	// Added input only gathers until the controller ticks, which turns the control rotation and
	// then the pawn.
	Game.GameInstance->Tick(0.1f);
	EXPECT_NEAR(PC->GetControlRotation().Yaw, 30.0, 1e-6);
	EXPECT_NEAR(Pawn->GetActorRotation().Yaw, 30.0, 1e-6);
	EXPECT_NEAR(Pawn->GetActorRotation().Pitch, 0.0, 1e-6) << "pitch is not taken";
	Pawn->bUseControllerRotationYaw = false;
	// The rotator takes pitch, yaw and roll in that order, so this sets yaw to 90. With the yaw
	// flag off the pawn keeps its earlier 30.
	PC->ClientSetRotation(FRotator(0, 90, 0));
	Game.GameInstance->Tick(0.1f);
	EXPECT_NEAR(PC->GetControlRotation().Yaw, 90.0, 1e-6);
	EXPECT_NEAR(Pawn->GetActorRotation().Yaw, 30.0, 1e-6);
}

TEST(FrameworkTest, EveryObjectOfACopyFindsItsGameInstance)
{
	std::unique_ptr<UGameInstance> Lone(NewObject<UGameInstance>());
	Lone->Init();
	EXPECT_EQ(UGameplayStatics::GetGameInstance(Lone.get()), Lone.get()) << "before it has a world";
	Lone->Shutdown();

	FTestWorld World;
	AActor* Actor = World->SpawnActor<AActor>();
	// The lookup accepts an actor, a world or the game instance itself as context, and a null
	// context gives null.
	EXPECT_EQ(UGameplayStatics::GetGameInstance(Actor), World.GameInstance.get());
	EXPECT_EQ(UGameplayStatics::GetGameInstance(World.World.get()), World.GameInstance.get());
	EXPECT_EQ(UGameplayStatics::GetGameInstance(nullptr), nullptr);
}
