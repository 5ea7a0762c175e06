/*
 * Holds the shared state of a match and gets the same world standing on server and clients. The
 * server hands its layout to SetWorldLayout, which builds at once and replicates the pack id, seed
 * and flags instead of the layout. On a client, BeginPlay and the replication notifies lead to
 * TryBuildWorld, which builds from the local pack if id and seed match, and otherwise may download
 * the host's pack and join again. The remaining functions send effects, sounds, messages and debug
 * shapes to the players, and a per-world depth counter blocks new sends while a received sound is
 * being played.
 */
#include "RpgGameState.h"

#include "Components/CapsuleComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/LevelActors.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "EngineUtils.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "Net/NetDriver.h"
#include "Net/UnrealNetwork.h"
#include "Quenmire.h"
#include "RpgBuild.h"
#include "RpgCombatCharacter.h"
#include "RpgDebugShapes.h"
#include "RpgEffectBurst.h"
#include "RpgGameMode.h"
#include "RpgPackShare.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerController.h"
#include "RpgSound.h"
#include "RpgWorldBuilder.h"

namespace
{
// The counter belongs to the world, so a host and a client running in one process don't block each
// other's sends. Null without a context or a world.
URpgReplayDepthSubsystem* FindCounter(const UObject* Context)
{
	const UWorld* World = Context ? Context->GetWorld() : nullptr;
	return World ? World->GetSubsystem<URpgReplayDepthSubsystem>() : nullptr;
}

URpgPackSubsystem* FindPacks(const UObject* Context)
{
	UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(Context);
	return GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
}

// The host's address as the client reached it; false without a connection to a host.
bool GetServerAddress(const UWorld* World, FString& OutHost, int32& OutPort)
{
	const UNetDriver* Driver = World ? World->GetNetDriver() : nullptr;
	// Only a client's net driver has a ServerConnection, so on the host this comes out as false.
	const UNetConnection* Connection = Driver ? Driver->ServerConnection : nullptr;
	if (!Connection || Connection->URL.Host.IsEmpty())
	{
		return false;
	}
	OutHost = Connection->URL.Host;
	OutPort = Connection->URL.Port;
	return true;
}
} // namespace

ARpgGameState::ARpgGameState()
{
	PrimaryActorTick.bCanEverTick = true;
	// Half a second is enough because the only work in Tick is the ground check, which itself
	// waits three seconds between passes.
	PrimaryActorTick.TickInterval = 0.5f;
}

void ARpgGameState::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	// A change to any of these six values calls OnRep_World, which tries the build again. The
	// values may reach a client before or after BeginPlay, so neither moment alone can be relied
	// on.
	DOREPLIFETIME_WITH_NOTIFY(ARpgGameState, bServerReady, OnRep_World);
	DOREPLIFETIME_WITH_NOTIFY(ARpgGameState, PackId, OnRep_World);
	DOREPLIFETIME_WITH_NOTIFY(ARpgGameState, WorldSeed, OnRep_World);
	DOREPLIFETIME_WITH_NOTIFY(ARpgGameState, bArena, OnRep_World);
	DOREPLIFETIME_WITH_NOTIFY(ARpgGameState, bServesPack, OnRep_World);
	DOREPLIFETIME_WITH_NOTIFY(ARpgGameState, bDungeonTest, OnRep_World);
	DOREPLIFETIME(ARpgGameState, PackTitle);
	DOREPLIFETIME(ARpgGameState, ServerPackError);
	DOREPLIFETIME(ARpgGameState, Wave);
	DOREPLIFETIME(ARpgGameState, NextWaveTime);
	DOREPLIFETIME(ARpgGameState, bVictory);
}

// The server's way in. It calls BuildWorld directly because TryBuildWorld turns back anyone with
// authority.
void ARpgGameState::SetWorldLayout(const FRpgWorldLayout& InLayout, bool bInArena, const FString& PackError)
{
	Layout = InLayout;
	bArena = bInArena;
	ServerPackError = PackError;
	WorldSeed = Layout.Seed;
	bDungeonTest = Layout.bDungeonTest;
	if (const URpgPackSubsystem* Packs = FindPacks(this); Packs && Packs->bLoaded)
	{
		PackId = Packs->Pack.Manifest.PackId;
		PackTitle = Packs->Pack.World.Title;
	}
	// Clients don't attempt a build while this is false. By now the seed, pack id and flags they
	// compare against have been filled in.
	bServerReady = true;
	BuildWorld();
}

void ARpgGameState::BuildWorld()
{
	// Set before the early return, so an arena or an empty layout also counts as built and
	// TryBuildWorld won't start over.
	bWorldBuilt = true;
	if (bArena || Layout.Regions.IsEmpty())
	{
		return;
	}
	if (UWorld* World = GetWorld())
	{
		FActorSpawnParameters Params;
		// The builder goes to the world origin, where something may already stand; an overlap
		// there must not cancel the spawn.
		Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
		WorldBuilder = World->SpawnActor<ARpgWorldBuilder>(FVector::ZeroVector, FRotator::ZeroRotator, Params);
		if (WorldBuilder)
		{
			WorldBuilder->Build(Layout);
		}
	}
	HideTemplateGround();
}

void ARpgGameState::BeginPlay()
{
	Super::BeginPlay();
	TryBuildWorld();
}

void ARpgGameState::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	const UWorld* World = GetWorld();
	// The pass is repeated because ground actors and characters can appear after the world was
	// built.
	if (bWorldBuilt && !bArena && World && World->GetTimeSeconds() >= NextGroundHideTime)
	{
		NextGroundHideTime = World->GetTimeSeconds() + 3.0;
		HideTemplateGround();
	}
}

void ARpgGameState::HideTemplateGround()
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		AActor* Actor = *It;
		// The match is by name: a static mesh actor with "Floor" in its name loses both its looks
		// and its collision, so nothing that must stay solid may be called that. Actors whose
		// collision is already off are skipped, which keeps repeated passes cheap.
		const bool bFloor = Cast<AStaticMeshActor>(Actor) && Actor->GetName().Contains("Floor");
		const bool bLandscape = Actor->GetClass()->GetName().Contains("Landscape");
		if ((bFloor || bLandscape) && Actor->GetActorEnableCollision())
		{
			Actor->SetActorHiddenInGame(true);
			Actor->SetActorEnableCollision(false);
		}
	}
	for (TActorIterator<ARpgCombatCharacter> It(World); It; ++It)
	{
		if (UCapsuleComponent* Capsule = It->GetCapsuleComponent())
		{
			// Applied again on each pass, so characters that spawned since the last one get the
			// same response.
			Capsule->SetCollisionResponseToChannel(ECC_WorldStatic, ECR_Ignore);
		}
	}
}

void ARpgGameState::OnRep_World()
{
	TryBuildWorld();
}

void ARpgGameState::TryBuildWorld()
{
	// Each test covers a different wait: the server builds elsewhere, a finished world is not
	// built twice, the server's values must be in, BeginPlay must have run, and a running download
	// reports back by itself.
	if (HasAuthority() || bWorldBuilt || !bServerReady || !HasActorBegunPlay() || Download)
	{
		return;
	}
	const FString LocalText = PackLoadMessage(UGameplayStatics::GetGameInstance(this));
	URpgPackSubsystem* Packs = FindPacks(this);
	const bool bLocalPack = Packs && Packs->bLoaded;
	if (bLocalPack)
	{
		// The layout is never sent, so the client makes it again from its own pack. An equal id is
		// not enough: a pack with the same id but another seed would give a different world from
		// the server's.
		FRpgWorldLayout Local = FRpgWorldLayout::Make(Packs->Pack, bDungeonTest);
		if (PackId == Packs->Pack.Manifest.PackId && WorldSeed == Local.Seed)
		{
			Layout = std::move(Local);
			BuildWorld();
			return;
		}
	}
	// No download if the server reported a pack error, doesn't serve its pack, or one was already
	// started. The last test keeps later notifies from repeating a failed download.
	if (!ServerPackError.IsEmpty() || !bServesPack || bDownloadStarted)
	{
		if (bLocalPack)
		{
			// Text that is already there stays, so the reason a download failed isn't replaced by
			// this more general one.
			if (PackStatusText.IsEmpty())
			{
				const FName LocalId = Packs->Pack.Manifest.PackId;
				PackStatusText = FString::Printf(
					"This server plays \"%s\" (pack %s), but this PC has \"%s\" (pack %s)%s.\nCopy the host's pack folder to this PC, choose it with: quenmire play <pack folder>, then join again.",
					*PackTitle, *PackId.ToString(), *Packs->Pack.World.Title, *LocalId.ToString(), PackId == LocalId ? " made with a different seed" : "");
			}
			UE_LOG(LogQuenmire, Error, "%s", *PackStatusText);
		}
		else if (PackStatusText.IsEmpty())
		{
			PackStatusText = !LocalText.IsEmpty() ? LocalText : FString("No Game Pack loaded. Pick one with: quenmire play <pack folder>");
		}
		return;
	}
	StartPackDownload();
}

void ARpgGameState::StartPackDownload()
{
	FString Host;
	int32 Port = 0;
	// Returning before bDownloadStarted is set leaves a later notify free to try again once there
	// is an address.
	if (!GetServerAddress(GetWorld(), Host, Port))
	{
		return;
	}
	bDownloadStarted = true;
	PackStatusText.Empty();
	// The download can finish after this game state is gone, for example when the player leaves.
	// The weak pointer turns the callback into a no-op then.
	TWeakObjectPtr<ARpgGameState> WeakThis(this);
	Download = MakeShared<FRpgPackDownload>(Host, Port, PackId, PackTitle, [WeakThis](bool bSuccess, const FString& Text)
	{
		if (ARpgGameState* Self = WeakThis.Get())
		{
			Self->OnPackDownloaded(bSuccess, Text);
		}
	});
	Download->Start();
}

void ARpgGameState::OnPackDownloaded(bool bSuccess, const FString& Text)
{
	// Released when this step ends, not while the download is still unwinding its own call.
	const TSharedPtr<FRpgPackDownload> Finished = std::move(Download);
	// With Download empty, GetPackStatusText stops asking it for progress and shows the
	// PackStatusText set below.
	Download.Reset();
	URpgPackSubsystem* Packs = FindPacks(this);
	// Text has two meanings: the message to show after a failure, or the place the pack was saved
	// to after a success.
	if (!bSuccess || !Packs)
	{
		PackStatusText = Text;
		return;
	}
	TArray<FString> Errors;
	if (!Packs->LoadPack(Text, Errors))
	{
		PackStatusText = FString::Printf("The host's pack downloaded to %s but didn't load:", *Text);
		for (int32 i = 0; i < FMath::Min(Errors.Num(), 4); ++i)
		{
			PackStatusText += "\n" + Errors[i];
		}
		return;
	}
	// The same test as in TryBuildWorld, made before joining again. Without it a pack that doesn't
	// match could be downloaded, rejected and downloaded again with each new join.
	if (PackId != Packs->Pack.Manifest.PackId || WorldSeed != FRpgWorldLayout::Make(Packs->Pack, bDungeonTest).Seed)
	{
		PackStatusText = "The pack downloaded from the host doesn't match the world it plays. Ask the host to restart their game.";
		return;
	}
	FString Host;
	int32 Port = 0;
	if (!GetServerAddress(GetWorld(), Host, Port))
	{
		return;
	}
	const FString Address = FString::Printf("%s:%d", *Host, Port);
	UE_LOG(LogQuenmire, Log, "Got the host's pack \"%s\" in %s; joining %s again", *PackTitle, *Text, *Address);
	PackStatusText = FString::Printf("Got the host's pack \"%s\". Joining again...", *PackTitle);
	// Nothing is built here. The pack subsystem lives in the game instance, which outlasts the
	// change of level, so after the join TryBuildWorld finds a matching pack and builds from it.
	RpgBuild::JoinAddress(this, Address);
}

// The server's own error comes first, then the progress of a running download, then the last text
// stored.
FString ARpgGameState::GetPackStatusText() const
{
	if (!ServerPackError.IsEmpty())
	{
		return ServerPackError;
	}
	if (Download)
	{
		return Download->DescribeProgress();
	}
	return PackStatusText;
}

FString ARpgGameState::GetPlaceText(const FVector& Location) const
{
	if (!bWorldBuilt || bArena || Layout.Regions.IsEmpty())
	{
		return FString();
	}
	// Regions are strips 30000 units long along X, the first starting at -6000. X = 23999 gives 0
	// and X = 24000 gives 1. The clamp puts places beyond either end in the nearest region.
	const int32 RegionIndex = FMath::Clamp(FMath::FloorToInt((Location.X + 6000.0) / 30000.0), 0, Layout.Regions.Num() - 1);
	const FRpgLayoutRegion& Region = Layout.Regions[RegionIndex];
	FString Place = Region.Name;
	const int32 Town = Layout.TownAt(Location);
	// A town with the placeholder name "the town" adds nothing, so the region name stands alone.
	if (Layout.Towns.IsValidIndex(Town) && !Layout.Towns[Town].Name.Equals("the town", ESearchCase::IgnoreCase))
	{
		Place = FString::Printf("%s, %s", *Layout.Towns[Town].Name, *Region.Name);
	}
	const int32 Area = Layout.AreaIndexAt(Location);
	// Checked after the town, so a site replaces the town's name where both apply.
	if (Layout.Sites.IsValidIndex(Area))
	{
		FString SiteName = Layout.Sites[Area].Name;
		// Raises a plain a-z first letter, so "old mill" becomes "Old mill"; other characters stay
		// as they are.
		if (!SiteName.IsEmpty() && SiteName[0] >= 'a' && SiteName[0] <= 'z')
		{
			SiteName[0] = static_cast<char>(SiteName[0] - 'a' + 'A');
		}
		Place = FString::Printf("%s, %s", *SiteName, *Region.Name);
	}
	return FString::Printf("%s (levels %d-%d)", *Place, Region.MinLevel, Region.MaxLevel);
}

FString ARpgGameState::GetNpcTownName(FName NpcId) const
{
	const URpgPackSubsystem* Packs = FindPacks(this);
	const FRpgNpcDef* Npc = Packs ? Packs->FindNpc(NpcId) : nullptr;
	if (!bWorldBuilt || bArena || !Npc)
	{
		return FString();
	}
	for (const FRpgLayoutTown& Town : Layout.Towns)
	{
		// The first town in the NPC's region wins. If the region has no town, the result is empty.
		if (Layout.Regions.IsValidIndex(Town.RegionIndex) && Layout.Regions[Town.RegionIndex].Id == Npc->RegionId)
		{
			return Town.Name;
		}
	}
	return FString();
}

int32 ARpgGameState::CountPlayers() const
{
	int32 Count = 0;
	for (const APlayerState* Player : PlayerArray)
	{
		Count += Player && !Player->IsOnlyASpectator() ? 1 : 0;
	}
	return Count;
}

float ARpgGameState::SecondsToNextWave() const
{
	// NextWaveTime is on the server's clock, so it is compared with server time and not local
	// time. With 120 set and the clock at 112.5 this gives 7.5. Zero means either that the wave is
	// due or that none is set.
	return NextWaveTime > 0.0 ? static_cast<float>(FMath::Max(0.0, NextWaveTime - GetServerWorldTimeSeconds())) : 0.0f;
}

void ARpgGameState::MulticastDebug(const FRpgDebugShape& Shape)
{
	// Shapes, effects and sounds go out unreliably: a lost one costs little and must not hold up
	// other traffic.
	BM_REMOTE_CALL(NetMulticast, Unreliable, MulticastDebug, Shape);
}

void ARpgGameState::MulticastFx(const FRpgFx& Fx)
{
	BM_REMOTE_CALL(NetMulticast, Unreliable, MulticastFx, Fx);
}

void ARpgGameState::MulticastMessage(const FString& Text)
{
	// Reliable, unlike the other three, because a lost line of text would not be sent again.
	BM_REMOTE_CALL(NetMulticast, Reliable, MulticastMessage, Text);
}

void ARpgGameState::MulticastSound(FName Id, FVector Location, FName Folder)
{
	BM_REMOTE_CALL(NetMulticast, Unreliable, MulticastSound, Id, Location, Folder);
}

void ARpgGameState::MulticastDebug_Implementation(const FRpgDebugShape& Shape)
{
	DrawDebugShapeLocal(GetWorld(), Shape);
}

void ARpgGameState::MulticastFx_Implementation(const FRpgFx& Fx)
{
	RpgEffects::PlayFx(GetWorld(), Fx);
}

void ARpgGameState::MulticastSound_Implementation(FName Id, FVector Location, FName Folder)
{
	// While this scope lives CanSendMulticast answers false, so a send attempted inside
	// PlaySoundAt can't put the sound on the network a second time.
	FRpgMulticastReplayScope Replay(this);
	PlaySoundAt(this, Id, Location, Folder.ToString());
}

void ARpgGameState::MulticastMessage_Implementation(const FString& Text)
{
	bool bShown = false;
	if (UWorld* World = GetWorld())
	{
		for (APlayerController* Controller : World->GetPlayerControllers())
		{
			ARpgPlayerController* Player = Cast<ARpgPlayerController>(Controller);
			// On a listen server the list also holds the controllers of remote players, who get
			// the text through their own copy of this call.
			if (Player && Player->IsLocalController())
			{
				Player->AddMessage(Text);
				bShown = true;
			}
		}
	}
	// A dedicated server has no message log of its own; its log keeps the line.
	if (!bShown)
	{
		UE_LOG(LogQuenmire, Log, "%s", *Text);
	}
}

FName ARpgGameState::MusicIdAt(const FVector& Location) const
{
	if (!bWorldBuilt || bArena || Layout.Regions.IsEmpty())
	{
		return NAME_None;
	}
	// Inside a town the town's own region decides, not the position. A region with the id "forest"
	// gives "forest_town" there and "forest" outside it.
	const int32 Town = Layout.TownAt(Location);
	if (Layout.Towns.IsValidIndex(Town) && Layout.Regions.IsValidIndex(Layout.Towns[Town].RegionIndex))
	{
		return FName(Layout.Regions[Layout.Towns[Town].RegionIndex].Id.ToString() + "_town");
	}
	const int32 Region = FMath::Clamp(Layout.RegionIndexAt(static_cast<float>(Location.X)), 0, Layout.Regions.Num() - 1);
	return Layout.Regions[Region].Id;
}

int32 GetMulticastReplayDepth(const UObject* Context)
{
	const URpgReplayDepthSubsystem* Counter = FindCounter(Context);
	return Counter ? Counter->Depth : 0;
}

// Scopes may nest: two of them bring the depth to 2, and sending opens again when the outer one
// ends. The counter is looked up once, so the destructor lowers the same one that was raised here.
FRpgMulticastReplayScope::FRpgMulticastReplayScope(const UObject* Context) : Counter(FindCounter(Context))
{
	if (URpgReplayDepthSubsystem* Live = Counter.Get())
	{
		++Live->Depth;
	}
}

FRpgMulticastReplayScope::~FRpgMulticastReplayScope()
{
	if (URpgReplayDepthSubsystem* Live = Counter.Get())
	{
		--Live->Depth;
	}
}

// True only on a server, outside a replay scope, with a game state of this class. Callers use that
// game state without checking it again.
bool CanSendMulticast(const UObject* Context)
{
	const UWorld* World = Context ? Context->GetWorld() : nullptr;
	if (!World || GetMulticastReplayDepth(World) > 0)
	{
		return false;
	}
	if (!World->IsNetMode(NM_DedicatedServer) && !World->IsNetMode(NM_ListenServer))
	{
		return false;
	}
	return World->GetGameState<ARpgGameState>() != nullptr;
}

// False means nothing was sent or played, and the caller decides whether to show the effect
// itself.
bool SendFx(const UObject* Context, const FRpgFx& Fx)
{
	if (!CanSendMulticast(Context))
	{
		return false;
	}
	Context->GetWorld()->GetGameState<ARpgGameState>()->MulticastFx(Fx);
	return true;
}

void SendDebugShape(const UObject* Context, const FRpgDebugShape& Shape)
{
	if (!Context)
	{
		return;
	}
	if (CanSendMulticast(Context))
	{
		Context->GetWorld()->GetGameState<ARpgGameState>()->MulticastDebug(Shape);
		// The multicast also runs on the server, so drawing here as well would show the shape
		// twice on a listen host.
		return;
	}
	DrawDebugShapeLocal(Context->GetWorld(), Shape);
}
