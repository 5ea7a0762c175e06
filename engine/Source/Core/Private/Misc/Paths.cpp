/*
 * Finds the project's folders and edits paths as text. The Saved, Content, Config and Log folders
 * hang off ProjectDir, unless the command line moves the saved ones. ProjectDir returns an
 * override if one is set, else a folder searched for once and remembered. Relative paths are
 * resolved against the working directory. Apart from the existence checks and the project search,
 * the functions do not ask whether a path exists.
 */
#include "Misc/Paths.h"

#include "Misc/CommandLine.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::mutex GProjectDirLock;
FString GProjectDirOverride;

FString WithTrailingSlash(FString Path)
{
	if (!Path.EndsWith("/"))
	{
		Path += "/";
	}
	return Path;
}

FString FindProjectDir()
{
	std::error_code Ec;
	// The link names the running executable; if it cannot be read, the search starts from the
	// working directory.
	fs::path Exe = fs::read_symlink("/proc/self/exe", Ec);
	fs::path Dir = Ec ? fs::current_path(Ec) : Exe.parent_path();
	// The program lives somewhere below the repository root (build/bin); the project folder is the root's
	// game/. A program built outside the tree finds it from the working directory instead.
	for (const fs::path& Start : {Dir, fs::current_path(Ec)})
	{
		// From /repo/build/bin this tries /repo/build/bin/game/Config, /repo/build/game/Config and
		// then /repo/game/Config, so the nearest match wins.
		for (fs::path P = Start; !P.empty(); P = P.parent_path())
		{
			if (fs::is_directory(P / "game" / "Config", Ec))
			{
				return WithTrailingSlash(FString((P / "game").string()));
			}
			// The parent of the root is the root itself, so the walk would never end without this
			// stop.
			if (P == P.root_path())
			{
				break;
			}
		}
	}
	// Nothing was found: assume game/ beside the starting folder, without checking that it exists.
	return WithTrailingSlash(FString((Dir.parent_path() / "game").string()));
}
} // namespace

FString FPaths::ProjectDir()
{
	std::lock_guard<std::mutex> Guard(GProjectDirLock);
	if (!GProjectDirOverride.IsEmpty())
	{
		return GProjectDirOverride;
	}
	// The search runs at most once, on the first call made without an override; later moves of the
	// working directory do not change it.
	static const FString Found = FindProjectDir();
	return Found;
}

void FPaths::SetProjectDirOverride(const FString& Dir)
{
	std::lock_guard<std::mutex> Guard(GProjectDirLock);
	// Made absolute now, so a later change of working directory does not shift it. An empty Dir
	// removes the override. The conversion runs under the lock and so must not call ProjectDir,
	// which takes the same non-recursive mutex.
	GProjectDirOverride = Dir.IsEmpty() ? FString() : WithTrailingSlash(ConvertRelativePathToFull(Dir));
}

FString FPaths::ProjectSavedDir()
{
	// -SavedDir= puts what a run writes (saves, settings, logs) elsewhere: tests keep the tree clean with it.
	FString Dir;
	if (FParse::Value(FCommandLine::Get(), "SavedDir=", Dir) && !Dir.IsEmpty())
	{
		return WithTrailingSlash(ConvertRelativePathToFull(Dir));
	}
	return ProjectDir() + "Saved/";
}
FString FPaths::ProjectContentDir() { return ProjectDir() + "Content/"; }
FString FPaths::ProjectConfigDir() { return ProjectDir() + "Config/"; }
// Built on the saved folder, so -SavedDir= moves the logs too.
FString FPaths::ProjectLogDir() { return ProjectSavedDir() + "Logs/"; }

// This is the working directory, not the executable's folder, or / if it cannot be read.
FString FPaths::BaseDir()
{
	std::error_code Ec;
	const fs::path Cwd = fs::current_path(Ec);
	return WithTrailingSlash(FString(Ec ? std::string("/") : Cwd.string()));
}

bool FPaths::IsSafePathPiece(const FString& Piece)
{
	// The leading dot rules out . and .. as well as hidden names.
	if (Piece.IsEmpty() || Piece[0] == '.')
	{
		return false;
	}
	for (char C : Piece.View())
	{
		// Unsigned, so that bytes of 0x80 and up, as in UTF-8 text, are not mistaken for control
		// characters.
		const uint8 U = static_cast<uint8>(C);
		if (C == '/' || C == '\\' || C == ':' || U < 0x20 || U == 0x7F)
		{
			return false;
		}
	}
	return true;
}

// Joins the pieces to Base and accepts the result only if it resolves to something strictly below
// Base. OutPath is empty on failure. On success it holds the joined path as built, so a relative
// Base gives a relative result.
bool FPaths::CombineChecked(const FString& Base, std::initializer_list<FString> Pieces, FString& OutPath)
{
	OutPath.Empty();
	if (Base.IsEmpty())
	{
		return false;
	}
	FString Joined = Base;
	for (const FString& Piece : Pieces)
	{
		if (!IsSafePathPiece(Piece))
		{
			return false;
		}
		Joined = Joined / Piece;
	}
	FString FullBase = ConvertRelativePathToFull(Base);
	FString FullJoined = ConvertRelativePathToFull(Joined);
	// With the slash added, /a/bc does not count as lying below /a/b. The length test then refuses
	// Base itself.
	FullBase = WithTrailingSlash(FullBase);
	if (!FullJoined.StartsWith(FullBase, ESearchCase::CaseSensitive) || FullJoined.Len() <= FullBase.Len())
	{
		return false;
	}
	OutPath = Joined;
	return true;
}

// An empty path counts as relative, and a leading backslash counts as absolute.
bool FPaths::IsRelative(const FString& Path)
{
	return Path.IsEmpty() || (Path[0] != '/' && Path[0] != '\\');
}

// Resolves . and .. by text alone: /a/./b/../c becomes /a/c. Returns false, with Path unchanged,
// when an absolute path climbs above its root.
bool FPaths::CollapseRelativeDirectories(FString& Path)
{
	const bool bAbsolute = !Path.IsEmpty() && Path[0] == '/';
	const bool bTrailing = Path.Len() > 1 && Path.EndsWith("/");
	TArray<FString> Pieces;
	Path.Replace("\\", "/").ParseIntoArray(Pieces, "/", true);
	TArray<FString> Out;
	for (const FString& Piece : Pieces)
	{
		if (Piece.Equals("."))
		{
			continue;
		}
		if (Piece.Equals(".."))
		{
			// A .. cancels the folder before it, but not another .. that had to be kept.
			if (!Out.IsEmpty() && !Out.Last().Equals(".."))
			{
				Out.Pop();
				continue;
			}
			if (bAbsolute)
			{
				return false;
			}
		}
		// A relative path may start above its base, so ../x keeps its leading ..
		Out.Add(Piece);
	}
	FString Result = FString::Join(Out, "/");
	if (bAbsolute)
	{
		Result = FString("/") + Result;
	}
	if (bTrailing && !Result.EndsWith("/"))
	{
		Result += "/";
	}
	Path = Result;
	return true;
}

FString FPaths::ConvertRelativePathToFull(const FString& Path)
{
	return ConvertRelativePathToFull(BaseDir(), Path);
}

FString FPaths::ConvertRelativePathToFull(const FString& BasePath, const FString& Path)
{
	FString Full = IsRelative(Path) ? BasePath / Path : Path;
	Full = Full.Replace("\\", "/");
	if (!CollapseRelativeDirectories(Full))
	{
		// A path that climbs above the root is replaced by the root.
		Full = "/";
	}
	// Repeated because one pass can leave a new pair, as when three slashes become two.
	while (Full.Contains("//"))
	{
		Full = Full.Replace("//", "/");
	}
	return Full;
}

void FPaths::NormalizeFilename(FString& Path)
{
	Path = Path.Replace("\\", "/");
}

void FPaths::NormalizeDirectoryName(FString& Path)
{
	NormalizeFilename(Path);
	// The length test keeps / itself from being stripped to nothing.
	while (Path.Len() > 1 && Path.EndsWith("/"))
	{
		Path = Path.LeftChop(1);
	}
}

bool FPaths::FileExists(const FString& Path)
{
	std::error_code Ec;
	// With an error code the query does not throw for an unreachable path; it yields false.
	return !Path.IsEmpty() && fs::is_regular_file(fs::path(Path.ToStdString()), Ec);
}

bool FPaths::DirectoryExists(const FString& Path)
{
	std::error_code Ec;
	return !Path.IsEmpty() && fs::is_directory(fs::path(Path.ToStdString()), Ec);
}

FString FPaths::GetCleanFilename(const FString& Path)
{
	int32 Slash = INDEX_NONE;
	const FString Normal = Path.Replace("\\", "/");
	Normal.FindLastChar('/', Slash);
	return Slash == INDEX_NONE ? Normal : Normal.Mid(Slash + 1);
}

FString FPaths::GetBaseFilename(const FString& Path, bool bRemovePath)
{
	FString Name = bRemovePath ? GetCleanFilename(Path) : Path;
	int32 Dot = INDEX_NONE;
	int32 Slash = INDEX_NONE;
	Name.FindLastChar('.', Dot);
	// Swapping separators keeps the length, so Slash is also a valid position in Name.
	Name.Replace("\\", "/").FindLastChar('/', Slash);
	// Only a dot after the last slash starts an extension; a.b/c keeps its folder name whole.
	if (Dot != INDEX_NONE && Dot > Slash)
	{
		Name = Name.Left(Dot);
	}
	return Name;
}

FString FPaths::GetExtension(const FString& Path, bool bIncludeDot)
{
	// Taking the file name first keeps dots in folder names out of it. The last dot decides:
	// a.tar.gz gives gz, or .gz with bIncludeDot.
	const FString Name = GetCleanFilename(Path);
	int32 Dot = INDEX_NONE;
	if (!Name.FindLastChar('.', Dot))
	{
		return FString();
	}
	return Name.Mid(bIncludeDot ? Dot : Dot + 1);
}

// The result has no trailing slash: a/b.txt gives a. A bare file name gives an empty string.
FString FPaths::GetPath(const FString& Path)
{
	int32 Slash = INDEX_NONE;
	const FString Normal = Path.Replace("\\", "/");
	Normal.FindLastChar('/', Slash);
	return Slash == INDEX_NONE ? FString() : Normal.Left(Slash);
}

// Replaces control characters and the listed punctuation one for one, or drops them when
// ReplacementChar is the null character.
FString FPaths::MakeValidFileName(const FString& Text, char ReplacementChar)
{
	static const char* const Invalid = "\\/:*?\"<>|";
	FString Out;
	for (char C : Text.View())
	{
		const bool bBad = static_cast<uint8>(C) < 0x20 || std::string_view(Invalid).find(C) != std::string_view::npos;
		if (!bBad)
		{
			Out.AppendChar(C);
		}
		else if (ReplacementChar != '\0')
		{
			Out.AppendChar(ReplacementChar);
		}
	}
	return Out;
}
