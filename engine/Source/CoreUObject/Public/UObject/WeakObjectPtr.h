#pragma once

#include "UObject/Object.h"

#include <functional>
#include <memory>

// A reference that reads null once its object is destroyed (from the moment Destroy runs, not only
// once the memory is freed).
template <typename T>
class TWeakObjectPtr
{
public:
	TWeakObjectPtr() = default;
	TWeakObjectPtr(std::nullptr_t) {}
	TWeakObjectPtr(const T* Object) { Assign(Object); }
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr(const TWeakObjectPtr<U>& Other) : Liveness(Other.GetLivenessBlock()), Ptr(Other.GetEvenIfUnreachable())
	{
	}

	TWeakObjectPtr& operator=(const T* Object)
	{
		Assign(Object);
		return *this;
	}
	TWeakObjectPtr& operator=(std::nullptr_t)
	{
		Reset();
		return *this;
	}

	T* Get() const
	{
		if (!Liveness || !Liveness->Object || Liveness->bGarbage)
		{
			return nullptr;
		}
		return Ptr;
	}
	// The object even while it is destroyed but not yet freed.
	T* GetEvenIfUnreachable() const { return Liveness && Liveness->Object ? Ptr : nullptr; }
	bool IsValid() const { return Get() != nullptr; }
	// Once set, and the object is now gone.
	bool IsStale() const { return Liveness && !IsValid(); }
	bool IsExplicitlyNull() const { return !Liveness; }
	void Reset()
	{
		Liveness.reset();
		Ptr = nullptr;
	}

	T* operator->() const { return Get(); }
	T& operator*() const { return *Get(); }
	explicit operator bool() const { return IsValid(); }

	// Two weak pointers are equal when they were set to the same object, alive or not.
	bool operator==(const TWeakObjectPtr& Other) const { return Liveness == Other.Liveness; }
	bool operator!=(const TWeakObjectPtr& Other) const { return Liveness != Other.Liveness; }
	bool operator==(const T* Object) const { return Get() == Object; }
	bool operator!=(const T* Object) const { return Get() != Object; }

	const std::shared_ptr<FObjectLiveness>& GetLivenessBlock() const { return Liveness; }
	friend uint32 GetTypeHash(const TWeakObjectPtr& Ptr) { return static_cast<uint32>(std::hash<const void*>()(Ptr.Liveness.get())); }

private:
	void Assign(const T* Object)
	{
		if (Object)
		{
			Liveness = Object->GetLiveness();
			Ptr = const_cast<T*>(Object);
		}
		else
		{
			Reset();
		}
	}

	std::shared_ptr<FObjectLiveness> Liveness;
	T* Ptr = nullptr;
};

template <typename T>
struct std::hash<TWeakObjectPtr<T>>
{
	size_t operator()(const TWeakObjectPtr<T>& Ptr) const { return std::hash<const void*>()(Ptr.GetLivenessBlock().get()); }
};

template <typename T>
TWeakObjectPtr<T> MakeWeakObjectPtr(T* Object)
{
	return TWeakObjectPtr<T>(Object);
}
