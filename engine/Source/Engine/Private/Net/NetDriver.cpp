#include "Net/NetDriver.h"

#include "Components/ActorComponent.h"
#include "Engine/GameInstance.h"
#include "GameFramework/Controller.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/GameStateBase.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PawnMovementComponent.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "Net/UnrealNetwork.h"

#include <enet/enet.h>
#include <enet/time.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

DEFINE_LOG_CATEGORY_STATIC(LogNetDriver, Log, All);

namespace
{
using namespace BmNet;

constexpr uint8 ReliableChannel = 0;
constexpr uint8 UnreliableChannel = 1;
constexpr size_t ChannelCount = 2;
constexpr size_t MaxClients = 64;
constexpr size_t MaxPacketBytes = 1024 * 1024;
// A reliable packet is closed and a new one begun past this size.
constexpr size_t PacketSplitBytes = 60 * 1024;
// What one peer may have waiting in incomplete or undelivered packets. The transport makes room for a
// whole packet at its first fragment, so without a cap a few small datagrams park megabytes. A peer
// that is still joining sends only its hello.
constexpr size_t MaxWaitingBytesJoining = BmNet::MaxStringBytes + 4 * 1024;
constexpr size_t MaxWaitingBytesPlaying = 2 * MaxPacketBytes;

// How far the owner's own pawn may stray from where the host has it before the host puts it back:
// about what the host's own step of the pawn between two moves can add.
constexpr double MoveTolerance = 50.0;
// The move budget builds up at the allowed speed and keeps at most this much travel time, so that
// moves bunched by the network pass and a faster pace never does.
constexpr double MoveBudgetSeconds = 0.5;
constexpr double MoveSpeedSlack = 1.05;
// Up and down (jumps, falls) are checked against this speed.
constexpr double MaxVerticalSpeed = 4000.0;

// ENet's start-up concerns the whole OS process, not one copy.
bool EnsureEnet()
{
	static std::once_flag Once;
	static bool bReady = false;
	std::call_once(Once, [] { bReady = enet_initialize() == 0; });
	return bReady;
}

void AppendMessage(FNetWriter& Packet, EMessage Type, const FNetWriter& Payload)
{
	Packet.WriteUInt8(static_cast<uint8>(Type));
	Packet.WriteVarUInt(Payload.Num());
	Packet.WriteBytes(Payload.GetBuffer().data(), Payload.Num());
}

bool SendBytes(ENetPeer* Peer, const std::vector<uint8>& Bytes, bool bReliable);

// Forgets the peer at once (a disconnect is sent once, unacknowledged), freeing its slot even when it
// would never answer.
void DropPeer(ENetHost* Host, ENetPeer* Peer)
{
	Peer->data = nullptr;
	enet_host_flush(Host);
	enet_peer_disconnect_now(Peer, 0);
}

FString AddressToString(const ENetAddress& Address)
{
	char Text[64] = {};
	if (enet_address_get_host_ip(&Address, Text, sizeof(Text)) != 0)
	{
		return FString("unknown");
	}
	return FString(Text);
}

// The engine-level state of an actor that travels beside its properties.
struct FRepHeader
{
	uint8 Role = ROLE_SimulatedProxy;
	uint32 Owner = 0;
	// A pawn's controller, or a controller's pawn.
	uint32 Link = 0;
	uint32 PlayerState = 0;
	bool bHidden = false;
	bool bMovement = false;
	FVector Location;
	FRotator Rotation;
	FVector Velocity;

	bool operator==(const FRepHeader&) const = default;

	void Write(FNetWriter& W) const
	{
		NetWrite(W, Role);
		NetWrite(W, Owner);
		NetWrite(W, Link);
		NetWrite(W, PlayerState);
		NetWrite(W, bHidden);
		NetWrite(W, bMovement);
		if (bMovement)
		{
			NetWrite(W, Location);
			NetWrite(W, Rotation);
			NetWrite(W, Velocity);
		}
	}
	bool Read(FNetReader& R)
	{
		if (!(NetRead(R, Role) && NetRead(R, Owner) && NetRead(R, Link) && NetRead(R, PlayerState) && NetRead(R, bHidden) && NetRead(R, bMovement)))
		{
			return false;
		}
		if (Role != ROLE_SimulatedProxy && Role != ROLE_AutonomousProxy)
		{
			return R.SetError();
		}
		return !bMovement || (NetRead(R, Location) && NetRead(R, Rotation) && NetRead(R, Velocity));
	}
};

// The objects of an actor whose properties travel: the actor itself (named None) and its replicated
// components, by name.
template <typename FunctionType>
void ForEachReplicatedSubobject(AActor& Actor, FunctionType&& Function)
{
	Function(NAME_None, static_cast<UObject&>(Actor));
	for (UActorComponent* Component : Actor.GetComponents())
	{
		if (Component && Component->GetIsReplicated() && !Component->IsBeingDestroyed())
		{
			Function(Component->GetFName(), static_cast<UObject&>(*Component));
		}
	}
}

UObject* FindSubobject(AActor* Actor, FName Name)
{
	if (Name.IsNone())
	{
		return Actor;
	}
	for (UActorComponent* Component : Actor->GetComponents())
	{
		if (Component && Component->GetFName() == Name && !Component->IsBeingDestroyed())
		{
			return Component;
		}
	}
	return nullptr;
}

AActor* GetTargetActor(UObject* Target)
{
	if (AActor* Actor = Cast<AActor>(Target))
	{
		return Actor;
	}
	if (UActorComponent* Component = Cast<UActorComponent>(Target))
	{
		return Component->GetOwner();
	}
	return nullptr;
}

bool IsOfClassNamed(const UObject& Object, FName ClassName)
{
	for (const UClass* Class = Object.GetClass(); Class; Class = Class->GetSuperClass())
	{
		if (Class->GetFName() == ClassName)
		{
			return true;
		}
	}
	return false;
}

// Values of plain types (numbers, flags, vectors), which the frame's comparison keeps in place beside
// its value objects: one block to read per object instead of a pointer to follow per property. They
// compare with the type's own ==, as the property's access does.
constexpr size_t MaxPlainBytes = 3 * sizeof(double);

struct FPlainType
{
	size_t Size = 0;
	bool (*Equal)(const void*, const void*) = nullptr;
};

template <typename T>
FPlainType MakePlainType()
{
	static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(uint64) && sizeof(T) <= MaxPlainBytes);
	return FPlainType{sizeof(T), [](const void* A, const void* B) { return *static_cast<const T*>(A) == *static_cast<const T*>(B); }};
}

const FPlainType* FindPlainType(std::type_index Type)
{
	static const std::pair<std::type_index, FPlainType> Types[] = {
		{typeid(bool), MakePlainType<bool>()},
		{typeid(int8), MakePlainType<int8>()},
		{typeid(uint8), MakePlainType<uint8>()},
		{typeid(int16), MakePlainType<int16>()},
		{typeid(uint16), MakePlainType<uint16>()},
		{typeid(int32), MakePlainType<int32>()},
		{typeid(uint32), MakePlainType<uint32>()},
		{typeid(int64), MakePlainType<int64>()},
		{typeid(uint64), MakePlainType<uint64>()},
		{typeid(float), MakePlainType<float>()},
		{typeid(double), MakePlainType<double>()},
		{typeid(FVector), MakePlainType<FVector>()},
		{typeid(FRotator), MakePlainType<FRotator>()},
		{typeid(FName), MakePlainType<FName>()},
	};
	for (const auto& [Known, Plain] : Types)
	{
		if (Known == Type)
		{
			return &Plain;
		}
	}
	return nullptr;
}

struct FPendingNotify
{
	TWeakObjectPtr<UObject> Object;
	const FLifetimeProperty* Property = nullptr;
	std::shared_ptr<void> OldValue;
};
} // namespace

// ---------------------------------------------------------------------------------------------------

struct UNetConnection::FState
{
	ENetPeer* Peer = nullptr;
	bool bClosed = false;
	// It sent more than it may have waiting; closed on the next tick.
	bool bOverfull = false;
	bool bAdmitted = false;
	bool bLoggedIn = false;
	// The driver's clock when the peer connected, then when it was admitted.
	double PendingSince = 0.0;
	FString Options;
	FUniqueNetIdRepl UniqueId;
	uint64 BytesSent = 0;

	struct FSubobjectShadow
	{
		FName Name;
		TArray<std::shared_ptr<void>> Values;
	};
	// What this connection was last sent of one actor, but for what every frame reads (FSlotChannel).
	struct FActorChannel
	{
		// The driver's slot of the actor's shared values when the channel opened (see FImpl::Slots); the
		// channel stays at that slot of ChannelBySlot while it is open.
		int32 Slot = -1;
		// The header last sent, when the slot's HeaderVersion is 0.
		FRepHeader Header;
		TWeakObjectPtr<AActor> Actor;
		TArray<FSubobjectShadow> Subobjects;
		// The owner's own pawn: where the owner has it, as far as the host knows.
		bool bClientKnown = false;
		bool bForceMovement = false;
		FVector ClientKnownLocation;
		double MoveBudget = -1.0;
		double LastMoveTime = 0.0;
	};
	std::unordered_map<uint32, FActorChannel> Channels;
	// The same channels by the driver's slot of their actor's shared values, with the id each is for and
	// what every frame reads of them, side by side, so that a frame's walk over them reads one array.
	struct FSlotChannel
	{
		uint32 Id = 0;
		FActorChannel* Channel = nullptr;
		uint64 SyncedAt = 0;
		// Not 0: the header last sent is the shared actor's header of this version (see FImpl::FSharedActor).
		uint64 HeaderVersion = 0;
		bool bHeaderSent = false;
		bool bInitial = true;
		// After the last comparison every property this connection may be sent shared the frame's value
		// object; then, until the actor's values change again, there is nothing to compare.
		bool bSynced = false;
		bool bSyncedOwner = false;
		uint8 SyncedRole = 0;
	};
	TArray<FSlotChannel> ChannelBySlot;

	// Remote calls wait for the frame's replication, so the actor they target exists over there first.
	struct FQueuedCall
	{
		uint32 ActorId = 0;
		std::vector<uint8> Message;
		bool bReliable = true;
	};
	TArray<FQueuedCall> QueuedCalls;
};

namespace
{
bool SendBytes(ENetPeer* Peer, const std::vector<uint8>& Bytes, bool bReliable)
{
	if (!Peer || Bytes.empty())
	{
		return false;
	}
	ENetPacket* Packet = enet_packet_create(Bytes.data(), Bytes.size(), bReliable ? ENET_PACKET_FLAG_RELIABLE : 0);
	if (!Packet)
	{
		return false;
	}
	if (enet_peer_send(Peer, bReliable ? ReliableChannel : UnreliableChannel, Packet) < 0)
	{
		if (Packet->referenceCount == 0)
		{
			enet_packet_destroy(Packet);
		}
		return false;
	}
	if (UNetConnection* Connection = static_cast<UNetConnection*>(Peer->data))
	{
		Connection->GetState().BytesSent += Bytes.size();
		if (Connection->OnPacketSent)
		{
			Connection->OnPacketSent(TArray<uint8>(Bytes.data(), static_cast<int32>(Bytes.size())), bReliable);
		}
	}
	return true;
}

// Whether a reliable fragmented packet that starts at StartSequence is already waiting (its room made).
bool IsFragmentedPacketWaiting(const ENetChannel& Channel, enet_uint16 StartSequence)
{
	ENetList& Commands = const_cast<ENetList&>(Channel.incomingReliableCommands);
	for (ENetListIterator It = enet_list_begin(&Commands); It != enet_list_end(&Commands); It = enet_list_next(It))
	{
		const ENetIncomingCommand* Incoming = reinterpret_cast<const ENetIncomingCommand*>(It);
		if (Incoming->reliableSequenceNumber == StartSequence && (Incoming->command.header.command & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT)
		{
			return true;
		}
	}
	return false;
}

// Sees every datagram before the transport does: one whose new fragmented packets would take its peer
// past what it may have waiting is dropped unread, and the peer is closed.
int InterceptDatagram(ENetHost* Host, ENetEvent*)
{
	const uint8* Data = Host->receivedData;
	const size_t Num = Host->receivedDataLength;
	enet_uint16 Word = 0;
	if (Num < sizeof(Word))
	{
		return 0;
	}
	std::memcpy(&Word, Data, sizeof(Word));
	const enet_uint16 HeaderBits = ENET_NET_TO_HOST_16(Word);
	const enet_uint16 PeerId = HeaderBits & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
	// Compressed datagrams are dropped by the transport itself (no compressor is set).
	if ((HeaderBits & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) || PeerId >= Host->peerCount)
	{
		return 0;
	}
	ENetPeer* Peer = &Host->peers[PeerId];
	if (Peer->address.host != Host->receivedAddress.host || Peer->address.port != Host->receivedAddress.port)
	{
		return 0;
	}
	size_t Pos = (HeaderBits & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : offsetof(ENetProtocolHeader, sentTime);
	uint64 Claimed = 0;
	TArray<enet_uint16> Started;
	while (Pos + sizeof(ENetProtocolCommandHeader) <= Num)
	{
		const uint8 Command = Data[Pos] & ENET_PROTOCOL_COMMAND_MASK;
		const size_t Size = Command < ENET_PROTOCOL_COMMAND_COUNT ? enet_protocol_command_size(Command) : 0;
		if (Size == 0 || Pos + Size > Num)
		{
			break;
		}
		ENetProtocol Header;
		std::memcpy(&Header, Data + Pos, Size);
		Pos += Size;
		switch (Command)
		{
		case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
			Pos += ENET_NET_TO_HOST_16(Header.sendReliable.dataLength);
			break;
		case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
			Pos += ENET_NET_TO_HOST_16(Header.sendUnreliable.dataLength);
			break;
		case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
			Pos += ENET_NET_TO_HOST_16(Header.sendUnsequenced.dataLength);
			break;
		case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
		case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
		{
			Pos += ENET_NET_TO_HOST_16(Header.sendFragment.dataLength);
			const enet_uint16 Start = ENET_NET_TO_HOST_16(Header.sendFragment.startSequenceNumber);
			// Later fragments of a reliable packet already waiting take no new room. (Our own peers never
			// send unreliable fragments, so those are counted every time.)
			const bool bKnown = Command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT && (Started.Contains(Start) || (Header.header.channelID < Peer->channelCount && IsFragmentedPacketWaiting(Peer->channels[Header.header.channelID], Start)));
			if (!bKnown)
			{
				Claimed += ENET_NET_TO_HOST_32(Header.sendFragment.totalLength);
				if (Command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT)
				{
					Started.Add(Start);
				}
			}
			break;
		}
		default:
			break;
		}
	}
	if (Claimed == 0)
	{
		return 0;
	}
	UNetConnection* Connection = static_cast<UNetConnection*>(Peer->data);
	const bool bPlaying = Connection && (Connection->GetState().bLoggedIn || !Connection->Driver->IsServer());
	if (Peer->totalWaitingData + Claimed <= (bPlaying ? MaxWaitingBytesPlaying : MaxWaitingBytesJoining))
	{
		return 0;
	}
	if (Connection)
	{
		Connection->GetState().bOverfull = true;
	}
	return 1;
}

// The transport's limits for one host: the largest packet, what a peer may have waiting, our check
// of every datagram.
void LimitHost(ENetHost* Host)
{
	Host->maximumPacketSize = MaxPacketBytes;
	Host->maximumWaitingData = MaxWaitingBytesPlaying;
	Host->intercept = &InterceptDatagram;
}
} // namespace

UNetConnection::UNetConnection() : State(std::make_unique<FState>())
{
}

UNetConnection::~UNetConnection() = default;

FString UNetConnection::LowLevelGetRemoteAddress() const
{
	return FString::Printf("%s:%d", *URL.Host, URL.Port);
}

bool UNetConnection::IsClosed() const
{
	return State->bClosed;
}

void UNetConnection::Close(const FString& Reason)
{
	if (State->bClosed)
	{
		return;
	}
	if (!Reason.IsEmpty())
	{
		UE_LOG(LogNetDriver, Log, "Closing the connection to %s: %s", *LowLevelGetRemoteAddress(), *Reason);
	}
	State->bClosed = true;
	if (State->Peer)
	{
		State->Peer->data = nullptr;
		enet_peer_disconnect_later(State->Peer, 0);
	}
}

uint64 UNetConnection::GetBytesSent() const
{
	return State->BytesSent;
}

void UNetConnection::SendRawPacket(const TArray<uint8>& Bytes, bool bReliable)
{
	if (State->bClosed || !State->Peer || Bytes.IsEmpty())
	{
		return;
	}
	SendBytes(State->Peer, std::vector<uint8>(Bytes.GetData(), Bytes.GetData() + Bytes.Num()), bReliable);
}

// ---------------------------------------------------------------------------------------------------

namespace
{
// A host with every peer free waits for its first datagram in a thread of its own, asleep in the kernel:
// a quiet frame then reads a flag where it would otherwise make a system call to look at the socket.
// Once a datagram came the thread stays out of the way until the transport was serviced and the peers
// are free again.
class FIdleSocketWatch
{
public:
	explicit FIdleSocketWatch(int InSocket) : Socket(InSocket), WakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
	{
		if (WakeFd >= 0)
		{
			Thread = std::thread([this] { Run(); });
			pthread_setname_np(Thread.native_handle(), "NetIdleWatch");
		}
	}
	~FIdleSocketWatch()
	{
		{
			std::lock_guard<std::mutex> Guard(Lock);
			bStop = true;
		}
		Wake.notify_one();
		if (Thread.joinable())
		{
			const uint64_t One = 1;
			[[maybe_unused]] const ssize_t Written = ::write(WakeFd, &One, sizeof(One));
			Thread.join();
		}
		if (WakeFd >= 0)
		{
			::close(WakeFd);
		}
	}
	FIdleSocketWatch(const FIdleSocketWatch&) = delete;
	FIdleSocketWatch& operator=(const FIdleSocketWatch&) = delete;

	// The watching thread found the socket empty and no datagram has come since.
	bool IsQuiet() const { return bWatching.load(std::memory_order_acquire); }
	bool HasSeenDatagram() const { return bSeen.load(std::memory_order_acquire); }
	// Once the socket was drained (or found empty): watch it again.
	void Rearm()
	{
		{
			std::lock_guard<std::mutex> Guard(Lock);
			bSeen.store(false, std::memory_order_release);
			bArmed = true;
		}
		Wake.notify_one();
	}

private:
	void Run()
	{
		std::unique_lock<std::mutex> Guard(Lock);
		while (!bStop)
		{
			if (!bArmed)
			{
				Wake.wait(Guard);
				continue;
			}
			Guard.unlock();
			pollfd Fds[2] = {{Socket, POLLIN, 0}, {WakeFd, POLLIN, 0}};
			// Quiet only from the moment the socket is seen empty; a datagram coming after that look
			// ends the wait below at once.
			const int Waiting = ::poll(Fds, 1, 0);
			bWatching.store(Waiting == 0, std::memory_order_release);
			const int Ready = Waiting == 0 ? ::poll(Fds, 2, -1) : Waiting;
			bWatching.store(false, std::memory_order_release);
			Guard.lock();
			if (Ready < 0 && errno == EINTR)
			{
				continue;
			}
			if (!(Fds[1].revents & POLLIN))
			{
				bSeen.store(true, std::memory_order_release);
				bArmed = false;
			}
		}
	}

	const int Socket;
	const int WakeFd;
	std::mutex Lock;
	std::condition_variable Wake;
	bool bArmed = true;
	bool bStop = false;
	std::atomic<bool> bWatching{false};
	std::atomic<bool> bSeen{false};
	std::thread Thread;
};
} // namespace

struct UNetDriver::FImpl
{
	ENetHost* Host = nullptr;
	// Host: no peer was in use after the last service of the transport.
	bool bPeersFree = false;
	std::unique_ptr<FIdleSocketWatch> IdleWatch;
	// The world's actor version at the last full flush of a host.
	uint64 FlushedActorsVersion = 0;
	// Ids of actors: the host hands them out; a client learns them.
	std::unordered_map<uint32, TWeakObjectPtr<AActor>> Actors;
	std::unordered_map<const AActor*, uint32> Ids;
	uint32 NextId = 1;
	// Client side.
	FString JoinHost;
	int32 JoinPort = 0;
	FString JoinOptions;
	double PendingSeconds = 0.0;
	bool bWelcomed = false;
	FString WelcomeMap;
	bool bRefused = false;
	FString RefuseText;
	bool bFailureRaised = false;
	double LastServerTime = -1.0;
	double LastServerTimeAt = 0.0;
	// What the client last told the host of each pawn it moves.
	struct FSentMove
	{
		FVector Location;
		FRotator Rotation;
		FVector Velocity;
		bool operator==(const FSentMove&) const = default;
	};
	std::unordered_map<uint32, FSentMove> SentMoves;
	// Host: the values of one object's replicated properties as of this frame, compared once per frame
	// so that each connection compares only what changed. A value object is replaced, never changed,
	// so a connection's shadow may share it.
	struct FSharedSubobject
	{
		FName Name;
		// The name as it goes on the wire, written once: every update of the object starts with it.
		std::vector<uint8> NameBytes;
		const TArray<FLifetimeProperty>* Props = nullptr;
		// The object the addresses were taken from: a member's address stays while the object does.
		const UObject* Object = nullptr;
		TArray<const FNetValueSerializer*> Serializers;
		TArray<std::shared_ptr<void>> Values;
		// The frame each value was copied from the object.
		TArray<uint64> TakenAt;
		// What the frame's comparison reads of each property, side by side: the member's address and the
		// value last taken, in place for a plain type (else its value object), so that it reads one array.
		struct FCompared
		{
			const void* Address = nullptr;
			const FPlainType* Plain = nullptr;
			// The value object (Values), null until the first is taken.
			const void* Taken = nullptr;
			alignas(uint64) uint8 InPlace[MaxPlainBytes] = {};
		};
		TArray<FCompared> Compared;

		void Init(const TArray<FLifetimeProperty>& InProps)
		{
			Props = &InProps;
			for (const FLifetimeProperty& Property : InProps)
			{
				Serializers.Add(FindNetValueSerializer(Property.Access.Type));
				Compared.AddDefaulted_GetRef().Plain = FindPlainType(Property.Access.Type);
			}
			Values.SetNum(InProps.Num());
			TakenAt.SetNum(InProps.Num());
		}
		const void* AddressOf(int32 i) const { return Compared[i].Address; }
		bool IsUnchanged(int32 i, const FLifetimeProperty& Property) const
		{
			const FCompared& Entry = Compared[i];
			if (!Entry.Taken)
			{
				return false;
			}
			return Entry.Plain ? Entry.Plain->Equal(Entry.InPlace, Entry.Address) : Property.Access.Identical(Entry.Taken, Entry.Address);
		}
		void Take(int32 i, const FLifetimeProperty& Property, uint64 Frame)
		{
			FCompared& Entry = Compared[i];
			Values[i] = Property.Access.Clone(Entry.Address);
			TakenAt[i] = Frame;
			Entry.Taken = Values[i].get();
			if (Entry.Plain)
			{
				std::memcpy(Entry.InPlace, Entry.Address, Entry.Plain->Size);
			}
		}
	};
	struct FActorFrame;
	struct FSharedActor
	{
		TArray<FSharedSubobject> Subobjects;
		// The count of ChangeCount when a value object or the list of objects last changed.
		uint64 ChangedAt = 0;
		bool bUniqueNames = true;
		// This frame's entry, when the actor is replicated this frame (SeenFrame == FlushFrame).
		const FActorFrame* Frame = nullptr;
		uint64 SeenFrame = 0;
		int32 Slot = -1;
		// The header as a simulated proxy hears it, taken when it last changed, with a version no other
		// header has: a channel that was last sent it keeps only the version.
		FRepHeader Header;
		uint64 HeaderVersion = 0;
		void TakeHeader(const FRepHeader& Now, uint64& Versions)
		{
			if (HeaderVersion == 0 || !(Now == Header))
			{
				Header = Now;
				HeaderVersion = ++Versions;
			}
		}
	};
	std::unordered_map<uint32, FSharedActor> Shared;
	// The shared entries by a small index, so that each connection finds an actor's entry without a
	// lookup by id; a channel keeps its slot and checks that the slot still holds its id.
	struct FSlot
	{
		uint32 Id = 0;
		FSharedActor* Shared = nullptr;
	};
	TArray<FSlot> Slots;
	TArray<int32> FreeSlots;
	FSharedActor& SharedFor(uint32 Id)
	{
		const auto [It, bAdded] = Shared.try_emplace(Id);
		if (bAdded)
		{
			int32 Slot = Slots.Num();
			if (!FreeSlots.IsEmpty())
			{
				Slot = FreeSlots.Pop();
			}
			else
			{
				Slots.AddDefaulted();
			}
			Slots[Slot] = FSlot{Id, &It->second};
			It->second.Slot = Slot;
		}
		return It->second;
	}
	void ForgetShared(std::unordered_map<uint32, FSharedActor>::iterator& It)
	{
		if (It->second.Slot >= 0)
		{
			Slots[It->second.Slot] = FSlot();
			FreeSlots.Add(It->second.Slot);
		}
		It = Shared.erase(It);
	}
	// This frame's entry of a channel's actor, when it is replicated this frame.
	const FActorFrame* FrameOf(uint32 Id, int32 Slot) const
	{
		const FSharedActor* Entry = nullptr;
		if (Slot >= 0 && Slot < Slots.Num() && Slots[Slot].Id == Id)
		{
			Entry = Slots[Slot].Shared;
		}
		else
		{
			const auto Found = Shared.find(Id);
			Entry = Found != Shared.end() ? &Found->second : nullptr;
		}
		return Entry && Entry->SeenFrame == FlushFrame ? Entry->Frame : nullptr;
	}
	uint64 FlushFrame = 0;
	// The world was set since the last flush (the ids were dropped, the shared entries not yet).
	bool bWorldChanged = true;
	// Grows with every change of a shared value object.
	uint64 ChangeCount = 0;
	// Grows with every change of a shared header.
	uint64 HeaderVersions = 0;
	struct FActorFrame
	{
		AActor* Actor = nullptr;
		uint32 Id = 0;
		UNetConnection* OwningConnection = nullptr;
		bool bPawn = false;
		bool bAutonomousWhenOwned = false;
		bool bRelevantToAll = false;
		// Everything but the role, which depends on the connection.
		FRepHeader Header;
		FSharedActor* Shared = nullptr;
		int32 Index = 0;
		// Where in HeaderUpdates this frame's update with only the header, as a simulated proxy hears it,
		// was written (built for the first connection that needs it), or -1.
		int64 HeaderUpdateAt = -1;
		uint32 HeaderUpdatePayload = 0;
		uint32 HeaderUpdateNum = 0;
	};
	// This frame's replicated actors in spawn order, and writers kept to spare allocations.
	TArray<FActorFrame> Frames;
	// One connection's channel of each of this frame's actors, by the frame's index: its slot, or -1.
	TArray<int32> ChannelOfFrame;
	FNetWriter PropertiesScratch;
	FNetWriter ValuesScratch;
	FNetWriter PayloadScratch;
	FNetWriter HeaderUpdates;

	void TakeValues(AActor& Actor, FSharedActor& Into)
	{
		int32 Kept = 0;
		bool bChanged = false;
		Into.bUniqueNames = true;
		ForEachReplicatedSubobject(Actor, [&](FName Name, UObject& Object) {
			const TArray<FLifetimeProperty>& Props = Object.GetClass()->GetReplicatedProperties(Object);
			if (Props.IsEmpty())
			{
				return;
			}
			int32 Index = Kept;
			while (Index < Into.Subobjects.Num() && !(Into.Subobjects[Index].Name == Name && Into.Subobjects[Index].Props == &Props))
			{
				++Index;
			}
			for (int32 Earlier = 0; Earlier < Kept; ++Earlier)
			{
				Into.bUniqueNames &= !(Into.Subobjects[Earlier].Name == Name);
			}
			bChanged |= Index != Kept;
			if (Index == Into.Subobjects.Num())
			{
				FSharedSubobject& Added = Into.Subobjects.AddDefaulted_GetRef();
				Added.Name = Name;
				FNetWriter NameWriter;
				NetWrite(NameWriter, Name);
				Added.NameBytes = NameWriter.GetBuffer();
				Added.Init(Props);
			}
			if (Index != Kept)
			{
				std::swap(Into.Subobjects[Index], Into.Subobjects[Kept]);
			}
			FSharedSubobject& Shared = Into.Subobjects[Kept++];
			if (Shared.Object != &Object)
			{
				Shared.Object = &Object;
				for (int32 i = 0; i < Props.Num(); ++i)
				{
					Shared.Compared[i].Address = Props[i].Access.Address(Object);
				}
			}
			for (int32 i = 0; i < Props.Num(); ++i)
			{
				if (!Shared.IsUnchanged(i, Props[i]))
				{
					Shared.Take(i, Props[i], FlushFrame);
					bChanged = true;
				}
			}
		});
		bChanged |= Kept != Into.Subobjects.Num();
		Into.Subobjects.SetNum(Kept);
		if (bChanged)
		{
			Into.ChangedAt = ++ChangeCount;
		}
	}

	// Connections closed this frame, freed once nothing refers to them.
	TArray<UNetConnection*> Closed;
	// Seconds of ticks since the driver started.
	double Clock = 0.0;

	// Faults of peers, by address: the first is logged and later ones only counted, then summed up once
	// a period, so a peer that keeps coming back can't make the log grow with every try.
	struct FFaults
	{
		int32 Unreported = 0;
		FString Last;
	};
	std::unordered_map<std::string, FFaults> Faults;
	int32 FaultsElsewhere = 0;
	double LastFaultSummary = 0.0;
	static constexpr double FaultSummarySeconds = 60.0;
	static constexpr size_t MaxFaultAddresses = 1024;

	void NoteFault(const FString& Address, const FString& Text)
	{
		const auto Found = Faults.find(std::string(Address.View()));
		if (Found != Faults.end())
		{
			++Found->second.Unreported;
			Found->second.Last = Text;
			return;
		}
		if (Faults.size() >= MaxFaultAddresses)
		{
			++FaultsElsewhere;
			return;
		}
		Faults.emplace(std::string(Address.View()), FFaults{});
		UE_LOG(LogNetDriver, Warning, "%s: %s (its further faults are counted)", *Address, *Text);
	}
	// An address quiet for a whole period is forgotten, so its next fault is logged again.
	void SummariseFaults()
	{
		LastFaultSummary = Clock;
		for (auto It = Faults.begin(); It != Faults.end();)
		{
			if (It->second.Unreported == 0)
			{
				It = Faults.erase(It);
				continue;
			}
			UE_LOG(LogNetDriver, Warning, "%s: %d more faults (the last: %s)", It->first.c_str(), It->second.Unreported, *It->second.Last);
			It->second.Unreported = 0;
			++It;
		}
		if (FaultsElsewhere > 0)
		{
			UE_LOG(LogNetDriver, Warning, "%d more faults from other addresses", FaultsElsewhere);
			FaultsElsewhere = 0;
		}
	}
};

UNetDriver::UNetDriver() : Impl(std::make_unique<FImpl>())
{
	// Object references in what they write are this driver's ids.
	Impl->PropertiesScratch = FNetWriter(this);
	Impl->ValuesScratch = FNetWriter(this);
	Impl->PayloadScratch = FNetWriter(this);
}

UNetDriver::~UNetDriver()
{
	Shutdown();
}

void UNetDriver::SetWorld(UWorld* InWorld)
{
	if (World && World != InWorld)
	{
		if (World->GetNetDriver() == this)
		{
			World->SetNetDriver(nullptr);
		}
		if (World->GetRemoteCallSink() == this)
		{
			World->SetRemoteCallSink(nullptr);
		}
	}
	World = InWorld;
	if (World)
	{
		World->SetNetDriver(this);
		World->SetRemoteCallSink(this);
	}
	Impl->Actors.clear();
	Impl->Ids.clear();
	Impl->bWorldChanged = true;
}

bool UNetDriver::InitListen(UGameInstance* InGameInstance, UWorld* InWorld, int32 Port, FString& OutError)
{
	GameInstance = InGameInstance;
	bIsServer = true;
	if (!EnsureEnet())
	{
		OutError = "The network library could not start";
		return false;
	}
	ENetAddress Address;
	Address.host = ENET_HOST_ANY;
	Address.port = static_cast<enet_uint16>(Port);
	Impl->Host = enet_host_create(&Address, MaxClients, ChannelCount, 0, 0);
	if (!Impl->Host)
	{
		OutError = FString::Printf("Couldn't listen on UDP port %d (is another game using it?)", Port);
		return false;
	}
	LimitHost(Impl->Host);
	SetWorld(InWorld);
	UE_LOG(LogNetDriver, Log, "Listening on UDP port %d", Port);
	return true;
}

bool UNetDriver::InitConnect(UGameInstance* InGameInstance, const FString& Host, int32 Port, const FString& Options, FString& OutError)
{
	GameInstance = InGameInstance;
	bIsServer = false;
	if (!EnsureEnet())
	{
		OutError = "The network library could not start";
		return false;
	}
	ENetAddress Address;
	if (Host.IsEmpty() || enet_address_set_host(&Address, *Host) != 0)
	{
		OutError = FString::Printf("Couldn't find the address %s", *Host);
		return false;
	}
	Address.port = static_cast<enet_uint16>(Port);
	Impl->Host = enet_host_create(nullptr, 1, ChannelCount, 0, 0);
	if (!Impl->Host)
	{
		OutError = "Couldn't open a network socket";
		return false;
	}
	LimitHost(Impl->Host);
	ENetPeer* Peer = enet_host_connect(Impl->Host, &Address, ChannelCount, 0);
	if (!Peer)
	{
		OutError = FString::Printf("Couldn't start a connection to %s:%d", *Host, Port);
		return false;
	}
	ServerConnection = NewObject<UNetConnection>(this);
	ServerConnection->Driver = this;
	ServerConnection->URL.Host = Host;
	ServerConnection->URL.Port = Port;
	ServerConnection->GetState().Peer = Peer;
	Peer->data = ServerConnection;
	Impl->JoinHost = Host;
	Impl->JoinPort = Port;
	Impl->JoinOptions = Options;
	UE_LOG(LogNetDriver, Log, "Connecting to %s:%d", *Host, Port);
	return true;
}

void UNetDriver::Shutdown()
{
	if (Impl->Host)
	{
		for (UNetConnection* Connection : ClientConnections)
		{
			if (Connection->GetState().Peer && !Connection->IsClosed())
			{
				enet_peer_disconnect_now(Connection->GetState().Peer, 0);
			}
		}
		if (ServerConnection && ServerConnection->GetState().Peer && !ServerConnection->IsClosed())
		{
			enet_peer_disconnect_now(ServerConnection->GetState().Peer, 0);
		}
		enet_host_flush(Impl->Host);
		// The watch looks at the socket: it ends before the socket is closed.
		Impl->IdleWatch.reset();
		enet_host_destroy(Impl->Host);
		Impl->Host = nullptr;
	}
	// The world frees its controllers once the driver is shut down, and the driver may be shut down
	// again when it is deleted: no connection keeps a controller past this point.
	auto Detach = [](UNetConnection* Connection) {
		if (APlayerController* PC = Connection->PlayerController; PC && PC->Player == Connection)
		{
			PC->Player = nullptr;
		}
		Connection->PlayerController = nullptr;
		Connection->GetState().Peer = nullptr;
		Connection->GetState().bClosed = true;
	};
	for (UNetConnection* Connection : ClientConnections)
	{
		Detach(Connection);
	}
	for (UNetConnection* Connection : Impl->Closed)
	{
		Detach(Connection);
	}
	if (ServerConnection)
	{
		Detach(ServerConnection);
	}
	Impl->SummariseFaults();
	SetWorld(nullptr);
}

void UNetDriver::RaiseFailure(ENetworkFailure::Type Type, const FString& Text)
{
	if (Impl->bFailureRaised)
	{
		return;
	}
	Impl->bFailureRaised = true;
	bHasFailure = true;
	FailureType = Type;
	FailureText = Text;
}

bool UNetDriver::TakeFailure(ENetworkFailure::Type& OutType, FString& OutText)
{
	if (!bHasFailure)
	{
		return false;
	}
	OutType = FailureType;
	OutText = FailureText;
	FailureText.Reset();
	bHasFailure = false;
	// Later failures of a dead link say nothing new.
	bJoined = false;
	return true;
}

UNetConnection* UNetDriver::GetOwningConnection(const AActor* Actor)
{
	const APlayerController* PC = Actor ? Actor->GetOwningPlayerController() : nullptr;
	return PC ? Cast<UNetConnection>(PC->Player) : nullptr;
}

uint32 UNetDriver::GetNetIdForActor(const AActor* Actor) const
{
	if (!Actor)
	{
		return 0;
	}
	const auto Found = Impl->Ids.find(Actor);
	if (Found == Impl->Ids.end())
	{
		return 0;
	}
	const auto Entry = Impl->Actors.find(Found->second);
	return Entry != Impl->Actors.end() && Entry->second.Get() == Actor ? Found->second : 0;
}

AActor* UNetDriver::GetActorForNetId(uint32 NetId) const
{
	const auto Found = Impl->Actors.find(NetId);
	return Found != Impl->Actors.end() ? Found->second.Get() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Receiving.

namespace
{
struct FDispatch
{
	FDispatch(UNetDriver& InDriver, UNetDriver::FImpl& InImpl, UNetConnection& InFrom) : Driver(InDriver), Impl(InImpl), From(InFrom) {}

	UNetDriver& Driver;
	UNetDriver::FImpl& Impl;
	UNetConnection& From;
	// Why the packet was refused, when it was.
	FString Fault;
	TArray<AActor*> SpawnedThisPacket;
	TArray<FPendingNotify> Notifies;
	// Calls run once the packet's actors are complete, in the order they came.
	struct FPendingCall
	{
		TWeakObjectPtr<UObject> Target;
		const FRemoteFunction* Function = nullptr;
		std::any Arguments;
	};
	TArray<FPendingCall> Calls;

	bool HandlePacket(const uint8* Data, size_t Num);
	bool HandleMessage(EMessage Type, FNetReader& Reader);
	// Host.
	bool HandleHello(FNetReader& Reader);
	bool HandleJoin();
	// Client.
	bool HandleSpawn(FNetReader& Reader);
	bool HandleUpdate(FNetReader& Reader);
	bool HandleDestroy(FNetReader& Reader);
	bool HandleTime(FNetReader& Reader);
	// Both.
	bool HandleCall(FNetReader& Reader);
	bool HandleMove(FNetReader& Reader);
	void Finish();
};
} // namespace

static void RegisterClientActor(UNetDriver::FImpl& Impl, uint32 Id, AActor* Actor)
{
	Impl.Actors[Id] = Actor;
	Impl.Ids[Actor] = Id;
}

bool FDispatch::HandlePacket(const uint8* Data, size_t Num)
{
	FNetReader Packet(Data, Num, &Driver);
	Packet.SetAddsNames(!Driver.IsServer());
	while (!Packet.AtEnd())
	{
		uint8 Type = 0;
		uint64 Length = 0;
		if (!Packet.ReadUInt8(Type) || !Packet.ReadVarUInt(Length) || Length > MaxMessageBytes || Length > Packet.GetRemaining())
		{
			Fault = "it sent a malformed packet";
			return false;
		}
		std::vector<uint8> Payload(static_cast<size_t>(Length));
		if (Length > 0 && !Packet.ReadBytes(Payload.data(), Payload.size()))
		{
			Fault = "it sent a malformed packet";
			return false;
		}
		FNetReader Reader(Payload.data(), Payload.size(), &Driver);
		Reader.SetAddsNames(Packet.AddsNames());
		if (!HandleMessage(static_cast<EMessage>(Type), Reader))
		{
			Fault = FString::Printf("it sent a malformed message (type %d, %d bytes)", static_cast<int32>(Type), static_cast<int32>(Length));
			return false;
		}
	}
	return true;
}

bool FDispatch::HandleMessage(EMessage Type, FNetReader& Reader)
{
	if (Driver.IsServer())
	{
		switch (Type)
		{
		case EMessage::Hello:
			return HandleHello(Reader);
		case EMessage::Join:
			return Reader.AtEnd() && HandleJoin();
		case EMessage::Call:
			return From.GetState().bLoggedIn ? HandleCall(Reader) : false;
		case EMessage::Move:
			return From.GetState().bLoggedIn ? HandleMove(Reader) : false;
		default:
			return false;
		}
	}
	switch (Type)
	{
	case EMessage::Welcome:
	{
		FString Map;
		if (!NetRead(Reader, Map) || !Reader.AtEnd() || Map.IsEmpty())
		{
			return false;
		}
		Impl.bWelcomed = true;
		Impl.WelcomeMap = Map;
		return true;
	}
	case EMessage::Refuse:
	{
		FString Text;
		if (!NetRead(Reader, Text))
		{
			return false;
		}
		Impl.bRefused = true;
		Impl.RefuseText = Text;
		return true;
	}
	case EMessage::Spawn:
		return HandleSpawn(Reader);
	case EMessage::Update:
		return HandleUpdate(Reader);
	case EMessage::Destroy:
		return HandleDestroy(Reader);
	case EMessage::Call:
		return HandleCall(Reader);
	case EMessage::Time:
		return HandleTime(Reader);
	default:
		return false;
	}
}

bool FDispatch::HandleHello(FNetReader& Reader)
{
	uint32 Magic = 0;
	FString Options;
	UNetConnection::FState& State = From.GetState();
	if (!NetRead(Reader, Magic) || !NetRead(Reader, Options) || !Reader.AtEnd() || State.bAdmitted)
	{
		return false;
	}
	UWorld* World = Driver.GetWorld();
	AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr;
	FString Error;
	if (Magic != ProtocolMagic)
	{
		Error = "The host speaks another version of the network protocol.";
	}
	State.Options = Options;
	State.UniqueId.Id = From.LowLevelGetRemoteAddress();
	From.URL.Op.Reset();
	TArray<FString> OptionList;
	Options.ParseIntoArray(OptionList, "?", true);
	for (const FString& Option : OptionList)
	{
		From.URL.AddOption(Option);
	}
	if (Error.IsEmpty() && GameMode)
	{
		GameMode->PreLogin(Options, From.URL.Host, State.UniqueId, Error);
	}
	if (!Error.IsEmpty())
	{
		Impl.NoteFault(From.URL.Host, "refused: " + Error);
		FNetWriter Payload;
		NetWrite(Payload, Error);
		FNetWriter Packet;
		AppendMessage(Packet, EMessage::Refuse, Payload);
		SendBytes(State.Peer, Packet.GetBuffer(), true);
		From.Close();
		return true;
	}
	State.bAdmitted = true;
	State.PendingSince = Impl.Clock;
	FNetWriter Payload;
	NetWrite(Payload, World ? (World->URL.Map.IsEmpty() ? World->GetMapName() : World->URL.Map) : FString());
	FNetWriter Packet;
	AppendMessage(Packet, EMessage::Welcome, Payload);
	SendBytes(State.Peer, Packet.GetBuffer(), true);
	return true;
}

bool FDispatch::HandleJoin()
{
	UNetConnection::FState& State = From.GetState();
	if (!State.bAdmitted || State.bLoggedIn)
	{
		return false;
	}
	UWorld* World = Driver.GetWorld();
	AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr;
	if (!GameMode)
	{
		Impl.NoteFault(From.URL.Host, "refused: the host has no game mode");
		From.Close();
		return true;
	}
	FString Error;
	APlayerController* PC = GameMode->Login(&From, ROLE_AutonomousProxy, FString(), State.Options, State.UniqueId, Error);
	if (!PC)
	{
		if (Error.IsEmpty())
		{
			Error = "The host could not log you in.";
		}
		FNetWriter Payload;
		NetWrite(Payload, Error);
		FNetWriter Packet;
		AppendMessage(Packet, EMessage::Refuse, Payload);
		SendBytes(State.Peer, Packet.GetBuffer(), true);
		Impl.NoteFault(From.URL.Host, "refused at login: " + Error);
		From.Close();
		return true;
	}
	State.bLoggedIn = true;
	UE_LOG(LogNetDriver, Log, "%s logged in as %s", *From.LowLevelGetRemoteAddress(), *PC->GetName());
	GameMode->PostLogin(PC);
	return true;
}

bool FDispatch::HandleSpawn(FNetReader& Reader)
{
	uint32 Id = 0;
	FString ClassName;
	FName Name;
	bool bPlaced = false;
	uint8 Role = 0;
	FVector Location;
	FRotator Rotation;
	if (!(NetRead(Reader, Id) && NetRead(Reader, ClassName) && NetRead(Reader, Name) && NetRead(Reader, bPlaced) && NetRead(Reader, Role) && NetRead(Reader, Location) && NetRead(Reader, Rotation)) || !Reader.AtEnd() || Id == 0)
	{
		return false;
	}
	if (Role != ROLE_SimulatedProxy && Role != ROLE_AutonomousProxy)
	{
		return false;
	}
	UWorld* World = Driver.GetWorld();
	if (!World || !Driver.IsJoined())
	{
		return true;
	}
	if (Driver.GetActorForNetId(Id))
	{
		return true;
	}
	UClass* Class = UClass::FindClass(ClassName);
	if (!Class || !Class->IsChildOf(AActor::StaticClass()) || Class->IsAbstract())
	{
		Impl.NoteFault(From.URL.Host, FString::Printf("the host sent an actor of unknown class '%s'; it is left out", *ClassName));
		return true;
	}
	if (bPlaced)
	{
		for (AActor* Existing : World->GetActorsInSpawnOrder())
		{
			if (Existing->GetFName() == Name && Existing->GetClass() == Class)
			{
				Existing->SetRole(static_cast<ENetRole>(Role));
				Existing->SetRemoteRoleForBackwardsCompat(ROLE_Authority);
				RegisterClientActor(Impl, Id, Existing);
				return true;
			}
		}
	}
	if (!FVector(Location).ContainsNaN() && !Rotation.ContainsNaN())
	{
		FActorSpawnParameters Params;
		Params.Name = Name;
		Params.bDeferConstruction = true;
		Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
		if (AActor* Actor = World->SpawnActor(Class, &Location, &Rotation, Params))
		{
			Actor->SetRole(static_cast<ENetRole>(Role));
			Actor->SetRemoteRoleForBackwardsCompat(ROLE_Authority);
			RegisterClientActor(Impl, Id, Actor);
			SpawnedThisPacket.Add(Actor);
		}
		return true;
	}
	return false;
}

bool FDispatch::HandleUpdate(FNetReader& Reader)
{
	uint32 Id = 0;
	bool bHasHeader = false;
	FRepHeader Header;
	if (!NetRead(Reader, Id) || !NetRead(Reader, bHasHeader) || (bHasHeader && !Header.Read(Reader)))
	{
		return false;
	}
	AActor* Actor = Driver.GetActorForNetId(Id);
	struct FReceived
	{
		UObject* Object = nullptr;
		const FLifetimeProperty* Property = nullptr;
		std::shared_ptr<void> Value;
	};
	TArray<FReceived> Received;
	int32 SubobjectCount = 0;
	if (!Reader.ReadCount(SubobjectCount, 256))
	{
		return false;
	}
	for (int32 s = 0; s < SubobjectCount; ++s)
	{
		FName SubName;
		bool bKnownSub = false;
		int32 PropertyCount = 0;
		if (!ReadExistingName(Reader, SubName, bKnownSub) || !Reader.ReadCount(PropertyCount, 4096))
		{
			return false;
		}
		UObject* Object = Actor && bKnownSub ? FindSubobject(Actor, SubName) : nullptr;
		if (!Object && PropertyCount > 0)
		{
			// Values for an object this copy doesn't have can't be skipped (their sizes are unknown):
			// the rest of this update goes.
			return true;
		}
		const TArray<FLifetimeProperty>* Properties = Object ? &Object->GetClass()->GetReplicatedProperties(*Object) : nullptr;
		for (int32 p = 0; p < PropertyCount; ++p)
		{
			uint64 Index = 0;
			if (!Reader.ReadVarUInt(Index) || !Properties || Index >= static_cast<uint64>(Properties->Num()))
			{
				return false;
			}
			const FLifetimeProperty& Property = (*Properties)[static_cast<int32>(Index)];
			const FNetValueSerializer* Serializer = FindNetValueSerializer(Property.Access.Type);
			if (!Serializer)
			{
				return false;
			}
			std::shared_ptr<void> Value = Property.Access.Clone(Property.Access.Address(*Object));
			if (!Serializer->Read(Reader, Value.get()))
			{
				return false;
			}
			Received.Add(FReceived{Object, &Property, std::move(Value)});
		}
	}
	if (!Reader.AtEnd())
	{
		return false;
	}
	if (!Actor || Actor->IsActorBeingDestroyed())
	{
		return true;
	}
	// The whole update is applied before any change handler runs.
	if (bHasHeader)
	{
		Actor->SetRole(static_cast<ENetRole>(Header.Role));
		AActor* Owner = Driver.GetActorForNetId(Header.Owner);
		if (Owner != Actor && Owner != Actor->GetOwner())
		{
			Actor->SetOwner(Owner);
		}
		APlayerState* State = Cast<APlayerState>(Driver.GetActorForNetId(Header.PlayerState));
		if (APawn* Pawn = Cast<APawn>(Actor))
		{
			Pawn->SetControllerInternal(Cast<AController>(Driver.GetActorForNetId(Header.Link)));
			Pawn->SetPlayerStateInternal(State);
			if (Header.bMovement)
			{
				if (UPawnMovementComponent* Movement = Pawn->GetMovementComponent())
				{
					Movement->Velocity = Header.Velocity;
				}
			}
		}
		else if (AController* Controller = Cast<AController>(Actor))
		{
			Controller->SetPawnInternal(Cast<APawn>(Driver.GetActorForNetId(Header.Link)));
			Controller->PlayerState = State;
		}
		if (Actor->IsHidden() != Header.bHidden)
		{
			Actor->SetActorHiddenInGame(Header.bHidden);
		}
		if (Header.bMovement && !Header.Location.ContainsNaN() && !Header.Rotation.ContainsNaN())
		{
			if (Header.Role == ROLE_AutonomousProxy && Actor->IsA<APawn>())
			{
				// The host put our own pawn somewhere: it keeps the way we face it.
				Actor->SetActorLocation(Header.Location, false, nullptr, ETeleportType::TeleportPhysics);
				Impl.SentMoves.erase(Id);
			}
			else
			{
				Actor->SetActorLocationAndRotation(Header.Location, Header.Rotation, false, nullptr, ETeleportType::TeleportPhysics);
			}
		}
	}
	for (FReceived& Item : Received)
	{
		void* Address = Item.Property->Access.Address(*Item.Object);
		const bool bChanged = !Item.Property->Access.Identical(Address, Item.Value.get());
		if (!bChanged && Item.Property->RepNotifyCondition != REPNOTIFY_Always)
		{
			continue;
		}
		std::shared_ptr<void> Old = Item.Property->HasRepNotify() ? Item.Property->Access.Clone(Address) : nullptr;
		Item.Property->Access.Copy(Address, Item.Value.get());
		if (Item.Property->HasRepNotify())
		{
			Notifies.Add(FPendingNotify{TWeakObjectPtr<UObject>(Item.Object), Item.Property, std::move(Old)});
		}
	}
	return true;
}

bool FDispatch::HandleDestroy(FNetReader& Reader)
{
	uint32 Id = 0;
	if (!NetRead(Reader, Id) || !Reader.AtEnd())
	{
		return false;
	}
	AActor* Actor = Driver.GetActorForNetId(Id);
	Impl.Actors.erase(Id);
	if (Actor)
	{
		Impl.Ids.erase(Actor);
		SpawnedThisPacket.Remove(Actor);
		Actor->Destroy(true);
	}
	return true;
}

bool FDispatch::HandleTime(FNetReader& Reader)
{
	double ServerTime = 0.0;
	if (!NetRead(Reader, ServerTime) || !Reader.AtEnd() || !FMath::IsFinite(ServerTime))
	{
		return false;
	}
	UWorld* World = Driver.GetWorld();
	if (!World)
	{
		return true;
	}
	// Half the round trip has passed since the host read its clock.
	const ENetPeer* Peer = From.GetState().Peer;
	const double HalfTrip = Peer ? Peer->roundTripTime / 2000.0 : 0.0;
	Impl.LastServerTime = ServerTime + HalfTrip;
	Impl.LastServerTimeAt = World->GetTimeSeconds();
	return true;
}

bool FDispatch::HandleCall(FNetReader& Reader)
{
	uint32 Id = 0;
	FName SubName;
	FName ClassName;
	FName FunctionName;
	bool bKnownSub = false;
	bool bKnownClass = false;
	bool bKnownFunction = false;
	if (!NetRead(Reader, Id) || !ReadExistingName(Reader, SubName, bKnownSub) || !ReadExistingName(Reader, ClassName, bKnownClass) || !ReadExistingName(Reader, FunctionName, bKnownFunction))
	{
		return false;
	}
	const FRemoteFunction* Function = bKnownClass && bKnownFunction ? FRemoteCallRegistry::Find(ClassName, FunctionName) : nullptr;
	if (!Function)
	{
		return false;
	}
	const bool bAllowed = Driver.IsServer() ? Function->Type == ERemoteCallType::Server : Function->Type != ERemoteCallType::Server;
	if (!bAllowed)
	{
		return false;
	}
	std::any Arguments;
	if (!Function->ReadArguments || !Function->ReadArguments(Reader, Arguments) || !Reader.AtEnd())
	{
		return false;
	}
	AActor* Actor = Driver.GetActorForNetId(Id);
	UObject* Target = Actor && bKnownSub ? FindSubobject(Actor, SubName) : nullptr;
	if (!Target || (Actor && Actor->IsActorBeingDestroyed()) || !IsOfClassNamed(*Target, ClassName))
	{
		UE_LOG(LogNetDriver, Verbose, "%s arrived for an object this copy doesn't have; dropped", *FunctionName.ToString());
		return true;
	}
	if (Driver.IsServer() && UNetDriver::GetOwningConnection(Actor) != &From)
	{
		Impl.NoteFault(From.URL.Host, FString::Printf("%s on %s from %s was dropped: that connection does not own the actor", *FunctionName.ToString(), *Actor->GetName(), *From.LowLevelGetRemoteAddress()));
		return true;
	}
	Calls.Add(FPendingCall{TWeakObjectPtr<UObject>(Target), Function, std::move(Arguments)});
	return true;
}

bool FDispatch::HandleMove(FNetReader& Reader)
{
	uint32 Id = 0;
	FVector Location;
	FRotator Rotation;
	FRotator ControlRotation;
	FVector Velocity;
	if (!(NetRead(Reader, Id) && NetRead(Reader, Location) && NetRead(Reader, Rotation) && NetRead(Reader, ControlRotation) && NetRead(Reader, Velocity)) || !Reader.AtEnd())
	{
		return false;
	}
	APawn* Pawn = Cast<APawn>(Driver.GetActorForNetId(Id));
	auto Found = From.GetState().Channels.find(Id);
	UWorld* World = Driver.GetWorld();
	if (!Pawn || !World || Pawn->IsActorBeingDestroyed() || Found == From.GetState().Channels.end() || !Pawn->IsReplicatingMovement())
	{
		return true;
	}
	if (UNetDriver::GetOwningConnection(Pawn) != &From)
	{
		Impl.NoteFault(From.URL.Host, FString::Printf("a move of %s from %s was dropped: that connection does not own it", *Pawn->GetName(), *From.LowLevelGetRemoteAddress()));
		return true;
	}
	UNetConnection::FState::FActorChannel& Channel = Found->second;
	UPawnMovementComponent* Movement = Pawn->GetMovementComponent();
	const double MaxSpeed = Movement ? FMath::Max(0.0, static_cast<double>(Movement->GetMaxSpeed())) : 0.0;
	const double Now = World->GetTimeSeconds();
	if (Channel.MoveBudget < 0.0)
	{
		Channel.MoveBudget = MaxSpeed * MoveBudgetSeconds;
	}
	else
	{
		Channel.MoveBudget = FMath::Min(MaxSpeed * MoveBudgetSeconds, Channel.MoveBudget + MaxSpeed * MoveSpeedSlack * FMath::Max(0.0, Now - Channel.LastMoveTime));
	}
	Channel.LastMoveTime = Now;
	const FVector From3 = Pawn->GetActorLocation();
	const double Horizontal = FVector(Location.X - From3.X, Location.Y - From3.Y, 0.0).Size();
	const double Vertical = FMath::Abs(Location.Z - From3.Z);
	const bool bFinite = !Location.ContainsNaN() && !Rotation.ContainsNaN() && !ControlRotation.ContainsNaN() && !Velocity.ContainsNaN();
	const bool bAllowed = bFinite && Horizontal <= Channel.MoveBudget + 0.01 && Vertical <= MaxVerticalSpeed * MoveBudgetSeconds;
	if (!bAllowed)
	{
		UE_LOG(LogNetDriver, Verbose, "A move of %s by %.0f was refused; the client is put back", *Pawn->GetName(), Horizontal);
		Channel.bForceMovement = true;
		return true;
	}
	Channel.MoveBudget -= Horizontal;
	if (AController* Controller = Pawn->GetController())
	{
		Controller->SetControlRotation(ControlRotation);
	}
	Pawn->SetActorLocationAndRotation(Location, Rotation, false, nullptr, ETeleportType::TeleportPhysics);
	if (Movement)
	{
		const FVector Flat(Velocity.X, Velocity.Y, 0.0);
		const double Speed = Flat.Size();
		const FVector Capped = Speed > MaxSpeed && Speed > 0.0 ? Flat * (MaxSpeed / Speed) : Flat;
		Movement->Velocity = FVector(Capped.X, Capped.Y, FMath::Clamp(Velocity.Z, -MaxVerticalSpeed, MaxVerticalSpeed));
	}
	Channel.ClientKnownLocation = Pawn->GetActorLocation();
	Channel.bClientKnown = true;
	return true;
}

void FDispatch::Finish()
{
	UWorld* World = Driver.GetWorld();
	for (AActor* Actor : SpawnedThisPacket)
	{
		if (IsValid(Actor) && World)
		{
			World->FinishSpawningActor(Actor, Actor->GetActorTransform());
			APlayerController* PC = Cast<APlayerController>(Actor);
			if (PC && PC->GetLocalRole() == ROLE_AutonomousProxy && Driver.GetGameInstance())
			{
				if (ULocalPlayer* LocalPlayer = Driver.GetGameInstance()->GetFirstGamePlayer())
				{
					PC->SetPlayer(LocalPlayer);
				}
			}
		}
	}
	SpawnedThisPacket.Reset();
	for (FPendingNotify& Notify : Notifies)
	{
		if (UObject* Object = Notify.Object.Get())
		{
			Notify.Property->RepNotify(*Object, Notify.OldValue.get());
		}
	}
	Notifies.Reset();
	for (FPendingCall& Call : Calls)
	{
		UObject* Target = Call.Target.Get();
		const AActor* Actor = Target ? GetTargetActor(Target) : nullptr;
		if (Target && Actor && !Actor->IsActorBeingDestroyed())
		{
			Call.Function->Invoke(*Target, Call.Arguments);
		}
	}
	Calls.Reset();
}

void UNetDriver::TickDispatch(float DeltaSeconds)
{
	if (!Impl->Host)
	{
		return;
	}
	Impl->Clock += FMath::Max(0.0, static_cast<double>(DeltaSeconds));
	// With every peer free, no event queued and no datagram waiting (the idle watch's word, or one peek
	// in place of the receive the service would make), a service would only do the host's
	// once-a-second bandwidth bookkeeping: it is skipped unless that falls due within a few ticks.
	constexpr enet_uint32 ThrottleMarginMs = 100;
	uint8 Peeked = 0;
	const bool bQuiet = Impl->bPeersFree && enet_list_empty(&Impl->Host->dispatchQueue) &&
		ENET_TIME_DIFFERENCE(enet_time_get(), Impl->Host->bandwidthThrottleEpoch) < ENET_HOST_BANDWIDTH_THROTTLE_INTERVAL - ThrottleMarginMs &&
		((Impl->IdleWatch && Impl->IdleWatch->IsQuiet()) || (::recv(Impl->Host->socket, &Peeked, sizeof(Peeked), MSG_PEEK | MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)));
	// Such a frame of a host with nobody there, the watch in place and no fault summary due has
	// nothing further to do.
	if (bQuiet && ClientConnections.IsEmpty() && Impl->IdleWatch && !Impl->IdleWatch->HasSeenDatagram() && Impl->Clock - Impl->LastFaultSummary < FImpl::FaultSummarySeconds)
	{
		return;
	}
	ENetEvent Event;
	while (!bQuiet && Impl->Host && enet_host_service(Impl->Host, &Event, 0) > 0)
	{
		UNetConnection* Connection = Event.peer ? static_cast<UNetConnection*>(Event.peer->data) : nullptr;
		switch (Event.type)
		{
		case ENET_EVENT_TYPE_CONNECT:
			if (bIsServer)
			{
				const FString Address = AddressToString(Event.peer->address);
				int32 Joining = 0;
				for (const UNetConnection* Other : ClientConnections)
				{
					Joining += !Other->IsClosed() && !Other->GetState().bLoggedIn && Other->URL.Host == Address ? 1 : 0;
				}
				if (Joining >= MaxJoiningPerAddress)
				{
					Impl->NoteFault(Address, FString::Printf("refused: %d connections from this address are already joining", Joining));
					FNetWriter Payload;
					NetWrite(Payload, FString("Too many players are joining from your address at once. Try again in a moment."));
					FNetWriter Packet;
					AppendMessage(Packet, EMessage::Refuse, Payload);
					SendBytes(Event.peer, Packet.GetBuffer(), true);
					DropPeer(Impl->Host, Event.peer);
					break;
				}
				UNetConnection* NewConnection = NewObject<UNetConnection>(this);
				NewConnection->Driver = this;
				NewConnection->URL.Host = Address;
				NewConnection->URL.Port = Event.peer->address.port;
				NewConnection->GetState().Peer = Event.peer;
				NewConnection->GetState().PendingSince = Impl->Clock;
				Event.peer->data = NewConnection;
				ClientConnections.Add(NewConnection);
				UE_LOG(LogNetDriver, Verbose, "%s connected", *NewConnection->LowLevelGetRemoteAddress());
			}
			else if (Connection == ServerConnection && ServerConnection)
			{
				FNetWriter Payload;
				NetWrite(Payload, ProtocolMagic);
				NetWrite(Payload, Impl->JoinOptions);
				FNetWriter Packet;
				AppendMessage(Packet, EMessage::Hello, Payload);
				SendBytes(Event.peer, Packet.GetBuffer(), true);
			}
			break;
		case ENET_EVENT_TYPE_RECEIVE:
		{
			if (Connection && !Connection->IsClosed())
			{
				std::vector<uint8> Copy(Event.packet->data, Event.packet->data + Event.packet->dataLength);
				if (!ReceivePacket(*Connection, Copy.data(), Copy.size()) && bIsServer)
				{
					Connection->Close();
				}
			}
			enet_packet_destroy(Event.packet);
			break;
		}
		case ENET_EVENT_TYPE_DISCONNECT:
			if (Connection)
			{
				Event.peer->data = nullptr;
				Connection->GetState().Peer = nullptr;
				if (!Connection->IsClosed())
				{
					Connection->GetState().bClosed = true;
					if (Connection->GetState().bLoggedIn || !bIsServer)
					{
						UE_LOG(LogNetDriver, Log, "%s disconnected", *Connection->LowLevelGetRemoteAddress());
					}
				}
				if (!bIsServer)
				{
					if (bJoined)
					{
						RaiseFailure(ENetworkFailure::ConnectionLost, "The connection to the host was lost.");
					}
					else if (!bHasFailure)
					{
						RaiseFailure(ENetworkFailure::PendingConnectionFailure, FString::Printf("Couldn't reach the host at %s:%d.", *Impl->JoinHost, Impl->JoinPort));
					}
				}
			}
			break;
		default:
			break;
		}
	}
	// A peer leaves the free state only through a datagram, which a service handles.
	if (!bQuiet && Impl->Host && bIsServer)
	{
		const ENetHost& Host = *Impl->Host;
		Impl->bPeersFree = Host.connectedPeers == 0 && std::all_of(Host.peers, Host.peers + Host.peerCount, [](const ENetPeer& Peer) { return Peer.state == ENET_PEER_STATE_DISCONNECTED; });
	}
	// The socket was just drained or found empty, so the watch may take over (again).
	if (Impl->bPeersFree && bIsServer && Impl->Host)
	{
		if (!Impl->IdleWatch)
		{
			Impl->IdleWatch = std::make_unique<FIdleSocketWatch>(Impl->Host->socket);
		}
		else if (Impl->IdleWatch->HasSeenDatagram())
		{
			Impl->IdleWatch->Rearm();
		}
	}

	if (Impl->Clock - Impl->LastFaultSummary >= FImpl::FaultSummarySeconds)
	{
		Impl->SummariseFaults();
	}
	for (UNetConnection* Connection : ClientConnections)
	{
		if (Connection->GetState().bOverfull && !Connection->IsClosed())
		{
			Impl->NoteFault(Connection->URL.Host, FString::Printf("it sent more than the %d bytes it may have waiting", static_cast<int32>(Connection->GetState().bLoggedIn ? MaxWaitingBytesPlaying : MaxWaitingBytesJoining)));
			Connection->Close();
		}
	}
	if (ServerConnection && ServerConnection->GetState().bOverfull && !ServerConnection->IsClosed())
	{
		UE_LOG(LogNetDriver, Warning, "The host sent more than the %d bytes it may have waiting", static_cast<int32>(MaxWaitingBytesPlaying));
		RaiseFailure(ENetworkFailure::ConnectionLost, "The host sent more than this game accepts.");
		ServerConnection->Close();
	}
	if (bIsServer)
	{
		for (UNetConnection* Connection : ClientConnections)
		{
			UNetConnection::FState& State = Connection->GetState();
			if (Connection->IsClosed() || State.bLoggedIn || !State.Peer)
			{
				continue;
			}
			const double Limit = State.bAdmitted ? LoginTimeoutSeconds : HelloTimeoutSeconds;
			if (Impl->Clock - State.PendingSince > Limit)
			{
				Impl->NoteFault(Connection->URL.Host, FString::Printf("dropped: %s within %.0f seconds", State.bAdmitted ? "it did not log in" : "it did not say hello", Limit));
				State.bClosed = true;
				DropPeer(Impl->Host, State.Peer);
				State.Peer = nullptr;
			}
		}
		// Closed connections log out and go.
		for (int32 i = ClientConnections.Num() - 1; i >= 0; --i)
		{
			UNetConnection* Connection = ClientConnections[i];
			if (!Connection->IsClosed())
			{
				continue;
			}
			ClientConnections.RemoveAt(i);
			APlayerController* PC = Connection->PlayerController;
			if (PC && IsValid(PC) && Connection->GetState().bLoggedIn)
			{
				if (AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr)
				{
					GameMode->Logout(PC);
				}
				if (APawn* Pawn = PC->GetPawn())
				{
					Pawn->Destroy();
				}
				PC->Player = nullptr;
				PC->Destroy();
			}
			Connection->PlayerController = nullptr;
			Impl->Closed.Add(Connection);
		}
	}
	else if (ServerConnection)
	{
		Impl->PendingSeconds += DeltaSeconds;
		if (!bJoined && !bHasFailure && !Impl->bWelcomed && Impl->PendingSeconds > ConnectTimeoutSeconds)
		{
			RaiseFailure(ENetworkFailure::PendingConnectionFailure, FString::Printf("Timed out joining %s:%d.", *Impl->JoinHost, Impl->JoinPort));
			ServerConnection->Close();
		}
		if (World && Impl->LastServerTime >= 0.0)
		{
			if (AGameStateBase* GameState = World->GetGameState())
			{
				GameState->SetServerWorldTimeSecondsDelta(Impl->LastServerTime - Impl->LastServerTimeAt);
			}
		}
	}
}

bool UNetDriver::ReceivePacket(UNetConnection& From, const uint8* Data, size_t Num)
{
	if (From.IsClosed())
	{
		return true;
	}
	FDispatch Dispatch(*this, *Impl, From);
	const bool bOk = Dispatch.HandlePacket(Data, Num);
	Dispatch.Finish();
	if (!bIsServer && Impl->bRefused && !Impl->bFailureRaised)
	{
		UE_LOG(LogNetDriver, Warning, "The host refused the join: %s", *Impl->RefuseText);
		RaiseFailure(ENetworkFailure::PendingConnectionFailure, Impl->RefuseText);
		if (ServerConnection)
		{
			ServerConnection->Close();
		}
	}
	if (!bOk)
	{
		Impl->NoteFault(From.URL.Host, Dispatch.Fault.IsEmpty() ? FString("it sent a malformed packet") : Dispatch.Fault);
	}
	return bOk;
}

size_t UNetDriver::GetIncomingBytesWaiting() const
{
	size_t Total = 0;
	for (size_t i = 0; Impl->Host && i < Impl->Host->peerCount; ++i)
	{
		Total += Impl->Host->peers[i].totalWaitingData;
	}
	return Total;
}

const FString& UNetDriver::GetWelcomeMap() const
{
	return Impl->WelcomeMap;
}

void UNetDriver::NotifyClientWorldReady(UWorld* InWorld)
{
	SetWorld(InWorld);
	if (!ServerConnection || ServerConnection->IsClosed())
	{
		return;
	}
	bJoined = true;
	ServerConnection->URL.Map = Impl->WelcomeMap;
	FNetWriter Packet;
	AppendMessage(Packet, EMessage::Join, FNetWriter());
	SendBytes(ServerConnection->GetState().Peer, Packet.GetBuffer(), true);
	if (Impl->Host)
	{
		enet_host_flush(Impl->Host);
	}
}

// ---------------------------------------------------------------------------------------------------
// Sending.

namespace
{
bool ShouldSendProperty(const FLifetimeProperty& Property, bool bOwner, bool bInitial, ENetRole RemoteRole)
{
	switch (Property.Condition)
	{
	case COND_InitialOnly:
		return bInitial;
	case COND_OwnerOnly:
		return bOwner;
	case COND_SkipOwner:
		return !bOwner;
	case COND_SimulatedOnly:
		return RemoteRole == ROLE_SimulatedProxy;
	case COND_AutonomousOnly:
		return RemoteRole == ROLE_AutonomousProxy;
	case COND_Never:
		return false;
	default:
		return true;
	}
}
} // namespace

bool UNetDriver::SendRemoteCall(const FRemoteCallMessage& Message)
{
	if (!Message.Function || !Message.Target || !Message.Function->WriteArguments)
	{
		return false;
	}
	AActor* Actor = GetTargetActor(Message.Target);
	if (!Actor)
	{
		return false;
	}
	uint32 Id = GetNetIdForActor(Actor);
	if (bIsServer && Id == 0 && Actor->GetIsReplicated())
	{
		// Spawned this frame: it gets its id now and reaches the clients before the call does.
		Id = Impl->NextId++;
		Impl->Actors[Id] = Actor;
		Impl->Ids[Actor] = Id;
	}
	if (Id == 0)
	{
		return false;
	}
	FNetWriter Payload(this);
	NetWrite(Payload, Id);
	NetWrite(Payload, Message.Target == Actor ? FName() : Message.Target->GetFName());
	NetWrite(Payload, Message.Function->ClassName);
	NetWrite(Payload, Message.Function->Name);
	Message.Function->WriteArguments(Payload, Message.Arguments);
	if (Payload.Num() > MaxMessageBytes)
	{
		UE_LOG(LogNetDriver, Warning, "%s was not sent: its parameters exceed %d bytes", *Message.Function->Name.ToString(), MaxMessageBytes);
		return false;
	}
	FNetWriter Packet;
	AppendMessage(Packet, EMessage::Call, Payload);
	const bool bReliable = Message.Function->Reliability == ERemoteCallReliability::Reliable;
	if (!bIsServer)
	{
		if (!ServerConnection || ServerConnection->IsClosed() || !bJoined)
		{
			return false;
		}
		return SendBytes(ServerConnection->GetState().Peer, Packet.GetBuffer(), bReliable);
	}
	UNetConnection::FState::FQueuedCall Call{Id, Packet.GetBuffer(), bReliable};
	if (Message.Function->Type == ERemoteCallType::Client)
	{
		UNetConnection* Connection = GetOwningConnection(Actor);
		if (!Connection || Connection->IsClosed() || !ClientConnections.Contains(Connection))
		{
			return false;
		}
		Connection->GetState().QueuedCalls.Add(std::move(Call));
		return true;
	}
	for (UNetConnection* Connection : ClientConnections)
	{
		if (!Connection->IsClosed() && Connection->GetState().bLoggedIn)
		{
			Connection->GetState().QueuedCalls.Add(Call);
		}
	}
	return true;
}

void UNetDriver::TickFlush(float DeltaSeconds)
{
	if (!Impl->Host)
	{
		return;
	}
	// A host with every peer free has nobody to send to; unless an actor came or went since the last
	// flush, that flush would find every id in place and the host flush no peer to serve.
	if (bIsServer && World && Impl->bPeersFree && ClientConnections.IsEmpty() && Impl->Closed.IsEmpty() && !Impl->bWorldChanged && Impl->FlushedActorsVersion == World->GetActorsVersion())
	{
		return;
	}
	if (World)
	{
		Impl->FlushedActorsVersion = World->GetActorsVersion();
	}
	if (bIsServer && World)
	{
		// Forget actors that are gone. The host hands out every id once, with its actor, so an id or a
		// shared entry can only go stale with an actor that went (or with a change of world).
		bool bAnyGone = Impl->bWorldChanged;
		Impl->bWorldChanged = false;
		for (auto It = Impl->Actors.begin(); It != Impl->Actors.end();)
		{
			if (!It->second.Get())
			{
				It = Impl->Actors.erase(It);
				bAnyGone = true;
			}
			else
			{
				++It;
			}
		}
		for (auto It = Impl->Ids.begin(); bAnyGone && It != Impl->Ids.end();)
		{
			const auto Entry = Impl->Actors.find(It->second);
			if (Entry == Impl->Actors.end() || Entry->second.Get() != It->first)
			{
				It = Impl->Ids.erase(It);
			}
			else
			{
				++It;
			}
		}
		for (auto It = Impl->Shared.begin(); bAnyGone && It != Impl->Shared.end();)
		{
			if (Impl->Actors.contains(It->first))
			{
				++It;
			}
			else
			{
				Impl->ForgetShared(It);
			}
		}
		// Every id left names a live actor, so from here an actor's id is found by one lookup.
		auto KnownId = [this](const AActor* Actor) -> uint32 {
			const auto Found = Actor ? Impl->Ids.find(Actor) : Impl->Ids.end();
			return Found != Impl->Ids.end() ? Found->second : 0;
		};
		++Impl->FlushFrame;
		TArray<FImpl::FActorFrame>& Frames = Impl->Frames;
		Frames.Reset();
		for (AActor* Actor : World->GetActorsInSpawnOrder())
		{
			if (Actor->GetIsReplicated() && !Actor->IsActorBeingDestroyed())
			{
				uint32 Id = KnownId(Actor);
				if (Id == 0)
				{
					Id = Impl->NextId++;
					Impl->Actors[Id] = Actor;
					Impl->Ids[Actor] = Id;
				}
				FImpl::FActorFrame& Frame = Frames.AddDefaulted_GetRef();
				Frame.Actor = Actor;
				Frame.Id = Id;
				Frame.Index = Frames.Num() - 1;
			}
		}
		bool bAnyoneToSend = false;
		for (UNetConnection* Connection : ClientConnections)
		{
			bAnyoneToSend |= !Connection->IsClosed() && Connection->GetState().bLoggedIn && Connection->GetState().Peer;
		}
		// Each actor's shared entry, its list of objects and their comparison arrays live apart: they are
		// asked for an actor or two ahead of the one being gathered, so that the fetches overlap the work.
		auto Prepare = [&](int32 Index) {
			if (Index < Frames.Num())
			{
				FImpl::FActorFrame& Frame = Frames[Index];
				Frame.Shared = &Impl->SharedFor(Frame.Id);
				Frame.Shared->Frame = &Frame;
				Frame.Shared->SeenFrame = Impl->FlushFrame;
				const char* Subobjects = reinterpret_cast<const char*>(Frame.Shared->Subobjects.GetData());
				for (size_t At = 0; At < Frame.Shared->Subobjects.Num() * sizeof(FImpl::FSharedSubobject); At += 64)
				{
					__builtin_prefetch(Subobjects + At);
				}
			}
		};
		auto FetchCompared = [&](int32 Index) {
			if (Index < Frames.Num())
			{
				for (const FImpl::FSharedSubobject& Sub : Frames[Index].Shared->Subobjects)
				{
					const char* Compared = reinterpret_cast<const char*>(Sub.Compared.GetData());
					for (size_t At = 0; At < Sub.Compared.Num() * sizeof(FImpl::FSharedSubobject::FCompared); At += 64)
					{
						__builtin_prefetch(Compared + At);
					}
				}
			}
		};
		auto FetchMembers = [&](int32 Index) {
			if (Index < Frames.Num())
			{
				for (const FImpl::FSharedSubobject& Sub : Frames[Index].Shared->Subobjects)
				{
					for (const FImpl::FSharedSubobject::FCompared& Entry : Sub.Compared)
					{
						__builtin_prefetch(Entry.Address);
						// A value not kept in place is compared with its value object.
						if (!Entry.Plain && Entry.Taken)
						{
							__builtin_prefetch(Entry.Taken);
						}
					}
				}
			}
		};
		if (bAnyoneToSend)
		{
			Prepare(0);
			Prepare(1);
			Prepare(2);
			FetchCompared(0);
			FetchCompared(1);
			FetchMembers(0);
		}
		// What every connection's comparison needs of an actor, gathered once per frame: the owner, the
		// header but for the role, and the values of its replicated properties.
		for (FImpl::FActorFrame& Frame : Frames)
		{
			if (!bAnyoneToSend)
			{
				break;
			}
			Prepare(Frame.Index + 3);
			FetchCompared(Frame.Index + 2);
			FetchMembers(Frame.Index + 1);
			AActor* Actor = Frame.Actor;
			Frame.OwningConnection = GetOwningConnection(Actor);
			Frame.bPawn = Actor->IsA<APawn>();
			Frame.bAutonomousWhenOwned = Frame.bPawn || Actor->IsA<AController>();
			Frame.bRelevantToAll = Actor->bAlwaysRelevant || !Actor->bOnlyRelevantToOwner;
			FRepHeader& Header = Frame.Header;
			Header.Owner = KnownId(Actor->GetOwner());
			if (const APawn* Pawn = Cast<APawn>(Actor))
			{
				Header.Link = KnownId(Pawn->GetController());
				Header.PlayerState = KnownId(Pawn->GetPlayerState());
			}
			else if (const AController* Controller = Cast<AController>(Actor))
			{
				Header.Link = KnownId(Controller->GetPawn());
				Header.PlayerState = KnownId(Controller->PlayerState);
			}
			Header.bHidden = Actor->IsHidden();
			Header.bMovement = Actor->IsReplicatingMovement();
			if (Header.bMovement)
			{
				Header.Location = Actor->GetActorLocation();
				Header.Rotation = Actor->GetActorRotation();
				if (const APawn* Pawn = Cast<APawn>(Actor))
				{
					Header.Velocity = Pawn->GetVelocity();
				}
			}
			Frame.Shared->TakeHeader(Header, Impl->HeaderVersions);
			Impl->TakeValues(*Actor, *Frame.Shared);
		}
		Impl->HeaderUpdates.Reset();
		const double ServerTime = World->GetTimeSeconds();
		FNetWriter& Properties = Impl->PropertiesScratch;
		FNetWriter& Values = Impl->ValuesScratch;
		FNetWriter& Payload = Impl->PayloadScratch;
		for (UNetConnection* Connection : ClientConnections)
		{
			UNetConnection::FState& State = Connection->GetState();
			if (Connection->IsClosed() || !State.bLoggedIn || !State.Peer)
			{
				State.QueuedCalls.Reset();
				continue;
			}
			TArray<std::vector<uint8>> Packets;
			FNetWriter Packet;
			auto StartPacketFor = [&](size_t PayloadNum) {
				if (Packet.Num() + PayloadNum > PacketSplitBytes && Packet.Num() > 0)
				{
					Packets.Add(std::move(Packet.GetBuffer()));
					Packet = FNetWriter();
				}
			};
			auto Append = [&](EMessage Type, const FNetWriter& Message) {
				StartPacketFor(Message.Num());
				AppendMessage(Packet, Type, Message);
			};
			auto IsRelevant = [&](AActor* Actor, UNetConnection* OwningConnection) {
				return Actor->bAlwaysRelevant || !Actor->bOnlyRelevantToOwner || OwningConnection == Connection;
			};
			auto IsFrameRelevant = [&](const FImpl::FActorFrame& Frame) { return Frame.bRelevantToAll || Frame.OwningConnection == Connection; };
			auto RoleFor = [&](const FImpl::FActorFrame& Frame) {
				return Frame.OwningConnection == Connection && Frame.bAutonomousWhenOwned ? ROLE_AutonomousProxy : ROLE_SimulatedProxy;
			};

			TArray<int32>& ChannelOfFrame = Impl->ChannelOfFrame;
			ChannelOfFrame.Init(-1, Frames.Num());
			size_t Staying = 0;
			for (const FImpl::FActorFrame& Frame : Frames)
			{
				const int32 Slot = Frame.Shared->Slot;
				if (Slot < State.ChannelBySlot.Num() && State.ChannelBySlot[Slot].Id == Frame.Id)
				{
					ChannelOfFrame[Frame.Index] = Slot;
					Staying += IsFrameRelevant(Frame) ? 1 : 0;
				}
			}
			// Actors that went away, or out of this connection's sight: none when every channel is one of
			// this frame's actors in sight.
			const bool bAnyLeaving = Staying != State.Channels.size();
			if (bAnyLeaving)
			{
				// The walk below visits every channel, each a node of its own: asking for all of them at
				// once overlaps their fetches. (In the map's node the link and the id sit just before the
				// channel.)
				for (const UNetConnection::FState::FSlotChannel& Entry : State.ChannelBySlot)
				{
					if (Entry.Channel)
					{
						__builtin_prefetch(reinterpret_cast<const char*>(Entry.Channel) - 16);
					}
				}
			}
			for (auto It = State.Channels.begin(); bAnyLeaving && It != State.Channels.end();)
			{
				// An actor replicated this frame is alive and replicated; only its relevance is left to see.
				const FImpl::FActorFrame* Frame = Impl->FrameOf(It->first, It->second.Slot);
				bool bGone = false;
				if (Frame)
				{
					bGone = !IsFrameRelevant(*Frame);
				}
				else
				{
					AActor* Actor = It->second.Actor.Get();
					bGone = !Actor || Actor->IsActorBeingDestroyed() || !Actor->GetIsReplicated() || !IsRelevant(Actor, GetOwningConnection(Actor));
				}
				if (bGone)
				{
					Payload.Reset();
					NetWrite(Payload, It->first);
					Append(EMessage::Destroy, Payload);
					const int32 Slot = It->second.Slot;
					if (Slot >= 0 && Slot < State.ChannelBySlot.Num() && State.ChannelBySlot[Slot].Channel == &It->second)
					{
						State.ChannelBySlot[Slot] = UNetConnection::FState::FSlotChannel();
					}
					if (Frame)
					{
						ChannelOfFrame[Frame->Index] = -1;
					}
					It = State.Channels.erase(It);
				}
				else
				{
					if (Frame)
					{
						ChannelOfFrame[Frame->Index] = It->second.Slot;
					}
					++It;
				}
			}
			// New actors first, so that references between them resolve within the frame.
			for (const FImpl::FActorFrame& Frame : Frames)
			{
				AActor* Actor = Frame.Actor;
				if (ChannelOfFrame[Frame.Index] >= 0 || !IsFrameRelevant(Frame))
				{
					continue;
				}
				Payload.Reset();
				NetWrite(Payload, Frame.Id);
				NetWrite(Payload, Actor->GetClass()->GetName());
				NetWrite(Payload, Actor->GetFName());
				NetWrite(Payload, Actor->bPlacedInWorld);
				NetWrite(Payload, static_cast<uint8>(RoleFor(Frame)));
				NetWrite(Payload, Actor->GetActorLocation());
				NetWrite(Payload, Actor->GetActorRotation());
				Append(EMessage::Spawn, Payload);
				UNetConnection::FState::FActorChannel Channel;
				Channel.Actor = Actor;
				const int32 Slot = Frame.Shared->Slot;
				Channel.Slot = Slot;
				UNetConnection::FState::FActorChannel* Opened = &State.Channels.emplace(Frame.Id, std::move(Channel)).first->second;
				ChannelOfFrame[Frame.Index] = Slot;
				if (State.ChannelBySlot.Num() <= Slot)
				{
					State.ChannelBySlot.SetNum(Slot + 1);
				}
				State.ChannelBySlot[Slot] = UNetConnection::FState::FSlotChannel{Frame.Id, Opened};
			}
			// Changed values only, against what this connection was last sent.
			for (const FImpl::FActorFrame& Frame : Frames)
			{
				AActor* Actor = Frame.Actor;
				const uint32 Id = Frame.Id;
				if (ChannelOfFrame[Frame.Index] < 0)
				{
					continue;
				}
				UNetConnection::FState::FSlotChannel& Dense = State.ChannelBySlot[ChannelOfFrame[Frame.Index]];
				UNetConnection::FState::FActorChannel& Channel = *Dense.Channel;
				const bool bOwner = Frame.OwningConnection == Connection;
				FImpl::FSharedActor& SharedActor = *Frame.Shared;
				const uint8 Role = static_cast<uint8>(RoleFor(Frame));
				// The header last sent, or null when a new one must go: the channel's own, or the shared actor's.
				// Every open channel is compared each frame its actor's header is taken, so an older version
				// than the shared actor's is the one it took before, which differs from it.
				auto SentHeader = [&]() -> const FRepHeader* {
					if (!Dense.bHeaderSent)
					{
						return nullptr;
					}
					if (Dense.HeaderVersion == 0)
					{
						return &Channel.Header;
					}
					return Dense.HeaderVersion == SharedActor.HeaderVersion ? &SharedActor.Header : nullptr;
				};
				// The frame's header compares equal to the shared actor's (it was taken from it, or found equal
				// to it), so a channel sent it may keep the version.
				auto NoteHeaderSent = [&](const FRepHeader& Sent, bool bFramesOwn) {
					if (bFramesOwn)
					{
						Dense.HeaderVersion = SharedActor.HeaderVersion;
					}
					else
					{
						Channel.Header = Sent;
						Dense.HeaderVersion = 0;
					}
					Dense.bHeaderSent = true;
				};
				// The connection was in step with every value the last time and none has changed since.
				const bool bUnchanged = Dense.bSynced && !Dense.bInitial && SharedActor.ChangedAt <= Dense.SyncedAt && Dense.bSyncedOwner == bOwner && Dense.SyncedRole == Role;
				if (bUnchanged && Role == ROLE_SimulatedProxy)
				{
					// Nothing but the header can have changed, and every connection in this state is sent
					// the same bytes for it.
					if (const FRepHeader* Sent = SentHeader(); Sent && (Sent == &SharedActor.Header || Frame.Header == *Sent))
					{
						continue;
					}
					FImpl::FActorFrame& Built = Frames[Frame.Index];
					if (Built.HeaderUpdateAt < 0)
					{
						Payload.Reset();
						NetWrite(Payload, Id);
						NetWrite(Payload, true);
						Frame.Header.Write(Payload);
						Payload.WriteVarUInt(0);
						Built.HeaderUpdateAt = static_cast<int64>(Impl->HeaderUpdates.Num());
						Built.HeaderUpdatePayload = static_cast<uint32>(Payload.Num());
						AppendMessage(Impl->HeaderUpdates, EMessage::Update, Payload);
						Built.HeaderUpdateNum = static_cast<uint32>(Impl->HeaderUpdates.Num() - static_cast<size_t>(Built.HeaderUpdateAt));
					}
					StartPacketFor(Built.HeaderUpdatePayload);
					Packet.WriteBytes(Impl->HeaderUpdates.GetBuffer().data() + Built.HeaderUpdateAt, Built.HeaderUpdateNum);
					NoteHeaderSent(Frame.Header, true);
					continue;
				}
				FRepHeader Header = Frame.Header;
				Header.Role = Role;
				bool bForceHeader = false;
				if (Header.bMovement && Header.Role == ROLE_AutonomousProxy && Frame.bPawn)
				{
					// The owner moves this pawn itself: it hears where the host has it only when the host
					// moved it or refused a move.
					const FVector Here = Frame.Header.Location;
					const bool bDeviates = Channel.bForceMovement || !Channel.bClientKnown || FVector::Dist(Here, Channel.ClientKnownLocation) > MoveTolerance;
					bForceHeader = bDeviates;
					if (bDeviates)
					{
						Channel.ClientKnownLocation = Here;
						Channel.bClientKnown = true;
						Channel.bForceMovement = false;
					}
					else
					{
						Header.bMovement = false;
						Header.Location = FVector();
						Header.Rotation = FRotator();
						Header.Velocity = FVector();
					}
				}
				const FRepHeader* Sent = SentHeader();
				const bool bSendHeader = bForceHeader || !Sent || !(Header == *Sent);

				Properties.Reset();
				int32 SubobjectsWritten = 0;
				bool bSynced = SharedActor.bUniqueNames;
				for (FImpl::FSharedSubobject& Sub : SharedActor.Subobjects)
				{
					if (bUnchanged)
					{
						break;
					}
					const TArray<FLifetimeProperty>& Props = *Sub.Props;
					UNetConnection::FState::FSubobjectShadow* Shadow = Channel.Subobjects.FindByPredicate([&](const auto& S) { return S.Name == Sub.Name; });
					if (!Shadow)
					{
						Channel.Subobjects.Add(UNetConnection::FState::FSubobjectShadow{Sub.Name, {}});
						Shadow = &Channel.Subobjects.Last();
					}
					Shadow->Values.SetNum(Props.Num());
					Values.Reset();
					int32 Count = 0;
					for (int32 i = 0; i < Props.Num(); ++i)
					{
						const FLifetimeProperty& Property = Props[i];
						if (!ShouldSendProperty(Property, bOwner, Dense.bInitial, static_cast<ENetRole>(Header.Role)))
						{
							continue;
						}
						const void* Address = Sub.AddressOf(i);
						std::shared_ptr<void>& Last = Shadow->Values[i];
						// The same value object as the frame's means the frame's comparison already found
						// it unchanged.
						if (Last && Last == Sub.Values[i])
						{
							continue;
						}
						if (Last && Property.Access.Identical(Last.get(), Address))
						{
							bSynced = false;
							continue;
						}
						const FNetValueSerializer* Serializer = Sub.Serializers[i] ? Sub.Serializers[i] : FindNetValueSerializer(Property.Access.Type);
						if (!Serializer)
						{
							bSynced = false;
							continue;
						}
						Values.WriteVarUInt(static_cast<uint64>(i));
						Serializer->Write(Values, Address);
						if (Sub.TakenAt[i] != Impl->FlushFrame)
						{
							// The frame's copy only compares equal; the shadow must be what was sent.
							Sub.Take(i, Property, Impl->FlushFrame);
							SharedActor.ChangedAt = ++Impl->ChangeCount;
						}
						Last = Sub.Values[i];
						++Count;
					}
					if (Count > 0)
					{
						Properties.WriteBytes(Sub.NameBytes.data(), Sub.NameBytes.size());
						Properties.WriteVarUInt(static_cast<uint64>(Count));
						Properties.WriteBytes(Values.GetBuffer().data(), Values.Num());
						++SubobjectsWritten;
					}
				}
				if (!bUnchanged)
				{
					Dense.bSynced = bSynced;
					Dense.SyncedAt = Impl->ChangeCount;
					Dense.bSyncedOwner = bOwner;
					Dense.SyncedRole = Header.Role;
				}
				Dense.bInitial = false;
				if (!bSendHeader && SubobjectsWritten == 0)
				{
					continue;
				}
				Payload.Reset();
				NetWrite(Payload, Id);
				NetWrite(Payload, bSendHeader);
				if (bSendHeader)
				{
					Header.Write(Payload);
					NoteHeaderSent(Header, Header.Role == ROLE_SimulatedProxy);
				}
				Payload.WriteVarUInt(static_cast<uint64>(SubobjectsWritten));
				Payload.WriteBytes(Properties.GetBuffer().data(), Properties.Num());
				if (Payload.Num() > MaxMessageBytes)
				{
					UE_LOG(LogNetDriver, Warning, "The update of %s exceeds %d bytes and was not sent", *Actor->GetName(), MaxMessageBytes);
					// Sent again in full once it fits.
					Channel.Subobjects.Reset();
					Dense.bHeaderSent = false;
					Dense.HeaderVersion = 0;
					Dense.bSynced = false;
					continue;
				}
				Append(EMessage::Update, Payload);
			}
			// Reliable calls after the frame's replication; unreliable ones on their own channel.
			FNetWriter Unreliable;
			for (UNetConnection::FState::FQueuedCall& Call : State.QueuedCalls)
			{
				if (!State.Channels.contains(Call.ActorId))
				{
					continue;
				}
				if (Call.bReliable)
				{
					if (Packet.Num() + Call.Message.size() > PacketSplitBytes && Packet.Num() > 0)
					{
						Packets.Add(std::move(Packet.GetBuffer()));
						Packet = FNetWriter();
					}
					Packet.WriteBytes(Call.Message.data(), Call.Message.size());
				}
				else
				{
					Unreliable.WriteBytes(Call.Message.data(), Call.Message.size());
				}
			}
			State.QueuedCalls.Reset();
			if (Packet.Num() > 0)
			{
				Packets.Add(std::move(Packet.GetBuffer()));
			}
			for (const std::vector<uint8>& Bytes : Packets)
			{
				SendBytes(State.Peer, Bytes, true);
			}
			FNetWriter Time;
			NetWrite(Time, ServerTime);
			AppendMessage(Unreliable, EMessage::Time, Time);
			SendBytes(State.Peer, Unreliable.GetBuffer(), false);
		}
	}
	if (!bIsServer && bJoined && World && ServerConnection && !ServerConnection->IsClosed())
	{
		// The pawns this client moves itself: their moves go to the host.
		FNetWriter Moves;
		for (const auto& Entry : Impl->Actors)
		{
			APawn* Pawn = Cast<APawn>(Entry.second.Get());
			if (!Pawn || Pawn->GetLocalRole() != ROLE_AutonomousProxy || !Pawn->IsReplicatingMovement() || Pawn->IsActorBeingDestroyed())
			{
				continue;
			}
			const FImpl::FSentMove Move{Pawn->GetActorLocation(), Pawn->GetActorRotation(), Pawn->GetVelocity()};
			const auto Sent = Impl->SentMoves.find(Entry.first);
			if (Sent != Impl->SentMoves.end() && Sent->second == Move)
			{
				continue;
			}
			Impl->SentMoves[Entry.first] = Move;
			FNetWriter Payload;
			NetWrite(Payload, Entry.first);
			NetWrite(Payload, Move.Location);
			NetWrite(Payload, Move.Rotation);
			NetWrite(Payload, Pawn->GetControlRotation());
			NetWrite(Payload, Move.Velocity);
			AppendMessage(Moves, EMessage::Move, Payload);
		}
		if (Moves.Num() > 0)
		{
			SendBytes(ServerConnection->GetState().Peer, Moves.GetBuffer(), false);
		}
	}
	enet_host_flush(Impl->Host);
	for (UNetConnection* Connection : Impl->Closed)
	{
		delete Connection;
	}
	Impl->Closed.Reset();
}

// ---------------------------------------------------------------------------------------------------

namespace BmNet
{
void WriteObjectReference(FNetWriter& Writer, const UObject* Object)
{
	const INetObjectMap* Map = Writer.GetObjectMap();
	const AActor* Actor = nullptr;
	FName SubName;
	if (const AActor* AsActor = Cast<AActor>(Object))
	{
		Actor = AsActor;
	}
	else if (const UActorComponent* Component = Cast<UActorComponent>(Object))
	{
		Actor = Component->GetOwner();
		SubName = Component->GetFName();
	}
	const uint32 Id = Map && Actor && IsValid(Object) ? Map->GetNetIdForActor(Actor) : 0;
	Writer.WriteVarUInt(Id);
	if (Id != 0)
	{
		NetWrite(Writer, SubName);
	}
}

bool ReadObjectReference(FNetReader& Reader, UObject*& OutObject)
{
	OutObject = nullptr;
	uint64 Id = 0;
	if (!Reader.ReadVarUInt(Id) || Id > 0xffffffffull)
	{
		return Reader.SetError();
	}
	if (Id == 0)
	{
		return true;
	}
	FName SubName;
	bool bKnownSub = false;
	if (!ReadExistingName(Reader, SubName, bKnownSub))
	{
		return false;
	}
	const INetObjectMap* Map = Reader.GetObjectMap();
	AActor* Actor = Map && bKnownSub ? Map->GetActorForNetId(static_cast<uint32>(Id)) : nullptr;
	OutObject = Actor ? FindSubobject(Actor, SubName) : nullptr;
	return true;
}

namespace
{
struct FSerializerTable
{
	std::mutex Lock;
	std::map<std::type_index, FNetValueSerializer> Entries;
	static FSerializerTable& Get()
	{
		static FSerializerTable Table;
		return Table;
	}
};
} // namespace

void RegisterNetValueSerializer(std::type_index Type, const FNetValueSerializer& Serializer)
{
	FSerializerTable& Table = FSerializerTable::Get();
	std::lock_guard<std::mutex> Guard(Table.Lock);
	Table.Entries.emplace(Type, Serializer);
}

const FNetValueSerializer* FindNetValueSerializer(std::type_index Type)
{
	FSerializerTable& Table = FSerializerTable::Get();
	std::lock_guard<std::mutex> Guard(Table.Lock);
	const auto Found = Table.Entries.find(Type);
	return Found != Table.Entries.end() ? &Found->second : nullptr;
}
} // namespace BmNet

const char* ENetworkFailure::ToString(Type FailureType)
{
	switch (FailureType)
	{
	case NetDriverAlreadyExists:
		return "NetDriverAlreadyExists";
	case NetDriverCreateFailure:
		return "NetDriverCreateFailure";
	case NetDriverListenFailure:
		return "NetDriverListenFailure";
	case ConnectionLost:
		return "ConnectionLost";
	case ConnectionTimeout:
		return "ConnectionTimeout";
	case FailureReceived:
		return "FailureReceived";
	case OutdatedClient:
		return "OutdatedClient";
	case OutdatedServer:
		return "OutdatedServer";
	case PendingConnectionFailure:
		return "PendingConnectionFailure";
	}
	return "Unknown";
}

const char* ETravelFailure::ToString(Type FailureType)
{
	switch (FailureType)
	{
	case NoLevel:
		return "NoLevel";
	case LoadMapFailure:
		return "LoadMapFailure";
	case InvalidURL:
		return "InvalidURL";
	case PackageMissing:
		return "PackageMissing";
	case PackageVersion:
		return "PackageVersion";
	case NoDownload:
		return "NoDownload";
	case TravelFailure:
		return "TravelFailure";
	case PendingNetGameCreateFailure:
		return "PendingNetGameCreateFailure";
	case ClientTravelFailure:
		return "ClientTravelFailure";
	}
	return "Unknown";
}
