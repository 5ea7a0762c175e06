// Fuzzes what a hostile peer sends. Each input is one packet handed to a net driver as if it had
// arrived (UNetDriver::ReceivePacket); its first byte says who hears it:
//   0  the host, from a client that has logged in (calls, moves, stray hellos and joins)
//   1  the host, from a peer that has only just connected (hellos, joins)
//   2  a joined client, from its host (spawns, replicated properties, calls, time)
// The session is a host and one client in this process, joined over loopback as in the net tests.
// BM_NET_FUZZ_WRITE_SEEDS=<folder> writes the seed packets there and exits.
#include "NetTestHelpers.h"

#include "GameFramework/PlayerState.h"

#include <cstdlib>
#include <fstream>
#include <memory>

namespace
{
using BmNet::EMessage;
using BmNet::ProtocolMagic;
// Inputs for the client before the session starts again: what the host can send a client piles up
// (spawned actors), and a fresh session keeps each run's inputs meaning about the same.
constexpr int32 ClientInputsPerSession = 20000;

int32 FuzzPort()
{
	const char* Text = std::getenv("BM_NET_FUZZ_PORT");
	return Text ? std::atoi(Text) : 17990;
}

struct FSession
{
	FNetCopy Host;
	FNetCopy Client;
	int32 ClientInputs = 0;

	bool Start() { return StartSession(FuzzPort(), Host, {&Client}); }
	UNetDriver* HostDriver() const { return Host.World() ? Host.World()->GetNetDriver() : nullptr; }
	UNetDriver* ClientDriver() const { return Client.World() ? Client.World()->GetNetDriver() : nullptr; }
	UNetConnection* Player() const
	{
		UNetDriver* Driver = HostDriver();
		return Driver && !Driver->ClientConnections.IsEmpty() ? Driver->ClientConnections[0] : nullptr;
	}
	bool IsUsable() const
	{
		UNetConnection* Connection = Player();
		UNetDriver* Driver = ClientDriver();
		return Connection && !Connection->IsClosed() && Client.IsJoined() && Driver && Driver->ServerConnection && !Driver->ServerConnection->IsClosed() && ClientInputs < ClientInputsPerSession;
	}
	ANetTestPawn* OwnPawn() const { return Client.LocalController() ? Cast<ANetTestPawn>(Client.LocalController()->GetPawn()) : nullptr; }
	int32 Inputs = 0;
	// Now and then a frame of both copies: closed connections go, destroyed actors are freed, and the
	// transport between them keeps up.
	void Frame()
	{
		if (++Inputs % 16 == 0)
		{
			Host.GameInstance->Tick(1.0f / 30.0f);
			Client.GameInstance->Tick(1.0f / 30.0f);
		}
	}
};

std::unique_ptr<FSession> Session;

FSession& GetSession()
{
	if (!Session || !Session->IsUsable())
	{
		Session.reset();
		Session = std::make_unique<FSession>();
		if (!Session->Start())
		{
			std::fprintf(stderr, "NetFuzz: couldn't start the loopback session on UDP port %d\n", FuzzPort());
			std::abort();
		}
	}
	return *Session;
}

// A Refuse from the host ends a client's join for good, by design; an input holding one would only
// make the next input start the session again.
bool HoldsARefuse(const uint8* Data, size_t Num)
{
	BmNet::FNetReader Reader(Data, Num);
	while (!Reader.AtEnd())
	{
		uint8 Type = 0;
		uint64 Length = 0;
		if (!Reader.ReadUInt8(Type) || !Reader.ReadVarUInt(Length) || Length > Reader.GetRemaining())
		{
			return false;
		}
		if (Type == static_cast<uint8>(EMessage::Refuse))
		{
			return true;
		}
		std::vector<uint8> Skip(static_cast<size_t>(Length) + 1);
		Reader.ReadBytes(Skip.data(), static_cast<size_t>(Length));
	}
	return false;
}

// ---------------------------------------------------------------------------------------------------
// Seeds.

TArray<uint8> Message(EMessage Type, const BmNet::FNetWriter& Payload)
{
	BmNet::FNetWriter Packet;
	Packet.WriteUInt8(static_cast<uint8>(Type));
	Packet.WriteVarUInt(Payload.Num());
	Packet.WriteBytes(Payload.GetBuffer().data(), Payload.Num());
	TArray<uint8> Out;
	Out.Append(Packet.GetBuffer().data(), static_cast<int32>(Packet.Num()));
	return Out;
}

TArray<uint8> HelloMessage(const char* Options)
{
	BmNet::FNetWriter W;
	BmNet::NetWrite(W, ProtocolMagic);
	BmNet::NetWrite(W, FString(Options));
	return Message(EMessage::Hello, W);
}

BmNet::FNetWriter CallHeader(uint32 Id, const char* Sub, const UClass* Class, const char* Function)
{
	BmNet::FNetWriter W;
	BmNet::NetWrite(W, Id);
	W.WriteText(Sub);
	W.WriteText(Class->GetFName().ToString().View());
	W.WriteText(Function);
	return W;
}

int32 PropertyIndex(const UObject& Object, const char* Name)
{
	const TArray<FLifetimeProperty>& Properties = Object.GetClass()->GetReplicatedProperties(Object);
	for (int32 i = 0; i < Properties.Num(); ++i)
	{
		if (Properties[i].Name == FName(Name))
		{
			return i;
		}
	}
	return 0;
}

void WriteSeeds(const char* Folder)
{
	FSession& S = GetSession();
	ANetTestPawn* Own = S.OwnPawn();
	const uint32 Id = S.ClientDriver()->GetNetIdForActor(Own);
	TArray<TPair<FString, TArray<uint8>>> Seeds;
	auto Add = [&](const char* Name, uint8 Mode, const TArray<uint8>& Packet) {
		TArray<uint8> Bytes = {Mode};
		Bytes.Append(Packet);
		Seeds.Add(TPair<FString, TArray<uint8>>(FString(Name), Bytes));
	};

	{
		BmNet::FNetWriter W = CallHeader(Id, "", ANetTestPawn::StaticClass(), "ServerAdd");
		BmNet::NetWrite(W, int32(7));
		Add("player-server-add", 0, Message(EMessage::Call, W));
	}
	{
		BmNet::FNetWriter W = CallHeader(Id, "", ANetTestPawn::StaticClass(), "ServerMark");
		W.WriteText("Boss");
		W.WriteVarUInt(Id);
		W.WriteText("Stats");
		Add("player-server-mark", 0, Message(EMessage::Call, W));
	}
	{
		BmNet::FNetWriter W;
		BmNet::NetWrite(W, Id);
		BmNet::NetWrite(W, Own->GetActorLocation() + FVector(10, 0, 0));
		BmNet::NetWrite(W, FRotator(0, 90, 0));
		BmNet::NetWrite(W, FRotator(0, 90, 0));
		BmNet::NetWrite(W, FVector(300, 0, 0));
		Add("player-move", 0, Message(EMessage::Move, W));
	}
	Add("player-hello-again", 0, HelloMessage("?RpgVersion=alpha1"));
	Add("joining-hello", 1, HelloMessage("?RpgVersion=alpha1"));
	Add("joining-hello-old", 1, HelloMessage("?RpgVersion=alpha0"));
	{
		TArray<uint8> Both = HelloMessage("?RpgVersion=alpha1");
		Both.Append(Message(EMessage::Join, BmNet::FNetWriter()));
		Add("joining-hello-join", 1, Both);
	}
	{
		BmNet::FNetWriter W;
		BmNet::NetWrite(W, uint32(9000));
		BmNet::NetWrite(W, ANetTestBeacon::StaticClass()->GetName());
		BmNet::NetWrite(W, FName("FuzzBeacon"));
		BmNet::NetWrite(W, false);
		BmNet::NetWrite(W, uint8(ROLE_SimulatedProxy));
		BmNet::NetWrite(W, FVector(1, 2, 3));
		BmNet::NetWrite(W, FRotator(0, 45, 0));
		TArray<uint8> Packet = Message(EMessage::Spawn, W);
		BmNet::FNetWriter U(S.ClientDriver());
		BmNet::NetWrite(U, uint32(9000));
		BmNet::NetWrite(U, false);
		U.WriteVarUInt(1);
		U.WriteText("");
		U.WriteVarUInt(2);
		ANetTestBeacon* Beacon = S.Host.World()->SpawnActor<ANetTestBeacon>();
		U.WriteVarUInt(static_cast<uint64>(PropertyIndex(*Beacon, "Target")));
		BmNet::NetWrite(U, TWeakObjectPtr<ANetTestPawn>(Own));
		U.WriteVarUInt(static_cast<uint64>(PropertyIndex(*Beacon, "Tint")));
		BmNet::NetWrite(U, FColor(1, 2, 3, 4));
		Packet.Append(Message(EMessage::Update, U));
		Add("client-spawn-update", 2, Packet);
		Beacon->Destroy();
	}
	{
		BmNet::FNetWriter U(S.ClientDriver());
		BmNet::NetWrite(U, Id);
		BmNet::NetWrite(U, false);
		U.WriteVarUInt(2);
		U.WriteText("");
		U.WriteVarUInt(2);
		U.WriteVarUInt(static_cast<uint64>(PropertyIndex(*Own, "Level")));
		BmNet::NetWrite(U, int32(5));
		U.WriteVarUInt(static_cast<uint64>(PropertyIndex(*Own, "Items")));
		BmNet::NetWrite(U, TArray<FNetTestItem>{FNetTestItem{FName("Key"), 2, FString("note")}});
		U.WriteText("Stats");
		U.WriteVarUInt(1);
		U.WriteVarUInt(static_cast<uint64>(PropertyIndex(*Own->Stats, "Charges")));
		BmNet::NetWrite(U, int32(3));
		Add("client-update-own-pawn", 2, Message(EMessage::Update, U));
	}
	{
		BmNet::FNetWriter W = CallHeader(Id, "", ANetTestPawn::StaticClass(), "ClientTell");
		BmNet::NetWrite(W, FString("hello"));
		BmNet::NetWrite(W, FNetTestItem{FName("Key"), 1, {}});
		TArray<uint8> Packet = Message(EMessage::Call, W);
		BmNet::FNetWriter T;
		BmNet::NetWrite(T, 12.5);
		Packet.Append(Message(EMessage::Time, T));
		Add("client-call-time", 2, Packet);
	}
	{
		BmNet::FNetWriter W;
		BmNet::NetWrite(W, uint32(9000));
		Add("client-destroy", 2, Message(EMessage::Destroy, W));
	}
	for (const auto& Seed : Seeds)
	{
		std::ofstream File(std::string(Folder) + "/" + std::string(Seed.Key.View()), std::ios::binary);
		File.write(reinterpret_cast<const char*>(Seed.Value.GetData()), Seed.Value.Num());
	}
	std::printf("NetFuzz: wrote %d seeds to %s\n", Seeds.Num(), Folder);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	if (const char* Folder = std::getenv("BM_NET_FUZZ_WRITE_SEEDS"))
	{
		WriteSeeds(Folder);
		Session.reset();
		std::exit(0);
	}
	GetSession();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size < 1)
	{
		return 0;
	}
	const uint8 Mode = Data[0] % 3;
	const uint8* Packet = Data + 1;
	const size_t Num = Size - 1;
	FSession& S = GetSession();
	if (Mode == 0)
	{
		S.HostDriver()->ReceivePacket(*S.Player(), Packet, Num);
		S.Frame();
	}
	else if (Mode == 1)
	{
		UNetDriver* Driver = S.HostDriver();
		UNetConnection* Joining = NewObject<UNetConnection>(Driver);
		Joining->Driver = Driver;
		Joining->URL.Host = "127.0.0.3";
		Joining->URL.Port = 40000;
		Driver->ClientConnections.Add(Joining);
		Driver->ReceivePacket(*Joining, Packet, Num);
		// Gone on the next tick, logged out if it got that far.
		Joining->Close();
		S.Frame();
	}
	else if (!HoldsARefuse(Packet, Num))
	{
		++S.ClientInputs;
		S.ClientDriver()->ReceivePacket(*S.ClientDriver()->ServerConnection, Packet, Num);
		S.Frame();
	}
	return 0;
}
