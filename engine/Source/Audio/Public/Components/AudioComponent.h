#pragma once

#include "Components/SceneComponent.h"
#include "Sound/SoundAttenuation.h"
#include "UObject/WeakObjectPtr.h"

class UAudioDeviceSubsystem;
class USoundBase;

enum class EAudioFaderCurve : uint8
{
	Linear,
};

// Plays one sound, at its own place (located) or straight to the ears (2-D, bAllowSpatialization off).
// Ownerless components (the ones the spawning functions make) belong to their world.
class UAudioComponent : public USceneComponent
{
	GENERATED_BODY(UAudioComponent, USceneComponent)

public:
	UAudioComponent();
	~UAudioComponent() override;

	USoundBase* Sound = nullptr;
	// Used when bOverrideAttenuation is off; located sounds without any play unattenuated.
	USoundAttenuation* AttenuationSettings = nullptr;
	bool bOverrideAttenuation = false;
	FSoundAttenuationSettings AttenuationOverrides;
	float VolumeMultiplier = 1.0f;
	float PitchMultiplier = 1.0f;
	// Destroyed once its sound stops (by Stop, a finished fade-out or the end of a non-looping wave).
	bool bAutoDestroy = false;
	bool bAllowSpatialization = true;
	bool bIsUISound = false;

	void SetSound(USoundBase* NewSound);
	void SetVolumeMultiplier(float NewVolumeMultiplier) { VolumeMultiplier = NewVolumeMultiplier; }
	void SetPitchMultiplier(float NewPitchMultiplier) { PitchMultiplier = NewPitchMultiplier; }

	// Starts (or restarts) the sound at full volume.
	virtual void Play(float StartTime = 0.0f);
	virtual void Stop();
	// Starts (or restarts) the sound at silence and raises it to FadeVolumeLevel over FadeInDuration.
	virtual void FadeIn(float FadeInDuration, float FadeVolumeLevel = 1.0f, float StartTime = 0.0f, const EAudioFaderCurve FadeCurve = EAudioFaderCurve::Linear);
	// Lowers the sound to FadeVolumeLevel over FadeOutDuration, then stops it.
	virtual void FadeOut(float FadeOutDuration, float FadeVolumeLevel, const EAudioFaderCurve FadeCurve = EAudioFaderCurve::Linear);
	bool IsPlaying() const;

	// The attenuation this component plays with, or null.
	const FSoundAttenuationSettings* GetAttenuationSettingsToApply() const;

	// Ownerless components are handed to their world to free at the end of the frame, so that
	// pointers held for this frame stay usable (weak pointers read null at once).
	void DestroyComponent(bool bPromoteChildren = false) override;
	void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

	// Engine side: the device tells the component its sound has ended on its own.
	void NotifyPlaybackFinished();

private:
	UAudioDeviceSubsystem* FindDevice() const;
	void StartPlaying(float StartTime, float FadeInDuration, float FadeVolumeLevel);
	void StopWithoutDestroy();

	TWeakObjectPtr<UAudioDeviceSubsystem> PlayingOn;
	bool bAudioDestroyed = false;
};
