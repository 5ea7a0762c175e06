#pragma once

#include "InputCoreTypes.h"
#include "UObject/Object.h"

class UInputAction;
class UInputModifier;

// One key feeding one action, with the modifiers that shape its value, run in order.
struct FEnhancedActionKeyMapping
{
	FEnhancedActionKeyMapping() = default;
	FEnhancedActionKeyMapping(const UInputAction* InAction, const FKey& InKey) : Action(InAction), Key(InKey) {}

	const UInputAction* Action = nullptr;
	FKey Key;
	TArray<UInputModifier*> Modifiers;
};

// A set of key-to-action mappings that can be added to and removed from a player as a whole. Several
// keys may feed one action; their values add up (see UEnhancedPlayerInput).
class UInputMappingContext : public UObject
{
	GENERATED_BODY(UInputMappingContext, UObject)

public:
	// The returned mapping stays valid until the next MapKey or UnmapKey on this context.
	FEnhancedActionKeyMapping& MapKey(const UInputAction* Action, FKey ToKey);
	void UnmapKey(const UInputAction* Action, FKey Key);
	void UnmapAllKeysFromAction(const UInputAction* Action);
	void UnmapAll() { Mappings.Empty(); }

	const TArray<FEnhancedActionKeyMapping>& GetMappings() const { return Mappings; }
	FEnhancedActionKeyMapping& GetMapping(int32 Index) { return Mappings[Index]; }

private:
	TArray<FEnhancedActionKeyMapping> Mappings;
};
