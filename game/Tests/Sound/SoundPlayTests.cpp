/*
 * Checks loading and one-shot playback: which files are accepted and remembered, how a sound is
 * placed, how often it may start, when it stops and which machine hears it. The tests write files
 * to a temporary pack, ask for sounds by folder and id, and compare the answer with the device's
 * records and the captured log. The answer and the records can differ, since a start skipped for
 * coming too soon still answers true. Time passes only through ticks, so the repeat limit and the
 * stop timers depend on the exact steps used.
 */
#include "SoundFixture.h"

#include "Components/AudioComponent.h"
#include "Engine/Player.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "Logging/LogMacros.h"

namespace
{
// An unset place asks for a flat sound, heard without position or attenuation.
const TOptional<FVector> NoPlace;

// 0.5 s of mono at 8 kHz unless told otherwise.
TArray<uint8> ShortSound(double Seconds = 0.5, uint16 Channels = 1)
{
	return FWavBuilder::Pcm16(8000, Channels, Seconds);
}
} // namespace

TEST(SoundLoadTest, MissingOrBrokenFilesPlayNothingAndAreNotReadAgain)
{
	FSoundPack Pack;
	// Eight bits per sample makes a well-formed file that is still refused, as only 16-bit sound
	// is accepted.
	Pack.Write("sfx", "broken", FWavBuilder().Fmt(1, 1, 8000, 8).Data(100).Get());
	FSoundCopy Copy(Pack);
	FLogCapture Log;
	EXPECT_FALSE(Copy.Sound()->PlaySoundById("missing", NoPlace, "sfx"));
	EXPECT_FALSE(Copy.Sound()->PlaySoundById("broken", NoPlace, "sfx"));
	EXPECT_TRUE(Log.Contains(FString::Printf("Sound %s can't be played: it has 8 bits per sample instead of 16", Pack.PathOf("sfx", "broken").c_str()), ELogVerbosity::Warning));

	// Good files appear where both were looked for: the copy keeps its first answer.
	Pack.Write("sfx", "missing", ShortSound());
	// Both files are now playable, so a second read would succeed and show up as a true answer.
	Pack.Write("sfx", "broken", ShortSound());
	EXPECT_FALSE(Copy.Sound()->PlaySoundById("missing", NoPlace, "sfx"));
	EXPECT_FALSE(Copy.Sound()->PlaySoundById("broken", NoPlace, "sfx"));
	EXPECT_FALSE(PlaySoundAt(Copy.World.get(), "missing", FVector(1.0, 2.0, 3.0), "sfx"));
	EXPECT_TRUE(Copy.Records().IsEmpty());
	// The missing file gives no such line, and the repeated request for the broken one adds none.
	EXPECT_EQ(CountLinesContaining(Log, "can't be played"), 1) << "the broken file is reported once";

	// Another copy of the game in this process looks for itself.
	FSoundCopy Other(Pack);
	// What was found or not found is remembered per game copy, not for the whole process, so a new
	// copy sees the files written since.
	EXPECT_TRUE(Other.Sound()->PlaySoundById("missing", NoPlace, "sfx"));
	EXPECT_TRUE(Copy.Records().IsEmpty());
}

TEST(SoundLoadTest, AnAbsurdlyLargeFileIsRefusedUnread)
{
	FSoundPack Pack;
	// The file starts out playable and is then stretched to one byte over the limit, so its size
	// alone is the reason for the refusal.
	Pack.Write("music", "endless", ShortSound());
	// Sparse, so the test writes next to nothing.
	std::filesystem::resize_file(Pack.PathOf("music", "endless"), static_cast<uintmax_t>(RpgMaxWavFileBytes) + 1);
	FSoundCopy Copy(Pack);
	FLogCapture Log;
	EXPECT_FALSE(LoadWav(Copy.World.get(), "music", "endless"));
	EXPECT_TRUE(Log.Contains(FString::Printf("Sound %s can't be played: at 268435457 bytes it is larger than 268435456", Pack.PathOf("music", "endless").c_str()), ELogVerbosity::Warning));
}

TEST(SoundLoadTest, DecodesOnceAndKeepsTheSoundWhenTheFileGoes)
{
	FSoundPack Pack;
	Pack.Write("music", "meadow", ShortSound(0.25, 2));
	FSoundCopy Copy(Pack);
	const TSharedPtr<const FRpgWav> First = LoadWav(Copy.World.get(), "music", "meadow");
	ASSERT_TRUE(First);
	EXPECT_EQ(First->Channels, 2);
	EXPECT_EQ(First->SampleRate, 8000);
	// With the file gone, only the decoded sound kept in memory can answer the calls below.
	Pack.Remove("music", "meadow");
	// Comparing pointers proves that the same decoded object is shared, not an equal one decoded
	// again.
	EXPECT_EQ(LoadWav(Copy.World.get(), "music", "MEADOW").get(), First.get()) << "ids compare without case";

	// A new level of the same copy still has it.
	Copy.World.reset(UWorld::CreateWorld(Copy.GameInstance.get(), NM_Standalone));
	// The sound outlives the world it was first loaded through, because the game instance is still
	// the same.
	EXPECT_EQ(LoadWav(Copy.World.get(), "music", "meadow").get(), First.get());
}

TEST(SoundLoadTest, FindsTheFileWhoseNameDiffersOnlyInCase)
{
	FSoundPack Pack;
	// Both the name and the extension differ in case from what is asked for, so WriteFile is used
	// with a full path; Write would add a lower-case extension.
	FSoundPack::WriteFile(std::filesystem::path(*Pack.Dir()) / "audio" / "sfx" / "Hit_Fire.WAV", ShortSound());
	FSoundCopy Copy(Pack);
	EXPECT_TRUE(LoadWav(Copy.World.get(), "sfx", "hit_fire"));
}

TEST(SoundLoadTest, NamesThatWouldLeaveTheAudioFolderCountAsMissing)
{
	FSoundPack Pack;
	// Playable files wait where each refused name would lead.
	FSoundPack::WriteFile(std::filesystem::path(*Pack.Dir()) / "audio" / "secret.wav", ShortSound());
	FSoundPack::WriteFile(std::filesystem::path(*Pack.Dir()) / "secret.wav", ShortSound());
	// This file lies inside the right folder, so only the leading dot can cause the refusal.
	Pack.Write("sfx", ".hidden", ShortSound());
	FSoundCopy Copy(Pack);
	struct FCase
	{
		const char* Folder;
		const char* Id;
	};
	const FCase Cases[] = {
		{"sfx", "../secret"}, {"sfx", "../../secret"}, {"..", "secret"}, {"sfx/..", "secret"}, {"sfx", ".hidden"},
		{"sfx", "/tmp/secret"}, {"", "secret"}, {"sfx", "a\\b"}, {"sfx", "c:secret"},
	};
	FLogCapture Log;
	for (const FCase& Case : Cases)
	{
		// Every name is tried through both loading and playing, which makes eighteen requests for
		// nine names; the log must still hold only nine refusals.
		EXPECT_FALSE(LoadWav(Copy.World.get(), Case.Folder, Case.Id)) << Case.Folder << " / " << Case.Id;
		EXPECT_FALSE(Copy.Sound()->PlaySoundById(Case.Id, NoPlace, Case.Folder)) << Case.Folder << " / " << Case.Id;
	}
	EXPECT_TRUE(Log.Contains("Sound '../secret' in 'sfx' refused: the name would leave the pack's audio folder", ELogVerbosity::Warning));
	EXPECT_EQ(CountLinesContaining(Log, "refused"), static_cast<int32>(std::size(Cases))) << "each refused name is reported once";
	EXPECT_TRUE(Copy.Records().IsEmpty());
}

TEST(SoundLoadTest, NothingLoadsWithoutAPackOrAnId)
{
	FSoundPack Pack;
	Pack.Write("sfx", "click", ShortSound());
	// The file exists and the folder is set, but the pack is marked as not loaded, and that alone
	// must prevent loading.
	FSoundCopy Unloaded(Pack, NM_Standalone, false);
	EXPECT_FALSE(LoadWav(Unloaded.World.get(), "sfx", "click"));
	EXPECT_FALSE(LoadWav(nullptr, "sfx", "click"));
	FSoundCopy Loaded(Pack);
	EXPECT_FALSE(LoadWav(Loaded.World.get(), "sfx", NAME_None));
	// The same file loads once pack, world and id are all present, so the refusals above were not
	// caused by the file.
	EXPECT_TRUE(LoadWav(Loaded.World.get(), "sfx", "click"));
}

TEST(SoundPlayTest, PlaysFlatOrAtAPlaceWithTheFolderAttenuation)
{
	FSoundPack Pack;
	Pack.Write("sfx", "loot", ShortSound(0.5, 2));
	Pack.Write("sfx", "hit_fire", ShortSound());
	Pack.Write("enemies", "wolf_aggro", ShortSound());
	FSoundCopy Copy(Pack);
	URpgSound* Sound = Copy.Sound();
	ASSERT_NE(Sound, nullptr);
	const FVector Place(100.0, 200.0, 300.0);

	struct FCase
	{
		const char* Id;
		const char* Folder;
		bool bLocated;
		double Reference;
		double Max;
		int32 Channels;
	};
	const FCase Cases[] = {
		{"loot", "sfx", false, 0.0, 0.0, 2},
		{"hit_fire", "sfx", true, 500.0, 4500.0, 1},
		{"wolf_aggro", "enemies", true, 1500.0, 8000.0, 1},
	};
	// All three sounds start without a tick between them, which works because the repeat limit
	// applies to each id separately.
	for (const FCase& Case : Cases)
	{
		ASSERT_TRUE(Sound->PlaySoundById(Case.Id, Case.bLocated ? TOptional<FVector>(Place) : NoPlace, Case.Folder)) << Case.Id;
		// Fetched again after every start, since adding a record may move the array's contents.
		const FAudioPlayRecord& R = Copy.Records().Last();
		EXPECT_EQ(R.Event, EAudioEvent::Play) << Case.Id;
		EXPECT_EQ(R.bLocated, Case.bLocated) << Case.Id;
		EXPECT_EQ(R.bSpatialized, Case.bLocated) << Case.Id;
		EXPECT_FLOAT_EQ(R.VolumeMultiplier, 0.8f) << Case.Id;
		EXPECT_FLOAT_EQ(R.PitchMultiplier, 1.0f) << Case.Id;
		EXPECT_EQ(R.SampleRate, 8000) << Case.Id;
		EXPECT_EQ(R.NumChannels, Case.Channels) << Case.Id;
		EXPECT_EQ(R.SoundGroup, 0) << Case.Id;
		EXPECT_FALSE(R.bLooping) << Case.Id;
		// Flat sounds carry no attenuation at all, so the distances are checked only for placed
		// ones.
		EXPECT_EQ(R.bHasAttenuation, Case.bLocated) << Case.Id;
		if (Case.bLocated)
		{
			EXPECT_EQ(R.Location, Place) << Case.Id;
			EXPECT_DOUBLE_EQ(R.Attenuation.GetReferenceDistance(), Case.Reference) << Case.Id;
			EXPECT_DOUBLE_EQ(R.Attenuation.GetMaxDistance(), Case.Max) << Case.Id;
		}
	}

	// The attenuations are made once and shared by later sounds.
	USoundAttenuation* Effects = Sound->Attenuation;
	// Sounds from "enemies" use this one, which carries further: 1500 to 8000 units against 500 to
	// 4500 for "sfx".
	USoundAttenuation* Voices = Sound->VoiceAttenuation;
	ASSERT_TRUE(Effects && Voices);
	EXPECT_NE(Effects, Voices);
	// Gets past the 0.06 s repeat limit. Without it "hit_fire" would be skipped but still answer
	// true, and the last record would belong to the wolf.
	Copy.Tick(0.1f);
	ASSERT_TRUE(Sound->PlaySoundById("hit_fire", Place, "sfx"));
	EXPECT_EQ(Sound->Attenuation, Effects);
	EXPECT_EQ(Copy.Records().Last().Component->AttenuationSettings, Effects);
}

// The limit is kept per id, ignoring case, folder and place, and is measured from the last real
// start. "hit" starts at 0 s, is skipped at 0.05 s and starts again at 0.07 s, so the skipped
// attempt did not extend the wait. "step" starts at 0.05 s, is skipped at 0.07 s and starts at
// 0.17 s.
TEST(SoundPlayTest, OneStartPerIdEverySixHundredthsOfASecond)
{
	FSoundPack Pack;
	Pack.Write("sfx", "hit", ShortSound());
	Pack.Write("enemies", "hit", ShortSound());
	Pack.Write("sfx", "step", ShortSound());
	FSoundCopy Copy(Pack);
	URpgSound* Sound = Copy.Sound();

	// Each step: how long after the previous one, which sound, and whether it starts.
	struct FStep
	{
		float After;
		const char* Id;
		const char* Folder;
		bool bAtPlace;
		bool bStarts;
	};
	const FStep Steps[] = {
		{0.0f, "hit", "sfx", false, true},
		{0.05f, "hit", "enemies", true, false},
		{0.0f, "step", "sfx", false, true},
		{0.0f, "HIT", "sfx", true, false},
		{0.02f, "hit", "sfx", false, true},
		{0.0f, "step", "sfx", false, false},
		{0.1f, "step", "sfx", true, true},
		{0.1f, "hit", "enemies", true, true},
	};
	int32 Index = 0;
	for (const FStep& Step : Steps)
	{
		// A step with no delay runs in the same frame as the one before it, so the game clock does
		// not move.
		if (Step.After > 0.0f)
		{
			Copy.Tick(Step.After);
		}
		const int32 Before = Copy.CountRecords(EAudioEvent::Play);
		EXPECT_TRUE(Sound->PlaySoundById(Step.Id, Step.bAtPlace ? TOptional<FVector>(FVector(5.0, 0.0, 0.0)) : NoPlace, Step.Folder)) << "a skipped start still answers true, step " << Index;
		EXPECT_EQ(Copy.CountRecords(EAudioEvent::Play) - Before, Step.bStarts ? 1 : 0) << "step " << Index;
		++Index;
	}
}

TEST(SoundPlayTest, EachSoundIsStoppedJustAfterItsLength)
{
	FSoundPack Pack;
	Pack.Write("sfx", "swing", ShortSound(0.5));
	FSoundCopy Copy(Pack);
	ASSERT_TRUE(Copy.Sound()->PlaySoundById("swing", NoPlace, "sfx"));
	// A weak pointer lets the test notice that the component was destroyed without keeping it
	// alive.
	const TWeakObjectPtr<UAudioComponent> Component = Copy.Records().Last().Component;
	ASSERT_TRUE(Component.IsValid());
	Copy.Tick(0.1f, 5);
	EXPECT_TRUE(Component.IsValid() && Component->IsPlaying()) << "0.5 s played, the stop is due at 0.6 s";
	// Brings the clock to 0.65 s, just past the stop due 0.1 s after the sound's own length.
	Copy.Tick(0.15f);
	EXPECT_FALSE(Component.IsValid()) << "stopped and destroyed";
	EXPECT_EQ(Copy.Records().Last().Event, EAudioEvent::Stop);
	EXPECT_TRUE(Copy.Device().GetActiveSounds().IsEmpty());
}

// Only the "speech" folder follows the one-at-a-time rule. The lines last 3 s, so none can end by
// itself before the second spoken line starts, and a component gone by then must have been
// stopped.
TEST(SoundPlayTest, ANewSpokenLineCutsOffThePreviousOneOnly)
{
	FSoundPack Pack;
	Pack.Write("speech", "greeting", ShortSound(3.0));
	Pack.Write("speech", "offer", ShortSound(3.0));
	Pack.Write("npcs", "babble_1", ShortSound(3.0));
	Pack.Write("sfx", "step", ShortSound(3.0));
	Pack.Write("enemies", "wolf_idle_1", ShortSound(3.0));
	FSoundCopy Copy(Pack);
	URpgSound* Sound = Copy.Sound();
	// Looks up the latest start rather than the last record, because a new spoken line also causes
	// a stop to be recorded.
	auto PlayedComponent = [&Copy]() { return Copy.LastStarted(); };

	ASSERT_TRUE(Sound->PlaySoundById("greeting", FVector(0.0, 0.0, 0.0), "speech"));
	const TWeakObjectPtr<UAudioComponent> Greeting = PlayedComponent();
	ASSERT_TRUE(Sound->PlaySoundById("step", NoPlace, "sfx"));
	const TWeakObjectPtr<UAudioComponent> Step = PlayedComponent();
	ASSERT_TRUE(Sound->PlaySoundById("wolf_idle_1", FVector(10.0, 0.0, 0.0), "enemies"));
	const TWeakObjectPtr<UAudioComponent> Voice = PlayedComponent();
	ASSERT_TRUE(Sound->PlaySoundById("babble_1", NoPlace, "npcs"));
	const TWeakObjectPtr<UAudioComponent> Babble = PlayedComponent();
	Copy.Tick(0.5f);
	EXPECT_TRUE(Greeting.IsValid() && Greeting->IsPlaying()) << "effects, voices and fallback lines overlap a spoken line";
	// The babble from "npcs" started later but did not take over LastSpeech.
	EXPECT_EQ(Sound->LastSpeech.Get(), Greeting.Get());

	// The first line had a place and this one is flat: the cut-off does not depend on how either
	// is played.
	ASSERT_TRUE(Sound->PlaySoundById("offer", NoPlace, "speech"));
	const TWeakObjectPtr<UAudioComponent> Offer = PlayedComponent();
	EXPECT_FALSE(Greeting.IsValid()) << "the previous line was stopped";
	EXPECT_EQ(Sound->LastSpeech.Get(), Offer.Get());
	for (const TWeakObjectPtr<UAudioComponent>& Playing : {Offer, Step, Voice, Babble})
	{
		EXPECT_TRUE(Playing.IsValid() && Playing->IsPlaying());
	}

	// The stop timer of a line already cut off finds nothing to stop.
	Copy.Tick(0.5f, 7);
	EXPECT_TRUE(Copy.Device().GetActiveSounds().IsEmpty());
}

TEST(SoundRoutingTest, EveryCopyWithEarsPlaysItsOwnAndADedicatedServerHasNone)
{
	FSoundPack Pack;
	Pack.Write("sfx", "hurt", ShortSound());
	struct FCase
	{
		ENetMode Mode;
		bool bHasSound;
	};
	const FCase Cases[] = {{NM_Standalone, true}, {NM_ListenServer, true}, {NM_Client, true}, {NM_DedicatedServer, false}};
	for (const FCase& Case : Cases)
	{
		FSoundCopy Copy(Pack, Case.Mode);
		EXPECT_EQ(URpgSound::Get(Copy.World.get()) != nullptr, Case.bHasSound) << Case.Mode;
		EXPECT_EQ(PlaySoundAt(Copy.World.get(), "hurt", FVector(1.0, 2.0, 3.0), "sfx"), Case.bHasSound) << Case.Mode;
		// Lets the repeat limit for "hurt" run out; otherwise the second start would be skipped
		// and only one record made.
		Copy.Tick(0.1f);
		EXPECT_EQ(PlaySoundAt(Copy.World.get(), "hurt", NoPlace, "sfx"), Case.bHasSound) << Case.Mode;
		EXPECT_FALSE(PlaySoundAt(Copy.World.get(), "nothing", FVector(1.0, 2.0, 3.0), "sfx")) << Case.Mode;
		// The copy may have no audio subsystem or device, so both are checked before the records
		// are touched.
		FAudioDevice* Device = Copy.Audio() ? Copy.Audio()->GetAudioDevice() : nullptr;
		const int32 Played = Device ? Copy.CountRecords(EAudioEvent::Play) : 0;
		EXPECT_EQ(Played, Case.bHasSound ? 2 : 0) << Case.Mode;
		if (Case.bHasSound)
		{
			// Records keep the order of the calls: the placed sound came first, the flat one
			// second.
			EXPECT_TRUE(Copy.Records()[0].bLocated);
			EXPECT_FALSE(Copy.Records()[1].bLocated);
		}
	}
	EXPECT_EQ(URpgSound::Get(nullptr), nullptr);
}

// The pawn's controller decides who hears the sound: it plays here only if that controller has a
// local player. The call's effect is judged by the records alone, so each case gets a fresh copy
// with none.
TEST(SoundRoutingTest, APlayersSoundPlaysOnlyWhereThatPlayerSits)
{
	FSoundPack Pack;
	Pack.Write("sfx", "level_up", ShortSound());
	enum class EControl
	{
		LocalPlayer,
		RemotePlayer,
		Nobody,
	};
	struct FCase
	{
		ENetMode Mode;
		EControl Control;
		bool bPlays;
	};
	const FCase Cases[] = {
		{NM_ListenServer, EControl::LocalPlayer, true},
		{NM_Standalone, EControl::LocalPlayer, true},
		// A remote player hears it through the controller's client call, which is not here yet.
		{NM_ListenServer, EControl::RemotePlayer, false},
		{NM_DedicatedServer, EControl::RemotePlayer, false},
		{NM_ListenServer, EControl::Nobody, false},
	};
	for (const FCase& Case : Cases)
	{
		FSoundCopy Copy(Pack, Case.Mode);
		APawn* Pawn = Copy.World->SpawnActor<APawn>();
		ASSERT_NE(Pawn, nullptr);
		if (Case.Control != EControl::Nobody)
		{
			APlayerController* Controller = Copy.World->SpawnActor<APlayerController>();
			ASSERT_NE(Controller, nullptr);
			if (Case.Control == EControl::LocalPlayer)
			{
				// Attaching a local player is what makes the controller local; one left without it
				// stands for a remote player. This is done before the pawn is possessed.
				Controller->SetPlayer(NewObject<ULocalPlayer>(Copy.GameInstance.get()));
			}
			Controller->Possess(Pawn);
		}
		PlaySoundForPlayer(Pawn, "level_up");
		// A null pawn is accepted and must not add a start.
		PlaySoundForPlayer(nullptr, "level_up");
		FAudioDevice* Device = Copy.Audio() ? Copy.Audio()->GetAudioDevice() : nullptr;
		const int32 Played = Device ? Copy.CountRecords(EAudioEvent::Play) : 0;
		const int32 Index = static_cast<int32>(&Case - Cases);
		// Asserted rather than expected, because the check below reads the first record, which
		// must exist.
		ASSERT_EQ(Played, Case.bPlays ? 1 : 0) << Index;
		if (Case.bPlays)
		{
			// The player's own sound is flat even though the pawn has a position in the world.
			EXPECT_FALSE(Copy.Records()[0].bLocated) << Index;
		}
	}
}
