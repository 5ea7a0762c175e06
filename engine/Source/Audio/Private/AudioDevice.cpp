/*
 * Tracks every playing sound of one device, moves fades and play positions on each tick, and keeps
 * a record of starts, fades and stops. A backend behind IAudioBackend makes the sound, or only
 * uses up procedural audio when there is no output. Components enter through StartSound,
 * FadeOutSound and StopSound; Tick then refreshes each entry from its component before the backend
 * sees it. Callbacks may re-enter the device during that walk, so bInTick delays the removal of
 * stopped entries until it is over.
 */
#include "AudioDevice.h"
#include "Misc/App.h"

#include "AudioBackend.h"
#include "AudioLog.h"
#include "Components/AudioComponent.h"
#include "Misc/CommandLine.h"
#include "Sound/SoundWaveProcedural.h"

#include <algorithm>
#include <atomic>
#include <cmath>

DEFINE_LOG_CATEGORY(LogAudio);

namespace
{
struct FNullVoice : FAudioVoice
{
	// Frames not yet used up (a frame lasts less than most ticks, but not a whole number of them).
	double CarryFrames = 0.0;
};

class FNullAudioBackend final : public IAudioBackend
{
public:
	void SetListener(const FVector& Location, const FRotator& Rotation) override {}
	void StartVoice(FActiveSound& Sound) override { Sound.Voice = std::make_unique<FNullVoice>(); }
	// Turns elapsed time into whole frames and carries the fraction over. At 44100 Hz and pitch 1,
	// a tick of 0.016 s is 705.6 frames: 705 are taken and 0.6 kept, so the next such tick reaches
	// 706.2 and takes 706. Sounds that aren't procedural take nothing.
	int64 UpdateVoice(FActiveSound& Sound, USoundWaveProcedural* Procedural, float DeltaSeconds) override
	{
		auto* Voice = static_cast<FNullVoice*>(Sound.Voice.get());
		if (!Procedural || !Voice || Sound.SampleRate <= 0)
		{
			return 0;
		}
		// Ten seconds at most per frame: a stalled frame must not ask for an absurd block.
		const double Frames = Voice->CarryFrames + std::min<double>(DeltaSeconds, 10.0) * Sound.SampleRate * Sound.Pitch;
		const int64 Whole = static_cast<int64>(std::floor(Frames));
		Voice->CarryFrames = Frames - static_cast<double>(Whole);
		if (Whole <= 0)
		{
			return 0;
		}
		// One sample per channel, two bytes per sample: 705 stereo frames are 1410 samples and
		// 2820 bytes.
		const int64 Samples = Whole * Sound.NumChannels;
		Scratch.resize(static_cast<size_t>(Samples) * 2);
		return Procedural->GeneratePCMData(Scratch.data(), static_cast<int32>(Samples));
	}
	void StopVoice(FActiveSound& Sound) override { Sound.Voice.reset(); }

private:
	std::vector<uint8> Scratch;
};

// NaN, infinite, zero and negative steps all become 0, so the device clock and the fades never run
// backwards.
float SanitiseDelta(float DeltaSeconds)
{
	return std::isfinite(DeltaSeconds) && DeltaSeconds > 0.0f ? DeltaSeconds : 0.0f;
}
} // namespace

std::unique_ptr<IAudioBackend> MakeNullAudioBackend()
{
	return std::make_unique<FNullAudioBackend>();
}

namespace
{
// Starts false, so ChooseBackend picks the null backend until SetOutputAllowed(true) is called.
std::atomic<bool> GSoundOutputAllowed{false};
}

void FAudioDevice::SetOutputAllowed(bool bAllowed)
{
	GSoundOutputAllowed = bAllowed;
}

bool FAudioDevice::IsOutputAllowed()
{
	return GSoundOutputAllowed;
}

EAudioBackend FAudioDevice::ChooseBackend(const char* CommandLine, bool bDedicatedServer)
{
	const char* Line = CommandLine ? CommandLine : "";
	if (!GSoundOutputAllowed || bDedicatedServer || FParse::Param(Line, "nosound") || FParse::Param(Line, "server"))
	{
		return EAudioBackend::Null;
	}
	return EAudioBackend::OpenAL;
}

// Falls back to the null backend when OpenAL can't be had, so the caller gets a device either way.
// The stored backend kind is the one in use, which may differ from the one wanted.
std::unique_ptr<FAudioDevice> FAudioDevice::Create(EAudioBackend Wanted)
{
	if (Wanted == EAudioBackend::OpenAL)
	{
		FString Reason;
		if (std::unique_ptr<IAudioBackend> OpenAL = MakeOpenALAudioBackend(Reason))
		{
			UE_LOG(LogAudio, Log, "Sound plays through OpenAL");
			return std::unique_ptr<FAudioDevice>(new FAudioDevice(EAudioBackend::OpenAL, std::move(OpenAL)));
		}
		UE_LOG(LogAudio, Warning, "No sound: OpenAL could not be used (%s); sounds are only recorded", *Reason);
	}
	return std::unique_ptr<FAudioDevice>(new FAudioDevice(EAudioBackend::Null, MakeNullAudioBackend()));
}

FAudioDevice::FAudioDevice(EAudioBackend InBackend, std::unique_ptr<IAudioBackend> InImpl) : Backend(InBackend), Impl(std::move(InImpl))
{
}

FAudioDevice::~FAudioDevice()
{
	// Voices go first because StopVoice needs the backend, which is destroyed last.
	for (std::unique_ptr<FActiveSound>& Sound : Active)
	{
		ReleaseVoice(*Sound);
	}
	Active.clear();
	Impl.reset();
}

// Stopped entries are skipped since they can linger until the end of a tick. A component restarted
// from a callback may have two entries for a while, and only the live one counts.
FActiveSound* FAudioDevice::Find(const UAudioComponent& Component) const
{
	// Compared by the liveness block, so a component that is being destroyed is still found and a new
	// one at a freed one's address never is.
	for (const std::unique_ptr<FActiveSound>& Sound : Active)
	{
		if (!Sound->bStopped && Sound->Component.GetLivenessBlock() == Component.GetLiveness())
		{
			return Sound.get();
		}
	}
	return nullptr;
}

namespace
{
// Copies the component's current settings into the entry, so changes to volume, pitch or place are
// heard from the next tick. Gain is a product: multiplier 0.5 at fade 0.5 with the window focused
// gives 0.25. A volume that isn't finite is silent, while such a pitch falls back to 1.
void Refresh(FActiveSound& Active, const UAudioComponent& Component, USoundBase& Sound, const FVector& Listener, float FocusVolume)
{
	const FSoundAttenuationSettings* Attenuation = Component.GetAttenuationSettingsToApply();
	Active.bLocated = Component.bAllowSpatialization && !Component.bIsUISound;
	Active.bHasAttenuation = Active.bLocated && Attenuation;
	Active.Attenuation = Active.bHasAttenuation ? *Attenuation : FSoundAttenuationSettings();
	Active.bSpatialized = Active.bHasAttenuation && Attenuation->bSpatialize;
	Active.Location = Component.GetComponentLocation();
	float Gain = std::isfinite(Component.VolumeMultiplier) ? std::max(Component.VolumeMultiplier, 0.0f) : 0.0f;
	Gain *= Active.FadeVolume * FocusVolume;
	// OpenAL attenuates only what it pans; the rest gets its distance factor here.
	if (Active.bHasAttenuation && !Active.bSpatialized)
	{
		Gain *= Active.Attenuation.Evaluate(FVector::Dist(Active.Location, Listener));
	}
	Active.Gain = Gain;
	const float Pitch = Component.PitchMultiplier;
	Active.Pitch = std::isfinite(Pitch) ? std::clamp(Pitch, 0.125f, 8.0f) : 1.0f;
	if (const USoundWave* Wave = Cast<USoundWave>(&Sound))
	{
		Active.SampleRate = Wave->GetSampleRate();
		Active.NumChannels = Wave->NumChannels;
	}
	else
	{
		// Without a wave there is no rate to read; 0 makes the null backend take no audio.
		Active.SampleRate = 0;
		Active.NumChannels = 1;
	}
}
} // namespace

void FAudioDevice::Record(EAudioEvent Event, const FActiveSound& Sound, float StartTime, float FadeDuration, float FadeVolume)
{
	// Drops the oldest quarter at once when full, so the remaining records aren't shifted on each
	// new entry.
	if (Records.Num() >= MaxRecords)
	{
		Records.RemoveAt(0, MaxRecords / 4);
	}
	FAudioPlayRecord& R = Records.AddDefaulted_GetRef();
	R.Event = Event;
	R.Time = Time;
	R.Component = Sound.Component;
	R.Sound = Sound.Sound;
	if (const USoundBase* Base = Sound.Sound.GetEvenIfUnreachable())
	{
		R.SoundName = Base->GetName();
		if (const USoundWave* Wave = Cast<USoundWave>(Base))
		{
			R.SoundGroup = Wave->SoundGroup;
			R.bLooping = Wave->bLooping;
			R.NumChannels = Wave->NumChannels;
			R.SampleRate = Wave->GetSampleRate();
		}
	}
	R.bLocated = Sound.bLocated;
	R.bSpatialized = Sound.bSpatialized;
	R.Location = Sound.Location;
	// Reads through the weak pointer even for an unreachable component, because a stop is often
	// recorded while its component is being destroyed.
	if (const UAudioComponent* Component = Sound.Component.GetEvenIfUnreachable())
	{
		R.VolumeMultiplier = Component->VolumeMultiplier;
		R.PitchMultiplier = Component->PitchMultiplier;
	}
	R.StartTime = StartTime;
	R.FadeDuration = FadeDuration;
	R.FadeVolume = FadeVolume;
	R.bHasAttenuation = Sound.bHasAttenuation;
	R.Attenuation = Sound.Attenuation;
}

void FAudioDevice::ReleaseVoice(FActiveSound& Sound)
{
	if (Sound.Voice && Impl)
	{
		Impl->StopVoice(Sound);
	}
	Sound.Voice.reset();
}

// Must not run during Tick's walk: erasing shifts the indices, and the voice being updated could
// be freed under its own callback.
void FAudioDevice::RemoveStopped()
{
	for (std::unique_ptr<FActiveSound>& Sound : Active)
	{
		if (Sound->bStopped)
		{
			ReleaseVoice(*Sound);
		}
	}
	std::erase_if(Active, [](const std::unique_ptr<FActiveSound>& Sound) { return Sound->bStopped; });
}

void FAudioDevice::StartSound(UAudioComponent& Component, float StartTime, float FadeInDuration, float FadeVolume)
{
	USoundBase* Sound = Component.Sound;
	if (!IsValid(Sound))
	{
		return;
	}
	// A wave that can't play is turned down before any entry or voice exists, so IsPlaying stays
	// false for it.
	if (const USoundWave* Wave = Cast<USoundWave>(Sound); Wave && !Wave->IsPlayable())
	{
		UE_LOG(LogAudio, Warning, "%s can't play: sample rate %d, %d channels (one or two are supported)", *Wave->GetName(), Wave->GetSampleRate(), Wave->NumChannels);
		return;
	}
	// StartPlaying has already stopped the component's earlier sound; this keeps to one live entry
	// per component for calls that come another way.
	if (FActiveSound* Previous = Find(Component))
	{
		Record(EAudioEvent::Stop, *Previous);
		Previous->bStopped = true;
		if (!bInTick)
		{
			RemoveStopped();
		}
	}
	auto Sound_ = std::make_unique<FActiveSound>();
	FActiveSound& New = *Sound_;
	New.Component = &Component;
	New.Sound = Sound;
	// A level that isn't finite means full volume here, but silence in FadeOutSound.
	const float Level = std::isfinite(FadeVolume) ? std::max(FadeVolume, 0.0f) : 1.0f;
	const bool bFadeIn = std::isfinite(FadeInDuration) && FadeInDuration > 0.0f;
	New.FadeVolume = bFadeIn ? 0.0f : Level;
	if (bFadeIn)
	{
		New.bFading = true;
		New.FadeFrom = 0.0f;
		New.FadeTo = Level;
		New.FadeDuration = FadeInDuration;
	}
	// A procedural sound has no position to seek to, so its count starts at zero whatever
	// StartTime says.
	New.PlayedSeconds = std::isfinite(StartTime) && StartTime > 0.0f && !Sound->IsProcedural() ? StartTime : 0.0;
	// Has to come before StartVoice, which would otherwise see default gain, pitch and format.
	Refresh(New, Component, *Sound, ListenerLocation, GetFocusVolume());
	Impl->StartVoice(New);
	// Only the pointer moves into the list; New still refers to the same object for the record
	// below.
	Active.push_back(std::move(Sound_));
	if (bFadeIn)
	{
		Record(EAudioEvent::FadeIn, New, StartTime, FadeInDuration, Level);
	}
	else
	{
		Record(EAudioEvent::Play, New, StartTime);
	}
}

void FAudioDevice::StopSound(UAudioComponent& Component)
{
	FActiveSound* Sound = Find(Component);
	if (!Sound)
	{
		return;
	}
	Record(EAudioEvent::Stop, *Sound);
	// A voice is released only outside the frame's walk: this may run inside its own underflow callback.
	Sound->bStopped = true;
	if (!bInTick)
	{
		RemoveStopped();
	}
}

// Fades from the present volume, so cutting into a half-finished fade-in makes no jump. The sound
// stops when the fade ends even if the target level is above zero, and a zero duration ends it on
// the next tick.
void FAudioDevice::FadeOutSound(UAudioComponent& Component, float FadeDuration, float FadeVolume)
{
	FActiveSound* Sound = Find(Component);
	if (!Sound)
	{
		return;
	}
	const float Level = std::isfinite(FadeVolume) ? std::max(FadeVolume, 0.0f) : 0.0f;
	Record(EAudioEvent::FadeOut, *Sound, 0.0f, FadeDuration, Level);
	Sound->bFading = true;
	Sound->bStopWhenFaded = true;
	Sound->FadeFrom = Sound->FadeVolume;
	Sound->FadeTo = Level;
	Sound->FadeDuration = std::isfinite(FadeDuration) ? std::max(FadeDuration, 0.0f) : 0.0f;
	Sound->FadeElapsed = 0.0f;
}

bool FAudioDevice::IsPlaying(const UAudioComponent& Component) const
{
	return Find(Component) != nullptr;
}

// A snapshot by value; entries stopped but not yet removed are left out.
TArray<FAudioVoiceState> FAudioDevice::GetActiveSounds() const
{
	TArray<FAudioVoiceState> Out;
	for (const std::unique_ptr<FActiveSound>& Sound : Active)
	{
		if (!Sound->bStopped)
		{
			Out.Add(FAudioVoiceState{Sound->Component, Sound->Sound, Sound->FadeVolume, Sound->BytesConsumed, Sound->PlayedSeconds, Sound->Gain});
		}
	}
	return Out;
}

float FAudioDevice::GetFocusVolume() const
{
	return bWindowFocused ? 1.0f : FApp::GetUnfocusedVolumeMultiplier();
}

void FAudioDevice::Tick(float DeltaSeconds, const FVector* InListenerLocation, const FRotator* InListenerRotation)
{
	const float Delta = SanitiseDelta(DeltaSeconds);
	Time += Delta;
	// A missing or NaN listener place keeps the last good one.
	if (InListenerLocation && !InListenerLocation->ContainsNaN())
	{
		ListenerLocation = *InListenerLocation;
	}
	if (InListenerRotation && !InListenerRotation->ContainsNaN())
	{
		ListenerRotation = *InListenerRotation;
	}
	Impl->SetListener(ListenerLocation, ListenerRotation);

	// Sounds that ended this frame are told after the walk: their auto-destroy may start new sounds.
	TArray<TWeakObjectPtr<UAudioComponent>> Ended;
	bInTick = true;
	// By index: an underflow callback may start sounds, which join the end of the list.
	for (size_t i = 0; i < Active.size(); ++i)
	{
		// The list holds pointers, so this reference stays good when a callback adds a sound and
		// the vector reallocates.
		FActiveSound& Sound = *Active[i];
		if (Sound.bStopped)
		{
			continue;
		}
		UAudioComponent* Component = Sound.Component.Get();
		USoundBase* Base = Sound.Sound.Get();
		if (!Component || !Base)
		{
			Sound.bStopped = true;
			continue;
		}
		if (Sound.bFading)
		{
			Sound.FadeElapsed += Delta;
			// Fading from 1 to 0 over 2 s, 0.5 s in gives Alpha 0.25 and a volume of 0.75. Capping
			// at 1 keeps a long tick from overshooting the target.
			const float Alpha = Sound.FadeDuration > 0.0f ? std::min(Sound.FadeElapsed / Sound.FadeDuration, 1.0f) : 1.0f;
			Sound.FadeVolume = Sound.FadeFrom + (Sound.FadeTo - Sound.FadeFrom) * Alpha;
			if (Alpha >= 1.0f)
			{
				Sound.bFading = false;
				if (Sound.bStopWhenFaded)
				{
					Record(EAudioEvent::Stop, Sound);
					Sound.bStopped = true;
					Ended.Add(Sound.Component);
					continue;
				}
			}
		}
		Refresh(Sound, *Component, *Base, ListenerLocation, GetFocusVolume());
		// Counted in the sound's own time, to compare with its duration: at pitch 2 a tick of 0.5
		// s adds 1 s.
		Sound.PlayedSeconds += static_cast<double>(Delta) * Sound.Pitch;
		Sound.BytesConsumed += Impl->UpdateVoice(Sound, Cast<USoundWaveProcedural>(Base), Delta);
		// The backend's callback may have stopped this very sound. StopSound has recorded that
		// already, so a Finished record must not follow.
		if (Sound.bStopped)
		{
			continue;
		}
		// Procedural and looping sounds have no end by time; they play until stopped or faded out.
		if (!Base->IsProcedural() && !Base->IsLooping() && Sound.PlayedSeconds >= Base->GetDuration())
		{
			Record(EAudioEvent::Finished, Sound);
			Sound.bStopped = true;
			Ended.Add(Sound.Component);
		}
	}
	// Cleared before the notifications, so a stop or restart made from one of them removes its
	// entry at once.
	bInTick = false;
	RemoveStopped();
	for (const TWeakObjectPtr<UAudioComponent>& Weak : Ended)
	{
		// An earlier notification may have destroyed this component, hence the weak pointer.
		if (UAudioComponent* Component = Weak.Get())
		{
			Component->NotifyPlaybackFinished();
		}
	}
}
