#pragma once

#include "UObject/Object.h"

#include <functional>
#include <memory>
#include <typeindex>

// When a replicated property is sent.
enum ELifetimeCondition : uint8
{
	COND_None = 0,
	COND_InitialOnly,
	COND_OwnerOnly,
	COND_SkipOwner,
	COND_SimulatedOnly,
	COND_AutonomousOnly,
	COND_Custom,
	COND_Never,
	COND_Max,
};

// When a change handler runs on a client.
enum ELifetimeRepNotifyCondition : uint8
{
	REPNOTIFY_OnChanged = 0,
	REPNOTIFY_Always = 1,
};

// Type-erased access to one replicated member: the replication layer compares, copies and hands
// values over through these, never through the member's type.
struct FRepPropertyAccess
{
	std::type_index Type = typeid(void);
	// The member's address inside an instance of the declaring class.
	std::function<void*(UObject&)> Address;
	std::function<bool(const void*, const void*)> Identical;
	std::function<void(void*, const void*)> Copy;
	// A fresh value holder (for shadow copies per connection).
	std::function<std::shared_ptr<void>(const void*)> Clone;
};

// One replicated property of a class, as GetLifetimeReplicatedProps declares it.
struct FLifetimeProperty
{
	FName Name;
	FName OwnerClassName;
	ELifetimeCondition Condition = COND_None;
	ELifetimeRepNotifyCondition RepNotifyCondition = REPNOTIFY_OnChanged;
	FRepPropertyAccess Access;
	// The change handler (OnRep_...) when the property has one; it receives the previous value.
	FName RepNotifyName;
	std::function<void(UObject&, const void* OldValue)> RepNotify;

	bool HasRepNotify() const { return static_cast<bool>(RepNotify); }
};
