#include "NetTestHelpers.h"

namespace
{
ANetTestPawn* HostPawnOf(FNetCopy& Host, FNetCopy& Client)
{
	// The host's copy of the pawn the client plays.
	return Host.Find<ANetTestPawn>(Client.LocalController() ? Client.LocalController()->GetPawn() : nullptr);
}
} // namespace

TEST(NetReplicationTest, ChangedPropertiesArriveWholeBeforeTheirHandlersRun)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy Client;
	ASSERT_TRUE(StartSession(Port, Host, {&Client}));
	ANetTestPawn* OnHost = HostPawnOf(Host, Client);
	ASSERT_NE(OnHost, nullptr);
	ANetTestPawn* OnClient = Client.Find<ANetTestPawn>(OnHost);
	ASSERT_NE(OnClient, nullptr);
	OnClient->Notified.Reset();

	// Two properties sharing one handler, and a third without: the handler sees all of them.
	OnHost->Title = "Knight";
	OnHost->ClassIndex = 2;
	OnHost->Level = 5;
	OnHost->Since = 12.5;
	OnHost->Mood = 3;
	ASSERT_TRUE(Pump({&Host, &Client}, [&] { return OnClient->Level == 5; }));
	EXPECT_EQ(OnClient->Title, "Knight");
	EXPECT_EQ(OnClient->ClassIndex, 2);
	EXPECT_EQ(OnClient->Since, 12.5);
	EXPECT_EQ(OnClient->Mood, 3);
	EXPECT_EQ(OnClient->Notified, (TArray<FString>{"stats Knight 2 level 5", "stats Knight 2 level 5"}));
	EXPECT_TRUE(OnHost->Notified.IsEmpty()) << "handlers run only on clients";

	// Unchanged values are not sent again: nothing to notify.
	OnClient->Notified.Reset();
	OnHost->Title = "Knight";
	PumpFrames({&Host, &Client}, 5);
	EXPECT_TRUE(OnClient->Notified.IsEmpty());

	// A value changed back on the client by hand is not the host's business: only host changes travel.
	OnHost->ClassIndex = 4;
	ASSERT_TRUE(Pump({&Host, &Client}, [&] { return OnClient->ClassIndex == 4; }));
	EXPECT_EQ(OnClient->Notified, (TArray<FString>{"stats Knight 4 level 5"}));
}

TEST(NetReplicationTest, ALateJoinerGetsCurrentValuesAndHandlersForNonDefaultOnes)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy First;
	ASSERT_TRUE(StartSession(Port, Host, {&First}));
	ANetTestPawn* OnHost = HostPawnOf(Host, First);
	ASSERT_NE(OnHost, nullptr);
	OnHost->Title = "Mage";
	OnHost->Level = 9;
	PumpFrames({&Host, &First}, 3);

	FNetCopy Late;
	Late.Join(Port);
	ASSERT_TRUE(Pump({&Host, &First, &Late}, [&] { return Late.IsJoined() && Late.Find<ANetTestPawn>(OnHost); }));
	ANetTestPawn* OnLate = Late.Find<ANetTestPawn>(OnHost);
	EXPECT_EQ(OnLate->Level, 9);
	EXPECT_EQ(OnLate->Title, "Mage");
	EXPECT_EQ(OnLate->Notified, (TArray<FString>{"stats Mage -1 level 9"})) << "the handler runs for an initially non-default value";
	EXPECT_TRUE(OnLate->HasActorBegunPlay());
}

TEST(NetReplicationTest, OwnerOnlyPropertiesReachOnlyTheOwningClient)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy Owner;
	FNetCopy Other;
	ASSERT_TRUE(StartSession(Port, Host, {&Owner, &Other}));
	ANetTestPawn* OnHost = HostPawnOf(Host, Owner);
	ASSERT_NE(OnHost, nullptr);
	OnHost->Gold = 250;
	OnHost->Items = {{FName("Potion"), 3, FString("red")}};
	OnHost->Level = 7;
	ANetTestPawn* OnOwner = Owner.Find<ANetTestPawn>(OnHost);
	ANetTestPawn* OnOther = Other.Find<ANetTestPawn>(OnHost);
	ASSERT_NE(OnOwner, nullptr);
	ASSERT_NE(OnOther, nullptr);
	ASSERT_TRUE(Pump({&Host, &Owner, &Other}, [&] { return OnOwner->Gold == 250 && OnOther->Level == 7; }));
	EXPECT_EQ(OnOwner->Items, OnHost->Items);
	EXPECT_TRUE(OnOwner->Notified.Contains("items 0 -> 1"));
	EXPECT_EQ(OnOther->Gold, 0);
	EXPECT_TRUE(OnOther->Items.IsEmpty());
	EXPECT_FALSE(OnOther->Notified.Contains("items 0 -> 1"));

	// A component's properties travel with its actor, under the same owner chain.
	OnHost->Stats->Charges = 3;
	OnHost->Stats->Health = 55.0f;
	ASSERT_TRUE(Pump({&Host, &Owner, &Other}, [&] { return OnOwner->Stats->Charges == 3 && OnOther->Stats->Health == 55.0f; }));
	EXPECT_EQ(OnOwner->Stats->Health, 55.0f);
	EXPECT_EQ(OnOwner->Stats->Notified, (TArray<FString>{"charges 3"}));
	EXPECT_EQ(OnOther->Stats->Charges, 0);
	EXPECT_TRUE(OnOther->Stats->Notified.IsEmpty());
}

TEST(NetReplicationTest, MovementReferencesAndDestructionReplicate)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy Client;
	ASSERT_TRUE(StartSession(Port, Host, {&Client}));
	ANetTestPawn* OnHost = HostPawnOf(Host, Client);
	ASSERT_NE(OnHost, nullptr);
	ANetTestBeacon* Beacon = Host.World()->SpawnActor<ANetTestBeacon>(FVector(100, 200, 300), FRotator(0, 45, 0));
	ASSERT_NE(Beacon, nullptr);
	Beacon->Target = OnHost;
	Beacon->Tint = FColor(10, 20, 30, 40);
	OnHost->SetActorLocation(FVector(500, -250, 90));

	ANetTestBeacon* OnClient = nullptr;
	ASSERT_TRUE(Pump({&Host, &Client}, [&] {
		OnClient = Client.Find<ANetTestBeacon>(Beacon);
		return OnClient && OnClient->Target.Get();
	}));
	EXPECT_EQ(OnClient->GetActorLocation(), FVector(100, 200, 300)) << "spawned where the host's is";
	EXPECT_EQ(OnClient->Target.Get(), Client.Find<ANetTestPawn>(OnHost)) << "an actor reference resolves to the client's copy";
	EXPECT_EQ(OnClient->Tint, FColor(10, 20, 30, 40));
	EXPECT_EQ(OnClient->GetLocalRole(), ROLE_SimulatedProxy);
	ANetTestPawn* PawnOnClient = Client.Find<ANetTestPawn>(OnHost);
	ASSERT_TRUE(Pump({&Host, &Client}, [&] { return PawnOnClient->GetActorLocation().Equals(FVector(500, -250, 90)); }));

	Beacon->Destroy();
	const TWeakObjectPtr<ANetTestBeacon> Watch(OnClient);
	ASSERT_TRUE(Pump({&Host, &Client}, [&] { return !Watch.IsValid(); }));
	EXPECT_TRUE(Client.All<ANetTestBeacon>().IsEmpty());
}

TEST(NetReplicationTest, ClientsEstimateTheServerTime)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy Client;
	// The host has run a while before anyone joins.
	ASSERT_TRUE(Host.Host(Port));
	PumpFrames({&Host}, 60);
	Client.Join(Port);
	ASSERT_TRUE(Pump({&Host, &Client}, [&] { return Client.IsJoined() && Client.World()->GetGameState(); }));
	PumpFrames({&Host, &Client}, 10);
	const double HostTime = Host.World()->GetGameState()->GetServerWorldTimeSeconds();
	const double ClientTime = Client.World()->GetGameState()->GetServerWorldTimeSeconds();
	EXPECT_GT(HostTime, 2.0);
	EXPECT_NEAR(ClientTime, HostTime, 0.2);
	EXPECT_GT(HostTime - Client.World()->GetTimeSeconds(), 1.5) << "the client's own clock started later";
}

TEST(NetReplicationTest, TheOwnerMovesItsPawnWithinTheAllowedSpeed)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy Owner;
	FNetCopy Watcher;
	ASSERT_TRUE(StartSession(Port, Host, {&Owner, &Watcher}));
	ANetTestPawn* Mine = Cast<ANetTestPawn>(Owner.LocalController()->GetPawn());
	ASSERT_NE(Mine, nullptr);
	ANetTestPawn* OnHost = Host.Find<ANetTestPawn>(Mine);
	ANetTestPawn* Seen = Watcher.Find<ANetTestPawn>(Mine);
	ASSERT_NE(OnHost, nullptr);
	ASSERT_NE(Seen, nullptr);
	const FVector Start = OnHost->GetActorLocation();

	// 450 units a second (the limit is 600), one step per frame, turned to face +y: the host takes
	// every move.
	Owner.LocalController()->SetControlRotation(FRotator(0, 90, 0));
	for (int32 Frame = 1; Frame <= 30; ++Frame)
	{
		Mine->SetActorLocation(Start + FVector(15.0 * Frame, 0, 0));
		PumpFrames({&Host, &Owner, &Watcher}, 1);
	}
	const FVector End = Start + FVector(450, 0, 0);
	ASSERT_TRUE(Pump({&Host, &Owner, &Watcher}, [&] { return OnHost->GetActorLocation().Equals(End, 0.01) && Seen->GetActorLocation().Equals(End, 0.01); }));
	EXPECT_NEAR(OnHost->GetActorRotation().Yaw, 90.0, 0.01);
	EXPECT_NEAR(Seen->GetActorRotation().Yaw, 90.0, 0.01);
	EXPECT_TRUE(Mine->GetActorLocation().Equals(End, 0.01)) << "an accepted move is not sent back";

	// Far faster than allowed: refused, and the owner is put back where the host has it.
	Mine->SetActorLocation(End + FVector(5000, 0, 0));
	ASSERT_TRUE(Pump({&Host, &Owner, &Watcher}, [&] { return Mine->GetActorLocation().Equals(End, 0.01); }));
	EXPECT_TRUE(OnHost->GetActorLocation().Equals(End, 0.01));
	EXPECT_TRUE(Seen->GetActorLocation().Equals(End, 0.01));

	// Non-finite positions never get in.
	Mine->SetActorLocation(FVector(std::nan(""), 0, 0));
	PumpFrames({&Host, &Owner, &Watcher}, 5);
	EXPECT_FALSE(OnHost->GetActorLocation().ContainsNaN());
}

TEST(NetReplicationTest, EveryFramesValueReachesEachClientAndAQuietFrameSendsOnlyTheTime)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy A;
	FNetCopy B;
	ASSERT_TRUE(StartSession(Port, Host, {&A, &B}));
	ANetTestPawn* OnHost = HostPawnOf(Host, A);
	ASSERT_NE(OnHost, nullptr);
	PumpFrames({&Host, &A, &B}, 5);
	ANetTestPawn* OnA = A.Find<ANetTestPawn>(OnHost);
	ANetTestPawn* OnB = B.Find<ANetTestPawn>(OnHost);
	ASSERT_NE(OnA, nullptr);
	ASSERT_NE(OnB, nullptr);
	OnA->Notified.Reset();
	OnB->Notified.Reset();

	// A value a frame, back to one sent before, and once the same twice: each frame's change is sent to
	// every client, nothing for the frame without one.
	for (const char* Title : {"Knight", "Mage", "Knight", "Knight", "Rogue", ""})
	{
		OnHost->Title = Title;
		PumpFrames({&Host, &A, &B}, 1);
	}
	PumpFrames({&Host, &A, &B}, 5);
	const TArray<FString> Expected = {"stats Knight -1 level 1", "stats Mage -1 level 1", "stats Knight -1 level 1", "stats Rogue -1 level 1", "stats  -1 level 1"};
	EXPECT_EQ(OnA->Notified, Expected) << "the owner";
	EXPECT_EQ(OnB->Notified, Expected) << "another client";

	// Nothing changes: a client hears the server time (its type, length and a double) and nothing else.
	TArray<uint64> Before;
	for (const UNetConnection* Connection : Host.World()->GetNetDriver()->ClientConnections)
	{
		Before.Add(Connection->GetBytesSent());
	}
	constexpr int32 QuietFrames = 10;
	PumpFrames({&Host, &A, &B}, QuietFrames);
	const TArray<UNetConnection*>& Connections = Host.World()->GetNetDriver()->ClientConnections;
	ASSERT_EQ(Connections.Num(), 2);
	for (int32 i = 0; i < Connections.Num(); ++i)
	{
		EXPECT_EQ(Connections[i]->GetBytesSent() - Before[i], QuietFrames * (1 + 1 + sizeof(double))) << "connection " << i;
	}

	// A late joiner gets what is current, and the others still hear the next change.
	FNetCopy Late;
	Late.Join(Port);
	ASSERT_TRUE(Pump({&Host, &A, &B, &Late}, [&] { return Late.IsJoined() && Late.Find<ANetTestPawn>(OnHost); }));
	OnHost->Title = "Bard";
	ASSERT_TRUE(Pump({&Host, &A, &B, &Late}, [&] { return Late.Find<ANetTestPawn>(OnHost)->Title == "Bard" && OnA->Title == "Bard" && OnB->Title == "Bard"; }));
	EXPECT_EQ(OnA->Notified.Last(), "stats Bard -1 level 1");
	EXPECT_EQ(OnB->Notified.Last(), "stats Bard -1 level 1");
}

namespace
{
// A host and three clients that joined one at a time, so that ids and names come out the same on every
// run, and what the host sends each of them from here on: every packet's bytes as a count and a digest,
// but for the server time that closes each unreliable one.
struct FRecordedSession
{
	struct FSent
	{
		uint64 Bytes = 0;
		uint64 Digest = 14695981039346656037ull;
		bool operator==(const FSent&) const = default;
	};

	FNetCopy Host;
	FNetCopy A;
	FNetCopy B;
	FNetCopy C;
	ANetTestPawn* PawnA = nullptr;
	ANetTestPawn* PawnB = nullptr;
	ANetTestPawn* PawnC = nullptr;
	TArray<FSent> Sent;

	bool Start()
	{
		const int32 Port = FreePort();
		if (!Host.Host(Port))
		{
			return false;
		}
		TArray<FNetCopy*> All = {&Host};
		for (FNetCopy* Client : {&A, &B, &C})
		{
			Client->Join(Port);
			All.Add(Client);
			if (!Pump(All, [&] { return Client->IsJoined() && Client->LocalController() && Client->LocalController()->GetPawn(); }))
			{
				return false;
			}
		}
		PumpFrames(All, 10);
		PawnA = HostPawnOf(Host, A);
		PawnB = HostPawnOf(Host, B);
		PawnC = HostPawnOf(Host, C);
		if (!(PawnA && PawnB && PawnC) || Connections().Num() != 3)
		{
			return false;
		}
		Sent.SetNum(Connections().Num());
		for (int32 i = 0; i < Connections().Num(); ++i)
		{
			Connections()[i]->OnPacketSent = [this, i](const TArray<uint8>& Packet, bool bReliable) {
				int32 Num = Packet.Num();
				if (!bReliable)
				{
					constexpr int32 TimeMessage = 1 + 1 + sizeof(double);
					ASSERT_GE(Num, TimeMessage);
					ASSERT_EQ(Packet[Num - TimeMessage], static_cast<uint8>(BmNet::EMessage::Time));
					Num -= TimeMessage;
				}
				FSent& Into = Sent[i];
				auto Mix = [&](uint8 Byte) { Into.Digest = (Into.Digest ^ Byte) * 1099511628211ull; };
				Mix(bReliable ? 1 : 0);
				for (int32 Shift = 0; Shift < 32; Shift += 8)
				{
					Mix(static_cast<uint8>(Num >> Shift));
				}
				for (int32 Byte = 0; Byte < Num; ++Byte)
				{
					Mix(Packet[Byte]);
				}
				Into.Bytes += static_cast<uint64>(Num);
			};
		}
		return true;
	}
	const TArray<UNetConnection*>& Connections() { return Host.World()->GetNetDriver()->ClientConnections; }
	// Only the host runs a script, so nothing a client sends can land in it at a varying frame.
	void Frame() { Host.GameInstance->Tick(1.0f / 30.0f); }
	void ExpectSent(const TArray<FSent>& Expected)
	{
		for (UNetConnection* Connection : Connections())
		{
			Connection->OnPacketSent = nullptr;
		}
		for (int32 i = 0; i < Connections().Num(); ++i)
		{
			EXPECT_EQ(Sent[i], Expected[i]) << "client " << i << " was sent " << Sent[i].Bytes << " bytes, digest " << Sent[i].Digest;
		}
	}
};
} // namespace

TEST(NetReplicationTest, EachClientIsSentTheSameBytesThroughAScriptedScene)
{
	FRecordedSession Session;
	ASSERT_TRUE(Session.Start());
	FNetCopy& Host = Session.Host;
	ANetTestPawn* PawnA = Session.PawnA;
	ANetTestPawn* PawnB = Session.PawnB;
	ANetTestPawn* PawnC = Session.PawnC;
	auto Frame = [&] { Session.Frame(); };
	// Plain and owner-only values, on the actor and on its component.
	PawnA->Title = "Knight";
	PawnA->Level = 4;
	PawnA->Gold = 70;
	PawnA->Stats->Charges = 2;
	PawnB->Stats->Health = 80.0f;
	Frame();
	// The host puts B's pawn elsewhere (its owner is told too); a new actor refers to another.
	PawnB->SetActorLocation(PawnB->GetActorLocation() + FVector(400, 0, 0));
	ANetTestBeacon* Beacon = Host.World()->SpawnActor<ANetTestBeacon>(FVector(100, 200, 300), FRotator(0, 45, 0));
	ASSERT_NE(Beacon, nullptr);
	Beacon->Target = PawnA;
	Beacon->Tint = FColor(10, 20, 30, 40);
	Frame();
	// An actor only its owner sees.
	PawnA->Title = "Mage";
	ANetTestBeacon* Private = Host.World()->SpawnActor<ANetTestBeacon>(FVector(-50, 0, 0), FRotator());
	ASSERT_NE(Private, nullptr);
	Private->bAlwaysRelevant = false;
	Private->bOnlyRelevantToOwner = true;
	Private->SetOwner(PawnA->GetController());
	Private->Tint = FColor(1, 2, 3, 4);
	Frame();
	// A value back to one sent before, one that never equals itself, remote calls of both kinds.
	PawnA->Title = "Knight";
	PawnC->Stats->Health = std::nanf("");
	PawnC->Items = {{FName("Potion"), 3, FString("red")}};
	Beacon->MulticastPing(7, FName("Bell"), PawnB);
	PawnA->ClientTell("hello", FNetTestItem{FName("Map"), 1, {}});
	Frame();
	// The private actor changes hands; A's pawn moves a little (its owner isn't told), C's a lot.
	Private->SetOwner(PawnB->GetController());
	PawnA->SetActorLocation(PawnA->GetActorLocation() + FVector(10, 0, 0));
	PawnC->SetActorLocation(PawnC->GetActorLocation() + FVector(0, 900, 0));
	Beacon->MulticastFlash(FVector(5, 0, 0));
	Frame();
	// An update too large to send, then one that fits again.
	PawnC->Items.SetNum(50000);
	PawnC->Level = 9;
	Frame();
	PawnC->Items.SetNum(2);
	Beacon->Destroy();
	Frame();
	for (int32 Quiet = 0; Quiet < 3; ++Quiet)
	{
		Frame();
	}
	Session.ExpectSent({{823, 9360215910168155971ull}, {873, 11656910174480763353ull}, {799, 10840881357369545461ull}});
}

TEST(NetReplicationTest, EachClientIsSentTheSameBytesWhileActorsMoveEveryFrame)
{
	FRecordedSession Session;
	ASSERT_TRUE(Session.Start());
	ANetTestPawn* PawnA = Session.PawnA;
	ANetTestPawn* PawnB = Session.PawnB;
	ANetTestPawn* PawnC = Session.PawnC;
	ANetTestBeacon* Beacon = Session.Host.World()->SpawnActor<ANetTestBeacon>(FVector(0, 0, 0), FRotator());
	ASSERT_NE(Beacon, nullptr);
	const FVector HomeB = PawnB->GetActorLocation();
	// Each step moves B's pawn (by more than its owner may stray on the odd ones) and now and then changes a
	// value, hides a pawn or hands the beacon over: the header alone, the header with values, values alone.
	struct FStep
	{
		FVector MoveB;
		int32 LevelB;
		bool bHideC;
		int32 BeaconOwner;
	};
	const FStep Steps[] = {
		{FVector(60, 0, 0), 1, false, 0},
		{FVector(120, 0, 0), 1, false, 0},
		{FVector(130, 0, 0), 2, false, 1},
		{FVector(120, 0, 0), 2, true, 1},
		{FVector(120, 0, 0), 3, true, 0},
		{FVector(60, 0, 0), 3, false, 0},
		{FVector(60, 0, 0), 3, false, 2},
		{FVector(0, 0, 0), 4, false, 2},
		{FVector(-0.0, 0, 0), 4, false, 0},
		{FVector(0, 0, 0), 4, false, 0},
	};
	ANetTestPawn* Pawns[] = {PawnA, PawnB, PawnC};
	for (const FStep& Step : Steps)
	{
		PawnB->SetActorLocation(HomeB + Step.MoveB);
		PawnB->Level = Step.LevelB;
		PawnC->SetActorHiddenInGame(Step.bHideC);
		Beacon->SetOwner(Step.BeaconOwner > 0 ? Pawns[Step.BeaconOwner - 1]->GetController() : nullptr);
		// A moves every step and its owner is told only now and then.
		PawnA->SetActorLocation(PawnA->GetActorLocation() + FVector(0, 20, 0));
		Session.Frame();
	}
	Session.Frame();
	Session.ExpectSent({{1353, 370069759400608984ull}, {1828, 13656790453243739878ull}, {1805, 14816796815598208561ull}});
}

// With nobody joined the host still numbers its replicated actors frame by frame, in the order they
// come: an actor switched to replicating later gets the next id at once, and one that went keeps its.
TEST(NetReplicationTest, AHostNobodyJoinedNumbersActorsAsTheyComeAndSwitch)
{
	FNetCopy Host;
	ASSERT_TRUE(Host.Host(FreePort()));
	UNetDriver* Driver = Host.World()->GetNetDriver();
	PumpFrames({&Host}, 2);
	ANetTestBeacon* First = Host.World()->SpawnActor<ANetTestBeacon>();
	ANetTestBeacon* Switched = Host.World()->SpawnActor<ANetTestBeacon>();
	Switched->SetReplicates(false);
	PumpFrames({&Host}, 1);
	const uint32 FirstId = Driver->GetNetIdForActor(First);
	EXPECT_NE(FirstId, 0u);
	EXPECT_EQ(Driver->GetNetIdForActor(Switched), 0u);

	PumpFrames({&Host}, 3);
	Switched->SetReplicates(true);
	PumpFrames({&Host}, 1);
	EXPECT_EQ(Driver->GetNetIdForActor(Switched), FirstId + 1);

	First->Destroy();
	PumpFrames({&Host}, 1);
	EXPECT_EQ(Driver->GetActorForNetId(FirstId), nullptr);
	ANetTestBeacon* Later = Host.World()->SpawnActor<ANetTestBeacon>();
	PumpFrames({&Host}, 1);
	EXPECT_EQ(Driver->GetNetIdForActor(Later), FirstId + 2);
	EXPECT_EQ(Driver->GetNetIdForActor(Switched), FirstId + 1);
}
