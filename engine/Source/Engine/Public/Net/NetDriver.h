#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Engine/Player.h"
#include "Engine/World.h"
#include "Net/NetSerialization.h"
#include "Net/NetworkFailure.h"
#include "Net/RemoteCall.h"

#include <functional>
#include <memory>

class UGameInstance;
class UNetDriver;

namespace BmNet
{
// A packet is a run of messages, each its type, a length and that many bytes.
enum class EMessage : uint8
{
	Hello = 1,
	Welcome,
	Refuse,
	Join,
	Spawn,
	Update,
	Destroy,
	Call,
	Time,
	Move,
};
// Opens a client's hello: "BMN1".
inline constexpr uint32 ProtocolMagic = 0x314E4D42;
} // namespace BmNet

// One end of a link between two copies. On a host, one per joined client, and the UPlayer its player
// controller plays for; on a client, the one link to its host (UNetDriver::ServerConnection).
class UNetConnection : public UPlayer
{
	GENERATED_BODY(UNetConnection, UPlayer)

public:
	UNetConnection();
	~UNetConnection() override;

	// The other end: Host is its address, Port its UDP port; Op holds the options it joined with.
	FURL URL;
	UNetDriver* Driver = nullptr;

	FString LowLevelGetRemoteAddress() const;
	bool IsClosed() const;
	// Ends the link; the other end hears Reason.
	void Close(const FString& Reason = FString());
	// Sends bytes exactly as given, outside the protocol (for tests of a hostile peer).
	void SendRawPacket(const TArray<uint8>& Bytes, bool bReliable);
	// What this end has handed to the transport for the other end since the link began: the packets'
	// bytes, without the transport's own headers, acknowledgements and resends.
	uint64 GetBytesSent() const;
	// Sees every packet this end hands to the transport, as it is handed over (for tests that hold
	// what a peer is sent byte for byte).
	std::function<void(const TArray<uint8>& Bytes, bool bReliable)> OnPacketSent;

	struct FState;
	FState& GetState() const { return *State; }

private:
	std::unique_ptr<FState> State;
};

// The network of one world: on a host it listens and replicates to every client connection; on a
// client it carries the join and applies what the host sends. The game instance ticks it: receive
// before the world ticks, replicate and send after.
class UNetDriver : public UObject, public IRemoteCallSink, public BmNet::INetObjectMap
{
	GENERATED_BODY(UNetDriver, UObject)

public:
	UNetDriver();
	~UNetDriver() override;

	bool IsServer() const { return bIsServer; }
	UNetConnection* ServerConnection = nullptr;
	TArray<UNetConnection*> ClientConnections;

	UWorld* GetWorld() const override { return World; }
	void SetWorld(UWorld* InWorld);
	UGameInstance* GetGameInstance() const { return GameInstance; }

	// Host: opens the UDP port. False (OutError says why) when it can't be bound.
	bool InitListen(UGameInstance* InGameInstance, UWorld* InWorld, int32 Port, FString& OutError);
	// Client: starts a join of host:port with the options of the join URL ("?RpgVersion=alpha1").
	bool InitConnect(UGameInstance* InGameInstance, const FString& Host, int32 Port, const FString& Options, FString& OutError);
	// Closes every connection and the port.
	void Shutdown();

	// Receives and handles what arrived.
	void TickDispatch(float DeltaSeconds);
	// Host: replicates actors and the server time to every client; both: sends what is queued.
	void TickFlush(float DeltaSeconds);

	// Client, during a join: the map the host runs, once it admitted us (empty before).
	const FString& GetWelcomeMap() const;
	// Client: call once the host's map is loaded into InWorld; the host then logs the player in.
	void NotifyClientWorldReady(UWorld* InWorld);
	bool IsJoined() const { return bJoined; }
	// Handles one packet as if it had come from From: what the receive loop does with each packet, also
	// for tests and the fuzz target, which have no transport. False when it was malformed (the receive
	// loop then closes a client's connection).
	bool ReceivePacket(UNetConnection& From, const uint8* Data, size_t Num);
	// What peers have sent that is not handed over yet, incomplete packets included.
	size_t GetIncomingBytesWaiting() const;
	// A failure to hand to the game instance (raised outside the driver's own loop).
	bool TakeFailure(ENetworkFailure::Type& OutType, FString& OutText);
	// How long a join may wait for the host's answer.
	double ConnectTimeoutSeconds = 10.0;
	// Host: a peer that has not said hello this long after connecting, or has not logged in this long
	// after being admitted, is dropped, so silent peers can't hold the slots.
	double HelloTimeoutSeconds = 5.0;
	double LoginTimeoutSeconds = 30.0;
	// Host: how many peers of one address may be joining (connected, not yet logged in) at once.
	// Players already logged in don't count, so several players behind one router still join.
	int32 MaxJoiningPerAddress = 8;

	bool SendRemoteCall(const FRemoteCallMessage& Message) override;
	uint32 GetNetIdForActor(const AActor* Actor) const override;
	AActor* GetActorForNetId(uint32 NetId) const override;

	// The client connection the actor belongs to through its owner chain (host), or null.
	static UNetConnection* GetOwningConnection(const AActor* Actor);

	struct FImpl;

private:
	friend class UNetConnection;
	void RaiseFailure(ENetworkFailure::Type Type, const FString& Text);

	std::unique_ptr<FImpl> Impl;
	UWorld* World = nullptr;
	UGameInstance* GameInstance = nullptr;
	bool bIsServer = false;
	bool bJoined = false;
	bool bHasFailure = false;
	ENetworkFailure::Type FailureType = ENetworkFailure::ConnectionLost;
	FString FailureText;
};
