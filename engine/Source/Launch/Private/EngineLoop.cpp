#include "EngineLoop.h"

#include "AudioDevice.h"
#include "AudioDeviceSubsystem.h"
#include "CoreGlobals.h"
#include "Engine/Canvas.h"
#include "Framework/Application/SlateGameViewportClient.h"
#include "EnhancedPlayerInput.h"
#include "Engine/GameInstance.h"
#include "GameFramework/PlayerController.h"
#include "Engine/ProjectSettings.h"
#include "Misc/CommandLine.h"
#include "HttpModule.h"
#include "Misc/Paths.h"
#include "Render/Renderer.h"
#include "Rendering/SlateRenderer.h"
#include "SDLInputTranslator.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <memory>

DEFINE_LOG_CATEGORY_STATIC(LogInit, Log, All);

namespace
{
// A signal can only leave a flag; the loop reads it between frames.
volatile std::sig_atomic_t GStopRequested = 0;

void OnStopSignal(int)
{
	GStopRequested = 1;
	RequestEngineExit();
}

// One sleep to the next frame: an idle server wakes once per tick. A stop signal reaches the main thread
// first (it is the one signalled) and cuts the sleep short.
void SleepUntil(std::chrono::steady_clock::time_point Until)
{
	const auto SinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(Until.time_since_epoch());
	timespec When{};
	When.tv_sec = static_cast<time_t>(SinceEpoch.count() / 1000000000);
	When.tv_nsec = static_cast<long>(SinceEpoch.count() % 1000000000);
	while (!GStopRequested && ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &When, nullptr) == EINTR)
	{
	}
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
bool FeedWidgets(const SDL_Event& Event, USlateGameViewportClient& Viewport)
{
	FWidgetLayer& Layer = Viewport.GetLayer();
	switch (Event.type)
	{
	case SDL_KEYDOWN:
	case SDL_KEYUP:
	{
		const FKey Key = FSDLInputTranslator::KeyFromSDL(Event.key.keysym.sym, Event.key.keysym.scancode);
		if (!Key.IsValid())
		{
			return false;
		}
		if (Event.type == SDL_KEYDOWN)
		{
			return Viewport.ProcessKeyDown(Key, Event.key.repeat != 0);
		}
		// A key-up also reaches the player input, so that no game key stays held.
		Viewport.ProcessKeyUp(Key);
		return false;
	}
	case SDL_TEXTINPUT:
		return Viewport.ProcessTextInput(FString(Event.text.text));
	case SDL_MOUSEMOTION:
		return Event.motion.which != SDL_TOUCH_MOUSEID && Layer.ProcessMouseMove(FVector2D(Event.motion.x, Event.motion.y));
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
	{
		const FKey Button = Event.button.button == SDL_BUTTON_LEFT ? EKeys::LeftMouseButton : Event.button.button == SDL_BUTTON_RIGHT ? EKeys::RightMouseButton : Event.button.button == SDL_BUTTON_MIDDLE ? EKeys::MiddleMouseButton : FKey();
		if (Event.button.which == SDL_TOUCH_MOUSEID || !Button.IsValid())
		{
			return false;
		}
		const FVector2D Position(Event.button.x, Event.button.y);
		return Event.type == SDL_MOUSEBUTTONDOWN ? Layer.ProcessMouseButtonDown(Position, Button) : Layer.ProcessMouseButtonUp(Position, Button);
	}
	case SDL_MOUSEWHEEL:
	{
		int X = 0;
		int Y = 0;
		SDL_GetMouseState(&X, &Y);
		const float Amount = Event.wheel.preciseY != 0.0f ? Event.wheel.preciseY : static_cast<float>(Event.wheel.y);
		return Event.wheel.which != SDL_TOUCH_MOUSEID && Amount != 0.0f && Layer.ProcessMouseWheel(FVector2D(X, Y), Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -Amount : Amount);
	}
	case SDL_WINDOWEVENT:
		if (Event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
		{
			// The player input hears it too and lets its held keys go.
			Layer.ProcessWindowFocusLost();
		}
		else if (Event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
		{
			Layer.ProcessWindowFocusGained();
		}
		return false;
	default:
		return false;
	}
}

// Keys and the mouse go to the widgets over the game first, then to the local player as its input
// mode says; closing the window ends the game like a stop request.
void PumpWindowEvents(UGameInstance& GameInstance, USlateGameViewportClient* Viewport)
{
	APlayerController* Controller = GameInstance.GetFirstLocalPlayerController();
	SDL_Event Event;
	while (SDL_PollEvent(&Event))
	{
		if (Event.type == SDL_QUIT)
		{
			GameInstance.RequestExit();
		}
		if (Event.type == SDL_WINDOWEVENT && (Event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || Event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED))
		{
			const UAudioDeviceSubsystem* Audio = GameInstance.GetSubsystem<UAudioDeviceSubsystem>();
			if (FAudioDevice* Device = Audio ? Audio->GetAudioDevice() : nullptr)
			{
				Device->SetWindowFocused(Event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
			}
		}
		else if (Viewport && FeedWidgets(Event, *Viewport))
		{
			continue;
		}
		else if (Controller)
		{
			FSDLInputTranslator::Feed(Event, *Controller);
		}
	}
}

// The window's cursor follows the local controller: shown as bShowMouseCursor says, the mouse held and
// moved relatively in game-only play without a cursor, kept inside the window when the mode locks it.
struct FCursorState
{
	bool bKnown = false;
	bool bShown = true;
	bool bRelative = false;
	bool bGrabbed = false;

	void Apply(void* NativeWindow, const APlayerController* Controller)
	{
		SDL_Window* Window = static_cast<SDL_Window*>(NativeWindow);
		const bool bWantShown = !Controller || Controller->bShowMouseCursor;
		const bool bWantRelative = Controller && Controller->ShouldCaptureMouse();
		const bool bWantGrabbed = bWantRelative || (Controller && Controller->GetInputMode().MouseLock == EMouseLockMode::LockAlways);
		if (bKnown && bWantShown == bShown && bWantRelative == bRelative && bWantGrabbed == bGrabbed)
		{
			return;
		}
		bKnown = true;
		bShown = bWantShown;
		bRelative = bWantRelative;
		bGrabbed = bWantGrabbed;
		// Some drivers (offscreen, dummy) have no relative mode; the game still plays without it.
		SDL_SetRelativeMouseMode(bRelative ? SDL_TRUE : SDL_FALSE);
		SDL_SetWindowGrab(Window, bGrabbed ? SDL_TRUE : SDL_FALSE);
		SDL_ShowCursor(bShown ? SDL_ENABLE : SDL_DISABLE);
	}
};
} // namespace

FEngineLoop::FOptions FEngineLoop::ParseOptions(const char* CommandLine)
{
	FOptions Options;
	Options.bServer = FParse::Param(CommandLine, "server");
	Options.bNullRHI = FParse::Param(CommandLine, "nullrhi") || Options.bServer;
	Options.bNoSound = FParse::Param(CommandLine, "nosound") || Options.bServer;
	if (FParse::Value(CommandLine, "Screenshot=", Options.ScreenshotFile) && !Options.ScreenshotFile.IsEmpty())
	{
		// A name on the command line is taken from where the program was started.
		Options.ScreenshotFile = FPaths::ConvertRelativePathToFull(Options.ScreenshotFile);
	}
	FString Number;
	if (FParse::Value(CommandLine, "ScreenshotSeconds=", Number))
	{
		const double Seconds = FCString::Atod(*Number);
		Options.ScreenshotSeconds = std::isfinite(Seconds) ? FMath::Clamp(Seconds, 0.0, 3600.0) : 5.0;
	}
	if (FParse::Value(CommandLine, "ScreenshotFrames=", Number))
	{
		Options.ScreenshotFrames = FMath::Clamp(FCString::Atoi(*Number), 0, 1000000);
	}
	TArray<FString> Tokens;
	FString(CommandLine).ParseIntoArray(Tokens, " ", true);
	if (!Options.bServer && !Tokens.IsEmpty() && !Tokens[0].StartsWith("-") && !Tokens[0].StartsWith("/"))
	{
		const FString Target = Tokens[0].TrimQuotes();
		FString Address = Target;
		FString URLOptions;
		Target.Split("?", &Address, &URLOptions);
		if (UGameInstance::IsServerAddress(Address))
		{
			Options.JoinAddress = Address;
			Options.JoinOptions = URLOptions;
		}
	}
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
	// Only the game itself speaks through the sound device; tests and tools record what would play.
	FAudioDevice::SetOutputAllowed(!Options.bNoSound);
	std::unique_ptr<UGameInstance> GameInstance(NewObject<UGameInstance>(nullptr, GameInstanceClass));
	GameInstance->SetProjectSettings(Settings);
	GameInstance->SetDedicatedServer(Options.bServer);
	GameInstance->Init();

	// The first map's controllers already show their pages there.
	USlateGameViewportClient* Viewport = nullptr;
	if (!Options.bServer)
	{
		Viewport = NewObject<USlateGameViewportClient>(GameInstance.get());
		GameInstance->SetGameViewportClient(Viewport);
	}
	UE_LOG(LogInit, Display, "%s starting%s%s%s", *Settings.ProjectName, Options.bServer ? " as a dedicated server" : "", Options.bNullRHI ? " (no renderer)" : "", Options.bNoSound ? " (no sound)" : "");
	// Asked for before the first map starts, so that its controllers see a join is already under way.
	if (!Options.JoinAddress.IsEmpty())
	{
		UE_LOG(LogInit, Display, "Joining %s from the command line", *Options.JoinAddress);
		GameInstance->RequestTravel(Options.JoinAddress, Options.JoinOptions);
	}
	if (!GameInstance->LoadDefaultMap(Error))
	{
		UE_LOG(LogInit, Error, "Couldn't load the default map: %s", *Error);
		GameInstance->Shutdown();
		return 1;
	}

	std::unique_ptr<UCanvas> Canvas;
	std::unique_ptr<IRenderer> Renderer;
	TUniquePtr<FSlateRenderer> Slate;
	if (!Options.bServer)
	{
		FString RenderError;
		Renderer = FRenderer::Create(Options.bNullRHI, 1280, 720, &RenderError);
		if (!Renderer)
		{
			UE_LOG(LogInit, Warning, "No window (%s); running without one", *RenderError);
			Renderer = FRenderer::CreateNull(1280, 720);
		}
		Canvas.reset(NewObject<UCanvas>(GameInstance.get()));
		// The HUD projects with the same size the world is drawn at.
		Canvas->Init(Renderer->GetWidth(), Renderer->GetHeight());
		// Text is measured with the face the renderer draws, also without a window.
		FRenderer::InstallTextMeasure(*Canvas);
		if (!Renderer->IsNullRHI())
		{
			FString SlateError;
			Slate = FSlateRenderer::CreateOpenGL(Renderer->GetNativeWindow(), Renderer->GetNativeContext(), &SlateError);
			Viewport->GetLayer().SetClipboard(FSlateRenderer::CreateSystemClipboard());
			SDL_StartTextInput();
		}
		if (!Slate)
		{
			Slate = FSlateRenderer::CreateNull();
		}
	}
	if (!Options.ScreenshotFile.IsEmpty() && (!Renderer || Renderer->IsNullRHI()))
	{
		UE_LOG(LogInit, Error, "-Screenshot needs a window (no -nullrhi or -server; under no display use xvfb-run -a or SDL_VIDEODRIVER=offscreen)");
		GameInstance->Shutdown();
		return 1;
	}
	FCursorState Cursor;
	double PlayedSeconds = 0.0;
	int32 Frames = 0;
	int ExitCode = 0;
	// A window's buffer swap waits for the display, which paces the frames by itself.
	bool bPacedByDisplay = Renderer && !Renderer->IsNullRHI();
	// A copy without a sound device (a dedicated server) has no sound to pump.
	UAudioDeviceSubsystem* Audio = GameInstance->GetSubsystem<UAudioDeviceSubsystem>();
	if (Audio && !Audio->GetAudioDevice())
	{
		Audio = nullptr;
	}

	FHttpModule& Http = FHttpModule::Get();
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
		if (Renderer && Renderer->GetNativeWindow())
		{
			PumpWindowEvents(*GameInstance, Viewport);
		}
		GameInstance->Tick(static_cast<float>(Delta));
		if (Audio)
		{
			Audio->Tick(static_cast<float>(Delta));
		}
		Http.Tick();
		if (Canvas)
		{
			GameInstance->DrawHUD(*Canvas);
			Renderer->RenderFrame(GameInstance.get(), Canvas.get(), [&] { Slate->PaintLayer(Viewport->GetLayer(), FVector2D(Canvas->ClipX, Canvas->ClipY)); });
		}
		if (Renderer && Renderer->GetNativeWindow())
		{
			Cursor.Apply(Renderer->GetNativeWindow(), GameInstance->GetFirstLocalPlayerController());
		}
		PlayedSeconds += Delta;
		++Frames;
		if (!Options.ScreenshotFile.IsEmpty() && (Options.ScreenshotFrames > 0 ? Frames >= Options.ScreenshotFrames : PlayedSeconds >= Options.ScreenshotSeconds))
		{
			if (Renderer->SaveScreenshot(Options.ScreenshotFile))
			{
				UE_LOG(LogInit, Display, "Screenshot written to %s after %d frames (%.1f seconds)", *Options.ScreenshotFile, Frames, PlayedSeconds);
			}
			else
			{
				UE_LOG(LogInit, Error, "The screenshot %s could not be written", *Options.ScreenshotFile);
				ExitCode = 1;
			}
			break;
		}
		if (bPacedByDisplay)
		{
			// A frame done in no time means the display does not wait for us; pace by the clock instead.
			bPacedByDisplay = FClock::now() - Now >= std::chrono::milliseconds(2);
			if (bPacedByDisplay)
			{
				continue;
			}
		}
		SleepUntil(NextFrame);
		NextFrame += Interval;
		if (NextFrame < FClock::now())
		{
			NextFrame = FClock::now() + Interval;
		}
	}

	UE_LOG(LogInit, Display, "%s stopping", *Settings.ProjectName);
	// The widget renderer draws with the window's context, so it goes first.
	Slate.reset();
	Renderer.reset();
	Canvas.reset();
	GameInstance->Shutdown();
	FHttpModule::Get().Shutdown();
	return ExitCode;
}
