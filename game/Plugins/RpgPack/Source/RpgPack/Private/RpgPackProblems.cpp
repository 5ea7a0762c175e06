#include "RpgPackProblems.h"

void FRpgPackProblems::Add(const FString& Problem)
{
	if (IsFull())
	{
		++Found;
		return;
	}
	++Found;
	++Kept;
	if (Problem.Len() <= MaxProblemLength)
	{
		List.Add(Problem);
		return;
	}
	// An id can be as long as the file; cut at a character boundary, not inside a UTF-8 sequence.
	int32 Cut = MaxProblemLength;
	while (Cut > 0 && (static_cast<uint8>(Problem[Cut]) & 0xC0) == 0x80)
	{
		--Cut;
	}
	List.Add(Problem.Left(Cut) + "...");
}

void FRpgPackProblems::Finish()
{
	const int64 Left = Found - Kept;
	if (Left > 0)
	{
		List.Add(FString::Printf("...and %d more problems", Left));
	}
}
