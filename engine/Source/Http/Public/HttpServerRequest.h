#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "HttpPath.h"
#include "HttpServerConstants.h"

// A request as a route handler sees it. Map keys (header names, query names) are found ignoring case; a
// query name given twice keeps its first value.
struct FHttpServerRequest
{
	EHttpServerRequestVerbs Verb = EHttpServerRequestVerbs::VERB_NONE;
	// The request's path (the router serves from the root, so this is the whole path).
	FHttpPath RelativePath;
	TMap<FString, TArray<FString>> Headers;
	TMap<FString, FString> QueryParams;
	TArray<uint8> Body;
};
