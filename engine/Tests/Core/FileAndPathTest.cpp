/*
 * Exercises paths, file loading and saving, command-line parsing, log lines and file locks against
 * the real file system and real child processes. Tests that write files do so in a temporary
 * folder of their own and build their paths from it. Many cases are tables of input and expected
 * output; the lock test at the end depends on a strict order of fork, wait and release.
 */
#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Owns a fresh folder for one test and deletes it with its contents when the test scope ends,
// including when an ASSERT returns early.
class FTempDir
{
public:
	FTempDir()
	{
		char Template[] = "/tmp/bm_core_XXXXXX";
		Path = FString(::mkdtemp(Template));
	}
	~FTempDir() { std::filesystem::remove_all(Path.ToStdString()); }
	FString Path;
};

void WriteBytes(const FString& File, const std::string& Bytes)
{
	// The temporary stream closes at the end of the statement, so the bytes are in the file before
	// the caller reads it.
	std::ofstream(File.ToStdString(), std::ios::binary) << Bytes;
}
} // namespace

TEST(FPathsTest, CombineAndNames)
{
	EXPECT_STREQ(*FPaths::Combine(FString("a"), "b", "c.json"), "a/b/c.json");
	EXPECT_STREQ(*FPaths::Combine(FString("a/"), "/b"), "a/b");
	EXPECT_STREQ(*FPaths::GetCleanFilename("x/y/z.json"), "z.json");
	EXPECT_STREQ(*FPaths::GetBaseFilename("x/y/z.tar.json"), "z.tar");
	EXPECT_STREQ(*FPaths::GetBaseFilename("x/y.d/z"), "z");
	EXPECT_STREQ(*FPaths::GetExtension("a/b.PNG"), "PNG");
	EXPECT_TRUE(FPaths::IsRelative("packs/sample"));
	EXPECT_FALSE(FPaths::IsRelative("/packs/sample"));
	EXPECT_STREQ(*FPaths::ConvertRelativePathToFull("/root/game/", "../packs/./sample"), "/root/packs/sample");
	EXPECT_STREQ(*FPaths::ConvertRelativePathToFull(FPaths::Combine(FString("/root/game/"), "..", "tests/golden/formulas.json")), "/root/tests/golden/formulas.json");
	EXPECT_STREQ(*FPaths::MakeValidFileName("a/b:c*d?\"e<f>g|h\\i"), "abcdefghi");
	EXPECT_STREQ(*FPaths::MakeValidFileName("a/b", '_'), "a_b");
}

TEST(FPathsTest, ProjectDirIsFoundFromTheProgram)
{
	const FString Project = FPaths::ProjectDir();
	EXPECT_TRUE(Project.EndsWith("/game/"));
	EXPECT_TRUE(FPaths::DirectoryExists(Project + "Config"));
	EXPECT_STREQ(*FPaths::ProjectSavedDir(), *(Project + "Saved/"));
}

TEST(FPathsTest, CheckedJoinRefusesEscapes)
{
	FTempDir Dir;
	FString Out;
	EXPECT_TRUE(FPaths::CombineChecked(Dir.Path, {FString("art"), FString("wolf_front.png")}, Out));
	EXPECT_STREQ(*Out, *(Dir.Path + "/art/wolf_front.png"));
	// Each piece must be one plain name: no dot at the front, no slash of either kind, no colon,
	// no control character, not empty.
	const char* Refused[] = {"..", ".", "", ".hidden", "a/b", "a\\b", "c:x", "new\nline", "nul\x01"};
	for (const char* Piece : Refused)
	{
		EXPECT_FALSE(FPaths::CombineChecked(Dir.Path, {FString("art"), FString(Piece)}, Out)) << Piece;
		// On the first pass Out still holds the joined path from the success above, so a refusal
		// has to clear it.
		EXPECT_TRUE(Out.IsEmpty());
	}
}

TEST(FFileHelperTest, LoadHonoursByteOrderMarks)
{
	FTempDir Dir;
	struct FCase
	{
		std::string Bytes;
		const char* Expected;
	};
	// The mark picks the decoding and is dropped from the text: none or EF BB BF means UTF-8, FF
	// FE little-endian and FE FF big-endian UTF-16. The explicit length 6 keeps the zero bytes
	// that would otherwise end the string. In the last case 00 E9 becomes the two UTF-8 bytes C3
	// A9.
	const FCase Cases[] = {
		{"plain", "plain"},
		{"\xEF\xBB\xBF{\"a\":1}", "{\"a\":1}"},
		{std::string("\xFF\xFE" "h\0i\0", 6), "hi"},
		{std::string("\xFE\xFF\0h\0\xE9", 6), "h\xC3\xA9"},
	};
	for (const FCase& Case : Cases)
	{
		const FString File = Dir.Path + "/f.txt";
		WriteBytes(File, Case.Bytes);
		FString Text;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *File));
		EXPECT_STREQ(*Text, Case.Expected);
	}
	FString Text;
	EXPECT_FALSE(FFileHelper::LoadFileToString(Text, *(Dir.Path + "/missing.txt")));
	EXPECT_FALSE(FFileHelper::LoadFileToString(Text, *Dir.Path));
}

TEST(FFileHelperTest, FileTooLargeToHoldIsRefusedUnread)
{
	FTempDir Dir;
	const FString File = Dir.Path + "/huge.png";
	WriteBytes(File, "x");
	// Sparse: three gigabytes on paper, nothing on disk; refused by its size before any reading.
	std::filesystem::resize_file(File.ToStdString(), 3ull << 30);
	FLogCapture Log;
	TArray<uint8> Bytes;
	EXPECT_FALSE(FFileHelper::LoadFileToArray(Bytes, *File));
	EXPECT_TRUE(Bytes.IsEmpty());
	FString Text;
	EXPECT_FALSE(FFileHelper::LoadFileToString(Text, *File));
	EXPECT_EQ(Log.Count(FString::Printf("Could not read %s: %d bytes is more than a file may hold here", *File, int64(3ull << 30))), 2);
}

TEST(FFileHelperTest, SaveIsAtomicUtf8WithoutBomAndMakesFolders)
{
	FTempDir Dir;
	const FString File = Dir.Path + "/deep/er/save.json";
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString("h\xC3\xA9llo"), *File));
	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *File));
	// One byte each for h, l, l and o and two for the accented letter; a byte order mark would add
	// three.
	ASSERT_EQ(Bytes.Num(), 6);
	EXPECT_EQ(Bytes[0], 'h');
	TArray<FString> Left;
	IFileManager::Get().FindFiles(Left, *(Dir.Path + "/deep/er"), "");
	EXPECT_EQ(Left.Num(), 1) << "no temporary file may be left behind";

	// A folder in the way of the target: the write fails, reports it, and the old file is untouched.
	IFileManager::Get().MakeDirectory(*(Dir.Path + "/blocked"), true);
	FLogCapture Log;
	EXPECT_FALSE(FFileHelper::SaveStringToFile(FString("x"), *(Dir.Path + "/blocked")));
	bool bWarned = false;
	for (const FLogLine& Line : Log.GetLines())
	{
		bWarned |= Line.Verbosity == ELogVerbosity::Warning && Line.Text.StartsWith("Could not write");
	}
	EXPECT_TRUE(bWarned);
}

TEST(IFileManagerTest, FindSizeDelete)
{
	FTempDir Dir;
	WriteBytes(Dir.Path + "/b.json", "12345");
	WriteBytes(Dir.Path + "/A.JSON", "1");
	WriteBytes(Dir.Path + "/c.txt", "1");
	IFileManager::Get().MakeDirectory(*(Dir.Path + "/sub.json/inner"), true);
	WriteBytes(Dir.Path + "/sub.json/inner/d.json", "1");

	TArray<FString> Found;
	IFileManager::Get().FindFiles(Found, *(Dir.Path + "/*.json"), true, false);
	// A.JSON matches although the pattern is lower case; c.txt doesn't, the folder sub.json is no
	// file, and d.json lies deeper than this search goes.
	ASSERT_EQ(Found.Num(), 2);
	EXPECT_STREQ(*Found[0], "A.JSON");
	EXPECT_STREQ(*Found[1], "b.json");

	TArray<FString> Deep;
	IFileManager::Get().FindFilesRecursive(Deep, *Dir.Path, "*.json", true, false);
	EXPECT_EQ(Deep.Num(), 3);

	EXPECT_EQ(IFileManager::Get().FileSize(*(Dir.Path + "/b.json")), 5);
	EXPECT_EQ(IFileManager::Get().FileSize(*(Dir.Path + "/none")), -1);
	EXPECT_TRUE(IFileManager::Get().Delete(*(Dir.Path + "/b.json")));
	EXPECT_FALSE(FPaths::FileExists(Dir.Path + "/b.json"));
	// Deleting a file that's already gone counts as success unless the second argument asks for it
	// to exist, as in the next call.
	EXPECT_TRUE(IFileManager::Get().Delete(*(Dir.Path + "/b.json")));
	EXPECT_FALSE(IFileManager::Get().Delete(*(Dir.Path + "/b.json"), true));
}

TEST(FParseTest, ValueAndParam)
{
	struct FCase
	{
		const char* Line;
		const char* Match;
		bool bFound;
		const char* Value;
	};
	// Keys match without regard to case but only at the start of a word, so XRpgPack is no hit. An
	// unquoted value ends at a space or comma, quotes keep spaces inside, and an empty value still
	// counts as found.
	const FCase Cases[] = {
		{"-RpgPack=/tmp/p -nullrhi", "RpgPack=", true, "/tmp/p"},
		{"-rpgpack=\"/tmp/with space\" -x", "RpgPack=", true, "/tmp/with space"},
		{"-RpgPack=a,b", "RpgPack=", true, "a"},
		{"-XRpgPack=a", "RpgPack=", false, ""},
		{"-RunTests=", "RunTests=", true, ""},
		{"-RunTests=RpgPack", "RunTests=", true, "RpgPack"},
		{"", "RpgPack=", false, ""},
	};
	for (const FCase& Case : Cases)
	{
		FString Value;
		EXPECT_EQ(FParse::Value(Case.Line, Case.Match, Value), Case.bFound) << Case.Line;
		EXPECT_STREQ(*Value, Case.Value) << Case.Line;
	}
	EXPECT_TRUE(FParse::Param("-nullrhi -nosound", "NoSound"));
	EXPECT_TRUE(FParse::Param("/server", "server"));
	// A switch must match to the end of its word and begin with a dash or slash.
	EXPECT_FALSE(FParse::Param("-nullrhiX", "nullrhi"));
	EXPECT_FALSE(FParse::Param("nullrhi", "nullrhi"));

	char A0[] = "prog", A1[] = "-RpgPack=/tmp/a b", A2[] = "-nosound";
	char* Argv[] = {A0, A1, A2};
	// BuildFromArgV must keep the space inside the second argument, or Value would read back only
	// /tmp/a.
	const FString Built = FCommandLine::BuildFromArgV(3, Argv);
	FString Value;
	ASSERT_TRUE(FParse::Value(*Built, "RpgPack=", Value));
	EXPECT_STREQ(*Value, "/tmp/a b");
	EXPECT_TRUE(FParse::Param(*Built, "nosound"));
}

TEST(LogTest, LineFormat)
{
	EXPECT_STREQ(*FLog::FormatLine("LogRpgPack", ELogVerbosity::Warning, "x"), "LogRpgPack: Warning: x");
	EXPECT_STREQ(*FLog::FormatLine("LogRpgPack", ELogVerbosity::Error, "x"), "LogRpgPack: Error: x");
	EXPECT_STREQ(*FLog::FormatLine("LogRpgPack", ELogVerbosity::Log, "x"), "LogRpgPack: x");
	EXPECT_STREQ(*FLog::FormatLine("LogTemp", ELogVerbosity::Display, "x"), "LogTemp: x");
	FLogCapture Capture;
	UE_LOG(LogTemp, Warning, "hello %d", 3);
	UE_LOG(LogTemp, VeryVerbose, "suppressed");
	EXPECT_TRUE(Capture.Contains("hello 3", ELogVerbosity::Warning));
	EXPECT_FALSE(Capture.Contains("suppressed"));
}

TEST(FFileLockTest, OneHolderAtATimeUntilItGoes)
{
	const std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("bm-lock-" + std::to_string(getpid()));
	std::filesystem::create_directories(Dir);
	const std::string Path = (Dir / "save.json.lock").string();
	{
		TUniquePtr<FFileLock> First = FFileLock::TryLock(Path.c_str());
		ASSERT_TRUE(First);
		EXPECT_FALSE(FFileLock::TryLock(Path.c_str())) << "a second open in the same process is refused";
		// Another process is refused too, and gets it once the holder is gone.
		const pid_t Child = fork();
		if (Child == 0)
		{
			// _exit leaves at once, without running destructors or the rest of the tests in the
			// child; code 0 means the lock was refused.
			_exit(FFileLock::TryLock(Path.c_str()) ? 1 : 0);
		}
		int Status = 0;
		// The wait belongs inside the scope: once First is released, a slow child could get the
		// lock.
		waitpid(Child, &Status, 0);
		EXPECT_EQ(WEXITSTATUS(Status), 0);
	}
	EXPECT_TRUE(FFileLock::TryLock(Path.c_str())) << "free again once released";
	// A holder killed outright leaves no lock behind.
	int Ready[2];
	// The pipe tells the parent that the child has tried the lock; without it the checks below
	// could run first.
	ASSERT_EQ(pipe(Ready), 0);
	const pid_t Holder = fork();
	if (Holder == 0)
	{
		TUniquePtr<FFileLock> Held = FFileLock::TryLock(Path.c_str());
		const char Byte = Held ? 'y' : 'n';
		(void)!write(Ready[1], &Byte, 1);
		// Keeps Held alive until SIGKILL, which lets no destructor run.
		pause();
		_exit(0);
	}
	char Byte = 0;
	ASSERT_EQ(read(Ready[0], &Byte, 1), 1);
	EXPECT_EQ(Byte, 'y');
	EXPECT_FALSE(FFileLock::TryLock(Path.c_str()));
	kill(Holder, SIGKILL);
	// kill can return before the child is gone, so its end is awaited before the lock is tried
	// again.
	waitpid(Holder, nullptr, 0);
	EXPECT_TRUE(FFileLock::TryLock(Path.c_str()));
	close(Ready[0]);
	close(Ready[1]);
	std::filesystem::remove_all(Dir);
}
