/*
 * Checks a class against T once, when it is stored, so every later read is a plain pointer access
 * that yields null or a fitting class.
 */
#pragma once

#include "UObject/Object.h"

// A class slot that only takes T or a class derived from it.
template <typename T>
class TSubclassOf
{
public:
	TSubclassOf() = default;
	TSubclassOf(UClass* InClass) { *this = InClass; }
	TSubclassOf& operator=(UClass* InClass)
	{
		// A class outside T's family becomes null without any error, so test the slot after
		// assigning.
		Class = InClass && InClass->IsChildOf(T::StaticClass()) ? InClass : nullptr;
		return *this;
	}
	template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
	TSubclassOf(const TSubclassOf<U>& Other) : Class(Other.Get())
	{
	}

	UClass* Get() const { return Class; }
	UClass* operator*() const { return Class; }
	UClass* operator->() const { return Class; }
	operator UClass*() const { return Class; }
	explicit operator bool() const { return Class != nullptr; }
	T* GetDefaultObject() const = delete;

private:
	UClass* Class = nullptr;
};
