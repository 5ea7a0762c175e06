#pragma once

#include "Containers/UnrealString.h"

// A route's or request's path: "/" followed by pieces; a trailing "/" is dropped (except for the root).
// Paths compare ignoring case, like every other name here.
class FHttpPath
{
public:
	FHttpPath() = default;
	FHttpPath(const FString& InPath);
	FHttpPath(const char* InPath) : FHttpPath(FString(InPath)) {}

	const FString& GetPath() const { return Path; }
	bool IsRoot() const { return Path.Equals(FString("/")); }
	bool IsValidPath() const { return Path.StartsWith(FString("/")); }
	bool operator==(const FHttpPath& Other) const { return Path.Equals(Other.Path, ESearchCase::IgnoreCase); }

private:
	FString Path;
};
