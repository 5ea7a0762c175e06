/*
 * Sets up a session and places its people: it loads the pack, builds the world layout, admits
 * players, spawns heroes and townspeople, and handles respawns and test teleports. InitGame has to
 * run first, because it fills Layout, PackError and bNoWorld, which StartPlay passes to the game
 * state and the placement code reads. A layout without regions makes the session an arena, where
 * heroes start at the level's player starts. Delayed work holds weak pointers, so a hero or game
 * mode that has gone by then is skipped.
 */
#include "RpgGameMode.h"
#include "RpgLiveCamera.h"

#include "Components/CapsuleComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/PlayerState.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/CommandLine.h"
#include "Misc/Paths.h"
#include "Quenmire.h"
#include "RpgBuild.h"
#include "RpgGameState.h"
#include "RpgNpcCharacter.h"
#include "RpgPackShare.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"
#include "RpgHUD.h"
#include "RpgPlayerController.h"
#include "RpgSound.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "TimerManager.h"

#include <cstdlib>

// Empty text means a pack is loaded; any other text is kept as PackError, which stops play in
// Tick. With no pack loaded and no errors on record, this also tries to load the sample pack.
FString PackLoadMessage(UGameInstance* GameInstance)
{
	URpgPackSubsystem* Packs = GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
	if (!Packs)
	{
		return "No Game Pack loaded.";
	}
	if (Packs->bLoaded)
	{
		return FString();
	}
	if (Packs->LoadErrors.IsEmpty())
	{
		TArray<FString> Errors;
		const FString Sample = FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectDir(), "..", "packs", "sample"));
		return Packs->LoadPack(Sample, Errors) ? FString() : FString("No Game Pack loaded. Pick one with: quenmire play <pack folder>");
	}
	FString Text = FString::Printf("The Game Pack in %s didn't load:", *Packs->AttemptedPackDirectory);
	// At most six errors are listed: with nine, six appear and the closing line says 3 more.
	const int32 Shown = FMath::Min(Packs->LoadErrors.Num(), 6);
	for (int32 i = 0; i < Shown; ++i)
	{
		Text += "\n" + Packs->LoadErrors[i];
	}
	if (Packs->LoadErrors.Num() > Shown)
	{
		Text += FString::Printf("\n...and %d more (see Window > Output Log).", Packs->LoadErrors.Num() - Shown);
	}
	return Text;
}

// Stands a character on the ground. An actor's location is the middle of its capsule, so the half
// height is added to the ground height, plus 5 units of clearance. Call it after any change of
// scale.
void SnapToGround(ACharacter* Character)
{
	UWorld* World = Character ? Character->GetWorld() : nullptr;
	if (!World)
	{
		return;
	}
	const USceneComponent* Root = Character->GetRootComponent();
	const FVector Location = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
	const UCapsuleComponent* Capsule = Character->GetCapsuleComponent();
	const double Lift = (Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 0.0) + 5.0;
	const ARpgGameState* GameState = World->GetGameState<ARpgGameState>();
	// In the built world the layout gives the height by itself, without needing any collision. The
	// arena has no such layout and is probed with a trace instead.
	if (GameState && GameState->bWorldBuilt && !GameState->bArena)
	{
		const double Ground = GameState->Layout.HeightAt(static_cast<float>(Location.X), static_cast<float>(Location.Y));
		// Moves without a sweep, so nothing between the old and the new place can stop it.
		Character->SetActorLocation(FVector(Location.X, Location.Y, Ground + Lift), false, nullptr, ETeleportType::TeleportPhysics);
		return;
	}
	FHitResult Hit;
	// The character is left out of the trace, or it could be found as its own ground.
	FCollisionQueryParams Params(FName("RpgSnapToGround"), false, Character);
	// Searches from 20000 above to 20000 below. If nothing is hit, the character stays where it
	// is.
	if (World->LineTraceSingleByChannel(Hit, Location + FVector(0.0, 0.0, 20000.0), Location - FVector(0.0, 0.0, 20000.0), ECC_WorldStatic, Params))
	{
		Character->SetActorLocation(FVector(Hit.ImpactPoint.X, Hit.ImpactPoint.Y, Hit.ImpactPoint.Z + Lift), false, nullptr, ETeleportType::TeleportPhysics);
	}
}

namespace
{
// Whether this copy has already looked at the host switch; a copy asks once, on its first standalone
// map load.
class URpgHostRelaunch : public UGameInstanceSubsystem
{
	GENERATED_BODY(URpgHostRelaunch, UGameInstanceSubsystem)

public:
	// Kept in the game instance because that outlives a map load, while the game mode is made
	// anew. Without it, each standalone map load would look at the switch again.
	bool bLookedAtSwitch = false;
};

// Degrees around the town centre for the eight places of a ring, in the order they are filled.
const float TownspersonAngles[8] = {225.0f, 135.0f, 45.0f, 315.0f, 110.0f, 250.0f, 70.0f, 290.0f};

FString PlayerNameOf(const AController* Controller)
{
	return Controller && Controller->PlayerState ? Controller->PlayerState->GetPlayerName() : FString("A player");
}

URpgPackSubsystem* PacksOf(const UObject* Context)
{
	UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(Context);
	return GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
}

FVector FirstPlayerStart(UWorld* World, const FVector& Otherwise)
{
	if (World)
	{
		// Leaves on the first turn, so the start that the iterator yields first is used, and
		// Otherwise serves a level that has none.
		for (TActorIterator<APlayerStart> It(World); It; ++It)
		{
			return It->GetActorLocation();
		}
	}
	return Otherwise;
}
} // namespace

ARpgGameMode::ARpgGameMode() : RandomStream(std::rand())
{
	// The camps, waves and dungeon doors are all driven from Tick.
	PrimaryActorTick.bCanEverTick = true;
	GameStateClass = ARpgGameState::StaticClass();
	PlayerControllerClass = ARpgPlayerController::StaticClass();
	HUDClass = ARpgHUD::StaticClass();
	DefaultPawnClass = ARpgPlayerCharacter::StaticClass();
}

void ARpgGameMode::InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage)
{
	Super::InitGame(MapName, Options, ErrorMessage);
	RpgBuild::SetDefaultGamePort(this);
	UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(this);
	// Must come before bLoaded is read below, since this call may be what loads the pack.
	PackError = PackLoadMessage(GameInstance);
	const URpgPackSubsystem* Packs = PacksOf(this);
	if (Packs && Packs->bLoaded)
	{
		const bool bDungeonTest = RpgBuild::HasCommandLineSwitch("DungeonTest") || UGameplayStatics::HasOption(Options, "RpgDungeonTest");
		Layout = FRpgWorldLayout::Make(Packs->Pack, bDungeonTest);
		if (bDungeonTest)
		{
			TArray<FString> Sites;
			for (const FRpgLayoutSite& Site : Layout.Sites)
			{
				Sites.Add(FString::Printf("%s, %s", *Site.Name, Site.bUnderground ? "underground" : "above ground"));
			}
			UE_LOG(LogQuenmire, Display, "Dungeon test: %d dungeons (%s)", Layout.Sites.Num(), *FString::Join(Sites, ", "));
		}
		// One state for each camp, paired by index. The two arrays must keep the same order.
		CampStates.SetNum(Layout.Camps.Num());
		BuildTeleportTargets();
	}
	// Also true when the pack failed to load, as the layout then stays empty.
	bNoWorld = Layout.Regions.IsEmpty();
}

void ARpgGameMode::StartPlay()
{
	if (ARpgGameState* RpgState = Cast<ARpgGameState>(GameState))
	{
		// Given to the game state before the parent's StartPlay, which begins play for the actors,
		// so they can find the world already described.
		RpgState->SetWorldLayout(Layout, bNoWorld, PackError);
		const URpgPackSubsystem* Packs = PacksOf(this);
		UWorld* World = GetWorld();
		const bool bServer = World && (World->IsNetMode(NM_DedicatedServer) || World->IsNetMode(NM_ListenServer));
		// Only a real server with a pack that loaded without error shares it. Standalone and
		// editor sessions have no one to send it to.
		if (bServer && !World->IsPlayInEditor() && PackError.IsEmpty() && Packs && Packs->bLoaded)
		{
			// A port below 1 counts as not set, and the default is used.
			const int32 Port = World->URL.Port >= 1 ? World->URL.Port : RpgBuild::DefaultGamePort;
			RpgState->bServesPack = StartServingPack(Packs->PackDirectory, Packs->Pack, Port);
		}
	}
	Super::StartPlay();
	StartMultiplayer();
	if (!bNoWorld)
	{
		SpawnTownspeople();
	}
}

// Turns a standalone start with the RpgHost switch into a listen server by opening the same level
// again.
void ARpgGameMode::StartMultiplayer()
{
	UWorld* World = GetWorld();
	URpgHostRelaunch* Relaunch = World && World->GetGameInstance() ? World->GetGameInstance()->GetSubsystem<URpgHostRelaunch>() : nullptr;
	if (!Relaunch || Relaunch->bLookedAtSwitch || !World->IsNetMode(NM_Standalone) || World->IsPlayInEditor())
	{
		return;
	}
	// Set before the switch is read, so a start without the switch isn't asked again either.
	Relaunch->bLookedAtSwitch = true;
	if (!FParse::Param(FCommandLine::Get(), "RpgHost"))
	{
		return;
	}
	const FString Level = UGameplayStatics::GetCurrentLevelName(this, true);
	UE_LOG(LogQuenmire, Display, "Hosting %s for other players", *Level);
	TWeakObjectPtr<ARpgGameMode> WeakThis(this);
	// The level change waits for the next tick, letting StartPlay finish before its world is torn
	// down.
	World->GetTimerManager().SetTimerForNextTick([WeakThis, Level] {
		if (ARpgGameMode* Self = WeakThis.Get())
		{
			UGameplayStatics::OpenLevel(Self, FName(Level), true, "listen");
		}
	});
}

void ARpgGameMode::PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
	Super::PreLogin(Options, Address, UniqueId, ErrorMessage);
	// Any text in ErrorMessage turns the player away, so a refusal by the parent class stands and
	// isn't overwritten. Editor sessions skip the version check.
	if (!ErrorMessage.IsEmpty() || (GetWorld() && GetWorld()->IsPlayInEditor()))
	{
		return;
	}
	const FString Version = UGameplayStatics::ParseOption(Options, "RpgVersion");
	if (Version.Equals(RpgBuild::BuildId, ESearchCase::IgnoreCase))
	{
		return;
	}
	// The version comes from the joining copy: it is shown and logged only as a short single line.
	FString Shown;
	for (int32 i = 0; i < Version.Len() && Shown.Len() < 40; ++i)
	{
		const char C = Version[i];
		// Control characters become question marks, so a line break between "ab" and "cd" is shown
		// as "ab?cd". The unsigned cast keeps bytes from 128 up, which a signed char would hold as
		// negative numbers, from being replaced too.
		Shown.AppendChar(static_cast<unsigned char>(C) < 32 || C == 127 ? '?' : C);
	}
	// A copy that sends no version leaves Shown empty and is described as an older build.
	ErrorMessage = FString::Printf("This server runs %s %s, and your game is %s. Get the same version to join.", RpgBuild::DisplayTitle, RpgBuild::DisplayVersion, Shown.IsEmpty() ? "an older build" : *Shown);
	UE_LOG(LogQuenmire, Display, "Turned away a game of version '%s' (this server is %s)", *Shown, RpgBuild::BuildId);
}

void ARpgGameMode::PostLogin(APlayerController* NewPlayer)
{
	Super::PostLogin(NewPlayer);
	if (!NewPlayer)
	{
		return;
	}
	// Counts joins, not players present, so numbers aren't reused: if Player 1 leaves after Player
	// 2 has joined, the next one is Player 3.
	JoinCount += 1;
	ChangeName(NewPlayer, FString::Printf("Player %d", JoinCount), false);
	if (!NewPlayer->IsLocalController())
	{
		UE_LOG(LogQuenmire, Display, "%s joined (%d playing).", *PlayerNameOf(NewPlayer), GetNumPlayers());
	}
}

void ARpgGameMode::Logout(AController* Exiting)
{
	if (const APlayerController* Player = Cast<APlayerController>(Exiting); Player && !Player->IsLocalController())
	{
		// Logged before the parent class handles the departure, while the player state can still
		// give a name.
		UE_LOG(LogQuenmire, Display, "%s left.", *PlayerNameOf(Player));
	}
	Super::Logout(Exiting);
}

// Gives a controller its place in the world. A local player may get the live camera and no hero,
// the arena uses the engine's own spawning, and everyone else starts at StartPoint.
void ARpgGameMode::RestartPlayer(AController* NewPlayer)
{
	if (ARpgPlayerController* Player = Cast<ARpgPlayerController>(NewPlayer); Player && Player->IsLocalController())
	{
		const bool bLiveCamera = WantsLiveCamera();
		UE_LOG(LogQuenmire, Display, "This window's player: %s (command line: %s)", bLiveCamera ? "live camera" : "a hero; add --livecam for the live camera", FCommandLine::Get());
		if (bLiveCamera && GetNetMode() != NM_DedicatedServer)
		{
			// A state that may only spectate is left out of GetNumPlayers, so the camera isn't
			// counted as someone playing.
			if (APlayerState* State = Player->PlayerState)
			{
				State->SetIsSpectator(true);
				State->SetIsOnlyASpectator(true);
			}
			Player->StartLiveCamera();
			return;
		}
	}
	if (bNoWorld || !NewPlayer)
	{
		Super::RestartPlayer(NewPlayer);
		return;
	}
	RestartPlayerAtTransform(NewPlayer, FTransform(FRotator::ZeroRotator, StartPoint(), FVector::OneVector));
	if (const ACharacter* Character = Cast<ACharacter>(NewPlayer->GetPawn()))
	{
		if (UCapsuleComponent* Capsule = Character->GetCapsuleComponent())
		{
			// In the built world ground heights come from Layout.HeightAt, and the hero passes
			// through static geometry. SpawnEnemy treats enemies alike. The arena returned above
			// and keeps its collision.
			Capsule->SetCollisionResponseToChannel(ECC_WorldStatic, ECR_Ignore);
		}
	}
}

FVector ARpgGameMode::StartPoint() const
{
	if (!bNoWorld && !Layout.Regions.IsEmpty())
	{
		// Beside the layout's start rather than on it: a start at 1000, 500 puts the hero at 700,
		// 250. The height is taken at the shifted point, then raised by 150.
		const float X = static_cast<float>(Layout.StartPoint.X - 300.0);
		const float Y = static_cast<float>(Layout.StartPoint.Y - 250.0);
		return FVector(X, Y, Layout.HeightAt(X, Y) + 150.0);
	}
	return FirstPlayerStart(GetWorld(), FVector(0.0, 0.0, 200.0));
}

FVector ARpgGameMode::SpawnSpotNear(const FVector& Location) const
{
	if (bNoWorld || Layout.Regions.IsEmpty())
	{
		return FirstPlayerStart(GetWorld(), Location);
	}
	// Regions are strips of 30000 along X, the first beginning at -6000. X 20000 gives 26000 /
	// 30000, so index 0, and X 25000 gives 31000 / 30000, so index 1. Clamping sends a spot beyond
	// either end to the nearest region.
	const int32 Index = FMath::Clamp(FMath::FloorToInt((Location.X + 6000.0) / 30000.0), 0, Layout.Regions.Num() - 1);
	const FVector& Marker = Layout.Regions[Index].Marker;
	const double X = Marker.X;
	// 400 to the side of the marker, the same spot the waystone teleport uses.
	const double Y = Marker.Y - 400.0;
	return FVector(X, Y, Layout.HeightAt(static_cast<float>(X), static_cast<float>(Y)) + 150.0);
}

void ARpgGameMode::OnPlayerDied(ARpgPlayerCharacter* Hero)
{
	if (!Hero)
	{
		return;
	}
	Hero->TellPlayer("You have fallen. Respawning...");
	PlaySoundForPlayer(Hero, FName("player_die"));
	// Dropping the handle doesn't stop the timer. It only means the respawn can't be cancelled,
	// which the weak pointers make unnecessary.
	FTimerHandle Unkept;
	TWeakObjectPtr<ARpgGameMode> WeakThis(this);
	TWeakObjectPtr<ARpgPlayerCharacter> WeakHero(Hero);
	GetWorldTimerManager().SetTimer(Unkept, [WeakThis, WeakHero] {
		if (ARpgGameMode* Self = WeakThis.Get())
		{
			Self->RespawnHero(WeakHero);
		}
	}, 3.0f, false);
}

void ARpgGameMode::RespawnHero(TWeakObjectPtr<ARpgPlayerCharacter> WeakHero)
{
	ARpgPlayerCharacter* Hero = WeakHero.Get();
	if (!Hero)
	{
		return;
	}
	const USceneComponent* Root = Hero->GetRootComponent();
	// Where the hero is when the three seconds are over decides the region to return to.
	Hero->RespawnAt(SpawnSpotNear(Root ? Root->GetComponentLocation() : FVector::ZeroVector));
}

// Callers must have a world layout, since the height is read from it. The arena returns before
// reaching this.
void ARpgGameMode::MovePlayerTo(ARpgPlayerCharacter* Hero, const FVector& Point, float Yaw)
{
	if (!Hero)
	{
		return;
	}
	if (UCharacterMovementComponent* Movement = Hero->GetCharacterMovement())
	{
		// Without this the hero would carry its old speed into the new place.
		Movement->StopMovementImmediately();
	}
	const FRotator Rotation(0.0, Yaw, 0.0);
	// The Z of Point is ignored; the layout's height plus 150 replaces it.
	Hero->TeleportTo(FVector(Point.X, Point.Y, Layout.HeightAt(static_cast<float>(Point.X), static_cast<float>(Point.Y)) + 150.0), Rotation);
	if (APlayerController* Player = Cast<APlayerController>(Hero->GetController()))
	{
		// The owning client controls its own view, so turning the hero on the server alone
		// wouldn't turn what the player sees.
		Player->ClientSetRotation(Rotation);
	}
}

void ARpgGameMode::SpawnTownspeople()
{
	UWorld* World = GetWorld();
	const URpgPackSubsystem* Packs = PacksOf(this);
	if (!World || bNoWorld || !Packs || !Packs->bLoaded)
	{
		return;
	}
	TArray<int32> PlacedPerTown;
	// Counts the people placed in each town, so every town fills its ring from the first place.
	PlacedPerTown.SetNumZeroed(Layout.Towns.Num());
	for (const FRpgNpcDef& Npc : Packs->Pack.Npcs)
	{
		int32 TownIndex = INDEX_NONE;
		// The search ends at the first town in the person's region. A person whose region has no
		// town is logged and left out.
		for (int32 i = 0; i < Layout.Towns.Num() && TownIndex == INDEX_NONE; ++i)
		{
			const int32 Region = Layout.Towns[i].RegionIndex;
			if (Layout.Regions.IsValidIndex(Region) && Layout.Regions[Region].Id == Npc.RegionId)
			{
				TownIndex = i;
			}
		}
		if (TownIndex == INDEX_NONE)
		{
			UE_LOG(LogQuenmire, Warning, "%s has no town to stand in (region '%s')", *Npc.Name, *Npc.RegionId.ToString());
			continue;
		}
		// The first eight share ring 0 at radius 750. The ninth, n = 8, opens ring 1 at 12 + 225 =
		// 237 degrees and radius 500, and the seventeenth is back at 750 with 24 + 225 = 249
		// degrees, between those already there.
		const int32 n = PlacedPerTown[TownIndex]++;
		const int32 Ring = n / 8;
		const float Angle = 12.0f * static_cast<float>(Ring) + TownspersonAngles[n % 8];
		const float Radius = Ring % 2 == 0 ? 750.0f : 500.0f;
		FVector Location = Layout.Towns[TownIndex].Location + FVector(Radius, 0.0, 0.0).RotateAngleAxis(Angle, FVector::UpVector);
		Location.Z = Layout.HeightAt(static_cast<float>(Location.X), static_cast<float>(Location.Y)) + 100.0;
		FActorSpawnParameters Params;
		// Spawns even where something already stands, so crowding can't leave a person out.
		Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
		// Angle points outward from the centre, and adding 180 turns the person to face it.
		if (ARpgNpcCharacter* Townsperson = World->SpawnActor<ARpgNpcCharacter>(Location, FRotator(0.0, Angle + 180.0f, 0.0), Params))
		{
			Townsperson->InitFromDef(Npc);
		}
	}
}

// Each call takes the hero to the next target in the list and remembers its place for that hero
// alone.
void ARpgGameMode::TeleportTest(ARpgPlayerCharacter* Hero)
{
	if (!Hero)
	{
		return;
	}
	if (TeleportTargets.IsEmpty() || bNoWorld)
	{
		Hero->TellPlayer("Nothing to teleport to here (the arena has no world).");
		return;
	}
	const TWeakObjectPtr<ARpgPlayerCharacter> Key(Hero);
	if (!TeleportCursor.Contains(Key))
	{
		// Starting at -1 makes the first step land on target 0. With three targets the order is 0,
		// 1, 2, 0.
		TeleportCursor.Add(Key, -1);
	}
	// Looked up after the insertion, because adding to a map can move its values and leave an
	// earlier reference dangling.
	int32& Cursor = TeleportCursor.FindChecked(Key);
	Cursor = (Cursor + 1) % TeleportTargets.Num();
	const FRpgTeleportTarget& Target = TeleportTargets[Cursor];
	MovePlayerTo(Hero, Target.Location, static_cast<float>(Hero->GetActorRotation().Yaw));
	Hero->TellPlayer(FString::Printf("Teleport %d/%d: %s", Cursor + 1, TeleportTargets.Num(), *Target.Name));
}

void ARpgGameMode::BuildTeleportTargets()
{
	TeleportTargets.Empty();
	if (Layout.Regions.IsEmpty())
	{
		return;
	}
	auto RegionName = [this](int32 Index) { return Layout.Regions.IsValidIndex(Index) ? Layout.Regions[Index].Name : FString(); };
	auto OnTheRoadBefore = [this](double X) {
		const float Before = static_cast<float>(X) - 1800.0f;
		// Z can stay 0 because MovePlayerTo works out the height itself.
		return FVector(Before, Layout.RoadY(Before), 0.0);
	};
	for (const FRpgLayoutTown& Town : Layout.Towns)
	{
		TeleportTargets.Add({FString::Printf("Town: %s (%s)", *Town.Name, *RegionName(Town.RegionIndex)), FVector(Town.Location.X - 300.0, Town.Location.Y - 250.0, Town.Location.Z)});
	}
	for (const FRpgLayoutRegion& Region : Layout.Regions)
	{
		bool bTownNear = false;
		for (const FRpgLayoutTown& Town : Layout.Towns)
		{
			// 4840000 is 2200 squared. A region whose marker is that near a town gets no entry of
			// its own, as the town's entry leads there already.
			bTownNear = bTownNear || FVector::DistSquared2D(Region.Marker, Town.Location) < 4840000.0;
		}
		if (!bTownNear)
		{
			TeleportTargets.Add({FString::Printf("Waystone: %s", *Region.Name), FVector(Region.Marker.X, Region.Marker.Y - 400.0, Region.Marker.Z)});
		}
	}
	for (const FRpgLayoutLandmark& Landmark : Layout.Landmarks)
	{
		TeleportTargets.Add({FString::Printf("Landmark: %s (%s)", *Landmark.Name, *RegionName(Landmark.RegionIndex)), OnTheRoadBefore(Landmark.Location.X)});
	}
	for (const FRpgLayoutCamp& Camp : Layout.Camps)
	{
		// Camps inside a site are passed over; the dungeon entries below lead to them.
		if (Camp.SiteIndex == -1)
		{
			TeleportTargets.Add({FString::Printf("%s: level %d (%s)", Camp.bBoss ? "Boss" : "Camp", Camp.Level, *RegionName(Camp.RegionIndex)), OnTheRoadBefore(Camp.Location.X)});
		}
	}
	for (const FRpgLayoutSite& Site : Layout.Sites)
	{
		TeleportTargets.Add({FString::Printf("Dungeon: %s (%s, %s)", *Site.Name, Site.bUnderground ? "underground" : "above ground", *RegionName(Site.RegionIndex)), Site.Approach});
		// A single room has none before it. With four rooms the target is index 2, next to the
		// last.
		if (Site.Rooms.Num() > 1)
		{
			TeleportTargets.Add({FString::Printf("Dungeon: before the last room of %s", *Site.Name), Site.Rooms[Site.Rooms.Num() - 2].Center});
		}
	}
	// Sorted along X, so stepping through the list crosses the world from one end to the other.
	// The stable sort keeps entries with equal X in the order added.
	TeleportTargets.StableSort([](const FRpgTeleportTarget& A, const FRpgTeleportTarget& B) { return A.Location.X < B.Location.X; });
}
