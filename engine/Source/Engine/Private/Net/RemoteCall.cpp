/*
 * Keeps one process-wide table of remote functions and decides whether a call runs here, is sent,
 * or both. Registration fills the table and lookups hand out pointers into it. RouteRemoteCall
 * only returns a decision from net mode and authority; SendRemoteCall does the sending, packing
 * function, target and arguments into a message for the world's sink.
 */
#include "Net/RemoteCall.h"

#include "Components/ActorComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Net/UnrealNetwork.h"

#include <map>
#include <memory>
#include <mutex>

DEFINE_LOG_CATEGORY_STATIC(LogNet, Log, All);

namespace
{
// The table of remote functions is code, the same for every copy in the process.
struct FRegistryStorage
{
	std::mutex Lock;
	// Each entry is its own heap allocation, so pointers handed out by lookups stay valid when the
	// array grows. Entries are never removed.
	TArray<std::unique_ptr<FRemoteFunction>> Functions;

	static FRegistryStorage& Get()
	{
		static FRegistryStorage Storage;
		return Storage;
	}
};

const AActor* GetTargetActor(const UObject& Target)
{
	if (const AActor* Actor = Cast<AActor>(&Target))
	{
		return Actor;
	}
	if (const UActorComponent* Component = Cast<UActorComponent>(&Target))
	{
		return Component->GetOwner();
	}
	return nullptr;
}
} // namespace

void FRemoteCallRegistry::Register(FRemoteFunction&& Function)
{
	FRegistryStorage& Storage = FRegistryStorage::Get();
	std::lock_guard<std::mutex> Guard(Storage.Lock);
	for (const std::unique_ptr<FRemoteFunction>& Existing : Storage.Functions)
	{
		// The first registration of a class and name pair wins; a later duplicate is dropped
		// silently.
		if (Existing->ClassName == Function.ClassName && Existing->Name == Function.Name)
		{
			return;
		}
	}
	Storage.Functions.Add(std::make_unique<FRemoteFunction>(std::move(Function)));
}

const FRemoteFunction* FRemoteCallRegistry::Find(FName ClassName, FName FunctionName)
{
	FRegistryStorage& Storage = FRegistryStorage::Get();
	std::lock_guard<std::mutex> Guard(Storage.Lock);
	for (const std::unique_ptr<FRemoteFunction>& Existing : Storage.Functions)
	{
		if (Existing->ClassName == ClassName && Existing->Name == FunctionName)
		{
			return Existing.get();
		}
	}
	return nullptr;
}

TArray<const FRemoteFunction*> FRemoteCallRegistry::GetFunctionsOfClass(FName ClassName)
{
	FRegistryStorage& Storage = FRegistryStorage::Get();
	std::lock_guard<std::mutex> Guard(Storage.Lock);
	TArray<const FRemoteFunction*> Out;
	for (const std::unique_ptr<FRemoteFunction>& Existing : Storage.Functions)
	{
		if (Existing->ClassName == ClassName)
		{
			Out.Add(Existing.get());
		}
	}
	return Out;
}

namespace BmNet
{
ERemoteCallRoute RouteRemoteCall(const UObject& Target, ERemoteCallType Type)
{
	const AActor* Actor = GetTargetActor(Target);
	const UWorld* World = Target.GetWorld();
	// An object without a world counts as standalone, so its calls run here.
	const ENetMode Mode = World ? World->GetNetMode() : NM_Standalone;
	if (Mode == NM_Standalone)
	{
		return ERemoteCallRoute::RunHere;
	}
	// A target with no actor behind it, such as a component without an owner, counts as having
	// authority.
	const bool bAuthority = !Actor || Actor->HasAuthority();
	switch (Type)
	{
	case ERemoteCallType::Server:
		return bAuthority ? ERemoteCallRoute::RunHere : ERemoteCallRoute::Send;
	case ERemoteCallType::Client:
		if (Mode == NM_Client || !bAuthority)
		{
			return ERemoteCallRoute::RunHere;
		}
		// On the authority side, a locally owned actor's client is this process, so nothing needs
		// sending.
		return Actor && Actor->IsOwnedByLocalPlayer() ? ERemoteCallRoute::RunHere : ERemoteCallRoute::Send;
	case ERemoteCallType::NetMulticast:
		// A multicast made on a client runs only there; it reaches other machines only from a
		// non-client with authority.
		return bAuthority && Mode != NM_Client ? ERemoteCallRoute::RunHereAndSend : ERemoteCallRoute::RunHere;
	}
	return ERemoteCallRoute::RunHere;
}

void SendRemoteCall(const FRemoteFunction& Function, UObject& Target, std::any&& Arguments)
{
	const UWorld* World = Target.GetWorld();
	IRemoteCallSink* Sink = World ? World->GetRemoteCallSink() : nullptr;
	if (!Sink)
	{
		UE_LOG(LogNet, Verbose, "%s on %s was not sent: no network connection", *Function.Name.ToString(), *Target.GetName());
		return;
	}
	FRemoteCallMessage Message;
	Message.Function = &Function;
	Message.Target = &Target;
	// The arguments are given up here, before the sink answers, so a refused send leaves the
	// caller nothing to retry with.
	Message.Arguments = std::move(Arguments);
	if (!Sink->SendRemoteCall(Message))
	{
		UE_LOG(LogNet, Log, "%s on %s could not be sent", *Function.Name.ToString(), *Target.GetName());
	}
}

const FLifetimeProperty* FindReplicatedProperty(const UObject& Object, FName PropertyName)
{
	for (const FLifetimeProperty& Property : Object.GetClass()->GetReplicatedProperties(Object))
	{
		if (Property.Name == PropertyName)
		{
			return &Property;
		}
	}
	return nullptr;
}
} // namespace BmNet
