/*
 * Adds and removes a context's key mappings; mapping the same pair twice keeps two entries.
 */
#include "InputMappingContext.h"

FEnhancedActionKeyMapping& UInputMappingContext::MapKey(const UInputAction* Action, FKey ToKey)
{
	// The reference points into the array, so finish with it before mapping another key.
	return Mappings.Emplace_GetRef(Action, ToKey);
}

void UInputMappingContext::UnmapKey(const UInputAction* Action, FKey Key)
{
	Mappings.RemoveAll([&](const FEnhancedActionKeyMapping& M) { return M.Action == Action && M.Key == Key; });
}

void UInputMappingContext::UnmapAllKeysFromAction(const UInputAction* Action)
{
	Mappings.RemoveAll([&](const FEnhancedActionKeyMapping& M) { return M.Action == Action; });
}
