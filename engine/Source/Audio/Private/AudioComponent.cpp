/*
 * Starts, fades and stops one sound by passing the work to an audio device, which holds the
 * playing state. PlayingOn remembers the device subsystem that was asked to play, and IsPlaying
 * asks that device rather than trusting the pointer alone. Play and FadeIn meet in StartPlaying,
 * while a sound that ends by itself comes back from the device through NotifyPlaybackFinished,
 * where auto-destroy is decided.
 */
#include "Components/AudioComponent.h"

#include "AudioDeviceSubsystem.h"
#include "Engine/World.h"
#include "Sound/SoundBase.h"

UAudioComponent::UAudioComponent()
{
	bAutoActivate = false;
}

UAudioComponent::~UAudioComponent()
{
	StopWithoutDestroy();
}

// A playing component restarts with the new sound from time zero at fade level 1; an idle one just
// stores it.
void UAudioComponent::SetSound(USoundBase* NewSound)
{
	const bool bWasPlaying = IsPlaying();
	Sound = NewSound;
	if (bWasPlaying)
	{
		Play();
	}
}

UAudioDeviceSubsystem* UAudioComponent::FindDevice() const
{
	return UAudioDeviceSubsystem::Get(this);
}

const FSoundAttenuationSettings* UAudioComponent::GetAttenuationSettingsToApply() const
{
	if (bOverrideAttenuation)
	{
		return &AttenuationOverrides;
	}
	return IsValid(AttenuationSettings) ? &AttenuationSettings->Attenuation : nullptr;
}

void UAudioComponent::StartPlaying(float StartTime, float FadeInDuration, float FadeVolumeLevel)
{
	if (bAudioDestroyed)
	{
		return;
	}
	StopWithoutDestroy();
	UAudioDeviceSubsystem* Device = FindDevice();
	if (!Device || !Device->GetAudioDevice())
	{
		return;
	}
	PlayingOn = Device;
	Device->GetAudioDevice()->StartSound(*this, StartTime, FadeInDuration, FadeVolumeLevel);
}

void UAudioComponent::Play(float StartTime)
{
	StartPlaying(StartTime, 0.0f, 1.0f);
}

void UAudioComponent::FadeIn(float FadeInDuration, float FadeVolumeLevel, float StartTime, const EAudioFaderCurve FadeCurve)
{
	StartPlaying(StartTime, FadeInDuration, FadeVolumeLevel);
}

void UAudioComponent::FadeOut(float FadeOutDuration, float FadeVolumeLevel, const EAudioFaderCurve FadeCurve)
{
	// Written as a negation so that NaN, like zero and negative durations, becomes an immediate
	// stop.
	if (!(FadeOutDuration > 0.0f))
	{
		Stop();
		return;
	}
	if (UAudioDeviceSubsystem* Device = PlayingOn.Get(); Device && Device->GetAudioDevice())
	{
		Device->GetAudioDevice()->FadeOutSound(*this, FadeOutDuration, FadeVolumeLevel);
	}
}

void UAudioComponent::StopWithoutDestroy()
{
	UAudioDeviceSubsystem* Device = PlayingOn.Get();
	PlayingOn.Reset();
	if (Device && Device->GetAudioDevice())
	{
		Device->GetAudioDevice()->StopSound(*this);
	}
}

void UAudioComponent::Stop()
{
	// Read before stopping, because IsPlaying is false afterwards. Stopping an idle component thus
	// never triggers auto-destroy.
	const bool bWasPlaying = IsPlaying();
	StopWithoutDestroy();
	if (bWasPlaying)
	{
		NotifyPlaybackFinished();
	}
}

bool UAudioComponent::IsPlaying() const
{
	const UAudioDeviceSubsystem* Device = PlayingOn.Get();
	return Device && Device->GetAudioDevice() && Device->GetAudioDevice()->IsPlaying(*this);
}

void UAudioComponent::NotifyPlaybackFinished()
{
	PlayingOn.Reset();
	if (bAutoDestroy && !bAudioDestroyed)
	{
		DestroyComponent();
	}
}

void UAudioComponent::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	StopWithoutDestroy();
	Super::EndPlay(EndPlayReason);
}

void UAudioComponent::DestroyComponent(bool bPromoteChildren)
{
	if (bAudioDestroyed)
	{
		return;
	}
	// Set before anything is torn down: it turns away a second DestroyComponent and keeps
	// StartPlaying from starting a sound on a dying component.
	bAudioDestroyed = true;
	StopWithoutDestroy();
	UWorld* World = GetWorld();
	// A component with no owner but with a world is taken down step by step here, and its deletion
	// is left to the world, so the object outlives the calls still running on it.
	if (GetOwner() || !World)
	{
		Super::DestroyComponent(bPromoteChildren);
		return;
	}
	if (HasBegunPlay())
	{
		EndPlay(EEndPlayReason::Destroyed);
	}
	UnregisterComponent();
	OnComponentDestroyed(false);
	World->DeferDelete(this);
}
