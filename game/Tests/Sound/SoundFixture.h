/*
 * Supplies the sound tests with WAV bytes, a temporary pack folder and a running game copy that
 * reads from it. Bytes from the builder are written into the pack, the copy's pack subsystem is
 * pointed at that folder, and tests then inspect what the audio device recorded. Declare the pack
 * before the copy, so that the folder is deleted only after the copy has shut down.
 */
#pragma once

#include "AudioDevice.h"
#include "AudioDeviceSubsystem.h"
#include "Components/AudioComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "Logging/LogMacros.h"
#include "Misc/CommandLine.h"
#include "RpgPackSubsystem.h"
#include "RpgSound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Counts lines, not occurrences: a line that contains the text twice adds one.
inline int32 CountLinesContaining(const FLogCapture& Log, const FString& Text)
{
	int32 N = 0;
	for (const FLogLine& Line : Log.GetLines())
	{
		N += Line.Text.Contains(Text) ? 1 : 0;
	}
	return N;
}

// A WAV file put together chunk by chunk, so that a test can write exactly the fault it wants.
class FWavBuilder
{
public:
	explicit FWavBuilder(const char* Riff = "RIFF", const char* Wave = "WAVE")
	{
		Text(Riff);
		// Holds the place of the RIFF size, which Get fills in once the length is known.
		U32(0);
		Text(Wave);
	}

	FWavBuilder& Fmt(uint16 Format, uint16 Channels, uint32 Rate, uint16 Bits, uint32 Size = 16)
	{
		Text("fmt ");
		U32(Size);
		const size_t Start = Bytes.size();
		U16(Format);
		U16(Channels);
		U32(Rate);
		U32(Rate * Channels * (Bits / 8));
		U16(static_cast<uint16>(Channels * (Bits / 8)));
		U16(Bits);
		// Size sets the real length as well as the declared one: 18 adds two zero bytes after the
		// fields, and 14 cuts off the bit depth.
		Bytes.resize(Start + Size, 0);
		return *this;
	}
	// Count bytes of samples 1, 2, 3, ... (mod 251), padded to an even size unless told otherwise.
	FWavBuilder& Data(uint32 Count, bool bPad = true) { return Chunk("data", Count, Count, bPad); }
	// DeclaredSize goes into the header while Count decides what follows, so the two can disagree.
	// Padding depends on Count and is not included in the declared size.
	FWavBuilder& Chunk(const char* Id, uint32 DeclaredSize, uint32 Count, bool bPad = true)
	{
		Text(Id);
		U32(DeclaredSize);
		for (uint32 i = 0; i < Count; ++i)
		{
			// The pattern runs 1 to 251 and starts over, never giving 0, and continues across
			// chunks: after three bytes the next chunk begins with 4.
			Bytes.push_back(static_cast<uint8>(1 + (NextSample++) % 251));
		}
		if (bPad && Count % 2)
		{
			Bytes.push_back(0);
		}
		return *this;
	}
	TArray<uint8> Get() const
	{
		std::vector<uint8> Out = Bytes;
		// The RIFF size leaves out the first 8 bytes. With a 16-byte fmt chunk and 10 data bytes
		// the file has 54 bytes and the field says 46.
		const uint32 RiffSize = static_cast<uint32>(Out.size() - 8);
		for (int i = 0; i < 4; ++i)
		{
			Out[4 + i] = static_cast<uint8>(RiffSize >> (8 * i));
		}
		TArray<uint8> Array;
		Array.Append(Out.data(), static_cast<int32>(Out.size()));
		return Array;
	}

	// A playable file: Seconds of 16-bit PCM.
	static TArray<uint8> Pcm16(uint32 Rate, uint16 Channels, double Seconds)
	{
		// Truncating to whole frames before multiplying keeps the data frame-aligned: 0.25 s at
		// 1000 Hz is 250 frames, or 1000 bytes in stereo.
		return FWavBuilder().Fmt(1, Channels, Rate, 16).Data(static_cast<uint32>(Seconds * Rate) * Channels * 2).Get();
	}

private:
	// Copies exactly four bytes, so each tag must have at least four characters.
	void Text(const char* T) { Bytes.insert(Bytes.end(), T, T + 4); }
	void U16(uint16 V)
	{
		Bytes.push_back(static_cast<uint8>(V));
		Bytes.push_back(static_cast<uint8>(V >> 8));
	}
	void U32(uint32 V)
	{
		U16(static_cast<uint16>(V));
		U16(static_cast<uint16>(V >> 16));
	}

	std::vector<uint8> Bytes;
	uint32 NextSample = 0;
};

// A pack folder of its own that holds only sounds.
class FSoundPack
{
public:
	FSoundPack()
	{
		std::string Template = (std::filesystem::temp_directory_path() / "bm-sound-XXXXXX").string();
		// mkdtemp replaces the X's in the buffer itself, hence the writable string.
		Root = mkdtemp(Template.data());
	}
	~FSoundPack()
	{
		std::error_code Ec;
		// The error code overload keeps a failed cleanup from throwing out of the destructor.
		std::filesystem::remove_all(Root, Ec);
	}
	FString Dir() const { return FString(Root.c_str()); }
	std::filesystem::path PathOf(const std::string& Folder, const std::string& Name) const { return Root / "audio" / Folder / (Name + ".wav"); }
	void Write(const std::string& Folder, const std::string& Name, const TArray<uint8>& Bytes) const { WriteFile(PathOf(Folder, Name), Bytes); }
	void Remove(const std::string& Folder, const std::string& Name) const { std::filesystem::remove(PathOf(Folder, Name)); }
	static void WriteFile(const std::filesystem::path& Path, const TArray<uint8>& Bytes)
	{
		std::filesystem::create_directories(Path.parent_path());
		std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
		Out.write(reinterpret_cast<const char*>(Bytes.GetData()), Bytes.Num());
	}

private:
	std::filesystem::path Root;
};

// One copy of the game with the pack above loaded and an empty world; it records what it would play.
class FSoundCopy
{
public:
	explicit FSoundCopy(const FSoundPack& Pack, ENetMode NetMode = NM_Standalone, bool bPackLoaded = true)
	{
		FCommandLine::Set("-nosound");
		GameInstance.reset(NewObject<UGameInstance>());
		GameInstance->SetDedicatedServer(NetMode == NM_DedicatedServer);
		GameInstance->Init();
		// The subsystem is fetched after Init, and its folder and loaded flag are set before the
		// world exists.
		URpgPackSubsystem* Packs = GameInstance->GetSubsystem<URpgPackSubsystem>();
		Packs->PackDirectory = Pack.Dir();
		Packs->bLoaded = bPackLoaded;
		World.reset(UWorld::CreateWorld(GameInstance.get(), NetMode));
	}
	~FSoundCopy()
	{
		// The world goes first, while its game instance is still running.
		World.reset();
		GameInstance->Shutdown();
	}

	URpgSound* Sound() const { return URpgSound::Get(World.get()); }
	UAudioDeviceSubsystem* Audio() const { return GameInstance->GetSubsystem<UAudioDeviceSubsystem>(); }
	// Needs a copy with an audio device; tests that include a dedicated server check for one
	// before using this or the records.
	FAudioDevice& Device() const { return *Audio()->GetAudioDevice(); }
	const TArray<FAudioPlayRecord>& Records() const { return Device().GetRecords(); }
	// The component of the sound started last.
	TWeakObjectPtr<UAudioComponent> LastStarted() const
	{
		// Searches backwards past stops and fades, which can be recorded after the latest start.
		for (int32 i = Records().Num() - 1; i >= 0; --i)
		{
			if (Records()[i].Event == EAudioEvent::Play)
			{
				return Records()[i].Component;
			}
		}
		return TWeakObjectPtr<UAudioComponent>();
	}
	int32 CountRecords(EAudioEvent Event) const
	{
		int32 N = 0;
		for (const FAudioPlayRecord& R : Records())
		{
			N += R.Event == Event;
		}
		return N;
	}
	// Delta is the length of each frame, not the total: Tick(0.1f, 5) advances half a second.
	// World timers run before the audio in every frame.
	void Tick(float Delta, int32 Frames = 1)
	{
		for (int32 i = 0; i < Frames; ++i)
		{
			World->Tick(LEVELTICK_All, Delta);
			Audio()->Tick(Delta);
		}
	}

	std::unique_ptr<UGameInstance> GameInstance;
	std::unique_ptr<UWorld> World;
};
