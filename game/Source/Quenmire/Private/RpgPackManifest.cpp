/*
 * Reads the list of pack files a host sends and decides which entries may be downloaded.
 * ReadPackManifest parses the JSON, passes each path through IsSafePackPath and checks sizes
 * against the limits. Entries with refused paths are set aside in OddPaths, while a bad size or a
 * different pack fails the whole list.
 */
#include "RpgPackManifest.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

namespace
{
constexpr int64 BytesPerMegabyte = 1048576;

TArray<FString> PathPieces(const FString& Path)
{
	TArray<FString> Pieces;
	// Empty pieces are dropped, so "a//b" gives a and b.
	Path.ParseIntoArray(Pieces, "/", true);
	return Pieces;
}
} // namespace

// Accepts relative paths with forward slashes only. "maps/a.json" passes; "/a", "C:a", "a/../b",
// ".git/x" and "_run/x" don't, nor does an empty path.
bool IsSafePackPath(const FString& Path)
{
	if (Path.Contains(":") || Path.Contains("\\") || Path.StartsWith("/"))
	{
		return false;
	}
	for (char C : Path.View())
	{
		const uint8 U = static_cast<uint8>(C);
		if (U < 0x20 || U == 0x7F)
		{
			return false;
		}
	}
	const TArray<FString> Pieces = PathPieces(Path);
	if (Pieces.IsEmpty())
	{
		return false;
	}
	for (const FString& Piece : Pieces)
	{
		if (Piece.Equals("..") || Piece.Equals("_run", ESearchCase::IgnoreCase) || Piece.StartsWith("."))
		{
			return false;
		}
	}
	return true;
}

// On failure OutFailure holds text for the player, and Out may be partly filled and should not be
// used.
bool ReadPackManifest(const FString& Text, FName PackId, FRpgPackManifest& Out, FString& OutFailure)
{
	Out = FRpgPackManifest();
	OutFailure.Empty();
	TSharedPtr<FJsonObject> Manifest;
	const TArray<TSharedPtr<FJsonValue>>* Files = nullptr;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Manifest) || !Manifest.IsValid() || !Manifest->TryGetArrayField("files", Files) || !Files)
	{
		OutFailure = "The host's list of pack files didn't make sense.";
		return false;
	}
	FString HostPackId;
	Manifest->TryGetStringField("pack_id", HostPackId);
	if (!HostPackId.Equals(PackId.ToString(), ESearchCase::IgnoreCase))
	{
		OutFailure = "The host now offers a different pack. Join again.";
		return false;
	}

	// Counts entries as listed, including those skipped below.
	Out.NumListed = Files->Num();
	for (const TSharedPtr<FJsonValue>& Value : *Files)
	{
		const TSharedPtr<FJsonObject>* EntryObject = nullptr;
		if (!Value.IsValid() || !Value->TryGetObject(EntryObject) || !EntryObject || !EntryObject->IsValid())
		{
			continue;
		}
		FRpgPackFileEntry Entry;
		FString RawPath;
		(*EntryObject)->TryGetNumberField("i", Entry.Index);
		(*EntryObject)->TryGetStringField("path", RawPath);
		(*EntryObject)->TryGetNumberField("size", Entry.Size);
		(*EntryObject)->TryGetStringField("md5", Entry.Md5);
		if (!IsSafePackPath(RawPath))
		{
			Out.OddPaths.Add(RawPath);
			continue;
		}
		// Joined again from its pieces, so doubled slashes don't make two spellings of one file.
		Entry.Path = FString::Join(PathPieces(RawPath), "/");
		// The declared size decides how much of a body is taken in, so it is checked before anything is.
		if (Entry.Size < 0)
		{
			OutFailure = "The host's list of pack files didn't make sense.";
			return false;
		}
		if (Entry.Size > MaxPackFileBytes)
		{
			OutFailure = FString::Printf("The host's pack is too large to download: %s is over %d MB.", *Entry.Path, MaxPackFileBytes / BytesPerMegabyte);
			return false;
		}
		Out.TotalBytes += Entry.Size;
		// Tested after each entry, so the total never passes the limit by more than one file.
		if (Out.TotalBytes > MaxPackBytes)
		{
			OutFailure = FString::Printf("The host's pack is too large to download: it is over %d MB.", MaxPackBytes / BytesPerMegabyte);
			return false;
		}
		Out.Files.Add(std::move(Entry));
	}
	return true;
}
