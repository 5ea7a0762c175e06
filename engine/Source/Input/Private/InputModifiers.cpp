/*
 * Rearranges or negates an input value's axes; each modifier returns a new value with the type of
 * the one it was given.
 */
#include "InputModifiers.h"

FInputActionValue UInputModifierSwizzleAxis::ModifyRaw(const FInputActionValue& CurrentValue, float DeltaTime)
{
	const FVector V = CurrentValue.GetRaw();
	// An order with no case below leaves the axes as they were.
	FVector Out = V;
	switch (Order)
	{
	case EInputAxisSwizzle::YXZ:
		Out = FVector(V.Y, V.X, V.Z);
		break;
	case EInputAxisSwizzle::ZYX:
		Out = FVector(V.Z, V.Y, V.X);
		break;
	case EInputAxisSwizzle::XZY:
		Out = FVector(V.X, V.Z, V.Y);
		break;
	// Each letter names the source axis: (1, 2, 3) becomes (2, 3, 1) here and (3, 1, 2) under ZXY.
	case EInputAxisSwizzle::YZX:
		Out = FVector(V.Y, V.Z, V.X);
		break;
	case EInputAxisSwizzle::ZXY:
		Out = FVector(V.Z, V.X, V.Y);
		break;
	}
	// The value keeps its type: axes moved past it are dropped, as the action would drop them.
	return FInputActionValue(CurrentValue.GetValueType(), Out);
}

FInputActionValue UInputModifierNegate::ModifyRaw(const FInputActionValue& CurrentValue, float DeltaTime)
{
	const FVector V = CurrentValue.GetRaw();
	return FInputActionValue(CurrentValue.GetValueType(), FVector(bX ? -V.X : V.X, bY ? -V.Y : V.Y, bZ ? -V.Z : V.Z));
}
