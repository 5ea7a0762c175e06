/*
 * Checks how background music behaves: which track a requested id leads to, how one track fades
 * into another, and how a short track is fed endlessly to the audio device. Each test writes small
 * WAV files to a temporary pack, starts a game copy on it and calls the sound object directly.
 * Results are read from the device's event records and voice states, so ticking the copy is what
 * moves fades and playback forward.
 */
#include "SoundFixture.h"

#include "Components/AudioComponent.h"
#include "Sound/SoundWaveProcedural.h"

#include <vector>

TEST(MusicTest, SwitchingFadesBetweenTracksAndKeepsATrackPlaying)
{
	FSoundPack Pack;
	Pack.Write("music", "meadow", FWavBuilder::Pcm16(1000, 1, 0.25));
	Pack.Write("music", "forest", FWavBuilder::Pcm16(1000, 2, 0.25));
	Pack.Write("music", "forest_town", FWavBuilder::Pcm16(1000, 1, 0.25));
	FSoundCopy Copy(Pack);
	URpgSound* Sound = Copy.Sound();
	ASSERT_NE(Sound, nullptr);

	// Each step: the id passed, the track then playing, and whether the old track fades out and a new
	// one fades in.
	struct FStep
	{
		const char* Id;
		const char* Current;
		bool bFadesOut;
		bool bFadesIn;
	};
	const FStep Steps[] = {
		{"meadow", "meadow", false, true},
		{"meadow", "meadow", false, false},
		// The meadow's town has no track of its own: the region's plays on.
		{"meadow_town", "meadow", false, false},
		{"meadow", "meadow", false, false},
		{"MEADOW_TOWN", "meadow", false, false},
		{"forest", "forest", true, true},
		{"forest_town", "forest_town", true, true},
		{"forest", "forest", true, true},
		// A place without any track leaves silence.
		{"swamp", "swamp", true, false},
		{"swamp_town", "swamp", false, false},
		{"meadow", "meadow", false, true},
		{"", "", true, false},
		{"", "", false, false},
	};
	int32 Index = 0;
	for (const FStep& Step : Steps)
	{
		// Taken before the switch, because Music is replaced by it; the counts below are compared
		// as differences since the records pile up over all steps.
		const TWeakObjectPtr<UAudioComponent> Before = Sound->Music;
		const int32 FadeOuts = Copy.CountRecords(EAudioEvent::FadeOut);
		const int32 FadeIns = Copy.CountRecords(EAudioEvent::FadeIn);
		Sound->SwitchMusic(FName(Step.Id));
		EXPECT_EQ(Sound->RequestedMusic, FName(Step.Id)) << Index;
		EXPECT_EQ(Sound->CurrentMusic, FName(Step.Current)) << Index;
		EXPECT_EQ(Copy.CountRecords(EAudioEvent::FadeOut) - FadeOuts, Step.bFadesOut ? 1 : 0) << Index;
		EXPECT_EQ(Copy.CountRecords(EAudioEvent::FadeIn) - FadeIns, Step.bFadesIn ? 1 : 0) << Index;
		// The fade out is recorded before the fade in, so when both happen it is the second record
		// from the end, otherwise the last.
		if (Step.bFadesOut)
		{
			const FAudioPlayRecord& Out = Copy.Records()[Copy.Records().Num() - (Step.bFadesIn ? 2 : 1)];
			EXPECT_EQ(Out.Component.Get(), Before.Get()) << Index;
			EXPECT_FLOAT_EQ(Out.FadeDuration, 2.0f) << Index;
			EXPECT_FLOAT_EQ(Out.FadeVolume, 0.0f) << Index;
		}
		if (Step.bFadesIn)
		{
			const FAudioPlayRecord& In = Copy.Records().Last();
			EXPECT_EQ(In.Component.Get(), Sound->Music.Get()) << Index;
			EXPECT_FLOAT_EQ(In.FadeDuration, 2.0f) << Index;
			EXPECT_FLOAT_EQ(In.FadeVolume, 1.0f) << Index;
			EXPECT_FLOAT_EQ(In.VolumeMultiplier, 0.35f) << Index;
			EXPECT_FALSE(In.bLocated) << Index;
			EXPECT_TRUE(In.bLooping) << Index;
			EXPECT_EQ(In.SoundGroup, SOUNDGROUP_Music) << Index;
		}
		else if (!Step.bFadesOut)
		{
			EXPECT_EQ(Sound->Music.Get(), Before.Get()) << "no restart, step " << Index;
		}
		// Without a fade in, a component is left only if one was playing and was not faded out:
		// "swamp" drops it, and "swamp_town" then finds none.
		if (!Step.bFadesIn)
		{
			EXPECT_EQ(Sound->Music.IsValid(), !Step.bFadesOut && Before.IsValid()) << Index;
		}
		// Half a second is shorter than the two-second fade, so later steps switch while older
		// tracks are still fading out.
		Copy.Tick(0.5f);
		++Index;
	}
	// Another 2.5 s outlasts the 2 s fade of the last track.
	Copy.Tick(0.5f, 5);
	EXPECT_TRUE(Copy.Device().GetActiveSounds().IsEmpty()) << "every faded track ended";
}

TEST(MusicTest, ATrackLoopsWithoutAGap)
{
	FSoundPack Pack;
	// A quarter second of stereo at 1 kHz: 1000 bytes.
	Pack.Write("music", "crypt", FWavBuilder::Pcm16(1000, 2, 0.25));
	FSoundCopy Copy(Pack);
	Copy.Sound()->SwitchMusic("crypt");
	const TWeakObjectPtr<UAudioComponent> Music = Copy.Sound()->Music;
	ASSERT_TRUE(Music.IsValid());
	Copy.Tick(0.1f, 30);
	ASSERT_TRUE(Music.IsValid() && Music->IsPlaying());
	const TArray<FAudioVoiceState> Voices = Copy.Device().GetActiveSounds();
	ASSERT_EQ(Voices.Num(), 1);
	// At 4000 bytes per second, 30 ticks of 0.1 s use 12000 bytes, which is twelve passes through
	// the 1000-byte track.
	EXPECT_EQ(Voices[0].BytesConsumed, 12000) << "three seconds, never short";
}

// The amount queued is the larger of the request, at two bytes per sample, and one second of
// sound. A request of 1500 mono samples gives 3000 bytes, while zero or negative requests still
// give 2000.
TEST(MusicTest, FeedQueuesAtLeastASecondAndWrapsRoundTheTrack)
{
	struct FCase
	{
		uint16 Channels;
		uint32 PcmBytes;
		int32 SamplesRequired;
		int64 Queued;
		int64 Position;
	};
	// At 1 kHz a second is 2000 bytes of mono and 4000 of stereo.
	const FCase Cases[] = {
		{1, 10, 100, 2000, 0},
		{1, 6, 0, 2000, 2},
		{1, 10, 1500, 3000, 0},
		// 6002 bytes rounded up to whole 4-byte frames.
		{2, 12, 3001, 6004, 4},
		{2, 4000, 10, 4000, 0},
		{2, 6000, 10, 4000, 4000},
		{1, 10, -5, 2000, 0},
	};
	FSoundPack Pack;
	FSoundCopy Copy(Pack);
	for (const FCase& Case : Cases)
	{
		const int32 Index = static_cast<int32>(&Case - Cases);
		FRpgWav Parsed;
		FString Error;
		ASSERT_TRUE(ParseWav(FWavBuilder().Fmt(1, Case.Channels, 1000, 16).Data(Case.PcmBytes).Get(), Parsed, Error)) << *Error;
		TSharedPtr<FRpgMusicFeed> Feed = MakeShared<FRpgMusicFeed>();
		Feed->Wav = MakeShared<FRpgWav>(Parsed);
		Feed->BytesPerSecond = Parsed.GetBytesPerSecond();
		Feed->BytesPerFrame = Parsed.Channels * 2;
		USoundWaveProcedural* Wave = Copy.Sound()->MakeSoundWave(1000, Case.Channels, 10000.0f);

		// The second round starts where the first stopped. With 6 bytes of track, 2000 queued
		// bytes leave position 2, and the next 2000 leave 4.
		for (int32 Round = 0; Round < 2; ++Round)
		{
			const int64 StartPosition = Feed->ReadPosition;
			URpgSound::FeedMusic(Wave, Case.SamplesRequired, Feed);
			ASSERT_EQ(Wave->GetAvailableAudioByteCount(), Case.Queued) << Index;
			std::vector<uint8> Out(static_cast<size_t>(Case.Queued));
			// This drains the queue, so the next round again sees only what its own feed added.
			Wave->GeneratePCMData(Out.data(), static_cast<int32>(Case.Queued / 2));
			for (int64 i = 0; i < Case.Queued; ++i)
			{
				ASSERT_EQ(Out[static_cast<size_t>(i)], Parsed.Pcm[static_cast<int32>((StartPosition + i) % Parsed.Pcm.Num())]) << Index << " byte " << i;
			}
			EXPECT_EQ(Feed->ReadPosition, (StartPosition + Case.Queued) % Parsed.Pcm.Num()) << Index;
			if (Round == 0)
			{
				EXPECT_EQ(Feed->ReadPosition, Case.Position) << Index;
			}
		}
	}
}
