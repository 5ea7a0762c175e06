/*
 * Tests how FLogFile::Open picks a log name, backs up the previous run's log and prunes old
 * backups. The tests lay out files with a chosen modification time, open the log and compare the
 * names and texts in the folder. The time matters because backup names are stamped from it, and
 * open descriptors matter because they keep a log name taken.
 */
#include "Logging/LogFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// 2026-12-19 08:00:00 UTC.
constexpr time_t RunBefore = 1797667200;

// Gives each test its own temporary root; the Logs folder under it doesn't exist until Write, the
// test or the open itself creates it.
class LogFileTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char Template[] = "/tmp/bm_logfile_XXXXXX";
		Folder = std::string(::mkdtemp(Template)) + "/Logs/";
	}
	void TearDown() override
	{
		for (int Fd : Open)
		{
			::close(Fd);
		}
		// Folder ends in a slash, so the first parent_path only drops that and the second steps
		// from Logs up to the temporary root.
		fs::remove_all(fs::path(Folder).parent_path().parent_path());
	}

	// Records the descriptor in the list that TearDown closes; a test that closes one itself must
	// also pop it, or it would be closed twice.
	int OpenLog(FString& OutPath, FString& OutError)
	{
		const int Fd = FLogFile::Open(FString(Folder.c_str()), OutPath, OutError);
		if (Fd >= 0)
		{
			Open.push_back(Fd);
		}
		return Fd;
	}

	// Replaces the named file and sets both its times, since the modification time of the old log
	// becomes the stamp in its backup's name.
	void Write(const std::string& Name, const std::string& Text, time_t Time = RunBefore)
	{
		fs::create_directories(Folder);
		std::ofstream(Folder + Name, std::ios::binary) << Text;
		const timespec Times[2] = {{Time, 0}, {Time, 0}};
		::utimensat(AT_FDCWD, (Folder + Name).c_str(), Times, 0);
	}

	std::string Read(const std::string& Name) const
	{
		std::ifstream In(Folder + Name, std::ios::binary);
		std::stringstream Text;
		Text << In.rdbuf();
		return Text.str();
	}

	std::set<std::string> Files() const
	{
		// Directory order is unspecified; a set lets tests compare whole listings.
		std::set<std::string> Names;
		for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
		{
			Names.insert(Entry.path().filename().string());
		}
		return Names;
	}

	std::string Folder;
	std::vector<int> Open;
};

TEST_F(LogFileTest, KeepsThePreviousRunBesideTheNewLog)
{
	Write("Brackenmoor.log", "LogInit: the run that crashed\n");
	FString Path, Error;
	const int Fd = OpenLog(Path, Error);
	ASSERT_GE(Fd, 0) << *Error;
	EXPECT_TRUE(Error.IsEmpty()) << *Error;
	EXPECT_EQ(Path.ToStdString(), Folder + "Brackenmoor.log");
	EXPECT_EQ(Read("Brackenmoor-backup-2026.12.19-08.00.00.log"), "LogInit: the run that crashed\n");
	ASSERT_EQ(::write(Fd, "LogInit: this run\n", 18), 18);
	EXPECT_EQ(Read("Brackenmoor.log"), "LogInit: this run\n");
	EXPECT_EQ(Files(), (std::set<std::string>{"Brackenmoor.log", "Brackenmoor-backup-2026.12.19-08.00.00.log"}));
}

TEST_F(LogFileTest, AnEmptyOrMissingLogMakesNoBackup)
{
	FString Path, Error;
	ASSERT_GE(OpenLog(Path, Error), 0) << *Error;
	::close(Open.back());
	Open.pop_back();
	// The first open left an empty log with its name free again, so this one reuses it and has
	// nothing to back up.
	ASSERT_GE(OpenLog(Path, Error), 0) << *Error;
	EXPECT_EQ(Files(), std::set<std::string>{"Brackenmoor.log"});
}

// A second program in the same tree (here a second open in this one) neither takes nor backs up the
// log the first is writing.
TEST_F(LogFileTest, ASecondWriterTakesTheNextNameAndBacksUpThatOne)
{
	Write("Brackenmoor.log", "first\n");
	// 61 seconds later, so the stamp reads 08.01.01 and shows that each backup takes its own log's
	// time.
	Write("Brackenmoor_2.log", "second\n", RunBefore + 61);
	FString FirstPath, SecondPath, Error;
	ASSERT_GE(OpenLog(FirstPath, Error), 0) << *Error;
	ASSERT_GE(OpenLog(SecondPath, Error), 0) << *Error;
	EXPECT_EQ(SecondPath.ToStdString(), Folder + "Brackenmoor_2.log");
	EXPECT_EQ(Read("Brackenmoor-backup-2026.12.19-08.00.00.log"), "first\n");
	EXPECT_EQ(Read("Brackenmoor_2-backup-2026.12.19-08.01.01.log"), "second\n");
	EXPECT_EQ(Files().size(), 4u);
}

// Runs within one second: each backup takes the number after the highest of that second, also once
// pruning has removed the low numbers, and pruning compares the numbers as numbers.
TEST_F(LogFileTest, BackupsFromTheSameSecondAreNumberedInOrder)
{
	Write("Brackenmoor-backup-2026.12.19-08.00.00.log", "older\n");
	Write("Brackenmoor.log", "newer\n");
	FString Path, Error;
	ASSERT_GE(OpenLog(Path, Error), 0) << *Error;
	EXPECT_EQ(Read("Brackenmoor-backup-2026.12.19-08.00.00.log"), "older\n");
	EXPECT_EQ(Read("Brackenmoor-backup-2026.12.19-08.00.00_2.log"), "newer\n");
	::close(Open.back());
	Open.pop_back();

	fs::remove_all(Folder);
	// With the new one this makes six backups for five places. The number after 11 is used
	// although 2 is free, and _3 goes as the oldest; compared as text, _10 would sort first and be
	// lost instead.
	for (const char* Number : {"_3", "_8", "_9", "_10", "_11"})
	{
		Write(std::string("Brackenmoor-backup-2026.12.19-08.00.00") + Number + ".log", "older\n");
	}
	Write("Brackenmoor.log", "newest\n");
	ASSERT_GE(OpenLog(Path, Error), 0) << *Error;
	EXPECT_EQ(Read("Brackenmoor-backup-2026.12.19-08.00.00_12.log"), "newest\n");
	EXPECT_EQ(Files(), (std::set<std::string>{
		"Brackenmoor.log",
		"Brackenmoor-backup-2026.12.19-08.00.00_8.log",
		"Brackenmoor-backup-2026.12.19-08.00.00_9.log",
		"Brackenmoor-backup-2026.12.19-08.00.00_10.log",
		"Brackenmoor-backup-2026.12.19-08.00.00_11.log",
		"Brackenmoor-backup-2026.12.19-08.00.00_12.log",
	}));
}

TEST_F(LogFileTest, OnlyTheNewestBackupsOfTheFolderStay)
{
	for (int Day = 1; Day <= 7; ++Day)
	{
		Write("Brackenmoor-backup-2026.12.0" + std::to_string(Day) + "-10.00.00.log", "old\n");
	}
	// Counts towards the same five as the others. The files written here share one modification
	// time, so the date in the name decides: 19, 10, 7, 6 and 5 stay, 1 to 4 go.
	Write("Brackenmoor_3-backup-2026.12.10-10.00.00.log", "another program's\n");
	Write("Notes.log", "not ours\n");
	Write("Brackenmoor.log", "the run before\n");
	FString Path, Error;
	ASSERT_GE(OpenLog(Path, Error), 0) << *Error;
	EXPECT_EQ(Files(), (std::set<std::string>{
		"Brackenmoor.log",
		"Notes.log",
		"Brackenmoor-backup-2026.12.19-08.00.00.log",
		"Brackenmoor_3-backup-2026.12.10-10.00.00.log",
		"Brackenmoor-backup-2026.12.07-10.00.00.log",
		"Brackenmoor-backup-2026.12.06-10.00.00.log",
		"Brackenmoor-backup-2026.12.05-10.00.00.log",
	}));
	static_assert(FLogFile::MaxBackups == 5);
}

// When no copy can be made the old text is not truncated away; the new run follows it.
TEST_F(LogFileTest, ABackupThatCannotBeMadeLosesNothing)
{
	Write("Brackenmoor.log", "the run before\n");
	// Folders occupy the plain backup name and _2 up to the number MaxNames, leaving no name to
	// copy to.
	for (int Try = 1; Try <= FLogFile::MaxNames; ++Try)
	{
		fs::create_directories(Folder + "Brackenmoor-backup-2026.12.19-08.00.00" + (Try == 1 ? std::string() : "_" + std::to_string(Try)) + ".log");
	}
	FString Path, Error;
	const int Fd = OpenLog(Path, Error);
	ASSERT_GE(Fd, 0) << *Error;
	// Here Error is a warning beside a valid descriptor, not a failed open.
	EXPECT_NE(Error.ToStdString().find("follow the previous run's"), std::string::npos) << *Error;
	ASSERT_EQ(::write(Fd, "this run\n", 9), 9);
	EXPECT_EQ(Read("Brackenmoor.log"), "the run before\nthis run\n");
}

TEST_F(LogFileTest, NoFolderGivesAReason)
{
	fs::create_directories(Folder);
	std::ofstream(Folder + "Saved") << "a file where the folder should be";
	FString Path, Error;
	EXPECT_EQ(FLogFile::Open(FString((Folder + "Saved/Logs/").c_str()), Path, Error), -1);
	EXPECT_NE(Error.ToStdString().find(Folder + "Saved/Logs/"), std::string::npos) << *Error;
}
} // namespace
