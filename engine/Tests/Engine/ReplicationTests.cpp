/*
 * Checks how remote calls are routed and how replicated properties are described, with no network
 * involved. A remote call goes through a macro that, by call kind and net mode, runs the matching
 * _Implementation here, hands a message to the world's sink, or does both. Implementations and
 * change handlers write to the actor's own log while the sink records names, so a test can tell
 * "ran here" from "was sent". Other tests stand in for the receiving side: they invoke a call
 * found by name and write property values through their accessors.
 */
#include "EngineTestHelpers.h"
#include "GameFramework/PlayerController.h"
#include "Net/UnrealNetwork.h"

namespace
{
class ARemoteActor : public AActor
{
	GENERATED_BODY(ARemoteActor, AActor)

public:
	ARemoteActor()
	{
		bReplicates = true;
		RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root"));
	}

	// The plain name is what callers use and only routes the call. The _Implementation holds the
	// effect and must not be called directly, or routing is skipped.
	void ServerUse(int32 Slot, float Yaw, FName Id);
	void ServerUse_Implementation(int32 Slot, float Yaw, FName Id) { Log.Add(FString::Printf("server %d %.1f %s", Slot, Yaw, *Id.ToString())); }
	void ClientTell(const FString& Text);
	void ClientTell_Implementation(const FString& Text) { Log.Add("client " + Text); }
	void MulticastFx(FVector Where);
	void MulticastFx_Implementation(FVector Where) { Log.Add(FString::Printf("multicast %.0f", Where.X)); }

	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override
	{
		// The base class adds its own properties first; leaving this out would lose them.
		Super::GetLifetimeReplicatedProps(OutLifetimeProps);
		DOREPLIFETIME(ARemoteActor, Level);
		DOREPLIFETIME_CONDITION(ARemoteActor, Gold, COND_OwnerOnly);
		DOREPLIFETIME_WITH_NOTIFY(ARemoteActor, ClassIndex, OnRep_ClassIndex);
		DOREPLIFETIME_CONDITION_WITH_NOTIFY(ARemoteActor, Bag, COND_OwnerOnly, OnRep_Bag);
	}
	void OnRep_ClassIndex() { Log.Add(FString::Printf("class %d", ClassIndex)); }
	// Takes the value from before the change, so whoever applies an update must save a copy before
	// overwriting Bag.
	void OnRep_Bag(const TArray<FName>& Old) { Log.Add(FString::Printf("bag %d -> %d", Old.Num(), Bag.Num())); }

	int32 Level = 1;
	int32 Gold = 0;
	// Starts at -1 so that a first received value of 0 counts as a change and runs the handler.
	int32 ClassIndex = -1;
	TArray<FName> Bag;
	TArray<FString> Log;
};

void ARemoteActor::ServerUse(int32 Slot, float Yaw, FName Id)
{
	// The arguments travel as a tuple in the order given here, and the receiving side unpacks them
	// by those exact types.
	BM_REMOTE_CALL(Server, Unreliable, ServerUse, Slot, Yaw, Id);
}

void ARemoteActor::ClientTell(const FString& Text)
{
	BM_REMOTE_CALL(Client, Reliable, ClientTell, Text);
}

void ARemoteActor::MulticastFx(FVector Where)
{
	BM_REMOTE_CALL(NetMulticast, Unreliable, MulticastFx, Where);
}

class FRecordingSink : public IRemoteCallSink
{
public:
	bool SendRemoteCall(const FRemoteCallMessage& Message) override
	{
		// The name is enough to show which call was sent, and the entry count shows how often.
		Sent.Add(Message.Function->Name.ToString());
		Last = Message;
		return true;
	}
	TArray<FString> Sent;
	FRemoteCallMessage Last;
};
} // namespace

TEST(RemoteCallTest, StandaloneRunsEveryKindAtOnce)
{
	FTestWorld World;
	ARemoteActor* Actor = World->SpawnActor<ARemoteActor>();
	FRecordingSink Sink;
	World->SetRemoteCallSink(&Sink);
	Actor->ServerUse(2, 90.0f, FName("Fireball"));
	Actor->ClientTell("hello");
	Actor->MulticastFx(FVector(5, 0, 0));
	EXPECT_EQ(Actor->Log, (TArray<FString>{"server 2 90.0 Fireball", "client hello", "multicast 5"}));
	// A sink is installed, yet a standalone world has no other side, so all three calls run here
	// and none is sent.
	EXPECT_TRUE(Sink.Sent.IsEmpty());
}

TEST(RemoteCallTest, RoutesOnServersAndClients)
{
	struct FCase
	{
		ENetMode Mode;
		ENetRole Role;
		const char* Call;
		bool bRunsHere;
		bool bSent;
	};
	// A server call runs on the server and is sent from a client, and a client call does the
	// reverse. A multicast on the server does both, but on a client it runs only locally.
	const FCase Cases[] = {
		{NM_ListenServer, ROLE_Authority, "ServerUse", true, false},
		{NM_Client, ROLE_AutonomousProxy, "ServerUse", false, true},
		{NM_ListenServer, ROLE_Authority, "ClientTell", false, true},
		{NM_Client, ROLE_AutonomousProxy, "ClientTell", true, false},
		{NM_DedicatedServer, ROLE_Authority, "MulticastFx", true, true},
		{NM_Client, ROLE_SimulatedProxy, "MulticastFx", true, false},
	};
	for (const FCase& Case : Cases)
	{
		FTestWorld World(Case.Mode);
		FRecordingSink Sink;
		World->SetRemoteCallSink(&Sink);
		ARemoteActor* Actor = World->SpawnActor<ARemoteActor>();
		// Set after spawning, because a freshly spawned actor has authority even in a client
		// world.
		Actor->SetRole(Case.Role);
		const FString Call = Case.Call;
		if (Call == "ServerUse")
		{
			Actor->ServerUse(1, 0.0f, FName("x"));
		}
		else if (Call == "ClientTell")
		{
			Actor->ClientTell("x");
		}
		else
		{
			Actor->MulticastFx(FVector::ZeroVector);
		}
		// Comparing with exactly 1 means a call that should run here also fails if it runs twice.
		EXPECT_EQ(Actor->Log.Num() == 1, Case.bRunsHere) << Case.Call << " in net mode " << static_cast<int>(Case.Mode);
		EXPECT_EQ(Sink.Sent.Num() == 1, Case.bSent) << Case.Call << " in net mode " << static_cast<int>(Case.Mode);
	}
}

TEST(RemoteCallTest, ReceivingCopyRunsARegisteredCallByName)
{
	const FRemoteFunction* Function = FRemoteCallRegistry::Find(FName("RemoteActor"), FName("ServerUse"));
	ASSERT_NE(Function, nullptr);
	EXPECT_EQ(Function->Type, ERemoteCallType::Server);
	EXPECT_EQ(Function->Reliability, ERemoteCallReliability::Unreliable);
	FTestWorld World;
	ARemoteActor* Actor = World->SpawnActor<ARemoteActor>();
	// The tuple must match the declared parameter types exactly, since std::any gives its content
	// back only as the type stored. The values 3, 45 and Heal give the line "server 3 45.0 Heal".
	Function->Invoke(*Actor, std::any(std::tuple<int32, float, FName>(3, 45.0f, FName("Heal"))));
	EXPECT_EQ(Actor->Log, (TArray<FString>{"server 3 45.0 Heal"}));
	// Arguments of the wrong shape are ignored rather than misread.
	Function->Invoke(*Actor, std::any(FString("junk")));
	EXPECT_EQ(Actor->Log.Num(), 1);
	EXPECT_EQ(FRemoteCallRegistry::GetFunctionsOfClass(FName("RemoteActor")).Num(), 3);
}

TEST(ReplicationTest, PropertiesDeclareConditionsAndChangeHandlers)
{
	FTestWorld World;
	ARemoteActor* Actor = World->SpawnActor<ARemoteActor>();
	const TArray<FLifetimeProperty>& Props = Actor->GetClass()->GetReplicatedProperties(*Actor);
	TArray<FString> Names;
	for (const FLifetimeProperty& P : Props)
	{
		Names.Add(P.Name.ToString());
	}
	EXPECT_TRUE(Names.Contains("Level") && Names.Contains("Gold") && Names.Contains("ClassIndex") && Names.Contains("Bag"));
	EXPECT_TRUE(Names.Contains("bReplicatedHasBegunPlay") == false);

	const FLifetimeProperty* Gold = BmNet::FindReplicatedProperty(*Actor, FName("Gold"));
	ASSERT_NE(Gold, nullptr);
	EXPECT_EQ(Gold->Condition, COND_OwnerOnly);
	EXPECT_FALSE(Gold->HasRepNotify());

	// What a replication layer does on a client: compare, copy the received value, then run the handler.
	const FLifetimeProperty* ClassIndex = BmNet::FindReplicatedProperty(*Actor, FName("ClassIndex"));
	ASSERT_NE(ClassIndex, nullptr);
	ASSERT_TRUE(ClassIndex->HasRepNotify());
	EXPECT_EQ(ClassIndex->RepNotifyName, FName("OnRep_ClassIndex"));
	const int32 Received = 0;
	void* Address = ClassIndex->Access.Address(*Actor);
	// The actor still holds -1 and the received value is 0, so they differ and the update goes
	// ahead.
	EXPECT_FALSE(ClassIndex->Access.Identical(Address, &Received));
	// Cloned before Copy overwrites the member, or the old value would be lost to the handler. The
	// shared_ptr<void> still frees the copy as its real type.
	std::shared_ptr<void> Old = ClassIndex->Access.Clone(Address);
	ClassIndex->Access.Copy(Address, &Received);
	ClassIndex->RepNotify(*Actor, Old.get());
	EXPECT_EQ(Actor->ClassIndex, 0);

	const FLifetimeProperty* Bag = BmNet::FindReplicatedProperty(*Actor, FName("Bag"));
	ASSERT_NE(Bag, nullptr);
	const TArray<FName> NewBag = {FName("sword"), FName("shield")};
	std::shared_ptr<void> OldBag = Bag->Access.Clone(Bag->Access.Address(*Actor));
	Bag->Access.Copy(Bag->Access.Address(*Actor), &NewBag);
	Bag->RepNotify(*Actor, OldBag.get());
	// Writing through the accessors runs no handler by itself. Each line here comes from one
	// explicit RepNotify call, and "0 -> 2" shows the bag's handler received the old, empty array.
	EXPECT_EQ(Actor->Log, (TArray<FString>{"class 0", "bag 0 -> 2"}));
}

TEST(ReplicationTest, RolesAndAuthority)
{
	FTestWorld Client(NM_Client);
	ARemoteActor* Actor = Client->SpawnActor<ARemoteActor>();
	// Authority follows the actor's local role, not the world's net mode, so changing the role
	// below is enough to take it away.
	EXPECT_TRUE(Actor->HasAuthority()) << "an actor a copy spawns itself is its own";
	Actor->SetRole(ROLE_SimulatedProxy);
	EXPECT_FALSE(Actor->HasAuthority());
	EXPECT_EQ(Actor->GetLocalRole(), ROLE_SimulatedProxy);
}
