#pragma once

#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "Components/ActorComponent.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/GameStateBase.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PawnMovementComponent.h"
#include "GameFramework/PlayerController.h"
#include "Kismet/GameplayStatics.h"
#include "Net/NetDriver.h"
#include "Net/UnrealNetwork.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback port that is free for UDP (the game) and TCP (the pack share) alike. Every network test
// takes its ports from here: fixed ones collide with parallel test processes.
inline int32 FreePort()
{
	for (int32 Attempt = 0; Attempt < 50; ++Attempt)
	{
		const int Udp = ::socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t Length = sizeof(Address);
		::bind(Udp, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
		::getsockname(Udp, reinterpret_cast<sockaddr*>(&Address), &Length);
		const int Tcp = ::socket(AF_INET, SOCK_STREAM, 0);
		const bool bFree = ::bind(Tcp, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0;
		::close(Tcp);
		::close(Udp);
		if (bFree)
		{
			return ntohs(Address.sin_port);
		}
	}
	ADD_FAILURE() << "no free port";
	return 0;
}

// A record carried by replicated arrays and remote calls.
struct FNetTestItem
{
	FName Key;
	int32 Count = 0;
	TOptional<FString> Note;
	bool operator==(const FNetTestItem&) const = default;
	BM_NET_FIELDS(Key, Count, Note)
};

// Admits only copies of the same build, and counts who came and went.
class ANetTestGameMode : public AGameModeBase
{
	GENERATED_BODY(ANetTestGameMode, AGameModeBase)

public:
	ANetTestGameMode();
	void PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage) override;
	void PostLogin(APlayerController* NewPlayer) override;
	void Logout(AController* Exiting) override;

	int32 PostLogins = 0;
	int32 Logouts = 0;
	FString LastOptions;
};

// A replicated component: its properties travel with its actor.
class UNetTestStats : public UActorComponent
{
	GENERATED_BODY(UNetTestStats, UActorComponent)

public:
	UNetTestStats() { SetIsReplicatedByDefault(true); }
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
	void OnRep_Charges() { Notified.Add(FString::Printf("charges %d", Charges)); }

	int32 Charges = 0;
	float Health = 100.0f;
	TArray<FString> Notified;
};

// Movement with a speed limit and nothing else: the test moves the pawn by hand.
class UNetTestMovement : public UPawnMovementComponent
{
	GENERATED_BODY(UNetTestMovement, UPawnMovementComponent)

public:
	float GetMaxSpeed() const override { return 600.0f; }
};

class ANetTestPawn : public APawn
{
	GENERATED_BODY(ANetTestPawn, APawn)

public:
	ANetTestPawn();
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

	void OnRep_Stats();
	void OnRep_Items(const TArray<FNetTestItem>& Old);

	void ServerAdd(int32 Value);
	void ServerAdd_Implementation(int32 Value) { Received.Add(Value); }
	void ServerMark(FName Tag, UNetTestStats* Where);
	void ServerMark_Implementation(FName Tag, UNetTestStats* Where) { Marks.Add(FString::Printf("%s %s", *Tag.ToString(), Where ? *Where->GetName() : "none")); }
	void ClientTell(const FString& Text, FNetTestItem Item);
	void ClientTell_Implementation(const FString& Text, FNetTestItem Item) { Told.Add(Text + ":" + Item.Key.ToString()); }

	UNetTestStats* Stats = nullptr;
	int32 Level = 1;
	int32 Gold = 0;
	FString Title;
	int32 ClassIndex = -1;
	double Since = 0.0;
	uint8 Mood = 0;
	TArray<FNetTestItem> Items;

	TArray<FString> Notified;
	TArray<int32> Received;
	TArray<FString> Marks;
	TArray<FString> Told;
};

// A plain replicated actor every client sees.
class ANetTestBeacon : public AActor
{
	GENERATED_BODY(ANetTestBeacon, AActor)

public:
	ANetTestBeacon();
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
	void MulticastPing(int32 Value, FName Tag, ANetTestPawn* About);
	void MulticastPing_Implementation(int32 Value, FName Tag, ANetTestPawn* About);
	void MulticastFlash(FVector Where);
	void MulticastFlash_Implementation(FVector Where) { Pings.Add(FString::Printf("flash %.0f", Where.X)); }

	TWeakObjectPtr<ANetTestPawn> Target;
	FColor Tint;
	TArray<FString> Pings;
};

// One copy of the game in this process: a host or a client.
struct FNetCopy
{
	std::unique_ptr<UGameInstance> GameInstance;
	TArray<TPair<ENetworkFailure::Type, FString>> Failures;

	FNetCopy()
	{
		GameInstance.reset(NewObject<UGameInstance>());
		FProjectSettings Settings;
		Settings.GameDefaultMap = "/Game/Maps/Template";
		Settings.ServerDefaultMap = Settings.GameDefaultMap;
		GameInstance->SetProjectSettings(Settings);
		GameInstance->Init();
		GameInstance->OnNetworkFailure().AddLambda([this](UWorld*, UNetDriver*, ENetworkFailure::Type Type, const FString& Text) { Failures.Add(TPair<ENetworkFailure::Type, FString>(Type, Text)); });
	}
	~FNetCopy()
	{
		if (GameInstance)
		{
			GameInstance->Shutdown();
		}
	}

	// GameMode: the class name of the host's game mode (a game's own, say).
	bool Host(int32 Port, const FString& GameMode = "NetTestGameMode")
	{
		FString Error;
		const bool bLoaded = GameInstance->LoadMap("/Game/Maps/Template", FString::Printf("?listen?port=%d?game=%s", Port, *GameMode), Error);
		EXPECT_TRUE(bLoaded) << *Error;
		return bLoaded && GameInstance->GetNetDriver();
	}
	// Starts in the default map, then asks to join; the join happens on the next frames.
	void Join(int32 Port, const FString& Options = "RpgVersion=alpha1")
	{
		FString Error;
		ASSERT_TRUE(GameInstance->LoadDefaultMap(Error)) << *Error;
		UGameplayStatics::OpenLevel(World(), FName(FString::Printf("127.0.0.1:%d", Port)), true, Options);
	}
	void Leave()
	{
		GameInstance->Shutdown();
		GameInstance.reset();
	}

	UWorld* World() const { return GameInstance ? GameInstance->GetWorld() : nullptr; }
	ANetTestGameMode* GameMode() const { return World() ? World()->GetAuthGameMode<ANetTestGameMode>() : nullptr; }
	bool IsJoined() const { return World() && World()->GetNetMode() == NM_Client && World()->GetNetDriver() && World()->GetNetDriver()->IsJoined(); }
	APlayerController* LocalController() const { return GameInstance ? GameInstance->GetFirstLocalPlayerController() : nullptr; }

	template <typename T>
	TArray<T*> All() const
	{
		TArray<T*> Out;
		if (World())
		{
			for (TActorIterator<T> It(World()); It; ++It)
			{
				Out.Add(*It);
			}
		}
		return Out;
	}
	// The copy of Source (an actor of another copy) in this copy, found by name.
	template <typename T>
	T* Find(const AActor* Source) const
	{
		for (T* Actor : All<T>())
		{
			if (Source && Actor->GetFName() == Source->GetFName())
			{
				return Actor;
			}
		}
		return nullptr;
	}
};

// Ticks every copy in turn, a frame at a time, until Done says so or two seconds of wall time pass.
inline bool Pump(const TArray<FNetCopy*>& Copies, const std::function<bool()>& Done, double MaxSeconds = 2.0)
{
	const auto Start = std::chrono::steady_clock::now();
	while (std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() < MaxSeconds)
	{
		for (FNetCopy* Copy : Copies)
		{
			if (Copy->GameInstance)
			{
				Copy->GameInstance->Tick(1.0f / 30.0f);
			}
		}
		if (Done())
		{
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return Done();
}

// A few more frames, for what should not happen.
inline void PumpFrames(const TArray<FNetCopy*>& Copies, int32 Frames)
{
	for (int32 i = 0; i < Frames; ++i)
	{
		for (FNetCopy* Copy : Copies)
		{
			if (Copy->GameInstance)
			{
				Copy->GameInstance->Tick(1.0f / 30.0f);
			}
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
}

// Host on Port and join it with every client; true once each client plays its own pawn.
inline bool StartSession(int32 Port, FNetCopy& Host, const TArray<FNetCopy*>& Clients)
{
	if (!Host.Host(Port))
	{
		return false;
	}
	TArray<FNetCopy*> All = {&Host};
	for (FNetCopy* Client : Clients)
	{
		Client->Join(Port);
		All.Add(Client);
	}
	return Pump(All, [&] {
		for (FNetCopy* Client : Clients)
		{
			APlayerController* PC = Client->LocalController();
			if (!Client->IsJoined() || !PC || !PC->GetPawn())
			{
				return false;
			}
		}
		return true;
	});
}

// Peers that speak raw ENet to a host on loopback: what a hostile program can do below the protocol.
struct FRawPeers
{
	ENetHost* Host = nullptr;
	TArray<ENetPeer*> Peers;

	// From is the address they come from: any 127.x.y.z is loopback, so a test can tell them from its
	// honest copies (which come from 127.0.0.1).
	FRawPeers(int32 Count, const char* From)
	{
		enet_initialize();
		ENetAddress Bind;
		enet_address_set_host_ip(&Bind, From);
		Bind.port = 0;
		Host = enet_host_create(&Bind, static_cast<size_t>(Count), 2, 0, 0);
	}
	~FRawPeers()
	{
		if (Host)
		{
			enet_host_destroy(Host);
		}
	}
	void Connect(int32 Port, int32 Count)
	{
		ENetAddress Address;
		enet_address_set_host(&Address, "127.0.0.1");
		Address.port = static_cast<enet_uint16>(Port);
		for (int32 i = 0; i < Count; ++i)
		{
			Peers.Add(enet_host_connect(Host, &Address, 2, 0));
		}
	}
	// Answers the transport (acknowledgements, pings) and drops whatever arrives.
	void Service()
	{
		ENetEvent Event;
		while (Host && enet_host_service(Host, &Event, 0) > 0)
		{
			if (Event.type == ENET_EVENT_TYPE_RECEIVE)
			{
				enet_packet_destroy(Event.packet);
			}
		}
	}
	void Send(int32 Index, const TArray<uint8>& Bytes)
	{
		enet_peer_send(Peers[Index], 0, enet_packet_create(Bytes.GetData(), static_cast<size_t>(Bytes.Num()), ENET_PACKET_FLAG_RELIABLE));
		enet_host_flush(Host);
	}
	// One datagram, made by hand, holding the first fragment of Count packets of TotalLength bytes each
	// whose other fragments never come.
	void SendFirstFragments(int32 Index, int32 Count, uint32 TotalLength)
	{
		ENetPeer* Peer = Peers[Index];
		TArray<uint8> Datagram;
		const enet_uint16 HeaderBits = ENET_HOST_TO_NET_16(static_cast<enet_uint16>(Peer->outgoingPeerID | (Peer->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT)));
		Datagram.Append(reinterpret_cast<const uint8*>(&HeaderBits), 2);
		// Past the next packet the peer would send, so none of them can be handed over.
		const enet_uint16 First = static_cast<enet_uint16>(Peer->channels[0].outgoingReliableSequenceNumber + 2);
		for (int32 i = 0; i < Count; ++i)
		{
			ENetProtocolSendFragment Fragment = {};
			const enet_uint16 Sequence = static_cast<enet_uint16>(First + i);
			Fragment.header.command = ENET_PROTOCOL_COMMAND_SEND_FRAGMENT;
			Fragment.header.channelID = 0;
			Fragment.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(Sequence);
			Fragment.startSequenceNumber = ENET_HOST_TO_NET_16(Sequence);
			Fragment.dataLength = ENET_HOST_TO_NET_16(1);
			Fragment.fragmentCount = ENET_HOST_TO_NET_32(2);
			Fragment.fragmentNumber = 0;
			Fragment.totalLength = ENET_HOST_TO_NET_32(TotalLength);
			Fragment.fragmentOffset = 0;
			Datagram.Append(reinterpret_cast<const uint8*>(&Fragment), sizeof(Fragment));
			Datagram.Add(0x55);
		}
		ENetBuffer Buffer;
		Buffer.data = Datagram.GetData();
		Buffer.dataLength = static_cast<size_t>(Datagram.Num());
		enet_socket_send(Host->socket, &Peer->address, &Buffer, 1);
	}
	int32 NumConnected() const
	{
		int32 Num = 0;
		for (const ENetPeer* Peer : Peers)
		{
			Num += Peer && Peer->state == ENET_PEER_STATE_CONNECTED ? 1 : 0;
		}
		return Num;
	}
};
