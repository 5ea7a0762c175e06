/*
 * Runs one game session: it owns the current world, its net driver, the subsystems and the local
 * player. LoadMap builds a standalone or server world, while joining a host starts with StartJoin,
 * is polled by TickPendingJoin and ends in LoadClientMap. RequestTravel just records a target, and
 * Tick acts on it after the world has ticked. A driver sits in PendingNetDriver while connecting
 * and moves to NetDriver once its world exists, after which UnloadWorld deletes both. Failures are
 * broadcast first, and a failed client connection then leads back to the default map.
 */
#include "Engine/GameInstance.h"


#include "Camera/PlayerCameraManager.h"
#include "Components/InputComponent.h"
#include "Engine/Canvas.h"
#include "Engine/MapLoader.h"
#include "Engine/Player.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/HUD.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerInput.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/CommandLine.h"
#include "Net/NetDriver.h"

DEFINE_LOG_CATEGORY_STATIC(LogGameInstance, Log, All);

UGameInstance* UGameInstanceSubsystem::GetGameInstance() const
{
	// CreateSubsystems is given the game instance itself, and the subsystem finds it again as its
	// outer; any other kind of outer gives null.
	return Cast<UGameInstance>(GetOuter());
}

UGameInstance::~UGameInstance()
{
	Shutdown();
}

void UGameInstance::Init()
{
	// The flag isn't cleared by Shutdown, so an instance can't be started a second time.
	if (bInitialized)
	{
		return;
	}
	bInitialized = true;
	CreateSubsystems(this, Subsystems);
}

// Does its work once, and only after Init, so an explicit call followed by the destructor is fine.
// The world goes before the subsystems, so they are still there while its actors end play.
void UGameInstance::Shutdown()
{
	if (!bInitialized || bShutDown)
	{
		return;
	}
	bShutDown = true;
	if (PendingNetDriver)
	{
		PendingNetDriver->Shutdown();
		delete PendingNetDriver;
		PendingNetDriver = nullptr;
	}
	UnloadWorld(EEndPlayReason::Quit);
	// Last created is shut down first. Deleting waits for a second loop, so a subsystem can still
	// reach the others while it deinitializes.
	for (int32 i = Subsystems.Num() - 1; i >= 0; --i)
	{
		Subsystems[i]->Deinitialize();
	}
	for (UGameInstanceSubsystem* Subsystem : Subsystems)
	{
		delete Subsystem;
	}
	Subsystems.Empty();
	delete LocalPlayer;
	LocalPlayer = nullptr;
}

UClass* UGameInstance::GetDefaultInputComponentClass() const
{
	UClass* Class = UClass::FindClass(Settings.DefaultInputComponentClass);
	// A setting that names no class, or one of the wrong kind, falls back to the engine's own
	// class.
	return Class && Class->IsChildOf(UInputComponent::StaticClass()) ? Class : UInputComponent::StaticClass();
}

UClass* UGameInstance::GetDefaultPlayerInputClass() const
{
	UClass* Class = UClass::FindClass(Settings.DefaultPlayerInputClass);
	return Class && Class->IsChildOf(UPlayerInput::StaticClass()) && !Class->IsAbstract() ? Class : UPlayerInput::StaticClass();
}

void UGameInstance::UnloadWorld(EEndPlayReason::Type Reason)
{
	if (!World)
	{
		return;
	}
	UWorld* Old = World;
	// Both members are cleared before the teardown starts, so code that runs during it finds no
	// current world or driver, and a nested call returns at once.
	World = nullptr;
	// The connections go first, while the actors that play for them still exist.
	UNetDriver* OldDriver = NetDriver;
	NetDriver = nullptr;
	if (OldDriver)
	{
		OldDriver->Shutdown();
	}
	Old->CleanupWorld(Reason);
	delete Old;
	delete OldDriver;
	if (LocalPlayer)
	{
		// The local player outlives the world, but its controller belonged to it, and the pointer
		// would otherwise dangle.
		LocalPlayer->PlayerController = nullptr;
	}
}

bool UGameInstance::LoadDefaultMap(FString& OutError)
{
	return LoadMap(bDedicatedServer ? Settings.ServerDefaultMap : Settings.GameDefaultMap, FString(), OutError);
}

// Replaces the current world with the named map and returns false with OutError set on failure. An
// unreadable map leaves the old world running, because the file is read before anything is
// unloaded; a game mode that can't be spawned leaves no world at all.
bool UGameInstance::LoadMap(const FString& MapName, const FString& Options, FString& OutError)
{
	FMapData Map;
	if (!FMapLoader::LoadMapFile(MapName, Map, OutError))
	{
		UE_LOG(LogGameInstance, Error, "%s", *OutError);
		return false;
	}

	FURL URL;
	URL.Map = MapName;
	TArray<FString> OptionList;
	Options.ParseIntoArray(OptionList, "?", true);
	// Options are separated by question marks and empty pieces are dropped: "?listen?port=7000"
	// gives "listen" and "port=7000".
	for (const FString& Option : OptionList)
	{
		URL.AddOption(Option);
	}
	int32 PortOption = FCString::Atoi(*URL.GetOption("port", "0"));
	// A server started with -port=N listens there whatever port the game sets as its default.
	if (PortOption <= 0)
	{
		FParse::Value(FCommandLine::Get(), "port=", PortOption);
	}
	// The URL option wins over the command line, and the default port is used when the result is
	// out of range: port=70000 ends up as DefaultURLPort.
	URL.Port = PortOption > 0 && PortOption <= 65535 ? PortOption : DefaultURLPort;
	// A dedicated server stays one whatever the options say; otherwise "listen" decides between a
	// listen server and standalone.
	const ENetMode Mode = bDedicatedServer ? NM_DedicatedServer : (URL.HasOption("listen") ? NM_ListenServer : NM_Standalone);

	UnloadWorld(EEndPlayReason::LevelTransition);
	World = UWorld::CreateWorld(this, Mode, URL);
	if (Mode == NM_ListenServer || Mode == NM_DedicatedServer)
	{
		UNetDriver* Driver = NewObject<UNetDriver>();
		FString ListenError;
		if (Driver->InitListen(this, World, URL.Port, ListenError))
		{
			NetDriver = Driver;
		}
		else
		{
			UE_LOG(LogGameInstance, Error, "%s", *ListenError);
			// Failing to listen doesn't fail the load: the map goes on without a net driver.
			// NetDriver was never set, so this branch deletes the driver itself.
			HandleNetworkFailure(World, Driver, ENetworkFailure::NetDriverListenFailure, ListenError);
			Driver->Shutdown();
			delete Driver;
		}
	}
	FMapLoader::SpawnMapActors(*World, Map);

	// The "game" option overrides the configured mode for this load. A name that is unknown,
	// abstract or not a game mode is logged and replaced by the base class.
	const FString GameModeName = URL.GetOption("game", Settings.GlobalDefaultGameMode);
	UClass* GameModeClass = GameModeName.IsEmpty() ? nullptr : UClass::FindClass(GameModeName);
	if (!GameModeClass || !GameModeClass->IsChildOf(AGameModeBase::StaticClass()) || GameModeClass->IsAbstract())
	{
		if (!GameModeName.IsEmpty())
		{
			UE_LOG(LogGameInstance, Warning, "No game mode class '%s'; the map runs with the engine's base game mode", *GameModeName);
		}
		GameModeClass = AGameModeBase::StaticClass();
	}
	FActorSpawnParameters Params;
	Params.Name = FName("GameMode");
	AGameModeBase* GameMode = World->SpawnActor<AGameModeBase>(GameModeClass, Params);
	if (!GameMode)
	{
		OutError = FString::Printf("The game mode %s could not be made", *GameModeClass->GetName());
		UE_LOG(LogGameInstance, Error, "%s", *OutError);
		UnloadWorld(EEndPlayReason::LevelTransition);
		return false;
	}
	FString GameError;
	// The game mode gets its options before any login, and an error it reports here is logged
	// without stopping the load.
	GameMode->InitGame(MapName, URL.OptionsString(), GameError);
	if (!GameError.IsEmpty())
	{
		UE_LOG(LogGameInstance, Warning, "InitGame: %s", *GameError);
	}

	if (!bDedicatedServer)
	{
		EnsureLocalPlayer();
		FString LoginError;
		// The local player logs in before BeginPlay, so its controller already exists when play
		// starts. A refused login is logged, and the map still runs.
		APlayerController* PC = GameMode->Login(LocalPlayer, ROLE_SimulatedProxy, FString(), URL.OptionsString(), FUniqueNetIdRepl(), LoginError);
		if (PC)
		{
			GameMode->PostLogin(PC);
		}
		else
		{
			UE_LOG(LogGameInstance, Error, "The local player could not log in: %s", *LoginError);
		}
	}

	World->BeginPlay();
	World->FlushPendingDestroy();
	UE_LOG(LogGameInstance, Log, "Loaded map %s (%d actors)", *MapName, World->GetNumActors());
	return true;
}

APlayerController* UGameInstance::GetFirstLocalPlayerController() const
{
	if (LocalPlayer && IsValid(LocalPlayer->PlayerController))
	{
		return LocalPlayer->PlayerController;
	}
	return nullptr;
}

// Received network data is handled before the player and world tick, and outgoing data is flushed
// after them, so it can include this frame's changes. The members are tested again at each step
// because a join or a failure may have replaced the world or driver.
void UGameInstance::Tick(float DeltaSeconds)
{
	if (PendingNetDriver)
	{
		TickPendingJoin(DeltaSeconds);
	}
	if (NetDriver)
	{
		NetDriver->TickDispatch(DeltaSeconds);
		ENetworkFailure::Type FailureType;
		FString FailureText;
		if (NetDriver && NetDriver->TakeFailure(FailureType, FailureText))
		{
			HandleNetworkFailure(World, NetDriver, FailureType, FailureText);
		}
	}
	if (World)
	{
		if (APlayerController* PC = GetFirstLocalPlayerController())
		{
			PC->PlayerTick(DeltaSeconds);
		}
		World->Tick(LEVELTICK_All, DeltaSeconds);
	}
	if (NetDriver)
	{
		NetDriver->TickFlush(DeltaSeconds);
	}
	if (PendingNetDriver)
	{
		PendingNetDriver->TickFlush(DeltaSeconds);
	}
	if (bPendingTravel)
	{
		// Cleared before the travel starts, so a request made while the new map loads survives
		// until the next tick.
		bPendingTravel = false;
		if (IsServerAddress(PendingTravelMap))
		{
			StartJoin(PendingTravelMap, PendingTravelOptions);
		}
		else
		{
			FString Error;
			if (!LoadMap(PendingTravelMap, PendingTravelOptions, Error))
			{
				UE_LOG(LogGameInstance, Warning, "Travel to %s failed: %s", *PendingTravelMap, *Error);
				HandleTravelFailure(World, ETravelFailure::LoadMapFailure, Error);
			}
		}
	}
}

// Tells a host from a map name: "myhost:7000" and "localhost" are servers, while "Arena" and
// anything with a slash are maps. A dot also marks a server, so a map can't be given with a file
// extension here.
bool UGameInstance::IsServerAddress(const FString& Target)
{
	if (Target.IsEmpty() || Target.Contains("/"))
	{
		return false;
	}
	return Target.Contains(":") || Target.Contains(".") || Target.Equals("localhost", ESearchCase::IgnoreCase);
}

// One local player is made on first need and reused for later maps until Shutdown.
void UGameInstance::EnsureLocalPlayer()
{
	if (!LocalPlayer)
	{
		LocalPlayer = NewObject<ULocalPlayer>(this, ULocalPlayer::StaticClass(), FName("LocalPlayer_0"));
	}
}

void UGameInstance::StartJoin(const FString& Address, const FString& Options)
{
	FString Host = Address;
	int32 Port = DefaultURLPort;
	FString PortText;
	// Splits at the last colon; without one, the whole address is the host and the default port
	// applies.
	if (Address.Split(":", &Host, &PortText, ESearchCase::IgnoreCase, ESearchDir::FromEnd))
	{
		// Five digits are enough for any valid port and keep Atoi from overflowing. "host:" and
		// "host:70x" become port 0 and, like 99999, are refused below.
		bool bDigits = !PortText.IsEmpty() && PortText.Len() <= 5;
		for (int32 i = 0; i < PortText.Len() && bDigits; ++i)
		{
			bDigits = PortText[i] >= '0' && PortText[i] <= '9';
		}
		Port = bDigits ? FCString::Atoi(*PortText) : 0;
		if (Port <= 0 || Port > 65535 || Host.IsEmpty())
		{
			const FString Error = FString::Printf("'%s' is not a server address", *Address);
			UE_LOG(LogGameInstance, Warning, "%s", *Error);
			HandleTravelFailure(World, ETravelFailure::InvalidURL, Error);
			return;
		}
	}
	// A new attempt replaces one still in progress. This comes after the address check, so a
	// malformed address doesn't cancel the earlier attempt.
	if (PendingNetDriver)
	{
		PendingNetDriver->Shutdown();
		delete PendingNetDriver;
		PendingNetDriver = nullptr;
	}
	FString JoinOptions = Options;
	if (!JoinOptions.IsEmpty() && !JoinOptions.StartsWith("?"))
	{
		JoinOptions = "?" + JoinOptions;
	}
	TArray<FString> Defaults;
	DefaultJoinOptions.ParseIntoArray(Defaults, "?", true);
	for (const FString& Option : Defaults)
	{
		FString Key = Option;
		Option.Split("=", &Key, nullptr);
		// Defaults fill in only the keys the caller left out: "?Team=1" with defaults
		// "Team=3?Skin=2" becomes "?Team=1?Skin=2".
		if (!UGameplayStatics::HasOption(JoinOptions, Key))
		{
			JoinOptions += "?" + Option;
		}
	}
	UNetDriver* Driver = NewObject<UNetDriver>();
	Driver->ConnectTimeoutSeconds = NetConnectTimeoutSeconds;
	FString Error;
	if (!Driver->InitConnect(this, Host, Port, JoinOptions, Error))
	{
		UE_LOG(LogGameInstance, Warning, "Couldn't join %s: %s", *Address, *Error);
		HandleTravelFailure(World, ETravelFailure::PendingNetGameCreateFailure, Error);
		// The driver isn't stored in a member yet, so HandleNetworkFailure reports without
		// deleting it, and the cleanup has to happen here.
		HandleNetworkFailure(World, Driver, ENetworkFailure::PendingConnectionFailure, Error);
		Driver->Shutdown();
		delete Driver;
		ReturnToDefaultMap();
		return;
	}
	PendingNetDriver = Driver;
}

// Needs a pending driver. Until the host names its map, this just polls; after that it loads the
// map and hands the driver over.
void UGameInstance::TickPendingJoin(float DeltaSeconds)
{
	PendingNetDriver->TickDispatch(DeltaSeconds);
	ENetworkFailure::Type FailureType;
	FString FailureText;
	if (PendingNetDriver->TakeFailure(FailureType, FailureText))
	{
		HandleNetworkFailure(World, PendingNetDriver, FailureType, FailureText);
		// HandleNetworkFailure may have deleted the pending driver, so it must not be touched
		// after this call.
		return;
	}
	const FString Map = PendingNetDriver->GetWelcomeMap();
	if (Map.IsEmpty())
	{
		return;
	}
	UNetDriver* Driver = PendingNetDriver;
	// Cleared first so that the driver is never both pending and active. If the load fails,
	// LoadClientMap hasn't taken the driver, and it is deleted below.
	PendingNetDriver = nullptr;
	FString Error;
	if (!LoadClientMap(Map, Driver, Error))
	{
		UE_LOG(LogGameInstance, Warning, "Couldn't load the host's map %s: %s", *Map, *Error);
		HandleTravelFailure(World, ETravelFailure::LoadMapFailure, Error);
		HandleNetworkFailure(World, Driver, ENetworkFailure::PendingConnectionFailure, Error);
		Driver->Shutdown();
		delete Driver;
		ReturnToDefaultMap();
	}
}

// Builds the client's world for the host's map and takes over the driver on success. It creates no
// game mode and performs no login, unlike LoadMap. If the file can't be read, the old world and
// the driver are left untouched.
bool UGameInstance::LoadClientMap(const FString& MapName, UNetDriver* Driver, FString& OutError)
{
	FMapData Map;
	if (!FMapLoader::LoadMapFile(MapName, Map, OutError))
	{
		return false;
	}
	FURL URL;
	URL.Map = MapName;
	URL.Host = Driver->ServerConnection ? Driver->ServerConnection->URL.Host : FString();
	URL.Port = Driver->ServerConnection ? Driver->ServerConnection->URL.Port : DefaultURLPort;
	UnloadWorld(EEndPlayReason::LevelTransition);
	World = UWorld::CreateWorld(this, NM_Client, URL);
	// Set after UnloadWorld, which deletes whatever driver NetDriver holds at that moment.
	NetDriver = Driver;
	Driver->SetWorld(World);
	FMapLoader::SpawnMapActors(*World, Map);
	EnsureLocalPlayer();
	World->BeginPlay();
	World->FlushPendingDestroy();
	// Sent last, once the map's actors exist and play has begun.
	Driver->NotifyClientWorldReady(World);
	UE_LOG(LogGameInstance, Log, "Joined %s:%d on map %s", *URL.Host, URL.Port, *MapName);
	return true;
}

void UGameInstance::ReturnToDefaultMap()
{
	FString Error;
	if (!LoadDefaultMap(Error))
	{
		UE_LOG(LogGameInstance, Error, "Couldn't return to the default map: %s", *Error);
	}
}

void UGameInstance::HandleNetworkFailure(UWorld* InWorld, UNetDriver* Driver, ENetworkFailure::Type FailureType, const FString& ErrorString)
{
	UE_LOG(LogGameInstance, Warning, "Network failure (%s): %s", ENetworkFailure::ToString(FailureType), *ErrorString);
	// Listeners run before any cleanup, while the driver they receive still exists.
	NetworkFailureEvent.Broadcast(InWorld, Driver, FailureType, ErrorString);
	// A server keeps its world when a network failure is reported; just a client goes on to the
	// default map.
	if (!Driver || Driver->IsServer())
	{
		return;
	}
	if (Driver == PendingNetDriver)
	{
		PendingNetDriver = nullptr;
		Driver->Shutdown();
		delete Driver;
		ReturnToDefaultMap();
	}
	else if (Driver == NetDriver)
	{
		// Unloading the client's world takes its driver with it.
		ReturnToDefaultMap();
	}
}

void UGameInstance::HandleTravelFailure(UWorld* InWorld, ETravelFailure::Type FailureType, const FString& ErrorString)
{
	UE_LOG(LogGameInstance, Warning, "Travel failure (%s): %s", ETravelFailure::ToString(FailureType), *ErrorString);
	TravelFailureEvent.Broadcast(InWorld, FailureType, ErrorString);
}

void UGameInstance::DrawHUD(UCanvas& Canvas)
{
	APlayerController* PC = GetFirstLocalPlayerController();
	FMinimalViewInfo View;
	if (PC && PC->PlayerCameraManager)
	{
		View = PC->PlayerCameraManager->GetCameraCacheView();
	}
	// Done even without a controller or HUD, so the previous frame's items don't stay on the
	// canvas.
	Canvas.BeginFrame(View);
	if (PC && PC->GetHUD())
	{
		PC->GetHUD()->PostRender(&Canvas);
	}
}

// Loading a map deletes the current world, so the request waits for Tick, and code running inside
// that world can call this. A later request before then replaces the earlier one.
void UGameInstance::RequestTravel(const FString& MapName, const FString& Options)
{
	PendingTravelMap = MapName;
	PendingTravelOptions = Options;
	bPendingTravel = true;
}
