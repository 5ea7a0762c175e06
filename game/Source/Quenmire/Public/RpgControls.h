#pragma once

#include "CoreMinimal.h"
#include "InputCoreTypes.h"

// One rebindable action of the options panel: its name, its label and its default key.
struct FRpgControlAction
{
	FName Action;
	FString Label;
	FKey DefaultKey;
};

// The twenty rebindable actions in their fixed order (the options panel's order and the file's).
const TArray<FRpgControlAction>& DefaultActions();

// Keyboard keys and mouse buttons; not the any-key, gamepad or touch keys, nor axes.
bool CanBindKey(const FKey& Key);
// Escape, the two mouse buttons, F10 and the six test keys never go to an action.
bool IsReservedKey(const FKey& Key);

// The player's control settings, kept in RpgControls.json in the saved folder. Keys holds exactly the
// twenty default actions, and every change is a swap, so no two actions share a key.
struct FRpgControls
{
	bool bInvertMouse = false;
	float MouseSpeed = 1.0f;
	TMap<FName, FKey> Keys;

	static constexpr float MinMouseSpeed = 0.25f;
	static constexpr float MaxMouseSpeed = 3.0f;

	static FString GetFilePath();

	void Reset();
	// The defaults, then what the file holds that is sound. A file that exists but is damaged or holds
	// members that can't be used is named in a warning and written again whole.
	void Load();
	void Save() const;
	// Gives Action the key, and the key Action had to whichever action held NewKey.
	void Rebind(FName Action, const FKey& NewKey);
	// The key's long display name, or "-" without a valid key.
	FString KeyLabel(FName Action) const;
	// The empty key when there is no such action.
	FKey GetKey(FName Action) const;
};
