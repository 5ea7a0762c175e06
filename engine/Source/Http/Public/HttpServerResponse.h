#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "HttpServerConstants.h"
#include "Templates/SharedPointer.h"

#include <functional>

struct FHttpServerResponse
{
	EHttpServerResponseCodes Code = EHttpServerResponseCodes::Ok;
	TMap<FString, TArray<FString>> Headers;
	TArray<uint8> Body;

	// When StreamReader is set, the body is StreamLength bytes read piece by piece while they are sent (in
	// place of Body), so that a big file never sits whole in memory. It copies up to Size bytes from Offset
	// and answers how many it copied; 0 or less ends the answer early. It runs on a server thread, so it
	// may touch only what it owns.
	int64 StreamLength = 0;
	std::function<int64(int64 Offset, uint8* Buffer, int64 Size)> StreamReader;

	// Status 200 with the text (UTF-8) or bytes as the body and the given content type.
	static TUniquePtr<FHttpServerResponse> Create(const FString& Text, const FString& ContentType);
	static TUniquePtr<FHttpServerResponse> Create(TArray<uint8>&& RawBytes, const FString& ContentType);
	static TUniquePtr<FHttpServerResponse> Create(const TArray<uint8>& RawBytes, const FString& ContentType);

	// Status 200 with the regular file at RelativePath ("/"-separated) under Folder, streamed from the file
	// opened now. Every piece of the path is opened without following a symbolic link, so a link anywhere
	// below Folder, a "." or ".." piece, a missing file or anything but a regular file gives null.
	static TUniquePtr<FHttpServerResponse> CreateFromFile(const FString& Folder, const FString& RelativePath, const FString& ContentType);
};
