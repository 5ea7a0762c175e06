#pragma once

#include "CoreMinimal.h"
#include "RpgPackShare.h"

// The client's reading of the host's list of pack files, apart from any transfer so that it can be
// checked on its own: nothing here touches the network or the disk.

// The largest file and the largest pack a client fetches. A declared size beyond them is refused before
// anything is downloaded; a file may not be larger than the HTTP client takes in one answer anyway.
constexpr int64 MaxPackFileBytes = int64(256) << 20;
constexpr int64 MaxPackBytes = int64(4) << 30;

struct FRpgPackManifest
{
	// The entries to consider, in manifest order, with "/"-joined paths.
	TArray<FRpgPackFileEntry> Files;
	// Entries left out for a path that could leave the pack folder (as the host wrote them).
	TArray<FString> OddPaths;
	// Elements of "files", objects or not.
	int32 NumListed = 0;
	// Sum of the sizes of Files.
	int64 TotalBytes = 0;
};

// Reads the manifest text for the pack PackId. False with the player's message in OutFailure when it
// can't be used: not an object with a "files" array, another pack, or a size that is negative or beyond
// the caps above.
bool ReadPackManifest(const FString& Text, FName PackId, FRpgPackManifest& Out, FString& OutFailure);
