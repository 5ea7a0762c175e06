/*
 * Runs a listen server and its clients in one process over loopback and checks joining, refusal,
 * travel, lost connections and limits on misbehaving peers. A test usually starts an FNetCopy as
 * host, lets others join, then gives Pump the copies taking part and a condition to wait for, and
 * asserts on the state that results. Where an outcome is already known, the condition accepts
 * failure as well as success, or runs on a few frames to catch something arriving late. Raw peers
 * are not among the copies Pump is given, so the conditions call their Service themselves; without
 * that they would not take part in the exchange.
 */
#include "NetTestHelpers.h"

#include "GameFramework/PlayerState.h"

TEST(NetConnectionTest, AJoinedClientPlaysItsOwnPawnOnTheHostsMap)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy Client;
	ASSERT_TRUE(StartSession(Port, Host, {&Client}));

	UWorld* ClientWorld = Client.World();
	EXPECT_EQ(Host.World()->GetNetMode(), NM_ListenServer);
	EXPECT_EQ(ClientWorld->GetNetMode(), NM_Client);
	ASSERT_NE(Host.World()->GetNetDriver(), nullptr);
	EXPECT_TRUE(Host.World()->GetNetDriver()->IsServer());
	UNetDriver* Driver = ClientWorld->GetNetDriver();
	ASSERT_NE(Driver, nullptr);
	EXPECT_FALSE(Driver->IsServer());
	ASSERT_NE(Driver->ServerConnection, nullptr);
	EXPECT_EQ(Driver->ServerConnection->URL.Host, "127.0.0.1");
	EXPECT_EQ(Driver->ServerConnection->URL.Port, Port);
	EXPECT_EQ(ClientWorld->GetMapName(), Host.World()->GetMapName());
	// The test names no options when it starts the session, yet the game mode sees the version
	// option, with its leading question mark.
	EXPECT_EQ(Host.GameMode()->LastOptions, "?RpgVersion=alpha1");

	// Host side: PreLogin, Login, PostLogin and RestartPlayer ran for the remote player.
	EXPECT_EQ(Host.GameMode()->PostLogins, 2) << "the host's own player and the client";
	EXPECT_EQ(Host.GameMode()->GetNumPlayers(), 2);
	EXPECT_EQ(Host.All<ANetTestPawn>().Num(), 2);

	// Client side: its controller is local and autonomous, its pawn too; the host's pawn is simulated.
	APlayerController* PC = Client.LocalController();
	ASSERT_NE(PC, nullptr);
	EXPECT_TRUE(PC->IsLocalController());
	EXPECT_EQ(PC->GetLocalRole(), ROLE_AutonomousProxy);
	EXPECT_NE(PC->GetHUD(), nullptr) << "the host's PostLogin makes the client's HUD over there";
	// Find is given the client's controller and yields the host's counterpart of it, so both ends
	// of one player are compared.
	EXPECT_EQ(Host.Find<APlayerController>(PC)->GetHUD(), nullptr) << "and none for it on the host";
	ANetTestPawn* Own = Cast<ANetTestPawn>(PC->GetPawn());
	ASSERT_NE(Own, nullptr);
	EXPECT_EQ(Own->GetLocalRole(), ROLE_AutonomousProxy);
	EXPECT_TRUE(Own->IsLocallyControlled());
	EXPECT_TRUE(Own->HasActorBegunPlay());
	// Counted because the loop alone would pass if the host's pawn had never arrived: with only
	// Own in the list, no check inside it runs.
	int32 Simulated = 0;
	for (ANetTestPawn* Pawn : Client.All<ANetTestPawn>())
	{
		if (Pawn != Own)
		{
			EXPECT_EQ(Pawn->GetLocalRole(), ROLE_SimulatedProxy);
			EXPECT_FALSE(Pawn->IsLocallyControlled());
			++Simulated;
		}
	}
	EXPECT_EQ(Simulated, 1);
	EXPECT_EQ(Client.All<APlayerController>().Num(), 1) << "a client has only its own controller";
	ASSERT_NE(ClientWorld->GetGameState(), nullptr) << "the game state is always relevant";
	// Player states differ from controllers here: the client has one for each of the two players,
	// but a controller only for itself.
	EXPECT_EQ(Client.All<APlayerState>().Num(), 2);
	EXPECT_TRUE(Client.Failures.IsEmpty());
}

TEST(NetConnectionTest, AdmissionFollowsPreLogin)
{
	struct FCase
	{
		const char* Options;
		bool bAdmitted;
		const char* Text;
	};
	// The comparison ignores case, so ALPHA1 gets in. A different version is quoted back in the
	// refusal, while a missing one is described as an older build.
	const FCase Cases[] = {
		{"RpgVersion=alpha1", true, ""},
		{"RpgVersion=ALPHA1", true, ""},
		{"RpgVersion=alpha2", false, "This server runs Brackenmoor Alpha 1, and your game is alpha2. Get the same version to join."},
		{"", false, "This server runs Brackenmoor Alpha 1, and your game is an older build. Get the same version to join."},
	};
	int32 Port = 0;
	for (const FCase& Case : Cases)
	{
		FNetCopy Host;
		FNetCopy Client;
		ASSERT_TRUE(Host.Host(Port = FreePort()));
		Client.Join(Port, Case.Options);
		// Either outcome ends the wait, so a refused case stops at its failure instead of running
		// out the time. Which outcome it was is checked afterwards against bAdmitted.
		const bool bSettled = Pump({&Host, &Client}, [&] { return Client.IsJoined() || !Client.Failures.IsEmpty(); });
		EXPECT_TRUE(bSettled) << Case.Options;
		EXPECT_EQ(Client.IsJoined(), Case.bAdmitted) << Case.Options;
		if (Case.bAdmitted)
		{
			EXPECT_TRUE(Client.Failures.IsEmpty());
			continue;
		}
		ASSERT_EQ(Client.Failures.Num(), 1) << Case.Options;
		EXPECT_EQ(Client.Failures[0].Key, ENetworkFailure::PendingConnectionFailure);
		EXPECT_EQ(Client.Failures[0].Value, Case.Text);
		// A failed join returns to the default map, standalone, with no network left.
		ASSERT_NE(Client.World(), nullptr);
		EXPECT_EQ(Client.World()->GetNetMode(), NM_Standalone);
		EXPECT_EQ(Client.World()->GetNetDriver(), nullptr);
		EXPECT_EQ(Client.GameInstance->GetPendingNetDriver(), nullptr);
		// Five more frames give a late login on the host or a second failure on the client the
		// chance to show up before the counts are checked.
		PumpFrames({&Host, &Client}, 5);
		EXPECT_EQ(Host.GameMode()->PostLogins, 1) << "only the host's own player";
		EXPECT_EQ(Client.Failures.Num(), 1) << "one failure, raised once";
	}
}

TEST(NetConnectionTest, OpenLevelJoinsOnTheNextFrame)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy Client;
	ASSERT_TRUE(Host.Host(Port));
	FString Error;
	ASSERT_TRUE(Client.GameInstance->LoadDefaultMap(Error));
	UWorld* Before = Client.World();
	UGameplayStatics::OpenLevel(Before, FName(FString::Printf("127.0.0.1:%d", Port)), true, "RpgVersion=alpha1");
	// Both checks run before any frame does: OpenLevel has only noted the request, so the old
	// world is still current and no pending driver exists. The pumping below carries out the
	// travel and the join.
	EXPECT_EQ(Client.World(), Before) << "travel never tears the world down inside the caller";
	EXPECT_EQ(Client.GameInstance->GetPendingNetDriver(), nullptr);
	EXPECT_TRUE(Pump({&Host, &Client}, [&] { return Client.IsJoined(); }));
}

TEST(NetConnectionTest, OpenLevelWithListenReopensTheMapAsAListenServer)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	// The listen option below names no port, so the host has to take it from the default URL. The
	// check on the world's URL further down proves that it did.
	Host.GameInstance->SetDefaultURLPort(Port);
	FString Error;
	ASSERT_TRUE(Host.GameInstance->LoadDefaultMap(Error));
	EXPECT_EQ(Host.World()->GetNetMode(), NM_Standalone);
	UGameplayStatics::OpenLevel(Host.World(), FName("/Game/Maps/Template"), true, "listen");
	// One tick has to be enough for the reopening, since the net mode is checked straight after
	// it.
	Host.GameInstance->Tick(1.0f / 30.0f);
	EXPECT_EQ(Host.World()->GetNetMode(), NM_ListenServer);
	ASSERT_NE(Host.World()->GetNetDriver(), nullptr);
	EXPECT_EQ(Host.World()->URL.Port, Port);

	FNetCopy Client;
	Client.Join(Port);
	EXPECT_TRUE(Pump({&Host, &Client}, [&] { return Client.IsJoined(); }));
}

TEST(NetConnectionTest, JoinFailuresReachTheFailureEvents)
{
	const int32 Port = FreePort();
	// Nobody listens on this port: the join times out.
	{
		FNetCopy Client;
		// Shortened so that the test does not sit through the normal connect timeout. FreePort
		// supplies the port and no host is started on it, so nothing answers.
		Client.GameInstance->SetNetConnectTimeout(0.3);
		Client.Join(Port);
		EXPECT_TRUE(Pump({&Client}, [&] { return !Client.Failures.IsEmpty(); }));
		ASSERT_EQ(Client.Failures.Num(), 1);
		EXPECT_EQ(Client.Failures[0].Key, ENetworkFailure::PendingConnectionFailure);
		EXPECT_TRUE(Client.Failures[0].Value.Contains("Timed out")) << *Client.Failures[0].Value;
		EXPECT_EQ(Client.World()->GetNetMode(), NM_Standalone);
	}
	// A port that is not a number is a bad URL: a travel failure, and the client stays where it is.
	{
		FNetCopy Client;
		TArray<FString> TravelFailures;
		Client.GameInstance->OnTravelFailure().AddLambda([&](UWorld*, ETravelFailure::Type Type, const FString& Text) { TravelFailures.Add(Text); });
		FString Error;
		ASSERT_TRUE(Client.GameInstance->LoadDefaultMap(Error));
		UWorld* Before = Client.World();
		UGameplayStatics::OpenLevel(Before, FName("127.0.0.1:http"), true, "");
		// The bad address is reported when the travel is processed in this tick, not by OpenLevel
		// itself. The same world pointer afterwards shows that the current map was not torn down
		// for it.
		Client.GameInstance->Tick(1.0f / 30.0f);
		ASSERT_EQ(TravelFailures.Num(), 1);
		EXPECT_TRUE(TravelFailures[0].Contains("not a server address"));
		EXPECT_EQ(Client.World(), Before);
	}
}

TEST(NetConnectionTest, ASecondHostOnTheSamePortReportsTheListenFailure)
{
	const int32 Port = FreePort();
	FNetCopy First;
	ASSERT_TRUE(First.Host(Port));
	FNetCopy Second;
	FString Error;
	// A listen failure is not a load failure: LoadMap returns true and the world exists, but
	// without a net driver. First must stay alive through this call, because it holds the port.
	ASSERT_TRUE(Second.GameInstance->LoadMap("/Game/Maps/Template", FString::Printf("?listen?port=%d", Port), Error)) << "the map still loads";
	EXPECT_EQ(Second.World()->GetNetDriver(), nullptr);
	ASSERT_EQ(Second.Failures.Num(), 1);
	EXPECT_EQ(Second.Failures[0].Key, ENetworkFailure::NetDriverListenFailure);
	EXPECT_TRUE(Second.Failures[0].Value.Contains(FString::Printf("%d", Port)));
}

TEST(NetConnectionTest, LeavingLogsOutAndALostHostReturnsTheClientHome)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy Stays;
	FNetCopy Leaves;
	ASSERT_TRUE(StartSession(Port, Host, {&Stays, &Leaves}));
	EXPECT_EQ(Host.GameMode()->GetNumPlayers(), 3);
	EXPECT_EQ(Stays.All<ANetTestPawn>().Num(), 3);

	Leaves.Leave();
	// Waits for both ends, as the host's logout and the removal of the pawn on the remaining
	// client need not happen in the same frame. Three pawns become two: the host's and that of
	// Stays.
	EXPECT_TRUE(Pump({&Host, &Stays}, [&] { return Host.GameMode()->Logouts == 1 && Stays.All<ANetTestPawn>().Num() == 2; }));
	EXPECT_EQ(Host.GameMode()->GetNumPlayers(), 2);
	EXPECT_EQ(Host.All<ANetTestPawn>().Num(), 2) << "the leaver's pawn goes with it";

	Host.Leave();
	EXPECT_TRUE(Pump({&Stays}, [&] { return !Stays.Failures.IsEmpty(); }));
	ASSERT_EQ(Stays.Failures.Num(), 1);
	EXPECT_EQ(Stays.Failures[0].Key, ENetworkFailure::ConnectionLost);
	EXPECT_EQ(Stays.World()->GetNetMode(), NM_Standalone);
	EXPECT_EQ(Stays.World()->GetNetDriver(), nullptr);
}

TEST(NetConnectionTest, AHostShutDownWithPlayersLetsGoOfTheirControllers)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy A;
	FNetCopy B;
	ASSERT_TRUE(StartSession(Port, Host, {&A, &B}));
	UNetDriver* Driver = Host.World()->GetNetDriver();
	// A copy of the list, so the loop below still visits both connections whatever Shutdown does
	// to the driver's own array. The connection objects themselves must outlive Shutdown, since
	// the loop reads them.
	const TArray<UNetConnection*> Connections = Driver->ClientConnections;
	ASSERT_EQ(Connections.Num(), 2);

	// Called directly while the world still holds the controllers, so the cleared pointers can be
	// checked before Leave frees anything.
	Driver->Shutdown();
	for (UNetConnection* Connection : Connections)
	{
		EXPECT_TRUE(Connection->IsClosed());
		EXPECT_EQ(Connection->PlayerController, nullptr) << "the world frees its controllers once the driver is shut down";
	}
	// The world goes (freeing the controllers), then the driver, which shuts down once more: under
	// AddressSanitizer this touches nothing freed.
	Host.Leave();
	EXPECT_TRUE(Pump({&A, &B}, [&] { return !A.Failures.IsEmpty() && !B.Failures.IsEmpty(); }));
}

TEST(NetConnectionTest, SilentPeersDontKeepARealClientOut)
{
	// 64 peers connect at the transport level (every slot the host has) and never say hello.
	struct FCase
	{
		const char* What;
		int32 MaxJoiningPerAddress;
		int32 SlotsTaken;
	};
	// With a limit of 8, 56 of the 64 peers are turned away and 8 slots fill. With a limit of 64
	// the address limit no longer bites and all 64 slots fill, so only the time limit can make
	// room.
	const FCase Cases[] = {
		{"all from one address: past the limit they are refused", 8, 8},
		{"as if from many addresses: dropped once their time to say hello is up", 64, 64},
	};
	int32 Port = 0;
	for (const FCase& Case : Cases)
	{
		FNetCopy Host;
		ASSERT_TRUE(Host.Host(Port = FreePort())) << Case.What;
		UNetDriver* Driver = Host.World()->GetNetDriver();
		Driver->MaxJoiningPerAddress = Case.MaxJoiningPerAddress;
		FRawPeers Silent(64, "127.0.0.2");
		Silent.Connect(Port, 64);
		int32 MostJoining = 0;
		ASSERT_TRUE(Pump({&Host}, [&] {
			Silent.Service();
			MostJoining = FMath::Max(MostJoining, Driver->ClientConnections.Num());
			return MostJoining >= Case.SlotsTaken;
		})) << Case.What;
		// The wait above ends as soon as the expected count is reached. These ten frames would
		// reveal a further peer let in beyond it, such as a ninth when the limit is 8.
		for (int32 Frame = 0; Frame < 10; ++Frame)
		{
			PumpFrames({&Host}, 1);
			Silent.Service();
			MostJoining = FMath::Max(MostJoining, Driver->ClientConnections.Num());
		}
		EXPECT_EQ(MostJoining, Case.SlotsTaken) << Case.What;

		FNetCopy Client;
		// Long enough that the client does not give up while the silent peers hold all the slots;
		// the limit handed to Pump bounds the wait instead.
		Client.GameInstance->SetNetConnectTimeout(600.0);
		Client.Join(Port);
		EXPECT_TRUE(Pump({&Host, &Client}, [&] {
			Silent.Service();
			return Client.IsJoined();
		}, 10.0)) << Case.What;
		EXPECT_TRUE(Pump({&Host, &Client}, [&] {
			Silent.Service();
			return Silent.NumConnected() == 0;
		})) << Case.What << ": every silent peer goes";
		EXPECT_EQ(Host.GameMode()->PostLogins, 2) << Case.What;
	}
}

TEST(NetConnectionTest, APeerCantParkIncompletePacketsPastItsCap)
{
	// One datagram of 40 first fragments, each making room for a 1 MB packet whose rest never comes.
	struct FCase
	{
		const char* What;
		bool bLogsIn;
		size_t MostWaiting;
	};
	// The 40 fragments together claim 40 MB. Before login the cap of 70 KB is below even one 1 MB
	// packet; once logged in, 2 MB leaves room for at most two.
	const FCase Cases[] = {
		{"before it has logged in", false, 70 * 1024},
		{"once it plays", true, 2 * 1024 * 1024},
	};
	int32 Port = 0;
	for (const FCase& Case : Cases)
	{
		FNetCopy Host;
		FNetCopy Honest;
		ASSERT_TRUE(StartSession(Port = FreePort(), Host, {&Honest})) << Case.What;
		UNetDriver* Driver = Host.World()->GetNetDriver();
		FRawPeers Hostile(1, "127.0.0.2");
		Hostile.Connect(Port, 1);
		ASSERT_TRUE(Pump({&Host, &Honest}, [&] {
			Hostile.Service();
			return Hostile.NumConnected() == 1 && Driver->ClientConnections.Num() == 2;
		})) << Case.What;
		if (Case.bLogsIn)
		{
			// Handwritten messages stand in for a real client's login. They worked if PostLogins
			// reaches 3: the host's own player, the honest client and this peer.
			Hostile.Send(0, {1, 23, 0x42, 0x4d, 0x4e, 0x31, 18, '?', 'R', 'p', 'g', 'V', 'e', 'r', 's', 'i', 'o', 'n', '=', 'a', 'l', 'p', 'h', 'a', '1'});
			Hostile.Send(0, {4, 0});
			ASSERT_TRUE(Pump({&Host, &Honest}, [&] {
				Hostile.Service();
				return Host.GameMode()->PostLogins == 3;
			})) << Case.What;
		}
		Hostile.SendFirstFragments(0, 40, 1024 * 1024);
		size_t MostWaiting = 0;
		const bool bClosed = Pump({&Host, &Honest}, [&] {
			Hostile.Service();
			// The peak is kept because the waiting bytes may be gone again by the time the peer is
			// dropped.
			MostWaiting = FMath::Max(MostWaiting, Driver->GetIncomingBytesWaiting());
			return Hostile.NumConnected() == 0;
		});
		EXPECT_LE(MostWaiting, Case.MostWaiting) << Case.What;
		EXPECT_TRUE(bClosed) << Case.What << ": the host lets go of it";

		// Large honest packets still go through, both ways.
		ANetTestPawn* Own = Cast<ANetTestPawn>(Honest.LocalController()->GetPawn());
		ANetTestPawn* OnHost = Host.Find<ANetTestPawn>(Own);
		// At 200 KB the text is larger than the cap before login, yet well below the 2 MB one. It
		// is sent from the host's copy of the pawn and must turn up on the client's.
		const FString Long = FString::ChrN(200 * 1024, 'x');
		OnHost->ClientTell(Long, FNetTestItem{FName("Key"), 1, {}});
		EXPECT_TRUE(Pump({&Host, &Honest}, [&] { return Own->Told.Num() == 1; })) << Case.What;
		// Only a peer that had logged in counts as a logout when dropped; the one refused before
		// login leaves the count at 0.
		EXPECT_EQ(Host.GameMode()->Logouts, Case.bLogsIn ? 1 : 0) << Case.What;
	}
}

TEST(NetConnectionTest, APeerThatKeepsFailingIsLoggedOnceThenCounted)
{
	// The same address comes back 30 times, each time from a new port, and is refused each time.
	struct FCase
	{
		const char* What;
		TArray<uint8> Bytes;
	};
	const FCase Cases[] = {
		{"a refused version", {1, 23, 0x42, 0x4d, 0x4e, 0x31, 18, '?', 'R', 'p', 'g', 'V', 'e', 'r', 's', 'i', 'o', 'n', '=', 'a', 'l', 'p', 'h', 'a', '2'}},
		{"a malformed hello", {0xde, 0xad, 0xbe, 0xef}},
	};
	int32 Port = 0;
	for (const FCase& Case : Cases)
	{
		FNetCopy Host;
		ASSERT_TRUE(Host.Host(Port = FreePort())) << Case.What;
		FLogCapture Log;
		for (int32 Try = 0; Try < 30; ++Try)
		{
			// Made anew in each round, so the previous peer is destroyed first and the host sees a
			// fresh connection from the same address.
			FRawPeers Peer(1, "127.0.0.2");
			Peer.Connect(Port, 1);
			ASSERT_TRUE(Pump({&Host}, [&] {
				Peer.Service();
				return Peer.NumConnected() == 1;
			})) << Case.What;
			Peer.Send(0, Case.Bytes);
			ASSERT_TRUE(Pump({&Host}, [&] {
				Peer.Service();
				return Peer.NumConnected() == 0;
			})) << Case.What << ": the host closes it";
		}
		// Filters the log again at each call, so the second call also sees what Leave wrote.
		// Matching on the address keeps unrelated lines out of the count.
		auto Lines = [&] { return Log.GetLines().FilterByPredicate([](const FLogLine& Line) { return Line.Text.Contains("127.0.0.2"); }); };
		EXPECT_EQ(Lines().Num(), 1) << Case.What;
		// Leaving makes the host write the summary: of 30 refusals the first had its own line,
		// which leaves 29 to be counted.
		Host.Leave();
		const TArray<FLogLine> After = Lines();
		ASSERT_EQ(After.Num(), 2) << Case.What;
		EXPECT_TRUE(After[1].Text.Contains("29 more faults")) << *After[1].Text;
	}
}

TEST(NetConnectionTest, AnIdleHostHearsAPeerKnockAgainOnceTheLastOneLeft)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	ASSERT_TRUE(Host.Host(Port));
	UNetDriver* Driver = Host.World()->GetNetDriver();
	// Frames with nobody there, then a knock, twice: the second comes once the host is idle again.
	// Idle long enough for the host to wait for datagrams in the background.
	for (int32 Knock = 0; Knock < 2; ++Knock)
	{
		PumpFrames({&Host}, 5);
		// The condition is never true, so this runs for its whole time limit and the result is
		// ignored on purpose.
		Pump({&Host}, [] { return false; }, 0.1);
		FRawPeers Peer(1, "127.0.0.3");
		Peer.Connect(Port, 1);
		ASSERT_TRUE(Pump({&Host}, [&] {
			Peer.Service();
			return Peer.NumConnected() == 1 && Driver->ClientConnections.Num() == 1;
		})) << Knock;
		// Only starts the disconnect; the peer must go on being serviced below until both sides
		// have let go. Otherwise the next round would not begin with an idle host.
		enet_peer_disconnect(Peer.Peers[0], 0);
		ASSERT_TRUE(Pump({&Host}, [&] {
			Peer.Service();
			return Driver->ClientConnections.IsEmpty() && Peer.NumConnected() == 0;
		})) << Knock;
	}
}
