#pragma once

#include "RpgPackProblems.h"
#include "RpgPackTypes.h"

// Checks the cross-references of a pack whose files read cleanly; appends one line per broken
// reference, in a fixed order, and never changes the pack.
void ValidatePack(const FRpgPack& Pack, TArray<FString>& OutErrors);
// The same into the problems of a load, within their cap.
void ValidatePack(const FRpgPack& Pack, FRpgPackProblems& Problems);
