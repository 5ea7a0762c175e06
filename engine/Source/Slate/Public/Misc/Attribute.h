#pragma once

#include "CoreMinimal.h"

#include <functional>

// A widget property that is either a plain value or a getter. Widgets call Get() whenever they lay out
// or paint, so a bound getter is read afresh every frame.
template <typename T>
class TAttribute
{
public:
	using FGetter = TDelegate<T()>;

	TAttribute() = default;
	TAttribute(const T& InValue) : Value(InValue), bIsSet(true) {}
	TAttribute(T&& InValue) : Value(std::move(InValue)), bIsSet(true) {}
	// Any value the attribute's type can be built from (a colour for a slate colour, a number, ...).
	template <typename U>
		requires(std::is_constructible_v<T, U> && !std::is_same_v<std::decay_t<U>, T> && !std::is_same_v<std::decay_t<U>, TAttribute> && !std::is_same_v<std::decay_t<U>, FGetter>)
	TAttribute(U&& InValue) : Value(std::forward<U>(InValue)), bIsSet(true) {}
	TAttribute(const FGetter& InGetter) : Getter(InGetter), bIsSet(true), bGetterSet(true) {}

	static TAttribute Create(const FGetter& InGetter) { return TAttribute(InGetter); }
	template <typename F>
	static TAttribute CreateLambda(F&& Function) { return TAttribute(FGetter::CreateLambda(std::forward<F>(Function))); }
	template <typename O, typename M>
	static TAttribute CreateRaw(O* Object, M Method) { return TAttribute(FGetter::CreateRaw(Object, Method)); }
	template <typename O, typename M>
	static TAttribute CreateUObject(O* Object, M Method) { return TAttribute(FGetter::CreateUObject(Object, Method)); }
	template <typename O, typename M>
	static TAttribute CreateSP(O* Object, M Method) { return TAttribute(FGetter::CreateRaw(Object, Method)); }
	static TAttribute CreateStatic(T (*Function)()) { return TAttribute(FGetter::CreateLambda(Function)); }

	// The getter's current answer when one is bound (a getter whose object is gone gives the type's default),
	// else the value.
	T Get() const
	{
		if (Getter.IsBound())
		{
			return Getter.Execute();
		}
		return bGetterSet ? T() : Value;
	}
	const T& Get(const T& DefaultValue) const
	{
		if (!bIsSet)
		{
			return DefaultValue;
		}
		Cached = Get();
		return Cached;
	}
	bool IsSet() const { return bIsSet; }
	bool IsBound() const { return Getter.IsBound(); }
	void Set(const T& InValue)
	{
		Getter.Unbind();
		bGetterSet = false;
		Value = InValue;
		bIsSet = true;
	}
	void Bind(const FGetter& InGetter)
	{
		Getter = InGetter;
		bGetterSet = true;
		bIsSet = true;
	}

private:
	T Value{};
	FGetter Getter;
	bool bIsSet = false;
	bool bGetterSet = false;
	mutable T Cached{};
};
