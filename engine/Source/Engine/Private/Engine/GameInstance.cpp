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

DEFINE_LOG_CATEGORY_STATIC(LogGameInstance, Log, All);

UGameInstance* UGameInstanceSubsystem::GetGameInstance() const
{
	return Cast<UGameInstance>(GetOuter());
}

UGameInstance::~UGameInstance()
{
	Shutdown();
}

void UGameInstance::Init()
{
	if (bInitialized)
	{
		return;
	}
	bInitialized = true;
	CreateSubsystems(this, Subsystems);
}

void UGameInstance::Shutdown()
{
	if (!bInitialized || bShutDown)
	{
		return;
	}
	bShutDown = true;
	UnloadWorld(EEndPlayReason::Quit);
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
	return Class && Class->IsChildOf(UInputComponent::StaticClass()) ? Class : UInputComponent::StaticClass();
}

void UGameInstance::UnloadWorld(EEndPlayReason::Type Reason)
{
	if (!World)
	{
		return;
	}
	UWorld* Old = World;
	World = nullptr;
	Old->CleanupWorld(Reason);
	delete Old;
	if (LocalPlayer)
	{
		LocalPlayer->PlayerController = nullptr;
	}
}

bool UGameInstance::LoadDefaultMap(FString& OutError)
{
	return LoadMap(bDedicatedServer ? Settings.ServerDefaultMap : Settings.GameDefaultMap, FString(), OutError);
}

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
	for (const FString& Option : OptionList)
	{
		URL.AddOption(Option);
	}
	const int32 PortOption = FCString::Atoi(*URL.GetOption("port", "0"));
	URL.Port = PortOption > 0 && PortOption <= 65535 ? PortOption : DefaultURLPort;
	const ENetMode Mode = bDedicatedServer ? NM_DedicatedServer : (URL.HasOption("listen") ? NM_ListenServer : NM_Standalone);

	UnloadWorld(EEndPlayReason::LevelTransition);
	World = UWorld::CreateWorld(this, Mode, URL);
	FMapLoader::SpawnMapActors(*World, Map);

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
	GameMode->InitGame(MapName, URL.OptionsString(), GameError);
	if (!GameError.IsEmpty())
	{
		UE_LOG(LogGameInstance, Warning, "InitGame: %s", *GameError);
	}

	if (!bDedicatedServer)
	{
		if (!LocalPlayer)
		{
			LocalPlayer = NewObject<ULocalPlayer>(this, ULocalPlayer::StaticClass(), FName("LocalPlayer_0"));
		}
		FString LoginError;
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

void UGameInstance::Tick(float DeltaSeconds)
{
	if (World)
	{
		if (APlayerController* PC = GetFirstLocalPlayerController())
		{
			PC->PlayerTick(DeltaSeconds);
		}
		World->Tick(LEVELTICK_All, DeltaSeconds);
	}
	if (bPendingTravel)
	{
		bPendingTravel = false;
		FString Error;
		if (!LoadMap(PendingTravelMap, PendingTravelOptions, Error))
		{
			UE_LOG(LogGameInstance, Warning, "Travel to %s failed: %s", *PendingTravelMap, *Error);
		}
	}
}

void UGameInstance::DrawHUD(UCanvas& Canvas)
{
	APlayerController* PC = GetFirstLocalPlayerController();
	FMinimalViewInfo View;
	if (PC && PC->PlayerCameraManager)
	{
		View = PC->PlayerCameraManager->GetCameraCacheView();
	}
	Canvas.BeginFrame(View);
	if (PC && PC->GetHUD())
	{
		PC->GetHUD()->PostRender(&Canvas);
	}
}

void UGameInstance::RequestTravel(const FString& MapName, const FString& Options)
{
	PendingTravelMap = MapName;
	PendingTravelOptions = Options;
	bPendingTravel = true;
}
