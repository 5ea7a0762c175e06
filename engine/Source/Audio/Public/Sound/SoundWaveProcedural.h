#pragma once

#include "Sound/SoundWave.h"

#include <mutex>
#include <vector>

class USoundWaveProcedural;

// Called when the mixer wants more samples than are queued; SamplesRequired counts 16-bit samples of
// all channels. The mixer calls it from its per-frame update on the game thread.
DECLARE_DELEGATE_TwoParams(FOnSoundWaveProceduralUnderflow, USoundWaveProcedural*, int32);

// A wave whose PCM is queued while it plays. It never ends by itself: playing past the queued audio
// gives silence until more is queued or the sound is stopped.
class USoundWaveProcedural : public USoundWave
{
	GENERATED_BODY(USoundWaveProcedural, USoundWave)

public:
	FOnSoundWaveProceduralUnderflow OnSoundWaveProceduralUnderflow;

	// Appends 16-bit little-endian interleaved PCM. Safe from any thread.
	void QueueAudio(const uint8* AudioData, const int32 BufferSize);
	void ResetAudio();
	int32 GetAvailableAudioByteCount() const;

	// Mixer side: asks the underflow delegate for more when fewer than SamplesNeeded samples are queued,
	// then takes up to SamplesNeeded samples (whole frames only) into PCMData. Returns the bytes taken.
	int32 GeneratePCMData(uint8* PCMData, const int32 SamplesNeeded);

	bool IsProcedural() const override { return true; }

private:
	mutable std::mutex QueueLock;
	std::vector<uint8> Queued;
	size_t ReadOffset = 0;
};
