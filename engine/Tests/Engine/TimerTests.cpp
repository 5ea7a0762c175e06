/*
 * Drives timers with fixed steps and counts the callbacks, so that no real time has to pass. Some
 * tests tick an FTimerManager of their own; the others go through the manager of an FTestWorld,
 * which adds frames, actors that can be destroyed, and world cleanup. The scheduling cases share
 * one test body and differ in rate, looping, first delay and step.
 */
#include "EngineTestHelpers.h"
#include "TimerManager.h"

#include <cctype>
#include <ostream>
#include <string>

namespace
{
class ATimerTarget : public AActor
{
	GENERATED_BODY(ATimerTarget, AActor)

public:
	void Fire() { ++Calls; }
	int32 Calls = 0;
};

struct FTimerCase
{
	const char* Name;
	float Rate;
	bool bLoop;
	// A negative value makes the first call wait one Rate; zero makes it due on the first tick.
	float FirstDelay;
	float Step;
	int32 Steps;
	int32 ExpectedCalls;
	bool bStillSet;
};

void PrintTo(const FTimerCase& Case, std::ostream* Out)
{
	*Out << Case.Name;
}

// "one-shot before its time" -> "OneShotBeforeItsTime"
std::string CaseName(const testing::TestParamInfo<FTimerCase>& Info)
{
	// GoogleTest accepts only letters, digits and underscores here and needs each name to be
	// unique, so two cases must differ in more than punctuation. "3.5 s" ends up as "35S".
	std::string Name;
	bool bUpper = true;
	for (const char* C = Info.param.Name; *C; ++C)
	{
		// The cast matters because the cctype functions are undefined for a negative char.
		if (!std::isalnum(static_cast<unsigned char>(*C)))
		{
			bUpper = true;
			continue;
		}
		Name += bUpper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*C))) : *C;
		bUpper = false;
	}
	return Name;
}
} // namespace

class TimerCaseTest : public testing::TestWithParam<FTimerCase>
{
};

TEST_P(TimerCaseTest, FiresAsScheduled)
{
	const FTimerCase& Case = GetParam();
	FTimerManager Timers;
	int32 Calls = 0;
	FTimerHandle Handle;
	Timers.SetTimer(Handle, [&Calls] { ++Calls; }, Case.Rate, Case.bLoop, Case.FirstDelay);
	for (int32 i = 0; i < Case.Steps; ++i)
	{
		Timers.Tick(Case.Step);
	}
	EXPECT_EQ(Calls, Case.ExpectedCalls) << Case.Name;
	EXPECT_EQ(Timers.TimerExists(Handle), Case.bStillSet) << Case.Name;
}

// The steps are exact in binary, so four of 0.25 reach 1.0 with no rounding. In the long first
// delay case 8 * 0.5 = 4 seconds pass and calls fall due at 3 and 4. In the catch-up case one step
// of 2.0 covers four periods of 0.5 and must give four calls.
INSTANTIATE_TEST_SUITE_P(Timers, TimerCaseTest,
	testing::Values(
		FTimerCase{"one-shot before its time", 1.0f, false, -1.0f, 0.25f, 3, 0, true},
		FTimerCase{"one-shot at its time", 1.0f, false, -1.0f, 0.25f, 4, 1, false},
		FTimerCase{"one-shot long after", 1.0f, false, -1.0f, 5.0f, 2, 1, false},
		FTimerCase{"loop every second for 3.5 s", 1.0f, true, -1.0f, 0.5f, 7, 3, true},
		FTimerCase{"loop with a long first delay", 1.0f, true, 3.0f, 0.5f, 8, 2, true},
		FTimerCase{"loop with no first delay", 1.0f, true, 0.0f, 0.5f, 5, 3, true},
		FTimerCase{"loop catches up on a long frame", 0.5f, true, -1.0f, 2.0f, 1, 4, true},
		FTimerCase{"zero rate sets nothing", 0.0f, true, -1.0f, 1.0f, 3, 0, false}),
	CaseName);

TEST(TimerTest, NextTickTimersWaitForTheFollowingFrame)
{
	FTestWorld World;
	TArray<FString> Order;
	// The inner timer is set while the outer one runs. If it joined the batch being run, the first
	// World.Tick would already add "second".
	World->GetTimerManager().SetTimerForNextTick([&] {
		Order.Add("first");
		World->GetTimerManager().SetTimerForNextTick([&] { Order.Add("second"); });
	});
	EXPECT_TRUE(Order.IsEmpty());
	World.Tick();
	EXPECT_EQ(Order, (TArray<FString>{"first"}));
	World.Tick();
	EXPECT_EQ(Order, (TArray<FString>{"first", "second"}));
}

TEST(TimerTest, ClearedInItsOwnCallbackItNeverRunsAgain)
{
	FTimerManager Timers;
	FTimerHandle Handle;
	int32 Calls = 0;
	// A tick of 1.0 covers about ten periods of 0.1, so clearing must also stop the catch-up calls
	// still due in the same tick.
	Timers.SetTimer(Handle, [&] {
		++Calls;
		Timers.ClearTimer(Handle);
	}, 0.1f, true);
	Timers.Tick(1.0f);
	Timers.Tick(1.0f);
	EXPECT_EQ(Calls, 1);
	EXPECT_FALSE(Handle.IsValid());
	EXPECT_FALSE(Timers.TimerExists(Handle));

	// Re-set from inside its callback: the new timer replaces the old one.
	FTimerHandle Again;
	int32 Rearmed = 0;
	// The first tick makes Rearmed 1 and puts a new one-shot on the same handle, the second runs
	// that one and makes it 2, and the third finds nothing left.
	Timers.SetTimer(Again, [&] {
		++Rearmed;
		if (Rearmed < 3)
		{
			Timers.SetTimer(Again, [&] { ++Rearmed; }, 1.0f, false);
		}
	}, 1.0f, false);
	Timers.Tick(1.0f);
	Timers.Tick(1.0f);
	Timers.Tick(1.0f);
	EXPECT_EQ(Rearmed, 2);
}

TEST(TimerTest, WeakTargetGoneNeverFires)
{
	FTestWorld World;
	World->BeginPlay();
	ATimerTarget* Target = World->SpawnActor<ATimerTarget>();
	ATimerTarget* Survivor = World->SpawnActor<ATimerTarget>();
	FTimerHandle Handle;
	FTimerHandle SurvivorHandle;
	World->GetTimerManager().SetTimer(Handle, Target, &ATimerTarget::Fire, 1.0f, true);
	World->GetTimerManager().SetTimer(SurvivorHandle, Survivor, &ATimerTarget::Fire, 1.0f, true);
	TWeakObjectPtr<ATimerTarget> WeakTarget(Target);
	int32 LambdaCalls = 0;
	// Setting the same handle again replaces the looping timer on Target. The one-shot at 0.5 is
	// due within the coming tick of 1.0.
	World->GetTimerManager().SetTimer(Handle, FTimerDelegate::CreateWeakLambda(Target, [&] { ++LambdaCalls; }), 0.5f, false);
	World.Tick(1.0f);
	EXPECT_EQ(LambdaCalls, 1);
	FTimerHandle Later;
	World->GetTimerManager().SetTimer(Later, Target, &ATimerTarget::Fire, 1.0f, true);
	Target->Destroy();
	World.Tick(1.0f, 3);
	EXPECT_FALSE(WeakTarget.IsValid());
	EXPECT_FALSE(World->GetTimerManager().TimerExists(Later));
	// One call from the first tick and three from the later frames: destroying Target must not
	// disturb timers on other objects.
	EXPECT_EQ(Survivor->Calls, 4);
}

TEST(TimerTest, RemainingAndPause)
{
	FTimerManager Timers;
	FTimerHandle Handle;
	Timers.SetTimer(Handle, [] {}, 2.0f, false);
	Timers.Tick(0.5f);
	EXPECT_FLOAT_EQ(Timers.GetTimerRemaining(Handle), 1.5f);
	Timers.PauseTimer(Handle);
	Timers.Tick(5.0f);
	EXPECT_TRUE(Timers.IsTimerPaused(Handle));
	// The 5 seconds spent paused don't count, so 2.0 - 0.5 = 1.5 is still left.
	EXPECT_FLOAT_EQ(Timers.GetTimerRemaining(Handle), 1.5f);
	Timers.UnPauseTimer(Handle);
	Timers.Tick(1.5f);
	EXPECT_FALSE(Timers.TimerExists(Handle));
	// -1 is the answer for a handle without a timer, which keeps it apart from a timer due right
	// now.
	EXPECT_FLOAT_EQ(Timers.GetTimerRemaining(Handle), -1.0f);
}

TEST(TimerTest, TimersDieWithTheirWorld)
{
	int32 Calls = 0;
	{
		FTestWorld World;
		FTimerHandle Handle;
		World->GetTimerManager().SetTimer(Handle, [&Calls] { ++Calls; }, 1.0f, true);
		World.Tick(1.0f);
		World->CleanupWorld();
		EXPECT_EQ(World->GetTimerManager().GetNumTimers(), 0);
	}
	EXPECT_EQ(Calls, 1);
}
