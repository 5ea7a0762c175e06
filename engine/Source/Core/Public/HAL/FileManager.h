#pragma once

#include "Containers/Array.h"
#include "Containers/UnrealString.h"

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
