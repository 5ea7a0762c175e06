#pragma once

#include "Containers/Array.h"
#include "Containers/UnrealString.h"

struct FCommandLine
{
	// The program's whole command line, its arguments joined by blanks (those holding blanks are quoted).
	static const char* Get();
	static bool Set(const FString& NewCommandLine);
	static FString BuildFromArgV(int ArgC, char** ArgV);
};

struct FParse
{
	// Finds Match (e.g. "RpgPack=") in Stream ignoring case and gives what follows: a quoted value up to
	// its closing quote, otherwise up to a blank (and, when stopping at separators, a ',' or ')').
	static bool Value(const char* Stream, const char* Match, FString& OutValue, bool bShouldStopOnSeparator = true);
	static bool Value(const char* Stream, const char* Match, int32& OutValue);
	static bool Value(const char* Stream, const char* Match, float& OutValue);
	static bool Value(const char* Stream, const char* Match, double& OutValue);
	static bool Value(const char* Stream, const char* Match, FName& OutValue);
	// True when Stream holds the switch "-Param" (or "/Param") as a whole word, ignoring case.
	static bool Param(const char* Stream, const char* Param);
	// Splits a command line into words, honouring double quotes.
	static void Tokenize(const char* Stream, TArray<FString>& OutTokens);
};
