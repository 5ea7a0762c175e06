/*
 * Gives std::optional the engine's names. Reads through GetValue, * and -> check that a value is
 * set, while Get and GetPtrOrNull accept an unset one and answer with a fallback or null.
 */
#pragma once

#include "CoreTypes.h"

#include <optional>
#include <utility>

template <typename T>
class TOptional
{
public:
	TOptional() = default;
	TOptional(const T& Value) : Value(Value) {}
	TOptional(T&& Value) : Value(std::move(Value)) {}

	bool IsSet() const { return Value.has_value(); }
	explicit operator bool() const { return IsSet(); }
	T& GetValue()
	{
		check(IsSet());
		return *Value;
	}
	const T& GetValue() const
	{
		check(IsSet());
		return *Value;
	}
	/* Returns a reference to Default itself when unset, so Default must outlive the use of the
	   result; copy it when passing a temporary. */
	const T& Get(const T& Default) const { return IsSet() ? *Value : Default; }
	T* GetPtrOrNull() { return IsSet() ? &*Value : nullptr; }
	const T* GetPtrOrNull() const { return IsSet() ? &*Value : nullptr; }
	template <typename... Args>
	T& Emplace(Args&&... InArgs) { return Value.emplace(std::forward<Args>(InArgs)...); }
	void Reset() { Value.reset(); }
	T* operator->() { return &GetValue(); }
	const T* operator->() const { return &GetValue(); }
	T& operator*() { return GetValue(); }
	const T& operator*() const { return GetValue(); }
	bool operator==(const TOptional& Other) const { return Value == Other.Value; }

private:
	std::optional<T> Value;
};
