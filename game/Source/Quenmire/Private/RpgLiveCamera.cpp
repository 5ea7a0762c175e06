/*
 * Drives a camera that tours the world by itself, and draws the overlay shown with it. Each Tick
 * asks IsShotFinished whether to cut. If so, NextShot has BuildShots list what can be shown now
 * and draws one entry by weight; the camera then circles that shot's focus. Caption and FocusPoint
 * carry the result to WriteCaptions, which refreshes a JSON file every five seconds, and to
 * DrawLiveOverlay. EndPlay removes the file again.
 */
#include "RpgLiveCamera.h"
#include "Camera/CameraComponent.h"
#include "Dom/JsonObject.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/PlayerState.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "RpgBuild.h"
#include "RpgCombatComponent.h"
#include "RpgEnemyCharacter.h"
#include "RpgGameState.h"
#include "RpgHUD.h"
#include "RpgNpcCharacter.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"
#include "RpgPlayerController.h"
#include "Serialization/JsonSerializer.h"

#include <cstdlib>
#include <utility>

namespace
{
// A null actor, or one without a root component, counts as standing at the origin.
FVector LocationOf(const AActor* Actor)
{
	return Actor && Actor->GetRootComponent() ? Actor->GetActorLocation() : FVector::ZeroVector;
}

// A character without a combat component counts as not living, so callers may use Combat after
// this test.
bool IsLiving(const ARpgCombatCharacter* Character)
{
	return Character && Character->Combat && !Character->Combat->bDead;
}

// Null when any link is missing or the pack isn't loaded yet, so callers need only one test before
// reading Pack.
const URpgPackSubsystem* LoadedPack(const AActor* Actor)
{
	const UGameInstance* GameInstance = Actor ? Actor->GetGameInstance() : nullptr;
	const URpgPackSubsystem* Packs = GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
	return Packs && Packs->IsPackLoaded() ? Packs : nullptr;
}

// The places of the world are shown, and the ground kept under the camera, only over a built world.
const ARpgGameState* BuiltWorldOf(const UWorld* World)
{
	const ARpgGameState* GS = World ? World->GetGameState<ARpgGameState>() : nullptr;
	return GS && GS->bWorldBuilt && !GS->bArena ? GS : nullptr;
}

// An index outside the list gives an empty name.
FString RegionName(const FRpgWorldLayout& Layout, int32 Index)
{
	return Layout.Regions.IsValidIndex(Index) ? Layout.Regions[Index].Name : FString();
}
} // namespace

bool WantsLiveCamera()
{
	return RpgBuild::HasCommandLineSwitch("LiveCam");
}

ARpgLiveCamera::ARpgLiveCamera()
{
	PrimaryActorTick.bCanEverTick = true;
	// The camera exists only on the machine that made it; other players never receive it.
	SetReplicates(false);
	if (UCameraComponent* Camera = GetCameraComponent())
	{
		Camera->SetFieldOfView(70.0f);
		Camera->SetConstraintAspectRatio(false);
	}
	Random.Initialize(std::rand());
}

FString ARpgLiveCamera::CaptionsPath()
{
	return FPaths::Combine(FPaths::ProjectSavedDir(), "LiveCam.json");
}

// Player characters are tested first because they are combat characters too and would otherwise
// get the plainer caption. A hero shown as Ranger reads "Ash the Ranger, level 5" with a player
// name and "A level 5 Ranger" without one. Level 1 stands in when there is no combat component,
// and other actors get an empty text.
FString ARpgLiveCamera::CaptionFor(const AActor* Actor)
{
	if (const ARpgPlayerCharacter* Hero = Cast<ARpgPlayerCharacter>(Actor))
	{
		const int32 Level = Hero->Combat ? Hero->Combat->Level : 1;
		const APlayerState* State = Hero->GetPlayerState();
		const FString Name = State ? State->GetPlayerName() : FString();
		if (!Name.IsEmpty())
		{
			return FString::Printf("%s the %s, level %d", *Name, *Hero->GetDisplayName(), Level);
		}
		return FString::Printf("A level %d %s", Level, *Hero->GetDisplayName());
	}
	if (const ARpgCombatCharacter* Character = Cast<ARpgCombatCharacter>(Actor))
	{
		return FString::Printf("%s, level %d", *Character->GetDisplayName(), Character->Combat ? Character->Combat->Level : 1);
	}
	return FString();
}

// Appends a candidate for each thing worth showing. Out should come in empty, because the fallback
// at the end is added only when it holds nothing. Shots of actors set Subject and are followed as
// they move; shots of places set only Focus.
void ARpgLiveCamera::BuildShots(TArray<FRpgLiveShot>& Out) const
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	// Collected before the heroes are visited, since the list serves the fight test, the enemies'
	// own shots and the count that divides their weight.
	TArray<ARpgEnemyCharacter*> Enemies;
	for (TActorIterator<ARpgEnemyCharacter> It(World); It; ++It)
	{
		if (IsLiving(*It))
		{
			Enemies.Add(*It);
		}
	}
	for (TActorIterator<ARpgPlayerCharacter> It(World); It; ++It)
	{
		ARpgPlayerCharacter* Hero = *It;
		if (!IsLiving(Hero))
		{
			continue;
		}
		const FVector At = LocationOf(Hero);
		// Takes the first living enemy within range, not the nearest, and ignores height. Foe
		// points into Enemies, so that array must not change while Foe is in use.
		ARpgEnemyCharacter* const* Foe = Enemies.FindByPredicate([&](const ARpgEnemyCharacter* Enemy) { return FVector::DistSquared2D(At, LocationOf(Enemy)) <= FightRangeSquared; });
		// S refers to an element of Out and is valid only until the next add, which may move the
		// array.
		FRpgLiveShot& S = Out.AddDefaulted_GetRef();
		S.Key = Hero->GetName();
		S.Subject = Hero;
		S.Caption = CaptionFor(Hero);
		if (Foe)
		{
			S.Caption += FString::Printf(", fighting %s", *(*Foe)->GetDisplayName());
			S.Distance = 950.0f;
			S.Height = 450.0f;
			// A fight outweighs a quiet hero: with one of each and nothing else to show, the fight
			// is picked 8 times in 11.
			S.Weight = 8.0f;
			S.bFight = true;
		}
		else
		{
			S.Distance = 650.0f;
			S.Height = 280.0f;
			S.Weight = 3.0f;
		}
	}
	for (ARpgEnemyCharacter* Enemy : Enemies)
	{
		// Large enemies are filmed from further away, at scale 2 from 1100 and 440 up. Scales
		// below 1 count as 1, so the camera doesn't close in on small ones.
		const float Scale = FMath::Max(static_cast<float>(Enemy->GetActorScale3D().Z), 1.0f);
		FRpgLiveShot& S = Out.AddDefaulted_GetRef();
		S.Key = Enemy->GetName();
		S.Subject = Enemy;
		S.Caption = CaptionFor(Enemy);
		S.Distance = 550.0f * Scale;
		S.Height = 220.0f * Scale;
		// Ordinary enemies share a weight of 4, so a crowd doesn't crowd out everything else.
		// Bosses weigh 2 each but still count in the divisor: ten enemies with one boss give 9 *
		// 0.4 + 2 = 5.6.
		S.Weight = Enemy->bIsBoss ? 2.0f : 4.0f / Enemies.Num();
	}
	if (const ARpgGameState* GS = BuiltWorldOf(World))
	{
		const FRpgWorldLayout& L = GS->Layout;
		// Keys passed here must contain a colon. IsShotFinished uses it to tell a place, which
		// never had a subject, from an actor that has gone.
		auto AddPlace = [&Out](const FString& Key, const FVector& Focus, const FString& Caption, float Distance, float Height, float Weight) {
			FRpgLiveShot& S = Out.AddDefaulted_GetRef();
			S.Key = Key;
			S.Focus = Focus;
			S.Caption = Caption;
			S.Distance = Distance;
			S.Height = Height;
			S.Weight = Weight;
		};
		for (const FRpgLayoutTown& Town : L.Towns)
		{
			// The towns together weigh 3 however many there are. The division is reached only
			// inside the loop, so the count is at least one.
			AddPlace("town:" + Town.Name, Town.Location, FString::Printf("%s, %s", *Town.Name, *RegionName(L, Town.RegionIndex)), 1900.0f, 800.0f, 3.0f / L.Towns.Num());
		}
		for (const FRpgLayoutLandmark& Landmark : L.Landmarks)
		{
			AddPlace("landmark:" + Landmark.Id.ToString(), Landmark.Location, FString::Printf("%s, %s", *Landmark.Name, *RegionName(L, Landmark.RegionIndex)), 1400.0f, 600.0f, 3.0f / L.Landmarks.Num());
		}
		for (const FRpgLayoutSite& Site : L.Sites)
		{
			AddPlace("dungeon:" + Site.Name, Site.Location, FString::Printf("The way into %s, %s", *Site.Name, *RegionName(L, Site.RegionIndex)), 1500.0f, 600.0f, 1.0f);
		}
		for (const FRpgLayoutCamp& Camp : L.Camps)
		{
			// Camps that belong to a site are not shown. They still count in L.Camps.Num() below,
			// which lowers the weight of the others a little.
			if (Camp.SiteIndex >= 0)
			{
				continue;
			}
			// A camp is keyed by its coordinates, rounded to whole units.
			AddPlace(FString::Printf("camp:%.0f,%.0f", Camp.Location.X, Camp.Location.Y), Camp.Location,
				FString::Printf("%s in %s (level %d)", Camp.bBoss ? "A lair" : "A camp", *RegionName(L, Camp.RegionIndex), Camp.Level), 1300.0f, 550.0f,
				Camp.bBoss ? 1.0f : 3.0f / L.Camps.Num());
		}
		// Listed first because each weight needs the final count.
		TArray<ARpgNpcCharacter*> Npcs;
		for (TActorIterator<ARpgNpcCharacter> It(World); It; ++It)
		{
			Npcs.Add(*It);
		}
		for (ARpgNpcCharacter* Npc : Npcs)
		{
			FRpgLiveShot& S = Out.AddDefaulted_GetRef();
			S.Key = Npc->GetName();
			S.Subject = Npc;
			S.Caption = Npc->GetDisplayName();
			S.Distance = 450.0f;
			S.Height = 160.0f;
			S.Weight = 2.0f / Npcs.Num();
		}
	}
	if (Out.IsEmpty())
	{
		// With nothing else to show, the camera circles the first player start, or the origin if
		// there is none. IsShotFinished knows the key "start" as a shot without a subject. Its
		// caption stays empty, so the overlay draws no caption bar.
		FRpgLiveShot& S = Out.AddDefaulted_GetRef();
		S.Key = "start";
		TActorIterator<APlayerStart> Start(World);
		S.Focus = Start ? LocationOf(*Start) : FVector::ZeroVector;
		S.Distance = 1800.0f;
		S.Height = 900.0f;
		S.Weight = 1.0f;
	}
}

// Cuts to a new shot and resets everything that is timed from its start. With no candidates the
// current shot is left as it is.
void ARpgLiveCamera::NextShot()
{
	TArray<FRpgLiveShot> Candidates;
	BuildShots(Candidates);
	if (Candidates.Num() > 1)
	{
		// Shots with the current key are dropped so that a cut leads somewhere else.
		TArray<FRpgLiveShot> Others = Candidates;
		Others.RemoveAll([this](const FRpgLiveShot& S) { return S.Key.Equals(Shot.Key, ESearchCase::IgnoreCase); });
		// When every candidate shares the current key there is nothing else to cut to: show one of them.
		if (!Others.IsEmpty())
		{
			Candidates = std::move(Others);
		}
	}
	if (Candidates.IsEmpty())
	{
		return;
	}
	float Sum = 0.0f;
	for (const FRpgLiveShot& S : Candidates)
	{
		Sum += S.Weight;
	}
	// A weighted draw: each weight is taken off until nothing is left. With weights 8, 3 and 1 and
	// a draw of 9, the first leaves 1 and the second -2, so the second is chosen. Chosen starts at
	// the last entry in case rounding leaves a small rest after the loop.
	float B = Random.FRand() * Sum;
	int32 Chosen = Candidates.Num() - 1;
	for (int32 i = 0; i < Candidates.Num(); ++i)
	{
		B -= Candidates[i].Weight;
		if (B <= 0.0f)
		{
			Chosen = i;
			break;
		}
	}
	Shot = Candidates[Chosen];
	Caption = Shot.Caption;
	const double Now = GetWorld() ? GetWorld()->GetTimeSeconds() : 0.0;
	ShotStart = Now;
	// Zero means no death seen during this shot. Left over from the last one, it would cut away
	// from the next dead subject at once.
	DeadSince = 0.0;
	// A shot lasts between 20 and 35 seconds unless IsShotFinished ends or extends it.
	ShotEnd = Now + 20.0 + 15.0 * Random.FRand();
	OrbitYaw = 360.0f * Random.FRand();
	OrbitDirection = Random.FRand() >= 0.5f ? 1.0f : -1.0f;
	const AActor* Subject = Shot.Subject.Get();
	// Set directly, so the view jumps to the new subject. Tick only eases towards its target and
	// would otherwise slide across the map.
	FocusPoint = Subject ? LocationOf(Subject) : Shot.Focus;
	bHasShot = true;
}

// Uses the same range as BuildShots, so a shot starts and stops counting as a fight by one rule.
bool ARpgLiveCamera::IsLivingEnemyNear(const FVector& Point) const
{
	for (TActorIterator<ARpgEnemyCharacter> It(GetWorld()); It; ++It)
	{
		if (IsLiving(*It) && FVector::DistSquared2D(Point, LocationOf(*It)) <= FightRangeSquared)
		{
			return true;
		}
	}
	return false;
}

// Checks in order: a dead subject, a vanished subject, a fight still going on, and last the
// planned end. Notes the time of death in DeadSince, so the camera stays on the body for four more
// seconds.
bool ARpgLiveCamera::IsShotFinished(double Now)
{
	if (const AActor* Subject = Shot.Subject.Get())
	{
		const ARpgCombatCharacter* Character = Cast<ARpgCombatCharacter>(Subject);
		if (Character && Character->Combat && Character->Combat->bDead)
		{
			if (DeadSince <= 0.0)
			{
				DeadSince = Now;
			}
			return Now > DeadSince + 4.0;
		}
	}
	else if (!Shot.Key.Contains(":") && !Shot.Key.Equals("start", ESearchCase::IgnoreCase))
	{
		// The subject is gone and the key belongs to neither a place nor the start, so there is
		// nothing left to follow.
		return true;
	}
	// A fight may run past ShotEnd, up to 60 seconds from the start of the shot. If ShotEnd falls
	// at 25 seconds and the last enemy nearby dies at 40, the cut comes at 40.
	if (Shot.bFight && Now < ShotStart + 60.0 && Shot.Subject.IsValid() && IsLivingEnemyNear(LocationOf(Shot.Subject.Get())))
	{
		return false;
	}
	return Now >= ShotEnd;
}

void ARpgLiveCamera::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	const double Now = World->GetTimeSeconds();
	if (!bHasShot || IsShotFinished(Now))
	{
		NextShot();
	}
	const AActor* Subject = Shot.Subject.Get();
	// Read anew each frame, so the camera follows a moving subject. If the subject has gone, the
	// shot's fixed focus is used.
	const FVector Target = Subject ? LocationOf(Subject) : Shot.Focus;
	FocusPoint = FMath::VInterpTo(FocusPoint, Target, DeltaSeconds, 2.5f);
	// Five degrees a second, so a 20-second shot sweeps 100 degrees.
	OrbitYaw += OrbitDirection * 5.0f * DeltaSeconds;
	FVector P = FocusPoint + FVector(Shot.Distance, 0.0, 0.0).RotateAngleAxis(OrbitYaw, FVector(0.0, 0.0, 1.0));
	P.Z = FocusPoint.Z + Shot.Height;
	if (const ARpgGameState* GS = BuiltWorldOf(World))
	{
		// Raises the camera over rising ground, which would otherwise hide the view when the orbit
		// passes through a hill.
		P.Z = FMath::Max(P.Z, static_cast<double>(GS->Layout.HeightAt(static_cast<float>(P.X), static_cast<float>(P.Y))) + GroundClearance);
	}
	// Aims 60 units above the focus point.
	const FVector LookAt = FocusPoint + FVector(0.0, 0.0, 60.0);
	SetActorLocationAndRotation(P, (LookAt - P).Rotation());
	if (Now >= NextCaptionWrite)
	{
		NextCaptionWrite = Now + 5.0;
		WriteCaptions();
	}
}

// Only the heading of Direction is used; pitch and roll stay zero. A direction straight up or down
// has no heading and gives yaw 0.
void ARpgLiveCamera::LookFrom(const FVector& Location, const FVector& Direction)
{
	const FVector Flat(Direction.X, Direction.Y, 0.0);
	SetActorLocationAndRotation(Location, FRotator(0.0, Flat.IsNearlyZero() ? 0.0 : Flat.Rotation().Yaw, 0.0));
}

// Title, region and player count are left out when their source is missing, so a reader of the
// file must not rely on them. The caption is written even when empty.
void ARpgLiveCamera::WriteCaptions() const
{
	TSharedPtr<FJsonObject> Json = MakeShared<FJsonObject>();
	if (const URpgPackSubsystem* Packs = LoadedPack(this))
	{
		Json->SetStringField("title", Packs->Pack.World.Title);
	}
	if (const ARpgGameState* GS = GetWorld() ? GetWorld()->GetGameState<ARpgGameState>() : nullptr)
	{
		Json->SetStringField("region", GS->GetPlaceText(FocusPoint));
		Json->SetNumberField("players", GS->CountPlayers());
	}
	Json->SetStringField("caption", Caption);
	const FString Text = FJsonSerializer::ToPrettyString(Json);
	// A failed write is warned about by the file layer; the tour goes on and tries again next time.
	if (!Text.IsEmpty())
	{
		FFileHelper::SaveStringToFile(Text, *CaptionsPath());
	}
}

void ARpgLiveCamera::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	// A file left behind would show captions of a tour that has ended. The flags accept a missing
	// file, delete a read-only one and keep quiet about errors.
	IFileManager::Get().Delete(*CaptionsPath(), false, true, true);
	Super::EndPlay(EndPlayReason);
}

// PC and GS may be null, and the parts that need them are then skipped. Later calls paint over
// earlier ones, so the menus come last.
void DrawLiveOverlay(ARpgHUD* HUD, const ARpgPlayerController* PC, const ARpgGameState* GS, float W, float H)
{
	if (!HUD)
	{
		return;
	}
	const FLinearColor White(1.0f, 1.0f, 1.0f, 1.0f);
	HUD->DrawEnemyFrame(PC);
	HUD->DrawRect(FLinearColor(0.75f, 0.05f, 0.05f, 0.9f), 30.0f, 30.0f, 62.0f, 28.0f);
	HUD->DrawHudText("LIVE", 38.0f, 33.0f, White, 1.1f);
	if (const URpgPackSubsystem* Packs = LoadedPack(HUD))
	{
		HUD->DrawHudText(Packs->Pack.World.Title, 106.0f, 31.0f, White, 1.2f);
	}
	const ARpgLiveCamera* Camera = PC ? PC->LiveCamera : nullptr;
	if (GS)
	{
		// Without a camera the place text is that of the origin.
		HUD->DrawHudText(GS->GetPlaceText(Camera ? Camera->FocusPoint : FVector::ZeroVector), W - 420.0f, 30.0f, White, 1.1f);
		const int32 Players = GS->CountPlayers();
		HUD->DrawHudText(Players == 1 ? FString("1 player") : FString::Printf("%d players", Players), W - 220.0f, 60.0f, FLinearColor(0.6f, 0.6f, 0.6f, 1.0f), 0.9f);
		if (GS->bVictory)
		{
			HUD->DrawHudText("VICTORY", W * 0.5f - 90.0f, H * 0.3f, FLinearColor(0.85f, 0.7f, 0.2f, 1.0f), 3.0f);
		}
	}
	if (Camera && !Camera->Caption.IsEmpty())
	{
		HUD->DrawRect(FLinearColor(0.0f, 0.0f, 0.0f, 0.55f), 0.0f, H - 70.0f, W, 40.0f);
		HUD->DrawHudText(Camera->Caption, 40.0f, H - 62.0f, White, 1.2f);
	}
	if (PC)
	{
		for (int32 k = 0; k < PC->Messages.Num(); ++k)
		{
			// Messages start at 55% of the height and step down by 22: with H at 1000 the third is
			// at 594.
			HUD->DrawHudText(PC->Messages[k], 30.0f, H * 0.55f + 22.0f * k, FLinearColor(0.9f, 0.9f, 0.8f, 1.0f), 0.9f);
		}
	}
	// Escape opens the menu in this window too; drawn here, its buttons (Quit among them) can be clicked.
	if (HUD->OpenPanel == 4)
	{
		HUD->DrawPauseMenu(W, H);
	}
	else if (HUD->OpenPanel == 3)
	{
		HUD->DrawOptions(PC, W, H);
	}
}
