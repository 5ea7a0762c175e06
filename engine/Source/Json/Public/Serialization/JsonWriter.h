/*
 * Carries an output string and a pretty or condensed choice to the serializer, which takes the
 * base class, so TJsonWriter turns its policy's compile-time flag into a run-time one.
 */
#pragma once

#include "CoreMinimal.h"

// Tabs for indentation and CR LF line ends: every file the game writes looks alike.
template <typename CharType = TCHAR>
struct TPrettyJsonPrintPolicy
{
	static constexpr bool bPretty = true;
};

template <typename CharType = TCHAR>
struct TCondensedJsonPrintPolicy
{
	static constexpr bool bPretty = false;
};

class FJsonWriterBase
{
public:
	FJsonWriterBase(FString* InOut, bool bInPretty) : Out(InOut), bPretty(bInPretty) {}
	FString* GetOutput() const { return Out; }
	bool IsPretty() const { return bPretty; }
	// Nothing is buffered here, so there is nothing to flush and closing always succeeds.
	bool Close() { return true; }

private:
	// Borrowed, not owned: the string must outlive the writer, which does not free it.
	FString* Out;
	bool bPretty;
};

template <typename CharType = TCHAR, typename PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriter : public FJsonWriterBase
{
public:
	explicit TJsonWriter(FString* InOut) : FJsonWriterBase(InOut, PrintPolicy::bPretty) {}
};

template <typename CharType = TCHAR, typename PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriterFactory
{
public:
	static TSharedRef<TJsonWriter<CharType, PrintPolicy>> Create(FString* Out) { return MakeShared<TJsonWriter<CharType, PrintPolicy>>(Out); }
};
