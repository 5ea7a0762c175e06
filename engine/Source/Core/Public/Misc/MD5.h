#pragma once

#include "Containers/UnrealString.h"
#include "CoreTypes.h"

// MD5 digests, for fingerprints of data (never for security).
class FMD5
{
public:
	FMD5();
	~FMD5();
	FMD5(const FMD5&) = delete;
	FMD5& operator=(const FMD5&) = delete;

	void Update(const uint8* Input, uint64 InputLen);
	// Writes the 16-byte digest; the object starts over afterwards.
	void Final(uint8* Digest);

	// Lowercase hexadecimal digest of a text's bytes.
	static FString HashAnsiString(const TCHAR* String);
	static FString HashBytes(const uint8* Input, uint64 InputLen);
	static FString HashString(const FString& Text) { return HashBytes(reinterpret_cast<const uint8*>(*Text), static_cast<uint64>(Text.Len())); }
	static FString DigestToHex(const uint8* Digest);

private:
	void* Context = nullptr;
};
