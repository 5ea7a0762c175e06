#pragma once

#include "InputActionValue.h"
#include "UObject/Object.h"

// Something the player does (move, jump), independent of the keys that do it. The game makes these at
// run time with its controller as outer.
class UInputAction : public UObject
{
	GENERATED_BODY(UInputAction, UObject)

public:
	EInputActionValueType ValueType = EInputActionValueType::Boolean;
	// A key used by this action in a higher-priority mapping context is not seen by lower ones.
	bool bConsumeInput = true;
};
