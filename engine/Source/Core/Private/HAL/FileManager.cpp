/*
 * Wraps std::filesystem with calls that take an error code, so a failing disk operation becomes a
 * return value instead of an exception. The searches walk a folder, filter names through one
 * wildcard matcher and append a sorted batch to the caller's array. Move and Copy take the
 * destination first and create its folder before touching the file. The lock works on a raw
 * descriptor and lasts as long as its object.
 */
#include "HAL/FileManager.h"

#include "Misc/Paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

IFileManager& IFileManager::Get()
{
	static IFileManager Manager;
	return Manager;
}

bool IFileManager::WildcardMatch(const FString& Name, const FString& Wildcard)
{
	// Names match ignoring ASCII case: packs are written on systems that ignore it.
	const std::string_view N = Name.View();
	const std::string_view W = Wildcard.View();
	// StarW is the place of the latest star and StarN the name position where its match currently
	// ends. For "a*bc" against "abbc", the star first takes nothing, "b" matches, then "b" fails
	// against "c"; the star takes one "b" and the rest matches.
	size_t n = 0, w = 0, StarW = std::string_view::npos, StarN = 0;
	while (n < N.size())
	{
		if (w < W.size() && (W[w] == '?' || FChar::ToLower(W[w]) == FChar::ToLower(N[n])))
		{
			++n;
			++w;
		}
		else if (w < W.size() && W[w] == '*')
		{
			StarW = w++;
			StarN = n;
		}
		else if (StarW != std::string_view::npos)
		{
			// Only the latest star is retried, one character longer each time; an earlier star
			// never needs to change, which avoids recursion.
			w = StarW + 1;
			n = ++StarN;
		}
		else
		{
			return false;
		}
	}
	// The name is used up, so what is left of the pattern may only be stars: "a*" matches "a",
	// "a?" does not.
	while (w < W.size() && W[w] == '*')
	{
		++w;
	}
	return w == W.size();
}

void IFileManager::FindFiles(TArray<FString>& FoundFiles, const char* Directory, const char* FileExtension)
{
	// "txt", ".txt" and "*.txt" all end up as the pattern "*.txt"; null or an empty extension
	// becomes "*" and finds every regular file.
	FString Ext = FileExtension ? FString(FileExtension) : FString();
	if (Ext.StartsWith("*"))
	{
		Ext = Ext.RightChop(1);
	}
	if (!Ext.IsEmpty() && !Ext.StartsWith("."))
	{
		Ext = FString(".") + Ext;
	}
	FindFiles(FoundFiles, *(FString(Directory) / (FString("*") + Ext)), true, false);
}

void IFileManager::FindFiles(TArray<FString>& FoundFiles, const char* Wildcard, bool bFiles, bool bDirectories)
{
	const FString Full(Wildcard);
	const FString Folder = FPaths::GetPath(Full);
	const FString Pattern = FPaths::GetCleanFilename(Full);
	std::error_code Ec;
	TArray<FString> Names;
	for (fs::directory_iterator It(Folder.IsEmpty() ? fs::path(".") : fs::path(Folder.ToStdString()), Ec), End; !Ec && It != End; It.increment(Ec))
	{
		// A separate error code keeps one entry whose type cannot be read from ending the loop,
		// which stops on Ec.
		std::error_code TypeEc;
		const bool bIsFile = It->is_regular_file(TypeEc);
		const bool bIsDir = It->is_directory(TypeEc);
		if ((bFiles && bIsFile) || (bDirectories && bIsDir))
		{
			const FString Name(It->path().filename().string());
			if (WildcardMatch(Name, Pattern.IsEmpty() ? FString("*") : Pattern))
			{
				// Bare names are returned here, without the folder, unlike FindFilesRecursive.
				Names.Add(Name);
			}
		}
	}
	// Directory order is unspecified, so sorting makes results repeatable. Only this batch is
	// sorted; entries already in FoundFiles stay in front.
	Names.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::CaseSensitive) < 0; });
	FoundFiles.Append(Names);
}

void IFileManager::FindFilesRecursive(TArray<FString>& FoundFiles, const char* StartDirectory, const char* Wildcard, bool bFiles, bool bDirectories, bool bClearFileNames)
{
	if (bClearFileNames)
	{
		FoundFiles.Reset();
	}
	std::error_code Ec;
	TArray<FString> Paths;
	const fs::path Start(StartDirectory ? StartDirectory : ".");
	// With no options set, links to directories are reported as directories but not entered, so a
	// link cycle cannot trap the walk.
	for (fs::recursive_directory_iterator It(Start, fs::directory_options::none, Ec), End; !Ec && It != End; It.increment(Ec))
	{
		std::error_code TypeEc;
		const bool bIsFile = It->is_regular_file(TypeEc);
		const bool bIsDir = It->is_directory(TypeEc);
		if ((bFiles && bIsFile) || (bDirectories && bIsDir))
		{
			// The pattern sees the last path component alone, so one that contains a slash finds
			// nothing.
			if (WildcardMatch(FString(It->path().filename().string()), FString(Wildcard ? Wildcard : "*")))
			{
				Paths.Add(FString(It->path().string()));
			}
		}
	}
	Paths.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::CaseSensitive) < 0; });
	FoundFiles.Append(Paths);
}

int64 IFileManager::FileSize(const char* Filename)
{
	std::error_code Ec;
	const fs::path P(Filename ? Filename : "");
	// Missing files, directories and a null name all give -1, which keeps them distinct from an
	// empty file's 0.
	if (!fs::is_regular_file(P, Ec))
	{
		return -1;
	}
	const auto Size = fs::file_size(P, Ec);
	return Ec ? -1 : static_cast<int64>(Size);
}

bool IFileManager::Delete(const char* Filename, bool bRequireExists, bool bEvenReadOnly, bool bQuiet)
{
	std::error_code Ec;
	const fs::path P(Filename ? Filename : "");
	// The link itself is examined, not its target, so a dangling link still counts as existing and
	// can be deleted.
	const fs::file_status Status = fs::symlink_status(P, Ec);
	if (Ec || !fs::exists(Status))
	{
		return !bRequireExists;
	}
	// fs::remove would also delete an empty directory, so directories are refused first.
	if (fs::is_directory(Status))
	{
		return false;
	}
	return fs::remove(P, Ec) && !Ec;
}

bool IFileManager::MakeDirectory(const char* Path, bool bTree)
{
	std::error_code Ec;
	const fs::path P(Path ? Path : "");
	if (fs::is_directory(P, Ec))
	{
		return true;
	}
	if (bTree)
	{
		fs::create_directories(P, Ec);
	}
	else
	{
		fs::create_directory(P, Ec);
	}
	// Success is judged by the final state, so a directory that someone else creates in the
	// meantime also counts. Without bTree the parent must already exist.
	return fs::is_directory(P, Ec);
}

bool IFileManager::DeleteDirectory(const char* Path, bool bRequireExists, bool bTree)
{
	std::error_code Ec;
	const fs::path P(Path ? Path : "");
	if (!fs::is_directory(fs::symlink_status(P, Ec)))
	{
		return !bRequireExists;
	}
	if (bTree)
	{
		fs::remove_all(P, Ec);
	}
	else
	{
		// This succeeds only on an empty directory; contents need bTree.
		fs::remove(P, Ec);
	}
	// Ec must be tested before fs::exists overwrites it with its own result.
	return !Ec && !fs::exists(P, Ec);
}

bool IFileManager::Move(const char* Dest, const char* Src, bool bReplace)
{
	std::error_code Ec;
	// The check is needed because rename replaces an existing file without asking.
	if (!bReplace && fs::exists(fs::path(Dest), Ec))
	{
		return false;
	}
	const FString Folder = FPaths::GetPath(FString(Dest));
	if (!Folder.IsEmpty())
	{
		MakeDirectory(*Folder, true);
	}
	// A rename cannot cross file systems; such a move returns false and leaves the source in
	// place. A folder that could not be made also shows up here as a failure.
	fs::rename(fs::path(Src), fs::path(Dest), Ec);
	return !Ec;
}

bool IFileManager::Copy(const char* Dest, const char* Src)
{
	std::error_code Ec;
	const FString Folder = FPaths::GetPath(FString(Dest));
	if (!Folder.IsEmpty())
	{
		MakeDirectory(*Folder, true);
	}
	fs::copy_file(fs::path(Src), fs::path(Dest), fs::copy_options::overwrite_existing, Ec);
	return !Ec;
}

bool IFileManager::DirectoryExists(const char* Path)
{
	return FPaths::DirectoryExists(FString(Path));
}

bool IFileManager::IsRegularFile(const char* Path)
{
	std::error_code Ec;
	// A symbolic link gives false even when it points to a regular file, whereas FileSize follows
	// links.
	return fs::is_regular_file(fs::symlink_status(fs::path(Path ? Path : ""), Ec));
}

TUniquePtr<FFileLock> FFileLock::TryLock(const char* Filename)
{
	// There is no O_TRUNC because the file is opened before the lock is won, and a loser must not
	// empty the holder's file. O_CLOEXEC keeps a program started later from inheriting the
	// descriptor and holding the lock.
	const int Fd = ::open(Filename, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
	if (Fd < 0)
	{
		return TUniquePtr<FFileLock>();
	}
	// flock belongs to this open, not to the process, so a second copy of the game in the same process
	// is refused as another process would be.
	if (::flock(Fd, LOCK_EX | LOCK_NB) != 0)
	{
		::close(Fd);
		return TUniquePtr<FFileLock>();
	}
	// The lock stands whatever the old content was; emptying it is only tidiness.
	(void)::ftruncate(Fd, 0);
	return TUniquePtr<FFileLock>(new FFileLock(Fd));
}

FFileLock::~FFileLock()
{
	// Closing the descriptor releases the lock; the file itself stays on disk.
	if (Fd >= 0)
	{
		::close(Fd);
	}
}
