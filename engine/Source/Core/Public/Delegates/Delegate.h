/*
 * Stores callable bindings and calls them later, either one at a time or as an ordered list.
 * Binding builds up to three things: a closure to call, an optional test that the target object
 * still lives, and a key naming the object and member function. A multicast delegate wraps each
 * single delegate in an entry with its own handle, so a binding can be removed by handle, by
 * object or by object and method. Calls go through IsBound first, which is where a dead object is
 * noticed.
 */
#pragma once

#include "Containers/Array.h"
#include "CoreTypes.h"

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

class FDelegateHandle
{
public:
	FDelegateHandle() = default;
	static FDelegateHandle Generate()
	{
		// Counting starts at 1 because 0 marks an invalid handle. The one atomic counter serves
		// delegates of every signature, so two threads never get the same handle.
		static std::atomic<uint64> Next{1};
		FDelegateHandle H;
		H.Id = Next.fetch_add(1);
		return H;
	}
	bool IsValid() const { return Id != 0; }
	void Reset() { Id = 0; }
	bool operator==(const FDelegateHandle& Other) const { return Id == Other.Id; }
	bool operator!=(const FDelegateHandle& Other) const { return Id != Other.Id; }

private:
	uint64 Id = 0;
};

namespace BmDelegate
{
// A binding to an object stops firing once the object is gone, where the object system can tell: it
// provides BmObjectAliveCheck for its objects, found by argument-dependent lookup.
template <typename T>
std::function<bool()> MakeAliveCheck(T* Object)
{
	// Decided at compile time: a type without a matching BmObjectAliveCheck gets an empty
	// function, which IsBound reads as having no test to make.
	if constexpr (requires { BmObjectAliveCheck(Object); })
	{
		return BmObjectAliveCheck(Object);
	}
	else
	{
		return {};
	}
}

// Identifies a member-function binding so that it can be found again for removal.
struct FBindingKey
{
	// Compared as a plain address. Under multiple inheritance a base pointer can differ from the
	// derived one, so remove a binding with the same pointer type it was added with.
	const void* Object = nullptr;
	// Holds the raw bytes of the member-function pointer, whose type varies. It starts zeroed so
	// that the bytes past a shorter pointer compare equal: a 16-byte pointer leaves the last 16 at
	// zero.
	std::array<char, 32> Method{};
	bool bHasMethod = false;

	template <typename M>
	static FBindingKey Make(const void* Object, M Method)
	{
		// Stops the build if a member-function pointer would overrun the buffer.
		static_assert(sizeof(M) <= 32);
		FBindingKey Key;
		Key.Object = Object;
		std::memcpy(Key.Method.data(), &Method, sizeof(M));
		Key.bHasMethod = true;
		return Key;
	}
	// A weak lambda's key has an object but no method, so it never equals a key built by Make.
	bool operator==(const FBindingKey& Other) const { return Object == Other.Object && bHasMethod == Other.bHasMethod && Method == Other.Method; }
};
} // namespace BmDelegate

template <typename Signature>
class TDelegate;

// A single-cast delegate: one bound function, called with Execute.
template <typename R, typename... Args>
class TDelegate<R(Args...)>
{
public:
	using FFunction = std::function<R(Args...)>;

	TDelegate() = default;

	template <typename F>
	static TDelegate CreateLambda(F&& Function)
	{
		TDelegate D;
		D.BindLambda(std::forward<F>(Function));
		return D;
	}
	template <typename T, typename F>
	static TDelegate CreateWeakLambda(T* Object, F&& Function)
	{
		TDelegate D;
		D.BindWeakLambda(Object, std::forward<F>(Function));
		return D;
	}
	template <typename T, typename M, typename... Payload>
	static TDelegate CreateUObject(T* Object, M Method, Payload... Extra)
	{
		TDelegate D;
		D.BindUObject(Object, Method, Extra...);
		return D;
	}
	template <typename T, typename M, typename... Payload>
	static TDelegate CreateRaw(T* Object, M Method, Payload... Extra)
	{
		TDelegate D;
		D.BindRaw(Object, Method, Extra...);
		return D;
	}

	template <typename F>
	void BindLambda(F&& Function)
	{
		Fn = FFunction(std::forward<F>(Function));
		// Clearing both keeps a rebound delegate from being tied to its former object. With no
		// object in the key, a plain lambda in a multicast delegate is removed by its handle.
		Alive = {};
		Key = {};
	}
	template <typename T, typename F>
	void BindWeakLambda(T* Object, F&& Function)
	{
		Fn = FFunction(std::forward<F>(Function));
		Alive = BmDelegate::MakeAliveCheck(Object);
		Key = {};
		// Only the object is recorded, as a lambda has no method to compare; that is enough for
		// RemoveAll to find it.
		Key.Object = Object;
	}
	template <typename T, typename M, typename... Payload>
	void BindUObject(T* Object, M Method, Payload... Extra)
	{
		// Payload values are copied now and follow the call's own arguments: bound with payload 7,
		// Execute(3) calls Method(3, 7). The copies are const inside the closure, so Method can't
		// take them by non-const reference.
		Fn = [Object, Method, Extra...](Args... InArgs) -> R { return (Object->*Method)(std::forward<Args>(InArgs)..., Extra...); };
		Alive = BmDelegate::MakeAliveCheck(Object);
		Key = BmDelegate::FBindingKey::Make(Object, Method);
	}
	template <typename T, typename M, typename... Payload>
	void BindRaw(T* Object, M Method, Payload... Extra)
	{
		Fn = [Object, Method, Extra...](Args... InArgs) -> R { return (Object->*Method)(std::forward<Args>(InArgs)..., Extra...); };
		// No liveness test is made even for a type that offers one, so the caller must unbind
		// before Object is destroyed.
		Alive = {};
		Key = BmDelegate::FBindingKey::Make(Object, Method);
	}
	template <typename T, typename M>
	void BindDynamic(T* Object, M Method) { BindUObject(Object, Method); }

	// Liveness is asked afresh on each call, so the answer can turn false without any Unbind.
	bool IsBound() const { return static_cast<bool>(Fn) && (!Alive || Alive()); }
	void Unbind()
	{
		Fn = nullptr;
		Alive = {};
		Key = {};
	}
	void Clear() { Unbind(); }
	// Calling this unbound fails the check and doesn't return; use ExecuteIfBound where that can
	// happen.
	R Execute(Args... InArgs) const
	{
		check(IsBound());
		return Fn(std::forward<Args>(InArgs)...);
	}
	// Limited to void signatures, since there would be no value to return when nothing is bound.
	bool ExecuteIfBound(Args... InArgs) const
		requires std::is_void_v<R>
	{
		if (!IsBound())
		{
			return false;
		}
		Fn(std::forward<Args>(InArgs)...);
		return true;
	}
	// Meant for identity; the object may already be gone, so test IsBound before using the
	// pointer.
	const void* GetObject() const { return Key.Object; }
	bool IsBoundToObject(const void* Object) const { return Key.Object == Object; }
	const BmDelegate::FBindingKey& GetBindingKey() const { return Key; }

private:
	FFunction Fn;
	std::function<bool()> Alive;
	BmDelegate::FBindingKey Key;
};

template <typename Signature>
class TMulticastDelegate;

// A multicast delegate: every bound function, in the order bound, called with Broadcast. Functions may
// bind or unbind during a broadcast; the broadcast calls those bound when it began and still bound.
template <typename... Args>
class TMulticastDelegate<void(Args...)>
{
public:
	using FDelegate = TDelegate<void(Args...)>;

	// Adding an equal delegate twice makes two entries with different handles, and both are
	// called. Keep the handle if the binding is to be removed singly.
	FDelegateHandle Add(const FDelegate& Delegate)
	{
		FEntry& E = Entries.AddDefaulted_GetRef();
		E.Handle = FDelegateHandle::Generate();
		E.Delegate = Delegate;
		return E.Handle;
	}
	template <typename F>
	FDelegateHandle AddLambda(F&& Function) { return Add(FDelegate::CreateLambda(std::forward<F>(Function))); }
	template <typename T, typename F>
	FDelegateHandle AddWeakLambda(T* Object, F&& Function) { return Add(FDelegate::CreateWeakLambda(Object, std::forward<F>(Function))); }
	template <typename T, typename M, typename... Payload>
	FDelegateHandle AddUObject(T* Object, M Method, Payload... Extra) { return Add(FDelegate::CreateUObject(Object, Method, Extra...)); }
	template <typename T, typename M, typename... Payload>
	FDelegateHandle AddRaw(T* Object, M Method, Payload... Extra) { return Add(FDelegate::CreateRaw(Object, Method, Extra...)); }

	// The engine's "dynamic" bindings: by object and member function, removable by the same pair.
	template <typename T, typename M>
	void AddDynamicBinding(T* Object, M Method) { AddUObject(Object, Method); }
	template <typename T, typename M>
	void AddUniqueDynamicBinding(T* Object, M Method)
	{
		if (!IsAlreadyBoundBinding(Object, Method))
		{
			AddUObject(Object, Method);
		}
	}
	template <typename T, typename M>
	void RemoveDynamicBinding(T* Object, M Method)
	{
		const BmDelegate::FBindingKey Key = BmDelegate::FBindingKey::Make(Object, Method);
		// Removes every entry with this pair, including those added by AddUObject or AddRaw.
		// Payload isn't part of the key, so bindings that differ only in payload all go.
		Entries.RemoveAll([&Key](const FEntry& E) { return E.Delegate.GetBindingKey() == Key; });
	}
	template <typename T, typename M>
	bool IsAlreadyBoundBinding(T* Object, M Method) const
	{
		const BmDelegate::FBindingKey Key = BmDelegate::FBindingKey::Make(Object, Method);
		return Entries.ContainsByPredicate([&Key](const FEntry& E) { return E.Delegate.GetBindingKey() == Key; });
	}

	// Entries always carry generated handles, so a default or reset handle matches nothing and
	// gives false.
	bool Remove(FDelegateHandle Handle) { return Entries.RemoveAll([Handle](const FEntry& E) { return E.Handle == Handle; }) > 0; }
	int32 RemoveAll(const void* Object) { return Entries.RemoveAll([Object](const FEntry& E) { return E.Delegate.IsBoundToObject(Object); }); }
	void Clear() { Entries.Empty(); }
	// Entries whose object has died stay in the list until removed, so this asks each one rather
	// than looking at the count.
	bool IsBound() const { return Entries.ContainsByPredicate([](const FEntry& E) { return E.Delegate.IsBound(); }); }

	void Broadcast(Args... InArgs) const
	{
		// Iterating over a copy lets a called function add or remove entries without disturbing
		// the loop. Anything added meanwhile waits for the next broadcast.
		const TArray<FEntry> Snapshot = Entries;
		for (const FEntry& E : Snapshot)
		{
			// The live list is searched again before each call: if the first function removes the
			// second, the second is skipped although the copy still has it. This delegate must
			// therefore outlive the broadcast.
			const bool bStillBound = Entries.ContainsByPredicate([&E](const FEntry& Live) { return Live.Handle == E.Handle; });
			if (bStillBound && E.Delegate.IsBound())
			{
				// Arguments are passed on without being moved, so one function can't leave an
				// emptied value for the next.
				E.Delegate.Execute(InArgs...);
			}
		}
	}

private:
	struct FEntry
	{
		FDelegateHandle Handle;
		FDelegate Delegate;
	};
	TArray<FEntry> Entries;
};

// These macros rewrite two-argument calls by name wherever this header is included, which is why
// the real methods carry the Binding suffix.
#define AddDynamic(UserObject, FuncName) AddDynamicBinding(UserObject, FuncName)
#define AddUniqueDynamic(UserObject, FuncName) AddUniqueDynamicBinding(UserObject, FuncName)
#define RemoveDynamic(UserObject, FuncName) RemoveDynamicBinding(UserObject, FuncName)
#define IsAlreadyBound(UserObject, FuncName) IsAlreadyBoundBinding(UserObject, FuncName)

// Each declaration is only an alias, so two names with the same signature are one type and can't
// be told apart by overloads.
#define DECLARE_DELEGATE(Name) using Name = TDelegate<void()>;
#define DECLARE_DELEGATE_OneParam(Name, T1) using Name = TDelegate<void(T1)>;
#define DECLARE_DELEGATE_TwoParams(Name, T1, T2) using Name = TDelegate<void(T1, T2)>;
#define DECLARE_DELEGATE_ThreeParams(Name, T1, T2, T3) using Name = TDelegate<void(T1, T2, T3)>;
#define DECLARE_DELEGATE_FourParams(Name, T1, T2, T3, T4) using Name = TDelegate<void(T1, T2, T3, T4)>;
#define DECLARE_DELEGATE_RetVal(R, Name) using Name = TDelegate<R()>;
#define DECLARE_DELEGATE_RetVal_OneParam(R, Name, T1) using Name = TDelegate<R(T1)>;
#define DECLARE_DELEGATE_RetVal_TwoParams(R, Name, T1, T2) using Name = TDelegate<R(T1, T2)>;
#define DECLARE_MULTICAST_DELEGATE(Name) using Name = TMulticastDelegate<void()>;
#define DECLARE_MULTICAST_DELEGATE_OneParam(Name, T1) using Name = TMulticastDelegate<void(T1)>;
#define DECLARE_MULTICAST_DELEGATE_TwoParams(Name, T1, T2) using Name = TMulticastDelegate<void(T1, T2)>;
#define DECLARE_MULTICAST_DELEGATE_ThreeParams(Name, T1, T2, T3) using Name = TMulticastDelegate<void(T1, T2, T3)>;
#define DECLARE_MULTICAST_DELEGATE_FourParams(Name, T1, T2, T3, T4) using Name = TMulticastDelegate<void(T1, T2, T3, T4)>;
#define DECLARE_DYNAMIC_DELEGATE(Name) using Name = TDelegate<void()>;
// The N parameters give argument names and are dropped, leaving the same type as the non-dynamic
// form.
#define DECLARE_DYNAMIC_DELEGATE_OneParam(Name, T1, N1) using Name = TDelegate<void(T1)>;
#define DECLARE_DYNAMIC_DELEGATE_TwoParams(Name, T1, N1, T2, N2) using Name = TDelegate<void(T1, T2)>;
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name) using Name = TMulticastDelegate<void()>;
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(Name, T1, N1) using Name = TMulticastDelegate<void(T1)>;
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(Name, T1, N1, T2, N2) using Name = TMulticastDelegate<void(T1, T2)>;
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(Name, T1, N1, T2, N2, T3, N3) using Name = TMulticastDelegate<void(T1, T2, T3)>;
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_FourParams(Name, T1, N1, T2, N2, T3, N3, T4, N4) using Name = TMulticastDelegate<void(T1, T2, T3, T4)>;
