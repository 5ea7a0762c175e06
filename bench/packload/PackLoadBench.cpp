// Loading a Game Pack against a bare parse of the same files, at 1, 10, 100 and 1000 times the sample
// pack. Each iteration times both, one after the other; "ratio" is the median load over the median parse.
#include "RpgPackLoader.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadWhole(const fs::path& Path)
{
	std::ifstream In(Path, std::ios::binary);
	// The buffer is sized from the file before reading, so the stream must be binary for the byte
	// count to match what is read. file_size throws if the file is missing.
	std::string Text(static_cast<size_t>(fs::file_size(Path)), '\0');
	In.read(Text.data(), static_cast<std::streamsize>(Text.size()));
	return Text;
}

// Walks the whole tree, so ids of nested objects are gathered as well as those of top-level
// records. An "id" that is not a string is passed over.
void CollectIds(const json& Value, std::set<std::string>& OutIds)
{
	if (Value.is_object())
	{
		for (auto It = Value.begin(); It != Value.end(); ++It)
		{
			if (It.key() == "id" && It.value().is_string())
			{
				OutIds.insert(It.value().get<std::string>());
			}
			CollectIds(It.value(), OutIds);
		}
	}
	else if (Value.is_array())
	{
		for (const json& Item : Value)
		{
			CollectIds(Item, OutIds);
		}
	}
}

// Every string naming a record (its own id or a reference to one) gets the copy's suffix, so each copy
// is a pack of its own inside the big one and every reference still finds its record.
void Rename(json& Value, const std::set<std::string>& Ids, const std::string& Suffix)
{
	if (Value.is_string())
	{
		// The match is on the string's whole value, whatever field holds it, so any text equal to
		// an id is renamed too. Object keys are never changed.
		if (Ids.count(Value.get_ref<const std::string&>()))
		{
			Value = Value.get<std::string>() + Suffix;
		}
	}
	else if (Value.is_object() || Value.is_array())
	{
		for (json& Item : Value)
		{
			Rename(Item, Ids, Suffix);
		}
	}
}

// Both counts matter: with 5 sample records and 10 copies there must be 50 records and 50
// different ids. A lost copy fails the first test, a clashing id the second.
template <typename TRecord>
bool AllCopiedAndUnique(const TArray<TRecord>& Records, int32 SampleCount, int Times)
{
	TSet<FName> Ids;
	for (const TRecord& Record : Records)
	{
		Ids.Add(Record.Id);
	}
	return Records.Num() == SampleCount * Times && Ids.Num() == Records.Num();
}

class FGeneratedPacks
{
public:
	// Also runs after the std::exit calls in Get, because the one instance is a static. The error
	// code overload keeps a failed removal from throwing out of the destructor.
	~FGeneratedPacks()
	{
		std::error_code Ignored;
		if (!Root.empty())
		{
			fs::remove_all(Root, Ignored);
		}
	}

	// Builds each size once and returns the stored folder on later calls. The reference stays
	// valid as more sizes are added, since a std::map does not move its elements.
	const fs::path& Get(int Times)
	{
		auto Found = Folders.find(Times);
		if (Found != Folders.end())
		{
			return Found->second;
		}
		if (Root.empty())
		{
			std::string Template = (fs::temp_directory_path() / "bench_packload_XXXXXX").string();
			// mkdtemp writes the real name over the X's, so it needs a string it can change.
			if (!mkdtemp(Template.data()))
			{
				std::fprintf(stderr, "bench_packload: no temporary folder\n");
				std::exit(1);
			}
			Root = Template;
		}
		const fs::path Folder = Root / ("x" + std::to_string(Times));
		fs::create_directories(Folder);
		std::map<std::string, json> Files;
		std::set<std::string> Ids;
		for (const fs::directory_entry& Entry : fs::directory_iterator(PACKLOAD_BENCH_SAMPLE_PACK))
		{
			if (Entry.path().extension() == ".json")
			{
				json& Doc = Files[Entry.path().filename().string()];
				Doc = json::parse(ReadWhole(Entry.path()));
				// Ids from all files are gathered before anything is renamed, because a record may
				// refer to one in another file.
				CollectIds(Doc, Ids);
			}
		}
		for (auto& [Name, Doc] : Files)
		{
			for (auto It = Doc.begin(); It != Doc.end(); ++It)
			{
				json& Records = It.value();
				// Only lists of objects are multiplied; single values and lists of plain strings
				// stay as they are.
				if (!Records.is_array() || Records.empty() || !Records[0].is_object())
				{
					continue;
				}
				json Many = json::array();
				for (int Copy = 0; Copy < Times; ++Copy)
				{
					for (const json& Record : Records)
					{
						json Renamed = Record;
						// Copy 0 keeps its ids: with Times at 3, "wolf" becomes "wolf", "wolf_1"
						// and "wolf_2".
						if (Copy > 0)
						{
							Rename(Renamed, Ids, "_" + std::to_string(Copy));
						}
						Many.push_back(std::move(Renamed));
					}
				}
				Records = std::move(Many);
			}
			// The temporary stream closes at the end of this statement, so the file is complete
			// before the pack is loaded below.
			std::ofstream(Folder / Name, std::ios::binary) << Doc.dump(2) << "\n";
		}
		// A pack that fails to load or lost records would give meaningless timings, so it is
		// checked here, outside the timed loop.
		FRpgPack Pack;
		TArray<FString> Problems;
		if (!LoadPackFromDirectory(FString(Folder.string()), Pack, Problems))
		{
			std::fprintf(stderr, "bench_packload: the %dx pack did not load: %s\n", Times, Problems.Num() ? *Problems[0] : "");
			std::exit(1);
		}
		FRpgPack Sample;
		LoadPackFromDirectory(FString(PACKLOAD_BENCH_SAMPLE_PACK), Sample, Problems);
		if (!AllCopiedAndUnique(Pack.Abilities, Sample.Abilities.Num(), Times) || !AllCopiedAndUnique(Pack.Enemies, Sample.Enemies.Num(), Times)
			|| !AllCopiedAndUnique(Pack.Items, Sample.Items.Num(), Times) || !AllCopiedAndUnique(Pack.Quests, Sample.Quests.Num(), Times)
			|| !AllCopiedAndUnique(Pack.World.Regions, Sample.World.Regions.Num(), Times))
		{
			std::fprintf(stderr, "bench_packload: the %dx pack does not hold %d unique copies of every record\n", Times, Times);
			std::exit(1);
		}
		return Folders.emplace(Times, Folder).first->second;
	}

private:
	fs::path Root;
	std::map<int, fs::path> Folders;
};

FGeneratedPacks& Packs()
{
	static FGeneratedPacks Instance;
	return Instance;
}

std::vector<fs::path> JsonFiles(const fs::path& Folder)
{
	std::vector<fs::path> Files;
	for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
	{
		if (Entry.path().extension() == ".json")
		{
			Files.push_back(Entry.path());
		}
	}
	// Directory order is unspecified; sorting gives the same parse order on every run.
	std::sort(Files.begin(), Files.end());
	return Files;
}

// Takes a copy because it sorts, and needs at least one value. With 200 values it averages those
// at 99 and 100; with 3 it takes the one at 1.
double Median(std::vector<double> Values)
{
	std::sort(Values.begin(), Values.end());
	const size_t Mid = Values.size() / 2;
	return Values.size() % 2 ? Values[Mid] : 0.5 * (Values[Mid - 1] + Values[Mid]);
}

void BM_PackLoad(benchmark::State& State)
{
	const int Times = static_cast<int>(State.range(0));
	// Generating the pack happens before the loop, so it is not timed.
	const fs::path Folder = Packs().Get(Times);
	const std::vector<fs::path> Files = JsonFiles(Folder);
	const FString PackDir(Folder.string());
	using Clock = std::chrono::steady_clock;
	std::vector<double> ParseSeconds;
	std::vector<double> LoadSeconds;
	for (auto _ : State)
	{
		const Clock::time_point ParseStart = Clock::now();
		for (const fs::path& File : Files)
		{
			json Doc = json::parse(ReadWhole(File));
			benchmark::DoNotOptimize(Doc);
		}
		const Clock::time_point LoadStart = Clock::now();
		{
			// The inner block destroys the pack before LoadEnd is read, so freeing it counts as
			// load time, just as freeing each Doc counts as parse time.
			FRpgPack Pack;
			TArray<FString> Problems;
			const bool bLoaded = LoadPackFromDirectory(PackDir, Pack, Problems);
			benchmark::DoNotOptimize(bLoaded);
		}
		const Clock::time_point LoadEnd = Clock::now();
		ParseSeconds.push_back(std::chrono::duration<double>(LoadStart - ParseStart).count());
		LoadSeconds.push_back(std::chrono::duration<double>(LoadEnd - LoadStart).count());
	}
	const double Parse = Median(ParseSeconds);
	const double Load = Median(LoadSeconds);
	State.counters["parse_ms"] = Parse * 1000.0;
	State.counters["load_ms"] = Load * 1000.0;
	// A parse of 2 ms and a load of 3 ms give 1.5.
	State.counters["ratio"] = Load / Parse;
}
// Iterations are fixed per size and shrink as the pack grows, which also sets how many samples
// each median rests on.
BENCHMARK(BM_PackLoad)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackLoad)->Arg(10)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackLoad)->Arg(100)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackLoad)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace
