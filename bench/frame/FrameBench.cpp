// A player's frame in the sample world's start area with the HUD, at 1280 x 720 on the OpenGL
// renderer under SDL's offscreen driver (Mesa's llvmpipe without a display): the game's tick, the
// HUD's canvas, the world's draw, the canvas's draw and the buffer swap, as the engine loop runs them.
// Counters: frames per second, the milliseconds of each part on the calling thread, the world triangles
// handed to OpenGL, and the CPU time of the whole process per frame (llvmpipe shades on threads of its
// own, so this figure says more than the frame rate on a busy machine).
#include "Engine/Canvas.h"
#include "Engine/GameInstance.h"
#include "Engine/ProjectSettings.h"
#include "Misc/CommandLine.h"
#include "Render/Renderer.h"
#include "RpgPackSubsystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <memory>

namespace
{
using FClock = std::chrono::steady_clock;

double Milliseconds(FClock::time_point From, FClock::time_point To)
{
	return std::chrono::duration<double, std::milli>(To - From).count();
}

void HostedFrame(benchmark::State& State)
{
	setenv("SDL_VIDEODRIVER", "offscreen", 0);
	FCommandLine::Set("-nosound");
	std::unique_ptr<UGameInstance> Game(NewObject<UGameInstance>());
	FProjectSettings Settings;
	Settings.GameDefaultMap = "/Game/Maps/Template";
	Settings.ServerDefaultMap = Settings.GameDefaultMap;
	Settings.GlobalDefaultGameMode = "RpgGameMode";
	Settings.DefaultInputComponentClass = "EnhancedInputComponent";
	Settings.DefaultPlayerInputClass = "EnhancedPlayerInput";
	Game->SetProjectSettings(Settings);
	Game->Init();
	TArray<FString> Errors;
	FString Error;
	if (!Game->GetSubsystem<URpgPackSubsystem>()->LoadPack(FRAME_BENCH_SAMPLE_PACK, Errors) || !Game->LoadDefaultMap(Error))
	{
		State.SkipWithError("the sample world didn't start");
		return;
	}
	FRendererOptions Options;
	Options.bHiddenWindow = true;
	Options.bVSync = false;
	std::unique_ptr<IRenderer> Renderer = FRenderer::Create(Options, &Error);
	if (!Renderer)
	{
		State.SkipWithError("no OpenGL window");
		return;
	}
	std::unique_ptr<UCanvas> Canvas(NewObject<UCanvas>(Game.get()));
	Canvas->Init(Renderer->GetWidth(), Renderer->GetHeight());
	FRenderer::InstallTextMeasure(*Canvas);
	constexpr float Step = 1.0f / 60.0f;
	// The world is built and the hero stands in the first town.
	for (int32 i = 0; i < 30; ++i)
	{
		Game->Tick(Step);
		Game->DrawHUD(*Canvas);
		Renderer->RenderFrame(Game.get(), Canvas.get());
	}

	timespec P0;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &P0);
	double Tick = 0.0, Hud = 0.0, World = 0.0, CanvasDraw = 0.0, Swap = 0.0;
	double Triangles = 0.0;
	for (auto _ : State)
	{
		const FClock::time_point T0 = FClock::now();
		Game->Tick(Step);
		const FClock::time_point T1 = FClock::now();
		Game->DrawHUD(*Canvas);
		const FClock::time_point T2 = FClock::now();
		Renderer->BeginFrame();
		Renderer->DrawWorld(Game->GetWorld(), Canvas->GetView());
		const FClock::time_point T3 = FClock::now();
		Renderer->DrawCanvas(*Canvas);
		const FClock::time_point T4 = FClock::now();
		Renderer->EndFrame();
		const FClock::time_point T5 = FClock::now();
		Tick += Milliseconds(T0, T1);
		Hud += Milliseconds(T1, T2);
		World += Milliseconds(T2, T3);
		CanvasDraw += Milliseconds(T3, T4);
		Swap += Milliseconds(T4, T5);
		Triangles += static_cast<double>(Renderer->GetTrianglesSent());
	}
	const double N = static_cast<double>(State.iterations());
	timespec P1;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &P1);
	State.counters["process_cpu_ms"] = ((P1.tv_sec - P0.tv_sec) * 1e3 + (P1.tv_nsec - P0.tv_nsec) / 1e6) / N;
	State.counters["fps"] = benchmark::Counter(N, benchmark::Counter::kIsRate);
	State.counters["tick_ms"] = Tick / N;
	State.counters["hud_ms"] = Hud / N;
	State.counters["world_ms"] = World / N;
	State.counters["canvas_ms"] = CanvasDraw / N;
	State.counters["swap_ms"] = Swap / N;
	State.counters["triangles"] = Triangles / N;
	Renderer.reset();
	Canvas.reset();
	Game->Shutdown();
}
BENCHMARK(HostedFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
} // namespace
