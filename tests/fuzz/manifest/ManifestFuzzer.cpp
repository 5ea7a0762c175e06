// libFuzzer target: the client's reading of the host's list of pack files (ReadPackManifest), the text a
// hostile host controls before anything is downloaded. See README.md for the commands.

#include "RpgPackManifest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void Require(bool bCondition)
{
	if (!bCondition)
	{
		std::abort();
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const FString Text(reinterpret_cast<const char*>(Data), static_cast<int32>(Size));
	FRpgPackManifest Manifest;
	FString Failure;
	const bool bRead = ReadPackManifest(Text, FName("fuzz"), Manifest, Failure);

	// What the download relies on once the list is read.
	Require(bRead == Failure.IsEmpty());
	if (!bRead)
	{
		Require(Manifest.Files.Num() <= Manifest.NumListed);
		return 0;
	}
	int64 Total = 0;
	for (const FRpgPackFileEntry& Entry : Manifest.Files)
	{
		Require(IsSafePackPath(Entry.Path));
		Require(!Entry.Path.Contains("//") && !Entry.Path.EndsWith("/"));
		Require(Entry.Size >= 0 && Entry.Size <= MaxPackFileBytes);
		Total += Entry.Size;
	}
	Require(Total == Manifest.TotalBytes && Total <= MaxPackBytes);
	Require(Manifest.Files.Num() + Manifest.OddPaths.Num() <= Manifest.NumListed);
	for (const FString& Odd : Manifest.OddPaths)
	{
		Require(!IsSafePackPath(Odd));
	}
	return 0;
}
