/*
 * Times building a world layout from a pack, and reading ground heights from a finished layout,
 * over the sample pack and a generated one. The benchmarks get their pack through a function
 * pointer, and each pack is made once, on first use, before the timed loop starts. Loading and
 * generating therefore stay out of the figures.
 */
#include "RpgPackLoader.h"
#include "RpgWorldLayout.h"
#include "WorldTestPacks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace
{
const FRpgPack& SamplePack()
{
	// The lambda runs on the first call only; later benchmarks share the same pack. A failed load
	// ends the whole process with code 1, so nothing is measured on an empty pack.
	static const FRpgPack Pack = []
	{
		FRpgPack Loaded;
		TArray<FString> Problems;
		if (!LoadPackFromDirectory(FString(WORLD_BENCH_SAMPLE_PACK), Loaded, Problems))
		{
			std::fprintf(stderr, "bench_world: the sample pack did not load (%s)\n", Problems.Num() ? *Problems[0] : "");
			std::exit(1);
		}
		return Loaded;
	}();
	return Pack;
}

const FRpgPack& TwelveRegions()
{
	static const FRpgPack Pack = WorldTestPacks::Generated(12, 0x5EED5EED5EEDLL);
	return Pack;
}

void BM_WorldLayoutMake(benchmark::State& State, const FRpgPack& (*GetPack)(), bool bDungeonTest)
{
	const FRpgPack& Pack = GetPack();
	for (auto _ : State)
	{
		FRpgWorldLayout Layout = FRpgWorldLayout::Make(Pack, bDungeonTest);
		benchmark::DoNotOptimize(Layout);
	}
}
BENCHMARK_CAPTURE(BM_WorldLayoutMake, sample_pack, &SamplePack, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorldLayoutMake, sample_pack_dungeon_test, &SamplePack, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorldLayoutMake, generated_12_regions, &TwelveRegions, false)->Unit(benchmark::kMicrosecond);

// Heights over points spread across the main strip, the roads, towns and flatten points included.
void BM_HeightAt(benchmark::State& State, const FRpgPack& (*GetPack)())
{
	const FRpgWorldLayout Layout = FRpgWorldLayout::Make(GetPack(), false);
	TArray<FVector2f> Points;
	// A fixed seed gives the same sequence of draws each run, which keeps timings comparable.
	FRandomStream Stream(99);
	for (int32 i = 0; i < 4096; ++i)
	{
		const float X = static_cast<float>(Stream.FRandRange(-6000.0, Layout.EndX()));
		const float Y = static_cast<float>(Stream.FRandRange(-8000.0, 8000.0));
		Points.Add(FVector2f(X, Y));
	}
	int32 i = 0;
	for (auto _ : State)
	{
		const FVector2f& P = Points[i];
		benchmark::DoNotOptimize(Layout.HeightAt(P.X, P.Y));
		// Wraps without a division because 4096 is a power of two: after 4095 comes 4096 & 4095 =
		// 0.
		i = (i + 1) & 4095;
	}
}
BENCHMARK_CAPTURE(BM_HeightAt, sample_pack, &SamplePack);
BENCHMARK_CAPTURE(BM_HeightAt, generated_12_regions, &TwelveRegions);
}
