#include "AudioBackend.h"
#include "AudioLog.h"
#include "Sound/SoundWaveProcedural.h"

#include <al.h>
#include <alc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <vector>

namespace
{
// World units are centimetres; OpenAL gets metres (distances are given in the same unit, so only
// the numbers' size changes).
constexpr double MetresPerUnit = 0.01;
// Each voice keeps this many buffers of this many frames in flight: about 0.37 s at 44.1 kHz, so a
// frame that stalls for a third of a second still plays through.
constexpr int32 BuffersPerVoice = 8;
constexpr int32 FramesPerBuffer = 2048;

// Engine frame (x forward, y right, z up, left-handed) to OpenAL's (x right, y up, -z forward).
std::array<ALfloat, 3> ToAL(const FVector& V)
{
	return {static_cast<ALfloat>(V.Y), static_cast<ALfloat>(V.Z), static_cast<ALfloat>(-V.X)};
}

struct FOpenALVoice : FAudioVoice
{
	ALuint Source = 0;
	std::array<ALuint, BuffersPerVoice> Buffers{};
	std::vector<ALuint> Free;
	ALenum Format = AL_FORMAT_MONO16;
	bool bDownmix = false;
};

class FOpenALAudioBackend final : public IAudioBackend
{
public:
	FOpenALAudioBackend(ALCdevice* InDevice, ALCcontext* InContext) : Device(InDevice), Context(InContext)
	{
		MakeCurrent();
		alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
	}

	~FOpenALAudioBackend() override
	{
		if (alcGetCurrentContext() == Context)
		{
			alcMakeContextCurrent(nullptr);
		}
		alcDestroyContext(Context);
		alcCloseDevice(Device);
	}

	void SetListener(const FVector& Location, const FRotator& Rotation) override
	{
		MakeCurrent();
		const std::array<ALfloat, 3> Position = ToAL(Location * MetresPerUnit);
		const FQuat Q = Rotation.Quaternion();
		const std::array<ALfloat, 3> At = ToAL(Q.GetForwardVector());
		const std::array<ALfloat, 3> Up = ToAL(Q.GetUpVector());
		const ALfloat Orientation[6] = {At[0], At[1], At[2], Up[0], Up[1], Up[2]};
		alListenerfv(AL_POSITION, Position.data());
		alListenerfv(AL_ORIENTATION, Orientation);
	}

	void StartVoice(FActiveSound& Sound) override
	{
		MakeCurrent();
		auto Voice = std::make_unique<FOpenALVoice>();
		alGetError();
		alGenSources(1, &Voice->Source);
		alGenBuffers(BuffersPerVoice, Voice->Buffers.data());
		if (const ALenum Error = alGetError(); Error != AL_NO_ERROR)
		{
			UE_LOG(LogAudio, Warning, "OpenAL could not make a voice (error 0x%x); the sound is silent", static_cast<int32>(Error));
			Release(*Voice);
			return;
		}
		Voice->Free.assign(Voice->Buffers.begin(), Voice->Buffers.end());
		// OpenAL pans only mono buffers, so a panned stereo wave is mixed down.
		Voice->bDownmix = Sound.bSpatialized && Sound.NumChannels == 2;
		Voice->Format = Sound.NumChannels == 2 && !Voice->bDownmix ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
		if (Sound.bSpatialized)
		{
			alSourcei(Voice->Source, AL_SOURCE_RELATIVE, AL_FALSE);
			alSourcef(Voice->Source, AL_REFERENCE_DISTANCE, static_cast<ALfloat>(Sound.Attenuation.GetReferenceDistance() * MetresPerUnit));
			alSourcef(Voice->Source, AL_MAX_DISTANCE, static_cast<ALfloat>(Sound.Attenuation.GetMaxDistance() * MetresPerUnit));
			alSourcef(Voice->Source, AL_ROLLOFF_FACTOR, Sound.Attenuation.bAttenuate ? 1.0f : 0.0f);
		}
		else
		{
			const ALfloat Zero[3] = {0.0f, 0.0f, 0.0f};
			alSourcei(Voice->Source, AL_SOURCE_RELATIVE, AL_TRUE);
			alSourcefv(Voice->Source, AL_POSITION, Zero);
			alSourcef(Voice->Source, AL_ROLLOFF_FACTOR, 0.0f);
		}
		Sound.Voice = std::move(Voice);
		Apply(Sound);
	}

	int64 UpdateVoice(FActiveSound& Sound, USoundWaveProcedural* Procedural, float DeltaSeconds) override
	{
		auto* Voice = static_cast<FOpenALVoice*>(Sound.Voice.get());
		if (!Voice)
		{
			return 0;
		}
		MakeCurrent();
		Apply(Sound);
		ALint Processed = 0;
		alGetSourcei(Voice->Source, AL_BUFFERS_PROCESSED, &Processed);
		while (Processed-- > 0)
		{
			ALuint Buffer = 0;
			alSourceUnqueueBuffers(Voice->Source, 1, &Buffer);
			Voice->Free.push_back(Buffer);
		}
		int64 Taken = 0;
		if (Procedural)
		{
			const int32 Channels = std::max(Sound.NumChannels, 1);
			Scratch.resize(static_cast<size_t>(FramesPerBuffer) * Channels * 2);
			while (!Voice->Free.empty())
			{
				const int32 Bytes = Procedural->GeneratePCMData(Scratch.data(), FramesPerBuffer * Channels);
				if (Bytes <= 0)
				{
					break;
				}
				Taken += Bytes;
				int32 Size = Bytes;
				if (Voice->bDownmix)
				{
					Size = Downmix(Bytes);
				}
				const ALuint Buffer = Voice->Free.back();
				Voice->Free.pop_back();
				alBufferData(Buffer, Voice->Format, Scratch.data(), Size, Sound.SampleRate);
				alSourceQueueBuffers(Voice->Source, 1, &Buffer);
			}
		}
		// A source that ran dry stops by itself; it goes on as soon as there is audio again.
		ALint State = AL_STOPPED;
		ALint Queued = 0;
		alGetSourcei(Voice->Source, AL_SOURCE_STATE, &State);
		alGetSourcei(Voice->Source, AL_BUFFERS_QUEUED, &Queued);
		if (State != AL_PLAYING && Queued > 0)
		{
			alSourcePlay(Voice->Source);
		}
		return Taken;
	}

	void StopVoice(FActiveSound& Sound) override
	{
		if (auto* Voice = static_cast<FOpenALVoice*>(Sound.Voice.get()))
		{
			MakeCurrent();
			Release(*Voice);
		}
		Sound.Voice.reset();
	}

private:
	void MakeCurrent() const
	{
		// Several copies in one process each have a context; the current one is the caller's.
		if (alcGetCurrentContext() != Context)
		{
			alcMakeContextCurrent(Context);
		}
	}

	static void Release(FOpenALVoice& Voice)
	{
		if (Voice.Source)
		{
			alSourceStop(Voice.Source);
			alSourcei(Voice.Source, AL_BUFFER, 0);
			alDeleteSources(1, &Voice.Source);
			Voice.Source = 0;
		}
		alDeleteBuffers(BuffersPerVoice, Voice.Buffers.data());
		Voice.Buffers.fill(0);
		Voice.Free.clear();
		alGetError();
	}

	static void Apply(const FActiveSound& Sound)
	{
		const auto* Voice = static_cast<const FOpenALVoice*>(Sound.Voice.get());
		if (!Voice || !Voice->Source)
		{
			return;
		}
		alSourcef(Voice->Source, AL_GAIN, Sound.Gain);
		alSourcef(Voice->Source, AL_PITCH, Sound.Pitch);
		if (Sound.bSpatialized)
		{
			const std::array<ALfloat, 3> Position = ToAL(Sound.Location * MetresPerUnit);
			alSourcefv(Voice->Source, AL_POSITION, Position.data());
		}
	}

	// Stereo frames in Scratch to mono in place; returns the new size.
	int32 Downmix(int32 Bytes)
	{
		const int32 Frames = Bytes / 4;
		for (int32 i = 0; i < Frames; ++i)
		{
			const int32 Left = static_cast<int16>(Scratch[i * 4] | (Scratch[i * 4 + 1] << 8));
			const int32 Right = static_cast<int16>(Scratch[i * 4 + 2] | (Scratch[i * 4 + 3] << 8));
			const uint16 Mono = static_cast<uint16>(static_cast<int16>((Left + Right) / 2));
			Scratch[i * 2] = static_cast<uint8>(Mono & 0xFF);
			Scratch[i * 2 + 1] = static_cast<uint8>(Mono >> 8);
		}
		return Frames * 2;
	}

	ALCdevice* Device;
	ALCcontext* Context;
	std::vector<uint8> Scratch;
};
} // namespace

namespace
{
using FAlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using FSetAlsaErrorHandler = int (*)(FAlsaErrorHandler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...)
{
}

// Opening the default device tries every output OpenAL knows; on a machine without sound each of
// them prints its own failure (OpenAL's log, ALSA's error handler) before we say the one thing that
// matters. Both are kept quiet while probing; ALSOFT_LOGLEVEL set by hand still wins.
ALCdevice* OpenDefaultDeviceQuietly()
{
	static std::mutex ProbeLock;
	std::lock_guard<std::mutex> Guard(ProbeLock);
	setenv("ALSOFT_LOGLEVEL", "0", 0);
	// ALSA comes in with OpenAL; it is looked up rather than linked so that a build without it works.
	const auto SetAlsaHandler = reinterpret_cast<FSetAlsaErrorHandler>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"));
	if (SetAlsaHandler)
	{
		SetAlsaHandler(&IgnoreAlsaError);
	}
	ALCdevice* Device = alcOpenDevice(nullptr);
	if (SetAlsaHandler)
	{
		SetAlsaHandler(nullptr);
	}
	return Device;
}
} // namespace

std::unique_ptr<IAudioBackend> MakeOpenALAudioBackend(FString& OutReason)
{
	ALCdevice* Device = OpenDefaultDeviceQuietly();
	if (!Device)
	{
		OutReason = "no sound device could be opened";
		return nullptr;
	}
	ALCcontext* Context = alcCreateContext(Device, nullptr);
	if (!Context)
	{
		OutReason = FString::Printf("the sound device refused a context (ALC error 0x%x)", static_cast<int32>(alcGetError(Device)));
		alcCloseDevice(Device);
		return nullptr;
	}
	return std::make_unique<FOpenALAudioBackend>(Device, Context);
}
