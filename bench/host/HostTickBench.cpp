// The dedicated server's tick with 8 heroes joined over loopback and 200 awake enemies fighting them,
// at 30 Hz on one thread. Only the host's tick is timed (the 8 joined copies run in the same process,
// untimed). Counters: the whole tick and its parts in ms (means, and medians as *_median_ms), what the
// host's driver sent each client per second in KB (sent_KBps_per_client, exact), and loopback bytes per
// client per second (both directions and the transport's own traffic, so an upper bound). The *_cpu_median_ms
// counters are the thread's own CPU time, which a busy machine's other work disturbs less than the clock.
//
// The argument takes parts of the tick away, so that a part's cost is the full tick less the variant:
// 0 everything, 1 without the enemies' own tick (seeking, behaviour, attacks), 2 without the combat
// components' ticks, 3 without character movement.
//
// The 8 copies run in a second process of this program, ticked in step with the host through a socket
// pair, as players' machines would be: ticked in the host's process they take its caches between its
// ticks. --clients_in_process ticks them in the host's thread instead. --seed=N plays another scene.
#include "Engine/GameInstance.h"
#include "Engine/ProjectSettings.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "HttpModule.h"
#include "Kismet/GameplayStatics.h"
#include "Math/RandomStream.h"
#include "Misc/CommandLine.h"
#include "Net/NetDriver.h"
#include "RpgCombatComponent.h"
#include "RpgEnemyCharacter.h"
#include "RpgGameMode.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace
{
constexpr int32 Heroes = 8;
constexpr int32 Enemies = 200;
constexpr float Step = 1.0f / 30.0f;

long long LoopbackBytes()
{
	std::ifstream Dev("/proc/net/dev");
	std::string Line;
	while (std::getline(Dev, Line))
	{
		const size_t Colon = Line.find(':');
		if (Colon != std::string::npos && Line.substr(0, Colon).find("lo") != std::string::npos)
		{
			std::istringstream Fields(Line.substr(Colon + 1));
			long long Received = 0;
			Fields >> Received;
			return Received;
		}
	}
	return 0;
}

double ThreadCpuMs()
{
	timespec Now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
	return static_cast<double>(Now.tv_sec) * 1000.0 + static_cast<double>(Now.tv_nsec) / 1.0e6;
}

std::unique_ptr<UGameInstance> MakeCopy(bool bServer)
{
	std::unique_ptr<UGameInstance> Copy(NewObject<UGameInstance>());
	FProjectSettings Settings;
	Settings.GameDefaultMap = "/Game/Maps/Template";
	Settings.ServerDefaultMap = Settings.GameDefaultMap;
	Settings.GlobalDefaultGameMode = "RpgGameMode";
	Copy->SetProjectSettings(Settings);
	Copy->SetDedicatedServer(bServer);
	Copy->Init();
	TArray<FString> Errors;
	Copy->GetSubsystem<URpgPackSubsystem>()->LoadPack(HOST_BENCH_SAMPLE_PACK, Errors);
	return Copy;
}

bool GClientsInProcess = false;
int32 GSeed = 1;
const char* const ClientsFlag = "--host_bench_clients=";
const char* const SeedFlag = "--seed=";
const char* const SavedFlag = "--host_bench_saved=";

// The heroes' saves (level, gear, gold) would carry one run's fight into the next and change the scene, so
// every run's copies save into a folder of their own that starts empty.
class FSavedFolder
{
public:
	FSavedFolder()
	{
		std::string Template = (std::filesystem::temp_directory_path() / "bm-host-bench-XXXXXX").string();
		if (::mkdtemp(Template.data()))
		{
			Path = Template;
		}
	}
	~FSavedFolder()
	{
		std::error_code Ec;
		if (!Path.empty())
		{
			std::filesystem::remove_all(Path, Ec);
		}
	}
	const std::string& Get() const { return Path; }

private:
	std::string Path;
};

FString CommandLineFor(int32 Port, const std::string& SavedDir)
{
	return FString::Printf("-server -nullrhi -nosound -port=%d -SavedDir=%s", Port, SavedDir.c_str());
}

// The copies joining the host, in whichever process they run.
struct FJoinedCopies
{
	TArray<std::unique_ptr<UGameInstance>> Copies;

	explicit FJoinedCopies(int32 Port)
	{
		FString Error;
		for (int32 i = 0; i < Heroes; ++i)
		{
			Copies.Add(MakeCopy(false));
			Copies.Last()->LoadDefaultMap(Error);
			UGameplayStatics::OpenLevel(Copies.Last()->GetWorld(), FName(FString::Printf("127.0.0.1:%d", Port)), true, "RpgVersion=alpha1");
		}
	}

	void Tick()
	{
		for (std::unique_ptr<UGameInstance>& Copy : Copies)
		{
			Copy->Tick(Step);
		}
	}
};

// The second process: one byte from the host ticks every copy once and is answered with one byte.
int RunClients(int32 Port, const std::string& SavedDir)
{
	constexpr int Link = 3;
	::prctl(PR_SET_PDEATHSIG, SIGKILL);
	FCommandLine::Set(*CommandLineFor(Port, SavedDir));
	FJoinedCopies Copies(Port);
	char Byte = 0;
	while (::read(Link, &Byte, 1) == 1)
	{
		Copies.Tick();
		if (::write(Link, &Byte, 1) != 1)
		{
			break;
		}
	}
	Copies.Copies.Empty();
	return 0;
}

// The host's side of the copies.
class FClients
{
public:
	FClients(int32 Port, const std::string& SavedDir)
	{
		if (GClientsInProcess)
		{
			InProcess = std::make_unique<FJoinedCopies>(Port);
			return;
		}
		int Pair[2];
		if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair) != 0)
		{
			return;
		}
		const std::string Flag = ClientsFlag + std::to_string(Port);
		const std::string Saved = SavedFlag + SavedDir;
		char* Argv[] = {const_cast<char*>("bench_host"), const_cast<char*>(Flag.c_str()), const_cast<char*>(Saved.c_str()), nullptr};
		std::fflush(stdout);
		Child = ::fork();
		if (Child == 0)
		{
			// Only the child's end survives the exec, as descriptor 3.
			const bool bLinked = Pair[1] == 3 ? ::fcntl(3, F_SETFD, 0) == 0 : ::dup2(Pair[1], 3) == 3;
			if (bLinked)
			{
				::execv("/proc/self/exe", Argv);
			}
			::_exit(127);
		}
		::close(Pair[1]);
		Link = Child > 0 ? Pair[0] : -1;
		if (Link < 0)
		{
			::close(Pair[0]);
		}
	}

	~FClients()
	{
		if (Link >= 0)
		{
			::close(Link);
		}
		if (Child > 0)
		{
			::waitpid(Child, nullptr, 0);
		}
	}

	bool Started() const { return InProcess || Link >= 0; }

	// False once the other process is gone.
	bool Tick()
	{
		if (InProcess)
		{
			InProcess->Tick();
			return true;
		}
		char Byte = 't';
		return Link >= 0 && ::write(Link, &Byte, 1) == 1 && ::read(Link, &Byte, 1) == 1;
	}

private:
	std::unique_ptr<FJoinedCopies> InProcess;
	pid_t Child = -1;
	int Link = -1;
};

void HostTick(benchmark::State& State)
{
	const int32 Port = 27000 + static_cast<int32>(State.range(0));
	// The bench's own stream, so that nothing else drawing numbers changes the crowd.
	FRandomStream Random(GSeed);
	const FSavedFolder Saved;
	if (Saved.Get().empty())
	{
		State.SkipWithError("no folder for the copies' saves");
		return;
	}
	FCommandLine::Set(*CommandLineFor(Port, Saved.Get()));
	std::unique_ptr<UGameInstance> Host = MakeCopy(true);
	FString Error;
	if (!Host->LoadDefaultMap(Error) || !Host->GetNetDriver())
	{
		State.SkipWithError("the host didn't start");
		return;
	}
	auto Clients = std::make_unique<FClients>(Port, Saved.Get());
	if (!Clients->Started())
	{
		State.SkipWithError("the copies didn't start");
		return;
	}
	bool bClientsRunning = true;
	auto TickClients = [&] { bClientsRunning = bClientsRunning && Clients->Tick(); };
	UWorld* World = Host->GetWorld();
	ARpgGameMode* GameMode = World->GetAuthGameMode<ARpgGameMode>();
	auto HeroList = [&] {
		TArray<ARpgPlayerCharacter*> List;
		for (TActorIterator<ARpgPlayerCharacter> It(World); It; ++It)
		{
			List.Add(*It);
		}
		return List;
	};
	auto BytesSentToClients = [&] {
		uint64 Sum = 0;
		for (const UNetConnection* Connection : Host->GetNetDriver()->ClientConnections)
		{
			Sum += Connection->GetBytesSent();
		}
		return Sum;
	};
	for (int32 Frame = 0; Frame < 3000 && HeroList().Num() < Heroes; ++Frame)
	{
		Host->Tick(Step);
		TickClients();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	if (HeroList().Num() < Heroes || !bClientsRunning)
	{
		State.SkipWithError("not every copy joined");
		return;
	}
	const FRpgEnemyDef* Brigand = Host->GetSubsystem<URpgPackSubsystem>()->FindEnemy(FName("heath_brigand"));
	const FVector Centre = HeroList()[0]->GetActorLocation();
	auto KeepTheFightGoing = [&] {
		for (ARpgPlayerCharacter* Hero : HeroList())
		{
			// The heroes stand their ground for the whole run.
			Hero->Combat->Health = Hero->Combat->MaxHealth;
			if (Hero->Combat->bDead)
			{
				Hero->Combat->Revive();
			}
			Hero->UseAbilitySlotOnServer(0, static_cast<float>(Random.FRand() * 360.0), TOptional<FVector>());
		}
		int32 Alive = 0;
		for (TActorIterator<ARpgEnemyCharacter> It(World); It; ++It)
		{
			Alive += It->Combat->bDead ? 0 : 1;
		}
		for (; Alive < Enemies; ++Alive)
		{
			const FVector Offset = FVector(600.0 + Random.FRand() * 1800.0, 0.0, 0.0).RotateAngleAxis(Random.FRand() * 360.0, FVector::UpVector);
			if (ARpgEnemyCharacter* Enemy = GameMode->SpawnEnemy(*Brigand, 3, Centre + Offset))
			{
				Enemy->SetActorTickEnabled(State.range(0) != 1);
				Enemy->Combat->SetComponentTickEnabled(State.range(0) != 2);
				Enemy->GetCharacterMovement()->SetComponentTickEnabled(State.range(0) != 3);
			}
		}
		for (ARpgPlayerCharacter* Hero : HeroList())
		{
			Hero->Combat->SetComponentTickEnabled(State.range(0) != 2);
			Hero->GetCharacterMovement()->SetComponentTickEnabled(State.range(0) != 3);
		}
	};
	KeepTheFightGoing();
	for (int32 Frame = 0; Frame < 90; ++Frame)
	{
		Host->Tick(Step);
		TickClients();
	}

	UNetDriver* Driver = Host->GetNetDriver();
	double Dispatch = 0.0, WorldTick = 0.0, Flush = 0.0;
	int64 Ticks = 0;
	TArray<double> TickTimes, DispatchTimes, WorldTimes, FlushTimes;
	TArray<double> TickCpu, WorldCpu, FlushCpu;
	const long long BytesBefore = LoopbackBytes();
	const uint64 SentBefore = BytesSentToClients();
	using FClock = std::chrono::steady_clock;
	for (auto _ : State)
	{
		if (Ticks % 30 == 0)
		{
			KeepTheFightGoing();
		}
		const double C0 = ThreadCpuMs();
		const auto T0 = FClock::now();
		Driver->TickDispatch(Step);
		const auto T1 = FClock::now();
		const double C1 = ThreadCpuMs();
		World->Tick(LEVELTICK_All, Step);
		const double C2 = ThreadCpuMs();
		const auto T2 = FClock::now();
		Driver->TickFlush(Step);
		const auto T3 = FClock::now();
		const double C3 = ThreadCpuMs();
		TickCpu.Add(C3 - C0);
		WorldCpu.Add(C2 - C1);
		FlushCpu.Add(C3 - C2);
		FHttpModule::Get().Tick();
		const double Seconds = std::chrono::duration<double>(T3 - T0).count();
		State.SetIterationTime(Seconds);
		DispatchTimes.Add(std::chrono::duration<double, std::milli>(T1 - T0).count());
		WorldTimes.Add(std::chrono::duration<double, std::milli>(T2 - T1).count());
		FlushTimes.Add(std::chrono::duration<double, std::milli>(T3 - T2).count());
		TickTimes.Add(Seconds * 1000.0);
		Dispatch += DispatchTimes.Last();
		WorldTick += WorldTimes.Last();
		Flush += FlushTimes.Last();
		++Ticks;
		TickClients();
	}
	const double Simulated = Ticks * Step;
	State.counters["tick_ms"] = (Dispatch + WorldTick + Flush) / Ticks;
	State.counters["receive_ms"] = Dispatch / Ticks;
	State.counters["world_ms"] = WorldTick / Ticks;
	State.counters["replicate_ms"] = Flush / Ticks;
	auto Median = [](TArray<double>& Times) {
		std::sort(Times.begin(), Times.end());
		return Times.IsEmpty() ? 0.0 : Times[Times.Num() / 2];
	};
	State.counters["tick_median_ms"] = Median(TickTimes);
	State.counters["receive_median_ms"] = Median(DispatchTimes);
	State.counters["world_median_ms"] = Median(WorldTimes);
	State.counters["replicate_median_ms"] = Median(FlushTimes);
	State.counters["tick_cpu_median_ms"] = Median(TickCpu);
	State.counters["world_cpu_median_ms"] = Median(WorldCpu);
	State.counters["replicate_cpu_median_ms"] = Median(FlushCpu);
	State.counters["sent_KBps_per_client"] = static_cast<double>(BytesSentToClients() - SentBefore) / 1024.0 / Simulated / Heroes;
	State.counters["lo_KBps_per_client"] = static_cast<double>(LoopbackBytes() - BytesBefore) / 1024.0 / Simulated / Heroes;
	int32 Alive = 0;
	for (TActorIterator<ARpgEnemyCharacter> It(World); It; ++It)
	{
		Alive += It->Combat->bDead ? 0 : 1;
	}
	State.counters["enemies"] = Alive;
	if (!bClientsRunning)
	{
		State.SkipWithError("the copies' process ended");
	}
	Clients.reset();
	Host->Shutdown();
}
} // namespace

BENCHMARK(HostTick)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Iterations(900)->Unit(benchmark::kMillisecond);

int main(int ArgC, char** ArgV)
{
	for (int i = 1; i < ArgC; ++i)
	{
		if (std::strncmp(ArgV[i], ClientsFlag, std::strlen(ClientsFlag)) == 0)
		{
			const bool bSaved = i + 1 < ArgC && std::strncmp(ArgV[i + 1], SavedFlag, std::strlen(SavedFlag)) == 0;
			return bSaved ? RunClients(std::atoi(ArgV[i] + std::strlen(ClientsFlag)), ArgV[i + 1] + std::strlen(SavedFlag)) : 1;
		}
		if (std::strncmp(ArgV[i], SeedFlag, std::strlen(SeedFlag)) == 0)
		{
			GSeed = std::atoi(ArgV[i] + std::strlen(SeedFlag));
		}
		else if (std::strcmp(ArgV[i], "--clients_in_process") == 0)
		{
			GClientsInProcess = true;
		}
		else
		{
			continue;
		}
		// Ours, so not the benchmark library's to read.
		std::swap(ArgV[i], ArgV[--ArgC]);
		--i;
	}
	benchmark::Initialize(&ArgC, ArgV);
	if (benchmark::ReportUnrecognizedArguments(ArgC, ArgV))
	{
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
