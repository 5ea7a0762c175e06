// A dedicated server of the game for the soak run (scripts/soak): the same game instance, map and
// game mode as `Brackenmoor -server`, ticked at 30 Hz by this loop, which counts what happens in the
// match and times every tick. Headless copies join it by address. Nobody sits at them, so this loop plays
// for their heroes on the server, as their players' requests would: every 20 seconds each living hero is
// sent to one of the camps in the open, and it uses its unlocked abilities on the nearest enemy.
//
//   soak_server <port> <seconds after all joined> <players> <pack folder>
#include "Engine/GameInstance.h"
#include "Engine/ProjectSettings.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "HttpModule.h"
#include "Misc/CommandLine.h"
#include "Misc/Paths.h"
#include "RpgCombatComponent.h"
#include "RpgEnemyCharacter.h"
#include "RpgGameMode.h"
#include "RpgPlayerCharacter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The camps in the open of the first region, where heroes of its levels can fight, nearest the start first.
TArray<FVector> CampsInTheOpen(const ARpgGameMode& GameMode)
{
	TArray<FVector> Out;
	for (const FRpgLayoutCamp& Camp : GameMode.Layout.Camps)
	{
		if (Camp.SiteIndex < 0 && !Camp.bBoss && Camp.RegionIndex == 0)
		{
			Out.Add(Camp.Location);
		}
	}
	Out.Sort([](const FVector& A, const FVector& B) { return A.X < B.X; });
	return Out;
}

void PlayFor(ARpgPlayerCharacter& Hero, UWorld& World)
{
	if (Hero.Combat->bDead)
	{
		return;
	}
	const ARpgEnemyCharacter* Nearest = nullptr;
	double Best = 2500.0;
	for (TActorIterator<ARpgEnemyCharacter> It(&World); It; ++It)
	{
		const double Distance = FVector::Dist2D(It->GetActorLocation(), Hero.GetActorLocation());
		if (!It->Combat->bDead && Distance < Best)
		{
			Best = Distance;
			Nearest = *It;
		}
	}
	if (!Nearest)
	{
		return;
	}
	const FVector Toward = Nearest->GetActorLocation() - Hero.GetActorLocation();
	const float Yaw = static_cast<float>(FMath::RadiansToDegrees(std::atan2(Toward.Y, Toward.X)));
	const TArray<FRpgHotbarSlot> Bar = Hero.GetHotbar();
	for (int32 Slot = Bar.Num() - 1; Slot >= 0; --Slot)
	{
		if (Bar[Slot].bUnlocked && Hero.Combat->CanUseAbility(*Bar[Slot].Ability))
		{
			Hero.UseAbilitySlotOnServer(Slot, Yaw, TOptional<FVector>(Nearest->GetActorLocation()));
			return;
		}
	}
}

long ResidentKb()
{
	std::ifstream Status("/proc/self/status");
	std::string Line;
	while (std::getline(Status, Line))
	{
		if (Line.rfind("VmRSS:", 0) == 0)
		{
			return std::atol(Line.c_str() + 6);
		}
	}
	return 0;
}
} // namespace

int main(int argc, char** argv)
{
	if (argc != 5)
	{
		std::fprintf(stderr, "usage: soak_server <port> <seconds> <players> <pack folder>\n");
		return 2;
	}
	const int Port = std::atoi(argv[1]);
	const double Seconds = std::atof(argv[2]);
	const int Players = std::atoi(argv[3]);
	FCommandLine::Set(*FString::Printf("-server -port=%d -RpgPack=%s", Port, argv[4]));

	FProjectSettings Settings;
	FString Error;
	if (!FProjectSettings::Load(FPaths::ProjectConfigDir(), Settings, Error))
	{
		std::fprintf(stderr, "soak: %s\n", *Error);
		return 1;
	}
	UClass* GameInstanceClass = UClass::FindClass(Settings.GameInstanceClass);
	std::unique_ptr<UGameInstance> GameInstance(NewObject<UGameInstance>(nullptr, GameInstanceClass ? GameInstanceClass : UGameInstance::StaticClass()));
	GameInstance->SetProjectSettings(Settings);
	GameInstance->SetDedicatedServer(true);
	GameInstance->Init();
	if (!GameInstance->LoadDefaultMap(Error) || !GameInstance->GetNetDriver())
	{
		std::fprintf(stderr, "soak: the server didn't start: %s\n", *Error);
		return 1;
	}
	std::printf("soak: serving on port %d, waiting for %d players\n", Port, Players);
	std::fflush(stdout);

	using FClock = std::chrono::steady_clock;
	const auto Interval = std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(1.0 / 30.0));
	// Only this tick's enemies are kept, so an address freed by a destroyed enemy and taken by a new one
	// is a new enemy.
	std::set<const void*> DeadEnemies;
	std::set<const void*> FallenHeroes;
	long Ticks = 0, Kills = 0, Deaths = 0, Respawns = 0;
	double LongestMs = 0.0;
	long RssStart = 0;
	std::vector<long> RssSamples;
	bool bAllJoined = false;
	auto Started = FClock::now();
	const auto WaitUntil = Started + std::chrono::seconds(60);
	auto NextSample = Started;
	auto Next = FClock::now() + Interval;
	auto Last = FClock::now();
	while (true)
	{
		const auto Now = FClock::now();
		const float Delta = static_cast<float>(FMath::Min(std::chrono::duration<double>(Now - Last).count(), 0.25));
		Last = Now;
		UWorld* PlayWorld = GameInstance->GetWorld();
		ARpgGameMode* GameMode = PlayWorld ? PlayWorld->GetAuthGameMode<ARpgGameMode>() : nullptr;
		if (bAllJoined && GameMode)
		{
			const bool bSendOut = Ticks % (20 * 30) == 0;
			const TArray<FVector> Camps = bSendOut ? CampsInTheOpen(*GameMode) : TArray<FVector>();
			int32 Seat = 0;
			for (TActorIterator<ARpgPlayerCharacter> It(PlayWorld); It; ++It, ++Seat)
			{
				if (bSendOut && Camps.Num() > 0 && !It->Combat->bDead)
				{
					// Two heroes to a camp, moving on to the next camps every round.
					const int32 Round = static_cast<int32>(Ticks / (20 * 30));
					const FVector Camp = Camps[(Seat / 2 + Round) % Camps.Num()];
					GameMode->MovePlayerTo(*It, Camp + FVector(-900.0, Seat % 2 ? 150.0 : -150.0, 0.0), 0.0f);
				}
				PlayFor(**It, *PlayWorld);
			}
		}
		GameInstance->Tick(Delta);
		FHttpModule::Get().Tick();
		const double Ms = std::chrono::duration<double, std::milli>(FClock::now() - Now).count();
		UWorld* World = GameInstance->GetWorld();

		int Heroes = 0;
		for (TActorIterator<ARpgPlayerCharacter> It(World); It; ++It)
		{
			++Heroes;
			const bool bWasDown = FallenHeroes.count(*It) != 0;
			if (It->Combat->bDead && !bWasDown)
			{
				FallenHeroes.insert(*It);
				Deaths += bAllJoined ? 1 : 0;
			}
			else if (!It->Combat->bDead && bWasDown)
			{
				FallenHeroes.erase(*It);
				Respawns += bAllJoined ? 1 : 0;
			}
		}
		std::set<const void*> DeadNow;
		for (TActorIterator<ARpgEnemyCharacter> It(World); It; ++It)
		{
			if (It->Combat->bDead)
			{
				DeadNow.insert(*It);
				Kills += bAllJoined && !DeadEnemies.count(*It) ? 1 : 0;
			}
		}
		DeadEnemies.swap(DeadNow);
		if (!bAllJoined)
		{
			if (Heroes >= Players)
			{
				bAllJoined = true;
				Started = FClock::now();
				NextSample = Started + std::chrono::seconds(30);
				RssStart = ResidentKb();
				std::printf("soak: %d players joined; running %.0f s\n", Heroes, Seconds);
				std::fflush(stdout);
			}
			else if (FClock::now() > WaitUntil)
			{
				std::printf("soak: FAIL only %d of %d players joined\n", Heroes, Players);
				GameInstance->Shutdown();
				return 1;
			}
		}
		else
		{
			++Ticks;
			LongestMs = FMath::Max(LongestMs, Ms);
			if (FClock::now() >= NextSample)
			{
				RssSamples.push_back(ResidentKb());
				NextSample += std::chrono::seconds(30);
				std::printf("soak: %.0f s, %d heroes (%zu fallen), %ld kills, %ld deaths, %ld respawns, longest tick %.2f ms, %ld KB resident\n",
					std::chrono::duration<double>(FClock::now() - Started).count(), Heroes, FallenHeroes.size(), Kills, Deaths, Respawns, LongestMs, RssSamples.back());
				std::fflush(stdout);
			}
			if (Heroes < Players)
			{
				std::printf("soak: FAIL a player left (%d of %d)\n", Heroes, Players);
				GameInstance->Shutdown();
				return 1;
			}
			if (std::chrono::duration<double>(FClock::now() - Started).count() >= Seconds)
			{
				break;
			}
		}
		while (FClock::now() < Next)
		{
			std::this_thread::sleep_for(FMath::Min(Next - FClock::now(), std::chrono::duration_cast<FClock::duration>(std::chrono::milliseconds(5))));
		}
		Next += Interval;
		if (Next < FClock::now())
		{
			Next = FClock::now() + Interval;
		}
	}
	const long RssEnd = ResidentKb();
	std::printf("soak: ticks %ld, kills %ld, deaths %ld, respawns %ld, longest tick %.2f ms, memory %ld KB at start, %ld KB at end\n", Ticks, Kills, Deaths, Respawns, LongestMs, RssStart, RssEnd);

	int Failures = 0;
	if (LongestMs > 1000.0)
	{
		std::printf("soak: FAIL a tick took %.0f ms\n", LongestMs);
		++Failures;
	}
	// Growing memory: the last third of the samples, on average, well above the middle third.
	if (RssSamples.size() >= 6)
	{
		const size_t Third = RssSamples.size() / 3;
		double Middle = 0.0, End = 0.0;
		for (size_t i = Third; i < 2 * Third; ++i)
		{
			Middle += static_cast<double>(RssSamples[i]) / Third;
		}
		for (size_t i = RssSamples.size() - Third; i < RssSamples.size(); ++i)
		{
			End += static_cast<double>(RssSamples[i]) / Third;
		}
		if (End > Middle * 1.10 + 16384.0)
		{
			std::printf("soak: FAIL memory keeps growing (%.0f KB, then %.0f KB)\n", Middle, End);
			++Failures;
		}
	}
	GameInstance->Shutdown();
	FHttpModule::Get().Shutdown();
	std::printf(Failures ? "soak: FAILED\n" : "soak: passed\n");
	return Failures ? 1 : 0;
}
