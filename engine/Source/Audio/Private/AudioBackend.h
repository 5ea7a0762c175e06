#pragma once

#include "ActiveSound.h"
#include "CoreMinimal.h"

#include <memory>

class USoundWaveProcedural;

// The part of the device that makes (or pretends to make) sound. Called on the game thread only.
class IAudioBackend
{
public:
	virtual ~IAudioBackend() = default;
	virtual void SetListener(const FVector& Location, const FRotator& Rotation) = 0;
	virtual void StartVoice(FActiveSound& Sound) = 0;
	// Applies the sound's place, gain and pitch and takes from a procedural wave what the next
	// DeltaSeconds need. Returns the bytes taken.
	virtual int64 UpdateVoice(FActiveSound& Sound, USoundWaveProcedural* Procedural, float DeltaSeconds) = 0;
	virtual void StopVoice(FActiveSound& Sound) = 0;
};

// Null: no output; procedural audio is used up at the rate it would play.
std::unique_ptr<IAudioBackend> MakeNullAudioBackend();
// OpenAL on the default device; null with OutReason when no device or context can be had.
std::unique_ptr<IAudioBackend> MakeOpenALAudioBackend(FString& OutReason);
