#include "Logging/LogFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr const char* BackupMark = "-backup-";

FString Failed(const char* What, const std::string& Path, int Error)
{
	return FString::Printf("%s %s: %s", What, Path.c_str(), std::strerror(Error));
}

// The old file's last write, so that a backup is named after the run it comes from.
std::string StampOf(time_t Time)
{
	std::tm Utc{};
	gmtime_r(&Time, &Utc);
	char Text[32];
	std::strftime(Text, sizeof(Text), "%Y.%m.%d-%H.%M.%S", &Utc);
	return Text;
}

// "<base>-backup-<stamp>[_<n>].log" as (base, stamp, n); the first backup of a stamp has n 1.
struct FBackupName
{
	std::string Base;
	std::string Stamp;
	int64 Number = 1;
};

std::optional<FBackupName> ParseBackupName(const std::string& Name)
{
	const size_t Mark = Name.find(BackupMark);
	constexpr size_t StampLength = 19;
	if (!Name.starts_with("Brackenmoor") || !Name.ends_with(".log") || Mark == std::string::npos)
	{
		return std::nullopt;
	}
	FBackupName Parsed;
	Parsed.Base = Name.substr(0, Mark);
	const std::string Rest = Name.substr(Mark + std::strlen(BackupMark), Name.size() - Mark - std::strlen(BackupMark) - 4);
	Parsed.Stamp = Rest.substr(0, StampLength);
	if (Rest.size() > StampLength)
	{
		const std::string Number = Rest.substr(StampLength);
		if (Number.size() < 2 || Number.size() > 10 || Number[0] != '_' || Number.find_first_not_of("0123456789", 1) != std::string::npos)
		{
			return std::nullopt;
		}
		Parsed.Number = std::stoll(Number.substr(1));
	}
	return Parsed;
}

std::vector<std::pair<FBackupName, fs::path>> ListBackups(const std::string& Folder)
{
	std::vector<std::pair<FBackupName, fs::path>> Backups;
	std::error_code Ec;
	for (const fs::directory_entry& Entry : fs::directory_iterator(Folder, Ec))
	{
		std::optional<FBackupName> Parsed = ParseBackupName(Entry.path().filename().string());
		if (Parsed && Entry.is_regular_file(Ec))
		{
			Backups.emplace_back(std::move(*Parsed), Entry.path());
		}
	}
	return Backups;
}

bool CopyAll(int From, int To)
{
	char Buffer[65536];
	for (off_t Offset = 0;;)
	{
		const ssize_t Got = ::pread(From, Buffer, sizeof(Buffer), Offset);
		if (Got < 0 && errno == EINTR)
		{
			continue;
		}
		if (Got <= 0)
		{
			return Got == 0;
		}
		for (ssize_t Done = 0; Done < Got;)
		{
			const ssize_t Put = ::write(To, Buffer + Done, static_cast<size_t>(Got - Done));
			if (Put < 0 && errno == EINTR)
			{
				continue;
			}
			if (Put <= 0)
			{
				return false;
			}
			Done += Put;
		}
		Offset += Got;
	}
}

// Copies what the locked log holds to a new backup beside it. False, with the reason, when no complete
// copy could be made.
bool KeepBackup(int Fd, const std::string& Folder, const std::string& Base, FString& OutError)
{
	struct stat Info{};
	if (::fstat(Fd, &Info) != 0)
	{
		OutError = Failed("cannot read the size of", Folder + Base + ".log", errno);
		return false;
	}
	if (Info.st_size == 0)
	{
		return true;
	}
	const std::string Stamp = StampOf(Info.st_mtime);
	// Runs within one second share a stamp; the later backup takes the next number, never a number
	// freed by pruning, so that the numbers keep the runs' order.
	int64 Number = 1;
	for (const auto& [Name, Path] : ListBackups(Folder))
	{
		if (Name.Base == Base && Name.Stamp == Stamp)
		{
			Number = std::max(Number, Name.Number + 1);
		}
	}
	for (int32 Try = 0; Try < FLogFile::MaxNames; ++Try, ++Number)
	{
		const std::string Path = Folder + Base + BackupMark + Stamp + (Number == 1 ? std::string() : "_" + std::to_string(Number)) + ".log";
		const int Out = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
		if (Out < 0 && errno == EEXIST)
		{
			continue;
		}
		if (Out < 0)
		{
			OutError = Failed("cannot make the backup", Path, errno);
			return false;
		}
		const bool bCopied = CopyAll(Fd, Out);
		const int CopyError = errno;
		const bool bClosed = ::close(Out) == 0;
		if (!bCopied || !bClosed)
		{
			OutError = Failed("cannot write the backup", Path, bCopied ? errno : CopyError);
			::unlink(Path.c_str());
			return false;
		}
		return true;
	}
	OutError = FString::Printf("every backup name for %s%s.log at %s is taken", Folder.c_str(), Base.c_str(), Stamp.c_str());
	return false;
}

// Keeps the newest backups of the folder, whichever of the log names they come from.
void PruneBackups(const std::string& Folder)
{
	std::vector<std::pair<FBackupName, fs::path>> Backups = ListBackups(Folder);
	if (Backups.size() <= static_cast<size_t>(FLogFile::MaxBackups))
	{
		return;
	}
	std::sort(Backups.begin(), Backups.end(), [](const auto& A, const auto& B) {
		return std::tie(A.first.Stamp, A.first.Number, A.first.Base) > std::tie(B.first.Stamp, B.first.Number, B.first.Base);
	});
	std::error_code Ec;
	for (size_t i = FLogFile::MaxBackups; i < Backups.size(); ++i)
	{
		fs::remove(Backups[i].second, Ec);
	}
}
} // namespace

int FLogFile::Open(const FString& InFolder, FString& OutPath, FString& OutError)
{
	std::string Folder = InFolder.ToStdString();
	if (!Folder.ends_with('/'))
	{
		Folder += '/';
	}
	std::error_code Ec;
	fs::create_directories(Folder, Ec);
	if (!fs::is_directory(Folder, Ec))
	{
		OutError = FString::Printf("cannot make the folder %s%s%s", Folder.c_str(), Ec ? ": " : "", Ec ? Ec.message().c_str() : "");
		return -1;
	}
	for (int32 Attempt = 1; Attempt <= MaxNames; ++Attempt)
	{
		const std::string Base = Attempt == 1 ? std::string("Brackenmoor") : "Brackenmoor_" + std::to_string(Attempt);
		const std::string Path = Folder + Base + ".log";
		const int Fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
		if (Fd < 0)
		{
			OutError = Failed("cannot open", Path, errno);
			return -1;
		}
		// Another program (or another open of it in this one) holds this name: take the next.
		if (::flock(Fd, LOCK_EX | LOCK_NB) != 0)
		{
			::close(Fd);
			continue;
		}
		OutPath = FString(Path.c_str());
		// The run before is truncated away only once its copy is complete; otherwise it stays, and this
		// run's lines follow it.
		if (KeepBackup(Fd, Folder, Base, OutError))
		{
			if (::ftruncate(Fd, 0) != 0)
			{
				OutError = Failed("cannot empty", Path, errno);
				::close(Fd);
				return -1;
			}
		}
		else
		{
			OutError += "; this run's lines follow the previous run's";
			::lseek(Fd, 0, SEEK_END);
		}
		PruneBackups(Folder);
		return Fd;
	}
	OutError = FString::Printf("all %d log names in %s are in use by other programs", MaxNames, Folder.c_str());
	return -1;
}
