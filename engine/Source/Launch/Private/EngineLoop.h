#pragma once

#include "CoreMinimal.h"

class UGameInstance;
class UCanvas;

// The program's main loop: settings, one game instance, its default map, frames until asked to stop
// (SIGINT, SIGTERM or the game's own quit).
class FEngineLoop
{
public:
	// The process exit code: 0 after a clean stop, 1 when start-up failed.
	int Run(const char* CommandLine);

	// What the command line asks for.
	struct FOptions
	{
		bool bServer = false;
		bool bNullRHI = false;
		bool bNoSound = false;
		// A server address as the first argument ("host[:port][?Option...]"): the copy joins it once
		// its default map is up.
		FString JoinAddress;
		FString JoinOptions;
		// -Screenshot=<file.png>: after -ScreenshotSeconds=<s> of play (5 by default), or after
		// -ScreenshotFrames=<n> frames when given, the window is written as a PNG and the game quits.
		FString ScreenshotFile;
		double ScreenshotSeconds = 5.0;
		int32 ScreenshotFrames = 0;
	};
	static FOptions ParseOptions(const char* CommandLine);
	// Seconds per frame: a dedicated server runs at 30 Hz, a headless client at 60 Hz.
	static double GetFrameInterval(const FOptions& Options);
};
