#pragma once

#include "Net/RemoteCall.h"
#include "UObject/CoreNet.h"

#include <concepts>
#include <type_traits>

namespace BmNet
{
template <typename ClassType, typename ValueType>
FRepPropertyAccess MakeAccess(ValueType ClassType::*Member)
{
	static_assert(NetSerializable<ValueType>, "a replicated property's type needs a wire form: a struct lists its fields with BM_NET_FIELDS(...) (see Net/NetSerialization.h)");
	if constexpr (NetSerializable<ValueType>)
	{
		// Known to the wire by its type, so the net driver can send and read it.
		RegisterNetValueSerializer(typeid(ValueType), MakeNetValueSerializer<ValueType>());
	}
	FRepPropertyAccess Access;
	Access.Type = typeid(ValueType);
	Access.Address = [Member](UObject& Object) -> void* { return &(static_cast<ClassType&>(Object).*Member); };
	Access.Identical = [](const void* A, const void* B) { return *static_cast<const ValueType*>(A) == *static_cast<const ValueType*>(B); };
	Access.Copy = [](void* To, const void* From) { *static_cast<ValueType*>(To) = *static_cast<const ValueType*>(From); };
	Access.Clone = [](const void* From) -> std::shared_ptr<void> { return std::make_shared<ValueType>(*static_cast<const ValueType*>(From)); };
	return Access;
}

template <typename ClassType, typename ValueType, typename HandlerType>
std::function<void(UObject&, const void*)> MakeRepNotify(HandlerType Handler)
{
	return [Handler](UObject& Object, const void* OldValue) {
		ClassType& Typed = static_cast<ClassType&>(Object);
		if constexpr (std::is_invocable_v<HandlerType, ClassType&, const ValueType&>)
		{
			(Typed.*Handler)(*static_cast<const ValueType*>(OldValue));
		}
		else
		{
			(Typed.*Handler)();
		}
	};
}

template <typename ClassType, typename ValueType>
void AddProperty(TArray<FLifetimeProperty>& Out, const char* Name, ValueType ClassType::*Member, ELifetimeCondition Condition)
{
	FLifetimeProperty Property;
	Property.Name = FName(Name);
	Property.OwnerClassName = ClassType::StaticClass()->GetFName();
	Property.Condition = Condition;
	Property.Access = MakeAccess(Member);
	for (FLifetimeProperty& Existing : Out)
	{
		if (Existing.Name == Property.Name && Existing.OwnerClassName == Property.OwnerClassName)
		{
			Existing = Property;
			return;
		}
	}
	Out.Add(Property);
}

template <typename ClassType, typename ValueType, typename HandlerType>
void AddPropertyWithNotify(TArray<FLifetimeProperty>& Out, const char* Name, ValueType ClassType::*Member, ELifetimeCondition Condition, const char* HandlerName, HandlerType Handler, ELifetimeRepNotifyCondition NotifyCondition = REPNOTIFY_OnChanged)
{
	AddProperty(Out, Name, Member, Condition);
	for (FLifetimeProperty& Property : Out)
	{
		if (Property.Name == FName(Name) && Property.OwnerClassName == ClassType::StaticClass()->GetFName())
		{
			Property.RepNotifyName = FName(HandlerName);
			Property.RepNotify = MakeRepNotify<ClassType, ValueType>(Handler);
			Property.RepNotifyCondition = NotifyCondition;
		}
	}
}

// Finds a declared property by name, or null.
const FLifetimeProperty* FindReplicatedProperty(const UObject& Object, FName PropertyName);
} // namespace BmNet

// Inside GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps):
//   DOREPLIFETIME(AMyActor, Health);
//   DOREPLIFETIME_CONDITION(AMyActor, Gold, COND_OwnerOnly);
// A property with a change handler (ReplicatedUsing) names it, the handler taking nothing or the old value:
//   DOREPLIFETIME_WITH_NOTIFY(AMyActor, ClassIndex, OnRep_ClassIndex);
//   DOREPLIFETIME_CONDITION_WITH_NOTIFY(AMyActor, Bag, COND_OwnerOnly, OnRep_Inventory);
// Handlers run on clients only, after every changed property of the actor's update is applied.
#define DOREPLIFETIME(c, v) ::BmNet::AddProperty(OutLifetimeProps, #v, &c::v, COND_None)
#define DOREPLIFETIME_CONDITION(c, v, cond) ::BmNet::AddProperty(OutLifetimeProps, #v, &c::v, cond)
#define DOREPLIFETIME_WITH_NOTIFY(c, v, handler) ::BmNet::AddPropertyWithNotify(OutLifetimeProps, #v, &c::v, COND_None, #handler, &c::handler)
#define DOREPLIFETIME_CONDITION_WITH_NOTIFY(c, v, cond, handler) ::BmNet::AddPropertyWithNotify(OutLifetimeProps, #v, &c::v, cond, #handler, &c::handler)
