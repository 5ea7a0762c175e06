#pragma once

#include "CoreMinimal.h"
#include "Net/NetSerialization.h"
#include "UObject/Object.h"

#include <any>
#include <functional>
#include <tuple>
#include <typeindex>
#include <utility>

class AActor;
class UWorld;

enum class ERemoteCallType : uint8
{
	// Client to server, run on the server's copy of an actor the calling connection owns.
	Server,
	// Server to the owning client.
	Client,
	// Server to every copy, the server included.
	NetMulticast,
};

enum class ERemoteCallReliability : uint8
{
	Reliable,
	Unreliable,
};

// One registered remote function of a class: enough for a network layer to find it by name and run
// it with arguments it has read (a tuple of the parameters' decayed types).
struct FRemoteFunction
{
	FName ClassName;
	FName Name;
	ERemoteCallType Type = ERemoteCallType::Server;
	ERemoteCallReliability Reliability = ERemoteCallReliability::Reliable;
	std::type_index ArgumentsType = typeid(void);
	std::function<void(UObject&, const std::any& Arguments)> Invoke;
	// The parameters on the wire (see Net/NetSerialization.h); false for a malformed message.
	std::function<void(BmNet::FNetWriter&, const std::any& Arguments)> WriteArguments;
	std::function<bool(BmNet::FNetReader&, std::any& OutArguments)> ReadArguments;
};

// A call on its way to the wire.
struct FRemoteCallMessage
{
	const FRemoteFunction* Function = nullptr;
	UObject* Target = nullptr;
	std::any Arguments;
};

// What a network layer offers the remote calls of one world. Without one, calls that must cross the
// wire go nowhere.
class IRemoteCallSink
{
public:
	virtual ~IRemoteCallSink() = default;
	// False when the call can't be sent (no connection owns the target, say).
	virtual bool SendRemoteCall(const FRemoteCallMessage& Message) = 0;
};

struct FRemoteCallRegistry
{
	static void Register(FRemoteFunction&& Function);
	static const FRemoteFunction* Find(FName ClassName, FName FunctionName);
	static TArray<const FRemoteFunction*> GetFunctionsOfClass(FName ClassName);
};

namespace BmNet
{
// Where a call runs. Standalone: here, at once. A server call: here when this copy has authority,
// else sent. A client call: here on a client, or on a server when a local player owns the target,
// else sent to the owning client. A multicast: here, and from a server also sent to every client.
enum class ERemoteCallRoute : uint8
{
	RunHere,
	Send,
	RunHereAndSend,
};
ERemoteCallRoute RouteRemoteCall(const UObject& Target, ERemoteCallType Type);
// Hands the call to the world's sink; logs when it has to be dropped.
void SendRemoteCall(const FRemoteFunction& Function, UObject& Target, std::any&& Arguments);

template <size_t N>
struct TFixedName
{
	char Text[N];
	constexpr TFixedName(const char (&In)[N])
	{
		for (size_t i = 0; i < N; ++i)
		{
			Text[i] = In[i];
		}
	}
};

template <typename T>
struct TMemberFunctionTraits;
template <typename C, typename... Args>
struct TMemberFunctionTraits<void (C::*)(Args...)>
{
	using ClassType = C;
	using ArgumentsTuple = std::tuple<std::decay_t<Args>...>;
};

template <auto Implementation, TFixedName Name, ERemoteCallType Type, ERemoteCallReliability Reliability>
struct TRemoteFunctionRegistration
{
	using Traits = TMemberFunctionTraits<decltype(Implementation)>;
	using ClassType = typename Traits::ClassType;
	using ArgumentsTuple = typename Traits::ArgumentsTuple;

	static_assert(NetSerializable<ArgumentsTuple>, "every parameter of a remote call needs a wire form: a struct lists its fields with BM_NET_FIELDS(...) (see Net/NetSerialization.h)");

	static const FRemoteFunction& Get()
	{
		static const FRemoteFunction* Registered = [] {
			FRemoteFunction Function;
			Function.ClassName = ClassType::StaticClass()->GetFName();
			Function.Name = FName(Name.Text);
			Function.Type = Type;
			Function.Reliability = Reliability;
			Function.ArgumentsType = typeid(ArgumentsTuple);
			Function.Invoke = [](UObject& Object, const std::any& Arguments) {
				if (const ArgumentsTuple* Args = std::any_cast<ArgumentsTuple>(&Arguments))
				{
					std::apply([&Object](const auto&... A) { (static_cast<ClassType&>(Object).*Implementation)(A...); }, *Args);
				}
			};
			if constexpr (NetSerializable<ArgumentsTuple>)
			{
				Function.WriteArguments = [](FNetWriter& Writer, const std::any& Arguments) {
					if (const ArgumentsTuple* Args = std::any_cast<ArgumentsTuple>(&Arguments))
					{
						NetWrite(Writer, *Args);
					}
				};
				Function.ReadArguments = [](FNetReader& Reader, std::any& OutArguments) {
					ArgumentsTuple Args{};
					if (!NetRead(Reader, Args))
					{
						return false;
					}
					OutArguments = std::move(Args);
					return true;
				};
			}
			FRemoteCallRegistry::Register(std::move(Function));
			return FRemoteCallRegistry::Find(ClassType::StaticClass()->GetFName(), FName(Name.Text));
		}();
		return *Registered;
	}
	// Registers the function when the program loads, so a receiving copy knows it before any call.
	static inline const bool bRegistered = (Get(), true);
};

template <auto Implementation, TFixedName Name, ERemoteCallType Type, ERemoteCallReliability Reliability, typename ObjectType, typename... Args>
void CallRemote(ObjectType* Target, Args&&... InArgs)
{
	using Registration = TRemoteFunctionRegistration<Implementation, Name, Type, Reliability>;
	(void)Registration::bRegistered;
	const ERemoteCallRoute Route = RouteRemoteCall(*Target, Type);
	if (Route == ERemoteCallRoute::Send || Route == ERemoteCallRoute::RunHereAndSend)
	{
		SendRemoteCall(Registration::Get(), *Target, std::any(typename Registration::ArgumentsTuple(InArgs...)));
	}
	if (Route == ERemoteCallRoute::RunHere || Route == ERemoteCallRoute::RunHereAndSend)
	{
		(Target->*Implementation)(std::forward<Args>(InArgs)...);
	}
}
} // namespace BmNet

// The body of a declared remote call, in the class's source file:
//   void ARpgPlayerCharacter::ServerInventory(uint8 Action, int32 Index, FName Name)
//   {
//       BM_REMOTE_CALL(Server, Reliable, ServerInventory, Action, Index, Name);
//   }
// with ServerInventory_Implementation holding what the call does. Kinds: Server, Client, NetMulticast.
#define BM_REMOTE_CALL(Kind, Reliability, Function, ...) \
	::BmNet::CallRemote<&std::remove_cvref_t<decltype(*this)>::Function##_Implementation, ::BmNet::TFixedName(#Function), ERemoteCallType::Kind, ERemoteCallReliability::Reliability>(this __VA_OPT__(, ) __VA_ARGS__)
