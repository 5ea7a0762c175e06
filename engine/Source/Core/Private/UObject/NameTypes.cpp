/*
 * Turns text into small integer names that compare without regard to case. Every FName constructor
 * asks one process-wide table for an index, and ToString asks it for the spelling back. A mutex
 * guards both of the table's containers.
 */
#include "UObject/NameTypes.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
struct FLowerHash
{
	// Hashes the key as given, so callers must lowercase it first.
	size_t operator()(const std::string& Key) const { return std::hash<std::string>()(Key); }
};

// The name table is process-wide by nature: names must compare alike across every copy in the process.
struct FNameTable
{
	std::mutex Lock;
	// Slot 0 is taken from the start, so index 0 can stand for the empty name.
	std::deque<std::string> Spellings{std::string()};
	std::unordered_map<std::string, int32, FLowerHash> IndexByLower;

	static FNameTable& Get()
	{
		static FNameTable Table;
		return Table;
	}

	// The first spelling wins: after Foo is added as index 1, foo also returns 1 and displays as
	// Foo. With bAdd false, unknown text gives 0 and the table does not grow.
	int32 Intern(std::string_view Text, bool bAdd = true)
	{
		if (Text.empty())
		{
			return 0;
		}
		std::string Lower(Text);
		for (char& C : Lower)
		{
			C = FChar::ToLower(C);
		}
		std::lock_guard<std::mutex> Guard(Lock);
		auto It = IndexByLower.find(Lower);
		if (It != IndexByLower.end())
		{
			return It->second;
		}
		if (!bAdd)
		{
			return 0;
		}
		// Taken before the append, so it is the position the new spelling will occupy.
		const int32 Index = static_cast<int32>(Spellings.size());
		Spellings.emplace_back(Text);
		IndexByLower.emplace(std::move(Lower), Index);
		return Index;
	}

	// Returns a copy made under the lock; an index out of range gives an empty string.
	std::string Spelling(int32 Index)
	{
		std::lock_guard<std::mutex> Guard(Lock);
		return Index >= 0 && static_cast<size_t>(Index) < Spellings.size() ? Spellings[static_cast<size_t>(Index)] : std::string();
	}
};
} // namespace

FName::FName(const char* Text) : Index(FNameTable::Get().Intern(Text ? std::string_view(Text) : std::string_view())) {}
FName::FName(const FString& Text) : Index(FNameTable::Get().Intern(Text.View())) {}
FName::FName(std::string_view Text) : Index(FNameTable::Get().Intern(Text)) {}
FName::FName(std::string_view Text, EFindName FindType) : Index(FNameTable::Get().Intern(Text, FindType == FNAME_Add)) {}

FString FName::ToString() const
{
	if (Index == 0)
	{
		return FString("None");
	}
	return FString(FNameTable::Get().Spelling(Index));
}

bool FName::LexicalLess(const FName& Other) const
{
	// Equal indices differ at most in case, so neither sorts first.
	if (Index == Other.Index)
	{
		return false;
	}
	return FCString::Stricmp(*ToString(), *Other.ToString()) < 0;
}
