#pragma once

#include "Containers/Array.h"
#include "Containers/UnrealString.h"

struct FFileHelper
{
	// Reads a whole text file. A UTF-8 byte-order mark is dropped; UTF-16 text (with its mark) becomes UTF-8.
	static bool LoadFileToString(FString& Result, const char* Filename);
	static bool LoadFileToString(FString& Result, const FString& Filename) { return LoadFileToString(Result, *Filename); }
	static bool LoadFileToStringArray(TArray<FString>& Result, const char* Filename);
	static bool LoadFileToArray(TArray<uint8>& Result, const char* Filename);
	static bool LoadFileToArray(TArray<uint8>& Result, const FString& Filename) { return LoadFileToArray(Result, *Filename); }

	// Writes UTF-8 without a byte-order mark, atomically (a temporary file, then a rename), creating the
	// folders on the way. A failure is logged at Warning and gives false.
	static bool SaveStringToFile(const FString& Text, const char* Filename);
	static bool SaveStringToFile(const FString& Text, const FString& Filename) { return SaveStringToFile(Text, *Filename); }
	static bool SaveArrayToFile(const TArray<uint8>& Bytes, const char* Filename);
	static bool SaveArrayToFile(const TArray<uint8>& Bytes, const FString& Filename) { return SaveArrayToFile(Bytes, *Filename); }
};
