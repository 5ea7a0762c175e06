#pragma once

#include "InputActionValue.h"
#include "UObject/Object.h"

class UInputAction;

// Changes a key's value before it reaches its action; a mapping runs its modifiers in order.
class UInputModifier : public UObject
{
	GENERATED_BODY(UInputModifier, UObject)

public:
	virtual FInputActionValue ModifyRaw(const FInputActionValue& CurrentValue, float DeltaTime) { return CurrentValue; }
};

enum class EInputAxisSwizzle : uint8
{
	YXZ, // X and Y swapped: a key's (1, 0) becomes (0, 1)
	ZYX,
	XZY,
	YZX,
	ZXY,
};

class UInputModifierSwizzleAxis : public UInputModifier
{
	GENERATED_BODY(UInputModifierSwizzleAxis, UInputModifier)

public:
	EInputAxisSwizzle Order = EInputAxisSwizzle::YXZ;

	FInputActionValue ModifyRaw(const FInputActionValue& CurrentValue, float DeltaTime) override;
};

class UInputModifierNegate : public UInputModifier
{
	GENERATED_BODY(UInputModifierNegate, UInputModifier)

public:
	bool bX = true;
	bool bY = true;
	bool bZ = true;

	FInputActionValue ModifyRaw(const FInputActionValue& CurrentValue, float DeltaTime) override;
};
