#pragma once

#include "CoreMinimal.h"
#include "Sound/SoundAttenuation.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>
#include <vector>

class IAudioBackend;
class UAudioComponent;
class USoundBase;
struct FActiveSound;

enum class EAudioBackend : uint8
{
	// Plays nothing; keeps a record of what would play and consumes procedural audio by time.
	Null,
	OpenAL,
};

enum class EAudioEvent : uint8
{
	Play,
	FadeIn,
	FadeOut,
	Stop,
	// The sound ended by itself (a non-looping wave reached its length).
	Finished,
};

// One thing that happened to a sound, as the device saw it.
struct FAudioPlayRecord
{
	EAudioEvent Event = EAudioEvent::Play;
	// Device time (seconds of frames pumped) when it happened.
	double Time = 0.0;
	TWeakObjectPtr<UAudioComponent> Component;
	TWeakObjectPtr<USoundBase> Sound;
	FString SoundName;
	// Played at the component's place (false for 2-D sounds).
	bool bLocated = false;
	// Located and panned by an attenuation with bSpatialize.
	bool bSpatialized = false;
	FVector Location;
	float VolumeMultiplier = 1.0f;
	float PitchMultiplier = 1.0f;
	float StartTime = 0.0f;
	// FadeIn/FadeOut: over how long, to which level.
	float FadeDuration = 0.0f;
	float FadeVolume = 1.0f;
	bool bHasAttenuation = false;
	FSoundAttenuationSettings Attenuation;
	int32 SoundGroup = 0;
	bool bLooping = false;
	int32 NumChannels = 0;
	int32 SampleRate = 0;
};

// What is playing now.
struct FAudioVoiceState
{
	TWeakObjectPtr<UAudioComponent> Component;
	TWeakObjectPtr<USoundBase> Sound;
	// The fade factor now (1 when no fade runs), before the component's volume multiplier.
	float FadeVolume = 1.0f;
	// PCM taken from a procedural wave so far.
	int64 BytesConsumed = 0;
	// Seconds played (scaled by pitch).
	double PlayedSeconds = 0.0;
	// The gain given to the backend (volume, fade, distance and window focus together).
	float Gain = 1.0f;
};

// One copy's sound output: the sounds playing, their fades, the listener, and a backend that mixes
// them (OpenAL) or only records them (null). It is pumped once per frame on the game thread; all its
// work, procedural underflow callbacks included, happens inside that call.
class FAudioDevice
{
public:
	~FAudioDevice();
	FAudioDevice(const FAudioDevice&) = delete;
	FAudioDevice& operator=(const FAudioDevice&) = delete;

	// Only the game program itself plays through a sound device (its engine loop allows it at start);
	// tests and tools always record, so they never make a sound on a machine that has a sound card.
	static void SetOutputAllowed(bool bAllowed);
	static bool IsOutputAllowed();
	// The backend a command line asks for: null with -nosound or -server, for a dedicated server, or
	// while output is not allowed.
	static EAudioBackend ChooseBackend(const char* CommandLine, bool bDedicatedServer);
	// A device with the chosen backend; when OpenAL cannot open a device it logs a warning with the
	// reason and falls back to null.
	static std::unique_ptr<FAudioDevice> Create(EAudioBackend Wanted);

	EAudioBackend GetBackend() const { return Backend; }

	// One frame: the listener goes to the local view, fades advance, procedural waves are fed.
	void Tick(float DeltaSeconds, const FVector* ListenerLocation = nullptr, const FRotator* ListenerRotation = nullptr);
	double GetTime() const { return Time; }
	// While the window has no focus every sound plays at FApp's unfocused volume multiplier.
	void SetWindowFocused(bool bFocused) { bWindowFocused = bFocused; }
	bool IsWindowFocused() const { return bWindowFocused; }
	// What every sound's gain is multiplied by now.
	float GetFocusVolume() const;
	FVector GetListenerLocation() const { return ListenerLocation; }
	FRotator GetListenerRotation() const { return ListenerRotation; }

	// Component side.
	void StartSound(UAudioComponent& Component, float StartTime, float FadeInDuration, float FadeVolume);
	void StopSound(UAudioComponent& Component);
	void FadeOutSound(UAudioComponent& Component, float FadeDuration, float FadeVolume);
	bool IsPlaying(const UAudioComponent& Component) const;

	// The record of what was played (the oldest are dropped past MaxRecords).
	const TArray<FAudioPlayRecord>& GetRecords() const { return Records; }
	void ClearRecords() { Records.Reset(); }
	TArray<FAudioVoiceState> GetActiveSounds() const;
	static constexpr int32 MaxRecords = 4096;

private:
	FAudioDevice(EAudioBackend InBackend, std::unique_ptr<IAudioBackend> InImpl);
	FActiveSound* Find(const UAudioComponent& Component) const;
	void Record(EAudioEvent Event, const FActiveSound& Active, float StartTime = 0.0f, float FadeDuration = 0.0f, float FadeVolume = 1.0f);
	void ReleaseVoice(FActiveSound& Active);
	void RemoveStopped();

	EAudioBackend Backend;
	std::unique_ptr<IAudioBackend> Impl;
	std::vector<std::unique_ptr<FActiveSound>> Active;
	TArray<FAudioPlayRecord> Records;
	double Time = 0.0;
	FVector ListenerLocation;
	FRotator ListenerRotation;
	bool bInTick = false;
	bool bWindowFocused = true;
};
