/*
 * Checks the audio device of each game instance by playing sounds through the gameplay calls and
 * reading back what the device recorded. Most tests build a small game copy on the null backend,
 * start sounds from short generated waves, advance time by hand and compare two views of the
 * result: the record list, which keeps events in the order they happened, and the active voices,
 * which show the present fade, gain and bytes used. Time moves just when a test ticks, so the
 * expected numbers follow from the tick lengths. The command line, the permission to open an
 * output and the unfocused volume are process-wide, so tests set them before the step that depends
 * on them.
 */
#include "AudioDevice.h"
#include "AudioDeviceSubsystem.h"
#include "Components/AudioComponent.h"
#include "Camera/CameraActor.h"
#include "Camera/PlayerCameraManager.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Sound/SoundAttenuation.h"
#include "Sound/SoundWaveProcedural.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// One copy of the game with an empty world, started with -nosound.
struct FAudioCopy
{
	// Declared before World, so the world is also the first to go when members are destroyed in
	// reverse order.
	std::unique_ptr<UGameInstance> GameInstance;
	std::unique_ptr<UWorld> World;

	FAudioCopy()
	{
		// The command line is shared by the whole process and must be in place before Init, as the
		// choice of backend depends on it.
		FCommandLine::Set("-nosound");
		GameInstance.reset(NewObject<UGameInstance>());
		GameInstance->Init();
		World.reset(UWorld::CreateWorld(GameInstance.get(), NM_Standalone));
	}
	~FAudioCopy()
	{
		// The world goes first, while the game instance and its audio device still exist, because
		// freeing a world also stops the sounds that belong to it.
		World.reset();
		GameInstance->Shutdown();
	}
	UAudioDeviceSubsystem* Audio() const { return GameInstance->GetSubsystem<UAudioDeviceSubsystem>(); }
	// Dereferences the device without a check, which holds here because this copy is not a
	// dedicated server; on one GetAudioDevice returns null.
	FAudioDevice& Device() const { return *Audio()->GetAudioDevice(); }
	// Runs Frames steps of Delta seconds each, the world before the audio in every step.
	// Tick(0.5f, 2) therefore advances fades and waves by one second in two steps.
	void Tick(float Delta, int32 Frames = 1)
	{
		for (int32 i = 0; i < Frames; ++i)
		{
			World->Tick(LEVELTICK_All, Delta);
			Audio()->Tick(Delta);
		}
	}
	// A mono 1000 Hz wave (2000 bytes a second) with Seconds of audio queued.
	USoundWaveProcedural* MakeWave(double Seconds, bool bLooping = false) const
	{
		USoundWaveProcedural* Wave = NewObject<USoundWaveProcedural>(World.get());
		Wave->SetSampleRate(1000);
		Wave->NumChannels = 1;
		Wave->Duration = static_cast<float>(Seconds);
		Wave->bLooping = bLooping;
		// One second is 1000 samples of two bytes, so 0.5 seconds gives 1000 zero bytes. With 0.0
		// seconds the buffer is empty and the wave starts with nothing queued.
		const std::vector<uint8> Pcm(static_cast<size_t>(Seconds * 2000), 0);
		Wave->QueueAudio(Pcm.data(), static_cast<int32>(Pcm.size()));
		return Wave;
	}
	// Looks the component up among the active sounds and returns null when it has no voice. The
	// result points to one static snapshot shared by all copies: a later tick does not update it
	// and the next successful call overwrites it, so call again after each tick and do not hold
	// two results at once.
	const FAudioVoiceState* Voice(const UAudioComponent* Component) const
	{
		static FAudioVoiceState Found;
		for (const FAudioVoiceState& State : Device().GetActiveSounds())
		{
			if (State.Component.Get() == Component)
			{
				Found = State;
				return &Found;
			}
		}
		return nullptr;
	}
};

// Builds a sphere by using Radius for all three extents. Falloff is the distance beyond that
// sphere, not from its centre, so a radius of 1500 with a falloff of 6500 reaches silence at 8000.
USoundAttenuation* MakeAttenuation(UObject* Outer, double Radius, float Falloff)
{
	USoundAttenuation* Attenuation = NewObject<USoundAttenuation>(Outer);
	Attenuation->Attenuation.bAttenuate = true;
	Attenuation->Attenuation.bSpatialize = true;
	Attenuation->Attenuation.AttenuationShapeExtents = FVector(Radius, Radius, Radius);
	Attenuation->Attenuation.FalloffDistance = Falloff;
	return Attenuation;
}
} // namespace

TEST(AudioBackendTest, SwitchesChooseTheNullBackend)
{
	struct FCase
	{
		const char* CommandLine;
		bool bDedicated;
		EAudioBackend Expected;
	};
	// The switches match without regard to case and as whole words, hence "-nosoundx -servers"
	// still picks OpenAL. The last row shows that the dedicated flag is enough without any switch.
	const FCase Cases[] = {
		{"", false, EAudioBackend::OpenAL},
		{"-nosound", false, EAudioBackend::Null},
		{"-NoSound -windowed", false, EAudioBackend::Null},
		{"/Game/Maps/Template -server", false, EAudioBackend::Null},
		{"-nosoundx -servers", false, EAudioBackend::OpenAL},
		{"", true, EAudioBackend::Null},
	};
	// The OpenAL rows can hold just while output is allowed, since this setting overrides the
	// command line. It is turned off again below, which also makes the empty command line yield
	// the null backend.
	FAudioDevice::SetOutputAllowed(true);
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FAudioDevice::ChooseBackend(Case.CommandLine, Case.bDedicated), Case.Expected) << "'" << Case.CommandLine << "' dedicated " << Case.bDedicated;
	}
	FAudioDevice::SetOutputAllowed(false);
	EXPECT_EQ(FAudioDevice::ChooseBackend("", false), EAudioBackend::Null) << "a test program never opens a sound device";
	FAudioCopy Copy;
	EXPECT_EQ(Copy.Device().GetBackend(), EAudioBackend::Null);
}

TEST(AudioBackendTest, ADedicatedServerHasNoDeviceAndPlaysNothing)
{
	FCommandLine::Set("-server");
	std::unique_ptr<UGameInstance> GameInstance(NewObject<UGameInstance>());
	// Set before Init, so that the instance is already known to be dedicated when its subsystems
	// start.
	GameInstance->SetDedicatedServer(true);
	GameInstance->Init();
	std::unique_ptr<UWorld> World(UWorld::CreateWorld(GameInstance.get(), NM_DedicatedServer));
	UAudioDeviceSubsystem* Audio = GameInstance->GetSubsystem<UAudioDeviceSubsystem>();
	// The subsystem itself still exists on a dedicated server and it is the device inside that is
	// null, so callers have to check both.
	ASSERT_NE(Audio, nullptr);
	EXPECT_EQ(Audio->GetAudioDevice(), nullptr);
	USoundWaveProcedural* Wave = NewObject<USoundWaveProcedural>(World.get());
	Wave->SetSampleRate(1000);
	EXPECT_EQ(UGameplayStatics::SpawnSound2D(World.get(), Wave), nullptr);
	// Ticking with no device must pass without touching one.
	Audio->Tick(1.0f / 30.0f);
	World.reset();
	GameInstance->Shutdown();
}

TEST(AudioBackendTest, NoOpenALDeviceFallsBackToNullWithAWarning)
{
	// No driver of that name exists, so OpenAL opens no device (as on a machine without sound).
	setenv("ALSOFT_DRIVERS", "brackenmoor-no-such-driver", 1);
	// Capturing has to begin before Create, which is where the warning is logged.
	FLogCapture Log;
	// Asks for OpenAL directly instead of through ChooseBackend, so what is tested is the fallback
	// inside Create: the caller gets a working null device, not a null pointer.
	std::unique_ptr<FAudioDevice> Device = FAudioDevice::Create(EAudioBackend::OpenAL);
	ASSERT_TRUE(Device);
	EXPECT_EQ(Device->GetBackend(), EAudioBackend::Null);
	EXPECT_TRUE(Log.Contains("No sound: OpenAL could not be used (no sound device could be opened); sounds are only recorded", ELogVerbosity::Warning));
}

TEST(AudioBackendTest, OpenALPathStreamsThroughItsSilentDriver)
{
	// OpenAL's own silent output needs no sound card; it checks that the OpenAL path queues, pans a
	// stereo wave (mixed down) and feeds a looping one without errors.
	setenv("ALSOFT_DRIVERS", "null", 1);
	FCommandLine::Set("");
	std::unique_ptr<UGameInstance> GameInstance(NewObject<UGameInstance>());
	GameInstance->Init();
	std::unique_ptr<UWorld> World(UWorld::CreateWorld(GameInstance.get(), NM_Standalone));
	UAudioDeviceSubsystem* Audio = GameInstance->GetSubsystem<UAudioDeviceSubsystem>();
	// The checks below mean something on OpenAL alone. GTEST_SKIP returns from the test, so the
	// world and the game instance have to be shut down before it.
	if (Audio->GetAudioDevice()->GetBackend() != EAudioBackend::OpenAL)
	{
		World.reset();
		GameInstance->Shutdown();
		GTEST_SKIP() << "OpenAL's silent driver is not available here";
	}
	USoundWaveProcedural* Stereo = NewObject<USoundWaveProcedural>(World.get());
	Stereo->SetSampleRate(22050);
	Stereo->NumChannels = 2;
	// One second of stereo: 22050 frames of two channels with two bytes each, 88200 bytes.
	const std::vector<uint8> Pcm(22050 * 4, 1);
	Stereo->QueueAudio(Pcm.data(), static_cast<int32>(Pcm.size()));
	UAudioComponent* Located = UGameplayStatics::SpawnSoundAtLocation(World.get(), Stereo, FVector(300.0, 0.0, 0.0), FRotator::ZeroRotator, 0.8f, 1.0f, 0.0f, MakeAttenuation(World.get(), 500.0, 4000.0f));

	USoundWaveProcedural* Looping = NewObject<USoundWaveProcedural>(World.get());
	Looping->SetSampleRate(44100);
	Looping->bLooping = true;
	int32 Requests = 0;
	// Nothing is queued on this wave beforehand, so its data comes from this callback. Samples
	// counts samples, not bytes, hence the doubling; the floor of 88200 bytes is 44100 samples, so
	// a short request still gets a large block.
	Looping->OnSoundWaveProceduralUnderflow.BindLambda([&Requests](USoundWaveProcedural* Wave, int32 Samples) {
		++Requests;
		const std::vector<uint8> Block(static_cast<size_t>(std::max(Samples * 2, 88200)), 0);
		Wave->QueueAudio(Block.data(), static_cast<int32>(Block.size()));
	});
	UAudioComponent* Music = UGameplayStatics::CreateSound2D(World.get(), Looping, 0.35f);
	Music->FadeIn(2.0f);
	for (int32 i = 0; i < 5; ++i)
	{
		Audio->Tick(1.0f / 60.0f);
	}
	EXPECT_GE(Requests, 1);
	EXPECT_TRUE(Located->IsPlaying());
	EXPECT_TRUE(Music->IsPlaying());
	for (const FAudioVoiceState& Voice : Audio->GetAudioDevice()->GetActiveSounds())
	{
		EXPECT_GT(Voice.BytesConsumed, 0);
	}
	Located->Stop();
	// A fade of zero length stops the sound at once, which is why the voice list is expected to be
	// empty without another tick.
	Music->FadeOut(0.0f, 0.0f);
	EXPECT_TRUE(Audio->GetAudioDevice()->GetActiveSounds().IsEmpty());
	World.reset();
	GameInstance->Shutdown();
}

TEST(AudioPlayTest, SpawnedSoundsAreRecordedWithTheirArguments)
{
	FAudioCopy Copy;
	USoundAttenuation* Voices = MakeAttenuation(Copy.World.get(), 1500.0, 6500.0f);
	const FVector Place(100.0, -200.0, 300.0);

	UAudioComponent* Located = UGameplayStatics::SpawnSoundAtLocation(Copy.World.get(), Copy.MakeWave(1.0), Place, FRotator::ZeroRotator, 0.8f, 1.0f, 0.0f, Voices, nullptr, true);
	// Has a place but no attenuation settings, so the record is located yet not spatialized.
	UAudioComponent* Unattenuated = UGameplayStatics::SpawnSoundAtLocation(Copy.World.get(), Copy.MakeWave(1.0), Place, FRotator::ZeroRotator, 0.5f, 1.25f);
	UAudioComponent* Flat = UGameplayStatics::SpawnSound2D(Copy.World.get(), Copy.MakeWave(1.0), 0.8f, 1.0f, 0.0f, nullptr, false, true);

	struct FExpected
	{
		const UAudioComponent* Component;
		bool bLocated;
		bool bSpatialized;
		float Volume;
		float Pitch;
	};
	// The rows are in the order the sounds were spawned, because they are compared with the
	// records index by index.
	const FExpected Expected[] = {
		{Located, true, true, 0.8f, 1.0f},
		{Unattenuated, true, false, 0.5f, 1.25f},
		{Flat, false, false, 0.8f, 1.0f},
	};
	const TArray<FAudioPlayRecord>& Records = Copy.Device().GetRecords();
	// Must stop the test on a mismatch, since the loop and the checks after it index three
	// records.
	ASSERT_EQ(Records.Num(), 3);
	for (int32 i = 0; i < 3; ++i)
	{
		const FAudioPlayRecord& R = Records[i];
		const FExpected& E = Expected[i];
		ASSERT_NE(E.Component, nullptr);
		EXPECT_TRUE(E.Component->IsPlaying()) << i;
		EXPECT_EQ(R.Event, EAudioEvent::Play) << i;
		EXPECT_EQ(R.Component.Get(), E.Component) << i;
		EXPECT_EQ(R.bLocated, E.bLocated) << i;
		EXPECT_EQ(R.bSpatialized, E.bSpatialized) << i;
		EXPECT_FLOAT_EQ(R.VolumeMultiplier, E.Volume) << i;
		EXPECT_FLOAT_EQ(R.PitchMultiplier, E.Pitch) << i;
		EXPECT_EQ(R.SampleRate, 1000) << i;
		EXPECT_EQ(R.NumChannels, 1) << i;
		if (E.bLocated)
		{
			EXPECT_EQ(R.Location, Place) << i;
		}
	}
	EXPECT_TRUE(Records[0].bHasAttenuation);
	// The reference distance is the sphere's radius and the maximum adds the falloff to it: 1500 +
	// 6500 = 8000.
	EXPECT_DOUBLE_EQ(Records[0].Attenuation.GetReferenceDistance(), 1500.0);
	EXPECT_DOUBLE_EQ(Records[0].Attenuation.GetMaxDistance(), 8000.0);
	EXPECT_FALSE(Records[1].bHasAttenuation);
}

TEST(AudioPlayTest, AttenuationFallsLinearlyFromTheSphereToItsFalloffEnd)
{
	struct FCase
	{
		double Radius;
		float Falloff;
		double Distance;
		float Expected;
	};
	// The volume is 1 up to the radius, then 1 - (distance - radius) / falloff, held at 0 beyond
	// the end. At 2500 with 500/4000 that is 1 - 2000/4000 = 0.5, and at 4750 with 1500/6500 it is
	// 1 - 3250/6500 = 0.5. The zero falloff row expects 0.5 half a unit outside the sphere, which
	// matches a falloff of one unit.
	const FCase Cases[] = {
		{500.0, 4000.0f, 0.0, 1.0f},
		{500.0, 4000.0f, 500.0, 1.0f},
		{500.0, 4000.0f, 2500.0, 0.5f},
		{500.0, 4000.0f, 4500.0, 0.0f},
		{500.0, 4000.0f, 90000.0, 0.0f},
		{1500.0, 6500.0f, 4750.0, 0.5f},
		// A degenerate falloff still ends after the sphere instead of dividing by zero.
		{500.0, 0.0f, 500.5, 0.5f},
	};
	for (const FCase& Case : Cases)
	{
		FSoundAttenuationSettings Settings;
		Settings.AttenuationShapeExtents = FVector(Case.Radius, Case.Radius, Case.Radius);
		Settings.FalloffDistance = Case.Falloff;
		EXPECT_NEAR(Settings.Evaluate(Case.Distance), Case.Expected, 1e-5f) << Case.Radius << "/" << Case.Falloff << " at " << Case.Distance;
		// Holds for the zero falloff row as well, so the span between the two distances can be
		// divided by.
		EXPECT_GT(Settings.GetMaxDistance(), Settings.GetReferenceDistance());
	}
}

TEST(AudioPlayTest, CreatedSoundWaitsThenFadesInAndOut)
{
	FAudioCopy Copy;
	USoundWaveProcedural* Music = Copy.MakeWave(60.0, true);
	Music->SoundGroup = SOUNDGROUP_Music;
	UAudioComponent* Component = UGameplayStatics::CreateSound2D(Copy.World.get(), Music, 0.35f, 1.0f, 0.0f, nullptr, false, true);
	ASSERT_NE(Component, nullptr);
	// Creating a sound, unlike spawning one, neither starts it nor leaves a record.
	EXPECT_FALSE(Component->IsPlaying());
	EXPECT_TRUE(Copy.Device().GetRecords().IsEmpty());

	Component->FadeIn(2.0f, 1.0f, 0.0f);
	ASSERT_TRUE(Component->IsPlaying());
	// This refers to an entry of the growing record array, so it is read before any later event is
	// added.
	const FAudioPlayRecord& FadeIn = Copy.Device().GetRecords().Last();
	EXPECT_EQ(FadeIn.Event, EAudioEvent::FadeIn);
	EXPECT_FLOAT_EQ(FadeIn.FadeDuration, 2.0f);
	EXPECT_FLOAT_EQ(FadeIn.FadeVolume, 1.0f);
	EXPECT_FLOAT_EQ(FadeIn.VolumeMultiplier, 0.35f);
	EXPECT_EQ(FadeIn.SoundGroup, SOUNDGROUP_Music);
	EXPECT_TRUE(FadeIn.bLooping);
	EXPECT_FALSE(FadeIn.bLocated);
	// The fade has its own factor, kept apart from the 0.35 volume multiplier: it starts at 0 and
	// climbs to 1.
	EXPECT_FLOAT_EQ(Copy.Voice(Component)->FadeVolume, 0.0f);

	// Two steps of 0.5 make one second of the two second fade, so the factor is halfway. The three
	// steps that follow reach 2.5 seconds and show that it stays at 1 past the end.
	Copy.Tick(0.5f, 2);
	EXPECT_NEAR(Copy.Voice(Component)->FadeVolume, 0.5f, 1e-5f);
	Copy.Tick(0.5f, 3);
	EXPECT_FLOAT_EQ(Copy.Voice(Component)->FadeVolume, 1.0f);

	// The component was created with auto-destroy and is gone once the fade-out ends, so the raw
	// pointer may be used just while this weak one is valid.
	const TWeakObjectPtr<UAudioComponent> Weak(Component);
	Component->FadeOut(2.0f, 0.0f);
	EXPECT_EQ(Copy.Device().GetRecords().Last().Event, EAudioEvent::FadeOut);
	Copy.Tick(0.5f, 2);
	ASSERT_TRUE(Weak.IsValid());
	EXPECT_TRUE(Component->IsPlaying());
	EXPECT_NEAR(Copy.Voice(Component)->FadeVolume, 0.5f, 1e-5f);
	// Completes the two seconds of fade-out. Reaching zero adds a Stop record after the FadeOut
	// one and then destroys the component.
	Copy.Tick(0.5f, 2);
	EXPECT_FALSE(Weak.IsValid()) << "a faded-out auto-destroy sound is destroyed";
	EXPECT_EQ(Copy.Device().GetRecords().Last().Event, EAudioEvent::Stop);
	EXPECT_TRUE(Copy.Device().GetActiveSounds().IsEmpty());
}

TEST(AudioPlayTest, StopEndsTheSoundAndAutoDestroyFollowsEveryEnding)
{
	enum class EEnd
	{
		Stop,
		FadeOut,
		ZeroFadeOut,
		WaveEnds,
	};
	struct FCase
	{
		EEnd End;
		bool bAutoDestroy;
	};
	const FCase Cases[] = {
		{EEnd::Stop, true}, {EEnd::Stop, false}, {EEnd::FadeOut, true}, {EEnd::FadeOut, false},
		{EEnd::ZeroFadeOut, true}, {EEnd::WaveEnds, true}, {EEnd::WaveEnds, false},
	};
	for (const FCase& Case : Cases)
	{
		FAudioCopy Copy;
		USoundBase* Sound = Copy.MakeWave(0.5);
		if (Case.End == EEnd::WaveEnds)
		{
			// A plain wave ends by its length, unlike a procedural one.
			USoundWave* Plain = NewObject<USoundWave>(Copy.World.get());
			Plain->SetSampleRate(1000);
			Plain->Duration = 0.5f;
			Sound = Plain;
		}
		UAudioComponent* Component = UGameplayStatics::SpawnSound2D(Copy.World.get(), Sound, 1.0f, 1.0f, 0.0f, nullptr, false, Case.bAutoDestroy);
		ASSERT_NE(Component, nullptr);
		const TWeakObjectPtr<UAudioComponent> Weak(Component);
		switch (Case.End)
		{
		case EEnd::Stop: Component->Stop(); break;
		case EEnd::FadeOut: Component->FadeOut(0.25f, 0.0f); break;
		case EEnd::ZeroFadeOut: Component->FadeOut(0.0f, 0.0f); break;
		case EEnd::WaveEnds: break;
		}
		// Advances 0.6 seconds, which is longer than both the 0.25 second fade and the 0.5 second
		// wave, so every kind of ending is complete before the checks.
		Copy.Tick(0.3f, 2);
		// The loop variable is a reference into Cases, so subtracting the array's start gives the
		// row number for the messages.
		const int32 Index = static_cast<int32>(&Case - Cases);
		EXPECT_EQ(Weak.IsValid(), !Case.bAutoDestroy) << Index;
		if (Weak.IsValid())
		{
			EXPECT_FALSE(Component->IsPlaying()) << Index;
			// A kept component plays again.
			Component->Play();
			EXPECT_TRUE(Component->IsPlaying()) << Index;
		}
		// Record 0 is the Play from spawning, so record 1 is the first event of the ending. A
		// timed fade writes FadeOut there and its Stop later, while a zero-length fade writes Stop
		// directly. The replay above is appended at the end and does not shift this index.
		EXPECT_EQ(Copy.Device().GetRecords()[1].Event, Case.End == EEnd::WaveEnds ? EAudioEvent::Finished : (Case.End == EEnd::FadeOut ? EAudioEvent::FadeOut : EAudioEvent::Stop)) << Index;
	}
}

TEST(AudioPlayTest, NonLoopingProceduralWaveDoesNotEndByItself)
{
	FAudioCopy Copy;
	UAudioComponent* Component = UGameplayStatics::SpawnSound2D(Copy.World.get(), Copy.MakeWave(0.5));
	// Ten seconds pass, far beyond the 0.5 seconds queued. Consumption stays at 500 samples of two
	// bytes, since silence is not counted.
	Copy.Tick(1.0f, 10);
	ASSERT_TRUE(Component->IsPlaying()) << "only a stop ends it";
	EXPECT_EQ(Copy.Voice(Component)->BytesConsumed, 1000) << "the queued half second was used up, then silence";
	Component->Stop();
	EXPECT_FALSE(Component->IsPlaying());
}

TEST(AudioPlayTest, LoopingProceduralWaveAsksForMoreWhenShort)
{
	FAudioCopy Copy;
	// Starts with an empty queue, so the very first tick already has to ask for data.
	USoundWaveProcedural* Wave = Copy.MakeWave(0.0, true);
	Wave->Duration = 10000.0f;
	std::vector<int32> Requests;
	Wave->OnSoundWaveProceduralUnderflow.BindLambda([&Requests](USoundWaveProcedural* InWave, int32 SamplesRequired) {
		Requests.push_back(SamplesRequired);
		// At least a second at a time, as a music feed does.
		const std::vector<uint8> Block(static_cast<size_t>(std::max(SamplesRequired * 2, 2000)), 0);
		InWave->QueueAudio(Block.data(), static_cast<int32>(Block.size()));
	});
	UAudioComponent* Component = UGameplayStatics::CreateSound2D(Copy.World.get(), Wave, 0.35f);
	Component->FadeIn(2.0f);
	EXPECT_TRUE(Requests.empty()) << "nothing is asked for before the sound runs";

	// 0.1 seconds at 1000 Hz needs 100 samples, or 200 bytes. The callback answers with its 2000
	// byte minimum, enough for ten such ticks.
	Copy.Tick(0.1f);
	ASSERT_EQ(Requests.size(), 1u);
	EXPECT_EQ(Requests[0], 100) << "a tenth of a second of mono samples";
	// With the first tick this makes 31 ticks of 200 bytes, 6200 in all. Each 2000 byte block
	// lasts ten ticks, so requests come on ticks 1, 11, 21 and 31.
	Copy.Tick(0.1f, 30);
	EXPECT_EQ(Copy.Voice(Component)->BytesConsumed, 6200) << "never short: every frame got all it needed";
	EXPECT_EQ(Requests.size(), 4u) << "asked again each time the queued second ran out";
}

TEST(AudioPlayTest, UnplayableWavesAreRefused)
{
	FAudioCopy Copy;
	struct FCase
	{
		uint32 Rate;
		int32 Channels;
		bool bPlayable;
	};
	// One or two channels are accepted, zero and three are not. The rate has limits at both ends:
	// 999 Hz is refused while the 1000 Hz used by the other tests plays, and 384000 Hz is still
	// accepted.
	const FCase Cases[] = {{0, 1, false}, {4000000000u, 2, false}, {999, 1, false}, {48000, 3, false}, {48000, 0, false}, {8000, 2, true}, {384000, 1, true}};
	for (const FCase& Case : Cases)
	{
		USoundWaveProcedural* Wave = NewObject<USoundWaveProcedural>(Copy.World.get());
		Wave->SetSampleRate(Case.Rate);
		Wave->NumChannels = Case.Channels;
		EXPECT_EQ(Wave->IsPlayable(), Case.bPlayable) << Case.Rate << " Hz, " << Case.Channels;
		// Auto-destroy is off so that the component can be inspected afterwards. A refused wave
		// still yields a component, one that is not playing, whereas a null sound yields no
		// component. The accepted rows have no audio queued, so an empty queue is no ground for
		// refusal.
		UAudioComponent* Component = UGameplayStatics::SpawnSound2D(Copy.World.get(), Wave, 1.0f, 1.0f, 0.0f, nullptr, false, false);
		ASSERT_NE(Component, nullptr);
		EXPECT_EQ(Component->IsPlaying(), Case.bPlayable) << Case.Rate << " Hz, " << Case.Channels;
	}
	EXPECT_EQ(UGameplayStatics::SpawnSound2D(Copy.World.get(), nullptr), nullptr);
}

TEST(AudioCopyTest, EveryGameInstanceHasItsOwnDevice)
{
	// Both copies must be alive at the same time, or comparing their device pointers would prove
	// nothing.
	FAudioCopy Host;
	FAudioCopy Client;
	ASSERT_NE(Host.Audio(), nullptr);
	ASSERT_NE(Client.Audio(), nullptr);
	EXPECT_NE(Host.Audio()->GetAudioDevice(), Client.Audio()->GetAudioDevice());

	UGameplayStatics::SpawnSound2D(Client.World.get(), Client.MakeWave(1.0));
	EXPECT_EQ(Client.Device().GetRecords().Num(), 1);
	EXPECT_TRUE(Host.Device().GetRecords().IsEmpty());
	// The lookup from a world has to lead to the subsystem of the game instance that world was
	// created for, not to one shared by the process.
	EXPECT_EQ(UAudioDeviceSubsystem::Get(Client.World.get()), Client.Audio());
	EXPECT_EQ(UAudioDeviceSubsystem::Get(Host.World.get()), Host.Audio());
}

TEST(AudioCopyTest, ListenerFollowsTheGivenViewAndAWorldTakesItsSoundsWithIt)
{
	FAudioCopy Copy;
	UGameplayStatics::SpawnSoundAtLocation(Copy.World.get(), Copy.MakeWave(1.0), FVector(1.0, 2.0, 3.0));
	// Auto-destroy is off here, so it is the freeing of the world, not the end of the sound, that
	// destroys this component.
	UAudioComponent* Kept = UGameplayStatics::SpawnSound2D(Copy.World.get(), Copy.MakeWave(1.0), 1.0f, 1.0f, 0.0f, nullptr, false, false);
	const TWeakObjectPtr<UAudioComponent> Weak(Kept);
	const FVector Eye(500.0, 0.0, 90.0);
	const FRotator Look(0.0, 90.0, 0.0);
	// Ticks the device directly with a given view, because this world has no player whose camera
	// the subsystem could follow.
	Copy.Device().Tick(0.1f, &Eye, &Look);
	EXPECT_EQ(Copy.Device().GetListenerLocation(), Eye);
	EXPECT_EQ(Copy.Device().GetActiveSounds().Num(), 2);

	Copy.World.reset();
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_TRUE(Copy.Device().GetActiveSounds().IsEmpty()) << "sounds of a freed world stop with it";
	// The subsystem outlives the world, so a tick after the world is gone must still work.
	Copy.Audio()->Tick(0.1f);
}

TEST(AudioCopyTest, ListenerFollowsTheLocalPlayersView)
{
	FCommandLine::Set("-nosound");
	std::unique_ptr<UGameInstance> GameInstance(NewObject<UGameInstance>());
	FProjectSettings Settings;
	Settings.GameDefaultMap = "/Game/Maps/Template";
	// The project settings go in before Init, and this test uses the world made by LoadMap instead
	// of creating one itself.
	GameInstance->SetProjectSettings(Settings);
	GameInstance->Init();
	FString Error;
	ASSERT_TRUE(GameInstance->LoadMap("/Game/Maps/Template", FString(), Error)) << *Error;
	GameInstance->Tick(1.0f / 60.0f);
	APlayerController* PC = GameInstance->GetFirstLocalPlayerController();
	ASSERT_TRUE(PC && PC->PlayerCameraManager);
	ACameraActor* Camera = GameInstance->GetWorld()->SpawnActor<ACameraActor>(FVector(300.0, -400.0, 500.0), FRotator(-20.0, 45.0, 0.0));
	ASSERT_NE(Camera, nullptr);
	PC->PlayerCameraManager->SetViewTarget(Camera);
	const FMinimalViewInfo& View = PC->PlayerCameraManager->GetCameraCacheView();
	// Without this check a listener that never moved from the origin could pass the comparison
	// below.
	ASSERT_NE(View.Location, FVector()) << "the view must be away from where the listener starts";
	UAudioDeviceSubsystem* Audio = GameInstance->GetSubsystem<UAudioDeviceSubsystem>();
	// Ticks the audio alone. The world does not run again in between, so the listener is compared
	// with the same cached view it was given.
	Audio->Tick(1.0f / 60.0f);
	EXPECT_EQ(Audio->GetAudioDevice()->GetListenerLocation(), View.Location);
	EXPECT_EQ(Audio->GetAudioDevice()->GetListenerRotation(), View.Rotation);
	GameInstance->Shutdown();
}

TEST(AudioPlayTest, AnUnfocusedWindowPlaysAtTheUnfocusedVolume)
{
	FAudioCopy Copy;
	UAudioComponent* Sound = UGameplayStatics::SpawnSound2D(Copy.World.get(), Copy.MakeWave(10.0, true), 0.8f);
	ASSERT_TRUE(Sound);
	struct FCase
	{
		bool bFocused;
		float Unfocused;
		float Gain;
	};
	// Without focus the gain is the sound's volume times the multiplier, such as 0.8 * 0.5 = 0.4.
	// With focus the multiplier is ignored, as the first and last rows show.
	const FCase Cases[] = {{true, 0.0f, 0.8f}, {false, 0.0f, 0.0f}, {false, 1.0f, 0.8f}, {false, 0.5f, 0.4f}, {true, 0.5f, 0.8f}};
	for (const FCase& Case : Cases)
	{
		FApp::SetUnfocusedVolumeMultiplier(Case.Unfocused);
		Copy.Device().SetWindowFocused(Case.bFocused);
		// The gain is worked out during a tick, so one has to run after the settings change and
		// before the voice is read.
		Copy.Tick(0.02f);
		const FAudioVoiceState* Voice = Copy.Voice(Sound);
		ASSERT_TRUE(Voice);
		EXPECT_FLOAT_EQ(Voice->Gain, Case.Gain) << Case.bFocused << " " << Case.Unfocused;
	}
	// The multiplier belongs to the whole process and outlasts this copy, so it is put to zero for
	// the tests that run later.
	FApp::SetUnfocusedVolumeMultiplier(0.0f);
}
