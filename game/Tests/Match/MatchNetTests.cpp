/*
 * Runs a host and its clients as separate copies of the game in one process and checks what
 * crosses the connection: who is let in, where heroes stand, who hears a message and which remote
 * requests count. A request goes out through a client's copy of a hero or controller, and its
 * effect is judged on the host's copy. Copies advance inside Pump and PumpFrames, so checks on
 * delivered state come after one of them. The name test needs no connection and calls the game
 * mode's login functions directly. The command line belongs to the whole process, so changing it
 * affects host and clients alike.
 */
#include "Components/CapsuleComponent.h"
#include "GameFramework/PlayerState.h"
#include "MatchNetSession.h"
#include "RpgCombatComponent.h"
#include "RpgSound.h"

TEST(MatchAdmissionTest, OnlyTheSameBuildIsAdmitted)
{
	struct FCase
	{
		const char* Options;
		const char* Refusal; // null: admitted
	};
	// The first two rows differ only in letter case and both get in. The refusals differ in
	// wording: one calls the client's build older, the other quotes the id it sent.
	const FCase Cases[] = {
		{"RpgVersion=alpha1", nullptr},
		{"RpgVersion=ALPHA1", nullptr},
		{"", "This server runs Brackenmoor Alpha 1, and your game is an older build. Get the same version to join."},
		{"RpgVersion=alpha2", "This server runs Brackenmoor Alpha 1, and your game is alpha2. Get the same version to join."},
	};
	FCommandLine::Set(*TestCommandLine());
	FNetCopy Host;
	LoadSamplePack(Host);
	ASSERT_TRUE(Host.Host(FreePort(), "RpgGameMode"));
	// FreePort() was passed straight in above, so the number the clients need is read back from
	// the host's URL.
	const int32 Port = Host.World()->URL.Port;
	for (const FCase& Case : Cases)
	{
		FNetCopy Client;
		LoadSamplePack(Client);
		// Only what the case sends, not the build id every join of the game carries.
		Client.GameInstance->SetDefaultJoinOptions(FString());
		Client.Join(Port, Case.Options);
		if (!Case.Refusal)
		{
			EXPECT_TRUE(Pump({&Host, &Client}, [&] { return HeroOf(Client) != nullptr; }, 10.0)) << Case.Options;
			EXPECT_TRUE(Client.Failures.IsEmpty()) << Case.Options;
			continue;
		}
		EXPECT_TRUE(Pump({&Host, &Client}, [&] { return !Client.Failures.IsEmpty(); }, 10.0)) << Case.Options;
		// The wait above may time out without ending the test, so this stops it before Failures[0]
		// is read from an empty array.
		ASSERT_FALSE(Client.Failures.IsEmpty());
		EXPECT_EQ(Client.Failures[0].Key, ENetworkFailure::PendingConnectionFailure);
		EXPECT_EQ(Client.Failures[0].Value, FString(Case.Refusal));
		EXPECT_FALSE(Client.IsJoined());
	}
}

// Three players join after the host as numbers 2 to 4 and all leave, yet the next must be 5. A
// name taken from the current player count would be "Player 2" again.
TEST(MatchAdmissionTest, NamesAreNeverReusedWithinAMapLoad)
{
	FMatchCopy Copy;
	Copy.Play();
	ARpgGameMode* GameMode = Copy.GameMode();
	EXPECT_EQ(Copy.Controller()->PlayerState->GetPlayerName(), "Player 1") << "the host's own player";
	TArray<APlayerController*> Joined;
	for (int32 i = 0; i < 3; ++i)
	{
		FString Error;
		APlayerController* Player = GameMode->Login(nullptr, ROLE_AutonomousProxy, FString(), FString(), FUniqueNetIdRepl(), Error);
		ASSERT_NE(Player, nullptr) << *Error;
		GameMode->PostLogin(Player);
		Joined.Add(Player);
	}
	for (APlayerController* Player : Joined)
	{
		GameMode->Logout(Player);
		Player->Destroy();
	}
	FString Error;
	APlayerController* Fifth = GameMode->Login(nullptr, ROLE_AutonomousProxy, FString(), FString(), FUniqueNetIdRepl(), Error);
	ASSERT_NE(Fifth, nullptr);
	GameMode->PostLogin(Fifth);
	EXPECT_EQ(Fifth->PlayerState->GetPlayerName(), "Player 5") << "the fourth to join after the host";
}

TEST(MatchNetTest, EachClientsHeroStandsOnTheBuiltGroundOfTheSameWorld)
{
	FMatchSession Session;
	ASSERT_TRUE(Session.Start());
	// Start() waits for the heroes only. Each client reports its finished ground separately
	// through bWorldBuilt.
	ASSERT_TRUE(Pump(Session.All(), [&] { return Session.One.World()->GetGameState<ARpgGameState>()->bWorldBuilt && Session.Two.World()->GetGameState<ARpgGameState>()->bWorldBuilt; }, 10.0));
	PumpFrames(Session.All(), 30);
	for (FNetCopy* Client : {&Session.One, &Session.Two})
	{
		const ARpgGameState* GameState = Client->World()->GetGameState<ARpgGameState>();
		EXPECT_EQ(GameState->Layout.Seed, Session.Host.World()->GetGameState<ARpgGameState>()->Layout.Seed);
		const ARpgPlayerCharacter* Hero = HeroOf(*Client);
		const FVector At = Hero->GetActorLocation();
		// The actor's location is the capsule's centre, so half its height comes off before the
		// ground height does. The check then accepts a gap of 0 to 10.
		const double Feet = At.Z - Hero->GetCapsuleComponent()->GetScaledCapsuleHalfHeight() - GameState->Layout.HeightAt(static_cast<float>(At.X), static_cast<float>(At.Y));
		EXPECT_NEAR(Feet, 5.0, 5.0);
	}
}

TEST(MatchNetTest, MessagesAndSoundsReachThePlayerTheyAreFor)
{
	FMatchSession Session;
	ASSERT_TRUE(Session.Start());
	ASSERT_TRUE(Session.ForgetFirstMessages());
	ARpgPlayerCharacter* HostSideOfOne = HostCopyOf(Session.Host, Session.One);
	HostSideOfOne->TellPlayer("Only for one.");
	PlaySoundForPlayer(HostSideOfOne, FName("level_up"));
	Session.Host.World()->GetGameState<ARpgGameState>()->MulticastMessage("For everyone.");
	EXPECT_TRUE(Pump(Session.All(), [&] { return RpgController(Session.One)->Messages.Contains("For everyone.") && RpgController(Session.Two)->Messages.Contains("For everyone."); }, 5.0));
	// The broadcast was sent last. These extra frames let a duplicate or a message to the wrong
	// player arrive before the exact comparisons.
	PumpFrames(Session.All(), 10);
	EXPECT_EQ(RpgController(Session.One)->Messages, TArray<FString>({"Only for one.", "For everyone."}));
	EXPECT_EQ(RpgController(Session.Two)->Messages, TArray<FString>({"For everyone."}));
	EXPECT_EQ(RpgController(Session.Host)->Messages, TArray<FString>({"For everyone."})) << "the host's own player sees it once";
}

TEST(MatchNetTest, HostileRequestsChangeNothing)
{
	FMatchSession Session;
	ASSERT_TRUE(Session.Start());
	ARpgPlayerCharacter* HostSideOfOne = HostCopyOf(Session.Host, Session.One);
	ARpgPlayerCharacter* HostSideOfTwo = HostCopyOf(Session.Host, Session.Two);
	const int32 LevelOfOne = HostSideOfOne->Combat->Level;

	// Two asks for abilities of One's hero, and both send nonsense for their own.
	ARpgPlayerCharacter* OneAsSeenByTwo = Session.Two.Find<ARpgPlayerCharacter>(HostSideOfOne);
	ASSERT_NE(OneAsSeenByTwo, nullptr);
	for (int32 i = 0; i < 20; ++i)
	{
		OneAsSeenByTwo->ServerUseAbilitySlot(0, 0.0f, false, FVector::ZeroVector);
		OneAsSeenByTwo->ServerChooseNextClass();
		// Each of these three requests has one bad value and is otherwise in order, so rejecting
		// one says nothing about the others.
		HeroOf(Session.Two)->ServerUseAbilitySlot(0, NAN, false, FVector::ZeroVector);
		HeroOf(Session.Two)->ServerUseAbilitySlot(0, 0.0f, true, FVector(NAN, 0.0, 0.0));
		HeroOf(Session.Two)->ServerUseAbilitySlot(99, 0.0f, false, FVector::ZeroVector);
		// Test commands from a remote player need a host started to allow them.
		RpgController(Session.One)->RunTest(0);
	}
	PumpFrames(Session.All(), 30);
	EXPECT_TRUE(HostSideOfOne->Combat->Cooldowns.IsEmpty());
	EXPECT_TRUE(HostSideOfTwo->Combat->Cooldowns.IsEmpty());
	EXPECT_EQ(HostSideOfOne->ClassIndex, 0);
	EXPECT_EQ(HostSideOfOne->Combat->Level, LevelOfOne);

	// The host is already running, so this relies on the flag being read when a request is
	// handled. The same command now working shows that the earlier ones were refused, not lost.
	FCommandLine::Set(*TestCommandLine("-nullrhi -nosound -RpgAllowTestCommands"));
	RpgController(Session.One)->RunTest(0);
	EXPECT_TRUE(Pump(Session.All(), [&] { return HostSideOfOne->Combat->Level == LevelOfOne + 1; }, 5.0));
	// The wait above is an EXPECT, so this line restores the shared command line even when it
	// fails.
	FCommandLine::Set(*TestCommandLine());
}
