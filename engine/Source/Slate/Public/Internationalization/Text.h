/*
 * Wraps a UTF-8 string as display text, without any translation: the text given is the text shown,
 * and comparison is by exact bytes.
 */
#pragma once

#include "CoreMinimal.h"

// Display text. Held as UTF-8; the widgets treat it as a sequence of code points.
class FText
{
public:
	FText() = default;

	static FText FromString(const FString& InString) { FText T; T.Str = InString; return T; }
	static FText FromString(FString&& InString) { FText T; T.Str = std::move(InString); return T; }
	static FText AsCultureInvariant(const FString& InString) { return FromString(InString); }
	static const FText& GetEmpty();

	const FString& ToString() const { return Str; }
	bool IsEmpty() const { return Str.IsEmpty(); }
	bool IsEmptyOrWhitespace() const;
	bool EqualTo(const FText& Other) const { return Str.ToStdString() == Other.Str.ToStdString(); }
	bool IdenticalTo(const FText& Other) const { return EqualTo(Other); }

private:
	FString Str;
};

// The key and namespace arguments are dropped, so LOCTEXT("Ok", "Accept") is simply the text
// "Accept".
#define LOCTEXT(Key, Text) FText::FromString(FString(Text))
#define NSLOCTEXT(Namespace, Key, Text) FText::FromString(FString(Text))
#define INVTEXT(Text) FText::FromString(FString(Text))
