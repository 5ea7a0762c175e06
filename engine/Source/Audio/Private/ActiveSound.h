#pragma once

#include "Sound/SoundAttenuation.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>

class UAudioComponent;
class USoundBase;

// What a backend keeps for one playing sound.
struct FAudioVoice
{
	virtual ~FAudioVoice() = default;
};

// One playing sound as the device tracks it; the fields after the fade state are refreshed from the
// component every frame before the backend sees them.
struct FActiveSound
{
	TWeakObjectPtr<UAudioComponent> Component;
	TWeakObjectPtr<USoundBase> Sound;
	bool bStopped = false;

	float FadeVolume = 1.0f;
	float FadeFrom = 1.0f;
	float FadeTo = 1.0f;
	float FadeDuration = 0.0f;
	float FadeElapsed = 0.0f;
	bool bFading = false;
	bool bStopWhenFaded = false;

	double PlayedSeconds = 0.0;
	int64 BytesConsumed = 0;

	bool bLocated = false;
	bool bSpatialized = false;
	bool bHasAttenuation = false;
	FSoundAttenuationSettings Attenuation;
	FVector Location;
	// Volume multiplier × fade (× the distance factor when attenuated without being panned).
	float Gain = 1.0f;
	float Pitch = 1.0f;
	int32 SampleRate = 0;
	int32 NumChannels = 1;

	std::unique_ptr<FAudioVoice> Voice;
};
