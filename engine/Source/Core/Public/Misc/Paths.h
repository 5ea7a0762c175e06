#pragma once

#include "Containers/UnrealString.h"

#include <initializer_list>

struct FPaths
{
	// The project folder (game/), found from the program's own location so that a copied tree runs on
	// its own files. Absolute, with a trailing slash.
	static FString ProjectDir();
	static FString ProjectSavedDir();
	static FString ProjectContentDir();
	static FString ProjectConfigDir();
	static FString ProjectLogDir();
	// The folder relative paths are taken from: the working directory.
	static FString BaseDir();
	// For tests and tools that run a tree other than their own.
	static void SetProjectDirOverride(const FString& Dir);

	template <typename... Ts>
	static FString Combine(const FString& First, const Ts&... Rest)
	{
		FString Out = First;
		((Out = Out / FString(Rest)), ...);
		return Out;
	}

	// Joins single path components onto Base, refusing any piece that could leave it: empty pieces,
	// '/', '\\', ':', NUL or control characters, "." or "..", or a leading '.'. Only the last piece may
	// be a file name with dots inside it. Gives false and leaves OutPath empty when refused.
	static bool CombineChecked(const FString& Base, std::initializer_list<FString> Pieces, FString& OutPath);
	static bool IsSafePathPiece(const FString& Piece);

	static bool IsRelative(const FString& Path);
	static FString ConvertRelativePathToFull(const FString& Path);
	static FString ConvertRelativePathToFull(const FString& BasePath, const FString& Path);
	// Removes "." pieces and folds "a/.." pairs; false when ".." would climb above the root.
	static bool CollapseRelativeDirectories(FString& Path);
	static void NormalizeFilename(FString& Path);
	static void NormalizeDirectoryName(FString& Path);

	static bool FileExists(const FString& Path);
	static bool DirectoryExists(const FString& Path);

	static FString GetCleanFilename(const FString& Path);
	static FString GetBaseFilename(const FString& Path, bool bRemovePath = true);
	static FString GetExtension(const FString& Path, bool bIncludeDot = false);
	static FString GetPath(const FString& Path);
	// Replaces (or, with no replacement character, removes) what a file name may not hold.
	static FString MakeValidFileName(const FString& Text, char ReplacementChar = '\0');
};
