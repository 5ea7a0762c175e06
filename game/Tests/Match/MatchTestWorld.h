#pragma once

#include "Engine/GameInstance.h"
#include "Engine/ProjectSettings.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "Logging/LogMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/Paths.h"
#include "RpgGameMode.h"
#include "RpgGameState.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"
#include "RpgPlayerController.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

// What the copies of a test process write (hero saves, settings) goes to a folder of that process,
// removed when it ends; a project folder a test made for itself keeps its own. Saves are never read
// unless a test asks for it, so one test's hero never turns up in the next.
inline FString TestCommandLine(const char* Switches = "-nullrhi -nosound")
{
	struct FSavedDir
	{
		std::filesystem::path Path = std::filesystem::temp_directory_path() / ("bm-saved-" + std::to_string(getpid()));
		~FSavedDir() { std::filesystem::remove_all(Path); }
	};
	static FSavedDir Dir;
	return FString(Switches) + " -RpgNewGame -SavedDir=" + FString(Dir.Path.string().c_str());
}

inline FString SamplePackFolder()
{
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectDir(), "..", "packs", "sample"));
}

// One standalone copy of the game playing the template level with the game's own game mode, on the
// sample pack (which a test may change before the map loads). Time moves only when the test ticks.
struct FMatchCopy
{
	std::unique_ptr<UGameInstance> GameInstance;
	FLogCapture Shown;

	FMatchCopy()
	{
		FCommandLine::Set(*TestCommandLine());
		GameInstance.reset(NewObject<UGameInstance>());
		FProjectSettings Settings;
		Settings.GameDefaultMap = "/Game/Maps/Template";
		Settings.ServerDefaultMap = Settings.GameDefaultMap;
		Settings.GlobalDefaultGameMode = "RpgGameMode";
		GameInstance->SetProjectSettings(Settings);
		GameInstance->Init();
		TArray<FString> Errors;
		EXPECT_TRUE(Packs()->LoadPack(SamplePackFolder(), Errors));
	}
	~FMatchCopy() { GameInstance->Shutdown(); }

	URpgPackSubsystem* Packs() const { return GameInstance->GetSubsystem<URpgPackSubsystem>(); }
	FRpgPack& Pack() const { return Packs()->Pack; }
	void Play()
	{
		FString Error;
		ASSERT_TRUE(GameInstance->LoadDefaultMap(Error)) << *Error;
	}
	UWorld* World() const { return GameInstance->GetWorld(); }
	ARpgGameMode* GameMode() const { return World()->GetAuthGameMode<ARpgGameMode>(); }
	ARpgGameState* GameState() const { return World()->GetGameState<ARpgGameState>(); }
	ARpgPlayerController* Controller() const { return Cast<ARpgPlayerController>(GameInstance->GetFirstLocalPlayerController()); }
	ARpgPlayerCharacter* Hero() const { return Controller() ? Cast<ARpgPlayerCharacter>(Controller()->GetPawn()) : nullptr; }
	void Tick(double Seconds)
	{
		for (double Done = 0.0; Done < Seconds - 1e-9; Done += 1.0 / 30.0)
		{
			GameInstance->Tick(1.0f / 30.0f);
		}
	}
	template <typename T>
	TArray<T*> All() const
	{
		TArray<T*> Out;
		for (TActorIterator<T> It(World()); It; ++It)
		{
			Out.Add(*It);
		}
		return Out;
	}
	// Lines this copy's player was shown, counted from the log: the message log itself keeps only the last six.
	int32 CountMessages(const FString& Text) const
	{
		int32 Count = 0;
		for (const FLogLine& Line : Shown.GetLines())
		{
			// The message log writes each line it takes to LogTemp.
			Count += Line.Category == "LogTemp" && Line.Text == Text ? 1 : 0;
		}
		return Count;
	}
};
