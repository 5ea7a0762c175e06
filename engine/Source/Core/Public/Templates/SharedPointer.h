/*
 * Puts the engine's names on the standard smart pointers by deriving from them, so reference
 * counts and deletion are the standard library's. TSharedRef is the variant checked against null
 * on construction, TWeakPtr watches an object without keeping it alive, and TUniquePtr has a
 * single owner.
 */
#pragma once

#include "CoreTypes.h"

#include <memory>
#include <utility>

// Declared ahead because TSharedPtr names it; ToSharedRef gets its body only after both classes
// are complete.
template <typename T>
class TSharedRef;

template <typename T>
class TSharedPtr : public std::shared_ptr<T>
{
public:
	using std::shared_ptr<T>::shared_ptr;
	TSharedPtr() = default;
	TSharedPtr(std::shared_ptr<T> Ptr) : std::shared_ptr<T>(std::move(Ptr)) {}
	template <typename U>
	TSharedPtr(const TSharedPtr<U>& Other) : std::shared_ptr<T>(Other) {}
	template <typename U>
	TSharedPtr(const TSharedRef<U>& Other) : std::shared_ptr<T>(Other) {}

	bool IsValid() const { return this->get() != nullptr; }
	T* Get() const { return this->get(); }
	void Reset() { this->reset(); }
	TSharedRef<T> ToSharedRef() const;
};

// A shared pointer that is never null.
template <typename T>
class TSharedRef : public std::shared_ptr<T>
{
public:
	TSharedRef() = delete;
	// Explicit, so that going from a pointer that may be null to a reference is visible in the
	// code and passes this check.
	explicit TSharedRef(std::shared_ptr<T> Ptr) : std::shared_ptr<T>(std::move(Ptr)) { check(this->get()); }
	template <typename U>
	TSharedRef(const TSharedRef<U>& Other) : std::shared_ptr<T>(Other) {}

	T& Get() const { return *this->get(); }
	bool IsValid() const { return true; }
	TSharedPtr<T> ToSharedPtr() const { return TSharedPtr<T>(*this); }
};

template <typename T>
TSharedRef<T> TSharedPtr<T>::ToSharedRef() const
{
	// The pointer must be set, as the TSharedRef constructor checks it.
	return TSharedRef<T>(*this);
}

template <typename T>
class TWeakPtr : public std::weak_ptr<T>
{
public:
	using std::weak_ptr<T>::weak_ptr;
	TWeakPtr() = default;
	TWeakPtr(const TSharedPtr<T>& Ptr) : std::weak_ptr<T>(Ptr) {}
	TWeakPtr(const TSharedRef<T>& Ptr) : std::weak_ptr<T>(Ptr) {}

	// Gives null once the object is gone. Hold the result while using the object, because IsValid
	// may be out of date as soon as another thread drops the last owner.
	TSharedPtr<T> Pin() const { return TSharedPtr<T>(this->lock()); }
	bool IsValid() const { return !this->expired(); }
	void Reset() { this->reset(); }
};

template <typename T, typename... Args>
TSharedRef<T> MakeShared(Args&&... InArgs)
{
	return TSharedRef<T>(std::make_shared<T>(std::forward<Args>(InArgs)...));
}

template <typename T>
TSharedPtr<T> MakeShareable(T* Ptr)
{
	// Takes ownership of Ptr. Call it once for each object: a second call would start a separate
	// count and delete the object twice.
	return TSharedPtr<T>(std::shared_ptr<T>(Ptr));
}

template <typename T, typename U>
TSharedPtr<T> StaticCastSharedPtr(const TSharedPtr<U>& Ptr)
{
	// Shares the count with Ptr but does not check the type at run time; the caller must know that
	// the object is a T.
	return TSharedPtr<T>(std::static_pointer_cast<T>(Ptr));
}

template <typename T>
class TUniquePtr : public std::unique_ptr<T>
{
public:
	using std::unique_ptr<T>::unique_ptr;
	TUniquePtr() = default;
	TUniquePtr(std::unique_ptr<T> Ptr) : std::unique_ptr<T>(std::move(Ptr)) {}
	bool IsValid() const { return this->get() != nullptr; }
	T* Get() const { return this->get(); }
	void Reset(T* Ptr = nullptr) { this->reset(Ptr); }
};

template <typename T, typename... Args>
TUniquePtr<T> MakeUnique(Args&&... InArgs)
{
	return TUniquePtr<T>(std::make_unique<T>(std::forward<Args>(InArgs)...));
}
