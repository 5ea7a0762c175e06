#pragma once

#include "Containers/UnrealString.h"
#include "CoreTypes.h"

enum EName
{
	NAME_None = 0,
};

// Whether making a name may add its text to the name table, or only finds a text already there.
enum EFindName
{
	FNAME_Find,
	FNAME_Add,
};

// An interned identifier. Names equal when their texts match ignoring ASCII case; the first spelling
// seen in the process is the one kept. The empty text is the none name.
class FName
{
public:
	FName() = default;
	FName(EName) {}
	FName(const char* Text);
	FName(const FString& Text);
	FName(std::string_view Text);
	// With FNAME_Find, a text never seen in this process gives the none name and adds nothing (names
	// are never freed, so text from outside is looked up this way).
	FName(std::string_view Text, EFindName FindType);

	bool IsNone() const { return Index == 0; }
	bool IsValid() const { return true; }
	FString ToString() const;
	void ToString(FString& Out) const { Out = ToString(); }
	int32 GetComparisonIndex() const { return Index; }

	bool operator==(const FName& Other) const { return Index == Other.Index; }
	bool operator!=(const FName& Other) const { return Index != Other.Index; }
	bool operator==(EName) const { return Index == 0; }
	bool operator!=(EName) const { return Index != 0; }
	// Alphabetical order ignoring case.
	bool LexicalLess(const FName& Other) const;
	bool operator<(const FName& Other) const { return LexicalLess(Other); }

	friend uint32 GetTypeHash(const FName& Name) { return static_cast<uint32>(Name.Index) * 2654435761u; }
	friend std::ostream& operator<<(std::ostream& Out, const FName& Name) { return Out << Name.ToString(); }

private:
	int32 Index = 0;
};


template <>
struct std::hash<FName>
{
	size_t operator()(const FName& Name) const { return GetTypeHash(Name); }
};
