/*
 * Checks which relative paths count as safe for a pack file, which folder a pack id leads to, and
 * what the listing of a pack folder takes in. The first two go through tables of names, while the
 * listing runs on real files and links made on disk.
 */
#include "PackShareFixture.h"

#include <fstream>

using namespace PackShareTest;

TEST(PackPathTest, SafeAndUnsafePaths)
{
	struct FCase
	{
		const char* Path;
		bool bSafe;
	};
	// Two dots within a name are fine, as in "c..d.json"; what is refused is a segment that begins
	// with a dot. "_run" is refused at any depth and in any case.
	const FCase Cases[] = {
		{"manifest.json", true},
		{"art/enemies/wolf.png", true},
		{"audio//hit_fire.wav", true},
		{"a.b/c..d.json", true},
		{"", false},
		{"/", false},
		{".hidden", false},
		{"art/.DS_Store", false},
		{"_run/state.json", false},
		{"art/_RUN/x.png", false},
		{"../x", false},
		{"art/../../x", false},
		{"..", false},
		{"/etc/passwd", false},
		{"C:/Windows/x", false},
		{"art:stream", false},
		{"art\\x.png", false},
		{"art/x\n.png", false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(IsSafePackPath(FString(Case.Path)), Case.bSafe) << "'" << Case.Path << "'";
	}
}

TEST_F(FPackShareTest, DownloadFolderNamesAreCleanedIds)
{
	struct FCase
	{
		const char* Id;
		const char* Name;
	};
	// Each unwanted character becomes one underscore, so the six in "../../" give six.
	const FCase Cases[] = {
		{"sample", "sample"},
		{"frost-vale_2", "frost-vale_2"},
		{"My Pack!", "My_Pack_"},
		{"../../evil", "______evil"},
		{"a/b\\c:d", "a_b_c_d"},
		{"", "None"}, // the text of the empty name
	};
	const fs::path Base = Root / "game" / "Packs" / "Downloaded";
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Str(DownloadedPackFolder(FName(Case.Id))), (Base / Case.Name).string()) << "'" << Case.Id << "'";
	}
}

TEST_F(FPackShareTest, ListingHasTheFolderOwnRegularFilesSortedIgnoringCase)
{
	const fs::path Pack = Root / "pack";
	const fs::path Outside = Root / "outside";
	WriteFile(Pack / "manifest.json", "{}");
	WriteFile(Pack / "Items.json", "[]");
	WriteFile(Pack / "art" / "B.png", "b");
	WriteFile(Pack / "art" / "a.png", "a");
	WriteFile(Pack / ".git" / "config", "x");
	WriteFile(Pack / ".env", "x");
	WriteFile(Pack / "_run" / "state.json", "x");
	WriteFile(Pack / "art" / "odd:name.png", "x");
	std::ofstream(Pack / "art" / "back\\slash.png") << "x";
	WriteFile(Outside / "secret.txt", "secret");
	// Links are left out even though their own names would pass.
	fs::create_symlink(Outside / "secret.txt", Pack / "art" / "linked.png");
	fs::create_directory_symlink(Outside, Pack / "linked-folder");

	const TArray<FString> Files = ListPackFiles(FString(Pack.string()));
	std::vector<std::string> Got;
	for (const FString& File : Files)
	{
		Got.push_back(Str(File));
	}
	// A plain byte order would put "Items.json" before "art" and "B.png" before "a.png".
	EXPECT_EQ(Got, (std::vector<std::string>{"art/a.png", "art/B.png", "Items.json", "manifest.json"}));
}
