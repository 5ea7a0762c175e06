#include "EngineLoop.h"

#include "Engine/Canvas.h"
#include "Engine/GameInstance.h"
#include "Engine/ProjectSettings.h"
#include "Misc/CommandLine.h"
#include "Misc/Paths.h"

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

DEFINE_LOG_CATEGORY_STATIC(LogInit, Log, All);

namespace
{
// A signal can only leave a flag; the loop reads it between frames.
volatile std::sig_atomic_t GStopRequested = 0;

void OnStopSignal(int)
{
	GStopRequested = 1;
}

void InstallSignalHandlers()
{
	struct sigaction Action = {};
	Action.sa_handler = OnStopSignal;
	sigemptyset(&Action.sa_mask);
	Action.sa_flags = 0;
	sigaction(SIGINT, &Action, nullptr);
	sigaction(SIGTERM, &Action, nullptr);
}
} // namespace

FEngineLoop::FOptions FEngineLoop::ParseOptions(const char* CommandLine)
{
	FOptions Options;
	Options.bServer = FParse::Param(CommandLine, "server");
	Options.bNullRHI = FParse::Param(CommandLine, "nullrhi") || Options.bServer;
	Options.bNoSound = FParse::Param(CommandLine, "nosound") || Options.bServer;
	return Options;
}

double FEngineLoop::GetFrameInterval(const FOptions& Options)
{
	return Options.bServer ? 1.0 / 30.0 : 1.0 / 60.0;
}

int FEngineLoop::Run(const char* CommandLine)
{
	InstallSignalHandlers();
	const FOptions Options = ParseOptions(CommandLine);

	FProjectSettings Settings;
	FString Error;
	if (!FProjectSettings::Load(FPaths::ProjectConfigDir(), Settings, Error))
	{
		UE_LOG(LogInit, Error, "%s", *Error);
		return 1;
	}

	UClass* GameInstanceClass = UClass::FindClass(Settings.GameInstanceClass);
	if (!GameInstanceClass || !GameInstanceClass->IsChildOf(UGameInstance::StaticClass()) || GameInstanceClass->IsAbstract())
	{
		UE_LOG(LogInit, Warning, "No game instance class '%s'; using the engine's", *Settings.GameInstanceClass);
		GameInstanceClass = UGameInstance::StaticClass();
	}
	std::unique_ptr<UGameInstance> GameInstance(NewObject<UGameInstance>(nullptr, GameInstanceClass));
	GameInstance->SetProjectSettings(Settings);
	GameInstance->SetDedicatedServer(Options.bServer);
	GameInstance->Init();

	UE_LOG(LogInit, Display, "%s starting%s%s%s", *Settings.ProjectName, Options.bServer ? " as a dedicated server" : "", Options.bNullRHI ? " (no renderer)" : "", Options.bNoSound ? " (no sound)" : "");
	if (!GameInstance->LoadDefaultMap(Error))
	{
		UE_LOG(LogInit, Error, "Couldn't load the default map: %s", *Error);
		GameInstance->Shutdown();
		return 1;
	}

	std::unique_ptr<UCanvas> Canvas;
	if (!Options.bServer)
	{
		Canvas.reset(NewObject<UCanvas>(GameInstance.get()));
		Canvas->Init(1280, 720);
	}

	using FClock = std::chrono::steady_clock;
	const auto Interval = std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(GetFrameInterval(Options)));
	auto Last = FClock::now();
	auto NextFrame = Last + Interval;
	while (!GStopRequested && !GameInstance->IsExitRequested())
	{
		const auto Now = FClock::now();
		// A stalled frame (a debugger, a slow disk) never turns into a huge step.
		const double Delta = FMath::Min(std::chrono::duration<double>(Now - Last).count(), 0.25);
		Last = Now;
		GameInstance->Tick(static_cast<float>(Delta));
		if (Canvas)
		{
			GameInstance->DrawHUD(*Canvas);
		}
		// Sleep in short steps so a stop request is seen within a few milliseconds.
		while (!GStopRequested && FClock::now() < NextFrame)
		{
			std::this_thread::sleep_for(FMath::Min(NextFrame - FClock::now(), std::chrono::duration_cast<FClock::duration>(std::chrono::milliseconds(5))));
		}
		NextFrame += Interval;
		if (NextFrame < FClock::now())
		{
			NextFrame = FClock::now() + Interval;
		}
	}

	UE_LOG(LogInit, Display, "%s stopping", *Settings.ProjectName);
	Canvas.reset();
	GameInstance->Shutdown();
	return 0;
}
