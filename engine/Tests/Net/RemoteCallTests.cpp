/*
 * Runs a host and one or two clients as separate FNetCopy objects in one process and checks where
 * a remote call runs, in what order, and what bad bytes lead to. Each test starts a session on a
 * free port, uses Find to get another copy's version of the same actor, makes a call or sends a
 * hand-built packet, then pumps the copies until a condition holds. To show that something does
 * not happen there is no condition to wait for, so those checks pump a fixed number of frames
 * first.
 */
#include "NetTestHelpers.h"

namespace
{
// Gives the client's own copy of its pawn; pass it to Find on another FNetCopy to get the
// counterpart there. It is null while there is no controller or pawn, so wait conditions can test
// it on each pass.
ANetTestPawn* OwnPawn(FNetCopy& Client)
{
	return Client.LocalController() ? Cast<ANetTestPawn>(Client.LocalController()->GetPawn()) : nullptr;
}

bool IsNameKnown(const char* Text)
{
	// FNAME_Find only looks the text up. A plain FName(Text) would add it, and the test on unknown
	// names would then spoil its own check.
	return !FName(Text, FNAME_Find).IsNone();
}
} // namespace

TEST(NetRemoteCallTest, ServerCallsRunInOrderOnlyFromTheOwningConnection)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy Owner;
	FNetCopy Other;
	ASSERT_TRUE(StartSession(Port, Host, {&Owner, &Other}));
	ANetTestPawn* OwnerPawn = OwnPawn(Owner);
	ASSERT_NE(OwnerPawn, nullptr);
	ANetTestPawn* OnHost = Host.Find<ANetTestPawn>(OwnerPawn);
	ANetTestPawn* SeenByOther = Other.Find<ANetTestPawn>(OwnerPawn);
	ASSERT_NE(OnHost, nullptr);
	ASSERT_NE(SeenByOther, nullptr);

	TArray<int32> Expected;
	for (int32 i = 1; i <= 50; ++i)
	{
		// The same number is sent and recorded, so comparing the lists shows a lost, repeated or
		// swapped call.
		OwnerPawn->ServerAdd(i);
		Expected.Add(i);
	}
	EXPECT_TRUE(OwnerPawn->Received.IsEmpty()) << "a client's server call runs on the host, not here";
	ASSERT_TRUE(Pump({&Host, &Owner, &Other}, [&] { return OnHost->Received.Num() == 50; }));
	EXPECT_EQ(OnHost->Received, Expected) << "reliable calls arrive in order";

	// The capture has to exist before the call, or the host's line about dropping it could be
	// missed.
	FLogCapture Log;
	SeenByOther->ServerAdd(999);
	PumpFrames({&Host, &Owner, &Other}, 10);
	EXPECT_FALSE(OnHost->Received.Contains(999));
	EXPECT_TRUE(Log.GetLines().ContainsByPredicate([](const FLogLine& Line) { return Line.Text.Contains("ServerAdd") && Line.Text.Contains("does not own"); })) << "the host names the dropped call";
}

TEST(NetRemoteCallTest, ClientCallsReachOnlyTheOwner)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy Owner;
	FNetCopy Other;
	ASSERT_TRUE(StartSession(Port, Host, {&Owner, &Other}));
	ANetTestPawn* OnHost = Host.Find<ANetTestPawn>(OwnPawn(Owner));
	ASSERT_NE(OnHost, nullptr);
	for (const char* Text : {"one", "two", "three"})
	{
		OnHost->ClientTell(Text, FNetTestItem{FName("Key"), 1, {}});
	}
	EXPECT_TRUE(OnHost->Told.IsEmpty());
	ANetTestPawn* OnOwner = OwnPawn(Owner);
	ANetTestPawn* OnOther = Other.Find<ANetTestPawn>(OnHost);
	ASSERT_TRUE(Pump({&Host, &Owner, &Other}, [&] { return OnOwner->Told.Num() == 3; }));
	EXPECT_EQ(OnOwner->Told, (TArray<FString>{"one:Key", "two:Key", "three:Key"}));
	// The owner having its three calls says nothing about the other connection, so a stray call
	// gets a few more frames to show up.
	PumpFrames({&Host, &Owner, &Other}, 3);
	EXPECT_TRUE(OnOther->Told.IsEmpty());
}

TEST(NetRemoteCallTest, AMulticastRunsOnTheHostAndReachesEveryClient)
{
	const int32 Port = FreePort();
	FNetCopy Host;
	FNetCopy A;
	FNetCopy B;
	ASSERT_TRUE(StartSession(Port, Host, {&A, &B}));
	ANetTestPawn* About = Host.Find<ANetTestPawn>(OwnPawn(A));
	// Spawned and called in the same frame: the call still finds the actor over there.
	ANetTestBeacon* Beacon = Host.World()->SpawnActor<ANetTestBeacon>();
	Beacon->MulticastPing(7, FName("Boss"), About);
	// Checked before any pumping: the host runs its own multicast inside the call itself.
	EXPECT_EQ(Beacon->Pings, (TArray<FString>{FString::Printf("7 Boss %s", *About->GetName())}));
	auto Received = [&](FNetCopy& Copy) {
		// Find gives null until the beacon has reached this client, so the pointer is tested
		// before Pings is read.
		ANetTestBeacon* Mine = Copy.Find<ANetTestBeacon>(Beacon);
		return Mine && Mine->Pings.Num() == 1;
	};
	ASSERT_TRUE(Pump({&Host, &A, &B}, [&] { return Received(A) && Received(B); }));
	for (FNetCopy* Copy : {&A, &B})
	{
		// The text holds the name of the pawn passed as an argument, so a reference that arrived
		// as null or as another actor would not match.
		EXPECT_EQ(Copy->Find<ANetTestBeacon>(Beacon)->Pings[0], FString::Printf("7 Boss %s", *About->GetName()));
	}
	EXPECT_EQ(Beacon->Pings.Num(), 1) << "the host ran it once";

	// An unreliable one goes its own way and, on loopback, arrives too.
	Beacon->MulticastFlash(FVector(12, 0, 0));
	// No null check is needed here, because the wait above has already found the beacon on both
	// clients.
	auto Flashed = [&](FNetCopy& Copy) { return Copy.Find<ANetTestBeacon>(Beacon)->Pings.Contains("flash 12"); };
	EXPECT_TRUE(Pump({&Host, &A, &B}, [&] { return Flashed(A) && Flashed(B); }));
	EXPECT_EQ(Beacon->Pings.Num(), 2);
}

TEST(NetRemoteCallTest, MalformedPacketsCloseTheSenderAndNothingElse)
{
	struct FCase
	{
		const char* What;
		TArray<uint8> Bytes;
	};
	// The first byte is the message type; for type 8 a length and then the call follow. In "a call
	// cut short" the length 3 matches the three bytes after it, so the failure has to come from
	// reading the call, not from the length. In "an endless length" each length byte has its top
	// bit set, so the number never finishes.
	const FCase Cases[] = {
		{"random bytes", {0xde, 0xad, 0xbe, 0xef, 0x01, 0x02}},
		{"a length past the packet", {8, 0xff, 0xff, 0x03, 1, 2}},
		{"an endless length", {8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
		{"a call cut short", {8, 3, 1, 0, 0}},
		{"an unknown message", {200, 0}},
		{"a second hello", {1, 5, 0x42, 0x4d, 0x4e, 0x31, 0}},
	};
	int32 Port = 0;
	for (const FCase& Case : Cases)
	{
		// Each case costs the sender its connection, so every round builds new copies on a new
		// port.
		FNetCopy Host;
		FNetCopy Hostile;
		FNetCopy Honest;
		ASSERT_TRUE(StartSession(Port = FreePort(), Host, {&Hostile, &Honest})) << Case.What;
		Hostile.World()->GetNetDriver()->ServerConnection->SendRawPacket(Case.Bytes, true);
		ASSERT_TRUE(Pump({&Host, &Hostile, &Honest}, [&] { return Host.GameMode()->Logouts == 1; })) << Case.What;
		// Two clients joined and one was logged out, so a count of 2 includes the host's own
		// player.
		EXPECT_EQ(Host.GameMode()->GetNumPlayers(), 2) << Case.What;
		// The honest client still plays.
		ANetTestPawn* OnHost = Host.Find<ANetTestPawn>(OwnPawn(Honest));
		ASSERT_NE(OnHost, nullptr) << Case.What;
		OnHost->Level = 42;
		EXPECT_TRUE(Pump({&Host, &Hostile, &Honest}, [&] { return OwnPawn(Honest) && OwnPawn(Honest)->Level == 42; })) << Case.What;
		EXPECT_TRUE(Pump({&Host, &Hostile, &Honest}, [&] { return !Hostile.Failures.IsEmpty(); })) << Case.What;
	}
}

TEST(NetRemoteCallTest, NamesFromAClientAreLookedUpAndNeverAdded)
{
	// Each case names something no code in this process ever made; the client writes the call by hand
	// (as text, never as a name), so only the host's reading could add it.
	struct FCase
	{
		const char* What;
		// Component the call is aimed at; empty means the actor itself.
		const char* Sub;
		const char* Class;
		const char* Function;
		const char* Tag;
		// Component named in the reference argument; null sends an empty reference instead.
		const char* WhereSub;
		const char* Unseen;
		const char* Mark; // what ServerMark saw; null when the call must not run
		bool bCloses;
	};
	// An unknown function or class closes the connection, and an unknown target component only
	// drops the call. An unknown name inside an argument still lets the call run with that part
	// empty: the tag "UnseenTagQ7" with no reference is marked as "None none".
	const FCase Cases[] = {
		{"an unknown function", "", "NetTestPawn", "ServerUnseenFunctionQ7", "Boss", nullptr, "ServerUnseenFunctionQ7", nullptr, true},
		{"an unknown class", "", "UnseenClassQ7", "ServerMark", "Boss", nullptr, "UnseenClassQ7", nullptr, true},
		{"an unknown component as the target", "UnseenComponentQ7", "NetTestPawn", "ServerMark", "Boss", nullptr, "UnseenComponentQ7", nullptr, false},
		{"an unknown name as a value", "", "NetTestPawn", "ServerMark", "UnseenTagQ7", nullptr, "UnseenTagQ7", "None none", false},
		{"an unknown component in a reference", "", "NetTestPawn", "ServerMark", "Boss", "UnseenStatsQ7", "UnseenStatsQ7", "Boss none", false},
		{"known names", "", "NetTestPawn", "ServerMark", "Boss", "Stats", nullptr, "Boss Stats", false},
	};
	// The rows spell the class by hand; if its name changed, they would all turn into
	// unknown-class cases.
	ASSERT_EQ(ANetTestPawn::StaticClass()->GetFName().ToString(), "NetTestPawn");
	// Creates the name so that the host's lookup of "Boss" can succeed.
	const FName Boss("Boss");
	int32 Port = 0;
	for (const FCase& Case : Cases)
	{
		ASSERT_TRUE(!Case.Unseen || !IsNameKnown(Case.Unseen)) << Case.What;
		FNetCopy Host;
		FNetCopy Client;
		ASSERT_TRUE(StartSession(Port = FreePort(), Host, {&Client})) << Case.What;
		ANetTestPawn* Own = OwnPawn(Client);
		ANetTestPawn* OnHost = Host.Find<ANetTestPawn>(Own);
		ASSERT_NE(OnHost, nullptr);
		UNetDriver* Driver = Client.World()->GetNetDriver();
		const uint32 Id = Driver->GetNetIdForActor(Own);

		// The order is fixed: target id, component, class, function, then the arguments.
		BmNet::FNetWriter Payload;
		BmNet::NetWrite(Payload, Id);
		Payload.WriteText(Case.Sub);
		Payload.WriteText(Case.Class);
		Payload.WriteText(Case.Function);
		Payload.WriteText(Case.Tag);
		Payload.WriteVarUInt(Case.WhereSub ? Id : 0);
		// An id of 0 is the whole reference; a component name follows only a non-zero id.
		if (Case.WhereSub)
		{
			Payload.WriteText(Case.WhereSub);
		}
		TArray<uint8> Packet = {8};
		// The length goes before the payload but is known only once the payload is written, so it
		// gets a writer of its own.
		BmNet::FNetWriter Length;
		Length.WriteVarUInt(Payload.Num());
		Packet.Append(Length.GetBuffer().data(), static_cast<int32>(Length.Num()));
		Packet.Append(Payload.GetBuffer().data(), static_cast<int32>(Payload.Num()));
		Driver->ServerConnection->SendRawPacket(Packet, true);

		if (Case.bCloses)
		{
			EXPECT_TRUE(Pump({&Host, &Client}, [&] { return Host.GameMode()->Logouts == 1; })) << Case.What;
		}
		else if (Case.Mark)
		{
			EXPECT_TRUE(Pump({&Host, &Client}, [&] { return !OnHost->Marks.IsEmpty(); })) << Case.What;
			EXPECT_EQ(OnHost->Marks, (TArray<FString>{Case.Mark})) << Case.What;
		}
		else
		{
			PumpFrames({&Host, &Client}, 10);
			EXPECT_TRUE(OnHost->Marks.IsEmpty()) << Case.What;
			EXPECT_EQ(Host.GameMode()->Logouts, 0) << Case.What;
		}
		if (Case.Unseen)
		{
			EXPECT_FALSE(IsNameKnown(Case.Unseen)) << Case.What << ": the host added the client's name";
		}
	}
}
