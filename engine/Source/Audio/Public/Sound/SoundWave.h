#pragma once

#include "Sound/SoundBase.h"
#include "Sound/SoundGroups.h"

// A wave: 16-bit PCM at a sample rate, mono or stereo.
class USoundWave : public USoundBase
{
	GENERATED_BODY(USoundWave, USoundBase)

public:
	int32 NumChannels = 1;
	bool bLooping = false;
	ESoundGroup SoundGroup = SOUNDGROUP_Default;

	// Rates outside [MinSampleRate, MaxSampleRate] are refused with a warning; the wave then stays
	// unplayable (rate 0) until a sane rate is set.
	void SetSampleRate(uint32 InSampleRate);
	int32 GetSampleRate() const { return SampleRate; }
	// 16-bit samples of all channels per second, in 64 bits so that no rate or channel count overflows.
	int64 GetBytesPerSecond() const { return static_cast<int64>(SampleRate) * NumChannels * 2; }
	// A rate the mixer accepts and one or two channels.
	bool IsPlayable() const { return SampleRate > 0 && (NumChannels == 1 || NumChannels == 2); }

	bool IsLooping() const override { return bLooping; }

	static constexpr uint32 MinSampleRate = 1000;
	static constexpr uint32 MaxSampleRate = 384000;

private:
	int32 SampleRate = 44100;
};
