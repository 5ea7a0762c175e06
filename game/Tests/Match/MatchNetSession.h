#pragma once

// The game's match on the shared fixture of several copies in one process.
#include "MatchTestWorld.h"
#include "NetTestHelpers.h"

inline void LoadSamplePack(FNetCopy& Copy)
{
	TArray<FString> Errors;
	ASSERT_TRUE(Copy.GameInstance->GetSubsystem<URpgPackSubsystem>()->LoadPack(SamplePackFolder(), Errors));
}

inline ARpgPlayerCharacter* HeroOf(const FNetCopy& Copy)
{
	const APlayerController* Controller = Copy.LocalController();
	return Controller ? Cast<ARpgPlayerCharacter>(Controller->GetPawn()) : nullptr;
}

// The host's copy of the hero that a client plays.
inline ARpgPlayerCharacter* HostCopyOf(const FNetCopy& Host, const FNetCopy& Client)
{
	return Host.Find<ARpgPlayerCharacter>(HeroOf(Client));
}

inline ARpgPlayerController* RpgController(const FNetCopy& Copy)
{
	return Cast<ARpgPlayerController>(Copy.LocalController());
}

// A host playing the game's own match on the sample pack, and clients of the same build joined to it.
struct FMatchSession
{
	FNetCopy Host;
	FNetCopy One;
	FNetCopy Two;

	FMatchSession()
	{
		FCommandLine::Set(*TestCommandLine());
		LoadSamplePack(Host);
		LoadSamplePack(One);
		LoadSamplePack(Two);
	}
	bool Start()
	{
		const int32 Port = FreePort();
		if (!Host.Host(Port, "RpgGameMode"))
		{
			return false;
		}
		One.Join(Port);
		Two.Join(Port);
		return Pump({&Host, &One, &Two}, [&] { return HeroOf(One) && HeroOf(Two) && HostCopyOf(Host, One) && HostCopyOf(Host, Two); }, 10.0);
	}
	TArray<FNetCopy*> All() { return {&Host, &One, &Two}; }
	// Every hero is told where it stands on its first frame; a test of later messages starts after that.
	bool ForgetFirstMessages()
	{
		const bool bTold = Pump(All(), [&] {
			for (FNetCopy* Copy : All())
			{
				const ARpgPlayerController* Seat = RpgController(*Copy);
				if (!Seat || !Seat->Messages.ContainsByPredicate([](const FString& Line) { return Line.StartsWith("Entering "); }))
				{
					return false;
				}
			}
			return true;
		}, 5.0);
		PumpFrames(All(), 5);
		for (FNetCopy* Copy : All())
		{
			RpgController(*Copy)->Messages.Empty();
		}
		return bTold;
	}
};
