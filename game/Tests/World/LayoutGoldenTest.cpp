#include "Misc/FileHelper.h"
#include "Misc/MD5.h"
#include "RpgLayoutDump.h"
#include "RpgPackLoader.h"
#include "RpgWorldLayout.h"
#include "WorldTestPacks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
// Pinned fingerprints of the sample pack's world. They change only when the sample pack or the layout
// rules change; then every copy of the game must be rebuilt together, and these are updated with
// layout_dump: build/bin/layout_dump packs/sample [--dungeon-test] > game/Tests/World/Golden/<file>.
// The full texts beside them only serve to name the first field that differs.
struct FGolden
{
	bool bDungeonTest;
	const char* LayoutMd5;
	const char* HeightMd5;
	const char* TextFile = nullptr;
};
const FGolden SampleGoldens[] = {
	{false, "2c34601b9d19b4b55e64f4f95e706950", "def149d9af6a648f2efeb39e4bac1a6e", "game/Tests/World/Golden/sample.txt"},
	{true, "4449dcc53b6db4903eebfeeb9eb5beed", "0dae5d086e3464044473b0e13e3892aa", "game/Tests/World/Golden/sample-dungeon-test.txt"},
};

// Pinned fingerprints of a generated 12-region pack, independent of the sample pack's content.
const FGolden GeneratedGoldens[] = {
	{false, "f4a1e1afffce6c929c4d2044092a65ae", "cd37509ac068da059ac05735d085e4ea"},
	{true, "4ed4c3c9378d81c3fae07a9aa7ce3075", "c76171b0cf96e842b637a27ee19e4b98"},
};

// The first line where the layout differs from the pinned full text, or empty.
FString FirstDifference(const FString& Text, const char* TextFile)
{
	FString Pinned;
	if (TextFile == nullptr || !FFileHelper::LoadFileToString(Pinned, *WorldTestPacks::InTree(TextFile)))
	{
		return FString("(no pinned text to compare with)");
	}
	std::istringstream A(Text.ToStdString());
	std::istringstream B(Pinned.ToStdString());
	std::string LineA, LineB;
	for (int32 Line = 1;; ++Line)
	{
		const bool bA = static_cast<bool>(std::getline(A, LineA));
		const bool bB = static_cast<bool>(std::getline(B, LineB));
		if (!bA || !bB || LineA != LineB)
		{
			return FString::Printf("line %d: now \"%s\", pinned \"%s\"", Line, bA ? LineA.c_str() : "(end)", bB ? LineB.c_str() : "(end)");
		}
	}
}

void ExpectGolden(const FRpgWorldLayout& Layout, const FGolden& Golden, const char* What)
{
	const FString Text = RpgLayoutDump::LayoutText(Layout);
	const FString LayoutMd5 = FMD5::HashString(Text);
	const FString HeightMd5 = RpgLayoutDump::HeightGridDigest(Layout);
	const char* Mode = Golden.bDungeonTest ? " (dungeon test)" : "";
	EXPECT_TRUE(LayoutMd5.Equals(FString(Golden.LayoutMd5), ESearchCase::CaseSensitive))
		<< What << Mode << ": layout-md5 " << *LayoutMd5 << ", pinned " << Golden.LayoutMd5 << "; first difference at "
		<< *FirstDifference(Text, Golden.TextFile);
	EXPECT_TRUE(HeightMd5.Equals(FString(Golden.HeightMd5), ESearchCase::CaseSensitive))
		<< What << Mode << ": height-md5 " << *HeightMd5 << ", pinned " << Golden.HeightMd5;
}

TEST(LayoutGolden, SamplePack)
{
	FRpgPack Pack;
	TArray<FString> Problems;
	ASSERT_TRUE(LoadPackFromDirectory(WorldTestPacks::InTree("packs/sample"), Pack, Problems)) << (Problems.Num() ? *Problems[0] : "");
	for (const FGolden& Golden : SampleGoldens)
	{
		ExpectGolden(FRpgWorldLayout::Make(Pack, Golden.bDungeonTest), Golden, "packs/sample");
	}
}

TEST(LayoutGolden, GeneratedPack)
{
	const FRpgPack Pack = WorldTestPacks::Generated(12, 0x5EED5EED5EEDLL);
	for (const FGolden& Golden : GeneratedGoldens)
	{
		ExpectGolden(FRpgWorldLayout::Make(Pack, Golden.bDungeonTest), Golden, "generated pack");
	}
}
}
