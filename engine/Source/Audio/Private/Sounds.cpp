/*
 * Checks wave sample rates, runs the byte queue behind procedural waves and computes how volume
 * falls with distance. Producers append PCM to the end of Queued while the mixer takes it from
 * ReadOffset onward, both under QueueLock. Bytes before ReadOffset are already taken and are
 * dropped in bulk. The attenuation part changes no state.
 */
#include "AudioLog.h"
#include "Sound/SoundAttenuation.h"
#include "Sound/SoundWaveProcedural.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

void USoundWave::SetSampleRate(uint32 InSampleRate)
{
	if (InSampleRate < MinSampleRate || InSampleRate > MaxSampleRate)
	{
		UE_LOG(LogAudio, Warning, "%s: refused the sample rate %u (allowed %u to %u); the wave stays silent", *GetName(), InSampleRate, MinSampleRate, MaxSampleRate);
		SampleRate = 0;
		return;
	}
	SampleRate = static_cast<int32>(InSampleRate);
}

void USoundWaveProcedural::QueueAudio(const uint8* AudioData, const int32 BufferSize)
{
	if (BufferSize <= 0 || !AudioData)
	{
		if (BufferSize < 0)
		{
			UE_LOG(LogAudio, Warning, "%s: refused to queue %d bytes", *GetName(), BufferSize);
		}
		return;
	}
	std::lock_guard<std::mutex> Guard(QueueLock);
	Queued.insert(Queued.end(), AudioData, AudioData + BufferSize);
}

void USoundWaveProcedural::ResetAudio()
{
	std::lock_guard<std::mutex> Guard(QueueLock);
	Queued.clear();
	ReadOffset = 0;
}

int32 USoundWaveProcedural::GetAvailableAudioByteCount() const
{
	std::lock_guard<std::mutex> Guard(QueueLock);
	return static_cast<int32>(std::min<size_t>(Queued.size() - ReadOffset, static_cast<size_t>(std::numeric_limits<int32>::max())));
}

int32 USoundWaveProcedural::GeneratePCMData(uint8* PCMData, const int32 SamplesNeeded)
{
	if (SamplesNeeded <= 0)
	{
		return 0;
	}
	const int64 BytesNeeded = static_cast<int64>(SamplesNeeded) * 2;
	// The callback queues under the lock itself, so it runs without it.
	if (GetAvailableAudioByteCount() < BytesNeeded && OnSoundWaveProceduralUnderflow.IsBound())
	{
		OnSoundWaveProceduralUnderflow.Execute(this, SamplesNeeded);
	}
	std::lock_guard<std::mutex> Guard(QueueLock);
	const int64 FrameBytes = std::max(NumChannels, 1) * 2;
	int64 Take = std::min<int64>(BytesNeeded, static_cast<int64>(Queued.size() - ReadOffset));
	// Only whole frames leave the queue, so the channels stay in step: for stereo with 10 bytes
	// queued, 10 % 4 = 2, so 8 are taken and 2 wait for the rest of their frame.
	Take -= Take % FrameBytes;
	if (Take <= 0)
	{
		return 0;
	}
	// With a null PCMData the bytes are still consumed, just not copied.
	if (PCMData)
	{
		std::memcpy(PCMData, Queued.data() + ReadOffset, static_cast<size_t>(Take));
	}
	ReadOffset += static_cast<size_t>(Take);
	if (ReadOffset == Queued.size())
	{
		Queued.clear();
		ReadOffset = 0;
	}
	else if (ReadOffset > Queued.size() / 2)
	{
		// Erasing only past the halfway mark moves fewer bytes than were read, so small reads from
		// a long queue stay cheap.
		Queued.erase(Queued.begin(), Queued.begin() + static_cast<std::ptrdiff_t>(ReadOffset));
		ReadOffset = 0;
	}
	return static_cast<int32>(Take);
}

double FSoundAttenuationSettings::GetReferenceDistance() const
{
	const double Radius = AttenuationShapeExtents.X;
	return std::isfinite(Radius) && Radius > 0.0 ? Radius : 0.0;
}

double FSoundAttenuationSettings::GetMaxDistance() const
{
	// A NaN, infinite or tiny fall-off becomes one unit.
	const double Falloff = std::isfinite(FalloffDistance) && FalloffDistance > 1.0f ? FalloffDistance : 1.0;
	return GetReferenceDistance() + Falloff;
}

float FSoundAttenuationSettings::Evaluate(double Distance) const
{
	if (!bAttenuate)
	{
		return 1.0f;
	}
	const double Reference = GetReferenceDistance();
	const double Max = GetMaxDistance();
	if (!(Distance > Reference))
	{
		return 1.0f;
	}
	if (Distance >= Max)
	{
		return 0.0f;
	}
	// With the default settings the range is 400 to 4000, so a distance of 2200 gives 1 - 1800 /
	// 3600 = 0.5.
	return static_cast<float>(1.0 - (Distance - Reference) / (Max - Reference));
}
