#pragma once

#include "CoreMinimal.h"
#include "Subsystems/WorldSubsystem.h"
#include "Templates/Optional.h"
#include "Templates/SharedPointer.h"
#include "UObject/WeakObjectPtr.h"

class APawn;
class UAudioComponent;
class USoundAttenuation;
class USoundWaveProcedural;

// A decoded WAV: 16-bit little-endian samples, channels interleaved, a whole number of frames.
// Shared and never changed once loaded.
struct FRpgWav
{
	TArray<uint8> Pcm;
	int32 SampleRate = 0;
	int32 Channels = 0;

	int64 GetBytesPerSecond() const { return static_cast<int64>(SampleRate) * Channels * 2; }
	double GetLength() const;
};

// Files above this size are refused unread (about 25 minutes of CD-quality stereo).
inline constexpr int64 RpgMaxWavFileBytes = 256ll * 1024 * 1024;

// Accepts 16-bit integer PCM, mono or stereo, at a rate the mixer can play. On failure OutError says
// why and OutWav is left empty.
bool ParseWav(const uint8* Bytes, int64 NumBytes, FRpgWav& OutWav, FString& OutError);
inline bool ParseWav(const TArray<uint8>& Bytes, FRpgWav& OutWav, FString& OutError)
{
	return ParseWav(Bytes.GetData(), Bytes.Num(), OutWav, OutError);
}

// audio/<Folder>/<Id>.wav of the loaded pack, decoded once per copy of the game and path; null when
// there is no pack, the file is missing, refused or malformed (and such a path is never read again).
TSharedPtr<const FRpgWav> LoadWav(const UObject* WorldContextObject, const FString& Folder, FName Id);

// What the looping music wave is fed from.
struct FRpgMusicFeed
{
	TSharedPtr<const FRpgWav> Wav;
	int64 ReadPosition = 0;
	int64 BytesPerSecond = 0;
	int32 BytesPerFrame = 0;
};

// Plays the pack's sounds and music on a copy of the game that has ears (none on a dedicated server).
UCLASS()
class URpgSound : public UWorldSubsystem
{
	GENERATED_BODY(URpgSound, UWorldSubsystem)

public:
	// Null without a world, outside a game world and on a dedicated server.
	static URpgSound* Get(const UObject* WorldContextObject);

	// Plays on this copy only, 2-D without a location. True when the WAV exists (also when the
	// per-id rate limit skipped this start).
	bool PlaySoundById(FName Id, const TOptional<FVector>& Location, const FString& Folder);

	// The track for a place; the same id again keeps it playing, none fades the music out.
	void SwitchMusic(FName Id);

	USoundWaveProcedural* MakeSoundWave(int32 SampleRate, int32 Channels, float Duration);

	// The music wave's underflow callback: queues at least a second, wrapping round the track.
	static void FeedMusic(USoundWaveProcedural* Wave, int32 SamplesRequired, const TSharedPtr<FRpgMusicFeed>& Feed);

	// Weak, so that it reads null once the engine has freed the component.
	UPROPERTY()
	TWeakObjectPtr<UAudioComponent> Music;
	UPROPERTY()
	USoundAttenuation* Attenuation = nullptr;
	UPROPERTY()
	USoundAttenuation* VoiceAttenuation = nullptr;
	TWeakObjectPtr<UAudioComponent> LastSpeech;
	FName RequestedMusic;
	FName CurrentMusic;
	TMap<FName, double> LastPlayed;

	static constexpr double RateLimitSeconds = 0.06;
	static constexpr float Volume = 0.8f;
	static constexpr float MusicVolume = 0.35f;
	static constexpr float MusicFadeSeconds = 2.0f;

private:
	USoundAttenuation* MakeAttenuation(double Extent, float Falloff);
};

// For everyone who can hear the place (or, without a location, on this copy). False when the WAV
// can't be loaded or this copy has no sound subsystem.
bool PlaySoundAt(const UObject* WorldContextObject, FName Id, const TOptional<FVector>& Location, const FString& Folder);

// An interface sound from "sfx" for the player of Pawn.
void PlaySoundForPlayer(APawn* Pawn, FName Id);
