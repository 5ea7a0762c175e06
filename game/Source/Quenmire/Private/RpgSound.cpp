/*
 * Loads 16-bit WAV files from the current pack and plays them as one-shot effects, speech or
 * looping music. A request enters through PlaySoundAt or PlaySoundForPlayer, which decide whether
 * it is played here or sent over the network; local playback goes to URpgSound, which gets the
 * samples from LoadWav. LoadWav looks in the cache of the game instance first and only then reads
 * and parses the file. The samples are fed to procedural sound waves, so one-shots need a timer to
 * stop them and music is refilled on demand by FeedMusic.
 */
#include "RpgSound.h"

#include "RpgPlayerController.h"

#include "Components/AudioComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "HAL/FileManager.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Quenmire.h"
#include "RpgGameState.h"
#include "RpgPackSubsystem.h"
#include "Sound/SoundAttenuation.h"
#include "Sound/SoundGroups.h"
#include "Sound/SoundWaveProcedural.h"
#include "Subsystems/GameInstanceSubsystem.h"

#include <algorithm>
#include <cstring>

// Decoded sounds of one copy of the game, kept across its levels and pack changes. Keyed by full path
// ignoring case; a null entry is a path that failed and is never read again.
class URpgWavCache : public UGameInstanceSubsystem
{
	GENERATED_BODY(URpgWavCache, UGameInstanceSubsystem)

public:
	TMap<FString, TSharedPtr<const FRpgWav>> Wavs;
};

double FRpgWav::GetLength() const
{
	// Bytes divided by bytes per second gives seconds. The lower bound of 1 avoids a division by
	// zero when the rate is zero.
	return static_cast<double>(Pcm.Num()) / static_cast<double>(std::max<int64>(GetBytesPerSecond(), 1));
}

// Walks the chunks of a RIFF file and accepts only 16-bit integer PCM in mono or stereo. OutWav is
// cleared at the start and filled only on success; on failure OutError holds the end of a
// sentence, which ReadWav puts in its log line.
bool ParseWav(const uint8* Bytes, int64 NumBytes, FRpgWav& OutWav, FString& OutError)
{
	OutWav = FRpgWav();
	// Built byte by byte, lowest first, so neither alignment nor the machine's byte order matters.
	// The bytes 44 AC 00 00 read as 44100. None of these helpers checks bounds; their callers do.
	auto U16 = [Bytes](int64 At) { return static_cast<uint32>(Bytes[At]) | static_cast<uint32>(Bytes[At + 1]) << 8; };
	auto U32 = [&U16](int64 At) { return U16(At) | U16(At + 2) << 16; };
	auto IdIs = [Bytes](int64 At, const char* Id) { return std::memcmp(Bytes + At, Id, 4) == 0; };

	if (!Bytes || NumBytes <= 11 || !IdIs(0, "RIFF") || !IdIs(8, "WAVE"))
	{
		OutError = "it is not a RIFF WAVE file";
		return false;
	}
	// Twenty bytes are the 12-byte file header plus one 8-byte chunk header, the least that the
	// walk below can read.
	if (NumBytes <= 19)
	{
		OutError = "it holds no chunks";
		return false;
	}
	bool bHasFormat = false;
	uint32 Format = 0;
	uint32 Channels = 0;
	uint32 SampleRate = 0;
	uint32 Bits = 0;
	TArray<uint8> Pcm;
	// Sizes come from the file, so the walk is done in 64 bits and compares against what is left.
	for (int64 Pos = 20; Pos <= NumBytes;)
	{
		// Pos is the start of a chunk's contents, with the id 8 bytes and the size 4 bytes before
		// it. The first header is at 12, so Pos starts at 20; a 16-byte format chunk moves it to
		// 44.
		const int64 Size = U32(Pos - 4);
		// A chunk that claims more than is left ends the walk. What was read before it is kept,
		// but the cut chunk itself is not used.
		if (Size > NumBytes - Pos)
		{
			break;
		}
		// The last field read ends at byte 15 of the chunk, so it must hold at least 16 bytes.
		if (IdIs(Pos - 8, "fmt ") && Size > 15)
		{
			bHasFormat = true;
			Format = U16(Pos);
			Channels = U16(Pos + 2);
			SampleRate = U32(Pos + 4);
			Bits = U16(Pos + 14);
		}
		else if (IdIs(Pos - 8, "data"))
		{
			// Several data chunks are joined. A trailing odd byte is dropped, because half a
			// sample would shift all that follows.
			Pcm.Append(Bytes + Pos, static_cast<int32>(Size - Size % 2));
		}
		// Chunks are padded to an even length and the padding isn't part of the size: a size of 5
		// advances by 5 + 1 + 8 = 14.
		Pos += Size + Size % 2 + 8;
	}
	if (!bHasFormat)
	{
		OutError = "it has no format chunk";
		return false;
	}
	if (Format != 1)
	{
		OutError = FString::Printf("its samples are not integer PCM (format %u)", Format);
		return false;
	}
	if (Bits != 16)
	{
		OutError = FString::Printf("it has %u bits per sample instead of 16", Bits);
		return false;
	}
	if (Channels != 1 && Channels != 2)
	{
		OutError = FString::Printf("it has %u channels instead of 1 or 2", Channels);
		return false;
	}
	if (SampleRate < USoundWave::MinSampleRate || SampleRate > USoundWave::MaxSampleRate)
	{
		OutError = FString::Printf("its sample rate of %u Hz is outside %u to %u", SampleRate, USoundWave::MinSampleRate, USoundWave::MaxSampleRate);
		return false;
	}
	const int32 FrameBytes = static_cast<int32>(Channels) * 2;
	// Cuts off an incomplete last frame, so the channels can't get out of step. In stereo a frame
	// is 4 bytes, and 10 bytes become 8.
	Pcm.SetNum(Pcm.Num() - Pcm.Num() % FrameBytes);
	if (Pcm.IsEmpty())
	{
		OutError = "it holds no samples";
		return false;
	}
	OutWav.Pcm = std::move(Pcm);
	OutWav.SampleRate = static_cast<int32>(SampleRate);
	OutWav.Channels = static_cast<int32>(Channels);
	return true;
}

namespace
{
// Packs are often made on systems that ignore case, so a file whose name differs only in case is
// taken when the exact name is missing.
FString FindFileIgnoringCase(const FString& Path)
{
	// FileSize is negative for a missing file.
	if (IFileManager::Get().FileSize(*Path) >= 0)
	{
		return Path;
	}
	const FString Wanted = FPaths::GetCleanFilename(Path);
	TArray<FString> Names;
	IFileManager::Get().FindFiles(Names, *FPaths::GetPath(Path), "wav");
	for (const FString& Name : Names)
	{
		// FString's == ignores case, which is what makes this match.
		if (Name == Wanted)
		{
			return FPaths::Combine(FPaths::GetPath(Path), Name);
		}
	}
	return FString();
}

TSharedPtr<const FRpgWav> ReadWav(const FString& Path)
{
	const FString Found = FindFileIgnoringCase(Path);
	if (Found.IsEmpty())
	{
		// A missing file is logged only as Verbose, since callers such as the speech code expect
		// gaps and fall back; files that exist but fail give a warning.
		UE_LOG(LogQuenmire, Verbose, "No sound at %s", *Path);
		return nullptr;
	}
	const int64 FileSize = IFileManager::Get().FileSize(*Found);
	// Checked before loading, so an oversized file never takes up memory.
	if (FileSize > RpgMaxWavFileBytes)
	{
		UE_LOG(LogQuenmire, Warning, "Sound %s can't be played: at %lld bytes it is larger than %lld", *Found, static_cast<long long>(FileSize), static_cast<long long>(RpgMaxWavFileBytes));
		return nullptr;
	}
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArray(Bytes, Found))
	{
		UE_LOG(LogQuenmire, Warning, "Sound %s can't be read", *Found);
		return nullptr;
	}
	TSharedPtr<FRpgWav> Wav = MakeShared<FRpgWav>();
	FString Error;
	if (!ParseWav(Bytes, *Wav, Error))
	{
		UE_LOG(LogQuenmire, Warning, "Sound %s can't be played: %s", *Found, *Error);
		return nullptr;
	}
	return Wav;
}
} // namespace

// Returns null for a missing game instance, a pack that isn't loaded, an empty id or a file that
// can't be used. Only the outcome for a path is cached, not the earlier refusals, so a request
// made before the pack has loaded can succeed later.
TSharedPtr<const FRpgWav> LoadWav(const UObject* WorldContextObject, const FString& Folder, FName Id)
{
	UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(WorldContextObject);
	URpgPackSubsystem* Packs = GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
	URpgWavCache* Cache = GameInstance ? GameInstance->GetSubsystem<URpgWavCache>() : nullptr;
	if (!Packs || !Packs->bLoaded || !Cache || Id.IsNone())
	{
		return nullptr;
	}
	const FString FileName = Id.ToString() + ".wav";
	const FString PackDir = FPaths::ConvertRelativePathToFull(Packs->PackDirectory);
	FString Path;
	const bool bSafe = FPaths::CombineChecked(PackDir, {"audio", Folder, FileName}, Path);
	if (!bSafe)
	{
		// Ids and folders can arrive from the network; one that would leave the audio folder counts
		// as missing. Its key is no path, so it is never opened.
		Path = FString::Printf("refused:%s|%s|%s", *PackDir, *Folder, *FileName);
	}
	// Find returns a pointer to the entry, so a path that failed before (an entry holding null)
	// differs from one not tried yet (no entry).
	if (const TSharedPtr<const FRpgWav>* Cached = Cache->Wavs.Find(Path))
	{
		return *Cached;
	}
	TSharedPtr<const FRpgWav> Wav;
	if (bSafe)
	{
		Wav = ReadWav(Path);
	}
	else
	{
		UE_LOG(LogQuenmire, Warning, "Sound '%s' in '%s' refused: the name would leave the pack's audio folder", *Id.ToString(), *Folder);
	}
	Cache->Wavs.Add(Path, Wav);
	return Wav;
}

// Null outside game worlds and on a dedicated server, where nobody listens. Callers have to check
// the result.
URpgSound* URpgSound::Get(const UObject* WorldContextObject)
{
	UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
	if (!World || !World->IsGameWorld() || World->GetNetMode() == NM_DedicatedServer)
	{
		return nullptr;
	}
	return World->GetSubsystem<URpgSound>();
}

USoundAttenuation* URpgSound::MakeAttenuation(double Extent, float Falloff)
{
	USoundAttenuation* Made = NewObject<USoundAttenuation>(this);
	Made->Attenuation.bAttenuate = true;
	Made->Attenuation.bSpatialize = true;
	Made->Attenuation.AttenuationShapeExtents = FVector(Extent, Extent, Extent);
	Made->Attenuation.FalloffDistance = Falloff;
	return Made;
}

USoundWaveProcedural* URpgSound::MakeSoundWave(int32 SampleRate, int32 Channels, float Duration)
{
	USoundWaveProcedural* Wave = NewObject<USoundWaveProcedural>(this);
	// A negative rate would turn into a huge number in the unsigned cast, so it is raised to 0
	// first.
	Wave->SetSampleRate(static_cast<uint32>(std::max(SampleRate, 0)));
	Wave->bLooping = false;
	Wave->Duration = Duration;
	Wave->NumChannels = Channels;
	Wave->SoundGroup = SOUNDGROUP_Default;
	return Wave;
}

// True means that the sound exists, not that it was started: a repeat held back by the rate limit
// also gives true. Callers use false as the sign to try another sound.
bool URpgSound::PlaySoundById(FName Id, const TOptional<FVector>& Location, const FString& Folder)
{
	const TSharedPtr<const FRpgWav> Wav = LoadWav(this, Folder, Id);
	UWorld* World = GetWorld();
	if (!Wav || !World)
	{
		return false;
	}

	const double Now = World->GetTimeSeconds();
	double* Last = LastPlayed.Find(Id);
	if (!Last)
	{
		Last = &LastPlayed.Add(Id, -1.0);
	}
	// The limit is per Id alone, whatever the folder or place, so several requests for one sound
	// at the same moment are heard once.
	if (Now - *Last < RateLimitSeconds)
	{
		return true;
	}
	*Last = Now;

	const float Length = static_cast<float>(Wav->GetLength());
	USoundWaveProcedural* Wave = MakeSoundWave(Wav->SampleRate, Wav->Channels, Length);
	Wave->QueueAudio(Wav->Pcm.GetData(), Wav->Pcm.Num());

	UAudioComponent* Component = nullptr;
	if (Location.IsSet())
	{
		const bool bVoice = Folder.Equals("enemies", ESearchCase::CaseSensitive);
		// A reference to the member, so the settings are made on first use and then shared by
		// later sounds of the same kind.
		USoundAttenuation*& Settings = bVoice ? VoiceAttenuation : Attenuation;
		if (!Settings)
		{
			// Full volume up to the first distance, then fading over the second: enemy voices
			// carry to 1500 + 6500 = 8000 units, other sounds to 500 + 4000 = 4500.
			Settings = bVoice ? MakeAttenuation(1500.0, 6500.0f) : MakeAttenuation(500.0, 4000.0f);
		}
		Component = UGameplayStatics::SpawnSoundAtLocation(this, Wave, Location.GetValue(), FRotator::ZeroRotator, Volume, 1.0f, 0.0f, Settings, nullptr, true);
	}
	else
	{
		Component = UGameplayStatics::SpawnSound2D(this, Wave, Volume, 1.0f, 0.0f, nullptr, false, true);
	}

	if (Component)
	{
		if (Folder == "speech")
		{
			// One spoken line at a time: a new one cuts off the last, even if another NPC was
			// speaking.
			if (UAudioComponent* Previous = LastSpeech.Get())
			{
				Previous->Stop();
			}
			LastSpeech = Component;
		}
		// A procedural wave never ends by itself.
		const TWeakObjectPtr<UAudioComponent> Weak(Component);
		FTimerHandle Handle;
		// Stops the component a tenth of a second after the sound's length, so a 2-second sound is
		// stopped at 2.1. Both the component and this object are held weakly, so the timer does
		// nothing if either is gone.
		World->GetTimerManager().SetTimer(Handle, FTimerDelegate::CreateWeakLambda(this, [Weak]() {
			if (UAudioComponent* Playing = Weak.Get())
			{
				Playing->Stop();
			}
		}), Length + 0.1f, false);
	}
	return true;
}

// RequestedMusic is the name last asked for, and CurrentMusic is the name settled on after the
// town fallback. Keeping both lets repeated calls return at once and lets a town share its
// region's track without a restart.
void URpgSound::SwitchMusic(FName Id)
{
	if (Id == RequestedMusic)
	{
		return;
	}
	RequestedMusic = Id;

	TSharedPtr<const FRpgWav> Wav = LoadWav(this, "music", Id);
	const FString Text = Id.ToString();
	if (!Wav && Text.EndsWith("_town", ESearchCase::IgnoreCase))
	{
		// A town without a track of its own plays its region's.
		Id = FName(Text.LeftChop(5));
		Wav = LoadWav(this, "music", Id);
	}

	// Walking from "moor" into a "moor_town" without its own track ends here, and the music plays
	// on unbroken.
	if (Id == CurrentMusic)
	{
		return;
	}
	CurrentMusic = Id;
	if (UAudioComponent* Playing = Music.Get())
	{
		Playing->FadeOut(MusicFadeSeconds, 0.0f);
	}
	Music.Reset();

	// With no track to play, the old music has already been told to fade, so the result is
	// silence.
	if (!Wav)
	{
		return;
	}
	// The wave is refilled for as long as it plays, so its duration is just a large number and not
	// the length of the track.
	USoundWaveProcedural* Wave = MakeSoundWave(Wav->SampleRate, Wav->Channels, 10000.0f);
	Wave->bLooping = true;
	Wave->SoundGroup = SOUNDGROUP_Music;
	TSharedPtr<FRpgMusicFeed> Feed = MakeShared<FRpgMusicFeed>();
	Feed->Wav = Wav;
	Feed->BytesPerSecond = Wav->GetBytesPerSecond();
	Feed->BytesPerFrame = Wav->Channels * 2;
	// The lambda holds the shared Feed and not this object. That keeps the samples and the read
	// position alive for as long as the wave can ask for more.
	Wave->OnSoundWaveProceduralUnderflow.BindLambda([Feed](USoundWaveProcedural* InWave, int32 SamplesRequired) { FeedMusic(InWave, SamplesRequired, Feed); });
	UAudioComponent* Component = UGameplayStatics::CreateSound2D(this, Wave, MusicVolume, 1.0f, 0.0f, nullptr, false, true);
	if (Component)
	{
		Music = Component;
		// CreateSound2D only prepares the component; FadeIn is what starts it.
		Component->FadeIn(MusicFadeSeconds, 1.0f, 0.0f);
	}
}

void URpgSound::FeedMusic(USoundWaveProcedural* Wave, int32 SamplesRequired, const TSharedPtr<FRpgMusicFeed>& Feed)
{
	// An empty track has to be refused here, since the loop below divides by its length and could
	// never make progress.
	if (!Wave || !Feed || !Feed->Wav || Feed->Wav->Pcm.IsEmpty() || Feed->BytesPerFrame <= 0)
	{
		return;
	}
	const TArray<uint8>& Pcm = Feed->Wav->Pcm;
	const int64 Length = Pcm.Num();
	// Each sample is two bytes. At least one second is queued at a time, so small requests don't
	// lead to a refill each.
	int64 Bytes = std::max<int64>(static_cast<int64>(std::max(SamplesRequired, 0)) * 2, Feed->BytesPerSecond);
	// Rounds up to whole frames so the channels stay in step: with 4-byte frames, 10 becomes 12.
	Bytes = (Bytes + Feed->BytesPerFrame - 1) / Feed->BytesPerFrame * Feed->BytesPerFrame;
	while (Bytes > 0)
	{
		// Copies up to the end of the track and then wraps. With 100 bytes of track, position 80
		// and 40 bytes wanted, it queues 20 from position 80, then 20 from the start, and ends at
		// position 20.
		const int64 Chunk = std::min(Bytes, Length - Feed->ReadPosition);
		Wave->QueueAudio(Pcm.GetData() + Feed->ReadPosition, static_cast<int32>(Chunk));
		Feed->ReadPosition = (Feed->ReadPosition + Chunk) % Length;
		Bytes -= Chunk;
	}
}

bool PlaySoundAt(const UObject* WorldContextObject, FName Id, const TOptional<FVector>& Location, const FString& Folder)
{
	// A host sends located sounds to everyone, its own copy included; sounds without a place stay here.
	if (Location.IsSet() && CanSendMulticast(WorldContextObject))
	{
		// The multicast returns no result, so the host tests its own copy of the file first. This
		// is how the caller learns that a sound is missing and can choose another.
		if (!LoadWav(WorldContextObject, Folder, Id))
		{
			return false;
		}
		WorldContextObject->GetWorld()->GetGameState<ARpgGameState>()->MulticastSound(Id, Location.GetValue(), FName(Folder));
		return true;
	}
	URpgSound* Sound = URpgSound::Get(WorldContextObject);
	return Sound && Sound->PlaySoundById(Id, Location, Folder);
}

// For sounds that concern one player alone, played without a position. A pawn controlled on this
// machine plays the sound here; otherwise the request goes to its player controller, and a pawn
// without an ARpgPlayerController stays silent.
void PlaySoundForPlayer(APawn* Pawn, FName Id)
{
	if (!IsValid(Pawn))
	{
		return;
	}
	if (Pawn->IsLocallyControlled())
	{
		if (URpgSound* Sound = URpgSound::Get(Pawn))
		{
			Sound->PlaySoundById(Id, TOptional<FVector>(), "sfx");
		}
		return;
	}
	if (ARpgPlayerController* Player = Cast<ARpgPlayerController>(Pawn->GetController()))
	{
		Player->ClientPlayRpgSound(Id);
	}
}
