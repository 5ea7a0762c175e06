// The save crash check's game (scripts/save_crash): a standalone copy of the game on a pack, whose hero
// saves again and again as fast as it can, each time with one more gold, printing the gold of every save
// that has returned. The script kills it with SIGKILL at random moments and then asks it, with --check,
// what the save left behind holds.
//
//   save_crash <pack folder> <saved folder>            save until killed
//   save_crash <pack folder> <saved folder> --check    load the save as a hero would; print its gold
#include "Engine/GameInstance.h"
#include "Engine/ProjectSettings.h"
#include "Engine/World.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"
#include "RpgPlayerController.h"

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
	if (argc < 3 || (argc == 4 && std::strcmp(argv[3], "--check") != 0) || argc > 4)
	{
		std::fprintf(stderr, "usage: save_crash <pack folder> <saved folder> [--check]\n");
		return 2;
	}
	const bool bCheck = argc == 4;
	FCommandLine::Set(*FString::Printf("-nullrhi -nosound -RpgPack=%s -SavedDir=%s", argv[1], argv[2]));

	FProjectSettings Settings;
	FString Error;
	if (!FProjectSettings::Load(FPaths::ProjectConfigDir(), Settings, Error))
	{
		std::fprintf(stderr, "save_crash: %s\n", *Error);
		return 1;
	}
	std::unique_ptr<UGameInstance> GameInstance(NewObject<UGameInstance>());
	GameInstance->SetProjectSettings(Settings);
	GameInstance->Init();
	TArray<FString> Errors;
	if (!GameInstance->GetSubsystem<URpgPackSubsystem>()->LoadPack(argv[1], Errors) || !GameInstance->LoadDefaultMap(Error))
	{
		std::fprintf(stderr, "save_crash: the game didn't start: %s\n", *Error);
		return 1;
	}
	ARpgPlayerCharacter* Hero = nullptr;
	for (int32 Frame = 0; Frame < 30 && !Hero; ++Frame)
	{
		GameInstance->Tick(1.0f / 30.0f);
		const APlayerController* Controller = GameInstance->GetFirstLocalPlayerController();
		Hero = Controller ? Cast<ARpgPlayerCharacter>(Controller->GetPawn()) : nullptr;
	}
	if (!Hero)
	{
		std::fprintf(stderr, "save_crash: no hero\n");
		return 1;
	}
	if (bCheck)
	{
		// The hero has already applied the save when it was possessed; read it again to be sure it is whole.
		FString Text;
		const FString Path = SaveFilePath(Hero, GameInstance->GetSubsystem<URpgPackSubsystem>()->Pack.Manifest.PackId);
		if (!FFileHelper::LoadFileToString(Text, *Path) || !Hero->ApplySaveJson(Text))
		{
			std::printf("unloadable\n");
			return 1;
		}
		std::printf("%d\n", Hero->Gold);
		return 0;
	}
	for (int32 Gold = Hero->Gold + 1;; ++Gold)
	{
		Hero->Gold = Gold;
		Hero->SaveHero();
		std::printf("%d\n", Gold);
		std::fflush(stdout);
	}
}
