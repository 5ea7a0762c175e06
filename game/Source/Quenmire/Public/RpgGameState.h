#pragma once

#include "CoreMinimal.h"
#include "GameFramework/GameStateBase.h"
#include "RpgTypes.h"
#include "RpgWorldLayout.h"
#include "Subsystems/WorldSubsystem.h"
#include "Templates/SharedPointer.h"
#include "UObject/WeakObjectPtr.h"

class ARpgWorldBuilder;
class FRpgPackDownload;

// The match as every copy knows it: which world the host plays (so a client can build the same one or
// fetch the host's pack), the arena's waves and the victory. Effects, sounds, debug drawings and
// broadcast messages reach every copy through its multicasts.
UCLASS(Config = Game)
class ARpgGameState : public AGameStateBase
{
	GENERATED_BODY(ARpgGameState, AGameStateBase)

public:
	ARpgGameState();

	bool bServerReady = false;
	FName PackId;
	int32 WorldSeed = 0;
	bool bArena = false;
	bool bServesPack = false;
	bool bDungeonTest = false;
	FString PackTitle;
	FString ServerPackError;
	int32 Wave = 0;
	double NextWaveTime = 0.0;
	bool bVictory = false;

	FRpgWorldLayout Layout;
	bool bWorldBuilt = false;
	FString PackStatusText;
	TSharedPtr<FRpgPackDownload> Download;
	bool bDownloadStarted = false;
	double NextGroundHideTime = 0.0;
	ARpgWorldBuilder* WorldBuilder = nullptr;

	// The host publishes its world (from the game mode's StartPlay) and builds it.
	void SetWorldLayout(const FRpgWorldLayout& InLayout, bool bInArena, const FString& PackError);
	void BuildWorld();
	// A client builds the host's world from its own pack when it can, else says why or fetches the pack.
	void TryBuildWorld();
	void StartPackDownload();
	void OnPackDownloaded(bool bSuccess, const FString& Text);

	// What the HUD shows alone when it is not empty.
	FString GetPackStatusText() const;
	// "Place, Region (levels a-b)"; empty before the world is built and in the arena.
	FString GetPlaceText(const FVector& Location) const;
	FString GetNpcTownName(FName NpcId) const;
	int32 CountPlayers() const;
	// The music of a place: "<region id>_town" in a town, else the region's id; none before the world is
	// built and in the arena.
	FName MusicIdAt(const FVector& Location) const;
	float SecondsToNextWave() const;
	// The template level's floor and landscape go away under the built world.
	void HideTemplateGround();

	void MulticastDebug(const FRpgDebugShape& Shape);
	void MulticastFx(const FRpgFx& Fx);
	void MulticastMessage(const FString& Text);
	void MulticastSound(FName Id, FVector Location, FName Folder);
	virtual void MulticastDebug_Implementation(const FRpgDebugShape& Shape);
	virtual void MulticastFx_Implementation(const FRpgFx& Fx);
	virtual void MulticastSound_Implementation(FName Id, FVector Location, FName Folder);
	virtual void MulticastMessage_Implementation(const FString& Text);

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

private:
	void OnRep_World();
};

// Effects and debug drawings reach every copy through the game state's multicasts when the copy that
// raises them is a server with the game's own game state; otherwise they show only on that copy.
// True when the effect went out to every copy (which then plays it); false when the caller plays it
// locally.
bool SendFx(const UObject* Context, const FRpgFx& Fx);
// Sends the drawing to every copy, or draws it in the context's world. Nothing without a context.
void SendDebugShape(const UObject* Context, const FRpgDebugShape& Shape);
// The rule both senders follow (and the sound sender): no multicast body is running on this copy, the
// world is a dedicated or listen server, and its game state is an ARpgGameState.
bool CanSendMulticast(const UObject* Context);

// The replay depth belongs to one copy of the game, so a host and its clients in one process keep
// their own.
UCLASS()
class URpgReplayDepthSubsystem : public UWorldSubsystem
{
	GENERATED_BODY(URpgReplayDepthSubsystem, UWorldSubsystem)

public:
	int32 Depth = 0;
};

// How many multicast bodies are running on the copy that Context belongs to. Code inside one plays
// locally rather than sending again.
int32 GetMulticastReplayDepth(const UObject* Context);

// Raises the replay depth of Context's copy while it lives.
class FRpgMulticastReplayScope
{
public:
	explicit FRpgMulticastReplayScope(const UObject* Context);
	~FRpgMulticastReplayScope();
	FRpgMulticastReplayScope(const FRpgMulticastReplayScope&) = delete;
	FRpgMulticastReplayScope& operator=(const FRpgMulticastReplayScope&) = delete;

private:
	TWeakObjectPtr<URpgReplayDepthSubsystem> Counter;
};
