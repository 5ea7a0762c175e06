/*
 * Loads whole files into text, lines or bytes, and saves them so that a failed write leaves the
 * old file in place. The loaders share ReadAll, and the text loader then picks a decoding from the
 * byte order mark. Both savers go through WriteAtomically, which fills a temporary file and
 * renames it over the target. Failures are reported by a false return, and the loaders change
 * their result only once the read has succeeded.
 */
#include "Misc/FileHelper.h"

#include "HAL/FileManager.h"
#include "Logging/LogMacros.h"
#include "Misc/Paths.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool ReadAll(const char* Filename, std::string& Out)
{
	Out.clear();
	if (!Filename || !*Filename)
	{
		return false;
	}
	struct stat Info;
	// stat follows symbolic links, so a link to a regular file is accepted, while folders, pipes
	// and devices are refused before they are opened.
	if (::stat(Filename, &Info) != 0 || !S_ISREG(Info.st_mode))
	{
		return false;
	}
	// Text and byte arrays count their length in 32 bits; a larger file cannot be held, so it is not read.
	if (Info.st_size > static_cast<off_t>(INT32_MAX))
	{
		UE_LOG(LogCore, Warning, "Could not read %s: %d bytes is more than a file may hold here", Filename, static_cast<int64>(Info.st_size));
		return false;
	}
	FILE* File = std::fopen(Filename, "rb");
	if (!File)
	{
		return false;
	}
	char Buffer[65536];
	size_t Got = 0;
	// The size is tested again here because the file can grow after the stat call.
	while ((Got = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0 && Out.size() <= static_cast<size_t>(INT32_MAX))
	{
		Out.append(Buffer, Got);
	}
	// fread returns 0 both at the end and on an error; ferror tells them apart.
	const bool bOk = !std::ferror(File) && Out.size() <= static_cast<size_t>(INT32_MAX);
	std::fclose(File);
	return bOk;
}

// Writes one code point as one to four bytes. 0x20AC takes the three-byte branch: 0xE0 | 2, 0x80 |
// 2 and 0x80 | 0x2C give E2 82 AC.
void AppendUtf8(std::string& Out, uint32 CodePoint)
{
	if (CodePoint < 0x80)
	{
		Out += static_cast<char>(CodePoint);
	}
	else if (CodePoint < 0x800)
	{
		Out += static_cast<char>(0xC0 | (CodePoint >> 6));
		Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
	}
	else if (CodePoint < 0x10000)
	{
		Out += static_cast<char>(0xE0 | (CodePoint >> 12));
		Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
		Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
	}
	else
	{
		Out += static_cast<char>(0xF0 | (CodePoint >> 18));
		Out += static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
		Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
		Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
	}
}

std::string Utf16ToUtf8(const std::string& Bytes, size_t Start, bool bBigEndian)
{
	std::string Out;
	// Needs two bytes per step, so a single byte left at the end is ignored.
	for (size_t i = Start; i + 1 < Bytes.size(); i += 2)
	{
		const uint8 A = static_cast<uint8>(Bytes[i]);
		const uint8 B = static_cast<uint8>(Bytes[i + 1]);
		uint32 Unit = bBigEndian ? (A << 8 | B) : (B << 8 | A);
		// A high surrogate is joined only with a low one right after it. An unpaired surrogate
		// falls through and is encoded as it stands.
		if (Unit >= 0xD800 && Unit < 0xDC00 && i + 3 < Bytes.size())
		{
			const uint8 C = static_cast<uint8>(Bytes[i + 2]);
			const uint8 D = static_cast<uint8>(Bytes[i + 3]);
			const uint32 Low = bBigEndian ? (C << 8 | D) : (D << 8 | C);
			if (Low >= 0xDC00 && Low < 0xE000)
			{
				// D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of two
				// then skips the low half.
				Unit = 0x10000 + ((Unit - 0xD800) << 10) + (Low - 0xDC00);
				i += 2;
			}
		}
		AppendUtf8(Out, Unit);
	}
	return Out;
}

// Creates the folder if needed, writes and syncs a temporary file beside the target, then renames
// it. Readers therefore see either the old content or the complete new one. Every failure after
// the open also removes the temporary file.
bool WriteAtomically(const char* Filename, const char* Data, size_t Size)
{
	static std::atomic<uint32> Counter{0};
	const FString Target(Filename);
	const FString Folder = FPaths::GetPath(Target);
	if (!Folder.IsEmpty() && !FPaths::DirectoryExists(Folder) && !IFileManager::Get().MakeDirectory(*Folder, true))
	{
		UE_LOG(LogCore, Warning, "Could not write %s: cannot create the folder %s", *Target, *Folder);
		return false;
	}
	// The process id and the counter keep simultaneous saves of one target from sharing a
	// temporary file. It sits in the target's folder because rename cannot cross file systems.
	const FString Temp = FString::Printf("%s.tmp%d_%u", *Target, static_cast<int32>(::getpid()), Counter.fetch_add(1));
	const int Fd = ::open(*Temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (Fd < 0)
	{
		UE_LOG(LogCore, Warning, "Could not write %s: %s", *Target, std::strerror(errno));
		return false;
	}
	size_t Done = 0;
	while (Done < Size)
	{
		// write may accept only part of the data, so the loop continues from Done; a call
		// interrupted by a signal is simply retried.
		const ssize_t N = ::write(Fd, Data + Done, Size - Done);
		if (N < 0)
		{
			if (errno == EINTR)
			{
				continue;
			}
			break;
		}
		Done += static_cast<size_t>(N);
	}
	// Synced before the rename, so the target name does not point at data that has yet to reach
	// the disk.
	const bool bWritten = Done == Size && ::fsync(Fd) == 0;
	// Saved because close can overwrite errno before the message is logged.
	const int SavedErrno = errno;
	::close(Fd);
	if (!bWritten || ::rename(*Temp, Filename) != 0)
	{
		// If the data was written, the rename is what failed and errno is its own; otherwise the
		// saved value explains the write or sync failure.
		const int Err = bWritten ? errno : SavedErrno;
		::unlink(*Temp);
		UE_LOG(LogCore, Warning, "Could not write %s: %s", *Target, std::strerror(Err));
		return false;
	}
	return true;
}
} // namespace

bool FFileHelper::LoadFileToString(FString& Result, const char* Filename)
{
	std::string Bytes;
	if (!ReadAll(Filename, Bytes))
	{
		return false;
	}
	if (Bytes.size() >= 3 && static_cast<uint8>(Bytes[0]) == 0xEF && static_cast<uint8>(Bytes[1]) == 0xBB && static_cast<uint8>(Bytes[2]) == 0xBF)
	{
		Result = FString(Bytes.substr(3));
	}
	else if (Bytes.size() >= 2 && static_cast<uint8>(Bytes[0]) == 0xFF && static_cast<uint8>(Bytes[1]) == 0xFE)
	{
		Result = FString(Utf16ToUtf8(Bytes, 2, false));
	}
	else if (Bytes.size() >= 2 && static_cast<uint8>(Bytes[0]) == 0xFE && static_cast<uint8>(Bytes[1]) == 0xFF)
	{
		Result = FString(Utf16ToUtf8(Bytes, 2, true));
	}
	else
	{
		// Without a mark the bytes are taken over unchanged.
		Result = FString(std::move(Bytes));
	}
	return true;
}

bool FFileHelper::LoadFileToStringArray(TArray<FString>& Result, const char* Filename)
{
	FString Text;
	if (!LoadFileToString(Text, Filename))
	{
		return false;
	}
	Text.ParseIntoArrayLines(Result, false);
	return true;
}

bool FFileHelper::LoadFileToArray(TArray<uint8>& Result, const char* Filename)
{
	std::string Bytes;
	if (!ReadAll(Filename, Bytes))
	{
		return false;
	}
	Result = TArray<uint8>(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int32>(Bytes.size()));
	return true;
}

bool FFileHelper::SaveStringToFile(const FString& Text, const char* Filename)
{
	return WriteAtomically(Filename, Text.ToStdString().data(), Text.ToStdString().size());
}

bool FFileHelper::SaveArrayToFile(const TArray<uint8>& Bytes, const char* Filename)
{
	return WriteAtomically(Filename, reinterpret_cast<const char*>(Bytes.GetData()), static_cast<size_t>(Bytes.Num()));
}
