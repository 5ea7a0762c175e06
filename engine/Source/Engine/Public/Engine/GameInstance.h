#pragma once

#include "Engine/EngineTypes.h"
#include "Engine/ProjectSettings.h"
#include "Net/NetworkFailure.h"
#include "Subsystems/GameInstanceSubsystem.h"

class APlayerController;
class UCanvas;
class UGameViewportClient;
class ULocalPlayer;
class UNetDriver;
class UWorld;

// One running copy of the game. Several can live in one process (a host and its clients in tests);
// everything a copy owns hangs off its game instance: its subsystems, its world, its local player.
class UGameInstance : public UObject
{
	GENERATED_BODY(UGameInstance, UObject)

public:
	~UGameInstance() override;

	// Makes and initialises every game-instance subsystem the program knows, once.
	virtual void Init();
	virtual void Shutdown();
	bool IsInitialized() const { return bInitialized; }

	template <typename T>
	T* GetSubsystem() const
	{
		for (UGameInstanceSubsystem* Subsystem : Subsystems)
		{
			if (T* Found = Cast<T>(Subsystem))
			{
				return Found;
			}
		}
		return nullptr;
	}
	const TArray<UGameInstanceSubsystem*>& GetSubsystems() const { return Subsystems; }

	// Settings and the kind of copy this is.
	void SetProjectSettings(const FProjectSettings& InSettings) { Settings = InSettings; }
	const FProjectSettings& GetProjectSettings() const { return Settings; }
	UClass* GetDefaultInputComponentClass() const;
	// The project's DefaultPlayerInputClass, else the engine's plain player input.
	UClass* GetDefaultPlayerInputClass() const;
	// A dedicated server has no local player and loads the server's default map.
	void SetDedicatedServer(bool bInDedicated) { bDedicatedServer = bInDedicated; }
	bool IsDedicatedServerInstance() const { return bDedicatedServer; }

	// Loads a map: the map's actors, then the game mode's InitGame, the local player's login (PostLogin
	// restarts the player), then play begins. On failure the current world stays and OutError says why.
	virtual bool LoadMap(const FString& MapName, const FString& Options, FString& OutError);
	// The default map of this kind of copy.
	bool LoadDefaultMap(FString& OutError);
	// Ends play in the current world and frees it.
	void UnloadWorld(EEndPlayReason::Type Reason);
	UWorld* GetWorld() const override { return World; }

	// One frame: the local controllers' PlayerTick, then the world, then any travel asked for.
	virtual void Tick(float DeltaSeconds);
	// The local player's HUD draws on the canvas (the renderer hands one per frame).
	void DrawHUD(UCanvas& Canvas);

	// Travel asked for during a frame happens after it. A server address ("host", "host:port", see
	// IsServerAddress) joins that host with the options as the join URL's; a map name loads the map.
	void RequestTravel(const FString& MapName, const FString& Options);
	// An address has no '/' and has a ':' or a '.', or is "localhost"; anything else is a map name.
	static bool IsServerAddress(const FString& Target);
	bool HasPendingTravel() const { return bPendingTravel; }

	// The view that widgets over the game go to; none for a dedicated server or a copy run without one.
	// A viewport made with this game instance as its outer is freed with it.
	UGameViewportClient* GetGameViewportClient() const { return GameViewport; }
	void SetGameViewportClient(UGameViewportClient* InViewport) { GameViewport = InViewport; }

	ULocalPlayer* GetFirstGamePlayer() const { return LocalPlayer; }
	APlayerController* GetFirstLocalPlayerController() const;

	// The port every URL without one uses (the game's own port unless the game sets another).
	int32 GetDefaultURLPort() const { return DefaultURLPort; }
	void SetDefaultURLPort(int32 InPort) { DefaultURLPort = InPort > 0 && InPort <= 65535 ? InPort : DefaultURLPort; }

	// Options every join of this copy carries besides its own (the game's build id, say); an option the
	// join names itself wins.
	void SetDefaultJoinOptions(const FString& InOptions) { DefaultJoinOptions = InOptions; }
	const FString& GetDefaultJoinOptions() const { return DefaultJoinOptions; }

	// The network of the current world (null when standalone), and a join still waiting for its host.
	UNetDriver* GetNetDriver() const { return NetDriver; }
	UNetDriver* GetPendingNetDriver() const { return PendingNetDriver; }
	// How long a join waits for the host's answer before it fails.
	void SetNetConnectTimeout(double Seconds) { NetConnectTimeoutSeconds = Seconds > 0.0 ? Seconds : NetConnectTimeoutSeconds; }

	// Network and travel failures of this copy. A client whose join fails or whose host goes away
	// hears it here, then returns to its default map.
	FOnNetworkFailure& OnNetworkFailure() { return NetworkFailureEvent; }
	FOnTravelFailure& OnTravelFailure() { return TravelFailureEvent; }
	void HandleNetworkFailure(UWorld* InWorld, UNetDriver* Driver, ENetworkFailure::Type FailureType, const FString& ErrorString);
	void HandleTravelFailure(UWorld* InWorld, ETravelFailure::Type FailureType, const FString& ErrorString);

	void RequestExit() { bExitRequested = true; }
	bool IsExitRequested() const { return bExitRequested; }

private:
	void EnsureLocalPlayer();
	void StartJoin(const FString& Address, const FString& Options);
	void TickPendingJoin(float DeltaSeconds);
	bool LoadClientMap(const FString& MapName, UNetDriver* Driver, FString& OutError);
	void ReturnToDefaultMap();

	TArray<UGameInstanceSubsystem*> Subsystems;
	FProjectSettings Settings;
	UWorld* World = nullptr;
	ULocalPlayer* LocalPlayer = nullptr;
	UGameViewportClient* GameViewport = nullptr;
	FString PendingTravelMap;
	FString PendingTravelOptions;
	int32 DefaultURLPort = 8008;
	FString DefaultJoinOptions;
	UNetDriver* NetDriver = nullptr;
	UNetDriver* PendingNetDriver = nullptr;
	double NetConnectTimeoutSeconds = 10.0;
	FOnNetworkFailure NetworkFailureEvent;
	FOnTravelFailure TravelFailureEvent;
	bool bPendingTravel = false;
	bool bDedicatedServer = false;
	bool bExitRequested = false;
	bool bInitialized = false;
	bool bShutDown = false;
};
