// The sound functions of UGameplayStatics live here rather than in the Engine module, which sits
// below Audio: Engine/Public/Kismet/GameplayStatics.h only declares them.
#include "AudioDeviceSubsystem.h"
#include "Components/AudioComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "Sound/SoundBase.h"

namespace
{
// Builds a component that is neither registered nor playing, so the caller can set its place and
// flags first. Returns null without creating anything when the sound, context, world or device is
// missing.
UAudioComponent* MakeAudioComponent(const UObject* WorldContextObject, USoundBase* Sound, float VolumeMultiplier, float PitchMultiplier, bool bPersistAcrossLevelTransition, bool bAutoDestroy)
{
	if (!IsValid(Sound) || !WorldContextObject)
	{
		return nullptr;
	}
	UWorld* World = WorldContextObject->GetWorld();
	UAudioDeviceSubsystem* Device = UAudioDeviceSubsystem::Get(WorldContextObject);
	// A dedicated server instance has the subsystem but no device, so this is where its sound
	// calls end with null.
	if (!World || !Device || !Device->GetAudioDevice())
	{
		return nullptr;
	}
	UGameInstance* GameInstance = World->GetGameInstance();
	// Owned by the world it plays in, or by the copy when it is to outlive the level.
	UObject* Outer = bPersistAcrossLevelTransition && GameInstance ? static_cast<UObject*>(GameInstance) : static_cast<UObject*>(World);
	UAudioComponent* Component = NewObject<UAudioComponent>(Outer);
	// Nothing is playing yet, so this only stores the sound and starts nothing.
	Component->SetSound(Sound);
	Component->VolumeMultiplier = VolumeMultiplier;
	Component->PitchMultiplier = PitchMultiplier;
	// Acted on when playback finishes or is stopped, so a component that has never played isn't
	// destroyed by it.
	Component->bAutoDestroy = bAutoDestroy;
	return Component;
}

// Makes a component that is heard the same wherever the listener is. Either flag is enough for
// Refresh to treat the sound as having no place, which also turns off attenuation and panning.
UAudioComponent* Make2D(const UObject* WorldContextObject, USoundBase* Sound, float VolumeMultiplier, float PitchMultiplier, bool bPersistAcrossLevelTransition, bool bAutoDestroy)
{
	UAudioComponent* Component = MakeAudioComponent(WorldContextObject, Sound, VolumeMultiplier, PitchMultiplier, bPersistAcrossLevelTransition, bAutoDestroy);
	if (Component)
	{
		Component->bAllowSpatialization = false;
		Component->bIsUISound = true;
		Component->RegisterComponent();
	}
	return Component;
}
} // namespace

// The component is always owned by the world here, never by the game instance, so it isn't meant
// to outlast the level.
UAudioComponent* UGameplayStatics::SpawnSoundAtLocation(const UObject* WorldContextObject, USoundBase* Sound, FVector Location, FRotator Rotation, float VolumeMultiplier, float PitchMultiplier, float StartTime, USoundAttenuation* AttenuationSettings, USoundConcurrency* ConcurrencySettings, bool bAutoDestroy)
{
	UAudioComponent* Component = MakeAudioComponent(WorldContextObject, Sound, VolumeMultiplier, PitchMultiplier, false, bAutoDestroy);
	if (!Component)
	{
		return nullptr;
	}
	Component->bAllowSpatialization = true;
	// Attenuation and place are set before Play because StartSound reads both for the first voice;
	// set later, the sound would start at the wrong place and loudness until the next tick.
	Component->AttenuationSettings = AttenuationSettings;
	Component->SetWorldLocationAndRotation(Location, Rotation);
	Component->RegisterComponent();
	Component->Play(StartTime);
	return Component;
}

// A component coming back doesn't prove that sound is playing: the device can still refuse the
// wave, for instance over its channel count. IsPlaying tells.
UAudioComponent* UGameplayStatics::SpawnSound2D(const UObject* WorldContextObject, USoundBase* Sound, float VolumeMultiplier, float PitchMultiplier, float StartTime, USoundConcurrency* ConcurrencySettings, bool bPersistAcrossLevelTransition, bool bAutoDestroy)
{
	UAudioComponent* Component = Make2D(WorldContextObject, Sound, VolumeMultiplier, PitchMultiplier, bPersistAcrossLevelTransition, bAutoDestroy);
	if (Component)
	{
		Component->Play(StartTime);
	}
	return Component;
}

// Hands back a registered but silent component; the caller starts it with Play or FadeIn when
// wanted.
UAudioComponent* UGameplayStatics::CreateSound2D(const UObject* WorldContextObject, USoundBase* Sound, float VolumeMultiplier, float PitchMultiplier, float StartTime, USoundConcurrency* ConcurrencySettings, bool bPersistAcrossLevelTransition, bool bAutoDestroy)
{
	return Make2D(WorldContextObject, Sound, VolumeMultiplier, PitchMultiplier, bPersistAcrossLevelTransition, bAutoDestroy);
}
