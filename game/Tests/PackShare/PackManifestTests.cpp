// The client's reading of the host's list of pack files on its own, without a transfer.

#include "PackShareFixture.h"
#include "RpgPackManifest.h"

using namespace PackShareTest;

TEST(PackManifestTest, SizesUpToTheCapsPassAndPathsAreJoinedCleanly)
{
	const FString Md5 = Md5Of("x");
	// Sixteen files of the largest size add up to exactly the pack's cap, so reaching either cap
	// is still allowed.
	std::string Files = EntryJson(0, "art//big.png", MaxPackFileBytes, Md5);
	for (int32 i = 1; i < 16; ++i)
	{
		Files += ", " + EntryJson(i, "part" + std::to_string(i), MaxPackFileBytes, Md5);
	}
	// Neither the odd path nor the bare 7 becomes a file, yet both count as listed: 16 + 2 = 18.
	Files += ", " + EntryJson(16, "../up", 1, Md5) + ", 7";
	FRpgPackManifest Manifest;
	FString Failure;
	ASSERT_TRUE(ReadPackManifest(FString("{\"pack_id\": \"Tiny\", \"files\": [" + Files + "]}"), FName("tiny"), Manifest, Failure)) << Str(Failure);
	EXPECT_EQ(Manifest.NumListed, 18);
	ASSERT_EQ(Manifest.Files.Num(), 16);
	EXPECT_EQ(Str(Manifest.Files[0].Path), "art/big.png");
	EXPECT_EQ(Manifest.TotalBytes, MaxPackBytes);
	EXPECT_EQ(Manifest.OddPaths, TArray<FString>{FString("../up")});
}
