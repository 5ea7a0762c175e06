// Characters on the built sample world: the ground of every region (each a double-sided grid), the
// props, towns, landmarks and dungeon entrances, as a game builds them. BM_SampleWorldWalking ticks n
// characters walking across the first regions; BM_SampleWorldStanding ticks n characters left standing
// (enemies with no hero about).

#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "RpgPackLoader.h"
#include "RpgWorldBuilder.h"
#include "RpgWorldLayout.h"
#include "WalkingCrowd.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
struct FSampleWorld
{
	std::unique_ptr<UGameInstance> GameInstance;
	std::unique_ptr<UWorld> World;
	FRpgWorldLayout Layout;
	std::unique_ptr<WalkingCrowd::FCrowd> Crowd;

	FSampleWorld(int32 Count, bool bWalk)
	{
		FRpgPack Pack;
		TArray<FString> Problems;
		if (!LoadPackFromDirectory(FString(WORLD_BENCH_SAMPLE_PACK), Pack, Problems))
		{
			std::fprintf(stderr, "bench_world: the sample pack did not load (%s)\n", Problems.Num() ? *Problems[0] : "");
			std::exit(1);
		}
		Layout = FRpgWorldLayout::Make(Pack, false);
		GameInstance.reset(NewObject<UGameInstance>());
		GameInstance->Init();
		World.reset(UWorld::CreateWorld(GameInstance.get(), NM_Standalone));
		World->BeginPlay();
		FActorSpawnParameters Params;
		Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
		World->SpawnActor<ARpgWorldBuilder>(FVector::ZeroVector, FRotator::ZeroRotator, Params)->Build(Layout);
		// The first two regions of the main strip, kept clear of its rim.
		const WalkingCrowd::FArea Area{-5000.0, FMath::Min(54000.0, static_cast<double>(Layout.EndX()) - 3000.0), -5000.0, 5000.0, 500.0};
		const FRpgWorldLayout& L = Layout;
		Crowd = std::make_unique<WalkingCrowd::FCrowd>(World.get(), Area, Count, [&L](double X, double Y) { return static_cast<double>(L.HeightAt(static_cast<float>(X), static_cast<float>(Y))); }, bWalk);
	}
	~FSampleWorld()
	{
		Crowd.reset();
		World->CleanupWorld();
		World.reset();
		GameInstance->Shutdown();
	}
};

void RunSampleWorld(benchmark::State& State, bool bWalk)
{
	FSampleWorld Sample(static_cast<int32>(State.range(0)), bWalk);
	for (auto _ : State)
	{
		Sample.Crowd->Tick();
	}
	State.counters["walking"] = Sample.Crowd->NumWalking();
	State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_SampleWorldWalking(benchmark::State& State)
{
	RunSampleWorld(State, true);
}
BENCHMARK(BM_SampleWorldWalking)->Arg(300)->Unit(benchmark::kMillisecond);

// Not a timing: 300 ticks of walking, digested tick by tick, to compare builds.
void BM_SampleWorldWalkingDigest(benchmark::State& State)
{
	FSampleWorld Sample(static_cast<int32>(State.range(0)), true);
	for (auto _ : State)
	{
		State.counters["digest"] = WalkingCrowd::DigestOfTicks(*Sample.Crowd);
	}
	State.counters["walking"] = Sample.Crowd->NumWalking();
}
BENCHMARK(BM_SampleWorldWalkingDigest)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SampleWorldStanding(benchmark::State& State)
{
	RunSampleWorld(State, false);
}
BENCHMARK(BM_SampleWorldStanding)->Arg(200)->Unit(benchmark::kMillisecond);
}
