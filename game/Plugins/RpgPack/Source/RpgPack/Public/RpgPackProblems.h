#pragma once

#include "CoreMinimal.h"

// The problem list of one load. A pack from a host can be made to give millions of problems (a few
// bytes each); keeping, logging and showing them all would take minutes and gigabytes. So only the first
// MaxKept are kept, in order, each cut to MaxProblemLength characters; the rest are only counted, and
// Finish adds one line saying how many more there were.
class FRpgPackProblems
{
public:
	static constexpr int32 MaxKept = 300;
	static constexpr int32 MaxProblemLength = 1000;

	explicit FRpgPackProblems(TArray<FString>& InList) : List(InList) {}

	// Further problems are only counted: callers may skip building their text.
	bool IsFull() const { return Found >= MaxKept; }
	void Add(const FString& Problem);
	// Builds the text only when it will be kept.
	template <typename TMake>
	void AddWith(TMake&& Make)
	{
		if (IsFull())
		{
			++Found;
			return;
		}
		Add(Make());
	}
	// Every problem of this load, kept or not.
	int64 Num() const { return Found; }
	// Appends "...and N more problems" when some were not kept. Call once, at the end.
	void Finish();

	TArray<FString>& List;

private:
	int32 Kept = 0;
	int64 Found = 0;
};
