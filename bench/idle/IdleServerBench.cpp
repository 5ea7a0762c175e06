// An idle dedicated server, measured from outside: the real program started as the README starts a
// dedicated server (on the sample pack, a free port, a saved folder of its own), left alone with nobody
// joined, and read from /proc over a window: CPU time as a share of one core and wake-ups (context
// switches) per second, for the whole process and per thread. The server is always ended.
//
//   bench_idle [--seconds=20] [--settle=3] [--rounds=1] [--floor] [--together] [--memory] [--binary=PATH]...
//
// Several --binary switches are measured in turn, round after round (old and new alternated on a busy
// machine), and summed up as medians and ranges. Without one it measures the build's own server.
// --floor adds, in the same rounds, a bare loop that only sleeps to the next 30 Hz tick: what waking
// alone costs on this machine, the part of the server's figure no tick work can remove. --together runs
// the programs of a round at the same time over one window instead of one after another: on a machine
// busy with other work, they then share its noise, and their difference is what stands out. --memory
// first measures what reading memory costs when it was last read one tick ago.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using FClock = std::chrono::steady_clock;

namespace
{
const std::string FloorName = "floor (bare 30 Hz sleep)";

// The floor's child: says it is ready as the server does, then sleeps from tick to tick as the engine
// loop does, with no work in between, until it is stopped.
[[noreturn]] void RunFloor(const std::string& Ready)
{
	std::printf("%s\n", Ready.c_str());
	std::fflush(stdout);
	constexpr long IntervalNs = 1000000000L / 30;
	timespec When{};
	::clock_gettime(CLOCK_MONOTONIC, &When);
	for (;;)
	{
		When.tv_nsec += IntervalNs;
		if (When.tv_nsec >= 1000000000L)
		{
			When.tv_nsec -= 1000000000L;
			When.tv_sec += 1;
		}
		while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &When, nullptr) == EINTR)
		{
		}
	}
}

// The servers being measured, for the signal handler: they never outlive the bench.
constexpr size_t MaxTogether = 8;
volatile pid_t GServers[MaxTogether] = {};

void OnSignal(int Signal)
{
	for (const volatile pid_t& Server : GServers)
	{
		if (Server > 0)
		{
			::kill(Server, SIGKILL);
		}
	}
	::signal(Signal, SIG_DFL);
	::raise(Signal);
}

void ForgetServer(pid_t Pid)
{
	for (volatile pid_t& Server : GServers)
	{
		if (Server == Pid)
		{
			Server = 0;
		}
	}
}

// A port free for both UDP (the game) and TCP (the pack share).
int FreePort()
{
	for (int Try = 0; Try < 100; ++Try)
	{
		const int Udp = ::socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t Length = sizeof(Address);
		int Port = 0;
		if (::bind(Udp, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 && ::getsockname(Udp, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
		{
			const int Tcp = ::socket(AF_INET, SOCK_STREAM, 0);
			if (::bind(Tcp, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0)
			{
				Port = ntohs(Address.sin_port);
			}
			::close(Tcp);
		}
		::close(Udp);
		if (Port != 0)
		{
			return Port;
		}
	}
	return 0;
}

std::string ReadText(const fs::path& Path)
{
	std::ifstream In(Path);
	std::stringstream Text;
	Text << In.rdbuf();
	return Text.str();
}

struct FThreadSample
{
	std::string Name;
	unsigned long long CpuNs = 0;
	unsigned long long Switches = 0;
	unsigned long long Ticks = 0;
};

// Every thread of the process now, by id.
std::map<int, FThreadSample> SampleThreads(pid_t Pid)
{
	std::map<int, FThreadSample> Threads;
	std::error_code Ec;
	for (const fs::directory_entry& Task : fs::directory_iterator(fs::path("/proc") / std::to_string(Pid) / "task", Ec))
	{
		FThreadSample Sample;
		Sample.Name = ReadText(Task.path() / "comm");
		while (!Sample.Name.empty() && Sample.Name.back() == '\n')
		{
			Sample.Name.pop_back();
		}
		std::istringstream(ReadText(Task.path() / "schedstat")) >> Sample.CpuNs;
		std::istringstream Status(ReadText(Task.path() / "status"));
		for (std::string Line; std::getline(Status, Line);)
		{
			if (Line.starts_with("voluntary_ctxt_switches:") || Line.starts_with("nonvoluntary_ctxt_switches:"))
			{
				Sample.Switches += std::strtoull(Line.c_str() + Line.find(':') + 1, nullptr, 10);
			}
		}
		// utime and stime, the 14th and 15th fields; the name in parentheses may hold spaces.
		const std::string Stat = ReadText(Task.path() / "stat");
		const size_t Close = Stat.rfind(')');
		if (Close != std::string::npos)
		{
			std::istringstream Fields(Stat.substr(Close + 2));
			std::string Field;
			for (int Index = 3; Index <= 15 && Fields >> Field; ++Index)
			{
				if (Index >= 14)
				{
					Sample.Ticks += std::strtoull(Field.c_str(), nullptr, 10);
				}
			}
		}
		Threads[std::atoi(Task.path().filename().c_str())] = Sample;
	}
	return Threads;
}

struct FGroup
{
	int Threads = 0;
	double CpuPercent = 0.0;
	double WakesPerSecond = 0.0;
};

struct FRun
{
	bool bOk = false;
	std::string Problem;
	double CpuPercent = 0.0;
	double TickCpuPercent = 0.0;
	double WakesPerSecond = 0.0;
	// By thread name; the main thread is "main", threads left with the program's name "(unnamed)".
	std::map<std::string, FGroup> Groups;
};

bool WaitForLine(const fs::path& Log, const std::string& Line, pid_t Pid, double Seconds)
{
	const auto Until = FClock::now() + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(Seconds));
	while (FClock::now() < Until)
	{
		if (ReadText(Log).find(Line) != std::string::npos)
		{
			return true;
		}
		if (::waitpid(Pid, nullptr, WNOHANG) == Pid)
		{
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	return false;
}

// Asks the server to stop as the tests do (SIGINT), then kills it if it takes too long. Its exit status.
int StopServer(pid_t Pid)
{
	::kill(Pid, SIGINT);
	int Status = 0;
	const auto Until = FClock::now() + std::chrono::seconds(10);
	while (FClock::now() < Until)
	{
		const pid_t Done = ::waitpid(Pid, &Status, WNOHANG);
		if (Done == Pid || Done < 0)
		{
			ForgetServer(Pid);
			return Done == Pid && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	::kill(Pid, SIGKILL);
	::waitpid(Pid, &Status, 0);
	ForgetServer(Pid);
	return -1;
}

// One program under measurement: started, sampled over a window, stopped.
struct FMeasured
{
	std::string Binary;
	fs::path Work;
	fs::path Log;
	pid_t Pid = -1;
	std::map<int, FThreadSample> Before;
	FClock::time_point Start;
	FRun Run;
};

// Starts the program and waits until it serves; false (with the run's problem set) when it does not.
bool StartProgram(FMeasured& M, size_t Slot)
{
	char Template[] = "/tmp/bench_idle.XXXXXX";
	if (!::mkdtemp(Template))
	{
		M.Run.Problem = "no work folder";
		return false;
	}
	M.Work = Template;
	M.Log = M.Work / "server.log";
	const int Port = FreePort();
	const std::vector<std::string> Args = {M.Binary, "-server", "-port=" + std::to_string(Port), std::string("-RpgPack=") + IDLE_BENCH_SAMPLE_PACK, "-SavedDir=" + (M.Work / "saved").string()};
	const std::string Ready = "Serving the pack to joining players on TCP port " + std::to_string(Port);

	const pid_t Parent = ::getpid();
	// Nothing buffered may be written twice, once by the floor's child.
	std::fflush(stdout);
	const pid_t Pid = ::fork();
	if (Pid == 0)
	{
		// Ends with the bench, however the bench ends.
		::prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (::getppid() != Parent)
		{
			::_exit(127);
		}
		const int Out = ::open(M.Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		::dup2(Out, 1);
		::dup2(Out, 2);
		// A binary copied out of its tree finds the project folder from the working directory.
		if (::chdir(IDLE_BENCH_ROOT) != 0)
		{
			::_exit(127);
		}
		if (M.Binary == FloorName)
		{
			// SIGINT ends it with a clean exit, as it ends the server.
			::signal(SIGINT, [](int) { ::_exit(0); });
			RunFloor(Ready);
		}
		std::vector<char*> Argv;
		for (const std::string& Arg : Args)
		{
			Argv.push_back(const_cast<char*>(Arg.c_str()));
		}
		Argv.push_back(nullptr);
		::execv(M.Binary.c_str(), Argv.data());
		::_exit(127);
	}
	if (Pid < 0)
	{
		M.Run.Problem = "fork failed";
		fs::remove_all(M.Work);
		return false;
	}
	M.Pid = Pid;
	GServers[Slot] = Pid;
	if (!WaitForLine(M.Log, Ready, Pid, 60.0))
	{
		M.Run.Problem = "the server did not come up; its log:\n" + ReadText(M.Log);
		StopServer(Pid);
		fs::remove_all(M.Work);
		M.Pid = -1;
		return false;
	}
	return true;
}

void BeginWindow(FMeasured& M)
{
	M.Before = SampleThreads(M.Pid);
	M.Start = FClock::now();
}

// Ends the window, stops the program and sums up its threads.
void EndWindow(FMeasured& M)
{
	const std::map<int, FThreadSample> After = SampleThreads(M.Pid);
	const double Elapsed = std::chrono::duration<double>(FClock::now() - M.Start).count();
	const bool bAlive = ::waitpid(M.Pid, nullptr, WNOHANG) == 0;

	FRun& Run = M.Run;
	const double TicksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
	const std::string ProgramName = After.count(M.Pid) ? After.at(M.Pid).Name : std::string();
	for (const auto& [Tid, Now] : After)
	{
		const auto Found = M.Before.find(Tid);
		const FThreadSample Then = Found != M.Before.end() ? Found->second : FThreadSample{};
		const double Cpu = static_cast<double>(Now.CpuNs - Then.CpuNs) / 1e9 / Elapsed * 100.0;
		const double Wakes = static_cast<double>(Now.Switches - Then.Switches) / Elapsed;
		FGroup& Group = Run.Groups[Tid == M.Pid ? "main" : Now.Name == ProgramName ? "(unnamed)" : Now.Name];
		Group.Threads += 1;
		Group.CpuPercent += Cpu;
		Group.WakesPerSecond += Wakes;
		Run.CpuPercent += Cpu;
		Run.WakesPerSecond += Wakes;
		Run.TickCpuPercent += static_cast<double>(Now.Ticks - Then.Ticks) / TicksPerSecond / Elapsed * 100.0;
	}
	const int ExitCode = StopServer(M.Pid);
	if (!bAlive)
	{
		Run.Problem = "the server ended while it was measured; its log:\n" + ReadText(M.Log);
	}
	else if (ExitCode != 0)
	{
		Run.Problem = "the server's exit code was " + std::to_string(ExitCode) + " after SIGINT";
	}
	Run.bOk = Run.Problem.empty();
	fs::remove_all(M.Work);
}

// One round: every program in turn, or all of them at once over one window (--together), so that
// they share whatever else the machine is doing at the time.
std::vector<FRun> MeasureRound(const std::vector<std::string>& Binaries, double Settle, double Seconds, bool bTogether)
{
	std::vector<FMeasured> All(Binaries.size());
	auto Measure = [&](size_t First, size_t Last) {
		std::vector<size_t> Running;
		for (size_t i = First; i < Last; ++i)
		{
			All[i].Binary = Binaries[i];
			if (StartProgram(All[i], i - First))
			{
				Running.push_back(i);
			}
		}
		std::this_thread::sleep_for(std::chrono::duration<double>(Settle));
		for (size_t i : Running)
		{
			BeginWindow(All[i]);
		}
		std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
		for (size_t i : Running)
		{
			EndWindow(All[i]);
		}
	};
	if (bTogether)
	{
		Measure(0, All.size());
	}
	else
	{
		for (size_t i = 0; i < All.size(); ++i)
		{
			Measure(i, i + 1);
		}
	}
	std::vector<FRun> Runs;
	for (FMeasured& M : All)
	{
		Runs.push_back(std::move(M.Run));
	}
	return Runs;
}

double Median(std::vector<double> Values)
{
	if (Values.empty())
	{
		return 0.0;
	}
	std::sort(Values.begin(), Values.end());
	const size_t Mid = Values.size() / 2;
	return Values.size() % 2 ? Values[Mid] : (Values[Mid - 1] + Values[Mid]) / 2.0;
}

std::string Spread(const std::vector<double>& Values, const char* Format)
{
	char Text[128];
	const auto [Low, High] = std::minmax_element(Values.begin(), Values.end());
	char Mid[32];
	std::snprintf(Mid, sizeof(Mid), Format, Median(Values));
	if (Values.size() < 2)
	{
		return Mid;
	}
	char Lo[32], Hi[32];
	std::snprintf(Lo, sizeof(Lo), Format, *Low);
	std::snprintf(Hi, sizeof(Hi), Format, *High);
	std::snprintf(Text, sizeof(Text), "%s [%s..%s]", Mid, Lo, Hi);
	return Text;
}

void PrintRun(const std::string& Binary, int Round, int Rounds, const FRun& Run)
{
	if (!Run.bOk)
	{
		std::printf("round %d/%d %s: FAILED: %s\n", Round, Rounds, Binary.c_str(), Run.Problem.c_str());
		return;
	}
	std::printf("round %d/%d %s: %.3f %% of a core (%.2f %% by clock ticks), %.1f wake-ups/s\n", Round, Rounds, Binary.c_str(), Run.CpuPercent, Run.TickCpuPercent, Run.WakesPerSecond);
	for (const auto& [Name, Group] : Run.Groups)
	{
		std::printf("    %-16s x%-3d %7.3f %%  %7.1f wake-ups/s\n", Name.c_str(), Group.Threads, Group.CpuPercent, Group.WakesPerSecond);
	}
	std::fflush(stdout);
}

constexpr double GoalCpuPercent = 0.2;
constexpr double GoalWakesPerSecond = 35.0;

void PrintSummary(const std::string& Binary, const std::vector<FRun>& Runs)
{
	std::vector<double> Cpu, Wakes;
	std::map<std::string, std::vector<double>> GroupCpu, GroupWakes;
	std::map<std::string, int> GroupThreads;
	for (const FRun& Run : Runs)
	{
		if (!Run.bOk)
		{
			continue;
		}
		Cpu.push_back(Run.CpuPercent);
		Wakes.push_back(Run.WakesPerSecond);
		for (const auto& [Name, Group] : Run.Groups)
		{
			GroupCpu[Name].push_back(Group.CpuPercent);
			GroupWakes[Name].push_back(Group.WakesPerSecond);
			GroupThreads[Name] = std::max(GroupThreads[Name], Group.Threads);
		}
	}
	std::printf("%s: %zu of %zu runs measured\n", Binary.c_str(), Cpu.size(), Runs.size());
	if (Cpu.empty())
	{
		return;
	}
	std::printf("  whole process: %s %% of a core, %s wake-ups/s (median [range])\n", Spread(Cpu, "%.3f").c_str(), Spread(Wakes, "%.1f").c_str());
	for (const auto& [Name, Values] : GroupCpu)
	{
		std::printf("    %-16s x%-3d %s %%, %s wake-ups/s\n", Name.c_str(), GroupThreads[Name], Spread(Values, "%.3f").c_str(), Spread(GroupWakes[Name], "%.1f").c_str());
	}
	std::printf("  goal: under %.1f %% of a core %s, at most %.0f wake-ups/s %s\n", GoalCpuPercent, Median(Cpu) < GoalCpuPercent ? "met" : "NOT met", GoalWakesPerSecond,
		Median(Wakes) <= GoalWakesPerSecond ? "met" : "NOT met");
}

// Programs measured together share each round's noise, so their round-by-round differences from the
// first program say more than the two medians do.
void PrintPaired(const std::string& First, const std::vector<FRun>& FirstRuns, const std::string& Binary, const std::vector<FRun>& Runs)
{
	std::vector<double> Differences;
	int Lower = 0;
	for (size_t i = 0; i < Runs.size() && i < FirstRuns.size(); ++i)
	{
		if (Runs[i].bOk && FirstRuns[i].bOk)
		{
			Differences.push_back(Runs[i].CpuPercent - FirstRuns[i].CpuPercent);
			Lower += Differences.back() < 0.0 ? 1 : 0;
		}
	}
	if (!Differences.empty())
	{
		std::printf("%s minus %s, round by round: %s %% of a core, lower in %d of %zu rounds\n", Binary.c_str(), First.c_str(), Spread(Differences, "%+.3f").c_str(), Lower, Differences.size());
	}
}

bool ParseNumber(const char* Arg, const char* Prefix, double& Out)
{
	const size_t Length = std::strlen(Prefix);
	if (std::strncmp(Arg, Prefix, Length) != 0)
	{
		return false;
	}
	char* End = nullptr;
	Out = std::strtod(Arg + Length, &End);
	return End && *End == '\0' && Out >= 0.0;
}

// What a tick's first touches cost here: a chain of dependent reads through 200 pages of a 64 MB block,
// right after a short sleep and right after a sleep of a whole 30 Hz tick. Where the second is many
// times the first, a sleeping server comes back to cold caches and page tables each tick, and what
// its tick touches costs that much more than the same tick run twice in a row.
volatile size_t GChaseEnd = 0;

void PrintMemoryAfterSleep()
{
	constexpr size_t Bytes = size_t(64) << 20;
	constexpr size_t Page = 4096;
	constexpr int Reads = 200;
	std::vector<char> Block(Bytes);
	std::vector<size_t> Places(Reads);
	uint64_t State = 0x9E3779B97F4A7C15ull;
	for (size_t& Place : Places)
	{
		State = State * 6364136223846793005ull + 1442695040888963407ull;
		Place = (State >> 33) % (Bytes / Page) * Page + (State >> 20) % (Page / 64) * 64;
	}
	for (int i = 0; i < Reads; ++i)
	{
		std::memcpy(&Block[Places[i]], &Places[(i + 1) % Reads], sizeof(size_t));
	}
	const auto Chase = [&](long SleepNs) {
		std::vector<double> Each;
		for (int Round = 0; Round < 120; ++Round)
		{
			const timespec Pause{0, SleepNs};
			::nanosleep(&Pause, nullptr);
			const auto Start = FClock::now();
			size_t At = Places[0];
			for (int i = 0; i < Reads; ++i)
			{
				std::memcpy(&At, &Block[At], sizeof(size_t));
			}
			const double Ns = std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
			GChaseEnd = At;
			Each.push_back(Ns / Reads);
		}
		return Median(Each);
	};
	const double AfterShort = Chase(1000000L);
	const double AfterTick = Chase(1000000000L / 30);
	std::printf("memory: dependent reads through 200 pages cost %.0f ns each when the last pass was 1 ms ago, %.0f ns when it was one 30 Hz tick ago (medians of 120)\n", AfterShort, AfterTick);
}
} // namespace

int main(int ArgC, char** ArgV)
{
	double Seconds = 20.0;
	double Settle = 3.0;
	double Rounds = 1.0;
	std::vector<std::string> Binaries;
	bool bFloor = false;
	bool bTogether = false;
	bool bMemory = false;
	for (int i = 1; i < ArgC; ++i)
	{
		const char* Arg = ArgV[i];
		if (std::strncmp(Arg, "--binary=", 9) == 0)
		{
			Binaries.emplace_back(Arg + 9);
		}
		else if (std::strcmp(Arg, "--floor") == 0)
		{
			bFloor = true;
		}
		else if (std::strcmp(Arg, "--together") == 0)
		{
			bTogether = true;
		}
		else if (std::strcmp(Arg, "--memory") == 0)
		{
			bMemory = true;
		}
		else if (!ParseNumber(Arg, "--seconds=", Seconds) && !ParseNumber(Arg, "--settle=", Settle) && !ParseNumber(Arg, "--rounds=", Rounds))
		{
			std::fprintf(stderr, "usage: bench_idle [--seconds=20] [--settle=3] [--rounds=1] [--floor] [--together] [--memory] [--binary=PATH]...\n");
			return 2;
		}
	}
	if (Seconds <= 0.0 || Rounds < 1.0)
	{
		std::fprintf(stderr, "bench_idle: --seconds must be above 0 and --rounds at least 1\n");
		return 2;
	}
	if (Binaries.empty())
	{
		Binaries.emplace_back(IDLE_BENCH_SERVER);
	}
	for (const std::string& Binary : Binaries)
	{
		if (::access(Binary.c_str(), X_OK) != 0)
		{
			std::fprintf(stderr, "bench_idle: %s is not a program\n", Binary.c_str());
			return 2;
		}
	}
	if (bFloor)
	{
		Binaries.push_back(FloorName);
	}
	if (bTogether && Binaries.size() > MaxTogether)
	{
		std::fprintf(stderr, "bench_idle: at most %zu programs run together\n", MaxTogether);
		return 2;
	}
	::signal(SIGINT, OnSignal);
	::signal(SIGTERM, OnSignal);
	::signal(SIGHUP, OnSignal);

	const int RoundCount = static_cast<int>(Rounds);
	std::printf("idle dedicated server on the sample pack: %.0f s settled, then %.0f s measured, %d round(s)\n", Settle, Seconds, RoundCount);
	if (bMemory)
	{
		PrintMemoryAfterSleep();
	}
	std::map<std::string, std::vector<FRun>> Runs;
	bool bAllOk = true;
	for (int Round = 1; Round <= RoundCount; ++Round)
	{
		std::vector<FRun> RoundRuns = MeasureRound(Binaries, Settle, Seconds, bTogether);
		for (size_t i = 0; i < Binaries.size(); ++i)
		{
			PrintRun(Binaries[i], Round, RoundCount, RoundRuns[i]);
			bAllOk = bAllOk && RoundRuns[i].bOk;
			Runs[Binaries[i]].push_back(std::move(RoundRuns[i]));
		}
	}
	std::printf("\n");
	for (const std::string& Binary : Binaries)
	{
		PrintSummary(Binary, Runs[Binary]);
	}
	if (bTogether)
	{
		for (size_t i = 1; i < Binaries.size(); ++i)
		{
			PrintPaired(Binaries[0], Runs[Binaries[0]], Binaries[i], Runs[Binaries[i]]);
		}
	}
	return bAllOk ? 0 : 1;
}
