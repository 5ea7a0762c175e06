/*
 * Checks the camera that tours the world without a player: what its window shows, which shots it
 * offers, how it moves, when it cuts and how it writes its captions. BuildShots lists the
 * candidates with their weights, NextShot picks one, and ticking moves the camera and ends shots.
 * Most tests open a standalone window with the live camera switch, put the camera on a chosen shot
 * by writing its fields, and then let time pass. The last test joins a watcher to a host and
 * measures how often the camera picks fights.
 */
#include "Engine/Canvas.h"
#include "GameFramework/PlayerState.h"
#include "HAL/FileManager.h"
#include "MatchNetSession.h"
#include "Misc/App.h"
#include "Misc/FileHelper.h"
#include "RpgCombatComponent.h"
#include "RpgEnemyCharacter.h"
#include "RpgHUD.h"
#include "RpgNpcCharacter.h"
#include "RpgLiveCamera.h"

#include <filesystem>

namespace
{
FVector PlaceOf(const AActor* Actor)
{
	// Gives the zero vector for a null actor or one without a root component, so callers don't
	// have to check first.
	return Actor && Actor->GetRootComponent() ? Actor->GetActorLocation() : FVector::ZeroVector;
}

TArray<FRpgLiveShot> ShotsOf(const ARpgLiveCamera& Camera)
{
	TArray<FRpgLiveShot> Shots;
	Camera.BuildShots(Shots);
	return Shots;
}

// Puts the camera on one shot for as long as the test wants.
void Show(ARpgLiveCamera& Camera, const FRpgLiveShot& Shot)
{
	const double Now = Camera.GetWorld()->GetTimeSeconds();
	Camera.Shot = Shot;
	Camera.Caption = Shot.Caption;
	Camera.bHasShot = true;
	// Shot times are in world seconds. An end 1000 seconds away keeps the shot from running out
	// during a test, though a dead or vanished subject can still end it.
	Camera.ShotStart = Now;
	Camera.ShotEnd = Now + 1000.0;
	// Clears a death count that may still run for the previous subject, which would otherwise cut
	// the new shot short.
	Camera.DeadSince = 0.0;
	Camera.FocusPoint = Shot.Subject.IsValid() ? PlaceOf(Shot.Subject.Get()) : Shot.Focus;
}

// Takes the first enemy that is no boss, and the first of all if there are only bosses. The pack
// must have at least one enemy.
const FRpgEnemyDef& PlainEnemy(const FRpgPack& Pack)
{
	for (const FRpgEnemyDef& Def : Pack.Enemies)
	{
		if (Def.Behaviour != FName("boss"))
		{
			return Def;
		}
	}
	return Pack.Enemies[0];
}

// A standalone window started with --livecam on the sample world.
struct FLiveCameraWindow : FMatchCopy
{
	FLiveCameraWindow()
	{
		// The command line belongs to the whole process and has to be set before Play, which
		// starts the window. The destructor puts the plain one back for the tests that follow.
		FCommandLine::Set(*TestCommandLine("-nullrhi -nosound -LiveCam"));
		Play();
		Tick(0.1);
	}
	~FLiveCameraWindow() { FCommandLine::Set(*TestCommandLine()); }
	ARpgLiveCamera* Camera() const { return Controller() ? Controller()->LiveCamera : nullptr; }
};
} // namespace

TEST(LiveCameraTest, ALiveCameraWindowWatchesInsteadOfPlaying)
{
	// Starts at 0 so that the 1.0 checked below must come from the live camera window, which stays
	// audible when another window has the focus.
	FApp::SetUnfocusedVolumeMultiplier(0.0f);
	FLiveCameraWindow Window;
	ASSERT_TRUE(Window.Camera());
	EXPECT_EQ(Window.Hero(), nullptr);
	EXPECT_TRUE(Window.All<ARpgPlayerCharacter>().IsEmpty());
	EXPECT_EQ(Window.Controller()->GetViewTarget(), Window.Camera());
	ASSERT_TRUE(Window.Controller()->PlayerState);
	EXPECT_TRUE(Window.Controller()->PlayerState->IsSpectator());
	EXPECT_TRUE(Window.Controller()->PlayerState->IsOnlyASpectator());
	EXPECT_FLOAT_EQ(FApp::GetUnfocusedVolumeMultiplier(), 1.0f);
	EXPECT_TRUE(Window.Shown.GetLines().ContainsByPredicate([](const FLogLine& Line) { return Line.Text.StartsWith("This window's player: live camera (command line: "); }));
	EXPECT_TRUE(Window.Camera()->bHasShot);
	// The camera has no hero to save: the player's own copy on this PC keeps the plain save name.
	EXPECT_EQ(FPaths::GetCleanFilename(SaveFilePath(Window.World(), Window.Pack().Manifest.PackId)), Window.Pack().Manifest.PackId.ToString() + ".json");
}

TEST(LiveCameraTest, TheWindowShowsTheLiveOverlayAndItsMenuButNoHeroControls)
{
	FLiveCameraWindow Window;
	ARpgPlayerController* PC = Window.Controller();
	ASSERT_TRUE(Window.Camera());
	Window.Tick(0.5);
	// Draws the HUD on a fresh canvas at each call and collects its texts, so the screen can be
	// compared before and after the menu opens.
	auto Texts = [&] {
		UCanvas Canvas;
		Canvas.Init(1280, 720);
		Window.GameInstance->DrawHUD(Canvas);
		TArray<FString> Out;
		for (const FCanvasItem& Item : Canvas.GetItems())
		{
			if (!Item.Text.IsEmpty())
			{
				Out.Add(Item.Text);
			}
		}
		return Out;
	};
	const TArray<FString> Shown = Texts();
	EXPECT_TRUE(Shown.Contains("LIVE"));
	EXPECT_TRUE(Shown.Contains(Window.Pack().World.Title));
	EXPECT_TRUE(Shown.Contains(Window.Camera()->Caption));
	EXPECT_TRUE(Shown.Contains("Live camera: it tours the world by itself. Space cuts to the next shot."));
	EXPECT_FALSE(Shown.ContainsByPredicate([](const FString& Text) { return Text.Contains("change class"); }));

	// Chat and the Options key do nothing here; Escape's menu is drawn over the overlay so that Quit can be clicked.
	PC->OnChat();
	EXPECT_FALSE(PC->ChatLine.IsValid());
	PC->OpenOptions();
	// 0 means that no panel is open; the menu is panel 4.
	EXPECT_EQ(PC->GetHUD<ARpgHUD>()->OpenPanel, 0);
	PC->OpenMenu();
	EXPECT_EQ(PC->GetHUD<ARpgHUD>()->OpenPanel, 4);
	const TArray<FString> WithMenu = Texts();
	EXPECT_TRUE(WithMenu.Contains("LIVE"));
	EXPECT_TRUE(WithMenu.Contains("Quit game"));
	// This 4 counts the buttons that can be clicked and has nothing to do with the panel number
	// above.
	EXPECT_EQ(PC->GetHUD<ARpgHUD>()->ButtonHitBoxes.Num(), 4);

	// The jump key cuts to another shot at once.
	const FString Before = Window.Camera()->Shot.Key;
	PC->ClosePanels();
	PC->OnJump();
	EXPECT_NE(Window.Camera()->Shot.Key, Before);
}

TEST(LiveCameraTest, ACutWhenEveryCandidateHasTheCurrentKeyShowsOneOfThem)
{
	FLiveCameraWindow Window;
	ARpgLiveCamera* Camera = Window.Camera();
	ASSERT_TRUE(Camera);
	for (ARpgNpcCharacter* Npc : Window.All<ARpgNpcCharacter>())
	{
		Npc->Destroy();
	}
	for (ARpgEnemyCharacter* Enemy : Window.All<ARpgEnemyCharacter>())
	{
		Enemy->Destroy();
	}
	// Two places that share one name, and nothing else to show.
	FRpgWorldLayout& Layout = Window.GameState()->Layout;
	Layout.Towns.SetNum(2);
	// The shared name gives both places the same shot key. They lie 5000 units apart, so the focus
	// can still tell them apart.
	Layout.Towns[1].Name = Layout.Towns[0].Name;
	Layout.Towns[1].Location = Layout.Towns[0].Location + FVector(5000.0, 0.0, 0.0);
	Layout.Landmarks.Empty();
	Layout.Sites.Empty();
	Layout.Camps.Empty();
	const TArray<FRpgLiveShot> Shots = ShotsOf(*Camera);
	ASSERT_EQ(Shots.Num(), 2);
	// Show sets an end 1000 seconds away. An end within 35 seconds after NextShot therefore proves
	// the cut, which the unchanged key can't do.
	Show(*Camera, Shots[0]);
	Camera->NextShot();
	// The cut happened: a new shot of 20 to 35 seconds began.
	EXPECT_LE(Camera->ShotEnd, Camera->GetWorld()->GetTimeSeconds() + 35.0);
	EXPECT_EQ(Camera->Shot.Key, Shots[0].Key);
	EXPECT_TRUE(Camera->Shot.Focus.Equals(Shots[0].Focus) || Camera->Shot.Focus.Equals(Shots[1].Focus));
}

TEST(LiveCameraTest, TheCameraStaysAboveTheGroundAlongWholeOrbitsOverTheWorld)
{
	FLiveCameraWindow Window;
	ARpgLiveCamera* Camera = Window.Camera();
	ASSERT_TRUE(Camera);
	const FRpgWorldLayout& Layout = Window.GameState()->Layout;
	int32 Places = 0;
	bool bGroundInTheWay = false;
	for (const FRpgLiveShot& Shot : ShotsOf(*Camera))
	{
		if (!Shot.Key.Contains(":"))
		{
			continue;
		}
		++Places;
		Show(*Camera, Shot);
		// 5 degrees a second: 72 one-second steps go once around.
		for (int32 Step = 0; Step < 73; ++Step)
		{
			// Only the camera is ticked, so the world clock stands still and the shot can't run
			// out during the orbit.
			Camera->Tick(1.0f);
			const FVector At = Camera->GetActorLocation();
			const float Ground = Layout.HeightAt(static_cast<float>(At.X), static_cast<float>(At.Y));
			ASSERT_GE(At.Z, Ground + 150.0 - 1e-3) << *Shot.Key << " step " << Step;
			// Notes whether the plain orbit would have come too close to the ground. With a focus
			// at 0, a height of 450 and ground at 400, the camera would be at 450 but needs 550.
			// Without such a spot the height check above would prove nothing.
			bGroundInTheWay |= Camera->FocusPoint.Z + Shot.Height < Ground + 150.0;
		}
	}
	EXPECT_GT(Places, 5);
	// The slopes of the sample world do rise above the plain orbit somewhere.
	EXPECT_TRUE(bGroundInTheWay);
}

TEST(LiveCameraTest, ACampWakesWhenTheShotLooksAtIt)
{
	FLiveCameraWindow Window;
	ARpgLiveCamera* Camera = Window.Camera();
	ASSERT_TRUE(Camera);
	const FRpgLiveShot* Camp = nullptr;
	// Kept in a variable because Camp points into this array, and the lambda below reads it until
	// the end of the test.
	const TArray<FRpgLiveShot> Shots = ShotsOf(*Camera);
	for (const FRpgLiveShot& Shot : Shots)
	{
		if (Shot.Key.StartsWith("camp:") && Shot.Caption.StartsWith("A camp"))
		{
			Camp = &Shot;
			break;
		}
	}
	ASSERT_TRUE(Camp);
	auto EnemiesNear = [&] {
		int32 Count = 0;
		for (const ARpgEnemyCharacter* Enemy : Window.All<ARpgEnemyCharacter>())
		{
			// Counts enemies within 3000 units on the ground plane, using squared distances and
			// leaving height out.
			Count += FVector::DistSquared2D(PlaceOf(Enemy), Camp->Focus) < 3000.0 * 3000.0 ? 1 : 0;
		}
		return Count;
	};
	// The camp must be empty at first, or the enemies found later wouldn't show that the camera
	// woke it.
	EXPECT_EQ(EnemiesNear(), 0);
	Show(*Camera, *Camp);
	Window.Tick(1.0);
	EXPECT_GT(EnemiesNear(), 0);
}

TEST(LiveCameraTest, ADeadSubjectStaysFourSecondsAndAVanishedOneEndsTheShotAtOnce)
{
	FLiveCameraWindow Window;
	ARpgLiveCamera* Camera = Window.Camera();
	ASSERT_TRUE(Camera);
	const FVector Start = Window.GameMode()->StartPoint();
	ARpgEnemyCharacter* Dying = Window.GameMode()->SpawnEnemy(PlainEnemy(Window.Pack()), 1, Start);
	// Stands 400 units away from the other enemy, and each of them gets a shot of its own.
	ARpgEnemyCharacter* Vanishing = Window.GameMode()->SpawnEnemy(PlainEnemy(Window.Pack()), 1, Start + FVector(400.0, 0.0, 0.0));
	ASSERT_TRUE(Dying && Vanishing);
	// Builds a fresh list and returns the shot by value, since the list is gone when the lambda
	// ends. If the actor has no shot, the test fails and an empty shot is returned.
	auto ShotOf = [&](const AActor* Actor) {
		const TArray<FRpgLiveShot> Shots = ShotsOf(*Camera);
		const FRpgLiveShot* Found = Shots.FindByPredicate([&](const FRpgLiveShot& S) { return S.Subject.Get() == Actor; });
		EXPECT_TRUE(Found);
		return Found ? *Found : FRpgLiveShot();
	};

	Show(*Camera, ShotOf(Dying));
	const FString DyingKey = Camera->Shot.Key;
	// Sets only the flag, so the body stays in the world and the shot keeps a valid subject.
	Dying->Combat->bDead = true;
	Window.Tick(3.5);
	EXPECT_EQ(Camera->Shot.Key, DyingKey);
	// 3.5 seconds are still within the four, and one more makes 4.5, which is past them.
	Window.Tick(1.0);
	EXPECT_NE(Camera->Shot.Key, DyingKey);

	Show(*Camera, ShotOf(Vanishing));
	const FString VanishingKey = Camera->Shot.Key;
	Vanishing->Destroy();
	Window.Tick(0.1);
	EXPECT_NE(Camera->Shot.Key, VanishingKey);
	EXPECT_FALSE(Camera->Shot.Subject.IsValid() && Camera->Shot.Subject.Get() == Vanishing);
}

TEST(LiveCameraTest, AStatusFileThatCannotBeWrittenGivesOneWarningAndTheTourGoesOn)
{
	FLiveCameraWindow Window;
	ARpgLiveCamera* Camera = Window.Camera();
	ASSERT_TRUE(Camera);
	const std::filesystem::path Path(*ARpgLiveCamera::CaptionsPath());
	// Removes what an earlier run may have left, a file as well as a folder.
	std::filesystem::remove_all(Path);
	// A folder where the file should be: neither the write nor the rename can succeed.
	std::filesystem::create_directories(Path / "in-the-way");
	{
		// The capture covers just this one call, so a warning from elsewhere in the tour isn't
		// counted.
		FLogCapture Log;
		Camera->WriteCaptions();
		int32 Warnings = 0;
		for (const FLogLine& Line : Log.GetLines())
		{
			Warnings += Line.Verbosity == ELogVerbosity::Warning ? 1 : 0;
		}
		EXPECT_EQ(Warnings, 1);
	}
	// The time of the next write must move on even when writing fails, so that the camera keeps
	// trying.
	const double Before = Camera->NextCaptionWrite;
	Window.Tick(6.0);
	EXPECT_GT(Camera->NextCaptionWrite, Before);
	EXPECT_TRUE(std::filesystem::is_directory(Path));
	std::filesystem::remove_all(Path);

	// With the folder gone, a later attempt has to succeed by itself, without a restart of the
	// camera.
	Window.Tick(5.0);
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *ARpgLiveCamera::CaptionsPath()));
	EXPECT_TRUE(Text.Contains("\"caption\""));
	EXPECT_TRUE(Text.Contains("\"title\": \"" + Window.Pack().World.Title + "\""));
}

TEST(LiveCameraNetTest, AJoinedCameraPicksTheFightShotsByTheirWeights)
{
	// No live camera switch here: the watcher joins as a plain player with a hero, and the camera
	// is spawned by hand further down.
	FCommandLine::Set(*TestCommandLine());
	FNetCopy Host;
	FNetCopy Watcher;
	LoadSamplePack(Host);
	LoadSamplePack(Watcher);
	const int32 Port = FreePort();
	ASSERT_TRUE(Host.Host(Port, "RpgGameMode"));
	Watcher.Join(Port);
	ASSERT_TRUE(Pump({&Host, &Watcher}, [&] { return HeroOf(Watcher) && HostCopyOf(Host, Watcher); }, 10.0));
	ARpgPlayerCharacter* Fighter = HostCopyOf(Host, Watcher);
	ARpgGameMode* Mode = Host.World()->GetAuthGameMode<ARpgGameMode>();
	// The enemy is spawned on the host, 600 units from the hero, close enough for the camera to
	// treat the two as fighting.
	ARpgEnemyCharacter* Foe = Mode->SpawnEnemy(PlainEnemy(Host.GameInstance->GetSubsystem<URpgPackSubsystem>()->Pack), 1, PlaceOf(Fighter) + FVector(600.0, 0.0, 0.0));
	ASSERT_TRUE(Foe);
	// The camera will look at the watcher's world, so the enemy has to arrive there before shots
	// are built.
	ASSERT_TRUE(Pump({&Host, &Watcher}, [&] { return Watcher.Find<ARpgEnemyCharacter>(Foe) != nullptr; }, 5.0));

	ARpgLiveCamera* Camera = Watcher.World()->SpawnActor<ARpgLiveCamera>(FVector::ZeroVector, FRotator::ZeroRotator);
	ASSERT_TRUE(Camera);
	TArray<FRpgLiveShot> Shots = ShotsOf(*Camera);
	float Sum = 0.0f;
	float FightWeight = 0.0f;
	int32 Heroes = 0;
	int32 Enemies = 0;
	for (const FRpgLiveShot& Shot : Shots)
	{
		Sum += Shot.Weight;
		if (Cast<ARpgPlayerCharacter>(Shot.Subject.Get()))
		{
			++Heroes;
			EXPECT_TRUE(Shot.bFight) << *Shot.Key;
			EXPECT_FLOAT_EQ(Shot.Weight, 8.0f);
			EXPECT_FLOAT_EQ(Shot.Distance, 950.0f);
			EXPECT_FLOAT_EQ(Shot.Height, 450.0f);
			EXPECT_TRUE(Shot.Caption.EndsWith(", fighting " + Watcher.Find<ARpgEnemyCharacter>(Foe)->GetDisplayName())) << *Shot.Caption;
			FightWeight += Shot.Weight;
		}
		else if (Cast<ARpgEnemyCharacter>(Shot.Subject.Get()))
		{
			++Enemies;
		}
	}
	EXPECT_GE(Heroes, 1);
	ASSERT_GE(Enemies, 1);
	// A second pass, because the share of each enemy needs the full count from the first. Plain
	// enemies split a weight of 4: with two of them each shot weighs 2.
	for (const FRpgLiveShot& Shot : Shots)
	{
		if (const ARpgEnemyCharacter* Enemy = Cast<ARpgEnemyCharacter>(Shot.Subject.Get()); Enemy && !Enemy->bIsBoss)
		{
			EXPECT_FLOAT_EQ(Shot.Weight, 4.0f / Enemies);
		}
	}

	// Many cuts from nowhere in particular, on a fixed stream: fights come up as often as their weight says.
	Camera->Random.Initialize(20261219);
	const int32 Cuts = 4000;
	int32 FightCuts = 0;
	for (int32 i = 0; i < Cuts; ++i)
	{
		// NextShot avoids the shot it is on. Emptying the key lifts that, so each cut draws from
		// the full list and the shares follow the weights.
		Camera->Shot.Key.Empty();
		Camera->NextShot();
		FightCuts += Camera->Shot.bFight ? 1 : 0;
	}
	// With 4000 cuts the share strays by about 0.008 at most in one standard deviation, so 0.03
	// leaves ample room. FightWeight sums hero shots only, so this relies on enemy shots not being
	// marked as fights.
	EXPECT_NEAR(static_cast<double>(FightCuts) / Cuts, FightWeight / Sum, 0.03);

	// With the enemy gone the heroes are shown calmly.
	const FName FoeName = Foe->GetFName();
	Foe->Destroy();
	ASSERT_TRUE(Pump({&Host, &Watcher}, [&] { return !Watcher.All<ARpgEnemyCharacter>().ContainsByPredicate([&](const ARpgEnemyCharacter* E) { return E->GetFName() == FoeName; }); }, 5.0));
	for (const FRpgLiveShot& Shot : ShotsOf(*Camera))
	{
		// Fighter is the host's copy while the subject is the watcher's, so the pointers differ
		// and the hero is recognised by standing within one unit of the same place.
		if (Cast<ARpgPlayerCharacter>(Shot.Subject.Get()) && FVector::DistSquared2D(PlaceOf(Shot.Subject.Get()), PlaceOf(Fighter)) < 1.0)
		{
			EXPECT_FALSE(Shot.bFight);
			EXPECT_FLOAT_EQ(Shot.Weight, 3.0f);
			EXPECT_FLOAT_EQ(Shot.Distance, 650.0f);
		}
	}
}
