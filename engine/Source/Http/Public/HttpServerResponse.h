#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "HttpServerConstants.h"
#include "Templates/SharedPointer.h"

struct FHttpServerResponse
{
	EHttpServerResponseCodes Code = EHttpServerResponseCodes::Ok;
	TMap<FString, TArray<FString>> Headers;
	TArray<uint8> Body;

	// Status 200 with the text (UTF-8) or bytes as the body and the given content type.
	static TUniquePtr<FHttpServerResponse> Create(const FString& Text, const FString& ContentType);
	static TUniquePtr<FHttpServerResponse> Create(TArray<uint8>&& RawBytes, const FString& ContentType);
	static TUniquePtr<FHttpServerResponse> Create(const TArray<uint8>& RawBytes, const FString& ContentType);
};
