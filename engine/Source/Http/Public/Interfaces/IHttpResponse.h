#pragma once

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "CoreTypes.h"

class IHttpResponse
{
public:
	virtual ~IHttpResponse() = default;

	virtual FString GetURL() const = 0;
	virtual int32 GetResponseCode() const = 0;
	// Header value by name (ignoring case), empty when absent.
	virtual FString GetHeader(const FString& HeaderName) const = 0;
	virtual FString GetContentType() const = 0;
	virtual int64 GetContentLength() const = 0;
	virtual const TArray<uint8>& GetContent() const = 0;
	// The body read as UTF-8 text.
	virtual FString GetContentAsString() const = 0;
};
