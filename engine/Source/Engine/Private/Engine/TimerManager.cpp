/*
 * Keeps timers in a map by handle and runs their delegates when the manager's own clock reaches
 * them. AdvanceTime moves the clock and the frame count, and RunDueTimers then fires what is due;
 * Tick does both, while a caller with work to do in between can call them apart. A rate of zero
 * marks a next-tick timer, which is held back by frame number rather than by time. Callbacks may
 * add, clear or pause timers, so the run works from a list of handles and looks each one up again.
 */
#include "TimerManager.h"

#include <algorithm>
#include <vector>

// Handles are handed out in rising order, so a handle to a removed timer does not find a newer
// one.
FTimerHandle FTimerManager::AddTimer(FTimerData&& Data)
{
	FTimerHandle Handle;
	Handle.Handle = NextHandle++;
	Data.ArmedFrame = FrameCount;
	Timers.emplace(Handle.Handle, std::move(Data));
	return Handle;
}

const FTimerManager::FTimerData* FTimerManager::Find(FTimerHandle InHandle) const
{
	auto It = Timers.find(InHandle.Handle);
	return It == Timers.end() ? nullptr : &It->second;
}

// Replaces the timer the handle refers to. With a rate that is zero, negative or not finite, this
// only clears the old timer and leaves the handle invalid.
void FTimerManager::SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& Delegate, float InRate, bool bInLoop, float InFirstDelay)
{
	ClearTimer(InOutHandle);
	// Written as a negated comparison so that NaN fails it as well.
	if (!(InRate > 0.0f) || !std::isfinite(InRate))
	{
		return;
	}
	FTimerData Data;
	Data.Delegate = Delegate;
	Data.Rate = InRate;
	Data.bLoop = bInLoop;
	// A negative or non-finite first delay means one full rate; zero makes the timer due at once.
	const double FirstDelay = InFirstDelay >= 0.0f && std::isfinite(InFirstDelay) ? InFirstDelay : InRate;
	Data.ExpireTime = InternalTime + FirstDelay;
	InOutHandle = AddTimer(std::move(Data));
}

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, std::function<void()>&& Callback, float InRate, bool bInLoop, float InFirstDelay)
{
	SetTimer(InOutHandle, FTimerDelegate::CreateLambda(std::move(Callback)), InRate, bInLoop, InFirstDelay);
}

FTimerHandle FTimerManager::SetTimerForNextTick(const FTimerDelegate& Delegate)
{
	FTimerData Data;
	Data.Delegate = Delegate;
	// SetTimer refuses a zero rate, so this value identifies next-tick timers in IsTimerPending
	// and RunDueTimers.
	Data.Rate = 0.0f;
	Data.bLoop = false;
	Data.ExpireTime = InternalTime;
	return AddTimer(std::move(Data));
}

FTimerHandle FTimerManager::SetTimerForNextTick(std::function<void()>&& Callback)
{
	return SetTimerForNextTick(FTimerDelegate::CreateLambda(std::move(Callback)));
}

void FTimerManager::ClearTimer(FTimerHandle& InHandle)
{
	if (InHandle.IsValid())
	{
		Timers.erase(InHandle.Handle);
	}
	InHandle.Invalidate();
}

void FTimerManager::ClearAllTimersForObject(const void* Object)
{
	if (!Object)
	{
		return;
	}
	for (auto It = Timers.begin(); It != Timers.end();)
	{
		if (It->second.Delegate.IsBoundToObject(Object))
		{
			It = Timers.erase(It);
		}
		else
		{
			++It;
		}
	}
}

void FTimerManager::PauseTimer(FTimerHandle InHandle)
{
	auto It = Timers.find(InHandle.Handle);
	if (It != Timers.end() && !It->second.bPaused)
	{
		It->second.bPaused = true;
		// A paused timer stores the time left, not a moment: due at 10 and paused at 7 it keeps 3,
		// and resumed at 20 it is due at 23.
		It->second.PausedRemaining = It->second.ExpireTime - InternalTime;
	}
}

void FTimerManager::UnPauseTimer(FTimerHandle InHandle)
{
	auto It = Timers.find(InHandle.Handle);
	if (It != Timers.end() && It->second.bPaused)
	{
		It->second.bPaused = false;
		It->second.ExpireTime = InternalTime + It->second.PausedRemaining;
	}
}

bool FTimerManager::TimerExists(FTimerHandle InHandle) const
{
	return Find(InHandle) != nullptr;
}

bool FTimerManager::IsTimerActive(FTimerHandle InHandle) const
{
	const FTimerData* Data = Find(InHandle);
	return Data && !Data->bPaused;
}

bool FTimerManager::IsTimerPaused(FTimerHandle InHandle) const
{
	const FTimerData* Data = Find(InHandle);
	return Data && Data->bPaused;
}

bool FTimerManager::IsTimerPending(FTimerHandle InHandle) const
{
	const FTimerData* Data = Find(InHandle);
	return Data && Data->Rate == 0.0f && Data->ArmedFrame == FrameCount;
}

// A result of -1 stands for a handle without a timer. A paused timer reports its stored remainder,
// which does not shrink.
float FTimerManager::GetTimerRemaining(FTimerHandle InHandle) const
{
	const FTimerData* Data = Find(InHandle);
	if (!Data)
	{
		return -1.0f;
	}
	return static_cast<float>(Data->bPaused ? Data->PausedRemaining : Data->ExpireTime - InternalTime);
}

float FTimerManager::GetTimerElapsed(FTimerHandle InHandle) const
{
	const FTimerData* Data = Find(InHandle);
	if (!Data)
	{
		return -1.0f;
	}
	// Counted back from the rate: with a rate of 5 and 2 left, 3 have elapsed.
	return Data->Rate - GetTimerRemaining(InHandle);
}

float FTimerManager::GetTimerRate(FTimerHandle InHandle) const
{
	const FTimerData* Data = Find(InHandle);
	return Data ? Data->Rate : -1.0f;
}

void FTimerManager::Tick(float DeltaTime)
{
	AdvanceTime(DeltaTime);
	RunDueTimers();
}

void FTimerManager::AdvanceTime(float DeltaTime)
{
	// Counts even when no time passes, so next-tick timers still become due after a zero or
	// invalid delta.
	++FrameCount;
	if (std::isfinite(DeltaTime) && DeltaTime > 0.0f)
	{
		InternalTime += DeltaTime;
	}
}

void FTimerManager::RunDueTimers()
{
	// A callback that calls this again returns here, leaving the outer run undisturbed.
	if (bInTick)
	{
		return;
	}
	bInTick = true;

	// Timers set during this tick wait for the next one; the rest run in order of their time.
	std::vector<std::pair<double, uint64>> Due;
	for (const auto& [Id, Data] : Timers)
	{
		// Keeps back a next-tick timer armed after AdvanceTime in this same frame, for example by
		// an actor's tick.
		const bool bWaitsForNextFrame = Data.Rate == 0.0f && Data.ArmedFrame == FrameCount;
		if (!Data.bPaused && !bWaitsForNextFrame && Data.ExpireTime <= InternalTime)
		{
			Due.emplace_back(Data.ExpireTime, Id);
		}
	}
	// Pairs compare by time and then by handle, so timers due at the same moment run in the order
	// they were added.
	std::sort(Due.begin(), Due.end());

	for (const auto& [Expire, Id] : Due)
	{
		// An earlier callback may have removed or paused this timer since the list was made.
		auto It = Timers.find(Id);
		if (It == Timers.end() || It->second.bPaused)
		{
			continue;
		}
		FTimerData& Data = It->second;
		if (!Data.Delegate.IsBound())
		{
			Timers.erase(It);
			continue;
		}
		int32 CallCount = 1;
		if (Data.bLoop)
		{
			// A loop catches up on missed periods: due at 1.0 with a rate of 0.5 and the clock at
			// 2.2, it is called 3 times and is next due at 2.5. The cap is applied before the cast
			// so the count fits an int32.
			CallCount = static_cast<int32>(FMath::Min((InternalTime - Data.ExpireTime) / Data.Rate, 1.0e6)) + 1;
			Data.ExpireTime += static_cast<double>(CallCount) * Data.Rate;
		}
		// Copied because the callback may erase the map entry that Data refers to.
		const FTimerDelegate Delegate = Data.Delegate;
		const bool bLoop = Data.bLoop;
		if (!bLoop)
		{
			// Erased before the call, so inside its own callback a one-shot timer no longer
			// exists.
			Timers.erase(It);
		}
		for (int32 Call = 0; Call < CallCount; ++Call)
		{
			// The callback may have cleared or replaced its own timer, or destroyed its object.
			if (bLoop && Timers.find(Id) == Timers.end())
			{
				break;
			}
			if (!Delegate.ExecuteIfBound())
			{
				Timers.erase(Id);
				break;
			}
		}
	}
	bInTick = false;
}
