#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtr.h"

#include <functional>
#include <map>
#include <memory>

// Names one timer. Setting a timer through a handle replaces the timer the handle held.
struct FTimerHandle
{
	uint64 Handle = 0;

	bool IsValid() const { return Handle != 0; }
	void Invalidate() { Handle = 0; }
	bool operator==(const FTimerHandle& Other) const { return Handle == Other.Handle; }
	bool operator!=(const FTimerHandle& Other) const { return Handle != Other.Handle; }
	FString ToString() const { return FString::Printf("%llu", static_cast<unsigned long long>(Handle)); }
};

// What a timer calls. One bound to an object through a weak reference never runs once the object is
// destroyed.
class FTimerDelegate
{
public:
	FTimerDelegate() = default;

	template <typename UserClass, typename... VarTypes>
	static FTimerDelegate CreateUObject(UserClass* Object, void (UserClass::*Method)(VarTypes...), std::decay_t<VarTypes>... Vars)
	{
		FTimerDelegate D;
		D.BindUObject(Object, Method, Vars...);
		return D;
	}
	template <typename UserClass, typename... VarTypes>
	static FTimerDelegate CreateUObject(const UserClass* Object, void (UserClass::*Method)(VarTypes...) const, std::decay_t<VarTypes>... Vars)
	{
		FTimerDelegate D;
		D.BindUObject(Object, Method, Vars...);
		return D;
	}
	template <typename FunctorType>
	static FTimerDelegate CreateLambda(FunctorType&& Functor)
	{
		FTimerDelegate D;
		D.BindLambda(std::forward<FunctorType>(Functor));
		return D;
	}
	template <typename FunctorType>
	static FTimerDelegate CreateWeakLambda(const UObject* Object, FunctorType&& Functor)
	{
		FTimerDelegate D;
		D.BindWeakLambda(Object, std::forward<FunctorType>(Functor));
		return D;
	}

	template <typename UserClass, typename... VarTypes>
	void BindUObject(UserClass* Object, void (UserClass::*Method)(VarTypes...), std::decay_t<VarTypes>... Vars)
	{
		BoundObject = Object;
		Function = [Object, Method, Vars...]() { (Object->*Method)(Vars...); };
	}
	template <typename UserClass, typename... VarTypes>
	void BindUObject(const UserClass* Object, void (UserClass::*Method)(VarTypes...) const, std::decay_t<VarTypes>... Vars)
	{
		BoundObject = Object;
		Function = [Object, Method, Vars...]() { (Object->*Method)(Vars...); };
	}
	template <typename FunctorType>
	void BindLambda(FunctorType&& Functor)
	{
		BoundObject.Reset();
		Function = std::forward<FunctorType>(Functor);
	}
	template <typename FunctorType>
	void BindWeakLambda(const UObject* Object, FunctorType&& Functor)
	{
		BoundObject = Object;
		Function = std::forward<FunctorType>(Functor);
	}
	void Unbind()
	{
		Function = nullptr;
		BoundObject.Reset();
	}

	// Bound, and its object (if it has one) still there.
	bool IsBound() const { return Function && (BoundObject.IsExplicitlyNull() || BoundObject.IsValid()); }
	bool IsBoundToObject(const void* Object) const { return Object && BoundObject.Get() == Object; }
	const UObject* GetUObject() const { return BoundObject.Get(); }
	void Execute() const { Function(); }
	bool ExecuteIfBound() const
	{
		if (!IsBound())
		{
			return false;
		}
		Function();
		return true;
	}

private:
	std::function<void()> Function;
	TWeakObjectPtr<const UObject> BoundObject;
};

// The timers of one world, counted in the world's game time. They run inside the world's tick and die
// with the world.
class FTimerManager
{
public:
	FTimerManager() = default;
	FTimerManager(const FTimerManager&) = delete;
	FTimerManager& operator=(const FTimerManager&) = delete;

	// Rate <= 0 clears the timer. The first call comes after FirstDelay seconds when that is 0 or more,
	// else after Rate; a looping timer then every Rate seconds.
	void SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& Delegate, float InRate, bool bInLoop = false, float InFirstDelay = -1.0f);
	void SetTimer(FTimerHandle& InOutHandle, std::function<void()>&& Callback, float InRate, bool bInLoop = false, float InFirstDelay = -1.0f);
	template <typename UserClass>
	void SetTimer(FTimerHandle& InOutHandle, UserClass* Object, void (UserClass::*Method)(), float InRate, bool bInLoop = false, float InFirstDelay = -1.0f)
	{
		SetTimer(InOutHandle, FTimerDelegate::CreateUObject(Object, Method), InRate, bInLoop, InFirstDelay);
	}
	template <typename UserClass>
	void SetTimer(FTimerHandle& InOutHandle, UserClass* Object, void (UserClass::*Method)() const, float InRate, bool bInLoop = false, float InFirstDelay = -1.0f)
	{
		SetTimer(InOutHandle, FTimerDelegate::CreateUObject(Object, Method), InRate, bInLoop, InFirstDelay);
	}

	// Runs once in the next world tick, with the other timers (never in the tick that sets it).
	FTimerHandle SetTimerForNextTick(const FTimerDelegate& Delegate);
	FTimerHandle SetTimerForNextTick(std::function<void()>&& Callback);
	template <typename UserClass>
	FTimerHandle SetTimerForNextTick(UserClass* Object, void (UserClass::*Method)())
	{
		return SetTimerForNextTick(FTimerDelegate::CreateUObject(Object, Method));
	}

	// Also from inside the timer's own callback: it does not run again. The handle is invalidated.
	void ClearTimer(FTimerHandle& InHandle);
	void ClearAllTimersForObject(const void* Object);
	void PauseTimer(FTimerHandle InHandle);
	void UnPauseTimer(FTimerHandle InHandle);

	bool TimerExists(FTimerHandle InHandle) const;
	bool IsTimerActive(FTimerHandle InHandle) const;
	bool IsTimerPaused(FTimerHandle InHandle) const;
	bool IsTimerPending(FTimerHandle InHandle) const;
	// Seconds until the next call; -1 for no such timer.
	float GetTimerRemaining(FTimerHandle InHandle) const;
	float GetTimerElapsed(FTimerHandle InHandle) const;
	float GetTimerRate(FTimerHandle InHandle) const;
	int32 GetNumTimers() const { return static_cast<int32>(Timers.size()); }

	// Advances the clock, then runs what is due. A world splits the two: the clock moves at the start of
	// its frame, timers run after the actors have ticked.
	void Tick(float DeltaTime);
	void AdvanceTime(float DeltaTime);
	void RunDueTimers();
	double GetTime() const { return InternalTime; }

private:
	struct FTimerData
	{
		FTimerDelegate Delegate;
		double ExpireTime = 0.0;
		float Rate = 0.0f;
		bool bLoop = false;
		bool bPaused = false;
		double PausedRemaining = 0.0;
		// The frame a next-tick timer was set in: it waits for the following one.
		uint64 ArmedFrame = 0;
	};

	FTimerHandle AddTimer(FTimerData&& Data);
	const FTimerData* Find(FTimerHandle InHandle) const;

	std::map<uint64, FTimerData> Timers;
	uint64 NextHandle = 1;
	double InternalTime = 0.0;
	uint64 FrameCount = 0;
	bool bInTick = false;
};
