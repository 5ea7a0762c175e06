#pragma once

#include "CoreMinimal.h"

class ACharacter;
class AGameModeBase;
class AGameStateBase;
class APawn;
class APlayerCameraManager;
class APlayerController;
class UAudioComponent;
class UGameInstance;
class UObject;
class USoundAttenuation;
class USoundBase;
class USoundConcurrency;
class UWorld;

class UGameplayStatics
{
public:
	static UGameInstance* GetGameInstance(const UObject* WorldContextObject);
	// The local player's controller (index 0), or null.
	static APlayerController* GetPlayerController(const UObject* WorldContextObject, int32 PlayerIndex);
	static APawn* GetPlayerPawn(const UObject* WorldContextObject, int32 PlayerIndex);
	static ACharacter* GetPlayerCharacter(const UObject* WorldContextObject, int32 PlayerIndex);
	static APlayerCameraManager* GetPlayerCameraManager(const UObject* WorldContextObject, int32 PlayerIndex);
	static AGameModeBase* GetGameMode(const UObject* WorldContextObject);
	static AGameStateBase* GetGameState(const UObject* WorldContextObject);
	// Loads the level after the current frame ("listen" among the options makes a listen server).
	static void OpenLevel(const UObject* WorldContextObject, FName LevelName, bool bAbsolute = true, FString Options = FString());
	static FString GetCurrentLevelName(const UObject* WorldContextObject, bool bRemovePrefixString = true);
	// Options are "?Key[=Value]..."; keys compare without case.
	static bool HasOption(const FString& Options, const FString& Key);
	static FString ParseOption(const FString& Options, const FString& Key);
	static double GetTimeSeconds(const UObject* WorldContextObject);

	// Sound. These are defined by the Audio module: a caller links Audio.
	// A located sound at Location; null without a sound, a world or an audio device.
	static UAudioComponent* SpawnSoundAtLocation(const UObject* WorldContextObject, USoundBase* Sound, FVector Location, FRotator Rotation = FRotator::ZeroRotator, float VolumeMultiplier = 1.0f, float PitchMultiplier = 1.0f, float StartTime = 0.0f, USoundAttenuation* AttenuationSettings = nullptr, USoundConcurrency* ConcurrencySettings = nullptr, bool bAutoDestroy = true);
	// A 2-D sound, started at once.
	static UAudioComponent* SpawnSound2D(const UObject* WorldContextObject, USoundBase* Sound, float VolumeMultiplier = 1.0f, float PitchMultiplier = 1.0f, float StartTime = 0.0f, USoundConcurrency* ConcurrencySettings = nullptr, bool bPersistAcrossLevelTransition = false, bool bAutoDestroy = true);
	// A 2-D sound made ready but not started (Play or FadeIn starts it).
	static UAudioComponent* CreateSound2D(const UObject* WorldContextObject, USoundBase* Sound, float VolumeMultiplier = 1.0f, float PitchMultiplier = 1.0f, float StartTime = 0.0f, USoundConcurrency* ConcurrencySettings = nullptr, bool bPersistAcrossLevelTransition = false, bool bAutoDestroy = true);
};

namespace EQuitPreference
{
enum Type : uint8
{
	Quit,
	Background,
};
} // namespace EQuitPreference

class UKismetSystemLibrary
{
public:
	// Asks the copy that owns the world to end its loop.
	static void QuitGame(const UObject* WorldContextObject, APlayerController* SpecificPlayer, EQuitPreference::Type QuitPreference, bool bIgnorePlatformRestrictions);
};
