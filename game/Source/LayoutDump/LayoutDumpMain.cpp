// layout_dump <pack folder> [--dungeon-test]: prints the world layout of a pack as canonical text,
// followed by the MD5 of that text and of the terrain heights on a fixed grid.

#include "RpgLayoutDump.h"
#include "RpgPackLoader.h"

#include <cstdio>
#include <cstring>

namespace
{
int Usage()
{
	std::fprintf(stderr, "usage: layout_dump <pack folder> [--dungeon-test]\n");
	return 2;
}
}

int main(int argc, char** argv)
{
	const char* PackDir = nullptr;
	bool bDungeonTest = false;
	for (int i = 1; i < argc; ++i)
	{
		if (std::strcmp(argv[i], "--dungeon-test") == 0)
		{
			bDungeonTest = true;
		}
		else if (argv[i][0] == '-' || PackDir != nullptr)
		{
			return Usage();
		}
		else
		{
			PackDir = argv[i];
		}
	}
	if (PackDir == nullptr)
	{
		return Usage();
	}

	FRpgPack Pack;
	TArray<FString> Problems;
	if (!LoadPackFromDirectory(FString(PackDir), Pack, Problems))
	{
		std::fprintf(stderr, "layout_dump: the pack in %s has %d problem(s):\n", PackDir, Problems.Num());
		for (const FString& Problem : Problems)
		{
			std::fprintf(stderr, "  %s\n", *Problem);
		}
		return 1;
	}

	const FRpgWorldLayout Layout = FRpgWorldLayout::Make(Pack, bDungeonTest);
	const FString Report = RpgLayoutDump::FullReport(Layout);
	std::fwrite(*Report, 1, static_cast<size_t>(Report.Len()), stdout);
	return std::fflush(stdout) == 0 ? 0 : 1;
}
