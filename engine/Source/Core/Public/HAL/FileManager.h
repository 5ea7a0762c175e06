#pragma once

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Templates/SharedPointer.h"

// An exclusive lock on a file, held by this open until the object goes (or the process ends: the
// system drops it on a crash too). Another open of the same file, in this process or another, can't
// take it meanwhile.
class FFileLock
{
public:
	// Opens Filename for writing (made when missing, emptied) and locks it without waiting; null when
	// another open holds the lock or the file can't be opened.
	static TUniquePtr<FFileLock> TryLock(const char* Filename);
	~FFileLock();
	FFileLock(const FFileLock&) = delete;
	FFileLock& operator=(const FFileLock&) = delete;

private:
	explicit FFileLock(int InFd) : Fd(InFd) {}
	int Fd = -1;
};

class IFileManager
{
public:
	static IFileManager& Get();

	// Names (not paths) of the entries of Directory whose extension matches ("json", ".json", "*.json",
	// or empty for all). Plain files only.
	void FindFiles(TArray<FString>& FoundFiles, const char* Directory, const char* FileExtension);
	// Names of the entries matching Wildcard ("Dir/*.json"), files and/or folders.
	void FindFiles(TArray<FString>& FoundFiles, const char* Wildcard, bool bFiles, bool bDirectories);
	// Full paths of everything below StartDirectory whose name matches Wildcard, in a stable order.
	void FindFilesRecursive(TArray<FString>& FoundFiles, const char* StartDirectory, const char* Wildcard, bool bFiles, bool bDirectories, bool bClearFileNames = true);

	// Size in bytes, or -1 when there is no such regular file.
	int64 FileSize(const char* Filename);
	bool Delete(const char* Filename, bool bRequireExists = false, bool bEvenReadOnly = false, bool bQuiet = false);
	bool MakeDirectory(const char* Path, bool bTree = false);
	bool DeleteDirectory(const char* Path, bool bRequireExists = false, bool bTree = false);
	bool Move(const char* Dest, const char* Src, bool bReplace = true);
	bool Copy(const char* Dest, const char* Src);
	bool DirectoryExists(const char* Path);
	// True for a regular file that is not a symbolic link.
	bool IsRegularFile(const char* Path);

	static bool WildcardMatch(const FString& Name, const FString& Wildcard);
};
