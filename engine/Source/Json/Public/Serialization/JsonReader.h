#pragma once

#include "CoreMinimal.h"

// Holds JSON text to be parsed; after a failed parse it keeps the parser's own description of the fault.
template <typename CharType = TCHAR>
class TJsonReader
{
public:
	explicit TJsonReader(FString InText) : Text(std::move(InText)) {}
	const FString& GetText() const { return Text; }
	const FString& GetErrorMessage() const { return ErrorMessage; }
	void SetErrorMessage(const FString& Message) { ErrorMessage = Message; }

private:
	FString Text;
	FString ErrorMessage;
};

template <typename CharType = TCHAR>
class TJsonReaderFactory
{
public:
	static TSharedRef<TJsonReader<CharType>> Create(const FString& Text) { return MakeShared<TJsonReader<CharType>>(Text); }
	static TSharedRef<TJsonReader<CharType>> Create(FString&& Text) { return MakeShared<TJsonReader<CharType>>(std::move(Text)); }
};
